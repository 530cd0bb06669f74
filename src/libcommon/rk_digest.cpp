// CRC-32, the digests of files and hexadecimal texts. MD5 itself is in rk_digest_md5.cpp.
#include "libcommon/rk_digest.h"

#include <fcntl.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <ranges>
#include <span>
#include <string_view>

#include "libcommon/rk_file.h"
#include "libcommon/rk_status.h"
#include "libcommon/unique_descriptor.h"

namespace {

constexpr uint32_t kReadSize = 8192;

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";

constexpr auto kCrcTable = [] {
    constexpr uint32_t kReflectedPolynomial = 0xEDB88320;
    std::array<uint32_t, 256> table{};
    for (uint32_t byte = 0; byte < table.size(); ++byte) {
        uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ ((crc & 1) != 0 ? kReflectedPolynomial : 0);
        }
        table[byte] = crc;
    }
    return table;
}();

std::span<const uint8_t> bytesAt(const void* data, size_t length) {
    return {static_cast<const uint8_t*>(data), data != nullptr ? length : 0};
}

// True when the whole file went through consume.
template <typename Consume>
bool readInBlocks(const char* path, Consume consume) {
    const UniqueDescriptor file{rk_file_open(path, _O_RDONLY | _O_BINARY, 0)};
    if (!file) {
        return false;
    }
    uint8_t block[kReadSize];
    int count = 0;
    while ((count = rk_file_read(file.get(), block, sizeof block)) > 0) {
        consume(block, count);
    }
    return count == 0;
}

// With the terminator. 64 bits, so that no length can wrap it.
uint64_t hexSize(uint64_t byteCount, std::string_view separator = "") {
    return 2 * byteCount + (byteCount > 0 ? separator.size() * (byteCount - 1) : 0) + 1;
}

void writeHex(char* out, const auto& bytes, const char* digits, std::string_view separator = "") {
    const char* const start = out;
    for (const uint8_t byte : bytes) {
        if (out != start) {
            out += separator.copy(out, separator.size());
        }
        *out++ = digits[byte >> 4];
        *out++ = digits[byte & 0xF];
    }
    *out = '\0';
}

char* newHexText(const auto& bytes, const char* separator) {
    if (bytes.empty() || separator == nullptr) {
        return nullptr;
    }
    const uint64_t size = hexSize(bytes.size(), separator);
    auto* const text = static_cast<char*>(size <= PTRDIFF_MAX ? malloc(static_cast<size_t>(size)) : nullptr);
    if (text != nullptr) {
        writeHex(text, bytes, kLowerDigits, separator);
    }
    return text;
}

}  // namespace

uint32_t rk_crc32(uint32_t crc, const void* buf, uint32_t len) {
    crc = ~crc;
    for (const uint8_t byte : bytesAt(buf, len)) {
        crc = kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

int rk_buffer_crc32(const void* buf, int len, uint32_t* out) {
    if (buf == nullptr || out == nullptr || len < 1) {
        return RK_FAILED;
    }
    *out = rk_crc32(0, buf, len);
    return RK_OK;
}

int rk_file_crc32(const char* path, uint32_t* out) {
    uint32_t crc = 0;
    if (out == nullptr ||
        !readInBlocks(path, [&](const void* block, int count) { crc = rk_crc32(crc, block, count); })) {
        return RK_FAILED;
    }
    *out = crc;
    return RK_OK;
}

char* rk_hex_string(const void* data, int len, const char* sep) {
    return len > 0 ? newHexText(bytesAt(data, len), sep) : nullptr;
}

char* rk_hex_string_reversed(const void* data, int len, const char* sep) {
    return len > 0 ? newHexText(bytesAt(data, len) | std::views::reverse, sep) : nullptr;
}

int rk_hex_encode_upper(const void* data, uint32_t len, char* out, uint32_t* outlen) {
    const uint64_t size = hexSize(len);
    if (data == nullptr || outlen == nullptr || size > (out != nullptr ? *outlen : UINT32_MAX)) {
        return RK_FAILED;
    }
    if (out == nullptr) {
        *outlen = static_cast<uint32_t>(size);
    } else {
        writeHex(out, bytesAt(data, len), kUpperDigits);
    }
    return RK_OK;
}

int rk_file_md5(const char* path, uint8_t* digest, int size) {
    rk_md5_context context;
    rk_md5_init(&context);
    if (digest == nullptr || size < RK_MD5_SIZE ||
        !readInBlocks(path, [&](const void* block, int count) { rk_md5_update(&context, block, count); })) {
        return RK_FAILED;
    }
    rk_md5_final(digest, &context);
    return RK_OK;
}

int rk_file_md5_hex(const char* path, char* out, int size) {
    uint8_t digest[RK_MD5_SIZE];
    if (out == nullptr || size < RK_MD5_HEX_SIZE || rk_file_md5(path, digest, sizeof digest) != RK_OK) {
        return RK_FAILED;
    }
    writeHex(out, digest, kLowerDigits);
    return RK_OK;
}
