#include "librkcrypto/openssl_use.h"

#include <openssl/crypto.h>
#include <openssl/provider.h>

#include "libcommon/loader_lock.h"

namespace {

SRWLOCK g_legacyLock = SRWLOCK_INIT;
OSSL_PROVIDER* g_legacyProvider = nullptr;

// Goes after the log, which holds handles to the last. A libcrypto that was never started is left alone.
struct StopOnUnload {
    ~StopOnUnload() {
        if (processIsExiting()) {
            return;
        }
        if (g_legacyProvider != nullptr) {
            OSSL_PROVIDER_unload(g_legacyProvider);
        }
        OPENSSL_cleanup();
    }
};
[[gnu::init_priority(kCryptoLifetime)]] const StopOnUnload g_stopOnUnload;

}  // namespace

OpenSslUse::OpenSslUse() {
    // Should this fail, so do the calls that follow, and they are checked.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS,
                        nullptr);
}

OpenSslUse::~OpenSslUse() {
    OPENSSL_thread_stop();
}

void OpenSslUse::loadLegacyCiphers() const {
    const ScopedSlimLock lock{g_legacyLock};
    if (g_legacyProvider == nullptr) {
        g_legacyProvider = OSSL_PROVIDER_try_load(nullptr, "legacy", /*retain_fallbacks=*/1);
    }
}
