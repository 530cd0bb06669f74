/*
 * Converts through a buffer sized for the longest possible result, then shortens the string to the
 * terminator that the conversion wrote.
 */
#include "libcommon/ansi_text.h"

#include <cstring>
#include <cwchar>

#include "libcommon/rk_string.h"

std::wstring ansiToWide(const char* text) {
    // A byte makes at most one UTF-16 unit, so "abc" needs no more than 4 with the terminator.
    std::wstring wide(rk_strnlen(text, SIZE_MAX) + 1, L'\0');
    rk_mbs_to_wcs(wide.data(), text, wide.size());
    wide.resize(std::wcslen(wide.c_str()));
    return wide;
}

std::string wideToAnsi(const wchar_t* text) {
    // The ANSI code page may be UTF-8 or GB18030.
    constexpr size_t kMostBytesPerUnit = 4;
    // Two units get 2 * 4 + 1 = 9 bytes.
    std::string ansi(rk_wcsnlen(text, SIZE_MAX) * kMostBytesPerUnit + 1, '\0');
    rk_wcs_to_mbs(ansi.data(), text, ansi.size());
    ansi.resize(std::strlen(ansi.c_str()));
    return ansi;
}
