#include "shim_fixture.h"
#include "support/list_ends.h"

namespace {

using Popups = ShimTest;

std::string answer(const std::string& id, const std::string& text) {
    return "<button id='" + id + "' label='" + text + "' OnPress='" + id + "_OnPress'/>";
}

TEST_F(Popups, EachStyleHasItsForm) {
    const std::string start = "<title value='[5]'/><text value='T&amp;C'/>";
    const std::string custom = popup("id='custom_popup' type='custom'",
                                     start + "<layout><row><label id='qel_popup_header' value='T&amp;C'/></row><row>" +
                                         answer("qel_popup_1_btn", "A") + answer("qel_popup_2_btn", "B") +
                                         answer("qel_popup_3_btn", "C") + "</row></layout>");
    const std::pair<int32_t, std::string> cases[] = {
        {0, custom},
        {1, custom},
        {2, popup("id='2' type='error'", start)},
        {3, popup("id='3' type='error'", start)},
        {4, popup("id='4' type='error'", start)},
        {5, custom},
        {6, popup("id='qel_aup_popup' type='aup_popup_type'", start + "<hyperlink value='T&amp;C'/>" +
                                                                  answer("qel_aup_ok_btn", "A") +
                                                                  answer("qel_aup_cancel_btn", "B"))},
        {7, popup("id='rem_save_as_popup' type='rem_saveas' OnOK='rem_save_as_popup_OnOK' "
                  "OnCancel='rem_save_as_popup_OnCancel'",
                  start + "<defaultFileName value='T&amp;C'/>")},
        {8, popup("id='rem_path_launch' type='rem_path_launch'", start + "<fileDistPath value='T&amp;C'/>")},
        {9, popup("id='9' type='notification'", start)},
        {11, popup("id='qel_remediaton_popup' type='remediation' show='false'", start)},
        {12, popup("id='cancel_confirmation_popup' type='custom'",
                   start + "<layout><row><label id='cancel_confirmation_label' value='T&amp;C'/></row><row>" +
                       answer("cancel_confirmation_yes_btn", "[453]") + answer("cancel_confirmation_no_btn", "[454]") +
                       "</row></layout>")},
        {13, custom},
    };
    for (const auto& [style, expected] : cases) {
        EXPECT_EQ(call(&IQelApiCB::PopupNotification, popupRequest(style, "T&C", {{5, "A"}, {6, "B"}, {7, "C"}})), -1);
        EXPECT_EQ(lastOf(host.take()), expected) << style;
    }

    shim.SetLaunchMode(kLaunchModeWebAgent);
    EXPECT_THAT(screensOf(&IQelApiCB::PopupNotification, popupRequest(12, "")),
                ElementsAre(disposed("cancel_confirmation_popup"),
                            popup("id='cancel_confirmation_popup' type='custom'",
                                  "<title value='[488]'/><text value=''/><layout><row>"
                                  "<label id='cancel_confirmation_label' value='[452]'/></row><row>" +
                                      answer("cancel_confirmation_yes_btn", "[453]") +
                                      answer("cancel_confirmation_no_btn", "[454]") + "</row></layout>")));
}

TEST_F(Popups, ABadRequestIsOnlyMirroredAndLeavesTheOpenPopup) {
    call(&IQelApiCB::PopupNotification, popupRequest(0, "open", {{1, "A"}}));
    PopupRequestMsg negativeCount = popupRequest(5, "", {{1, "A"}});
    negativeCount.ButtonCount = 0xFFFFFFFF;
    const std::tuple<PopupRequestMsg, std::string, const char*> cases[] = {
        {popupRequest(0, "", {{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}}),
         "<popupnotification style='0' step='0' buttonCount='4' text=''/><button id='1' text='A'/>"
         "<button id='2' text='B'/><button id='3' text='C'/><button id='4' text='D'/>",
         "Invalid Custom Popup Data received 4"},
        {negativeCount, "<popupnotification style='5' step='0' buttonCount='-1' text=''/>",
         "Invalid Custom Popup Data received 0"},
        {popupRequest(10, ""), "<popupnotification style='10' step='0' buttonCount='0' text=''/>",
         "Unknown popup type received 10"},
        {popupRequest(14, ""), "<popupnotification style='14' step='0' buttonCount='0' text=''/>",
         "Unknown popup type received 14"},
        {popupRequest(-1, ""), "<popupnotification style='-1' step='0' buttonCount='0' text=''/>",
         "Unknown popup type received -1"},
    };
    for (const auto& [request, mirrored, message] : cases) {
        host.take();
        EXPECT_EQ(call(&IQelApiCB::PopupNotification, request), -4);
        EXPECT_THAT(host.take(), ElementsAre(mirror("apilog", mirrored)));
        EXPECT_EQ(lastOf(log.records()), (LogRecord{RK_ERROR, "qelshim", "CQelApiShim::PopupNotification", message}));
    }
    EXPECT_EQ(firstOf(screensOf(&IQelApiCB::PopupNotification, popupRequest(1, "next", {{1, "A"}}))),
              disposed("custom_popup"));
}

TEST_F(Popups, APopupHasAButtonForEachAnswerThatItsFormHoldsRoomFor) {
    const std::string start = "<title value='[5]'/><text value='?'/>";
    const auto custom = [&](const std::string& buttons) {
        return popup("id='custom_popup' type='custom'",
                     start + "<layout><row><label id='qel_popup_header' value='?'/></row>" + buttons + "</layout>");
    };
    const auto usagePolicy = [&](const std::string& buttons) {
        return popup("id='qel_aup_popup' type='aup_popup_type'", start + "<hyperlink value='?'/>" + buttons);
    };
    const struct {
        int32_t style;
        PopupButtons buttons;
        std::string expected;
    } cases[] = {
        {1, {{5, "A"}}, custom("<row>" + answer("qel_popup_1_btn", "A") + "</row>")},
        {13, {}, custom("<row/>")},
        {13,
         {{5, "A"}, {6, "B"}, {7, "C"}, {8, "D"}},
         custom("<row>" + answer("qel_popup_1_btn", "A") + answer("qel_popup_2_btn", "B") +
                answer("qel_popup_3_btn", "C") + "</row>")},
        {6, {}, usagePolicy("")},
        {6, {{5, "A"}}, usagePolicy(answer("qel_aup_ok_btn", "A"))},
    };
    for (const auto& [style, buttons, expected] : cases) {
        EXPECT_THAT(screensOf(&IQelApiCB::PopupNotification, popupRequest(style, "?", buttons)), ElementsAre(expected))
            << style << " " << buttons.size();
    }
}

TEST_F(Popups, OnlyButtonsThatReallyCameAreShown) {
    PopupRequestMsg request = popupRequest(1, "q", {{7, "A"}, {7, std::string{"B\0rest", 6}}});
    request.StepNumber = 4;
    request.ButtonCount = 3;
    request.ButtonValues.push_back(9);
    call(&IQelApiCB::PopupNotification, request);
    EXPECT_THAT(host.take(), ElementsAre(mirror("apilog",
                                                "<popupnotification style='1' step='4' buttonCount='3' text='q'/>"
                                                "<button id='7' text='B'/>"),
                                         popup("id='custom_popup' type='custom'",
                                               "<title value='[5]'/><text value='q'/><layout><row>"
                                               "<label id='qel_popup_header' value='q'/></row><row>" +
                                                   answer("qel_popup_1_btn", "A") + answer("qel_popup_2_btn", "B") +
                                                   "</row></layout>")));
}

TEST_F(Popups, ClosingAllClosesThoseThatWaitForAnAnswer) {
    call(&IQelApiCB::CertDlgNotification, {.Style = 0});
    call(&IQelApiCB::CertDlgNotification, {.Style = 1});
    for (const int32_t style : {2, 7, 8, 9, 12, 6, 13}) {
        call(&IQelApiCB::PopupNotification, popupRequest(style, "x", {{1, "A"}}));
    }
    host.take();
    shim.CloseAllPopups();
    EXPECT_THAT(host.take(), ElementsAre(disposed("qel_aup_popup"), disposed("cancel_confirmation_popup"),
                                         disposed("rem_save_as_popup"), disposed("cert_warning_popup"),
                                         disposed("cert_blocked_popup")));
    EXPECT_THAT(log.messages(RK_WARN), Contains("No popup found of the given ID").Times(1));
}

using Certificates = ShimTest;

TEST_F(Certificates, ABlockedServerGetsOneDialogAtATime) {
    const std::string dialog = popup("id='cert_blocked_popup' type='certBlocked' server='s'",
                                     answer("cblocked_change_settings_btn", "Change Settings\xE2\x80\xA6") +
                                         answer("cblocked_cancel_btn", "Keep Me Safe") +
                                         "<closebutton id='cblocked_close_btn' OnClose='cblocked_close_btn_OnClose'/>");
    EXPECT_EQ(call(&IQelApiCB::CertDlgNotification, {.ServerName = "s"}), 0);
    EXPECT_EQ(call(&IQelApiCB::CertDlgNotification, {.ServerName = "s"}), 0);
    EXPECT_EQ(call(&IQelApiCB::CertDlgNotification, {.Style = 2}), -4);
    EXPECT_THAT(host.take(), ElementsAre(dialog, disposed("cert_blocked_popup"), dialog));
    EXPECT_TRUE(log.has(RK_ERROR, "Invalid type given for cert dialog 2"));
}

TEST_F(Certificates, AWarningListsItsProblems) {
    const std::string warningControls =
        "<checkbox id='cwarn_import_cert_checkbox' label='Always trust this server' checked='false'/>"
        "<button id='cwarn_connect_btn' label='Connect Anyway' OnPress='cwarn_connect_btn_OnPress' "
        "OnPressID='cwarn_import_cert_checkbox'/>" +
        answer("cwarn_cancel_btn", "Cancel Connection") +
        "<closebutton id='cwarn_close_btn' OnClose='cwarn_close_btn_OnClose'/>";
    EXPECT_THAT(screensOf(&IQelApiCB::CertDlgNotification, {1, 0, "s", "", {"P1", "P2"}}),
                ElementsAre(popup("id='cert_warning_popup' type='certWarning' server='s' certErrors='P1\nP2' "
                                  "allowImport='false'",
                                  warningControls)));

    shim.SetLaunchMode(kLaunchModeWebAgent);
    EXPECT_THAT(screensOf(&IQelApiCB::CertDlgNotification, {1, 2, "s", "", {"", "P2"}}),
                ElementsAre(disposed("cert_warning_popup"),
                            popup("id='cert_warning_popup' type='certWarning' server='s' certErrors=' P2' "
                                  "allowImport='true'",
                                  warningControls)));
}

}  // namespace
