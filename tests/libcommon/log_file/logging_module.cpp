// A DLL that starts the log and, like the plug-in, never frees it.
#include <openssl/crypto.h>

#include "libcommon/rk_log.h"
#include "librkcrypto/rk_crypt.h"

extern "C" {

// Fails once libcrypto has taken memory.
__declspec(dllexport) bool watchCryptoHeap(CRYPTO_malloc_fn take, CRYPTO_realloc_fn resize, CRYPTO_free_fn release) {
    return CRYPTO_set_mem_functions(take, resize, release) != 0;
}

__declspec(dllexport) void startLog(const char* path, bool encrypted) {
    rk_log_setup(RK_OFF, RK_ALL | (encrypted ? RK_ENCRYPT : 0), RK_OFF, path, nullptr, "module");
    rk_log(RK_INFO, encrypted, "file", "startLog", 1, "a record");
}

__declspec(dllexport) void useRc4() {
    rk_crypt_free(rk_crypt_init(RK_CRYPT_RC4));
}
}
