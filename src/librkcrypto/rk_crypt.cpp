// The cipher handle and its three steps. The one-shots are in rk_crypt_oneshot.cpp.
#include "librkcrypto/rk_crypt.h"

#include "librkcrypto/openssl_backends.h"
#include "librkcrypto/operation.h"

RK_LOG_SOURCE("rk_crypt");

namespace {

constexpr rk_crypt_handle kOpenSslSlots{
    .context = nullptr,
    .encrypt = {rk_crypt_encrypt_init_openssl, rk_crypt_encrypt_update_openssl, rk_crypt_encrypt_final_openssl},
    .decrypt = {rk_crypt_decrypt_init_openssl, rk_crypt_decrypt_update_openssl, rk_crypt_decrypt_final_openssl},
    .free = rk_crypt_free_openssl,
};

struct Direction {
    rk_crypt_slots rk_crypt_handle::*slots;
    const char* initFailed;
    const char* updateLacksArgument;
    const char* updateFailed;
    const char* finalFailed;
};

constexpr Direction kEncrypt{&rk_crypt_handle::encrypt, "encrypting init failed", "invalid input",
                             "encrypting update failed", "encrypting final failed"};
constexpr Direction kDecrypt{&rk_crypt_handle::decrypt, "decrypting init failed", "not initialized",
                             "decrypting update failed", "decrypting final failed"};

int init(const Operation& operation, const Direction& direction, rk_crypt_handle* handle, const uint8_t* key,
         uint32_t keylen, const uint8_t* iv, uint32_t ivlen) {
    if (handle == nullptr || key == nullptr || keylen == 0 || keylen < handle->keyLength ||
        (iv != nullptr && ivlen < handle->ivLength)) {
        return operation.fail("invalid input");
    }
    const auto slot = (handle->*direction.slots).init;
    if (handle->context == nullptr || slot == nullptr) {
        return operation.fail("not initialized");
    }
    if (iv == nullptr) {
        operation.log(RK_TRACE, "No IV provided");
    }
    return operation.check(slot(handle->context, key, iv), direction.initFailed);
}

int update(const Operation& operation, const Direction& direction, rk_crypt_handle* handle, uint8_t* out, int* outlen,
           const uint8_t* in, int inlen) {
    if (handle == nullptr) {
        return operation.fail("invalid input");
    }
    if (out == nullptr || outlen == nullptr || in == nullptr || inlen <= 0) {
        return operation.fail(direction.updateLacksArgument);
    }
    const auto slot = (handle->*direction.slots).update;
    if (handle->context == nullptr || slot == nullptr) {
        return operation.fail("not initialized");
    }
    return operation.check(slot(handle->context, out, outlen, in, inlen), direction.updateFailed);
}

int finish(const Operation& operation, const Direction& direction, rk_crypt_handle* handle, uint8_t* out, int* outlen) {
    if (handle == nullptr || out == nullptr || outlen == nullptr) {
        return operation.fail("invalid input");
    }
    const auto slot = (handle->*direction.slots).final;
    if (handle->context == nullptr || slot == nullptr) {
        return operation.fail("not initialized");
    }
    return operation.check(slot(handle->context, out, outlen), direction.finalFailed);
}

}  // namespace

rk_crypt_handle* rk_crypt_init(uint32_t id) {
    rk_crypt_handle* const handle = newHandle(THIS_OPERATION, kOpenSslSlots, rk_crypt_init_openssl, id);
    if (handle != nullptr) {
        handle->keyLength = rk_crypt_key_length_openssl(handle->context);
        handle->ivLength = rk_crypt_iv_length_openssl(handle->context);
    }
    return handle;
}

int rk_crypt_free(rk_crypt_handle* handle) {
    return deleteHandle(THIS_OPERATION, handle);
}

int rk_crypt_encrypt_init(rk_crypt_handle* handle, const uint8_t* key, uint32_t keylen, const uint8_t* iv,
                          uint32_t ivlen) {
    return init(THIS_OPERATION, kEncrypt, handle, key, keylen, iv, ivlen);
}

int rk_crypt_encrypt_update(rk_crypt_handle* handle, uint8_t* out, int* outlen, const uint8_t* in, int inlen) {
    return update(THIS_OPERATION, kEncrypt, handle, out, outlen, in, inlen);
}

int rk_crypt_encrypt_final(rk_crypt_handle* handle, uint8_t* out, int* outlen) {
    return finish(THIS_OPERATION, kEncrypt, handle, out, outlen);
}

int rk_crypt_decrypt_init(rk_crypt_handle* handle, const uint8_t* key, uint32_t keylen, const uint8_t* iv,
                          uint32_t ivlen) {
    return init(THIS_OPERATION, kDecrypt, handle, key, keylen, iv, ivlen);
}

int rk_crypt_decrypt_update(rk_crypt_handle* handle, uint8_t* out, int* outlen, const uint8_t* in, int inlen) {
    return update(THIS_OPERATION, kDecrypt, handle, out, outlen, in, inlen);
}

int rk_crypt_decrypt_final(rk_crypt_handle* handle, uint8_t* out, int* outlen) {
    return finish(THIS_OPERATION, kDecrypt, handle, out, outlen);
}
