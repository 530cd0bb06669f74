// RSA in single calls, which any thread may make. Keys are terminated PEM texts without a pass phrase; a
// public key is a SubjectPublicKeyInfo. Results are statuses, and every failure is logged.
#pragma once

#include <cstdint>

#include "libcommon/rk_status.h"

// Any other id also means no padding: the input must then have the size of the key.
inline constexpr int RK_PADDING_PKCS1 = 1;
inline constexpr int RK_PADDING_SSLV23 = 2;  // Always fails: OpenSSL 3 has dropped it.
inline constexpr int RK_PADDING_NONE = 3;
inline constexpr int RK_PADDING_OAEP = 4;
inline constexpr int RK_PADDING_X931 = 5;

inline constexpr int RK_HASH_SHA1 = 0;
inline constexpr int RK_HASH_SHA256 = 1;
inline constexpr int RK_HASH_SHA256_WITH_RSA = 2;  // Always fails: to OpenSSL 3 this is not a digest.
inline constexpr int RK_HASH_MD5 = 3;

// Not a failure: the answer to a call with a null `to`, which asks for the room that `to` needs.
inline constexpr int RK_ACRYPT_SIZE_GIVEN = RK_E_INVALID_PARAMETER;

// `to` needs room for the size of the key; *outlen only receives a length.
int rk_acrypt_encrypt_oneshot_openssl(int flen, const uint8_t* from, uint8_t* to, uint32_t* outlen,
                                      const char* pemPublicKey, int paddingId);
int rk_acrypt_encrypt_oneshot_withPrivateKey(int flen, const uint8_t* from, uint8_t* to, uint32_t* outlen,
                                             const char* pemPrivateKey, int paddingId);
int rk_acrypt_decrypt_oneshot_withPublicKey(int flen, const uint8_t* from, uint8_t* to, uint32_t* outlen,
                                            const char* pemPublicKey, int paddingId);

// PKCS#1 v1.5 over a digest that the caller made. The signature needs room for the size of the key.
int rk_rsa_sign_oneshot_openssl(int hashId, const uint8_t* digest, uint32_t digestLength, uint8_t* signature,
                                uint32_t* signatureLength, const char* pemPrivateKey);
int rk_rsa_verify_oneshot_openssl(int hashId, const uint8_t* digest, uint32_t digestLength, const uint8_t* signature,
                                  uint32_t signatureLength, const char* pemPublicKey);

// What one of the calls above works with while it runs. Null when there is no memory.
struct rk_acrypt_openssl_ctx;
rk_acrypt_openssl_ctx* rk_acrypt_init_openssl();
void rk_acrypt_free_openssl(rk_acrypt_openssl_ctx* context);
