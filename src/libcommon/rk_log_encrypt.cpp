// The log's encrypted mode: the one place where this library calls up into librkcrypto.
//
// librkcrypto logs too, and a callback may turn its notes into encrypted records. So the context is kept
// fit for use at every call that leaves this file.
#include <utility>

#include "libcommon/rk_log_context.h"
#include "libcommon/rk_status.h"
#include "librkcrypto/rk_acrypt_openssl.h"
#include "librkcrypto/rk_code.h"
#include "librkcrypto/rk_crypt.h"
#include "librkcrypto/rk_random.h"

RK_LOG_SOURCE("rk_log");

namespace {

constexpr uint32_t kKeySize = 32;
constexpr uint32_t kIvSize = RK_LOG_KEY_AND_IV_SIZE - kKeySize;
constexpr char kEncryptedMark = '^';

void replaceHandles(rk_log_context& log, rk_crypt_handle* cipher, rk_code_handle* coder) {
    const UniqueResource<rk_code_handle*, rk_code_free> oldCoder{std::exchange(log.coder, coder)};
    const UniqueResource<rk_crypt_handle*, rk_crypt_free> oldCipher{std::exchange(log.cipher, cipher)};
}

template <typename T>
UniqueMallocBlock<T> zeroedBlock(size_t count) {
    return UniqueMallocBlock<T>{static_cast<T*>(calloc(count, sizeof(T)))};
}

int wrapKey(const rk_log_context& log, UniqueMallocBlock<uint8_t>& wrapped, uint32_t& size) {
    const auto wrapInto = [&](uint8_t* out) {
        return rk_acrypt_encrypt_oneshot_openssl(sizeof log.keyAndIv, log.keyAndIv, out, &size, log.publicKey,
                                                 RK_PADDING_OAEP);
    };
    if (wrapInto(nullptr) != RK_ACRYPT_SIZE_GIVEN) {
        return RK_FAILED;
    }
    wrapped = zeroedBlock<uint8_t>(size);
    return wrapped ? wrapInto(wrapped.get()) : RK_FAILED;
}

int toBase64(const rk_log_context& log, const uint8_t* bytes, uint32_t size, UniqueMallocBlock<char>& text) {
    uint32_t length = 0;
    if (rk_code_encode(log.coder, bytes, size, nullptr, &length) != RK_OK) {
        return RK_FAILED;
    }
    text = zeroedBlock<char>(length + 1);
    return text ? rk_code_encode(log.coder, bytes, size, text.get(), &length) : RK_FAILED;
}

}  // namespace

void initialize_key() {
    const LockedLog log;
    if (!log) {
        return;
    }
    rk_crypt_handle* const cipher = rk_crypt_init(RK_CRYPT_AES_256_CBC);
    replaceHandles(*log, cipher, rk_code_init(RK_CODE_BASE64));

    uint8_t drawn[RK_LOG_KEY_AND_IV_SIZE];
    if (rk_random_buffer_oneshot(RK_RANDOM_DEFAULT, drawn, sizeof drawn) == RK_OK) {
        rk_log_set_key(drawn);
        log->keyReady = true;
    } else {
        RK_LOG(RK_ERROR, "rk_random_buffer_oneshot failed. Key not initialized");
    }
    SecureZeroMemory(drawn, sizeof drawn);
}

int free_key_handles() {
    const LockedLog log;
    if (!log) {
        return RK_FAILED;
    }
    log->keyReady = false;
    SecureZeroMemory(log->keyAndIv, sizeof log->keyAndIv);
    replaceHandles(*log, nullptr, nullptr);
    return RK_OK;
}

int logKeyInfo() {
    const LockedLog log;
    if (!log) {
        return RK_FAILED;
    }
    if (!log->keyReady) {
        RK_LOG(RK_ERROR, "Key not initialized");
        return RK_FAILED;
    }
    UniqueMallocBlock<uint8_t> wrapped;
    uint32_t size = 0;
    if (wrapKey(*log, wrapped, size) != RK_OK) {
        RK_LOG(RK_ERROR, "failed to encrypt");
        return RK_FAILED;
    }
    UniqueMallocBlock<char> text;
    if (toBase64(*log, wrapped.get(), size, text) != RK_OK) {
        RK_LOG(RK_ERROR, "Failed to do base-64 conversion");
        return RK_FAILED;
    }
    char line[kLogRecordSize];
    rk_snprintf(line, sizeof line, "<log version=\"1\" keyIV=\"%s\"/>\n^", text.get());
    const int status = appendToLogFile(line);
    log->keyLineDue = status != RK_OK;
    return status;
}

const char* encrypt_record(uint8_t encrypt, const char* text, uint32_t length, char* output, uint32_t outputSize) {
    if (encrypt == RK_PLAIN_RECORD) {
        return text;
    }
    constexpr uint32_t kMarkAndTerminator = 2;
    if (text == nullptr || length == 0 || length > kLogRecordSize || output == nullptr ||
        outputSize < kMarkAndTerminator) {
        return nullptr;
    }
    const LockedLog log;
    if (!log || !log->keyReady) {
        return nullptr;
    }

    // Every record starts afresh from the same key and IV, so that each line can be read on its own.
    uint8_t sealed[kLogRecordSize + 2 * RK_CRYPT_BLOCK_SIZE];
    int body = 0;
    int tail = 0;
    uint32_t encoded = outputSize - kMarkAndTerminator;
    if (rk_crypt_encrypt_init(log->cipher, log->keyAndIv, kKeySize, log->keyAndIv + kKeySize, kIvSize) != RK_OK ||
        rk_crypt_encrypt_update(log->cipher, sealed, &body, reinterpret_cast<const uint8_t*>(text),
                                static_cast<int>(length)) != RK_OK ||
        rk_crypt_encrypt_final(log->cipher, sealed + body, &tail) != RK_OK ||
        rk_code_encode(log->coder, sealed, body + tail, output + 1, &encoded) != RK_OK) {
        return nullptr;
    }
    output[0] = kEncryptedMark;
    output[1 + encoded] = '\0';
    return output;
}
