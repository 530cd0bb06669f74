#include "librkcrypto/rk_acrypt_openssl.h"

#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <iterator>

#include "librkcrypto/openssl_use.h"
#include "librkcrypto/operation.h"

RK_LOG_SOURCE("rk_acrypt_openssl");

struct rk_acrypt_openssl_ctx {
    OpenSslUse openssl;
    UniqueResource<RSA*, RSA_free> key;
};

namespace {

using UniqueContext = UniqueResource<rk_acrypt_openssl_ctx*, rk_acrypt_free_openssl>;
using KeyReader = RSA* (*)(BIO*, RSA**, pem_password_cb*, void*);

// By hash id.
constexpr int kHashNids[] = {NID_sha1, NID_sha256, NID_sha256WithRSAEncryption, NID_md5};

constexpr int kOpenSslSslV23Padding = 2;
constexpr int kUpToTheTerminator = -1;

struct Transform {
    KeyReader readKey;
    int (*apply)(int flen, const uint8_t* from, uint8_t* to, RSA* key, int padding);
    const char* sizeQueryWarning;
    const char* failure;
};

constexpr char kNoOutput[] = "Memory not allocated for the input.";
constexpr char kEncryptFailed[] = "Failed to encrypt the data";

constexpr Transform kPublicEncrypt{PEM_read_bio_RSA_PUBKEY, RSA_public_encrypt, nullptr, kEncryptFailed};
constexpr Transform kPrivateEncrypt{PEM_read_bio_RSAPrivateKey, RSA_private_encrypt, kNoOutput, kEncryptFailed};
constexpr Transform kPublicDecrypt{PEM_read_bio_RSA_PUBKEY, RSA_public_decrypt, kNoOutput,
                                   "Failed to decrypt the data"};

int paddingFor(int id) {
    switch (id) {
    case RK_PADDING_PKCS1:
        return RSA_PKCS1_PADDING;
    case RK_PADDING_SSLV23:
        return kOpenSslSslV23Padding;
    case RK_PADDING_OAEP:
        return RSA_PKCS1_OAEP_PADDING;
    case RK_PADDING_X931:
        return RSA_X931_PADDING;
    default:
        return RSA_NO_PADDING;
    }
}

// Without a callback OpenSSL would ask the user.
int refusePassPhrase(char*, int, int, void*) {
    return -1;
}

// Empty on failure.
UniqueContext loadKey(const Operation& operation, KeyReader readKey, const char* pem) {
    UniqueContext context{rk_acrypt_init_openssl()};
    if (!context) {
        operation.log(RK_DEBUG, " Failed to get the openssl handle");
        return {};
    }
    const UniqueBio text{BIO_new_mem_buf(pem, kUpToTheTerminator)};
    if (!text) {
        operation.log(RK_WARN, "Failed to create memory BIO");
        return {};
    }
    context->key.reset(readKey(text.get(), nullptr, refusePassPhrase, nullptr));
    if (!context->key) {
        operation.log(RK_WARN, "Failed to create RSA structure");
        return {};
    }
    return context;
}

UniqueContext loadKeyForHash(const Operation& operation, int hashId, KeyReader readKey, const char* pem) {
    if (hashId < 0 || hashId >= std::ssize(kHashNids)) {
        operation.log(RK_DEBUG, "Not a valid hash algorithm");
        return {};
    }
    return loadKey(operation, readKey, pem);
}

int run(const Operation& operation, const Transform& transform, int flen, const uint8_t* from, uint8_t* to,
        uint32_t* outlen, const char* pem, int paddingId) {
    const UniqueContext context = loadKey(operation, transform.readKey, pem);
    if (!context) {
        return RK_FAILED;
    }
    if (to == nullptr && outlen != nullptr) {
        *outlen = RSA_size(context->key.get());
        if (transform.sizeQueryWarning != nullptr) {
            operation.log(RK_WARN, transform.sizeQueryWarning);
        }
        return RK_ACRYPT_SIZE_GIVEN;
    }
    if (flen < 0 || from == nullptr || outlen == nullptr) {
        return operation.fail(transform.failure, RK_WARN);
    }
    const int length = transform.apply(flen, from, to, context->key.get(), paddingFor(paddingId));
    *outlen = length < 0 ? 0 : length;
    return length < 0 ? operation.fail(transform.failure, RK_WARN) : RK_OK;
}

}  // namespace

rk_acrypt_openssl_ctx* rk_acrypt_init_openssl() {
    return newContext<rk_acrypt_openssl_ctx>(THIS_OPERATION, "using openssl library");
}

void rk_acrypt_free_openssl(rk_acrypt_openssl_ctx* context) {
    delete context;
}

int rk_acrypt_encrypt_oneshot_openssl(int flen, const uint8_t* from, uint8_t* to, uint32_t* outlen,
                                      const char* pemPublicKey, int paddingId) {
    return run(THIS_OPERATION, kPublicEncrypt, flen, from, to, outlen, pemPublicKey, paddingId);
}

int rk_acrypt_encrypt_oneshot_withPrivateKey(int flen, const uint8_t* from, uint8_t* to, uint32_t* outlen,
                                             const char* pemPrivateKey, int paddingId) {
    return run(THIS_OPERATION, kPrivateEncrypt, flen, from, to, outlen, pemPrivateKey, paddingId);
}

int rk_acrypt_decrypt_oneshot_withPublicKey(int flen, const uint8_t* from, uint8_t* to, uint32_t* outlen,
                                            const char* pemPublicKey, int paddingId) {
    return run(THIS_OPERATION, kPublicDecrypt, flen, from, to, outlen, pemPublicKey, paddingId);
}

int rk_rsa_sign_oneshot_openssl(int hashId, const uint8_t* digest, uint32_t digestLength, uint8_t* signature,
                                uint32_t* signatureLength, const char* pemPrivateKey) {
    const UniqueContext context = loadKeyForHash(THIS_OPERATION, hashId, PEM_read_bio_RSAPrivateKey, pemPrivateKey);
    if (!context) {
        return RK_FAILED;
    }
    if (digest == nullptr || signature == nullptr || signatureLength == nullptr ||
        RSA_sign(kHashNids[hashId], digest, digestLength, signature, signatureLength, context->key.get()) != 1) {
        return THIS_OPERATION.fail("RSA signing failed", RK_WARN);
    }
    return RK_OK;
}

int rk_rsa_verify_oneshot_openssl(int hashId, const uint8_t* digest, uint32_t digestLength, const uint8_t* signature,
                                  uint32_t signatureLength, const char* pemPublicKey) {
    if (digest == nullptr || digestLength == 0 || signature == nullptr || signatureLength == 0 ||
        pemPublicKey == nullptr) {
        return THIS_OPERATION.fail("RSA verify invalid input");
    }
    const UniqueContext context = loadKeyForHash(THIS_OPERATION, hashId, PEM_read_bio_RSA_PUBKEY, pemPublicKey);
    if (!context) {
        return RK_FAILED;
    }
    if (RSA_verify(kHashNids[hashId], digest, digestLength, signature, signatureLength, context->key.get()) != 1) {
        return THIS_OPERATION.fail("RSA verification failed", RK_WARN);
    }
    return RK_OK;
}
