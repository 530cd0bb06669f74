#pragma once

#include <string>

// The system's default language and country in lower case, such as "de-de". The language alone when the
// country cannot be had, and "en-us" when the language cannot.
void getLangCode(std::string& code);
std::string getLangCodeString();

// One text for the whole process, empty at first. No lock guards it.
void SetVTLocale(const std::string& locale);
const std::string& GetVTLocale();
