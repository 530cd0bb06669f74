// Symmetric ciphers. Results are statuses, and every failure is logged. A handle does one job at a time,
// on one thread at a time; an init starts it afresh.
#pragma once

#include <cstdint>

inline constexpr uint32_t RK_CRYPT_AES_256_CBC = 0;  // A key of 32 bytes, an IV of 16, PKCS#7 padding.
inline constexpr uint32_t RK_CRYPT_RC4 = 1;          // A key of 16 bytes, no IV.

// Every output needs room for this much more than its input.
inline constexpr int RK_CRYPT_BLOCK_SIZE = 16;

struct rk_crypt_slots {
    int (*init)(void* context, const uint8_t* key, const uint8_t* iv);
    int (*update)(void* context, uint8_t* out, int* outlen, const uint8_t* in, int inlen);
    int (*final)(void* context, uint8_t* out, int* outlen);
};

struct rk_crypt_handle {
    void* context;
    rk_crypt_slots encrypt;
    rk_crypt_slots decrypt;
    void (*free)(void* context);
    uint32_t keyLength = 0;
    uint32_t ivLength = 0;
};

// Null for an unknown id.
rk_crypt_handle* rk_crypt_init(uint32_t id);
int rk_crypt_free(rk_crypt_handle* handle);

// A key or IV that is too short is refused; of a longer one the start is used. A null IV is all zeros.
// *outlen only receives the length written. Empty input fails.
int rk_crypt_encrypt_init(rk_crypt_handle* handle, const uint8_t* key, uint32_t keylen, const uint8_t* iv,
                          uint32_t ivlen);
int rk_crypt_encrypt_update(rk_crypt_handle* handle, uint8_t* out, int* outlen, const uint8_t* in, int inlen);
int rk_crypt_encrypt_final(rk_crypt_handle* handle, uint8_t* out, int* outlen);

// Nothing is authenticated: a wrong key or damaged data shows only when it spoils the padding.
int rk_crypt_decrypt_init(rk_crypt_handle* handle, const uint8_t* key, uint32_t keylen, const uint8_t* iv,
                          uint32_t ivlen);
int rk_crypt_decrypt_update(rk_crypt_handle* handle, uint8_t* out, int* outlen, const uint8_t* in, int inlen);
int rk_crypt_decrypt_final(rk_crypt_handle* handle, uint8_t* out, int* outlen);

// All three steps, with a handle of their own.
int rk_crypt_encrypt_buffer_oneshot(uint32_t id, const uint8_t* key, uint32_t keylen, const uint8_t* iv, uint32_t ivlen,
                                    const uint8_t* in, int inlen, uint8_t* out, int* outlen);
int rk_crypt_decrypt_buffer_oneshot(uint32_t id, const uint8_t* key, uint32_t keylen, const uint8_t* iv, uint32_t ivlen,
                                    const uint8_t* in, int inlen, uint8_t* out, int* outlen);

// The output file is replaced by the bare result, with no header. It may not be the input, by any name.
int rk_crypt_encrypt_file_oneshot(uint32_t id, const uint8_t* key, uint32_t keylen, const uint8_t* iv, uint32_t ivlen,
                                  const char* inPath, const char* outPath);
int rk_crypt_decrypt_file_oneshot(uint32_t id, const uint8_t* key, uint32_t keylen, const uint8_t* iv, uint32_t ivlen,
                                  const char* inPath, const char* outPath);
