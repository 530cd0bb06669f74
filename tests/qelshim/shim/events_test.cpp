#include <functional>

#include "libcommon/ansi_text.h"
#include "shim_fixture.h"
#include "support/list_ends.h"
#include "support/wait.h"

namespace {

std::string event(const std::string& handler, const std::string& attributes = "") {
    return "<vtguiEvent id='" + handler + "' " + attributes + "/>";
}

std::string available(const std::string& id, const std::string& disabled) {
    return "<button id='" + id + "' disabled='" + disabled + "'/>";
}

AgentPacket action(const std::string& code, const std::string& step) {
    return {MSG_US_ACTION, bytes("54 03" + code + "000000 03" + step)};
}

class Clicks : public StartedShimTest {
protected:
    // The notices that an event brings about, without its mirrors.
    std::vector<std::string> send(const std::string& xml, int32_t expected = kResultOk) {
        host.take();
        EXPECT_EQ(shim.EventNotification(xml.c_str()), expected) << xml;
        return host.takeScreens();
    }

    std::vector<std::string> press(const std::string& id, int32_t expected = kResultOk) {
        return send(pressOn(id), expected);
    }

    void activate(int32_t step, int32_t stepStatus = 1) {
        call(&IQelApiCB::PostureNotification, threeRequirements());
        status({.Status = stepStatus, .StepNumber = step});
    }

    // Whatever else had been sent would arrive ahead of this answer.
    void expectNothingElseSent() {
        call(&IQelApiCB::CertDlgNotification, {});
        press("cblocked_cancel_btn");
        EXPECT_EQ(agent->nextPacket().type, MSG_US_CERT_REPLY);
    }
};

// The question that a cancel asks, with the title and the text of the launch mode.
std::string confirmation(const std::string& title, const std::string& text) {
    const auto answer = [](const std::string& id, const std::string& label) {
        return "<button id='" + id + "' label='" + label + "' OnPress='" + id + "_OnPress'/>";
    };
    return popup("id='cancel_confirmation_popup' type='custom'",
                 "<title value='" + title + "'/><layout><row><label id='cancel_confirmation_label' value='" + text +
                     "'/></row><row>" + answer("cancel_confirmation_yes_btn", "[453]") +
                     answer("cancel_confirmation_no_btn", "[454]") + "</row></layout>");
}

AgentPacket certReply(const std::string& fields) {
    return {MSG_US_CERT_REPLY, bytes("56" + fields)};
}

// The answer without an active step, with a path shorter than ten letters.
AgentPacket popupReply(const std::string& value, const std::string& path = "") {
    return {MSG_US_POPUP_REPLY,
            bytes("55 03" + value + "000000 03 ffffffff 21 0" + std::to_string(path.size()) + "000000") + path};
}

// Each handler name that the shim hands out, with the number that the host sees in its mirror, the result
// and the one packet that reaches the agent, if any. The web agent's layout has the most buttons.
TEST_F(Clicks, EachHandlerNameHasItsCodeAndItsMessage) {
    start(kLaunchModeWebAgent);
    const PopupButtons buttons = {{0x41, "A"}, {0x42, "B"}, {0x43, "C"}};
    const auto ask = [&](int32_t style) {
        return [&, style] { call(&IQelApiCB::PopupNotification, popupRequest(style, "?", buttons)); };
    };
    const auto certificate = [&](int32_t style) {
        return [&, style] { call(&IQelApiCB::CertDlgNotification, {.Style = style}); };
    };
    const auto confirmation = [&] { press("rem_cancel_btn"); };
    const auto nothing = [] {};
    const auto preferences = [&] { call(&IQelApiCB::PreferencesNotification, {{{.ID = "a"}}}); };
    const struct {
        std::function<void()> setUp;
        std::string event;
        int32_t code;
        int32_t result;
        std::optional<AgentPacket> packet;
    } cases[] = {
        {certificate(0), pressOn("cblocked_change_settings_btn"), 3, 0,
         certReply("03 00000000 03 00000000 03 00000000 03 01000000")},
        {certificate(0), pressOn("cblocked_cancel_btn"), 4, 0,
         certReply("03 00000000 03 00000000 03 00000000 03 00000000")},
        {certificate(0), event("cblocked_close_btn_OnClose"), 4, 0,
         certReply("03 00000000 03 00000000 03 00000000 03 00000000")},
        {certificate(1), pressOn("cwarn_connect_btn"), 5, 0,
         certReply("03 01000000 03 01000000 03 00000000 03 00000000")},
        {certificate(1), pressOn("cwarn_cancel_btn"), 6, 0,
         certReply("03 01000000 03 00000000 03 00000000 03 00000000")},
        {certificate(1), event("cwarn_close_btn_OnClose"), 6, 0,
         certReply("03 01000000 03 00000000 03 00000000 03 00000000")},
        {nothing, pressOn("rem_cancel_btn"), 7, 0, std::nullopt},
        {nothing, event("rem_close_btn_OnClose"), 8, 0, std::nullopt},
        {nothing, pressOn("rem_hide_btn"), 9, 0, std::nullopt},
        {nothing, pressOn("rem_req_active_start_btn"), 10, 0, action("01", "ffffffff")},
        {nothing, pressOn("rem_req_active_not_launch_btn"), 11, -1, std::nullopt},
        {nothing, pressOn("rem_retry_btn"), 12, 0, action("08", "ffffffff")},
        {nothing, pressOn("rem_req_active_skip_btn"), 13, 0, action("05", "ffffffff")},
        {nothing, pressOn("rem_skipall_btn"), 14, 0, action("06", "ffffffff")},
        {nothing, pressOn("rem_done_btn"), 15, 0, action("02", "ffffffff")},
        {ask(7), event("rem_save_as_popup_OnOK", "value='C:'"), 16, 0, popupReply("41", "C:")},
        {ask(7), event("rem_save_as_popup_OnCancel"), 17, 0, popupReply("42")},
        {confirmation, pressOn("cancel_confirmation_yes_btn"), 18, 0, action("03", "ffffffff")},
        {confirmation, pressOn("cancel_confirmation_no_btn"), 19, 0, std::nullopt},
        {ask(6), pressOn("qel_aup_ok_btn"), 20, 0, popupReply("41")},
        {ask(6), pressOn("qel_aup_cancel_btn"), 21, 0, popupReply("42")},
        {nothing, pressOn("simple_action_btn"), 22, 0, std::nullopt},
        {nothing, pressOn("qel_try_again_btn"), 23, 0, action("07", "ffffffff")},
        {nothing, pressOn("detail_tile_label"), 24, 0, std::nullopt},
        {nothing, pressOn("help_tile_btn"), 25, 0, std::nullopt},
        {preferences, pressOn("a", "<checkbox id='a' checked='true'/>"), 26, 0,
         AgentPacket{MSG_US_PREFERENCE_ACTION, bytes("57 21 01000000 61 03 01000000")}},
        {ask(0), pressOn("qel_popup_1_btn"), 27, 0, popupReply("41")},
        {ask(1), pressOn("qel_popup_2_btn"), 28, 0, popupReply("42")},
        {ask(5), pressOn("qel_popup_3_btn"), 29, 0, popupReply("43")},
        {nothing, pressOn("save_report_btn"), 30, 0, action("0c", "ffffffff")},
        {nothing, pressOn("rescan_btn"), 31, 0, action("0b", "ffffffff")},
        {nothing, pressOn("quit_btn"), 32, 0, action("0d", "ffffffff")},
        {nothing, pressOn("close_btn"), 33, 0, action("0e", "ffffffff")},
        {nothing, pressOn("qel_popup_1_btn"), 34, -10, std::nullopt},
    };
    for (const auto& each : cases) {
        each.setUp();
        host.take();
        EXPECT_EQ(shim.EventNotification(each.event.c_str()), each.result) << each.event;
        EXPECT_EQ(firstOf(host.take()),
                  mirror("apilog", "<eventnotification id='" + std::to_string(each.code) + "'/>"));
        // What it sends arrives ahead of what the next press sends.
        press("close_btn");
        if (each.packet) {
            EXPECT_EQ(agent->nextPacket(), *each.packet) << each.event;
        }
        EXPECT_EQ(agent->nextPacket(), action("0e", "ffffffff")) << each.event;
    }
}

TEST_F(Clicks, AClickIsMirroredTwiceBeforeItIsSent) {
    start();
    activate(20);
    host.take();
    EXPECT_EQ(shim.EventNotification("<?xml version='1.0'?><vtguiEvent id='rem_retry_btn_OnPress'/>"), 0);
    EXPECT_THAT(host.take(), ElementsAre(mirror("apilog", "<eventnotification id='12'/>"),
                                         mirror("eventlog", "<sendaction event='action' id='8' step='20'/>"),
                                         HasSubstr("detail_tile_label"), window("show='false'")));
    EXPECT_EQ(agent->nextPacket(), action("08", "14000000"));
}

TEST_F(Clicks, WhatCannotBeHandledIsRefused) {
    EXPECT_THAT(press("help_tile_btn", -6), IsEmpty());
    start();
    host.take();
    for (const char* xml : {"<vtguiEvent id=''/>", "<other id='x'/>", "<", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(shim.EventNotification(xml), -10);
    }
    EXPECT_THAT(host.take(), IsEmpty());

    EXPECT_EQ(shim.EventNotification(pressOn("quit_btn").c_str()), -10);
    EXPECT_EQ(shim.EventNotification(pressOn("help_tile_btn").c_str()), 0);
    EXPECT_THAT(host.take(), ElementsAre(mirror("apilog", "<eventnotification id='34'/>"),
                                         mirror("apilog", "<eventnotification id='25'/>")));
    EXPECT_TRUE(log.has(RK_INFO, "Api Shim received an unknown event"));
    expectNothingElseSent();
}

TEST_F(Clicks, AnActionButtonIsDisabledOnceItIsHeard) {
    start();
    const std::string startOff = available("rem_req_active_start_btn", "true");
    const std::string skipOff = available("rem_req_active_skip_btn", "true");
    const struct {
        const char* id;
        const char* code;
        std::vector<std::string> screens;
    } cases[] = {
        {"rem_req_active_start_btn", "01", {update(startOff + skipOff)}},
        {"rem_done_btn", "02", {update(available("rem_done_btn", "true"))}},
        {"rem_req_active_skip_btn", "05", {update(skipOff + startOff)}},
        {"rem_skipall_btn", "06", {update(available("rem_skipall_btn", "true"))}},
        {"qel_try_again_btn", "07", {window("show='false'"), update(available("qel_try_again_btn", "true"))}},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(press(each.id), each.screens);
        EXPECT_EQ(agent->nextPacket(), action(each.code, "ffffffff"));
    }

    offerRescan();
    press("rem_cancel_btn");
    EXPECT_THAT(press("qel_try_again_btn"), ElementsAre(window("show='false'"), disposed("cancel_confirmation_popup")));
}

TEST_F(Clicks, TheWebAgentsButtonsClearTheWindow) {
    start(kLaunchModeWebAgent);
    activate(10);
    const std::string clearedControls =
        button("save_report_btn", "[487]", kOffGrey) + button("rescan_btn", "[486]", kOffGrey) +
        button("rem_skipall_btn", "[437]", kOffGrey) + button("rem_cancel_btn", "[426]", kOffGrey) +
        meter("simple_progress_meter", "0", "true") +
        "<outlinelistbox id='rem_req_list_items' updaterows='true' selected_row='-1' num_columns='4'><listhead>" +
        labelled("listheader", {"", "", "[438]", "[418]"}) + "</listhead></outlinelistbox>";
    const std::tuple<const char*, const char*, std::vector<std::string>> cases[] = {
        {"rem_skipall_btn", "06", {update(clearedControls)}},
        {"rescan_btn", "0b", {update(clearedControls)}},
        {"save_report_btn", "0c", {update(available("save_report_btn", "true"))}},
        {"quit_btn", "0d", {}},
        {"close_btn", "0e", {}},
    };
    for (const auto& [id, code, screens] : cases) {
        EXPECT_EQ(press(id), screens);
        EXPECT_EQ(agent->nextPacket(), action(code, "0a000000"));
    }
    EXPECT_THAT(press("rem_cancel_btn"),
                ElementsAre(update(available("rem_cancel_btn", "true") + available("simple_action_btn", "true")),
                            confirmation("[488]", "[452]")));
    EXPECT_THAT(
        press("cancel_confirmation_yes_btn"),
        ElementsAre(disposed("cancel_confirmation_popup"),
                    update(button("detail_tile_label", "[404]", kGrey) + clearedControls), window("show='false'")));
    EXPECT_EQ(agent->nextPacket(), action("03", "0a000000"));
}

// The handlers of a web agent's layout stay registered when the next start is the agent's.
TEST_F(Clicks, UnderTheAgentARescanClearsNothing) {
    start(kLaunchModeWebAgent);
    shim.Stop(0);
    start();
    EXPECT_THAT(press("rescan_btn"), ElementsAre("<vtguiNotice M type='update' T/>"));
    EXPECT_EQ(agent->nextPacket(), action("0b", "ffffffff"));
}

TEST_F(Clicks, CancellingAsksFirst) {
    start();
    const auto both = [](const char* disabled) {
        return update(available("rem_cancel_btn", disabled) + available("simple_action_btn", disabled));
    };
    const std::string question = confirmation("[5]", "[451]");
    const std::string closed = disposed("cancel_confirmation_popup");

    EXPECT_THAT(press("simple_action_btn"), ElementsAre(both("true"), question));
    EXPECT_THAT(send(event("rem_close_btn_OnClose")), ElementsAre(closed, both("true"), question));
    EXPECT_THAT(press("cancel_confirmation_no_btn"), ElementsAre(closed, both("false")));
    expectNothingElseSent();

    press("rem_cancel_btn");
    EXPECT_THAT(press("cancel_confirmation_yes_btn"),
                ElementsAre(closed, update(button("detail_tile_label", "[404]", kGrey)), window("show='false'")));
    EXPECT_EQ(agent->nextPacket(), action("03", "ffffffff"));

    // The answers outlast the question.
    log.clear();
    EXPECT_THAT(press("cancel_confirmation_yes_btn"),
                ElementsAre(update(button("detail_tile_label", "[404]", kGrey)), window("show='false'")));
    EXPECT_EQ(agent->nextPacket(), action("03", "ffffffff"));
    EXPECT_THAT(log.messages(RK_WARN), ElementsAre("No popup found of the given ID"));
    EXPECT_THAT(press("cancel_confirmation_no_btn"), ElementsAre(both("false")));
}

TEST_F(Clicks, HidingDependsOnTheActiveRequirement) {
    start();
    EXPECT_THAT(press("rem_hide_btn"), IsEmpty());
    EXPECT_THAT(press("detail_tile_label"), IsEmpty());
    status({.StepNumber = 0});
    EXPECT_THAT(press("rem_hide_btn"), IsEmpty());
    EXPECT_THAT(press("detail_tile_label"), ElementsAre(window("show='true'")));

    activate(10);
    EXPECT_THAT(press("rem_hide_btn"), ElementsAre(window("show='false'")));
    EXPECT_THAT(press("detail_tile_label"), ElementsAre(window("show='true'")));
    activate(20, 2);
    EXPECT_THAT(press("rem_hide_btn"), ElementsAre(window("minimize='true'")));
    activate(20, 1);
    EXPECT_THAT(press("rem_hide_btn"),
                ElementsAre(window("minimize='true'"), window("attention='true'"),
                            popup("id='9' type='notification'", "<title value='[5]'/><text value='[403]: [483]'/>")));
}

TEST_F(Clicks, AScreenReaderIsToldThatTheRemediationWaits) {
    const ShimSettings settings;
    settings.setNumber(L"Accessibility", 1);
    start();
    activate(20, 1);
    EXPECT_THAT(press("rem_hide_btn"),
                ElementsAre(window("minimize='true'"), update("<application show='true'/>"), window("attention='true'"),
                            popup("id='9' type='notification' accessibility='true'",
                                  "<title value='[5]'/><text value='[403]: [483]'/>")));
}

TEST_F(Clicks, InANotificationTheWindowsButtonsOnlyMoveTheWindow) {
    start();
    call(&IQelApiCB::SetNotificationData, {});
    EXPECT_THAT(press("detail_tile_label"), ElementsAre(window("show='true'")));
    EXPECT_THAT(press("rem_hide_btn"), ElementsAre(window("minimize='true'")));
    EXPECT_THAT(press("rem_cancel_btn"), ElementsAre(window("show='false'")));
    expectNothingElseSent();
}

TEST_F(Clicks, OnlyALinkFromATrustedServerIsOpened) {
    start();
    std::vector<std::string> commands;
    bool launches = true;
    const IMPORT_SWAP(CreateProcessW) browser{[&](LPCWSTR, LPWSTR command, void*, void*, BOOL, DWORD, void*, LPCWSTR,
                                                  STARTUPINFOW*, PROCESS_INFORMATION* started) {
        commands.push_back(wideToAnsi(command));
        *started = {.hProcess = nullptr, .hThread = nullptr, .dwProcessId = 1, .dwThreadId = 1};
        return launches;
    }};
    const std::string id = "rem_req_active_not_launch_btn";

    call(&IQelApiCB::SetNotificationData, {.m_strButtonLink = "https://bad.example"});
    EXPECT_THAT(press(id, -1), ElementsAre(popup("id='3' type='error'", "<title value='[5]'/><text value='[595]'/>")));
    EXPECT_THAT(commands, IsEmpty());

    call(&IQelApiCB::SetNotificationData, {.m_strButtonLink = "https://good.example", .m_bServertrusted = true});
    EXPECT_THAT(press(id), ElementsAre(update("<button id='rem_retry_btn' hidden='false' disabled='false'/>")));
    EXPECT_THAT(commands, ElementsAre(HasSubstr(" https://good.example")));

    launches = false;
    EXPECT_THAT(press(id, -1), IsEmpty());
    EXPECT_TRUE(log.has(RK_ERROR, "Failed to launch link in browser. Error code returned = -1."));

    // The trust ends with the notification.
    call(&IQelApiCB::ShowNotificationWindow, "");
    EXPECT_THAT(press(id, -1), ElementsAre(popup("id='3' type='error'", "<title value='[5]'/><text value='[595]'/>")));
}

TEST_F(Clicks, AnsweringSendsTheButtonsValueAndClosesThePopup) {
    start();
    activate(10);
    const struct {
        int32_t style;
        std::string event;
        const char* closes;
        std::string body;
        const char* statistic;
    } cases[] = {
        {0, pressOn("qel_popup_1_btn"), "custom_popup", bytes("55 03 05000000 03 0a000000 21 00000000"), nullptr},
        {1, pressOn("qel_popup_3_btn"), "custom_popup", bytes("55 03 07000000 03 0a000000 21 00000000"), nullptr},
        {6, pressOn("qel_aup_ok_btn"), "qel_aup_popup", bytes("55 03 05000000 03 0a000000 21 00000000"), "[479]"},
        {6, pressOn("qel_aup_cancel_btn"), "qel_aup_popup", bytes("55 03 06000000 03 0a000000 21 00000000"), "[480]"},
        {7, event("rem_save_as_popup_OnOK", "value='C:'"), "rem_save_as_popup",
         bytes("55 03 05000000 03 0a000000 21 02000000") + "C:", nullptr},
        {7, event("rem_save_as_popup_OnCancel", "value='C:'"), "rem_save_as_popup",
         bytes("55 03 06000000 03 0a000000 21 00000000"), nullptr},
    };
    for (const auto& each : cases) {
        call(&IQelApiCB::PopupNotification, popupRequest(each.style, "?", {{5, "A"}, {6, "B"}, {7, "C"}}));
        const std::vector<std::string> screens = send(each.event);
        EXPECT_EQ(firstOf(screens), disposed(each.closes));
        if (each.statistic != nullptr) {
            EXPECT_EQ(lastOf(screens),
                      statistics("stat_outlinelistbox",
                                 compliance(listRow("stat_id_acceptable_usage_policy", {"[476]", each.statistic}))));
        }
        EXPECT_EQ(agent->nextPacket(), (AgentPacket{MSG_US_POPUP_REPLY, each.body}));
        EXPECT_THAT(send(each.event, -10), IsEmpty());
    }

    call(&IQelApiCB::PopupNotification, popupRequest(7, "?", {{5, "A"}}));
    host.take();
    shim.EventNotification(event("rem_save_as_popup_OnOK", "value='D:'").c_str());
    EXPECT_THAT(host.take(),
                Contains(mirror("eventlog", "<sendaction event='popupreply' id='5' step='10' str='D:'/>")));
}

TEST_F(Clicks, AButtonWithoutAValueAnswersZeroAndAnEmptyPathNothing) {
    start();
    call(&IQelApiCB::PopupNotification, popupRequest(13, "?", {{5, "A"}}));
    EXPECT_THAT(press("qel_popup_1_btn"), IsEmpty());
    EXPECT_EQ(shim.EventNotification(pressOn("qel_popup_1_btn").c_str()), 0);
    EXPECT_EQ(lastOf(host.take()), mirror("eventlog", "<sendaction event='popupreply' id='0' step='-1' str=''/>"));
    EXPECT_EQ(agent->nextBody(), bytes("55 03 05000000 03 ffffffff 21 00000000"));
    EXPECT_EQ(agent->nextBody(), bytes("55 03 00000000 03 ffffffff 21 00000000"));

    call(&IQelApiCB::PopupNotification, popupRequest(7, "name", {{5, "A"}, {6, "B"}}));
    EXPECT_THAT(send(event("rem_save_as_popup_OnOK", "value=''")), ElementsAre(disposed("rem_save_as_popup")));
    call(&IQelApiCB::PopupNotification, popupRequest(7, "name"));
    send(event("rem_save_as_popup_OnCancel"));
    EXPECT_EQ(agent->nextBody(), bytes("55 03 00000000 03 ffffffff 21 00000000"));
}

TEST_F(Clicks, ARebuiltPopupForgetsTheAnswersOfTheOldOne) {
    start();
    const PopupButtons three = {{5, "A"}, {6, "B"}, {7, "C"}};
    const struct {
        PopupRequestMsg first;
        PopupRequestMsg second;
        std::string event;
        int32_t result;
    } cases[] = {
        {popupRequest(13, "?", three), popupRequest(0, "?", {{5, "A"}}), pressOn("qel_popup_2_btn"), -10},
        {popupRequest(6, "?", three), popupRequest(6, "?", {{5, "A"}}), pressOn("qel_aup_cancel_btn"), -10},
        {popupRequest(7, "?", three), popupRequest(7, "?"), event("rem_save_as_popup_OnCancel"), 0},
    };
    for (const auto& each : cases) {
        call(&IQelApiCB::PopupNotification, each.first);
        call(&IQelApiCB::PopupNotification, each.second);
        send(each.event, each.result);
    }
    EXPECT_EQ(agent->nextBody(), bytes("55 03 00000000 03 ffffffff 21 00000000"));
    expectNothingElseSent();
}

// A new start forgets which popups are open, but not what their answers mean.
TEST_F(Clicks, APathIsAnsweredOnceAlsoAfterARestart) {
    start();
    call(&IQelApiCB::PopupNotification, popupRequest(7, "name", {{5, "A"}, {6, "B"}}));
    shim.Stop(0);
    start();
    EXPECT_THAT(send(event("rem_save_as_popup_OnCancel")), IsEmpty());
    EXPECT_TRUE(log.has(RK_WARN, "No popup found of the given ID"));
    EXPECT_EQ(agent->nextBody(), bytes("55 03 06000000 03 ffffffff 21 00000000"));
    send(event("rem_save_as_popup_OnCancel"), -10);
    expectNothingElseSent();
}

TEST_F(Clicks, ACertificateDialogSendsItsChoice) {
    start();
    const auto connect = [](const std::string& checked) {
        return pressOn("cwarn_connect_btn", "<checkbox id='cwarn_import_cert_checkbox' checked='" + checked + "'/>");
    };
    const char* const blocked = "type='0' connect='0' import='0' unblock='0'";
    const char* const cancelled = "type='1' connect='0' import='0' unblock='0'";
    const std::tuple<int32_t, std::string, const char*, const char*, const char*> cases[] = {
        {0, pressOn("cblocked_cancel_btn"), "4", blocked, "03 00000000 03 00000000 03 00000000 03 00000000"},
        {0, event("cblocked_close_btn_OnClose"), "4", blocked, "03 00000000 03 00000000 03 00000000 03 00000000"},
        {1, connect("true"), "5", "type='1' connect='1' import='1' unblock='0'",
         "03 01000000 03 01000000 03 01000000 03 00000000"},
        {1, connect("TRUE"), "5", "type='1' connect='1' import='0' unblock='0'",
         "03 01000000 03 01000000 03 00000000 03 00000000"},
        {1, pressOn("cwarn_cancel_btn"), "6", cancelled, "03 01000000 03 00000000 03 00000000 03 00000000"},
        {1, event("cwarn_close_btn_OnClose"), "6", cancelled, "03 01000000 03 00000000 03 00000000 03 00000000"},
    };
    for (const auto& [style, xml, code, flags, fields] : cases) {
        call(&IQelApiCB::CertDlgNotification, {.Style = style});
        host.take();
        EXPECT_EQ(shim.EventNotification(xml.c_str()), 0);
        EXPECT_THAT(host.take(),
                    ElementsAre(mirror("apilog", "<eventnotification id='" + std::string{code} + "'/>"),
                                disposed(style == 0 ? "cert_blocked_popup" : "cert_warning_popup"),
                                mirror("eventlog", "<sendaction event='certreply' " + std::string{flags} + "/>")));
        EXPECT_EQ(agent->nextPacket(), (AgentPacket{MSG_US_CERT_REPLY, bytes("56") + bytes(fields)}));
        send(xml, -10);
    }

    call(&IQelApiCB::CertDlgNotification, {});
    host.take();
    shim.EventNotification(pressOn("cblocked_change_settings_btn").c_str());
    EXPECT_THAT(
        host.take(),
        ElementsAre(mirror("apilog", "<eventnotification id='3'/>"), disposed("cert_blocked_popup"),
                    mirror("eventlog", "<sendaction event='certreply' type='0' connect='0' import='0' unblock='1'/>"),
                    update("<application showpreferences='true'/>")));
    EXPECT_EQ(agent->nextBody(), bytes("56 03 00000000 03 00000000 03 00000000 03 01000000"));
}

TEST_F(Clicks, EveryControlOfAPreferenceEventIsSent) {
    start();
    call(&IQelApiCB::PreferencesNotification, {{{.ID = "a"}}});
    const std::string controls = "<checkbox id='a' checked='true'/><checkbox/><checkbox id='b' checked='TRUE'/>";
    EXPECT_EQ(shim.EventNotification(pressOn("a", controls).c_str()), 0);

    EXPECT_EQ(agent->nextPacket(), (AgentPacket{MSG_US_PREFERENCE_ACTION, bytes("57 21 01000000 61 03 01000000")}));
    EXPECT_EQ(agent->nextBody(), bytes("57 21 01000000 62 03 00000000"));
    EXPECT_EQ(lastOf(host.take()), mirror("eventlog", "<sendaction event='preference' id='b' checked='0'/>"));
    EXPECT_TRUE(log.has(RK_ERROR, "Unexpected missing id for preference event"));
}

// The agent's request reaches the shim while the host, during a click, stops the plug-in.
TEST_F(Clicks, WhatTheAgentAsksForDuringAStopIsNeverShown) {
    const std::tuple<std::function<void()>, const char*> cases[] = {
        {[&] { agent->send(MSG_SU_POPUP, popupRequest(2, "late")); }, "PopupNotification"},
        {[&] { agent->send(MSG_SU_CERT_REQUEST, CertRequestMsg{.ServerName = "late"}); }, "CertDlgNotification"},
        {[&] { agent->send(MSG_SU_PREF_LIST, PreferenceListMsg{{{.ID = "late"}}}); }, "PreferencesNotification"},
        {[&] { agent->send(MSG_SU_CLOSE_POPUPS); }, "CloseAllPopups"},
        {[&] { agent->send(MSG_SU_RMD_LIST, threeRequirements()); }, "PostureNotification"},
        {[&] { agent->send(MSG_SU_FULL_POSTURE_LIST, threeRequirements()); }, "ReportNotification"},
        {[&] { agent->send(MSG_SU_AVASLIST, ProductListMsg{.vorlane_sdk_version = "late"}); }, "AvAsListNotification"},
        {[&] { agent->send(MSG_SU_NOTIFICATION_DATA, NotificationDataMsg{.m_strTitle = "late"}); },
         "SetNotificationData"},
        {[&] { agent->send(MSG_SU_NOTIFICATION_WINDOW, "late"); }, "ShowNotificationWindow"},
        {[&] { agent->send(MSG_AU_PROFILE_CHANGED, ProfileStatusMsg{{9}}); }, "ProfileChangeNotification"},
        {[&] { agent->drop(); }, "IpcNotification"},
    };
    config.set("<LogTrace>1</LogTrace>");
    for (const auto& [request, callback] : cases) {
        start();
        // The shim hears of the connection after the agent has the locale. Until then the receive thread
        // needs the lock that the click below holds, and could not take the request.
        ASSERT_TRUE(waitUntil([&] { return log.has(RK_INFO, "IpcNotification: CONNECT"); }));
        call(&IQelApiCB::PopupNotification, popupRequest(6, "open", {{1, "A"}}));
        log.clear();
        host.onNotice = [&](const std::string& notice) {
            if (notice.find("<eventnotification id='25'/>") != std::string::npos) {
                request();
                // The loss of the agent is not traced on its way to the shim; the transport's record of it
                // comes just before.
                const std::string arrived = std::string_view{callback} == "IpcNotification"
                                                ? "_recv returned: -6 - Connection Aborted"
                                                : std::string{"Calling IQelApiCB::"} + callback;
                ASSERT_TRUE(waitUntil([&] { return log.has(RK_TRACE | RK_ERROR, arrived); }));
                EXPECT_EQ(shim.Stop(0), 0);
            }
        };
        host.take();
        shim.EventNotification(pressOn("help_tile_btn").c_str());
        host.onNotice = nullptr;
        EXPECT_THAT(host.take(), ElementsAre(mirror("apilog", "<eventnotification id='25'/>"),
                                             mirror("eventlog", "<sendaction event='stop'/>"), FakeHost::kDetached))
            << callback;
    }
}

TEST_F(Clicks, TheHostMayAnswerFromInsideTheNotice) {
    host.onNotice = [this](const std::string& notice) {
        if (notice.find("qel_popup_2_btn") != std::string::npos) {
            shim.EventNotification(pressOn("qel_popup_2_btn").c_str());
        }
    };
    start();
    agent->send(MSG_SU_POPUP, popupRequest(0, "Restart now?", {{5, "Yes"}, {6, "No"}}));
    EXPECT_EQ(agent->nextBody(), bytes("55 03 06000000 03 ffffffff 21 00000000"));
    EXPECT_TRUE(host.has(disposed("custom_popup")));
    shim.Stop(0);
}

}  // namespace
