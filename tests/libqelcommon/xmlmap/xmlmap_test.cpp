#include "libqelcommon/xmlmap/xmlmap.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include "support/crt_heap.h"
#include "support/no_blocks.h"
#endif

namespace {

using testing::ElementsAre;
using testing::StartsWith;

std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const XmlMapException& failure) {
        return failure.message();
    }
    return "none";
}

// Parses from a block of the exact size, so that the sanitizer sees a read past the terminator.
std::string parseFailure(const std::string& text) {
    const auto exact = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(exact.get(), text.data(), text.size());
    return failureOf([&] { XmlMapHandle{exact.get()}; });
}

std::string repeated(const std::string& text, int count) {
    std::string all;
    for (int i = 0; i < count; ++i) {
        all += text;
    }
    return all;
}

TEST(XmlMap, WhatAChildStartsWithDecidesWhatItBecomes) {
    const XmlMapHandle map{
        "<cfg><A>  1 </A><A>2</A><A>3</A><Empty/><Mixed>x<B>y</B></Mixed><Nested><B>x</B>text</Nested>"
        "<Hollow><B/><C>x</C></Hollow><Remark><!-- -->x</Remark></cfg>"};
    EXPECT_EQ(map.getValue("A"), "  1 ");
    EXPECT_THAT(map.getValues("A"), ElementsAre("  1 ", "2", "3"));
    EXPECT_EQ(map.getRequiredValue("Empty"), "");
    EXPECT_EQ(map.getValue("Mixed"), "x");
    EXPECT_TRUE(map.hasKey("Nested"));
    EXPECT_EQ(map.getChild("Nested").getValue("B"), "x");
    for (const char* absent : {"Hollow", "Remark", "a", "B", "cfg"}) {
        EXPECT_FALSE(map.hasKey(absent)) << absent;
        EXPECT_EQ(map.getValue(absent), "") << absent;
    }

    EXPECT_EQ(failureOf([&] { map.getValue("Nested"); }), "missing key 'Nested'");
    EXPECT_EQ(failureOf([&] { map.getRequiredValue("Q"); }), "missing key 'Q'");
    EXPECT_EQ(failureOf([&] { map.getValues("Q"); }), "missing key 'Q'");
    EXPECT_EQ(failureOf([&] { map.getChild("Mixed"); }), "missing key 'Mixed'");
    EXPECT_EQ(failureOf([&] { map.getChildren("A"); }), "missing key 'A'");
}

TEST(XmlMap, AttributesComeFromTheFirstElementWithText) {
    const XmlMapHandle map{R"(<cfg><A k="empty"/><A k="v">1</A><A k="later" z="later">2</A></cfg>)"};
    std::string out = "unchanged";
    map.getAttribute("A", "z", &out);
    map.getAttribute("Q", "k", &out);
    EXPECT_EQ(out, "unchanged");
    map.getAttribute("A", "k", &out);
    EXPECT_EQ(out, "v");
}

TEST(XmlMap, ParsingAgainReplacesOnlyWhatTheHandleOwns) {
    XmlMapHandle map{"<cfg><Old>1</Old></cfg>"};
    map.parse("<cfg><S><N>1</N></S><S><N>2</N></S></cfg>");
    EXPECT_FALSE(map.hasKey("Old"));

    std::vector<XmlMapHandle> children = map.getChildren("S");
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[1].getValue("N"), "2");
    children[0].reparse("<cfg><N>other</N></cfg>");
    EXPECT_EQ(children[0].getValue("N"), "other");
    EXPECT_EQ(map.getChild("S").getValue("N"), "1");
}

// A moved handle takes its map along, owned or borrowed, and gives back only one that it owns.
TEST(XmlMap, AMovedHandleTakesItsMapAlong) {
    auto parsed = std::make_unique<XmlMapHandle>("<cfg><S><N>1</N></S></cfg>");
    const XmlMapHandle owner{std::move(*parsed)};
#ifdef _WIN32
    const int64_t before = heapInUse();
    parsed.reset();
    EXPECT_LT(before - heapInUse(), static_cast<int64_t>(sizeof(XmlMap))) << "the moved-from handle gave back the map";
#endif
    {
        XmlMapHandle child = owner.getChild("S");
        const XmlMapHandle moved{std::move(child)};
        EXPECT_EQ(moved.getValue("N"), "1");
    }
    EXPECT_EQ(owner.getChild("S").getValue("N"), "1");
}

#ifdef _WIN32
TEST(XmlMap, WithoutMemoryForTheMapTheParseFailsAndTheOldMapStays) {
    XmlMapHandle map{"<cfg><Old>1</Old></cfg>"};
    try {
        const NoNextBlockOf noMap{sizeof(XmlMap)};
        map.parse("<cfg><New>2</New></cfg>");
        ADD_FAILURE() << "parsed";
    } catch (const XmlMapException& failure) {
        EXPECT_EQ(failure.m_code, XmlMapException::kNoMemory);
        EXPECT_EQ(failure.m_text, "Memory failure in creating new XmlMap Object");
    }
    EXPECT_EQ(map.getValue("Old"), "1");
}

// The configuration is read again at every query, in the host's process, for as long as it runs. (Under the
// sanitizers the leak checker watches the same.)
TEST(XmlMap, AHandleGivesBackTheMapThatItParsed) {
    constexpr int kReads = 200;
    const auto readAndDrop = [] {
        for (int i = 0; i < kReads; ++i) {
            const XmlMapHandle map{"<cfg><A k='v'>1</A><S><N>2</N></S></cfg>"};
            EXPECT_EQ(map.getChild("S").getValue("N"), "2");
        }
    };
    readAndDrop();  // What a first use keeps for good.
    const int64_t before = heapInUse();
    readAndDrop();
    EXPECT_LT(heapInUse() - before, kReads);
}
#endif

TEST(XmlMap, MalformedDocumentsAreParseErrors) {
    for (const char* text : {"", "<cfg>", "<cfg><A>1</B></cfg>", "\x01\xFF", "<?xml version='1.0'?><cfg>\xF0"}) {
        EXPECT_THAT(parseFailure(text), StartsWith("parse error Error")) << text;
    }
    EXPECT_EQ(parseFailure("<?xml version='1.0'?>"), "parse error Null element");
    EXPECT_THAT(failureOf([] { XmlMapHandle{static_cast<const char*>(nullptr)}; }), StartsWith("parse error "))
        << "no text at all";
    EXPECT_EQ(parseFailure("<!-- only -->"), "parse error Null element");
}

TEST(XmlMap, EachKindOfFailureHasItsCodeAndText) {
    const struct {
        int32_t named, number;
        const char* message;
    } kinds[] = {
        {XmlMapException::kParseError, 0, "parse error text"},
        {XmlMapException::kMissingKey, 1, "missing key 'text'"},
        {XmlMapException::kNoMemory, 2, "memory error"},
    };
    for (const auto& [named, number, message] : kinds) {
        EXPECT_EQ(named, number) << message;
        EXPECT_EQ(XmlMapException(number, "text").message(), message);
    }
    EXPECT_EQ(XmlMapException(3, "text").message(), "");
    try {
        XmlMapHandle{"<cfg><A><B>x</B></A></cfg>"}.getValue("A");
        ADD_FAILURE() << "no failure";
    } catch (const XmlMapException& failure) {
        EXPECT_EQ(failure.m_code, 1);
    }
}

// What the parser says of an element that it cannot read.
constexpr char kTooDeep[] = "parse error Error parsing Element.";

TEST(XmlMap, DeepNestingFailsHoweverItIsDisguised) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "<a>"},
        {"", "<b></b><a>"},  // Each level closes an element before it opens the next.
        {"", "<a b='/>'>"},
        {"", "<a><!-- > </a> -->"},
        {"", "<a><![CDATA[ > </a> ]]>"},
        {"", "<a><?xml version='></a>'?>"},
        {"", "<a>&#</a>#65;"},
        {"\xEF\xBB\xBF", "<a>\xC3</a>"},
        {"\xEF\xBB\xBF", "<a\xE2>"},  // A tag's last byte that is read as text would take the next tag with it.
        {"<?xml version='1.0' encoding='utf-8'?>", "<a b='\xC3'/>'>"},
        {"<?xml version='1.0'?>", "<a b='\xC3'/>'>"},
        {"<?xml version='1.0' encoding='UTF8'?>", "<a b='\xC3'/>'>"},
        {"<?xml version='1.0' encoding='latin1'?>", "\xC3<a>"},
    };
    for (const auto& [prolog, level] : cases) {
        EXPECT_EQ(parseFailure(prolog + ("<a>" + repeated(level, 100000))), kTooDeep) << level;
    }
}

TEST(XmlMap, OnlyDepthIsLimitedNotSize) {
    const auto nested = [](int depth) { return repeated("<a>", depth) + "x" + repeated("</a>", depth); };
    EXPECT_EQ(parseFailure(nested(256)), "none");
    EXPECT_EQ(parseFailure(nested(257)), kTooDeep);
    EXPECT_EQ(parseFailure("</a>" + nested(257)), kTooDeep) << "an end tag that closes nothing";
    EXPECT_EQ(parseFailure("<cfg>" + repeated("<a k='>'>\xE9</a ><b /><!-- <c> -->", 1000) + "</cfg>"), "none");
}

}  // namespace
