#pragma once

#include <string>

// A parameter that takes a C string, null, or a std::string up to its first NUL. It owns nothing, so
// it is good for the length of one call.
class TextRef {
public:
    TextRef(const char* text) : m_text(text) {}
    TextRef(const std::string& text) : m_text(text.c_str()) {}

    explicit operator bool() const { return m_text != nullptr; }
    const char* get() const { return m_text; }

private:
    const char* m_text;
};
