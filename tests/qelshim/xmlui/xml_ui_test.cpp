#include <gtest/gtest.h>

#include <regex>

#include "qelshim/xmlui/xml_ui_event.h"
#include "qelshim/xmlui/xml_ui_notice.h"

namespace {

using Kind = UiControlKind;

TEST(Notices, AnUpdateCarriesItsControlsUnderTheRoot) {
    XmlUINotice notice{UiNoticeType::Update, nullptr, nullptr};
    EXPECT_TRUE(notice.IsValid());
    notice.SetModule("m");
    EXPECT_TRUE(std::regex_match(notice.Root().GetAttribute("timestamp"),
                                 std::regex{R"([01]\d/[0-3]\d/\d\d [0-2]\d:\d\d:\d\d)"}));
    notice.SetTimestamp("now");
    notice.GetOrCreateControl(Kind::Label, "simple_status").SetAttribute("value", "T");
    EXPECT_EQ(notice.GetOrCreateNode(Kind::Button, "simple_status").GetName(), "label");
    notice.SetState(UiNoticeState::Good);

    EXPECT_EQ(notice.ToString(),
              "<vtguiNotice type=\"update\" timestamp=\"now\" module=\"m\" state=\"Good\">\n"
              "\t<label id=\"simple_status\" value=\"T\"/>\n"
              "</vtguiNotice>\n");
}

TEST(Notices, APopupCarriesEverythingOnItsPopupElement) {
    XmlUINotice notice{UiNoticeType::Popup, "x", nullptr};
    notice.SetTimestamp("now");
    notice.SetState(UiNoticeState{7});
    const XmlNode row = notice.AddNode("row");
    EXPECT_EQ(notice.GetOrCreateControl(Kind::SecondWebBrowser, "w", row).GetKind(), Kind::WebBrowser);
    EXPECT_EQ(notice.GetOrCreateControl(Kind::Label, "w").GetKind(), Kind::WebBrowser);
    EXPECT_TRUE(notice.GetOrCreateControl(Kind::Label, nullptr).IsNull());
    notice.GetOrCreateControl(Kind::Button, "b", UiEventKind::OnError, "w");

    EXPECT_EQ(notice.ToString(),
              "<vtguiNotice type=\"popup\" tag=\"x\">\n"
              "\t<popup timestamp=\"now\" state=\"\">\n"
              "\t\t<row>\n"
              "\t\t\t<webbrowser id=\"w\"/>\n"
              "\t\t</row>\n"
              "\t\t<button id=\"b\" OnError=\"b_OnError\" OnErrorID=\"w\"/>\n"
              "\t</popup>\n"
              "</vtguiNotice>\n");
}

TEST(Notices, AControlKeepsItsHandlerName) {
    XmlUINotice notice{R"(<vtguiNotice type="setup"><row id="r"><button id="b" OnPress="own"/></row></vtguiNotice>)"};
    ASSERT_TRUE(notice.IsValid());
    EXPECT_EQ(notice.EnableEvent("r", UiEventKind::OnPress, nullptr), "");
    EXPECT_EQ(notice.EnableEvent("b", UiEventKind::OnPress, "x"), "own");

    XmlUICtrl button = notice.GetOrCreateControl(Kind::Button, "b");
    button.SetEventHandler(UiEventKind::OnPress, "renamed");
    button.SetEventHandler(UiEventKind::OnClose, "never enabled");
    EXPECT_EQ(button.EnableEvent(UiEventKind::OnPress), "renamed");
    EXPECT_EQ(notice.ToString(),
              "<vtguiNotice type=\"setup\">\n\t<row id=\"r\">\n\t\t<button id=\"b\" OnPress=\"renamed\"/>\n"
              "\t</row>\n</vtguiNotice>\n");

    // The controls of the document before are forgotten.
    ASSERT_TRUE(notice.Parse(R"(<vtguiNotice type="setup"><row/></vtguiNotice>)"));
    EXPECT_EQ(notice.EnableEvent("b", UiEventKind::OnPress, nullptr), "");
}

TEST(Notices, OnlyAKnownTypeUnderTheRightRootIsValid) {
    XmlUINotice notice{R"(<vtguiNotice type="refresh_ui"/>)"};
    EXPECT_EQ(notice.GetType(), UiNoticeType::RefreshUi);
    EXPECT_TRUE(notice.IsValid());
    for (const char* xml : {R"(<vtguiNotice type="Update"/>)", "<vtguiNotice/>", R"(<other type="update"/>)", "<"}) {
        EXPECT_FALSE(notice.Parse(xml)) << xml;
        EXPECT_FALSE(notice.IsValid()) << xml;
    }
}

TEST(Notices, MaskingHidesOnlyWhatIsMarked) {
    XmlUINotice notice{R"(<vtguiNotice type="update"><row sensitive="true"><label sensitive="true" value="a"/>
        <log sensitive="true" messagehistory="b"/><text sensitive="true" value="c"/><text value="d"/></row>
        </vtguiNotice>)"};
    XmlUINotice::MaskSensitive(notice.Root());
    EXPECT_EQ(notice.ToString(),
              "<vtguiNotice type=\"update\">\n\t<row sensitive=\"true\">\n"
              "\t\t<label sensitive=\"true\" value=\"****\" tooltip=\"****\"/>\n"
              "\t\t<log sensitive=\"true\" messagehistory=\"****\"/>\n"
              "\t\t<text sensitive=\"true\" value=\"****\"/>\n"
              "\t\t<text value=\"d\"/>\n"
              "\t</row>\n</vtguiNotice>\n");
}

TEST(Vocabulary, ANumberWithoutANameHasAnEmptyOne) {
    EXPECT_STREQ(nameOf(Kind::SecondWebBrowser), "webbrowser");
    for (const char* name : {nameOf(Kind::None), nameOf(UiNoticeState{7}), nameOf(UiNoticeType::None),
                             nameOf(UiEventKind{8}), nameOf(UiEventKind{-1}), idAttributeOf(UiEventKind{8})}) {
        EXPECT_STREQ(name, "");
    }
}

TEST(Events, ControlsAreFoundByIdAtAnyDepth) {
    XmlUIEvent event{R"(<?xml version="1.0"?><vtguiEvent id="go_OnPress">
        <checkbox id="c" checked="false"/><row><checkbox id="c" checked="true"/><Label id="l"/></row></vtguiEvent>)"};
    ASSERT_TRUE(event.IsValid());
    EXPECT_EQ(event.GetId(), "go_OnPress");
    EXPECT_EQ(event.GetControl("c").GetKind(), Kind::CheckBox);
    EXPECT_EQ(event.GetControl("c").GetAttribute("checked"), "true");
    EXPECT_EQ(event.GetControl("l").GetKind(), Kind::None);
    EXPECT_EQ(event.GetControl("go_OnPress").GetName(), "vtguiEvent");
    EXPECT_TRUE(event.GetControl(nullptr).IsNull());
    EXPECT_TRUE(event.Parse(R"(<vtguiEvent id="again"/>)"));
    EXPECT_EQ(event.GetId(), "again");
    EXPECT_TRUE(event.GetControl("c").IsNull()) << "a control of the event before";

    for (const char* xml : {R"(<vtguiEvent id=""><a id="c"/></vtguiEvent>)", R"(<vtguiNotice id="x"/>)", "<",
                            static_cast<const char*>(nullptr)}) {
        EXPECT_FALSE(event.Parse(xml));
        EXPECT_FALSE(event.IsValid());
        EXPECT_EQ(event.GetId(), "");
        EXPECT_TRUE(event.GetControl("c").IsNull());
    }
}

TEST(Events, AComboBoxHasItsValueOrItsSelectedItem) {
    const XmlUIEvent event{R"(<vtguiEvent id="e">
        <combobox id="typed" value="v"><comboitem selected="true" label="no"/></combobox>
        <combobox id="picked"><comboitem selected="TRUE" label="no"/><comboitem selected="true" label="yes"/></combobox>
        <combobox id="empty"/><textbox id="other" value="no"/></vtguiEvent>)"};
    for (const auto& [id, value] : {std::pair{"typed", "v"}, {"picked", "yes"}, {"empty", ""}, {"other", ""}}) {
        EXPECT_EQ(XmlUIEvent::GetComboValue(event.GetControl(id)), value);
    }
}

}  // namespace
