// Bad input and long runs.
#include <atomic>
#include <random>
#include <set>
#include <thread>

#include "careless_host.h"
#include "e2e_fixture.h"
#include "libcommon/ansi_text.h"
#include "support/crt_heap.h"
#include "support/open_handles.h"

namespace {

using Endurance = EndToEndTest;

// The type is not checked against the record: the caller pairs them, or passes 0 when it needs
// only the size of the body.
template <typename Record>
AgentPacket packet(uint32_t type, const Record& record) {
    AgentPacket encoded{type, ""};
    record.Encode(&encoded.body);
    return encoded;
}

// The two packets without a record carry an x because mutate() needs a body that is not empty.
std::vector<AgentPacket> oneOfEveryType() {
    const RequirementListMsg list{.TimeLimit = 9,
                                  .Items = {{.id = 1, .status = 1, .name = "a"}, {.id = 2, .enforce = 1}}};
    return {
        packet(MSG_SU_CERT_REQUEST, CertRequestMsg{1, 1, "server", "", {"old", "odd"}}),
        packet(MSG_SU_RMD_LIST, list),
        packet(MSG_SU_STEP_STATUS, StepStatusMsg{.Status = 1, .StepNumber = 1, .Description1 = "text"}),
        packet(MSG_SU_POPUP, PopupRequestMsg{0, 1, 0, 2, "text", {1, 2}, {"yes", "no"}}),
        packet(MSG_SU_AVASLIST, ProductListMsg{"4.3", {{.name = "product"}}}),
        packet(MSG_SU_PREF_LIST, PreferenceListMsg{{{0, "id", "text", 1, 0}}}),
        packet(MSG_SU_FULL_POSTURE_LIST, list),
        packet(MSG_SU_NOTIFICATION_DATA, NotificationDataMsg{"title", "what", "how", "go", "link"}),
        {MSG_SU_NOTIFICATION_WINDOW, "x"},
        {MSG_SU_CLOSE_POPUPS, "x"},
        packet(MSG_AU_PROFILE_CHANGED, ProfileStatusMsg{{11, 3}}),
    };
}

// The body must not be empty, since the position is a remainder by its size. A cut at position 0
// does leave it empty, so each body is mutated once and then sent.
void mutate(std::string& body, std::mt19937& random) {
    const size_t at = random() % body.size();
    switch (random() % 6) {
    case 0:
        body.resize(at);
        break;
    case 1:
        body.insert(at, 1, static_cast<char>(random()));
        break;
    case 2:
        // Near the end there are fewer than four bytes to replace, so the body grows: one byte
        // becomes four. As little-endian 32-bit integers the two patterns are -1 and the largest
        // positive number.
        body.replace(at, 4, bytes(random() % 2 != 0 ? "ffffffff" : "ffffff7f"));
        break;
    case 3:
        body[at] = static_cast<char>(random());
        break;
    default:
        // Small numbers are the styles, statuses and counts that mean something.
        body[at] = static_cast<char>(random() % 20);
    }
}

TEST_F(Endurance, MutatedPacketsOfEveryTypeLeaveItWorking) {
    start();
    // The fixed seed gives the same 2200 packets, 200 rounds of 11, on each run, so a failure can
    // be repeated.
    std::mt19937 random{2026};
    for (int round = 0; round < 200; ++round) {
        for (AgentPacket each : oneOfEveryType()) {
            mutate(each.body, random);
            agent->send(each.type, each.body);
        }
    }
    // A plug-in that hung or lost its place in the stream would not show this mark.
    ASSERT_TRUE(catchUp());
    EXPECT_FALSE(host.has("[445]")) << "the connection was dropped";
}

TEST_F(Endurance, TheLargestPacketIsShownWhole) {
    // The 8 bytes are the length and the type ahead of the body.
    constexpr size_t kLargestBody = 0x500000 - 8;
    RequirementListMsg list;
    list.Items.resize(113975);
    // The tag is still empty when the body is measured, and each x adds one byte, so the padding
    // brings the body to exactly 5242872 bytes.
    list.DomainTag.resize(kLargestBody - packet(0, list).body.size(), 'x');

    start();
    agent->send(MSG_SU_RMD_LIST, list);
    ASSERT_TRUE(catchUp());
    // Row ids count from 0 and labels from 1, so the last of the 113975 items has the id 113974.
    EXPECT_TRUE(host.has("<listrow id='113974'><listrowcolumn label='113975'/>"));
}

TEST_F(Endurance, AnAgentThatDiesAndReturnsIsHeardAgain) {
    start();
    for (int round = 0; round < 3; ++round) {
        host.take();
        // The length word announces 64 bytes, but only 9 are sent before the agent goes. They must
        // not be joined to what the next connection brings, or its packets would be misread.
        agent->sendRaw(bytes("40000000 64200904 48"));
        agent.reset();
        ASSERT_TRUE(host.waitFor("value='[445]'"));

        agent.emplace(agentPortFor(kLaunchModeAgent));
        acceptPlugin();
        ASSERT_TRUE(catchUp());
        EXPECT_EQ(plugin->EventNotification(pressOn("rem_done_btn").c_str()), 0);
        EXPECT_EQ(agent->nextPacket().type, MSG_US_ACTION);
    }
}

TEST_F(Endurance, ClicksFromTwoThreadsAmidPacketsArriveOnceEach) {
    constexpr int kClicks = 300;
    start();
    agent->send(MSG_SU_PREF_LIST, PreferenceListMsg{{{.ID = "p"}}});
    ASSERT_TRUE(catchUp());

    const auto click = [this](const std::string& thread) {
        for (int i = 0; i < kClicks; ++i) {
            const std::string control = "<checkbox id='" + thread + std::to_string(i) + "'/>";
            EXPECT_EQ(plugin->EventNotification(pressOn("p", control).c_str()), 0);
        }
    };
    // The threads send 600 different ids, a0 to a299 and b0 to b299, and 600 replies are read. A
    // click that arrived twice would take the place of another and leave the set short.
    std::set<std::string> heard;
    {
        const std::jthread first{click, "a"};
        const std::jthread second{click, "b"};
        const std::vector<AgentPacket> packets = oneOfEveryType();
        for (size_t i = 0; i < 2 * kClicks; ++i) {
            agent->send(packets[i % packets.size()].type, packets[i % packets.size()].body);
            PreferenceActionMsg action;
            EXPECT_EQ(action.Decode(agent->nextBody()), 0);
            heard.insert(action.ID);
        }
    }
    EXPECT_EQ(heard.size(), 2u * kClicks);
    ASSERT_TRUE(catchUp());
    plugin->Stop(0);
    // A reply beyond the 600 would still be waiting here.
    EXPECT_EQ(agent->readUntilClosed(), "");
}

// What a process can run out of.
struct Usage {
    int handles = countOpenHandles();
    // Minus the number of free slots, so that it rises with use: with 1000 free it is -1000, and
    // one leaked slot makes it -999.
    int threadSlots = 0;
    int64_t heapBytes = 0;

    Usage() {
        std::vector<DWORD> free;
        // The free slots are counted by taking them until none is left. They are given back right
        // after, as nothing else in the process can allocate one meanwhile.
        for (DWORD slot = TlsAlloc(); slot != TLS_OUT_OF_INDEXES; slot = TlsAlloc()) {
            free.push_back(slot);
        }
        threadSlots = -static_cast<int>(free.size());
        std::ranges::for_each(free, TlsFree);
        heapBytes = heapInUse();
    }
};

// Its process, or none when it cannot be started.
UniqueHandle startCarelessHost(const std::wstring& way) {
    // CreateProcessW may write to the command line, so it gets a buffer that can be changed and
    // not a literal.
    std::wstring command = L"careless_host.exe " + way;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        return UniqueHandle{};
    }
    // The caller receives only the process handle, so the thread's handle has to be closed here.
    CloseHandle(started.hThread);
    return UniqueHandle{started.hProcess};
}

// STILL_ACTIVE when the process does not end in time.
DWORD exitCodeOnceEnded(HANDLE process) {
    // STILL_ACTIVE is an ordinary number, 259, so a process that returned it would seem to run on.
    // careless_host returns 0 or 1 from main.
    DWORD exitCode = STILL_ACTIVE;
    EXPECT_TRUE(waitUntil([&] { return GetExitCodeProcess(process, &exitCode) && exitCode != STILL_ACTIVE; }));
    return exitCode;
}

// With a malformed event, so that the C++ runtime has an exception to handle too.
void loadRunAndUnload(FakeAgent& agent, uint32_t launchMode) {
    // The order of these locals matters: they go in reverse, so the plug-in is disposed of while
    // the host and the DLL are still there, also when an ASSERT returns early.
    const PluginDll dll;
    FakeHost host;
    const PluginDll::Owner plugin = dll.create();
    host.registerWith(*plugin);
    plugin->SetLaunchMode(launchMode);
    ASSERT_EQ(plugin->Start(), 0);
    agent.accept();
    agent.send(MSG_SU_STEP_STATUS, StepStatusMsg{.Status = 4, .Compliant = 2});
    ASSERT_TRUE(host.waitFor("state='Good'"));
    EXPECT_EQ(plugin->EventNotification("<"), -10);
    EXPECT_EQ(plugin->Stop(0), 0);
    agent.drop();
}

TEST(Unloading, TwoHundredRoundsLeaveNothingBehind) {
    constexpr int kRounds = 200;
    FakeAgent agent{agentPortFor(kLaunchModeAgent)};
    FakeAgent webAgent{agentPortFor(kLaunchModeWebAgent)};
    const auto run = [&](int rounds) {
        // One pass is two rounds, one for each launch mode, hence the step of 2.
        for (int round = 0; round < rounds && !testing::Test::HasFailure(); round += 2) {
            loadRunAndUnload(agent, kLaunchModeAgent);
            loadRunAndUnload(webAgent, kLaunchModeWebAgent);
        }
    };
    // As in a real host, its own library stays loaded, and so do the Windows libraries that it uses as well.
    const UniqueModule calderlib{LoadLibraryW(L"Calderlib.dll")};
    // What is set up once and then kept appears in these first rounds, ahead of the measure.
    run(4);
    // The DLL stays for the rest of the process: what its runtime keeps is then kept once, not once a load.
    const HMODULE kept = GetModuleHandleW(PluginDll::kName);
    EXPECT_NE(kept, nullptr);

    const Usage before;
    run(kRounds);
    const Usage after;
    EXPECT_EQ(GetModuleHandleW(PluginDll::kName), kept);
    EXPECT_LE(after.handles, before.handles);
    EXPECT_LE(after.threadSlots, before.threadSlots);
    // The limit for 200 rounds is 1600 bytes, so a leak of even 8 bytes a round fails.
    EXPECT_LT(after.heapBytes - before.heapBytes, kRounds * 8);
}

// The first load alone keeps the library, before any thread of its own could have held it, so that a load
// after the host has freed it finds it as it was. Only a process of its own has that first load.
TEST(Unloading, TheLibraryStaysAsItWasFromItsFirstLoad) {
    const UniqueHandle process = startCarelessHost(L"reload");
    ASSERT_TRUE(process);
    EXPECT_EQ(exitCodeOnceEnded(process.get()), 0u);
    // Ends a process that hung, so that it does not outlive the test; one that has ended is not
    // affected.
    TerminateProcess(process.get(), 1);
}

TEST(Unloading, TheMeasureSeesADeliberateLeak) {
    const Usage before;
    const UniqueHandle handle{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    // The temporary string is gone before the second measure, so the 5000 bytes counted are those
    // of the copy.
    const UniqueMallocBlock<char> block{_strdup(std::string(5000, 'x').c_str())};
    const DWORD slot = TlsAlloc();
    const Usage after;
    TlsFree(slot);
    EXPECT_EQ(after.handles, before.handles + 1);
    EXPECT_EQ(after.threadSlots, before.threadSlots + 1);
    EXPECT_GE(after.heapBytes, before.heapBytes + 5000);
}

TEST(Unloading, AHostThatNeverStopsThePluginStillExits) {
    FakeAgent agent{agentPortFor(kLaunchModeAgent)};
    // It must exist before the host starts, because the host only opens it by name. With manual
    // reset it stays signalled until it is looked at.
    const UniqueHandle stoppedLate{CreateEventW(nullptr, TRUE, FALSE, kStoppedLateEvent)};
    for (std::wstring way : {L"exit", L"unload", L"late"}) {
        SCOPED_TRACE(wideToAnsi(way.c_str()));
        const UniqueHandle process = startCarelessHost(way);
        ASSERT_TRUE(process);

        agent.accept();
        // Sends until the end of the process breaks the connection and send() throws.
        const std::jthread flood{[&] { EXPECT_ANY_THROW(for (;;) agent.send(MSG_SU_STEP_STATUS, StepStatusMsg{})); }};
        const DWORD exitCode = exitCodeOnceEnded(process.get());
        if (way == L"late") {
            // In this case careless_host returns 1 from main whatever happens, so only the event
            // tells of success. It is set before the process ends, so there is nothing left to
            // wait for.
            EXPECT_EQ(WaitForSingleObject(stoppedLate.get(), 0), WAIT_OBJECT_0);
        } else {
            EXPECT_EQ(exitCode, 0u);
        }
        // This has to come before flood is joined at the end of the round: a host that hung would
        // keep the connection open, and the join might never return.
        TerminateProcess(process.get(), 1);
    }
}

}  // namespace
