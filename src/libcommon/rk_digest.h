// CRC-32, MD5 and hexadecimal texts. Both digests find accidents; neither stands up to an attacker.
#pragma once

#include <cstdint>

// The CRC-32 of zip files. Start from 0, and pass each result on with the next piece.
uint32_t rk_crc32(uint32_t crc, const void* buf, uint32_t len);
// Fails for an empty buffer.
int rk_buffer_crc32(const void* buf, int len, uint32_t* out);
// A failure leaves out as it was.
int rk_file_crc32(const char* path, uint32_t* out);

// Lower case, with sep between the bytes; the caller frees the text with free. Null for a length below 1.
char* rk_hex_string(const void* data, int len, const char* sep);
char* rk_hex_string_reversed(const void* data, int len, const char* sep);

// outlen holds the size of out, which needs 2 * len + 1 bytes. Without out, outlen receives that size.
int rk_hex_encode_upper(const void* data, uint32_t len, char* out, uint32_t* outlen);

inline constexpr int RK_MD5_SIZE = 16;
inline constexpr int RK_MD5_HEX_SIZE = 2 * RK_MD5_SIZE + 1;
inline constexpr int RK_MD5_BLOCK_SIZE = 64;

struct rk_md5_context {
    uint32_t state[4];
    uint32_t count[2];  // Bits so far, low word first.
    uint8_t buffer[RK_MD5_BLOCK_SIZE];
};

// MD5 as in RFC 1321. The last step writes RK_MD5_SIZE bytes and wipes the context.
void rk_md5_init(rk_md5_context* context);
void rk_md5_update(rk_md5_context* context, const void* bytes, uint32_t length);
void rk_md5_final(uint8_t* digest, rk_md5_context* context);

// size is that of the buffer: at least RK_MD5_SIZE and RK_MD5_HEX_SIZE. The text is in lower case.
int rk_file_md5(const char* path, uint8_t* digest, int size);
int rk_file_md5_hex(const char* path, char* out, int size);
