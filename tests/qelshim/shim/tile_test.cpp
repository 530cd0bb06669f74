#include "shim_fixture.h"

#include <map>
#include <optional>
#include <regex>

#include "libcommon/rk_string.h"
#include "libcommon/scoped.h"
#include "libqelcommon/veskutil.h"
#include "support/built_files.h"
#include "support/list_ends.h"
#include "support/temp_folder.h"
#include "support/time_stamp_swap.h"
#include "support/wait.h"

namespace {

using Tile = ShimTest;

// The buttons of a notice that stand after the time warning, in their order: "+" shown, "-" hidden, "!" disabled.
std::string lastButtons(const std::string& xml) {
    XmlDoc notice;
    notice.Parse(("<n>" + xml.substr(xml.find("<label id='rem_time_remaining_warning_img'"))).c_str());
    std::string summary;
    for (XmlNode each = notice.FirstNode("n").FirstChild("button"); !each.IsNull(); each = each.NextSibling("button")) {
        summary += (each.GetAttribute("hidden") == "true" ? " -" : " +") + each.GetAttribute("id") +
                   (each.GetAttribute("disabled") == "true" ? "!" : "");
    }
    return summary.substr(1);
}

TEST_F(Tile, AStatusBringsItsMirrorTheStatisticsAndThenTheTile) {
    call(&IQelApiCB::StatusNotification, {.Status = 5,
                                          .RemStatus = 1,
                                          .Phase = 4,
                                          .StepNumber = 3,
                                          .Progress = 250,
                                          .Attention = 1,
                                          .Cancellable = 1,
                                          .Restartable = 1,
                                          .Description1 = "one",
                                          .Description2 = "two"});
    const std::vector<std::string> notices = host.take();
    ASSERT_EQ(notices.size(), 4u);
    EXPECT_EQ(notices[0], mirror("apilog",
                                 "<statusnotification status='5' compliant='0' remStatus='1' phase='4' step='3' "
                                 "progress='250' attention='0' cancelable='0' restartable='0' description1='one' "
                                 "description2='two'/>"));
    // The step makes the remediation's list, empty as yet, the one that counts.
    EXPECT_EQ(notices[1], counts("[458]", "[365]", "[365]"));
    EXPECT_EQ(notices[2], overview("<listrowcolumn label='[403] ([458])'/>", ""));
    // clang-format off
    EXPECT_EQ(notices[3], update(
        "<traystate id='tray_state_string' value='[457]'/>" +
        tipped("simple_status", "one", kOn) +
        "<log messagehistory='one'/>" +
        tipped("simple_second_status", "two", kOff) +
        meter("simple_progress_meter", "100", "false") +
        label("simple_progress_percent", "100%", kOn) +
        button("detail_tile_label", "[404]", kOn) +
        meter("rem_progress_bar", "100", "false") +
        label("rem_progress_percent", "100%", kOn) +
        label("rem_progress_label", "[415]", kOff) +
        label("rem_time_remaining_warning", " ", kOff) +
        label("rem_time_remaining_warning_img", " ", kOff) +
        button("simple_action_btn", "[426]", kOn) +
        button("rem_cancel_btn", "[426]", kOn) +
        button("rem_done_btn", "[428]", kOff) +
        button("qel_try_again_btn", "[427]", kOff) +
        button("rem_skipall_btn", "[437]", kOff),
        "T state='Transition'"));
    // clang-format on
}

// The result decides the status texts and the buttons that the web agent adds, and a screen reader's popup
// waits for its own mode.
TEST_F(Tile, TheResultDecidesTheTextsAndTheWebAgentsButtons) {
    const std::string saveAndQuit = button("save_report_btn", "[487]", kOn) + button("quit_btn", "[485]", kOn);
    const std::string quit = button("quit_btn", "[485]", kOn);
    const struct {
        int32_t status;
        int32_t compliant;
        uint32_t launchMode;
        const char* first;
        const char* second;
        const char* state;
        const char* tray;
        std::string texts;
    } cases[] = {
        {4, 1, kLaunchModeWebAgent, "is [456]", "why", "NonCompliant", "[456]",
         tipped("simple_status", "is [456]", kOn) + tipped("qel_panel_message_history", "is [456] why", kOn) +
             "<log messagehistory='is [456] why'/>" + saveAndQuit},
        {4, 1, kLaunchModeAgent, "", "", "NonCompliant", "[456]",
         tipped("simple_status", "", kOn) + tipped("qel_panel_message_history", " ", kOn) +
             "<log messagehistory=' '/>"},
        {4, 2, kLaunchModeWebAgent, "is [455]", "", "Good", "[455]",
         tipped("simple_status", "is [455]", kOn) + "<log messagehistory='is [455]'/>" + quit},
        {4, 2, kLaunchModeAgent, "is [455]", "fine", "Good", "[455]",
         tipped("simple_status", "is [455]", kOn) + "<log messagehistory='is [455]'/>"},
        {4, 0, kLaunchModeWebAgent, "", "", "Neutral", "[458]",
         tipped("simple_status", "", kOn) + "<log messagehistory=''/>"},
        {4, 3, kLaunchModeWebAgent, "is [455]", "", "Neutral", "[458]",
         tipped("simple_status", "is [455]", kOn) + "<log messagehistory='is [455]'/>"},
        {5, 1, kLaunchModeWebAgent, "a", "b", "Transition", "[457]",
         tipped("simple_status", "a", kOn) + tipped("qel_panel_message_history", "a b", kOn) +
             "<log messagehistory='a b'/>"},
        {5, 2, kLaunchModeWebAgent, "a", "", "Transition", "[457]",
         tipped("simple_status", "a", kOn) + "<log messagehistory='a'/>"},
        {7, 0, kLaunchModeWebAgent, "err", "", "Error", "[458]",
         saveAndQuit + tipped("simple_status", "err", kOn) + "<log messagehistory='err'/>"},
        {7, 1, kLaunchModeWebAgent, "err", "", "Error", "[458]",
         saveAndQuit + tipped("simple_status", "err", kOn) + tipped("qel_panel_message_history", "err ", kOn) +
             "<log messagehistory='err '/>"},
        {7, 0, kLaunchModeAgent, "err", "", "Error", "[458]",
         tipped("simple_status", "err", kOn) + "<log messagehistory='err'/>"},
    };
    // The statistics name the result by its compliance alone. The empty report of the first statuses leaves
    // nothing outstanding, and the statuses without a report keep that.
    const std::map<int32_t, std::string> results{{0, "[458]"}, {1, "[456]"}, {2, "[455]"}, {3, "[458]"}};
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << each.status << " " << each.compliant << " " << each.launchMode);
        shim.SetLaunchMode(each.launchMode);
        const bool web = each.launchMode == kLaunchModeWebAgent;
        const std::string& result = results.at(each.compliant);
        // clang-format off
        EXPECT_THAT(status({.Status = each.status, .Compliant = each.compliant, .StepNumber = -1,
                            .Description1 = each.first, .Description2 = each.second}),
            ElementsAre(window("show='false'"), counts(result, "[365]", "[365]"),
                        overview("<listrowcolumn label='[403] (" + result + ")'/>", ""), update(
                "<traystate id='tray_state_string' value='" + std::string{each.tray} + "'/>" +
                each.texts +
                tipped("simple_second_status", each.second, kOff) +
                meter("simple_progress_meter", "0", "false") +
                label("simple_progress_percent", "0%", kOn) +
                button("detail_tile_label", "[404]", kOff) +
                meter("rem_progress_bar", "0", "false") +
                label("rem_progress_percent", "0%", kOn) +
                label("rem_progress_label", "[415]", kOff) +
                label("rem_time_remaining_warning", " ", kOff) +
                label("rem_time_remaining_warning_img", " ", kOff) +
                button("rem_cancel_btn", "[426]", web ? kOffGrey : kGrey) +
                button("rem_skipall_btn", "[437]", kOff) +
                button("qel_try_again_btn", "[427]", kOff) +
                button("simple_action_btn", "[426]", kOff) +
                button("rem_done_btn", "[428]", kOff),
                "T state='" + std::string{each.state} + "'")));
        // clang-format on
    }
}

// The meter and the second status line share one place; a negative progress means that there is none.
TEST_F(Tile, TheProgressChoosesBetweenTheMeterAndTheSecondLine) {
    const struct {
        int32_t progress;
        int32_t step;
        const char* shown;
        const std::string& secondLine;
        const char* meterHidden;
        const std::string& percent;
        const std::string& details;
    } cases[] = {
        {-1, 3, "-1", kOn, "true", kOff, kOffGrey}, {0, -1, "0", kOff, "false", kOn, kOff},
        {0, 0, "0", kOff, "false", kOn, kOn},       {99, 3, "99", kOff, "false", kOn, kOn},
        {100, 3, "100", kOff, "false", kOn, kOn},   {101, 3, "100", kOff, "false", kOn, kOn},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.progress);
        const std::string percent = std::string{each.shown} + "%";
        EXPECT_THAT(
            lastOf(status({.Status = 5, .StepNumber = each.step, .Progress = each.progress, .Description2 = "left"})),
            HasSubstr("<log messagehistory=''/>" + tipped("simple_second_status", "left", each.secondLine) +
                      meter("simple_progress_meter", each.shown, each.meterHidden) +
                      label("simple_progress_percent", percent, each.percent) +
                      button("detail_tile_label", "[404]", each.details) +
                      meter("rem_progress_bar", each.shown, each.meterHidden) +
                      label("rem_progress_percent", percent, each.percent) +
                      label("rem_progress_label", "[415]", kOff) + "<label id='rem_time_remaining_warning'"));
    }
}

TEST_F(Tile, EachStatusHasItsStateAndTrayText) {
    const struct {
        std::vector<int32_t> statuses;
        int32_t compliant;
        std::string state;
        std::string tray;
    } cases[] = {
        {{0, 4, 6}, 0, " state='Neutral'", "[458]"}, {{1, 16}, 2, " state='Attention'", "[482]"},
        {{17}, 0, " state='Attention'", "[484]"},    {{2, 3, 5, 8, 10, 11}, 1, " state='Transition'", "[457]"},
        {{4}, 1, " state='NonCompliant'", "[456]"},  {{4}, 2, " state='Good'", "[455]"},
        {{7}, 2, " state='Error'", "[458]"},         {{-1, 9, 15, 18}, 2, "", "[458]"},
    };
    for (const auto& each : cases) {
        for (const int32_t number : each.statuses) {
            log.clear();
            EXPECT_THAT(lastOf(status({.Status = number, .Compliant = each.compliant})),
                        HasSubstr("T" + each.state + "><traystate id='tray_state_string' value='" + each.tray + "'/>"));
            EXPECT_EQ(log.has(RK_ERROR, "StatusNotification invalid state"), each.state.empty()) << number;
        }
    }
    host.texts[458] = nullptr;
    EXPECT_THAT(lastOf(status({})), Not(HasSubstr("traystate")));
}

TEST_F(Tile, TheGracePeriodShowsOnlyItsTimer) {
    const std::string tray = "<traystate id='tray_state_string' value='[482]'/>";
    EXPECT_THAT(status({.Status = 16, .Description1 = "3600"}),
                ElementsAre(update(tray + label("qel_grace_period_timer_label", "[413]", kOn) +
                                       timer("qel_grace_period_timer", "3600", kOn),
                                   "T state='Attention'")));
    EXPECT_THAT(status({.Status = 16}), ElementsAre(update(tray + label("qel_grace_period_timer_label", "", kOff) +
                                                               timer("qel_grace_period_timer", "", kOff),
                                                           "T state='Attention'")));
}

TEST_F(Tile, ATimeWarningAlertsTheWindowAndLeavesItOpen) {
    for (const auto& [number, color] : {std::pair{10, "black"}, {11, "red"}}) {
        const auto notices = status({.Status = number, .StepNumber = -1, .Description1 = "Hurry"});
        EXPECT_EQ(firstOf(notices), window("attention='true'"));
        EXPECT_THAT(lastOf(notices),
                    HasSubstr("<label id='rem_time_remaining_warning' value='Hurry' color='" + std::string{color} +
                              "' " + kOn + "/>" + label("rem_time_remaining_warning_img", " ", kOn)));
    }
    EXPECT_THAT(lastOf(status({.Status = 11})), HasSubstr(label("rem_time_remaining_warning", " ", kOff)));
}

TEST_F(Tile, TheButtonsFollowTheFirstCaseThatMatches) {
    const StepStatusMsg finished{.Status = 4, .RemStatus = 2, .StepNumber = -1, .Cancellable = 1};
    const StepStatusMsg onlyOptionalLeft{.Status = 1, .RemStatus = 2, .Cancellable = 1};
    const char* const cancellablePlain =
        "+simple_action_btn +rem_cancel_btn -rem_done_btn -qel_try_again_btn -rem_skipall_btn";
    const char* const cancellableWeb =
        "+simple_action_btn +rem_cancel_btn +rescan_btn +save_report_btn -rem_done_btn -qel_try_again_btn "
        "-rem_skipall_btn";
    const struct {
        StepStatusMsg record;
        const char* plain;
        const char* web;
    } cases[] = {
        {finished, "+rem_done_btn -simple_action_btn -rem_cancel_btn -qel_try_again_btn -rem_skipall_btn",
         "+rem_done_btn -simple_action_btn -rem_cancel_btn! -qel_try_again_btn -rem_skipall_btn"},
        {onlyOptionalLeft, "+rem_skipall_btn -qel_try_again_btn -simple_action_btn -rem_cancel_btn -rem_done_btn",
         "+rescan_btn +save_report_btn +rem_skipall_btn -qel_try_again_btn -simple_action_btn -rem_cancel_btn! "
         "-rem_done_btn"},
        {{.Cancellable = 1, .Restartable = 1}, cancellablePlain, cancellableWeb},
        // One number short of the first two cases.
        {{.Status = 4, .RemStatus = 2, .StepNumber = 0, .Cancellable = 1}, cancellablePlain, cancellableWeb},
        {{.Status = 5, .RemStatus = 2, .StepNumber = -1, .Cancellable = 1}, cancellablePlain, cancellableWeb},
        {{.Status = 4, .RemStatus = 1, .StepNumber = -1, .Cancellable = 1}, cancellablePlain, cancellableWeb},
        {{.Status = 1, .RemStatus = 3, .Cancellable = 1}, cancellablePlain, cancellableWeb},
        {{.Status = 2, .RemStatus = 2, .Cancellable = 1}, cancellablePlain, cancellableWeb},
        {{.Cancellable = -1}, cancellablePlain, cancellableWeb},
        {{.Restartable = -1},
         "+qel_try_again_btn -simple_action_btn -rem_cancel_btn -rem_done_btn -rem_skipall_btn",
         "+save_report_btn +quit_btn +qel_try_again_btn -simple_action_btn -rem_cancel_btn! -rem_done_btn "
         "-rem_skipall_btn"},
        {{.Restartable = 1},
         "+qel_try_again_btn -simple_action_btn -rem_cancel_btn -rem_done_btn -rem_skipall_btn",
         "+save_report_btn +quit_btn +qel_try_again_btn -simple_action_btn -rem_cancel_btn! -rem_done_btn "
         "-rem_skipall_btn"},
        {{},
         "+rem_cancel_btn! -rem_skipall_btn -qel_try_again_btn -simple_action_btn -rem_done_btn",
         "-rem_cancel_btn! -rem_skipall_btn -qel_try_again_btn -simple_action_btn -rem_done_btn"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << each.record.Status << " " << each.record.RemStatus << " "
                                        << each.record.StepNumber);
        shim.SetLaunchMode(kLaunchModeWebAgent);
        EXPECT_EQ(lastButtons(lastOf(status(each.record))), each.web);
        shim.SetLaunchMode(kLaunchModeAgent);
        EXPECT_EQ(lastButtons(lastOf(status(each.record))), each.plain);
    }

    // Nothing can be skipped while a required update is missing, and a standing rescan button is left alone.
    call(&IQelApiCB::PostureNotification, threeRequirements());
    offerRescan();
    EXPECT_EQ(lastButtons(lastOf(status(onlyOptionalLeft))),
              "+simple_action_btn +rem_cancel_btn -rem_done_btn -rem_skipall_btn");
}

using NotificationWindow = ShimTest;

TEST_F(NotificationWindow, TakesOverThePanelUntilAnEmptyBodyEndsIt) {
    const struct {
        NotificationDataMsg data;
        const char* link;
        const std::string& linkState;
    } cases[] = {
        {{"title", "what", "how", "", "https://example.com"}, "[435]", kOn},
        {{"title", "what", "how", "Open", "https://example.com"}, "Open", kOn},
        {{.m_strButtonText = "no link"}, "", kOff},
    };
    for (const auto& [data, link, linkState] : cases) {
        // clang-format off
        EXPECT_THAT(screensOf(&IQelApiCB::SetNotificationData, data), ElementsAre(update(
            button("rem_req_active_not_launch_btn", link, linkState) +
            label("rem_req_active_title", data.m_strTitle, kOn) +
            label("rem_req_active_desc_title", data.m_strDescription, kOn) +
            label("rem_req_active_desc", data.m_strDescriptionDetails, kOn) +
            button("rem_cancel_btn", "[426]", kOn) +
            button("detail_tile_label", "[404]", kOn) +
            button("rem_retry_btn", "[427]", kOff) +
            button("rem_req_active_start_btn", "[434]", kOff) +
            button("simple_action_btn", "[426]", kOff) +
            button("rem_hide_btn", "[425]", kOff) +
            button("rem_req_active_skip_btn", "[436]", kOff) +
            label("rem_time_remaining_warning", "", kOff) +
            label("rem_time_remaining_warning_img", "", kOff))));
        // clang-format on
    }
    EXPECT_THAT(screensOf(&IQelApiCB::ShowNotificationWindow, " "), ElementsAre(window("show='true'")));

    // Meanwhile a status leaves the window, the requirement and the buttons alone.
    EXPECT_THAT(
        status({.Status = 10, .StepNumber = -1, .Progress = 40, .Description1 = "Hurry"}),
        ElementsAre(counts("[458]", "", ""), overview("<listrowcolumn label='[403] ([458])'/>", ""),
                    update("<traystate id='tray_state_string' value='[457]'/>" + tipped("simple_status", "Hurry", kOn) +
                               "<log messagehistory='Hurry'/>" + tipped("simple_second_status", "", kOff) +
                               meter("simple_progress_meter", "40", "false") +
                               label("simple_progress_percent", "40%", kOn) + meter("rem_progress_bar", "40", "false") +
                               label("rem_progress_percent", "40%", kOn) + label("rem_progress_label", "[415]", kOff),
                           "T state='Transition'")));

    EXPECT_THAT(
        screensOf(&IQelApiCB::ShowNotificationWindow, ""),
        ElementsAre(update(button("detail_tile_label", "[404]", kOff) + button("simple_action_btn", "[426]", kOff)),
                    window("show='false'")));
    EXPECT_THAT(lastOf(status({})), HasSubstr("<button"));
}

using Connection = ShimTest;

// What the host sees after each event of the connection. The agent that cannot be launched or served has the
// diagnostics tool make a bundle, once the failure is shown.
TEST_F(Connection, EachEventShowsWhatFollowsFromIt) {
    config.set("<VeskCount>1</VeskCount>");
    const std::string bundles = GetVeskBundleFolder();
    const std::string earlier = bundles + "\\AutoVESKBundle.zip";

    // The shim looks for the tool beside the folder that holds the plug-in.
    const TempFolder installation;
    const TimeStampSwap timeStamps;
    const InstalledProgram tool{kVeskcliByMaker, installation / "VESK\\veskcli.exe"};
    const std::string plugin = installation / "bin\\vtzemshim.dll";
    const IMPORT_SWAP(GetModuleFileNameA) installed{[&](HMODULE, char* buffer, DWORD size) {
        return static_cast<DWORD>(rk_strlcpy(buffer, plugin.c_str(), size));
    }};
    std::vector<std::vector<std::string>> screensBeforeEachStart;
    const IMPORT_SWAP(CreateProcessW) started{[&](auto... arguments) {
        screensBeforeEachStart.push_back(host.takeScreens());
        return IMPORT_SWAP(CreateProcessW)::real(arguments...);
    }};

    const std::vector<std::string> nothing;
    const std::string webButtons = button("save_report_btn", "[487]", kOn) + button("quit_btn", "[485]", kOn);
    enum Bundle { kNoBundle, kBundle };
    const struct {
        uint32_t code;
        uint32_t launchMode;
        int32_t result;
        const char* record;
        std::vector<std::string> screens;
        Bundle bundle;
    } cases[] = {
        {0, kLaunchModeAgent, 0, "IpcNotification: NONE", nothing, kNoBundle},
        {1, kLaunchModeAgent, 0, "IpcNotification: CONNECT", nothing, kNoBundle},
        {2, kLaunchModeAgent, 0, "IpcNotification: DISCONNECT", lostAgent(), kNoBundle},
        // A second loss is shown whole again: nothing is kept of the first.
        {2, kLaunchModeAgent, 0, "IpcNotification: DISCONNECT", lostAgent(), kNoBundle},
        {3, kLaunchModeAgent, 0, "IpcNotification: TIMEOUT", lostAgent(), kNoBundle},
        {3, kLaunchModeWebAgent, 0, "IpcNotification: TIMEOUT", lostAgent(webButtons), kNoBundle},
        {4, kLaunchModeAgent, 0, "IpcNotification: LAUNCH FAILED", lostAgent(), kBundle},
        {5, kLaunchModeAgent, 0, "IpcNotification: SERVICE UNAVAILABLE", lostAgent(), kBundle},
        {6, kLaunchModeAgent, -2, nullptr, nothing, kNoBundle},
        {0xffffffff, kLaunchModeAgent, -2, nullptr, nothing, kNoBundle},
    };
    const std::regex bundleName{"AutoVESKBundle_[0-9]{4}_[0-9]{4}\\.zip"};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.code);
        shim.SetLaunchMode(each.launchMode);
        writeFile(earlier, "old bundle");
        host.take();
        log.clear();
        screensBeforeEachStart.clear();

        EXPECT_EQ(shim.IpcNotification(IpcEventCode{each.code}), each.result);
        EXPECT_THAT(
            log.records(),
            Contains(testing::Field(&LogRecord::function, "CQelApiShim::IpcNotification")).Times(each.record ? 1 : 0));
        if (each.record) {
            EXPECT_THAT(log.records(),
                        Contains(LogRecord{RK_INFO, "qelshim", "CQelApiShim::IpcNotification", each.record}));
        }
        if (each.bundle == kNoBundle) {
            EXPECT_THAT(screensBeforeEachStart, IsEmpty());
            EXPECT_EQ(host.take(), each.screens);
            EXPECT_TRUE(pathExists(earlier));
            continue;
        }
        ASSERT_EQ(screensBeforeEachStart.size(), 1u);
        EXPECT_EQ(screensBeforeEachStart[0], each.screens);
        // The count of one leaves room for the new bundle alone, which the tool writes in its own time.
        EXPECT_FALSE(pathExists(earlier));
        // The tool's own rename may hold the new bundle for a moment after it appears.
        std::optional<std::string> content;
        EXPECT_TRUE(waitUntil([&] {
            WIN32_FIND_DATAA entry;
            const UniqueFindHandle found{FindFirstFileA((bundles + "\\*.zip").c_str(), &entry)};
            return found && std::regex_match(entry.cFileName, bundleName) &&
                   (content = tryReadFile(bundles + '\\' + entry.cFileName));
        }));
        EXPECT_EQ(content.value_or("").substr(0, 2), "PK");
    }
}

}  // namespace
