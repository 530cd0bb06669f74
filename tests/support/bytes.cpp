#include "support/bytes.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>

std::string bytes(std::string_view hex) {
    constexpr size_t kDigitsPerByte = 2;
    std::string result;
    for (size_t at = 0; (at = hex.find_first_not_of(' ', at)) != hex.npos; at += kDigitsPerByte) {
        const std::string_view pair = hex.substr(at, kDigitsPerByte);
        uint8_t value = 0;
        if (std::from_chars(pair.data(), pair.data() + pair.size(), value, 16).ptr - pair.data() != kDigitsPerByte) {
            throw std::invalid_argument{"not pairs of hex digits: " + std::string{hex}};
        }
        result += static_cast<char>(value);
    }
    return result;
}
