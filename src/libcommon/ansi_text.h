// The libraries speak the ANSI code page and Windows speaks UTF-16. These never cut a text.
#pragma once

#include <string>

// Both give an empty string for null.
std::wstring ansiToWide(const char* text);
std::string wideToAnsi(const wchar_t* text);
