// What fills the slots of the three kinds of handle. Each init returns a context for the functions below
// it, or null.
#pragma once

#include <cstdint>

void* rk_code_init_openssl(uint32_t id);
int rk_code_encode_openssl(void* context, const uint8_t* in, uint32_t inlen, char* out, uint32_t* outlen);
int rk_code_decode_openssl(void* context, const char* in, uint32_t inlen, uint8_t* out, uint32_t* outlen);
void rk_code_free_openssl(void* context);

void* rk_crypt_init_openssl(uint32_t id);
// How many bytes the two inits read.
uint32_t rk_crypt_key_length_openssl(void* context);
uint32_t rk_crypt_iv_length_openssl(void* context);
int rk_crypt_encrypt_init_openssl(void* context, const uint8_t* key, const uint8_t* iv);
int rk_crypt_encrypt_update_openssl(void* context, uint8_t* out, int* outlen, const uint8_t* in, int inlen);
int rk_crypt_encrypt_final_openssl(void* context, uint8_t* out, int* outlen);
int rk_crypt_decrypt_init_openssl(void* context, const uint8_t* key, const uint8_t* iv);
int rk_crypt_decrypt_update_openssl(void* context, uint8_t* out, int* outlen, const uint8_t* in, int inlen);
int rk_crypt_decrypt_final_openssl(void* context, uint8_t* out, int* outlen);
void rk_crypt_free_openssl(void* context);

void* rk_random_init_openssl(uint32_t id);
int rk_random_int_openssl(void* context, uint32_t* value);
int rk_random_buffer_openssl(void* context, uint8_t* buffer, int length);
void rk_random_free_openssl(void* context);
