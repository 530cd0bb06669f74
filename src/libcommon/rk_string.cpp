#include "libcommon/rk_string.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <string_view>

#include "libcommon/rk_status.h"

namespace {

// What the C runtime spells differently for the two widths.

int formatInto(char* buf, size_t size, const char* format, va_list arguments) {
    return _vsnprintf(buf, size, format, arguments);
}
int formatInto(wchar_t* buf, size_t size, const wchar_t* format, va_list arguments) {
    return _vsnwprintf(buf, size, format, arguments);
}

char lowered(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
wchar_t lowered(wchar_t c) {
    return static_cast<wchar_t>(std::towlower(c));
}

bool isVisible(char c) {
    return std::isgraph(static_cast<unsigned char>(c)) != 0;
}
bool isVisible(wchar_t c) {
    return std::iswalpha(c) != 0 || std::iswdigit(c) != 0 || std::iswpunct(c) != 0;
}

// One body for each pair of twins.

template <typename Char>
size_t boundedLength(const Char* s, size_t max) {
    size_t length = 0;
    while (s != nullptr && length < max && s[length] != 0) {
        ++length;
    }
    return length;
}

template <typename Char>
size_t boundedCopy(Char* dst, const Char* src, size_t size) {
    const size_t length = boundedLength(src, size - 1);
    if (dst != nullptr && src != nullptr && size != 0) {
        std::char_traits<Char>::move(dst, src, length);
        dst[length] = 0;
    }
    return length;
}

template <typename Char>
size_t boundedAppend(Char* dst, const Char* src, size_t size) {
    const size_t used = boundedLength(dst, size);
    if (dst == nullptr || src == nullptr || used == size) {
        return size;
    }
    const size_t wanted = used + boundedLength(src, size);
    boundedCopy(dst + used, src, size - used);
    return wanted;
}

template <typename Char>
int boundedFormat(Char* buf, size_t size, const Char* format, va_list arguments) {
    if (buf == nullptr || format == nullptr || size == 0) {
        return static_cast<int>(size);
    }
    const int length = formatInto(buf, size, format, arguments);
    buf[size - 1] = 0;
    return length < 0 ? static_cast<int>(size) : length;
}

template <typename Char>
int isSet(const Char* s) {
    return s != nullptr && s[0] != 0 ? -1 : 0;
}

template <typename Char>
bool isDigits(const Char* s) {
    return s != nullptr && std::ranges::all_of(std::basic_string_view{s}, [](Char c) { return c >= '0' && c <= '9'; });
}

template <typename Char>
int lowerCopy(Char* dst, const Char* src, size_t size) {
    if (dst == nullptr || src == nullptr || size == 0) {
        return RK_FAILED;
    }
    std::transform(dst, dst + boundedCopy(dst, src, size), dst, [](Char c) { return lowered(c); });
    return RK_OK;
}

template <typename Char>
Char* trim(Char* s) {
    if (s == nullptr) {
        return nullptr;
    }
    Char* end = s + std::char_traits<Char>::length(s);
    Char* const first = std::find_if(s, end, [](Char c) { return isVisible(c); });
    if (first == end) {
        return nullptr;
    }
    while (!isVisible(end[-1])) {
        --end;
    }
    *end = 0;
    return first;
}

template <typename Char>
Char* unquote(Char* s) {
    if (s == nullptr) {
        return nullptr;
    }
    const auto isQuote = [](Char c) { return c == '"' || c == '\''; };
    if (isQuote(*s)) {
        ++s;
    }
    const size_t length = std::char_traits<Char>::length(s);
    if (length > 1 && isQuote(s[length - 1])) {
        s[length - 1] = 0;
    }
    return length != 0 ? s : nullptr;
}

}  // namespace

size_t rk_strlcpy(char* dst, const char* src, size_t size) {
    return boundedCopy(dst, src, size);
}

size_t rk_wcslcpy(wchar_t* dst, const wchar_t* src, size_t size) {
    return boundedCopy(dst, src, size);
}

size_t rk_strlcat(char* dst, const char* src, size_t size) {
    return boundedAppend(dst, src, size);
}

size_t rk_wcslcat(wchar_t* dst, const wchar_t* src, size_t size) {
    return boundedAppend(dst, src, size);
}

size_t rk_strnlen(const char* s, size_t max) {
    return boundedLength(s, max);
}

size_t rk_wcsnlen(const wchar_t* s, size_t max) {
    return boundedLength(s, max);
}

int rk_snprintf(char* buf, size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = boundedFormat(buf, size, format, arguments);
    va_end(arguments);
    return length;
}

int rk_snwprintf(wchar_t* buf, size_t size, const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = boundedFormat(buf, size, format, arguments);
    va_end(arguments);
    return length;
}

int rk_vsnprintf(char* buf, size_t size, const char* format, va_list arguments) {
    return boundedFormat(buf, size, format, arguments);
}

int rk_vsnwprintf(wchar_t* buf, size_t size, const wchar_t* format, va_list arguments) {
    return boundedFormat(buf, size, format, arguments);
}

int rk_str_is_set(const char* s) {
    return isSet(s);
}

int rk_wcs_is_set(const wchar_t* s) {
    return isSet(s);
}

int rk_str_is_digits(const char* s) {
    return isDigits(s);
}

int rk_wcs_is_digits(const wchar_t* s) {
    return isDigits(s);
}

int rk_str_has_blank(const char* s) {
    return s != nullptr && std::strchr(s, ' ') != nullptr;
}

int rk_stricmp(const char* a, const char* b) {
    return a != nullptr && b != nullptr ? _stricmp(a, b) : RK_FAILED;
}

int rk_wcsicmp(const wchar_t* a, const wchar_t* b) {
    return a != nullptr && b != nullptr ? _wcsicmp(a, b) : RK_FAILED;
}

int rk_strnicmp(const char* a, const char* b, size_t n) {
    return a != nullptr && b != nullptr ? _strnicmp(a, b, n) : RK_FAILED;
}

int rk_wcsnicmp(const wchar_t* a, const wchar_t* b, size_t n) {
    return a != nullptr && b != nullptr ? _wcsnicmp(a, b, n) : RK_FAILED;
}

bool rk_is_crlf(int character) {
    return character == '\n' || character == '\r';
}

int rk_str_tolower_copy(char* dst, const char* src, size_t size) {
    return lowerCopy(dst, src, size);
}

int rk_wcs_tolower_copy(wchar_t* dst, const wchar_t* src, size_t size) {
    return lowerCopy(dst, src, size);
}

char* rk_str_trim(char* s) {
    return trim(s);
}

wchar_t* rk_wcs_trim(wchar_t* s) {
    return trim(s);
}

char* rk_str_unquote(char* s) {
    return unquote(s);
}

wchar_t* rk_wcs_unquote(wchar_t* s) {
    return unquote(s);
}

void rk_str_chomp(char* s) {
    for (size_t length = rk_strnlen(s, SIZE_MAX); length > 0 && rk_is_crlf(s[length - 1]); --length) {
        s[length - 1] = '\0';
    }
}

int rk_str_replace_char(char* s, char from, char to) {
    return rk_strn_replace_char(s, SIZE_MAX, from, to);
}

int rk_strn_replace_char(char* s, size_t length, char from, char to) {
    const size_t count = rk_strnlen(s, length);
    std::replace(s, s + count, from, to);
    return static_cast<int>(count);
}
