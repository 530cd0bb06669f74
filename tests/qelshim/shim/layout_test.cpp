#include "shim_fixture.h"

namespace {

using Layout = ShimTest;

std::string pressable(const std::string& id, const std::string& text, const std::string& state) {
    return button(id, text, state + " OnPress='" + id + "_OnPress'");
}

TEST_F(Layout, DeclaresEveryControlInOrder) {
    const std::vector<std::string> notices = layout();
    ASSERT_EQ(notices.size(), 5u);
    EXPECT_EQ(notices[0], "<vtguiNotice M type='refresh_ui' T/>");
    // clang-format off
    EXPECT_EQ(notices[1],
        "<vtguiNotice type='setup' T state='Neutral' M>"
        "<label id='simple_tile_label' value='[403]:' tooltip='[403]' color='black' hidden='false' disabled='false'/>" +
        tipped("simple_status", "[405]", kOn) +
        "<log messagehistory='[405]'/>"
        "<traystate id='tray_state_string' value='[458]'/>" +
        tipped("simple_second_status", "[447]", kOn) +
        pressable("simple_action_btn", "[426]", kOff) +
        pressable("qel_try_again_btn", "[427]", kOff) +
        pressable("detail_tile_label", "[404]", kOff) +
        pressable("help_tile_btn", "[39]", kOff) +
        label("simple_progress_percent", " ", kOff) +
        meter("simple_progress_meter", "0", "true") +
        label("qel_grace_period_timer_label", "[413]", kOff) +
        timer("qel_grace_period_timer", "0", kOff) +
        label("rem_description", "[408]", kOn) +
        label("rem_summary_label", "[407]", kOn) +
        label("rem_update_details_label", "[420]", kOn) +
        label("rem_time_allowed_label", "[412]", kOff) +
        label("rem_time_allowed", "00:00:00", kOff) +
        label("rem_time_remaining_label", "[413]", kOff) +
        timer("rem_time_remaining", "0", kOff) +
        label("rem_time_remaining_warning", "[414]", kOff) +
        label("rem_time_remaining_warning_img", " ", kOff) +
        label("rem_progress_label", "[415]", kOff) +
        meter("rem_progress_bar", "0", "true") +
        label("rem_progress_percent", "0%", kOff) +
        label("rem_status_text", "0 [421]", kOn) +
        label("rem_req_active_title", "[409]", kOn) +
        label("rem_req_active_desc_title", "[410]", kOn) +
        label("rem_req_active_desc_details", "[411]", kOn) +
        label("rem_req_list_details_btn", "[423]", kOn) +
        label("rem_req_active_name", " ", kGrey) +
        label("rem_req_active_desc", " ", kGrey) +
        label("rem_req_active_action", "[432]", kOff) +
        pressable("rem_req_active_not_launch_btn", "[435]", kOff) +
        pressable("rem_retry_btn", "[427]", kOff) +
        label("rem_grace_time_remaining_label", "[413]", kOff) +
        timer("rem_grace_time_remaining", "0", kOff) +
        pressable("rem_req_active_skip_btn", "[436]", kOff) +
        pressable("rem_req_active_start_btn", "[434]", kOff) +
        pressable("rem_hide_btn", "[425]", kOff) +
        pressable("rem_cancel_btn", "[426]", kGrey) +
        pressable("rem_done_btn", "[428]", kOffGrey) +
        pressable("rem_skipall_btn", "[437]", kOffGrey) +
        "</vtguiNotice>");
    EXPECT_EQ(notices[2], popup("id='qel_remediaton_popup' type='remediation' show='false'",
                                "<closebutton id='rem_close_btn' OnClose='rem_close_btn_OnClose'/>"));
    EXPECT_EQ(notices[3],
        "<vtguiNotice M type='setup' T>"
        "<outlinelistbox id='overview_stat_outlinelistbox' updaterows='false' num_columns='2'>"
        "<listgroup id='stat_group_qel'><listrowcolumn label='[403] ([458])'/>" +
        listRow("stat_id_last_check", {"[466]", " "}) +
        "</listgroup></outlinelistbox></vtguiNotice>");
    EXPECT_EQ(notices[4],
        "<vtguiNotice M type='setup' T><preferences/>"
        "<outlinelistbox id='stat_outlinelistbox' updaterows='false' num_columns='2'>"
        "<listgroup id='stat_group_compliance_info'><listrowcolumn label='[459]'/>" +
        listRow("stat_id_current_status", {"[461]", " "}) +
        listRow("stat_id_acceptable_usage_policy", {"[476]", "[481]"}) +
        listRow("stat_id_last_check", {"[466]", " "}) +
        listRow("stat_id_outstanding_req", {"[462]", " "}) +
        listRow("stat_id_outstanding_optionals", {"[463]", " "}) +
        listRow("stat_id_module_version", {"[464]", " "}) +
        "</listgroup><listgroup id='stat_group_connection_info'><listrowcolumn label='[460]'/>" +
        listRow("stat_id_policy_server", {"[465]", " "}) +
        "</listgroup></outlinelistbox>"
        "<listbox id='av_as_listbox' updaterows='false' num_columns='5'><listhead>" +
        labelled("listheader", {"[467]", "[468]", "[470]", "[471]", "[472]"}) +
        "</listhead></listbox>"
        "<listbox id='system_check_listbox' updaterows='false' num_columns='3'><listhead>" +
        labelled("listheader", {"[474]", "[264]", "[475]"}) +
        "</listhead></listbox></vtguiNotice>");
    // clang-format on
}

TEST_F(Layout, TheWebAgentHasFourMoreButtonsAndNoCancel) {
    shim.SetLaunchMode(kLaunchModeWebAgent);
    using testing::_;
    EXPECT_THAT(
        layout(),
        ElementsAre(_,
                    testing::EndsWith(
                        pressable("rem_cancel_btn", "[426]", kOffGrey) + pressable("rem_done_btn", "[428]", kOffGrey) +
                        pressable("rem_skipall_btn", "[437]", kOffGrey) + pressable("quit_btn", "[485]", kOffGrey) +
                        pressable("rescan_btn", "[486]", kOffGrey) + pressable("save_report_btn", "[487]", kOffGrey) +
                        pressable("close_btn", "[120]", kOffGrey) + "</vtguiNotice>"),
                    _, _, _));
}

TEST_F(Layout, AProfileChangeReadsTheConfigurationAgain) {
    EXPECT_THAT(screensOf(&IQelApiCB::ProfileChangeNotification, {{10, 11}}),
                ElementsAre(update(button("qel_try_again_btn", "[427]", kOff))));

    offerRescan();
    const std::vector<std::string> notices = screensOf(&IQelApiCB::ProfileChangeNotification, {{11, 9}});
    ASSERT_EQ(notices.size(), 6u);
    EXPECT_EQ(notices[0], update(button("qel_try_again_btn", "[427]", kOn)));
    EXPECT_THAT(notices[2], HasSubstr(pressable("qel_try_again_btn", "[427]", kOn) + "<button id='detail_tile_label'"));
}

TEST_F(Layout, PreferencesBecomeCheckboxesAndOtherTypesEmptyRows) {
    const PreferenceListMsg list{{{0, "a", "First", 5, 0}, {1, "b", "Slider"}, {0, "c", "Last", 0, 1}}};
    EXPECT_THAT(screensOf(&IQelApiCB::PreferencesNotification, list),
                ElementsAre(update("<preferences><row><checkbox id='a' label='First' checked='true' disabled='false' "
                                   "OnPress='a_OnPress' OnPressID='a'/></row><row/>"
                                   "<row><checkbox id='c' label='Last' checked='false' disabled='true' "
                                   "OnPress='c_OnPress' OnPressID='c'/></row></preferences>")));
    EXPECT_TRUE(log.has(RK_WARN, "Unexpected preference type received: 1"));
}

TEST_F(Layout, TheMirrorsThatNoCallbackSendsCanStillBeWritten) {
    shim.apilogCertDlgNotification({1, 7, "server", "ignored", {"old"}});
    shim.apilogCertDlgNotification({0, 0, "s", "", {}});
    shim.apilogIpcNotification(IpcEventCode::Timeout);
    shim.apilogPreferencesNotification({{{0, "a", "First", 5, 0}}});
    EXPECT_THAT(host.take(),
                ElementsAre(mirror("apilog",
                                   "<certdlgnotification style='1' allowimport='1' servername='server'/>"
                                   "<certitem problem='old'/>"),
                            mirror("apilog", "<certdlgnotification style='0' allowimport='0' servername='s'/>"),
                            mirror("apilog", "<ipcnotification event='3'/>"),
                            mirror("apilog",
                                   "<preferencesnotification count='1'/>"
                                   "<prefitem type='0' id='a' text='First' checked='1' disabled='0'/>")));
}

TEST(Setters, ANullTextWritesNothing) {
    XmlUINotice notice = newNotice(UiNoticeType::Update);
    EXPECT_TRUE(setButtonControl(notice, "b", nullptr, kShown, kEnabled).IsNull());
    setLabelControl(notice, nullptr, "v", kShown, kEnabled);
    setLabelControl(notice, "l", "v", kShown, kEnabled, nullptr);
    setLabelControl(notice, "l", nullptr, kShown, kEnabled);
    setTimerControl(notice, "t", nullptr, kShown, kEnabled);
    setTrayStateControl(notice, nullptr);
    EXPECT_TRUE(notice.Root().FirstChild(nullptr).IsNull());
}

TEST(Setters, SecondsReadAsHoursMinutesAndSeconds) {
    EXPECT_EQ(formatSeconds(3661), "01:01:01");
    EXPECT_EQ(formatSeconds(360059), "100:00:59");
    EXPECT_EQ(formatSeconds(-1), "");
}

}  // namespace
