#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "libcommon/scoped.h"
#include "shim_fixture.h"
#include "support/import_swap.h"
#include "support/list_ends.h"
#include "support/wait.h"

namespace {

using Lifecycle = StartedShimTest;

const std::string kStartMirror = mirror("eventlog", "<sendaction event='start'/>");
const std::string kStopMirror = mirror("eventlog", "<sendaction event='stop'/>");
const std::string kFailureTile = tile("Error", "[445]", "[446]");

TEST_F(Lifecycle, RegisteringChecksItsArgumentsAndResetsTheLaunchMode) {
    FakeHost other;
    EXPECT_EQ(other.registerWith(shim), -9);
    EXPECT_EQ(shim.Unregister(), 0);
    EXPECT_EQ(shim.Register(nullptr, 0, nullptr, nullptr), -6);
    EXPECT_EQ(shim.Register(nullptr, 0, &host, &host), -4);
    EXPECT_EQ(shim.Register("name", 0, &host, nullptr), -4);

    EXPECT_EQ(shim.Start(), -8);
    EXPECT_EQ(shim.Unregister(), 0);
    EXPECT_THAT(
        log.messages(RK_ERROR),
        ElementsAre("CQelApiShim::Start() Error:" + std::string(36, ' ') + "Called before Register().",
                    "CQelApiShim::Unregister() Error:" + std::string(24, ' ') + "Unexpected Unregister() call."));
    EXPECT_THAT(host.take(), IsEmpty());

    shim.SetLaunchMode(kLaunchModeWebAgent);
    EXPECT_EQ(host.registerWith(shim), 0);
    EXPECT_THAT(layout(), testing::AllOf(testing::SizeIs(5), testing::Each(Not(HasSubstr("quit_btn")))));
}

TEST_F(Lifecycle, ThePluginTellsWhatItIs) {
    EXPECT_TRUE(shim.SupportsInterface("com.tarvo.veltrapass.presentation", 0));
    EXPECT_FALSE(shim.SupportsInterface("com.tarvo.veltrapass.presentation.qel", 0));
    EXPECT_FALSE(shim.SupportsInterface(nullptr, 0));

    char buffer[38];
    uint32_t size = 37;
    EXPECT_EQ(shim.GetModuleId(buffer, &size), -3);
    EXPECT_EQ(size, 38u);
    EXPECT_EQ(shim.GetModuleId(buffer, &size), 0);
    EXPECT_STREQ(buffer, "com.tarvo.veltrapass.presentation.qel");
    EXPECT_EQ(shim.GetModuleName(buffer, &size), 0);
    EXPECT_STREQ(buffer, "[403]");
    EXPECT_EQ(shim.GetModuleName(nullptr, &size), -3);
    EXPECT_EQ(size, 6u);
    EXPECT_LT(shim.GetModuleId(buffer, nullptr), 0);

    uint8_t flag = 1;
    EXPECT_EQ(shim.ReservedCall2(0, 0, &flag, &size), -10);
    EXPECT_EQ(flag + size, 0u);
    EXPECT_EQ(shim.ReservedCall2(0, 0, nullptr, nullptr), -10);

    EXPECT_TRUE(shim.IsUiEnabled());
    config.set("<StealthMode>1</StealthMode>");
    EXPECT_FALSE(shim.IsUiEnabled());

    // A table that asks for room to spare and writes no terminator still gives the text alone; when it
    // then fails the copy, there is no text.
    struct Sparing final : HostStringTable {
        int32_t copied = 0;
        int calls = 0;
        int32_t GetString(uint32_t, char* text, uint32_t* room) override {
            ++calls;
            *room = 9;
            return text == nullptr ? -3 : (std::memcpy(text, "abc", 3), copied);
        }
    } sparing;
    shim.Unregister();
    ASSERT_EQ(shim.Register("test", FakeHost::kCookie, &host, &sparing), 0);
    size = sizeof buffer;
    EXPECT_EQ(shim.GetModuleName(buffer, &size), 0);
    EXPECT_STREQ(buffer, "abc");
    sparing.copied = -1;
    EXPECT_EQ(shim.GetModuleName(buffer, &size), 0);
    EXPECT_STREQ(buffer, "");

    // A host may free its table as soon as Unregister returns, and the name may be asked at any time.
    // The table would give "abc" again, so a name of its own would show that it is still asked.
    sparing.copied = 0;
    shim.Unregister();
    const int callsBefore = sparing.calls;
    EXPECT_EQ(shim.GetModuleName(nullptr, &size), -3);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(shim.GetModuleName(buffer, &size), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(sparing.calls, callsBefore);
}

TEST_F(Lifecycle, StartShowsTheLayoutAndStopDetaches) {
    start();
    EXPECT_THAT(host.take(), ElementsAre(HasSubstr("type='setup' T state='Neutral'"), HasSubstr("rem_close_btn"),
                                         HasSubstr("overview_stat"), HasSubstr("av_as_listbox"),
                                         tile("Neutral", "[443]", "[444]"), kStartMirror));

    // A second Start is refused on the screen too, but the connection goes on.
    EXPECT_EQ(shim.Start(), -10);
    EXPECT_EQ(lastOf(host.take()), kFailureTile);
    agent->send(MSG_SU_POPUP, popupRequest(0, "still there", {{1, "A"}}));
    EXPECT_TRUE(host.waitFor("qel_popup_header"));

    host.take();
    EXPECT_EQ(shim.Stop(0), 0);
    EXPECT_THAT(host.take(), ElementsAre(kStopMirror, FakeHost::kDetached));
    EXPECT_EQ(agent->readUntilClosed(), "");

    // The next Start has forgotten the popup. For the web agent only the failure offers more buttons.
    start(kLaunchModeWebAgent);
    EXPECT_THAT(host.take(), Contains(tile("Neutral", "[443]", "[444]")));
    EXPECT_THAT(screensOf(&IQelApiCB::PopupNotification, popupRequest(0, "new", {{1, "A"}})), testing::SizeIs(1));
    EXPECT_EQ(shim.Start(), -10);
    EXPECT_EQ(lastOf(host.take()), tile("Error", "[445]", "[446]",
                                        button("save_report_btn", "[487]", kOn) + button("quit_btn", "[485]", kOn)));
}

// While the agent stays away, the transport tries again every few seconds, but the host hears of each change
// once: the loss, the service that is not running, the timeout, and the service again. The minute passes only
// in the transport's pauses, which take no time.
TEST_F(Lifecycle, AnAgentThatStaysAwayIsShownOnceForEachChange) {
    start();
    std::atomic<int64_t> now = 0;
    const DWORD testThread = GetCurrentThreadId();
    const IMPORT_SWAP(_time64) clock{[&](auto) { return now / 1000; }};
    const IMPORT_SWAP(WaitForSingleObject) pauses{[&](HANDLE object, DWORD milliseconds) {
        const bool isPause = milliseconds != INFINITE && GetCurrentThreadId() != testThread;
        now += isPause ? milliseconds : 0;
        return IMPORT_SWAP(WaitForSingleObject)::real(object, isPause ? 0 : milliseconds);
    }};
    host.take();
    agent->stopListening();
    agent->drop();
    EXPECT_TRUE(waitUntil([&] { return now > 60'000; }));
    EXPECT_EQ(shim.Stop(0), 0);

    std::vector<std::string> failures;
    for (int change = 0; change < 4; ++change) {
        const std::vector<std::string> screens = lostAgent();
        failures.insert(failures.end(), screens.begin(), screens.end());
    }
    failures.push_back(FakeHost::kDetached);
    EXPECT_EQ(host.takeScreens(), failures);
    std::vector<std::string> changes;
    for (const LogRecord& record : log.records()) {
        if (record.function == "CQelApiShim::IpcNotification") {
            changes.push_back(record.message);
        }
    }
    EXPECT_THAT(changes, ElementsAre("IpcNotification: CONNECT", "IpcNotification: DISCONNECT",
                                     "IpcNotification: SERVICE UNAVAILABLE", "IpcNotification: TIMEOUT",
                                     "IpcNotification: SERVICE UNAVAILABLE"));
}

TEST_F(Lifecycle, StopWithoutStartOnlyWarns) {
    EXPECT_EQ(shim.Stop(0), 0);
    EXPECT_THAT(host.take(), ElementsAre(FakeHost::kDetached));
    EXPECT_THAT(log.messages(RK_WARN), ElementsAre("CQelApiShim::Stop() Warning:\t\t\t\t\t\t   Unexpected Stop() call "
                                                   "(api not attached).  Was Start() called?"));

    // Without a host there is nobody to tell.
    shim.Unregister();
    EXPECT_EQ(shim.Stop(0), 0);
    EXPECT_THAT(host.take(), IsEmpty());
}

TEST_F(Lifecycle, AStartThatFailsShowsItAndCanBeTriedAgain) {
    {
        const IMPORT_SWAP(CreateThread) noThreads{[](auto...) { return nullptr; }};
        EXPECT_EQ(shim.Start(), -1);
    }
    EXPECT_EQ(lastOf(host.take()), kFailureTile);
    EXPECT_TRUE(log.has(RK_ERROR, "Failed to start QELAPI plugin."));
    EXPECT_EQ(shim.EventNotification(pressOn("help_tile_btn").c_str()), -6);
    // Nothing of the failed start is left to stop.
    EXPECT_EQ(shim.Stop(0), 0);
    EXPECT_THAT(host.take(), ElementsAre(FakeHost::kDetached));

    // An admission API that cannot set up the log refuses its callbacks. In the web agent's mode it could
    // still be started, and the start must fail before that.
    rk_log_free();
    shim.SetLaunchMode(kLaunchModeWebAgent);
    {
        const IMPORT_SWAP(CreateMutexW) noLog{[](auto...) { return nullptr; }};
        EXPECT_EQ(shim.Start(), -1);
    }
    EXPECT_EQ(lastOf(host.take()), tile("Error", "[445]", "[446]",
                                        button("save_report_btn", "[487]", kOn) + button("quit_btn", "[485]", kOn)));
    start();
}

TEST_F(Lifecycle, AStoppedPluginDoesNotDisturbTheOneThatRuns) {
    FakeHost otherHost;
    auto other = std::make_unique<CQelApiShim>();
    otherHost.registerWith(*other);
    EXPECT_EQ(other->Start(), 0);
    EXPECT_EQ(shim.Start(), -1);
    other->Stop(0);

    start();
    other.reset();
    agent->send(MSG_SU_NOTIFICATION_WINDOW, "show");
    EXPECT_TRUE(host.waitFor(window("show='true'")));
}

TEST_F(Lifecycle, NoExceptionReachesTheHostAndStopStillStops) {
    enum class Failure { None, Unknown, NoMemory };
    std::atomic<Failure> failing = Failure::Unknown;
    host.onNotice = [&](const std::string& notice) {
        if (notice == FakeHost::kDetached) {
            return;
        }
        if (failing == Failure::Unknown) {
            throw 1;
        }
        if (failing == Failure::NoMemory) {
            throw std::bad_alloc{};
        }
    };
    EXPECT_EQ(shim.Start(), -1);
    failing = Failure::None;
    start();

    failing = Failure::NoMemory;
    EXPECT_EQ(shim.EventNotification(pressOn("help_tile_btn").c_str()), -1);
    EXPECT_EQ(shim.Stop(0), 0);
    EXPECT_EQ(agent->readUntilClosed(), "");
    EXPECT_THAT(
        log.records(),
        testing::IsSupersetOf<LogRecord>({
            {RK_ERROR, "qelshim", "CQelApiShim::Start", "Abandoned after an unknown exception"},
            {RK_ERROR, "qelshim", "CQelApiShim::EventNotification", "Abandoned after an exception: std::bad_alloc"},
        }));
}

TEST_F(Lifecycle, StopFromInsideANoticeEndsThatCallbackToo) {
    host.onNotice = [this](const std::string& notice) {
        if (notice.find("statusnotification") != std::string::npos) {
            EXPECT_EQ(shim.Stop(0), 0);
        }
    };
    start();
    agent->send(MSG_SU_STEP_STATUS, StepStatusMsg{});
    ASSERT_TRUE(host.waitFor(FakeHost::kDetached));

    // This waits for the callback to end.
    shim.EventNotification("");
    EXPECT_EQ(lastOf(host.take()), FakeHost::kDetached);
    start();
}

TEST_F(Lifecycle, EveryWayOfStoppingReturnsDuringAFloodAndEndsTheCallbacks) {
    agent.emplace(agentPortFor(kLaunchModeAgent));
    for (int round = 0; round < 60; ++round) {
        auto plugin = std::make_unique<CQelApiShim>();
        host.registerWith(*plugin);
        ASSERT_EQ(plugin->Start(), 0);
        agent->accept();
        std::jthread flood{[this] { EXPECT_ANY_THROW(for (;;) agent->send(MSG_SU_STEP_STATUS, StepStatusMsg{})); }};
        ASSERT_TRUE(host.waitFor("statusnotification"));

        if (round % 3 == 0) {
            plugin->Stop(0);
        } else if (round % 3 == 1) {
            plugin->Unregister();
        } else {
            plugin.reset();
        }
        EXPECT_EQ(lastOf(host.take()), round % 3 == 2 ? kStopMirror : FakeHost::kDetached);
        flood.join();
        EXPECT_THAT(host.take(), IsEmpty());
    }
}

// The current user's registry is an empty one for the length of a test.
class Accessibility : public StartedShimTest {
protected:
    void choose(DWORD value) const { m_settings.setNumber(L"Accessibility", value); }

    void store(const wchar_t* name, DWORD type, const void* data, size_t size) const {
        m_settings.set(name, type, data, size);
    }

    bool startsEnabled() {
        log.clear();
        start();
        shim.Stop(0);
        return log.has(RK_INFO, "Accessiblity mode is enabled");
    }

private:
    const ShimSettings m_settings;
    // Windows opens a key with no options but REG_OPTION_OPEN_LINK; Wine takes any.
    const IMPORT_SWAP(RegOpenKeyExW) m_documentedOpen{[](HKEY key, const wchar_t* name, DWORD options, auto... rest) {
        return (options & ~DWORD{REG_OPTION_OPEN_LINK}) != 0
                   ? LSTATUS{ERROR_INVALID_PARAMETER}
                   : IMPORT_SWAP(RegOpenKeyExW)::real(key, name, options, rest...);
    }};
};

TEST_F(Accessibility, TheNumberDecidesAndOtherwiseARunningProgram) {
    const auto name = [this](std::wstring_view program, DWORD type) {
        store(L"AccessibilityProcess", type, program.data(), (program.size() + 1) * sizeof(wchar_t));
    };
    EXPECT_FALSE(startsEnabled());
    // A choice that is not a number is no choice, and leaves it to the program.
    store(L"Accessibility", REG_SZ, L"1", sizeof L"1");
    EXPECT_FALSE(startsEnabled());
    name(L"SHIM_STARTED_TESTS.EXE", REG_SZ);
    EXPECT_FALSE(startsEnabled());
    name(L"shim_started_tests.exe", REG_BINARY);
    EXPECT_FALSE(startsEnabled());
    name(std::wstring(MAX_PATH, L'x'), REG_SZ);
    EXPECT_FALSE(startsEnabled());
    // A stray byte after the terminator makes the text no text.
    const std::wstring oddly = std::wstring{L"shim_started_tests.exe"} + L'\0' + L'x';
    store(L"AccessibilityProcess", REG_SZ, oddly.data(), (oddly.size() - 1) * sizeof(wchar_t) + 1);
    EXPECT_FALSE(startsEnabled());
    {
        // Nor is a text that the registry hands back without its terminator, whatever follows it in the buffer.
        // As Windows does, the registry writes no more than the size that it is given, and a buffer too small
        // for the value gets ERROR_MORE_DATA and the size needed.
        const IMPORT_SWAP(RegQueryValueExW)
            unterminated{[&](HKEY key, const wchar_t* value, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) {
                if (std::wstring_view{value} != L"AccessibilityProcess") {
                    return IMPORT_SWAP(RegQueryValueExW)::real(key, value, reserved, type, data, size);
                }
                const auto stored = static_cast<DWORD>((oddly.size() - 2) * sizeof(wchar_t));
                *type = REG_SZ;
                if (data == nullptr || *size < stored) {
                    const LSTATUS status = data == nullptr ? ERROR_SUCCESS : ERROR_MORE_DATA;
                    *size = stored;
                    return status;
                }
                std::memcpy(data, oddly.data(), std::min<size_t>(*size, oddly.size() * sizeof(wchar_t)));
                *size = stored;
                return LSTATUS{ERROR_SUCCESS};
            }};
        EXPECT_FALSE(startsEnabled());
    }
    name(L"shim_started_tests.exe", REG_EXPAND_SZ);
    EXPECT_TRUE(startsEnabled());
    choose(0);
    EXPECT_FALSE(startsEnabled());
}

TEST_F(Accessibility, AProcessListThatCannotBeReadLeavesItOff) {
    const std::wstring program = L"shim_started_tests.exe";
    store(L"AccessibilityProcess", REG_SZ, program.c_str(), (program.size() + 1) * sizeof(wchar_t));
    {
        const IMPORT_SWAP(CreateToolhelp32Snapshot) noSnapshot{[](auto...) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return INVALID_HANDLE_VALUE;
        }};
        EXPECT_FALSE(startsEnabled());
        EXPECT_TRUE(log.has(RK_ERROR, "CreateToolhelp32Snapshot"));
    }
    {
        const IMPORT_SWAP(Process32FirstW) noFirst{[](auto...) {
            SetLastError(ERROR_NO_MORE_FILES);
            return FALSE;
        }};
        EXPECT_FALSE(startsEnabled());
        EXPECT_TRUE(log.has(RK_ERROR, "Process32First"));
    }
    EXPECT_TRUE(startsEnabled());
}

TEST_F(Accessibility, ResultsAreAnnouncedAndTheFocusIsHandedBack) {
    choose(2);
    start();
    host.take();
    call(&IQelApiCB::StatusNotification,
         {.Status = 4, .Compliant = 2, .StepNumber = -1, .Description1 = "is [455].", .Description2 = "Fine"});
    const std::vector<std::string> notices = host.take();
    ASSERT_EQ(notices.size(), 8u);
    EXPECT_EQ(notices[1], mirror("apilog",
                                 "<popupnotification style='2' step='-1' buttonCount='1' text='[403]: is [455].Fine'/>"
                                 "<button id='-1' text='[285]'/>"));
    EXPECT_EQ(notices[2], popup("id='2' type='info'", "<title value='[5]'/><text value='[403]: is [455].Fine'/>"));
    EXPECT_EQ(notices[3], window("show='false'"));
    EXPECT_EQ(notices[4], update("<application show='true'/>"));

    EXPECT_THAT(status({.Status = 4, .Compliant = 1, .Description1 = "other"}), Not(Contains(HasSubstr("'info'"))));
    EXPECT_THAT(screensOf(&IQelApiCB::ShowNotificationWindow, "x"),
                ElementsAre(window("show='true' accessibility='true'")));
    call(&IQelApiCB::SetNotificationData, {});
    host.take();
    EXPECT_EQ(shim.EventNotification(pressOn("rem_hide_btn").c_str()), 0);
    EXPECT_THAT(host.takeScreens(), ElementsAre(window("minimize='true'"), update("<application show='true'/>")));
}

TEST_F(Accessibility, OnlyAResultThatNamesItselfIsAnnounced) {
    choose(1);
    start();
    const auto announced = [this](int32_t number, int32_t compliant, const std::string& first) {
        const std::vector<std::string> notices =
            status({.Status = number, .Compliant = compliant, .StepNumber = 0, .Description1 = first});
        return std::ranges::count(
            notices, popup("id='2' type='info'", "<title value='[5]'/><text value='[403]: " + first + "'/>"));
    };
    const std::tuple<int32_t, int32_t, const char*, int> cases[] = {
        {4, 2, "is [455].", 1}, {4, 1, "is [456].", 1}, {4, 2, "[456]", 1}, {4, 1, "x[455]", 1}, {4, 2, "is 455", 0},
        {4, 0, "[455]", 0},     {4, 3, "[455]", 0},     {5, 2, "[455]", 0}, {3, 1, "[456]", 0},
    };
    for (const auto& [number, compliant, first, count] : cases) {
        EXPECT_EQ(announced(number, compliant, first), count) << number << " " << compliant << " " << first;
    }
    host.texts[455] = "Good";
    EXPECT_EQ(announced(4, 2, "good"), 0);
    EXPECT_EQ(announced(4, 2, "Good"), 1);
    host.texts[456] = "";
    EXPECT_EQ(announced(4, 1, "anything"), 1);
}

}  // namespace
