// Tests drive the shim through its two interfaces and read the XML, in the short form of FakeHost.
#pragma once

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <vector>

#include "libcommon/scoped.h"
#include "qelshim/ipcmsg/message_types.h"
#include "qelshim/shim/qelshim.h"
#include "support/bytes.h"
#include "support/config_file.h"
#include "support/fake_agent.h"
#include "support/fake_host.h"
#include "support/log_capture.h"

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// The frames of the notices, and the controls that appear most often.

inline std::string update(const std::string& content, const std::string& attributes = "T") {
    return "<vtguiNotice M type='update' " + attributes + ">" + content + "</vtguiNotice>";
}

inline std::string popup(const std::string& attributes, const std::string& content = "") {
    const std::string rest = content.empty() ? "/>" : ">" + content + "</popup>";
    return "<vtguiNotice M type='popup'><popup T " + attributes + rest + "</vtguiNotice>";
}

inline std::string disposed(const std::string& id) {
    return popup("id='" + id + "' dispose='true'");
}

inline std::string window(const std::string& attributes) {
    return popup("id='qel_remediaton_popup' type='remediation' " + attributes);
}

inline std::string mirror(const std::string& tag, const std::string& content) {
    return "<vtguiNotice M type='apilog' tag='" + tag + "' T>" + content + "</vtguiNotice>";
}

inline const std::string kOn = "hidden='false' disabled='false'";
inline const std::string kOff = "hidden='true' disabled='false'";
inline const std::string kGrey = "hidden='false' disabled='true'";
inline const std::string kOffGrey = "hidden='true' disabled='true'";

inline std::string label(const std::string& id, const std::string& value, const std::string& state) {
    return "<label id='" + id + "' value='" + value + "' color='black' " + state + "/>";
}

inline std::string tipped(const std::string& id, const std::string& value, const std::string& state) {
    return "<label id='" + id + "' value='" + value + "' tooltip='" + value + "' color='black' " + state + "/>";
}

inline std::string button(const std::string& id, const std::string& text, const std::string& state) {
    return "<button id='" + id + "' label='" + text + "' tooltip='" + text + "' " + state + "/>";
}

inline std::string timer(const std::string& id, const std::string& value, const std::string& state) {
    return "<timer id='" + id + "' value='" + value + "' " + state + "/>";
}

inline std::string meter(const std::string& id, const std::string& value, const std::string& hidden) {
    return "<progressmeter id='" + id + "' progressvalue='" + value + "' progressupper='100' hidden='" + hidden + "'/>";
}

// The status tile as a reset leaves it: its two texts, then what the launch mode adds.
inline std::string tile(const std::string& state, const std::string& status, const std::string& detail,
                        const std::string& buttons = "") {
    return "<vtguiNotice type='update' T M state='" + state +
           "'><label id='simple_tile_label' value='[403]:' tooltip='[403]' color='black' " + kOn + "/>" +
           tipped("simple_status", status, kOn) + "<log messagehistory='" + status + "'/>" +
           tipped("simple_second_status", detail, kOn) + button("simple_action_btn", "[426]", kOff) +
           button("detail_tile_label", "[404]", kOff) + label("simple_progress_percent", " ", kOff) +
           label("qel_grace_period_timer_label", "", kOff) + timer("qel_grace_period_timer", "", kOff) +
           meter("simple_progress_meter", "0", "true") + buttons + "</vtguiNotice>";
}

// What the host sees when the agent is lost: the failure on the tile, the end of a notification, and the
// window put away.
inline std::vector<std::string> lostAgent(const std::string& buttons = "") {
    return {tile("Error", "[445]", "[446]", buttons),
            update(button("detail_tile_label", "[404]", kOff) + button("simple_action_btn", "[426]", kOff)),
            window("show='false'")};
}

// Elements of one name that hold only a label each.
inline std::string labelled(const std::string& element, const std::vector<std::string>& labels) {
    std::string all;
    for (const std::string& each : labels) {
        all += "<" + element + " label='" + each + "'/>";
    }
    return all;
}

inline std::string listRow(const std::string& id, const std::vector<std::string>& columns) {
    return "<listrow id='" + id + "'>" + labelled("listrowcolumn", columns) + "</listrow>";
}

// The statistics: an update of one of their two lists, and the groups and rows that it may hold.
inline std::string statistics(const std::string& id, const std::string& groups) {
    return update("<outlinelistbox id='" + id + "' updaterows='true' num_columns='2'>" + groups + "</outlinelistbox>");
}

inline std::string compliance(const std::string& rows) {
    return "<listgroup id='stat_group_compliance_info'><listrowcolumn label='[459]'/>" + rows + "</listgroup>";
}

inline std::string server(const std::string& name) {
    return "<listgroup id='stat_group_connection_info'><listrowcolumn label='[460]'/>" +
           listRow("stat_id_policy_server", {"[465]", name}) + "</listgroup>";
}

inline std::string overview(const std::string& title, const std::string& lastCheck) {
    return statistics("overview_stat_outlinelistbox", "<listgroup id='stat_group_qel'>" + title +
                                                          listRow("stat_id_last_check", {"[466]", lastCheck}) +
                                                          "</listgroup>");
}

inline std::string counts(const std::string& text, const std::string& required, const std::string& optional) {
    return statistics("stat_outlinelistbox", compliance(listRow("stat_id_current_status", {"[461]", text}) +
                                                        listRow("stat_id_outstanding_req", {"[462]", required}) +
                                                        listRow("stat_id_outstanding_optionals", {"[463]", optional})));
}

inline PopupRequestMsg popupRequest(int32_t style, const std::string& text, const PopupButtons& buttons = {}) {
    PopupRequestMsg request{.Style = style, .ButtonCount = static_cast<uint32_t>(buttons.size()), .Text = text};
    for (const PopupButton& each : buttons) {
        request.ButtonValues.push_back(each.value);
        request.ButtonLabels.push_back(each.label);
    }
    return request;
}

// Required and manual; optional and automatic; required, automatic and met.
inline RequirementListMsg threeRequirements() {
    return {.Items = {{.id = 10, .enforce = 0, .manual = 1, .status = 1, .name = "A", .description = "a"},
                      {.id = 20, .enforce = 1, .manual = 0, .status = 1, .name = "B", .description = "b"},
                      {.id = 30, .enforce = 0, .manual = 0, .status = 0, .name = "C", .description = "c"}}};
}

// The current user's registry is an empty one while this lives, but for the shim's own settings key.
class ShimSettings {
public:
    ShimSettings() {
        const std::wstring root = L"Software\\vtz-test-settings-" + std::to_wstring(GetCurrentProcessId());
        RegCreateKeyW(HKEY_CURRENT_USER, root.c_str(), m_root.put());
        RegCreateKeyW(m_root.get(), L"Software\\Tarvo\\Tarvo Veltrapass Quennic", m_settings.put());
        RegOverridePredefKey(HKEY_CURRENT_USER, m_root.get());
    }
    ~ShimSettings() {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegDeleteTreeW(m_root.get(), nullptr);
        RegDeleteKeyW(m_root.get(), L"");
    }
    ShimSettings(const ShimSettings&) = delete;
    ShimSettings& operator=(const ShimSettings&) = delete;

    void setNumber(const wchar_t* name, DWORD value) const { set(name, REG_DWORD, &value, sizeof value); }

    // A value as any program may have written it: of any type and size.
    void set(const wchar_t* name, DWORD type, const void* data, size_t size) const {
        RegSetValueExW(m_settings.get(), name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
    }

private:
    UniqueRegKey m_root;
    UniqueRegKey m_settings;
};

// A registered shim whose callbacks the test calls itself. It touches no port.
class ShimTest : public testing::Test {
protected:
    ShimTest() { host.registerWith(shim); }

    template <typename Record>
    int32_t call(int32_t (IQelApiCB::*callback)(const Record*), const std::type_identity_t<Record>& record) {
        return (static_cast<IQelApiCB&>(shim).*callback)(&record);
    }

    // The notices that one callback brings about, without its mirror.
    template <typename Record>
    std::vector<std::string> screensOf(int32_t (IQelApiCB::*callback)(const Record*),
                                       const std::type_identity_t<Record>& record) {
        host.take();
        call(callback, record);
        return host.takeScreens();
    }

    std::vector<std::string> status(const StepStatusMsg& record) {
        return screensOf(&IQelApiCB::StatusNotification, record);
    }

    std::vector<std::string> layout() { return screensOf(&IQelApiCB::ProfileChangeNotification, {{9}}); }

    void offerRescan() { config.set("<EnableRescanButton>1</EnableRescanButton>"); }

    ConfigFile config;
    LogCapture log;
    FakeHost host;
    CQelApiShim shim;
};

// The same shim, started and connected to an agent.
class StartedShimTest : public ShimTest {
protected:
    void start(uint32_t launchMode = kLaunchModeAgent) {
        agent.emplace(agentPortFor(launchMode));
        shim.SetLaunchMode(launchMode);
        ASSERT_EQ(shim.Start(), kResultOk);
        agent->accept();
        ASSERT_EQ(agent->nextPacket().type, MSG_US_NEW_CONNECTION);
    }

    ~StartedShimTest() override {
        host.onNotice = nullptr;
        shim.Unregister();
    }

    std::optional<FakeAgent> agent;
};
