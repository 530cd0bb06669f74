// The conversions of string_utils.h.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "libcommon/ansi_text.h"
#include "libcommoncpp/string_utils.h"

namespace {

constexpr auto kNotConvertible = static_cast<size_t>(-1);

template <typename To, typename From>
std::basic_string<To> convertWhole(const std::basic_string<From>& text, int (*measure)(const From*),
                                   To* (*convert)(To*, const From*, size_t)) {
    if (text.empty()) {
        return {};
    }
    std::basic_string<To> result(measure(text.c_str()), To{});
    convert(result.data(), text.c_str(), result.size());
    result.resize(std::char_traits<To>::length(result.c_str()));
    return result;
}

template <typename Char>
int sizeWithTerminator(const Char* text) {
    return text != nullptr ? static_cast<int>(std::char_traits<Char>::length(text) + 1) : 0;
}

}  // namespace

std::wstring Utf8ToWide(const std::string& text) {
    return convertWhole(text, rk_utf8_wcs_len, rk_utf8_to_wcs);
}

std::string WideToUtf8(const std::wstring& text) {
    return convertWhole(text, rk_wcs_utf8_len, rk_wcs_to_utf8);
}

std::string Utf8ToAnsi(const std::string& text) {
    return wideToAnsi(Utf8ToWide(text).c_str());
}

int Utf8ToWideBuffer(const char* text, wchar_t* buffer, uint32_t size) {
    return sizeWithTerminator(rk_utf8_to_wcs(buffer, text, size / sizeof(wchar_t)));
}

int WideToUtf8Buffer(const wchar_t* text, char* buffer, int size) {
    if (buffer == nullptr && size == 0) {
        return rk_wcs_utf8_len(text);
    }
    return sizeWithTerminator(rk_wcs_to_utf8(buffer, text, std::max(size, 0)));
}

wchar_t* StringToWide(const std::string& text) {
    auto* const wide = new wchar_t[text.size() + 1]{};
    if (std::mbstowcs(wide, text.c_str(), text.size() + 1) == kNotConvertible) {
        wide[0] = L'\0';
    }
    return wide;
}

std::string WideToString(const wchar_t* text) {
    if (text == nullptr) {
        return {};
    }
    std::string narrow(std::wcslen(text) * MB_CUR_MAX + 1, '\0');
    const size_t length = std::wcstombs(narrow.data(), text, narrow.size());
    narrow.resize(length != kNotConvertible ? length : 0);
    return narrow;
}

char* StringToCString(const std::string& text) {
    auto* const copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

std::string BytesToString(const char* buffer, int count) {
    if (buffer == nullptr || count < 1) {
        return {};
    }
    std::string text(buffer, count);
    std::erase(text, '\0');
    return text;
}
