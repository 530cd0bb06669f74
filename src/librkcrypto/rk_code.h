// Base64 without line breaks. Results are statuses, and every failure is logged.
#pragma once

#include <cstdint>

inline constexpr uint32_t RK_CODE_BASE64 = 0;

struct rk_code_handle {
    void* context;
    int (*encode)(void* context, const uint8_t* in, uint32_t inlen, char* out, uint32_t* outlen);
    int (*decode)(void* context, const char* in, uint32_t inlen, uint8_t* out, uint32_t* outlen);
    void (*free)(void* context);
};

// Null for an unknown id.
rk_code_handle* rk_code_init(uint32_t id);
int rk_code_free(rk_code_handle* handle);

// *outlen is the room in out, and becomes the length written; no terminator is added. With a null out
// it becomes the room needed. Empty input fails, and so does a result that does not fit.
int rk_code_encode(rk_code_handle* handle, const uint8_t* in, uint32_t inlen, char* out, uint32_t* outlen);
// Takes whole, padded groups of four characters and nothing else, not even a line end.
int rk_code_decode(rk_code_handle* handle, const char* in, uint32_t inlen, uint8_t* out, uint32_t* outlen);

// The same with a handle of their own.
int rk_code_encode_buffer_oneshot(uint32_t id, const uint8_t* in, uint32_t inlen, char* out, uint32_t* outlen);
int rk_code_decode_buffer_oneshot(uint32_t id, const char* in, uint32_t inlen, uint8_t* out, uint32_t* outlen);
