#include "qelshim/agent/ipcwrap.h"

#include <gmock/gmock.h>

#include <winsvc.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <thread>

#include "support/bytes.h"
#include "support/fake_agent.h"
#include "support/log_capture.h"
#include "support/no_blocks.h"
#include "support/open_handles.h"
#include "support/wait.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using Calls = std::vector<std::string>;

// Notes an event as its name and a message as "type:payload".
class Observer final : public IpcWrap::IObserver {
public:
    // Runs in the handler, after the call has been noted. To be set while the transport is stopped.
    std::function<void(const std::string& call)> react = [](const std::string&) {};

    void MessageHandler(const IpcMessage* message) override {
        note(std::to_string(message->type) + ':' + message->payload);
    }

    void EventHandler(IpcEventCode code) override {
        const char* const names[] = {"none", "connect", "disconnect", "timeout", "launch failed", "no service"};
        note(names[static_cast<int>(code)]);
    }

    // Takes all the calls noted so far, once there are at least that many.
    Calls take(size_t atLeast = 0) {
        EXPECT_TRUE(waitUntil([&] {
            const std::lock_guard lock{m_mutex};
            return m_calls.size() >= atLeast;
        }));
        const std::lock_guard lock{m_mutex};
        return std::exchange(m_calls, {});
    }

private:
    void note(const std::string& call) {
        {
            const std::lock_guard lock{m_mutex};
            m_calls.push_back(call);
        }
        react(call);
    }

    std::mutex m_mutex;
    Calls m_calls;
};

class Transport : public testing::Test {
protected:
    void start() { ASSERT_TRUE(transport.Start(&observer, agent.port())); }

    void connect() {
        start();
        agent.accept();
        ASSERT_THAT(observer.take(1), ElementsAre("connect"));
    }

    void expectReconnection() {
        agent.accept();
        agent.send(1, "again");
        EXPECT_THAT(observer.take(3), ElementsAre("disconnect", "connect", "1:again"));
    }

    // For the end of a test whose import swaps must outlive the receive thread.
    auto stopAtScopeEnd() {
        return ScopeExit{[this] { transport.Stop(); }};
    }

    LogCapture log;
    FakeAgent agent;
    Observer observer;
    IpcWrap transport;
};

// The bytes that Winsock has handed to any thread of this program while it lives.
class ReceivedBytes {
public:
    size_t count() const { return m_count; }

private:
    std::atomic<size_t> m_count = 0;
    const IMPORT_SWAP(recv) m_counted{[this](auto... arguments) {
        const int count = IMPORT_SWAP(recv)::real(arguments...);
        m_count += std::max(count, 0);
        return count;
    }};
};

// No two stretches of it are alike, so a piece out of place shows.
std::string countingText(size_t size) {
    std::string text;
    for (int number = 0; text.size() < size; ++number) {
        text += std::to_string(number);
    }
    return text.substr(0, size);
}

// ---- Receiving

TEST_F(Transport, PacketsMayArriveAByteAtATimeOrSeveralAtOnce) {
    const std::string packets = bytes("0a000000 01020000 6869  08000000 07000000  09000000 ffffffff 21");
    const Calls expected{"513:hi", "7:", "4294967295:!"};
    const ReceivedBytes received;
    const auto stop = stopAtScopeEnd();
    connect();

    for (size_t sent = 0; sent < packets.size();) {
        agent.sendRaw(packets.substr(sent++, 1));
        ASSERT_TRUE(waitUntil([&] { return received.count() == sent; }));
    }
    EXPECT_EQ(observer.take(expected.size()), expected);

    // Enough of them that some lie across the end of any one read.
    std::string burst;
    Calls all;
    for (int round = 0; round < 2000; ++round) {
        burst += packets;
        all.insert(all.end(), expected.begin(), expected.end());
    }
    agent.sendRaw(burst);
    EXPECT_EQ(observer.take(all.size()), all);
}

TEST_F(Transport, TheLargestPacketIsDelivered) {
    connect();
    const std::string payload = countingText(0x500000 - 8);
    agent.sendRaw(bytes("00005000 01000000") + payload + bytes("08000000 02000000"));
    EXPECT_TRUE(observer.take(2) == (Calls{"1:" + payload, "2:"}));
}

TEST_F(Transport, ABadLengthDropsTheConnectionWithAllThatFollowedIt) {
    connect();
    const std::pair<const char*, std::string> cases[] = {
        {"00000000", "0"}, {"07000000", "7"}, {"01005000", "5242881"}, {"f8ffffff", "-8"}};
    for (const auto& [length, logged] : cases) {
        log.clear();
        agent.sendRaw(bytes(length) + bytes("08000000 09000000"));
        EXPECT_EQ(agent.readUntilClosed(), "");
        expectReconnection();
        EXPECT_THAT(log.records(),
                    testing::IsSupersetOf<LogRecord>({
                        {RK_ERROR, "ipcwrap", "IpcWrap::_recv", "malformed ipc packet: length(" + logged + ")"},
                        {RK_ERROR, "ipcwrap", "IpcWrap::_recvThread", "_recv returned: -3 - Invalid Parameter"},
                    }));
    }
}

TEST_F(Transport, APacketThatTheAgentBreaksOffIsNotDelivered) {
    connect();
    const std::pair<const char*, std::string> cases[] = {
        {"", "length"}, {"0a00", "length"}, {"0a000000 01", "data"}, {"0a000000 01000000 68", "data"}};
    for (const auto& [sent, part] : cases) {
        log.clear();
        agent.sendRaw(bytes(sent));
        expectReconnection();
        EXPECT_THAT(log.messages(RK_ERROR), ElementsAre("Failed to read packet " + part + ": -6 - Connection Aborted",
                                                        "_recv returned: -6 - Connection Aborted"));
    }
}

TEST_F(Transport, ACloseRightBehindTheLastPacketLosesNeither) {
    connect();
    for (int round = 0; round < 50; ++round) {
        agent.send(1, "bye");
        agent.accept();
        ASSERT_THAT(observer.take(3), ElementsAre("1:bye", "disconnect", "connect"));
    }
}

TEST_F(Transport, WhatAHandlerThrowsCostsOnlyThatCall) {
    observer.react = [](const std::string& call) {
        if (call == "1:") {
            throw std::bad_alloc{};
        }
        throw 1;
    };
    connect();
    agent.send(1);
    agent.send(2);
    EXPECT_THAT(observer.take(2), ElementsAre("1:", "2:"));
    EXPECT_TRUE(log.has(RK_ERROR, "bad_alloc"));
}

TEST_F(Transport, WithoutAnObserverPacketsAndEventsGoNowhere) {
    const std::string packet = bytes("0a000000 01000000 6869");
    const ReceivedBytes received;
    const auto stop = stopAtScopeEnd();
    ASSERT_TRUE(transport.Start(nullptr, agent.port()));
    agent.accept();
    agent.sendRaw(packet);
    ASSERT_TRUE(waitUntil([&] { return received.count() == packet.size(); }));
    EXPECT_TRUE(transport.Send({2, "here"}));
    EXPECT_EQ(agent.nextPacket(), (AgentPacket{2, "here"}));
}

TEST_F(Transport, APacketThatThereIsNoMemoryForCostsTheConnection) {
    const RefusedBlocks scarce{
        [](checked_heap::Request request, size_t size) { return isPlainBlock(request) && size > 0x400000; }};
    const auto stop = stopAtScopeEnd();
    connect();
    agent.sendRaw(bytes("00005000"));
    agent.readUntilClosed();
    expectReconnection();
    EXPECT_TRUE(log.has(RK_ERROR, "_recv returned: -12 - No Memory"));
}

// ---- Connecting

// Time passes only in the transport's pauses, and those take none.
class TransportWithoutAgent : public Transport {
protected:
    TransportWithoutAgent() { agent.stopListening(); }
    ~TransportWithoutAgent() override { transport.Stop(); }

    // Each event with the time at which it came, after a minute has passed.
    Calls eventsOfTheFirstMinute() {
        Calls events;
        observer.react = [&](const std::string& call) { events.push_back(call + " at " + std::to_string(now)); };
        start();
        EXPECT_TRUE(waitUntil([&] { return now > 60'000; }));
        transport.Stop();
        return events;
    }

    const DWORD testThread = GetCurrentThreadId();
    std::atomic<int64_t> now = 0;
    const IMPORT_SWAP(_time64) clock{[this](auto) { return now / 1000; }};
    const IMPORT_SWAP(WaitForSingleObject) pauses{[this](HANDLE object, DWORD milliseconds) {
        const bool isPause = milliseconds != INFINITE && GetCurrentThreadId() != testThread;
        now += isPause ? milliseconds : 0;
        return IMPORT_SWAP(WaitForSingleObject)::real(object, isPause ? 0 : milliseconds);
    }};
};

TEST_F(TransportWithoutAgent, AStoppedServiceIsReportedBeforeAndAfterTheTimeout) {
    // The cycle that ends at 10.2 seconds is not more than ten whole seconds in.
    EXPECT_THAT(eventsOfTheFirstMinute(), ElementsAre("no service at 300", "timeout at 13500", "no service at 16800"));
    EXPECT_THAT(log.records(),
                Contains(LogRecord{RK_DEBUG, "ipcwrap", "IpcWrap::_recvThread",
                                   "socket_connect returned: -8 - Connection refused, m_bConnected(False)"}));
}

TEST_F(TransportWithoutAgent, WithTheServiceRunningThereIsOnlyTheTimeout) {
    const IMPORT_SWAP(OpenServiceA) anyService{[](SC_HANDLE manager, const char* name, DWORD access) {
        EXPECT_STREQ(name, "vtzemagent");
        return IMPORT_SWAP(OpenServiceA)::real(manager, "PlugPlay", access);
    }};
    const IMPORT_SWAP(QueryServiceStatus) running{[](SC_HANDLE, SERVICE_STATUS* status) {
        status->dwCurrentState = SERVICE_RUNNING;
        return TRUE;
    }};
    EXPECT_THAT(eventsOfTheFirstMinute(), ElementsAre("timeout at 13500"));
}

TEST_F(TransportWithoutAgent, AnAttemptWithoutASocketOrItsEventIsNotFollowedByAPause) {
    const auto expectNoPauses = [this](const std::string& failure) {
        EXPECT_THAT(eventsOfTheFirstMinute(),
                    ElementsAre("no service at 0", "timeout at 12000", "no service at 15000"));
        EXPECT_TRUE(log.has(RK_ERROR, "Failed to create socket: " + failure));
        now = 0;
        log.clear();
    };
    {
        const IMPORT_SWAP(socket) noSockets{[](auto...) {
            WSASetLastError(WSAEACCES);
            return INVALID_SOCKET;
        }};
        expectNoPauses("-4 - Access Denied");
    }
    // The receive thread asks for the event of each socket; Start asked for the thread's own.
    const IMPORT_SWAP(CreateEventW) noEvents{[this](auto... arguments) {
        return GetCurrentThreadId() == testThread ? IMPORT_SWAP(CreateEventW)::real(arguments...) : nullptr;
    }};
    expectNoPauses("-12 - No Memory");
}

TEST_F(TransportWithoutAgent, AWinsockCallThatFailsCostsOnlyItsAttempt) {
    // In turns, an attempt cannot watch its socket, or cannot read how its connect ended.
    const auto fail = [] {
        WSASetLastError(WSAENETDOWN);
        return SOCKET_ERROR;
    };
    std::atomic<int> watches = 0;
    const IMPORT_SWAP(WSAEventSelect) unwatched{[&](SOCKET socket, WSAEVENT event, long networkEvents) {
        return watches++ % 2 == 0 ? fail() : IMPORT_SWAP(WSAEventSelect)::real(socket, event, networkEvents);
    }};
    const IMPORT_SWAP(WSAEnumNetworkEvents) unread{[&](auto...) { return fail(); }};
    EXPECT_THAT(eventsOfTheFirstMinute(), ElementsAre("no service at 300", "timeout at 13500", "no service at 16800"));
    // The last attempt may be one that the stop has ended.
    const std::vector<std::string> attempts = log.messages(RK_DEBUG);
    EXPECT_GE(std::ranges::count(attempts, "socket_connect returned: -9 - Host unreachable, m_bConnected(False)"), 6);
    EXPECT_THAT(attempts, Not(Contains(HasSubstr("refused"))));
}

TEST_F(TransportWithoutAgent, AnAgentThatComesLateIsFoundAndItsLossStartsANewPeriod) {
    start();
    EXPECT_THAT(observer.take(3), ElementsAre("no service", "timeout", "no service"));
    {
        FakeAgent late{agent.port()};
        late.accept();
        EXPECT_THAT(observer.take(1), ElementsAre("connect"));
    }
    EXPECT_THAT(observer.take(4), ElementsAre("disconnect", "no service", "timeout", "no service"));
}

// ---- Sending

TEST_F(Transport, SendsOnlyWhileThereIsASocket) {
    EXPECT_FALSE(transport.Send({1, "early"}));
    connect();
    EXPECT_TRUE(transport.Send({0x09240065, "hi"}));
    EXPECT_TRUE(transport.Send({7, ""}));
    transport.Stop();
    EXPECT_FALSE(transport.Send({1, "late"}));

    EXPECT_EQ(agent.readUntilClosed(), bytes("0a000000 65002409 6869  08000000 07000000"));
    EXPECT_THAT(observer.take(), IsEmpty());
    EXPECT_THAT(log.messages(RK_ERROR | RK_WARN), IsEmpty());
}

// Winsock's send, as a test dictates it for the transport. What the fake agent sends is not affected.
class TransportWithPoorSocket : public Transport {
protected:
    ~TransportWithPoorSocket() override { transport.Stop(); }

    static constexpr int kBytesPerCall = 3;
    std::atomic<int> callsThatSucceed = INT_MAX;
    std::atomic<int> errorThereafter = WSAENOBUFS;

    const IMPORT_SWAP(send) poorSend{[this](SOCKET socket, const char* data, int size, int flags) {
        sockaddr_in local{};
        int localSize = sizeof local;
        getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localSize);
        if (ntohs(local.sin_port) != agent.port()) {
            if (callsThatSucceed-- <= 0) {
                WSASetLastError(errorThereafter);
                return SOCKET_ERROR;
            }
            size = std::min(size, kBytesPerCall);
        }
        return IMPORT_SWAP(send)::real(socket, data, size, flags);
    }};
};

TEST_F(TransportWithPoorSocket, ShortSendsAreFinishedAndThoseOfTwoThreadsDoNotMix) {
    connect();
    constexpr int kEach = 50;
    const auto sendAll = [&](uint32_t type) {
        for (int number = 0; number < kEach; ++number) {
            EXPECT_TRUE(transport.Send({type, std::to_string(number)}));
        }
    };
    const std::jthread senders[] = {std::jthread{sendAll, 0}, std::jthread{sendAll, 1}};
    int next[] = {0, 0};
    for (int count = 0; count < 2 * kEach; ++count) {
        const AgentPacket packet = agent.nextPacket();
        ASSERT_LT(packet.type, 2u);
        ASSERT_EQ(packet.body, std::to_string(next[packet.type]++));
    }
}

TEST_F(TransportWithPoorSocket, AFailedSendCostsTheConnectionOnlyWhenAPartWentOut) {
    connect();
    callsThatSucceed = 0;
    EXPECT_FALSE(transport.Send({1, "none"}));
    EXPECT_THAT(log.records(), Contains(LogRecord{RK_WARN, "ipcwrap", "IpcWrap::Send",
                                                  "socket_send returned: -1 - Generic Error, expected 12"}));
    callsThatSucceed = 1;
    EXPECT_FALSE(transport.Send({2, "part"}));
    callsThatSucceed = INT_MAX;
    transport.Send({3, "never behind half a packet"});

    EXPECT_EQ(agent.readUntilClosed(), bytes("0c0000"));
    expectReconnection();
}

TEST_F(TransportWithPoorSocket, StopEndsASendThatIsWaiting) {
    connect();
    callsThatSucceed = 0;
    errorThereafter = WSAEWOULDBLOCK;
    auto sent = std::async(std::launch::async, [&] { return transport.Send({1, ""}); });
    ASSERT_TRUE(waitUntil([&] { return callsThatSucceed < 0; }));

    transport.Stop();
    EXPECT_FALSE(sent.get());
    EXPECT_THAT(log.messages(RK_WARN), ElementsAre("socket_send returned: -7 - Interrupted, expected 8"));
    EXPECT_THAT(observer.take(), IsEmpty());
}

TEST_F(Transport, AnAgentThatNoLongerReadsIsGivenUp) {
    connect();
    const IpcMessage large{1, std::string(1 << 20, 'x')};
    ASSERT_TRUE(waitUntil([&] { return !transport.Send(large); }));
    EXPECT_TRUE(log.has(RK_WARN, "socket_send returned: -11 - Try again, expected 1048584"));
    ASSERT_THAT(observer.take(2), ElementsAre("disconnect", "connect"));

    agent.accept();
    EXPECT_TRUE(transport.Send({2, "fresh"}));
    EXPECT_EQ(agent.nextPacket(), (AgentPacket{2, "fresh"}));
}

// ---- Starting and stopping

TEST_F(Transport, ARefusedStartAndAStrangersStopChangeNothing) {
    connect();
    Observer stranger;
    EXPECT_FALSE(transport.Start(&stranger, FakeAgent{}.port()));
    transport.StopFor(&stranger);
    expectReconnection();

    transport.StopFor(&observer);
    EXPECT_EQ(agent.readUntilClosed(), "");
    EXPECT_THAT(stranger.take(), IsEmpty());
}

TEST_F(Transport, StopEndsAConnectThatGetsNoAnswer) {
    std::atomic<bool> connecting = false;
    const IMPORT_SWAP(connect) unanswered{[&](auto...) {
        connecting = true;
        WSASetLastError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
    }};
    start();
    EXPECT_TRUE(waitUntil([&] { return connecting.load(); }));

    // A send neither waits for the connect nor disturbs it.
    EXPECT_FALSE(transport.Send({1, ""}));
    EXPECT_THAT(log.messages(RK_WARN), ElementsAre("socket_send returned: -6 - Connection Aborted, expected 8"));
    transport.Stop();
    EXPECT_THAT(observer.take(), IsEmpty());
}

TEST_F(Transport, StopEndsThePauseBetweenCycles) {
    agent.stopListening();
    std::atomic<bool> pausing = false;
    const IMPORT_SWAP(WaitForSingleObject) endlessPause{[&](HANDLE object, DWORD milliseconds) {
        const bool isLong = milliseconds == 3000;
        pausing = pausing || isLong;
        return IMPORT_SWAP(WaitForSingleObject)::real(object, isLong ? INFINITE : milliseconds);
    }};
    start();
    EXPECT_TRUE(waitUntil([&] { return pausing.load(); }));
    transport.Stop();
}

TEST_F(Transport, AHandlerMayStopAndNoCallFollows) {
    observer.react = [&](const std::string& call) {
        if (call == "1:") {
            transport.Stop();
            EXPECT_FALSE(transport.Send({1, ""}));
            EXPECT_FALSE(transport.Start(&observer, agent.port()));
        }
    };
    for (int round = 0; round < 2; ++round) {
        connect();
        agent.sendRaw(bytes("08000000 01000000  08000000 02000000"));
        EXPECT_EQ(agent.readUntilClosed(), "");
        EXPECT_THAT(observer.take(), ElementsAre("1:"));
    }
}

TEST_F(Transport, EveryStopWaitsForTheHandlerWhileAStartDoesNot) {
    std::atomic<bool> mayReturn = false;
    std::atomic<bool> returned = false;
    observer.react = [&](const std::string&) {
        EXPECT_TRUE(waitUntil([&] { return mayReturn.load(); }));
        transport.Stop();
        returned = true;
    };
    connect();

    std::atomic<int> waiting = 0;
    const IMPORT_SWAP(WaitForSingleObject) joins{[&](HANDLE object, DWORD milliseconds) {
        waiting += GetThreadId(object) != 0;
        return IMPORT_SWAP(WaitForSingleObject)::real(object, milliseconds);
    }};
    const auto stop = [&] {
        transport.Stop();
        EXPECT_TRUE(returned);
    };
    const std::jthread stoppers[] = {std::jthread{stop}, std::jthread{stop}};
    EXPECT_TRUE(waitUntil([&] { return waiting == 2; }));
    EXPECT_FALSE(transport.Start(&observer, agent.port()));
    mayReturn = true;
}

TEST_F(Transport, RoundsOfStartAndStopLeaveNothingBehind) {
    std::atomic<int> winsockUsers = 0;
    const IMPORT_SWAP(WSAStartup) startups{[&](auto... arguments) {
        ++winsockUsers;
        return IMPORT_SWAP(WSAStartup)::real(arguments...);
    }};
    const IMPORT_SWAP(WSACleanup) cleanups{[&] {
        --winsockUsers;
        return IMPORT_SWAP(WSACleanup)::real();
    }};
    const auto round = [&] {
        connect();
        transport.Stop();
        agent.drop();

        // This Stop races with the first attempt.
        const FakeAgent other;
        EXPECT_TRUE(transport.Start(nullptr, other.port()));
        transport.Stop();

        const IMPORT_SWAP(CreateThread) noThreads{[](auto...) { return nullptr; }};
        EXPECT_FALSE(transport.Start(&observer, agent.port()));
    };
    EXPECT_EQ(handlesLostBy(round), 0);
    EXPECT_EQ(winsockUsers, 0);
}

TEST_F(Transport, AStartThatLacksWinsockEventsOrAHoldOnItsModuleFailsAndCanBeRepeated) {
    {
        const IMPORT_SWAP(WSAStartup) noWinsock{[](auto...) { return WSASYSNOTREADY; }};
        EXPECT_FALSE(transport.Start(&observer, agent.port()));
        EXPECT_THAT(log.messages(RK_ERROR), ElementsAre("Failed to initialize socket library: -1 - Generic Error"));
    }
    {
        const IMPORT_SWAP(CreateEventW) noEvents{[](auto...) { return nullptr; }};
        EXPECT_FALSE(transport.Start(&observer, agent.port()));
    }
    {
        const IMPORT_SWAP(GetModuleHandleExW) unheld{[](auto...) { return FALSE; }};
        EXPECT_FALSE(transport.Start(&observer, agent.port()));
    }
    connect();
}

}  // namespace
