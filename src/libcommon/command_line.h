// Command lines that a program's start-up code takes apart into the arguments they were made of.
//
// They are built in UTF-16. In a double-byte code page, a byte that looks like a backslash may be half
// of a character, and half a character would swallow the quote that follows it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Limits in UTF-16 units, without the terminator: Windows' own, and that of the hidden launchers.
inline constexpr size_t kLongestCommandLine = 32766;
inline constexpr size_t kLongestHiddenCommandLine = 1023;

// An argument that begins with '-' stays bare under both rules.
enum class Quoting { WhenNeeded, Always };

// Each argument that is not null, followed by a blank.
std::wstring joinArguments(std::span<const char* const> arguments, Quoting quoting);

// The program in quotes, a blank and the arguments' text. Nothing when the line would be longer than
// the limit, or when the program's name holds a quote, which cannot be escaped there.
std::optional<std::wstring> buildCommandLine(const char* program, const std::wstring& arguments, size_t limit);

// The words that rk_split_command_line finds in a text of arguments, which may be null.
class ArgumentWords {
public:
    static constexpr size_t kLongestText = 2047;

    ArgumentWords(const char* text, size_t mostWords);
    ArgumentWords(const ArgumentWords&) = delete;
    ArgumentWords& operator=(const ArgumentWords&) = delete;

    // False when the text is too long or has too many words.
    bool fits() const { return m_fits; }

    int argc() const { return static_cast<int>(m_words.size()); }
    const char* const* argv() const { return m_words.data(); }

private:
    std::string m_text;
    std::vector<char*> m_words;
    bool m_fits;
};
