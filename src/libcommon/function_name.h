// The name of the enclosing function for a log record, worked out by the compiler: "rk_path_init",
// "QelApi::Start". __func__ lacks the class; __PRETTY_FUNCTION__ has the whole signature.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

// Inside a lambda this is the name of the function that holds the lambda.
constexpr std::string_view functionNameIn(std::string_view signature) {
    size_t start = 0;
    size_t end = 0;
    for (int depth = 0; end < signature.size() && (depth > 0 || signature[end] != '('); ++end) {
        const char c = signature[end];
        depth += (c == '<') - (c == '>');
        if (depth == 0 && c == ' ') {
            start = end + 1;
        }
    }
    const std::string_view name = signature.substr(start, end - start);
    constexpr std::string_view kAnonymous = "{anonymous}::";
    return name.starts_with(kAnonymous) ? name.substr(kAnonymous.size()) : name;
}

template <size_t Length>
constexpr std::array<char, Length + 1> terminatedCopy(std::string_view text) {
    std::array<char, Length + 1> copy{};
    std::copy_n(text.begin(), Length, copy.begin());
    return copy;
}

// Declares the terminated name as the static array `variable`.
#define RK_DECLARE_FUNCTION_NAME(variable) \
    static constexpr auto variable =       \
        terminatedCopy<functionNameIn(__PRETTY_FUNCTION__).size()>(functionNameIn(__PRETTY_FUNCTION__))
