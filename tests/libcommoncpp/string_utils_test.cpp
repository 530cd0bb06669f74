#include "libcommoncpp/string_utils.h"

#include <gmock/gmock.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <tuple>

#include "support/import_swap.h"

namespace {

using namespace std::string_literals;
using Pieces = std::list<std::string>;

constexpr char kUtf8[] = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
constexpr wchar_t kWide[] = L"\u00E9\u20AC\U0001F600";

TEST(StringConversion, KeepsTheThreeEncodingsApart) {
    EXPECT_EQ(Utf8ToWide(kUtf8), kWide);
    EXPECT_EQ(WideToUtf8(kWide), kUtf8);
    EXPECT_EQ(Utf8ToWide("a\0b"s), L"a");
    EXPECT_EQ(WideToUtf8(L""), "");
    EXPECT_EQ(Utf8ToAnsi("\xC3\xA9\xE2\x82\xAC"), "\xE9\x80");

    EXPECT_STREQ(std::unique_ptr<wchar_t[]>{StringToWide("a\x80")}.get(), L"a\x80");
    EXPECT_EQ(WideToString(L"ab"), "ab");
    EXPECT_EQ(WideToString(L"a\u20AC"), "");
    EXPECT_EQ(WideToString(nullptr), "");
    EXPECT_STREQ(std::unique_ptr<char[]>{StringToCString("ab")}.get(), "ab");
    EXPECT_EQ(BytesToString("a\0bc", 3), "ab");
    EXPECT_EQ(BytesToString("a", 1), "a");
    EXPECT_EQ(BytesToString("a", 0), "");
    EXPECT_EQ(BytesToString("a", -1), "");
}

// In a locale of two-byte characters, a lead byte at the end begins a character that never comes.
TEST(StringConversion, TextThatTheLocaleCannotReadBecomesEmpty) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, ".932"), nullptr);
    const std::unique_ptr<wchar_t[]> wide{StringToWide("ab\x81")};
    const std::unique_ptr<wchar_t[]> read{StringToWide("ab\x82\xA0")};
    std::setlocale(LC_CTYPE, saved.c_str());
    EXPECT_STREQ(wide.get(), L"");
    EXPECT_STREQ(read.get(), L"ab\u3042");
}

TEST(StringConversion, BufferSizesAreInBytes) {
    wchar_t wide[5];
    EXPECT_EQ(Utf8ToWideBuffer(kUtf8, wide, 10), 5);
    EXPECT_STREQ(wide, kWide);
    EXPECT_EQ(Utf8ToWideBuffer(kUtf8, wide, 1), 0);
    EXPECT_EQ(Utf8ToWideBuffer(kUtf8, wide, 9), 0);
    EXPECT_STREQ(wide, L"");

    char narrow[10];
    EXPECT_EQ(WideToUtf8Buffer(kWide, nullptr, 0), 10);
    EXPECT_EQ(WideToUtf8Buffer(kWide, nullptr, 10), 0);
    EXPECT_EQ(WideToUtf8Buffer(kWide, narrow, -1), 0);
    EXPECT_EQ(WideToUtf8Buffer(kWide, narrow, 10), 10);
    EXPECT_STREQ(narrow, kUtf8);
    EXPECT_EQ(WideToUtf8Buffer(kWide, narrow, 9), 0);
    EXPECT_STREQ(narrow, "");
}

TEST(Strings, CaseAndComparison) {
    EXPECT_EQ(ToLower("aZ\xC9"), "az\xC9");
    EXPECT_EQ(ToUpper("aZ\xE9"), "AZ\xE9");
    EXPECT_EQ(EqualsIgnoreCase("ABc", "abC"), 0);
    EXPECT_EQ(EqualsIgnoreCase("ab", "abc"), 1);
    // The first and last letters meet their other case; the characters beside the two alphabets, which lie 32
    // apart as the cases do, stay apart.
    for (const auto& [a, b, equal] : {std::tuple{"a", "A", 0}, {"z", "Z", 0}, {"@", "`", 1}, {"[", "{", 1}}) {
        EXPECT_EQ(EqualsIgnoreCase(a, b), equal) << a << " " << b;
    }
    EXPECT_TRUE(EndsWith("abc", "bc"));
    EXPECT_FALSE(EndsWith("bc", "abc"));
}

TEST(Strings, AreTrimmedAndEditedInPlace) {
    for (auto [text, trimmed] : {std::pair{" \t a b \t"s, "a b"}, {"5 ", "5"}, {"   ", "   "}, {"\na ", "\na"}}) {
        TrimWhitespace(text);
        EXPECT_EQ(text, trimmed);
    }
    std::string text = "a-a:aa";
    RemoveChars(text, ":-");
    ReplaceAll(text, "aa", "a");
    ReplaceAll(text, "", "x");
    EXPECT_EQ(text, "aa");
    std::wstring wide = L"xax";
    ReplaceAll(wide, L"a", L"aa");
    EXPECT_EQ(wide, L"xaax");
    EXPECT_EQ(EscapeBackslashes("\\\\a\\"), "\\\\\\\\a\\\\");
}

TEST(Strings, EveryClosedValueIsMasked) {
    EXPECT_EQ(MaskPassword("<password></password>x<password>a<b/></password><PASSWORD>b</PASSWORD><password>c"),
              "<password>****</password>x<password>****</password><PASSWORD>b</PASSWORD><password>c");
    EXPECT_EQ(MaskXmlValue("<k>1</k><k>2</k>", "k", "-<k>"), "<k>-<k></k><k>-<k></k>");
    EXPECT_EQ(MaskXmlValue("<k>1</k>", "k", ""), "<k>1</k>");
    EXPECT_EQ(MaskXmlValue("<>1</>", "", "-"), "<>1</>") << "no key, no tag";
}

TEST(Strings, FormattingHasNoLimitButEndsOnABadFormat) {
    std::string longText(5000, 'x');
    EXPECT_EQ(FormatString("%s", longText.data()), longText);
    EXPECT_EQ(FormatString("%d %llu", -1, 1ULL << 40), "-1 1099511627776");
    EXPECT_EQ(FormatString(nullptr), "");

    // Which formats the runtime refuses depends on its version.
    const ImportSwap<"_vsnprintf", int (*)(char*, size_t, const char*, char*)> refusing{[](auto...) { return -1; }};
    EXPECT_EQ(FormatString("%ls", L"text"), "");
}

TEST(Strings, AreSplit) {
    const struct {
        const char *text, *delimiter;
        Pieces pieces;
    } cases[] = {
        {"a,,b,", ",", {"a", "", "b"}}, {",a", ",", {"", "a"}}, {"a::b:c", "::", {"a", "b:c"}},
        {"abc", ";", {"abc"}},          {"abc", "", {"abc"}},   {"", ",", {""}},
    };
    for (const auto& [text, delimiter, pieces] : cases) {
        Pieces out;
        SplitString(text, out, delimiter);
        EXPECT_EQ(out, pieces) << text;
    }
    Pieces out{"kept"};
    SplitTrimmed(" a , b c\n,, \xE9 , ", out, ',');
    EXPECT_EQ(out, (Pieces{"kept", "a", "b c", "\xE9"}));
}

}  // namespace
