/*
 * Joins arguments into one Windows command line, quoted and escaped so that the usual parsing
 * rules give them back, and splits a text into words.
 */
#include "libcommon/command_line.h"

#include <string_view>

#include "libcommon/ansi_text.h"
#include "libcommon/rk_string.h"

namespace {

bool isQuoted(std::wstring_view argument, Quoting quoting) {
    // A leading dash keeps the quotes off, even with Quoting::Always.
    if (argument.starts_with(L'-')) {
        return false;
    }
    return quoting == Quoting::Always || argument.empty() || argument.find_first_of(L" \t") != argument.npos;
}

// A backslash stands for itself, except in a run that ends at a quote: there it takes two to make one.
void appendArgument(std::wstring& line, std::wstring_view argument, Quoting quoting) {
    const bool quoted = isQuoted(argument, quoting);
    if (quoted) {
        line += L'"';
    }
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'"') {
            // The run's backslashes are already in the line, so as many again and one for the
            // quote are added: a\"b becomes a\\\"b.
            line.append(backslashes + 1, L'\\');
        }
        line += c;
        backslashes = c == L'\\' ? backslashes + 1 : 0;
    }
    if (quoted) {
        line.append(backslashes, L'\\');
        line += L'"';
    }
    line += L' ';
}

}  // namespace

std::wstring joinArguments(std::span<const char* const> arguments, Quoting quoting) {
    std::wstring line;
    for (const char* const argument : arguments) {
        if (argument != nullptr) {
            appendArgument(line, ansiToWide(argument), quoting);
        }
    }
    return line;
}

std::optional<std::wstring> buildCommandLine(const char* program, const std::wstring& arguments, size_t limit) {
    const std::wstring name = ansiToWide(program);
    std::wstring line = L'"' + name + L"\" " + arguments;
    // The limit covers the quotes and spaces too. A quote in the name would end it early.
    if (line.size() > limit || name.find(L'"') != name.npos) {
        return std::nullopt;
    }
    return line;
}

ArgumentWords::ArgumentWords(const char* text, size_t mostWords)
    : m_text(text != nullptr ? text : ""), m_words(mostWords + 1) {
    int count = 0;
    rk_split_command_line(m_text.data(), &count, m_words.data(), argc());
    m_words.resize(count);
    // The array has one slot more than mostWords, so a surplus word shows: with 3 allowed, a count
    // of 4 does not fit.
    m_fits = m_text.size() <= kLongestText && m_words.size() <= mostWords;
}
