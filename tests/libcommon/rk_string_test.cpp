#include "libcommon/rk_string.h"

#include <gmock/gmock.h>

#include <cstdarg>
#include <string>
#include <utility>
#include <vector>

#include "libcommon/ansi_text.h"
#include "libcommon/rk_alloc.h"
#include "libcommon/rk_list.h"
#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"
#include "support/log_capture.h"

namespace {

using testing::ElementsAre;
using Strings = std::vector<std::string>;

// Callers of the function library compile against this size, the room of every path buffer they pass.
static_assert(RK_PATH_SIZE == 4096);

TEST(Status, EveryNumberHasItsNameAndItsText) {
    const struct {
        int named, number;
        const char* text;
    } table[] = {
        {RK_OK, 0, "Operation Success."},
        {RK_FAILED, -1, "Operation Failed."},
        {RK_E_CERTIFICATE, -2, "Certificate Security verification error"},
        {RK_E_GENERAL, -3, "General Error."},
        {RK_E_NO_ENTRY, -4, "No such entry."},
        {RK_E_EXISTS, -5, "Entry already exists."},
        {RK_E_TABLE_FULL, -6, "Table is full."},
        {RK_E_PERMISSION, -7, "Permission denied."},
        {RK_E_INVALID_PARAMETER, -8, "Invalid parameter."},
        {RK_E_NO_MEMORY, -9, "Cannot allocate necessary memory."},
        {RK_E_LARGEST, -10, "Largest error number."},
        {RK_YES, 0, "Operation Success."},
        {RK_NO, -1, "Operation Failed."},
    };
    for (const auto& [named, number, text] : table) {
        EXPECT_EQ(named, number) << text;
        EXPECT_STREQ(rk_strerror(number), text) << number;
    }
    for (const int unknown : {1, -11, INT_MIN}) {
        EXPECT_STREQ(rk_strerror(unknown), "Error mapping error code to string");
    }
}

TEST(Status, TheLastErrorHasTheSystemsTextOrComesBack) {
    const LogCapture log;
    char text[256] = "unchanged";
    SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(rk_last_strerror(text, sizeof text), RK_OK);
    EXPECT_STRNE(text, "unchanged");
    EXPECT_STRNE(text, "");
    EXPECT_EQ(GetLastError(), DWORD{ERROR_FILE_NOT_FOUND});

    rk_strlcpy(text, "unchanged", sizeof text);
    EXPECT_EQ(rk_last_strerror(nullptr, sizeof text), RK_OK);
    EXPECT_EQ(rk_last_strerror(text, 0), RK_OK);
    EXPECT_STREQ(text, "unchanged");
    EXPECT_THAT(log.messages(), testing::IsEmpty());

    constexpr DWORD kWithoutText = 0x20001234;  // Of an application, not of the system.
    SetLastError(kWithoutText);
    EXPECT_EQ(rk_last_strerror(text, sizeof text), static_cast<int>(kWithoutText));
    EXPECT_STREQ(text, "");
    EXPECT_THAT(log.messages(RK_ERROR), ElementsAre(testing::StartsWith("retrieving error string failed with errno=")));
}

TEST(AllocationHooks, EachGivenHookReplacesItsOwnAndAMissingOneKeepsIt) {
    static std::string copied;
    rk_set_alloc_hooks(nullptr, nullptr, [](const char* text) { return copied = text, _strdup("hooked"); });
    const ScopeExit restore{[] { rk_set_alloc_hooks(nullptr, nullptr, _strdup); }};
    rk_set_alloc_hooks(nullptr, free, nullptr);
    char* const copy = rk_strdup("abc");
    EXPECT_STREQ(copy, "hooked");
    EXPECT_EQ(copied, "abc");
    rk_free(copy);
}

TEST(CStrings, CopyAndAppendCutAndTerminate) {
    char buffer[] = "#######";
    EXPECT_EQ(rk_strlcpy(buffer, nullptr, 4), 0u);
    rk_strlcpy(buffer, "x", 0);
    EXPECT_EQ(rk_strlcat(buffer, "x", 4), 4u);
    EXPECT_EQ(rk_strlcat(buffer, nullptr, 4), 4u);
    EXPECT_EQ(rk_strlcat(nullptr, "x", 4), 4u);
    EXPECT_STREQ(buffer, "#######");

    EXPECT_EQ(rk_strlcpy(buffer, "abcdef", 4), 3u);
    EXPECT_EQ(std::string(buffer, 5), std::string("abc\0#", 5));
    EXPECT_EQ(rk_strlcat(buffer, "wxyz", 6), 7u);
    EXPECT_EQ(std::string(buffer, 7), std::string("abcwx\0#", 7));

    wchar_t wide[4];
    EXPECT_EQ(rk_wcslcpy(wide, L"ab", 4), 2u);
    EXPECT_EQ(rk_wcslcat(wide, L"cd", 4), 4u);
    EXPECT_STREQ(wide, L"abc");
}

int wideFormat(wchar_t* buffer, size_t size, const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = rk_vsnwprintf(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

TEST(CStrings, FormattingReturnsTheSizeWhenTheTextDoesNotFit) {
    const struct {
        const char* text;
        int result;
        const char* written;
    } cases[] = {{"1234567", 7, "1234567"}, {"12345678", 8, "1234567"}, {"12345678901234567890", 8, "1234567"}};
    for (const auto& each : cases) {
        char buffer[8];
        EXPECT_EQ(rk_snprintf(buffer, sizeof buffer, "%s", each.text), each.result);
        EXPECT_STREQ(buffer, each.written);
    }
    wchar_t wide[16];
    char untouched[] = "kept";
    EXPECT_EQ(rk_snprintf(untouched, 0, "%s", "x"), 0);
    EXPECT_EQ(rk_snprintf(untouched, sizeof untouched, nullptr), 5);
    EXPECT_EQ(rk_snprintf(nullptr, 8, "%s", "x"), 8);
    EXPECT_STREQ(untouched, "kept");
    EXPECT_EQ(rk_snwprintf(wide, 16, L"%s %llu", L"ab", 1ULL << 32), 13);
    EXPECT_STREQ(wide, L"ab 4294967296");
    EXPECT_EQ(wideFormat(wide, 4, L"%s-%d", L"abc", 7), 4);
    EXPECT_STREQ(wide, L"abc");
    EXPECT_EQ(wideFormat(wide, 16, L"%s-%d", L"abc", 7), 5);
    EXPECT_STREQ(wide, L"abc-7");
}

TEST(CStrings, TestsAndComparisonsAcceptNull) {
    EXPECT_EQ(rk_str_is_set("x"), -1);
    EXPECT_EQ(rk_str_is_set(""), 0);
    EXPECT_EQ(rk_wcs_is_set(nullptr), 0);
    EXPECT_EQ(rk_wcs_is_set(L"x"), -1);
    EXPECT_EQ(rk_str_is_digits(""), 1);
    EXPECT_EQ(rk_wcs_is_digits(L"0079"), 1);
    EXPECT_EQ(rk_str_is_digits("-1"), 0);
    EXPECT_EQ(rk_str_is_digits("\xB2"), 0);
    EXPECT_EQ(rk_str_is_digits(nullptr), 0);
    EXPECT_EQ(rk_str_has_blank("a b"), 1);
    EXPECT_EQ(rk_str_has_blank("a\tb"), 0);
    EXPECT_EQ(rk_str_has_blank(nullptr), 0);
    EXPECT_EQ(rk_wcs_is_digits(nullptr), 0);
    EXPECT_EQ(rk_stricmp("aB", "Ab"), 0);
    EXPECT_EQ(rk_wcsicmp(L"aB", L"Ab"), 0);
    EXPECT_GT(rk_wcsicmp(L"b", L"A"), 0);
    EXPECT_EQ(rk_wcsnicmp(L"aBx", L"Aby", 2), 0);
    EXPECT_EQ(rk_strnicmp("aBx", "Aby", 2), 0);
    EXPECT_LT(rk_strnicmp("aBx", "Aby", 3), 0);
    EXPECT_EQ(rk_strnicmp(nullptr, "a", 1), -1);
    EXPECT_EQ(rk_wcsnicmp(L"a", nullptr, 1), -1);
    EXPECT_EQ(rk_stricmp(nullptr, nullptr), -1);
    EXPECT_EQ(rk_wcsicmp(nullptr, L"a"), -1);
    EXPECT_EQ(rk_wcsicmp(L"a", nullptr), -1);
}

TEST(CStrings, EditingInPlace) {
    const struct {
        char* (*edit)(char*);
        std::string text;
        const char* left;
    } cases[] = {
        {rk_str_trim, " \t a b\r\n", "a b"}, {rk_str_trim, " \n", nullptr},   {rk_str_trim, "", nullptr},
        {rk_str_unquote, "'a'", "a"},        {rk_str_unquote, "\"", nullptr}, {rk_str_unquote, "\"\"", "\""},
        {rk_str_unquote, "ab\"", "ab"},
    };
    for (auto each : cases) {
        EXPECT_STREQ(each.edit(each.text.data()), each.left);
    }
    EXPECT_EQ(rk_str_trim(nullptr), nullptr);
    EXPECT_EQ(rk_str_unquote(nullptr), nullptr);
    wchar_t wide[] = L"  '\u00C4b' ";
    EXPECT_STREQ(rk_wcs_unquote(rk_wcs_trim(wide)), L"\u00C4b");

    char text[] = "A-B-C\r\n\n";
    rk_str_chomp(text);
    EXPECT_EQ(rk_strn_replace_char(text, 2, '-', '+'), 2);
    EXPECT_EQ(rk_str_replace_char(text, 'C', 'D'), 5);
    EXPECT_STREQ(text, "A+B-D");
    char lower[4];
    EXPECT_EQ(rk_str_tolower_copy(lower, text, sizeof lower), RK_OK);
    EXPECT_STREQ(lower, "a+b");
    EXPECT_EQ(rk_str_tolower_copy(lower, text, 0), RK_FAILED);
    EXPECT_STREQ(lower, "a+b");
    wchar_t wideLower[4];
    EXPECT_EQ(rk_wcs_tolower_copy(wideLower, L"AbCD", std::size(wideLower)), RK_OK);
    EXPECT_STREQ(wideLower, L"abc");
    EXPECT_EQ(rk_wcs_tolower_copy(wideLower, L"AB", 1), RK_OK);
    EXPECT_STREQ(wideLower, L"");
    EXPECT_EQ(rk_wcs_tolower_copy(wideLower, nullptr, std::size(wideLower)), RK_FAILED);

    for (const auto& [character, isLineEnd] : {std::pair{'\n', true}, {'\r', true}, {' ', false}, {'\0', false}}) {
        EXPECT_EQ(rk_is_crlf(character), isLineEnd) << int{character};
    }
}

Strings words(std::string command, int maximum = 8) {
    char* argv[8];
    int argc = -1;
    rk_split_command_line(command.data(), &argc, argv, maximum);
    return {argv, argv + argc};
}

TEST(CStrings, ACommandLineSplitsOutsideQuotes) {
    EXPECT_THAT(words(R"("C:\Program Files\a.exe" -a)"), ElementsAre(R"(C:\Program Files\a.exe)", "-a"));
    EXPECT_THAT(words("a\"b c\"d \"e\tf\""), ElementsAre("a", "b c", "d", "e", "f"));
    EXPECT_THAT(words("a b c", 2), ElementsAre("a", "b"));
    EXPECT_THAT(words(" "), ElementsAre());
    // A quoted blank is held as a DEL while the line is cut, so a DEL of the line's own comes out as a blank; the
    // byte above it is left alone.
    EXPECT_THAT(words("\"x\177y z\" w"), ElementsAre("x y z", "w"));
    EXPECT_THAT(words("\"x\200y z\" w"), ElementsAre("x\200y z", "w"));

    char command[] = "a b";
    char* argv[2] = {};
    int argc = -1;
    rk_split_command_line(nullptr, &argc, argv, 2);
    EXPECT_EQ(argc, 0);
    argc = -1;
    rk_split_command_line(command, &argc, nullptr, 2);
    EXPECT_EQ(argc, 0);
    rk_split_command_line(command, nullptr, argv, 2);
    EXPECT_STREQ(command, "a b");
    EXPECT_EQ(argv[0], nullptr);
}

TEST(CStrings, TokensComeOneByOne) {
    char text[] = "a,,b";
    char* context = nullptr;
    EXPECT_STREQ(rk_strtok(text, ",", &context), "a");
    EXPECT_STREQ(rk_strtok(nullptr, ",", &context), "b");
    EXPECT_EQ(rk_strtok(nullptr, ",", &context), nullptr);
    context = nullptr;
    EXPECT_EQ(rk_strtok(nullptr, ",", &context), nullptr);
    EXPECT_EQ(rk_strtok(text, nullptr, &context), nullptr);
    EXPECT_EQ(rk_strtok(text, ",", nullptr), nullptr);
}

Strings pieces(std::string text, const char* delimiters) {
    const UniqueList list{rk_str_split(text.data(), delimiters, "\\", "'\"")};
    Strings found;
    for (const rk_list_node* node = rk_list_first(list.get()); node != nullptr; node = node->next) {
        found.emplace_back(static_cast<char*>(node->data));
    }
    return found;
}

TEST(CStrings, SplittingHonoursQuotesAndEscapes) {
    EXPECT_THAT(pieces(R"(a,'b,"c';d\,e,)", ",;"), ElementsAre("a", R"('b,"c')", R"(d\,e)", ""));
    EXPECT_THAT(pieces("a,b", nullptr), ElementsAre("a,b"));
    EXPECT_THAT(pieces("a\\", ","), ElementsAre("a\\"));
    EXPECT_EQ(rk_str_split(nullptr, ",", nullptr, nullptr), nullptr);
}

TEST(CStrings, ConvertsBetweenTheThreeEncodings) {
    char narrow[8];
    wchar_t wide[8];
    EXPECT_STREQ(rk_utf8_to_wcs(wide, "\xE2\x82\xAC!", 8), L"\u20AC!");
    EXPECT_STREQ(rk_wcs_to_utf8(narrow, L"\u20AC", 8), "\xE2\x82\xAC");
    EXPECT_STREQ(rk_utf8_to_mbs(narrow, "\xC3\xA9", 8), "\xE9");
    EXPECT_EQ(ansiToWide("\xE9t\xE9"), L"\u00E9t\u00E9");
    EXPECT_EQ(wideToAnsi(L"\u00E9t\u00E9"), "\xE9t\xE9");
    EXPECT_EQ(rk_wcs_utf8_len(L"\u20AC"), 4);
    EXPECT_EQ(rk_utf8_wcs_len(std::string(65532, 'x').c_str()), 65533);

    EXPECT_EQ(rk_mbs_to_wcs(wide, nullptr, 8), nullptr);
    EXPECT_STREQ(wide, L"");
    EXPECT_EQ(rk_utf8_to_mbs(narrow, nullptr, 8), nullptr);
    EXPECT_STREQ(narrow, "");
    EXPECT_EQ(rk_utf8_to_mbs(nullptr, "a", 8), nullptr);
    EXPECT_EQ(rk_utf8_wcs_len(nullptr), 0);
    EXPECT_EQ(rk_wcs_utf8_len(nullptr), 0);
}

TEST(CStrings, AConversionThatDoesNotFitLeavesTheBufferTerminated) {
    char narrow[] = "#####";
    wchar_t wide[] = L"#####";
    EXPECT_STREQ(rk_mbs_to_wcs(wide, "abcdef", 4), L"abc");
    EXPECT_STREQ(rk_wcs_to_mbs(narrow, L"abcd", 4), "abc");
    EXPECT_STREQ(rk_wcs_to_mbs(narrow, L"abcd", 1), "");
    EXPECT_EQ(rk_utf8_to_wcs(wide, "abcd", 4), nullptr);
    EXPECT_STREQ(wide, L"");
    EXPECT_EQ(rk_utf8_to_mbs(narrow, "abcd", 4), nullptr);
    EXPECT_STREQ(narrow, "");
    EXPECT_EQ(narrow[4], '#');
    EXPECT_EQ(wide[4], L'#');
}

}  // namespace
