#include <openssl/evp.h>

#include <iterator>

#include "librkcrypto/openssl_backends.h"
#include "librkcrypto/openssl_use.h"
#include "librkcrypto/operation.h"
#include "librkcrypto/rk_crypt.h"

RK_LOG_SOURCE("rk_crypt_openssl");

namespace {

// By id.
constexpr const char* kCipherNames[] = {"AES-256-CBC", "RC4"};

struct rk_crypt_openssl_ctx {
    const EVP_CIPHER* cipher;
    UniqueResource<EVP_CIPHER_CTX*, EVP_CIPHER_CTX_free> state;
};

const EVP_CIPHER* cipherOf(void* context) {
    return context != nullptr ? static_cast<rk_crypt_openssl_ctx*>(context)->cipher : nullptr;
}

// Calls an EVP function with the context's state in front of the arguments.
int call(const Operation& operation, const char* failure, auto function, void* context, auto... arguments) {
    if (context == nullptr) {
        return operation.fail("handle data corrupt");
    }
    const OpenSslUse openssl;
    const bool done = function(static_cast<rk_crypt_openssl_ctx*>(context)->state.get(), arguments...) != 0;
    return operation.check(rk_status(done), failure);
}

}  // namespace

void* rk_crypt_init_openssl(uint32_t id) {
    if (id >= std::size(kCipherNames)) {
        RK_LOG(RK_ERROR, "Unsupported algorithm");
        return nullptr;
    }
    auto* const context = newContext<rk_crypt_openssl_ctx>(THIS_OPERATION, "using openssl library");
    if (context == nullptr) {
        return nullptr;
    }
    const OpenSslUse openssl;
    if (id == RK_CRYPT_RC4) {
        openssl.loadLegacyCiphers();
    }
    context->state.reset(EVP_CIPHER_CTX_new());
    context->cipher = EVP_get_cipherbyname(kCipherNames[id]);
    if (!context->state || context->cipher == nullptr) {
        delete context;
        return nullptr;
    }
    return context;
}

uint32_t rk_crypt_key_length_openssl(void* context) {
    return EVP_CIPHER_get_key_length(cipherOf(context));
}

uint32_t rk_crypt_iv_length_openssl(void* context) {
    return EVP_CIPHER_get_iv_length(cipherOf(context));
}

int rk_crypt_encrypt_init_openssl(void* context, const uint8_t* key, const uint8_t* iv) {
    return call(THIS_OPERATION, "EVP_EncryptInit_ex failed", EVP_EncryptInit_ex, context, cipherOf(context), nullptr,
                key, iv);
}

int rk_crypt_encrypt_update_openssl(void* context, uint8_t* out, int* outlen, const uint8_t* in, int inlen) {
    return call(THIS_OPERATION, "EVP_EncryptUpdate failed", EVP_EncryptUpdate, context, out, outlen, in, inlen);
}

int rk_crypt_encrypt_final_openssl(void* context, uint8_t* out, int* outlen) {
    return call(THIS_OPERATION, "EVP_EncryptFinal_ex failed", EVP_EncryptFinal_ex, context, out, outlen);
}

int rk_crypt_decrypt_init_openssl(void* context, const uint8_t* key, const uint8_t* iv) {
    return call(THIS_OPERATION, "EVP_DecryptInit_ex failed", EVP_DecryptInit_ex, context, cipherOf(context), nullptr,
                key, iv);
}

int rk_crypt_decrypt_update_openssl(void* context, uint8_t* out, int* outlen, const uint8_t* in, int inlen) {
    return call(THIS_OPERATION, "EVP_DecryptUpdate failed", EVP_DecryptUpdate, context, out, outlen, in, inlen);
}

int rk_crypt_decrypt_final_openssl(void* context, uint8_t* out, int* outlen) {
    return call(THIS_OPERATION, "EVP_DecryptFinal_ex failed", EVP_DecryptFinal_ex, context, out, outlen);
}

void rk_crypt_free_openssl(void* context) {
    const OpenSslUse openssl;
    delete static_cast<rk_crypt_openssl_ctx*>(context);
}
