// The conversions are in string_convert.cpp.
#include "libcommoncpp/string_utils.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

namespace {

constexpr size_t npos = std::string::npos;

std::string mapBytes(std::string text, int (*map)(int)) {
    for (char& c : text) {
        c = static_cast<char>(map(static_cast<unsigned char>(c)));
    }
    return text;
}

char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

template <typename String>
void replaceEach(String& text, const String& from, const String& to) {
    if (from.empty()) {
        return;
    }
    String result;
    size_t done = 0;
    for (size_t found; (found = text.find(from, done)) != npos; done = found + from.size()) {
        result.append(text, done, found - done).append(to);
    }
    text = std::move(result.append(text, done));
}

}  // namespace

std::string ToLower(std::string text) {
    return mapBytes(std::move(text), [](int c) { return std::tolower(c); });
}

std::string ToUpper(std::string text) {
    return mapBytes(std::move(text), [](int c) { return std::toupper(c); });
}

void TrimWhitespace(std::string& text) {
    constexpr char kBlanks[] = " \t";
    if (const size_t first = text.find_first_not_of(kBlanks); first != npos) {
        text.erase(text.find_last_not_of(kBlanks) + 1).erase(0, first);
    }
}

void RemoveChars(std::string& text, const std::string& set) {
    std::erase_if(text, [&](char c) { return set.find(c) != npos; });
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.ends_with(suffix);
}

int EqualsIgnoreCase(const std::string& a, const std::string& b) {
    return std::ranges::equal(a, b, {}, asciiUpper, asciiUpper) ? 0 : 1;
}

void ReplaceAll(std::string& text, std::string from, std::string to) {
    replaceEach(text, from, to);
}

void ReplaceAll(std::wstring& text, std::wstring from, std::wstring to) {
    replaceEach(text, from, to);
}

std::string EscapeBackslashes(const std::string& text) {
    std::string escaped = text;
    ReplaceAll(escaped, "\\", "\\\\");
    return escaped;
}

std::string MaskXmlValue(const std::string& text, const std::string& key, const std::string& replacement) {
    if (key.empty() || replacement.empty()) {
        return text;
    }
    const std::string opening = FormatString("<%s>", key.c_str());
    const std::string closing = FormatString("</%s>", key.c_str());
    std::string masked;
    size_t done = 0;
    for (size_t tag; (tag = text.find(opening, done)) != npos;) {
        const size_t value = tag + opening.size();
        const size_t end = text.find(closing, value);
        if (end == npos) {
            break;
        }
        masked.append(text, done, value - done).append(replacement);
        done = end;
    }
    return masked.append(text, done);
}

std::string MaskPassword(const std::string& text) {
    return MaskXmlValue(text, "password", "****");
}

std::string FormatString(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatStringV(format, arguments);
    va_end(arguments);
    return text;
}

std::string FormatStringV(const char* format, va_list arguments) {
    // Measured first, because rk_vsnprintf answers alike for "does not fit" and "never will".
    va_list measured;
    va_copy(measured, arguments);
    const int length = format != nullptr ? _vscprintf(format, measured) : 0;
    va_end(measured);
    if (length <= 0) {
        return {};
    }
    std::string text(length, '\0');
    return rk_vsnprintf(text.data(), text.size() + 1, format, arguments) == length ? text : "";
}

void SplitString(const std::string& text, std::list<std::string>& out, const std::string& delimiter) {
    size_t start = 0;
    for (size_t end; !delimiter.empty() && (end = text.find(delimiter, start)) != npos;
         start = end + delimiter.size()) {
        out.push_back(text.substr(start, end - start));
    }
    if (start == 0 || start < text.size()) {
        out.push_back(text.substr(start));
    }
}

void SplitTrimmed(const std::string& text, std::list<std::string>& out, char delimiter) {
    std::list<std::string> pieces;
    SplitString(text, pieces, std::string(1, delimiter));
    for (const std::string& piece : pieces) {
        const auto first = std::find_if_not(piece.begin(), piece.end(), isSpace);
        if (first != piece.end()) {
            out.emplace_back(first, std::find_if_not(piece.rbegin(), piece.rend(), isSpace).base());
        }
    }
}
