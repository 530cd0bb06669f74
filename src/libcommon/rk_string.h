// String functions that accept null and always terminate what they write. Narrow strings are in the
// ANSI code page unless the name says UTF-8. A size counts elements, the terminator included.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct rk_list_node;
using rk_list = rk_list_node;

// Formats follow the C runtime of Windows: it has "%llu" but no "%zu".
#define RK_PRINTF(formatIndex, firstArgument) __attribute__((format(ms_printf, formatIndex, firstArgument)))

// The size of a buffer for any path that the libraries handle.
inline constexpr int RK_PATH_SIZE = 4096;

// Returns the length of src counted up to size - 1, so a cut does not show in the result.
// The two strings may overlap.
size_t rk_strlcpy(char* dst, const char* src, size_t size);
size_t rk_wcslcpy(wchar_t* dst, const wchar_t* src, size_t size);

// Returns the sum of both lengths, each counted up to size: size or more means that the text was cut.
size_t rk_strlcat(char* dst, const char* src, size_t size);
size_t rk_wcslcat(wchar_t* dst, const wchar_t* src, size_t size);

size_t rk_strnlen(const char* s, size_t max);
size_t rk_wcsnlen(const wchar_t* s, size_t max);

// Returns the length written, or size when the text was cut or could not be formatted.
// In the wide forms "%s" takes a wide string.
int rk_snprintf(char* buf, size_t size, const char* format, ...) RK_PRINTF(3, 4);
int rk_snwprintf(wchar_t* buf, size_t size, const wchar_t* format, ...);
int rk_vsnprintf(char* buf, size_t size, const char* format, va_list arguments) RK_PRINTF(3, 0);
int rk_vsnwprintf(wchar_t* buf, size_t size, const wchar_t* format, va_list arguments);

// -1 for a string that is neither null nor empty, else 0: the result reads as a bool.
int rk_str_is_set(const char* s);
int rk_wcs_is_set(const wchar_t* s);

// 1 or 0. The empty string counts as digits.
int rk_str_is_digits(const char* s);
int rk_wcs_is_digits(const wchar_t* s);
int rk_str_has_blank(const char* s);

// Comparisons that ignore case; -1 when either side is null.
int rk_stricmp(const char* a, const char* b);
int rk_wcsicmp(const wchar_t* a, const wchar_t* b);
int rk_strnicmp(const char* a, const char* b, size_t n);
int rk_wcsnicmp(const wchar_t* a, const wchar_t* b, size_t n);

bool rk_is_crlf(int character);

int rk_str_tolower_copy(char* dst, const char* src, size_t size);
int rk_wcs_tolower_copy(wchar_t* dst, const wchar_t* src, size_t size);

// These edit in place and return a pointer into s, or null when nothing is left.
char* rk_str_trim(char* s);
wchar_t* rk_wcs_trim(wchar_t* s);
char* rk_str_unquote(char* s);
wchar_t* rk_wcs_unquote(wchar_t* s);

// Cuts the line ends at the end of s.
void rk_str_chomp(char* s);

// Return the number of characters looked at.
int rk_str_replace_char(char* s, char from, char to);
int rk_strn_replace_char(char* s, size_t length, char from, char to);

// Splits in place at white space. Double quotes keep blanks together and never survive; there is no
// escape character. A DEL (0x7F) in a word comes out as a blank.
void rk_split_command_line(char* command, int* argc, char** argv, int maximum);

char* rk_strtok(char* s, const char* delimiters, char** context);

// Splits in place into a new list of pointers into s, to be freed with rk_list_free. Delimiters
// inside quotes or after an escape do not split; quotes and escapes stay in the pieces.
rk_list* rk_str_split(char* s, const char* delimiters, const char* escapes, const char* quotes);

// These two return dst, or null for bad arguments. A text that does not fit is cut.
wchar_t* rk_mbs_to_wcs(wchar_t* dst, const char* src, size_t size);
char* rk_wcs_to_mbs(char* dst, const wchar_t* src, size_t size);

// These three also return null, with dst empty, when the text does not fit.
wchar_t* rk_utf8_to_wcs(wchar_t* dst, const char* src, size_t size);
char* rk_wcs_to_utf8(char* dst, const wchar_t* src, size_t size);
char* rk_utf8_to_mbs(char* dst, const char* src, size_t size);

// The size that the converted text needs; 0 on failure.
int rk_utf8_wcs_len(const char* src);
int rk_wcs_utf8_len(const wchar_t* src);
