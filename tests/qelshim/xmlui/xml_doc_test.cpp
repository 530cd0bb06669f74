#include "qelshim/xmlui/xml_doc.h"

#include <gtest/gtest.h>

namespace {

std::string repeated(std::string_view text, size_t count) {
    std::string all;
    for (size_t i = 0; i < count; ++i) {
        all += text;
    }
    return all;
}

TEST(XmlDocuments, ParsingReplacesTheContentAndAFailureEmptiesIt) {
    const struct {
        const char* text;
        bool parses;
        const char* printed;
    } cases[] = {
        {nullptr, false, "<old/>\n"},
        {" \n", true, ""},
        {"\xEF\xBB\xBF<a/><second/>", true, "<a/>\n"},
        {"<?xml version='1.0'?><a/>", true, "<?xml version=\"1.0\"?>\n"},
        {"<!-- c --><a><![CDATA[x]]><?p q?></a>", true, "<a/>\n"},
        {"x<a/>", false, ""},
        {"<a/><b>", false, ""},
        {"<a v='&#x110000;'/>", false, ""},
        {"<a b='1'", false, ""},
        {"<a><!DOCTYPE d [ <!ELEMENT a ANY>", false, ""},
    };
    for (const auto& each : cases) {
        XmlDoc doc;
        doc.AddNode("old");
        EXPECT_EQ(doc.Parse(each.text), each.parses) << each.text;
        EXPECT_EQ(doc.ToString(), each.printed) << each.text;
    }
}

TEST(XmlDocuments, ReadingExpandsReferencesAndMatchesByCase) {
    XmlDoc doc;
    ASSERT_TRUE(doc.Parse("<?xml version='1.0'?><a id='1' id='2' e=''> x&amp;&#xE9;<b/>lost<c/><b n='last'/></a>"));
    const XmlNode a = doc.FirstNode("a");
    EXPECT_EQ(a.GetValue(), " x&\xC3\xA9");
    EXPECT_EQ(a.GetAttribute("id"), "1");

    bool found = false;
    EXPECT_EQ(a.GetAttribute("e", &found), "");
    EXPECT_TRUE(found);
    EXPECT_EQ(a.GetAttribute("ID", &found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(a.GetAttribute(nullptr, &found), "");
    EXPECT_FALSE(found);

    EXPECT_EQ(a.FirstChild(nullptr).NextSibling(nullptr).GetName(), "c");
    EXPECT_EQ(a.FirstChild("b").NextSibling("b").GetAttribute("n"), "last");
    EXPECT_EQ(a.FirstChild("c").Parent().GetName(), "a");
    EXPECT_TRUE(a.Parent().NextSibling(nullptr).IsNull());
}

TEST(XmlDocuments, PrintingKeepsTheOrderAndEscapes) {
    XmlDoc doc;
    XmlNode root = doc.AddNode("root");
    root.SetAttribute("a", "old").SetAttribute("gone", "").SetAttribute("b", "say \"it's\"");
    root.SetAttribute("a", std::string{"<&>"}).SetAttribute("left out", nullptr);
    EXPECT_FALSE(root.RemoveAttribute(nullptr));
    EXPECT_FALSE(XmlNode{}.RemoveAttribute("a"));
    EXPECT_TRUE(root.RemoveAttribute("gone"));
    EXPECT_FALSE(root.RemoveAttribute("gone"));
    XmlNode leaf = root.AppendChild("child").AppendChild("leaf");
    leaf.SetValue("1 < 2");
    leaf.SetValue(nullptr);
    root.SetName(nullptr);

    EXPECT_EQ(doc.ToString(),
              "<root a=\"&lt;&amp;&gt;\" b='say \"it&apos;s\"'>\n"
              "\t<child>\n"
              "\t\t<leaf>1 &lt; 2</leaf>\n"
              "\t</child>\n"
              "</root>\n");
}

TEST(XmlDocuments, ANullHandleSwallowsEveryOperation) {
    XmlDoc doc;
    XmlNode none = doc.AddNode(nullptr);
    none.SetName("a");
    none.CopyChildren(none);
    EXPECT_TRUE(
        none.SetAttribute("a", "b").AppendChild("c").FirstChild(nullptr).NextSibling(nullptr).Parent().IsNull());
    EXPECT_TRUE(doc.AppendChild(none, "c").IsNull());
    EXPECT_EQ(none.GetName() + none.GetValue() + none.GetAttribute("a"), "");
    EXPECT_FALSE(doc.SetAttribute("a", "b", none));
    EXPECT_EQ(doc.ToString(), "");
}

TEST(XmlDocuments, ACopyOutlivesItsSourceAndCannotFeedOnItself) {
    XmlDoc doc;
    XmlNode target = doc.AddNode("target").SetAttribute("old", "1");
    {
        XmlDoc source;
        source.Parse("<a x='1' y='2'><b>text</b><c><d/></c></a>");
        XmlNode::DeepCopy(target, source.FirstNode("a"));
    }
    target.CopyChildren(target);
    target.FirstChild("c").CopyChildren(target);
    XmlNode inner = target.FirstChild("c");
    XmlNode::DeepCopy(inner, target);
    target.CopyFrom(target);
    EXPECT_EQ(doc.ToString(), "<a x=\"1\" y=\"2\">\n\t<b>text</b>\n\t<c>\n\t\t<d/>\n\t</c>\n</a>\n");
}

TEST(XmlDocuments, NestingThatWouldOverflowTheStackFailsHoweverItIsDisguised) {
    const char* const openers[] = {
        "<a>",
        "<a v='/>' w = \"></a>\">",
        "<a'>",
        "<a b'='/>'>",
        "<a='>",
        "<a><!-- > </a> -->",
        "<a><![CDATA[ > </a> ]]>",
        "<a><?p > </a> ?>",
        "<a><?XML v='?></a>'?>",
        "<a><!DOCTYPE d ] [ [ ] > </a> ]>",
        "<a><!x </a>",
        "<a><b></b<>",
    };
    for (const char* opener : openers) {
        const auto nested = [opener](size_t depth) { return repeated(opener, depth) + repeated("</a>", depth); };
        XmlDoc doc;
        EXPECT_TRUE(doc.Parse(nested(XmlDoc::kMaxDepth - 1).c_str())) << opener;
        EXPECT_FALSE(doc.Parse(nested(XmlDoc::kMaxDepth + 1).c_str())) << opener;
    }
    XmlDoc doc;
    EXPECT_FALSE(doc.Parse(repeated("<a>", 500000).c_str()));
    EXPECT_TRUE(doc.Parse(("<a>" + repeated("<b/><c></c><!-- <d> -->", 1000) + "</a>").c_str()));
}

}  // namespace
