#include <cstring>

#include "libcommon/rk_list.h"
#include "libcommon/rk_status.h"
#include "libcommon/rk_string.h"

namespace {

// Stands in for a quoted blank while the command line is cut at the others.
constexpr char kHiddenBlank = 0x7F;

void hideQuotedBlanks(char* command) {
    bool quoted = false;
    for (char* c = command; *c != '\0'; ++c) {
        if (*c == '"') {
            *c = ' ';
            quoted = !quoted;
        } else if (*c == ' ' && quoted) {
            *c = kHiddenBlank;
        }
    }
}

bool isOneOf(char c, const char* set) {
    return set != nullptr && std::strchr(set, c) != nullptr;
}

// The first delimiter that is neither quoted nor escaped, or null.
char* findDelimiter(char* s, const char* delimiters, const char* escapes, const char* quotes) {
    char openQuote = '\0';
    bool escaped = false;
    for (; *s != '\0'; ++s) {
        if (escaped) {
            escaped = false;
        } else if (openQuote != '\0' && *s == openQuote) {
            openQuote = '\0';
        } else if (openQuote == '\0' && isOneOf(*s, quotes)) {
            openQuote = *s;
        } else if (isOneOf(*s, escapes)) {
            escaped = true;
        } else if (openQuote == '\0' && isOneOf(*s, delimiters)) {
            return s;
        }
    }
    return nullptr;
}

}  // namespace

void rk_split_command_line(char* command, int* argc, char** argv, int maximum) {
    if (argc == nullptr) {
        return;
    }
    *argc = 0;
    if (command == nullptr || argv == nullptr) {
        return;
    }
    hideQuotedBlanks(command);
    char* context = nullptr;
    while (*argc < maximum) {
        char* const token = rk_strtok(*argc == 0 ? command : nullptr, " \t\r\n", &context);
        if (token == nullptr) {
            return;
        }
        rk_str_replace_char(token, kHiddenBlank, ' ');
        argv[(*argc)++] = token;
    }
}

char* rk_strtok(char* s, const char* delimiters, char** context) {
    // The runtime would end the process for a missing argument.
    if (delimiters == nullptr || context == nullptr || (s == nullptr && *context == nullptr)) {
        return nullptr;
    }
    return strtok_s(s, delimiters, context);
}

rk_list* rk_str_split(char* s, const char* delimiters, const char* escapes, const char* quotes) {
    if (s == nullptr) {
        return nullptr;
    }
    UniqueList pieces{rk_list_new()};
    while (rk_list_append(pieces.get(), s) == RK_OK) {
        char* const delimiter = findDelimiter(s, delimiters, escapes, quotes);
        if (delimiter == nullptr) {
            return pieces.release();
        }
        *delimiter = '\0';
        s = delimiter + 1;
    }
    return nullptr;
}
