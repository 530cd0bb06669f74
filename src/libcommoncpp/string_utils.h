// Functions over the standard strings. They keep no state and log nothing.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <list>
#include <string>

#include "libcommon/rk_string.h"

// Conversions end at the first zero of their input, and give an empty text on failure.

std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
std::string Utf8ToAnsi(const std::string& text);

// Both sizes are in bytes. The result counts the elements written, with the terminator; it is 0 when
// the text does not fit. The second, given no buffer and size 0, returns the size needed.
int Utf8ToWideBuffer(const char* text, wchar_t* buffer, uint32_t size);
int WideToUtf8Buffer(const wchar_t* text, char* buffer, int size);

// These two follow the C library's locale, which is neither UTF-8 nor the ANSI code page unless the
// process has made it so. The caller releases the array with delete[].
wchar_t* StringToWide(const std::string& text);
std::string WideToString(const wchar_t* text);

// The caller releases the array with delete[].
char* StringToCString(const std::string& text);
// The count bytes without the zeros among them.
std::string BytesToString(const char* buffer, int count);

std::string ToLower(std::string text);
std::string ToUpper(std::string text);

// Spaces and tabs only. A text of nothing else stays as it is.
void TrimWhitespace(std::string& text);
void RemoveChars(std::string& text, const std::string& set);

bool EndsWith(const std::string& text, const std::string& suffix);
// 0 when they are equal but for the case of ASCII letters, else 1.
int EqualsIgnoreCase(const std::string& a, const std::string& b);

// What was put in is not searched again.
void ReplaceAll(std::string& text, std::string from, std::string to);
void ReplaceAll(std::wstring& text, std::wstring from, std::wstring to);
std::string EscapeBackslashes(const std::string& text);

// Replaces what stands between each <key> and the next </key>. The tags must be spelled just so: one with
// an attribute or in another case is not masked, nor is a value whose closing tag is missing.
std::string MaskXmlValue(const std::string& text, const std::string& key, const std::string& replacement);
std::string MaskPassword(const std::string& text);

// Empty for a format that is null or cannot be expanded. The second is no overload because a va_list is
// a char* on Windows: it would take the calls whose one argument is a text.
std::string FormatString(const char* format, ...) RK_PRINTF(1, 2);
std::string FormatStringV(const char* format, va_list arguments) RK_PRINTF(1, 0);

// Appends the pieces, empty ones too, except that after a closing delimiter. An empty delimiter splits nothing.
void SplitString(const std::string& text, std::list<std::string>& out, const std::string& delimiter);
// Appends the pieces without the white space around them, and leaves out the empty ones.
void SplitTrimmed(const std::string& text, std::list<std::string>& out, char delimiter);
