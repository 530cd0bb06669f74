#include "qelshim/agent/qelapi.h"

#include <gmock/gmock.h>

#include <memory>

#include "support/bytes.h"
#include "support/config_file.h"
#include "support/fake_agent.h"
#include "support/log_capture.h"
#include "support/print_record.h"
#include "support/program_folder.h"
#include "support/wait.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Pointee;
using testing::Return;

constexpr uint32_t kStepStatus = 0x04092064;
constexpr uint32_t kClosePopups = 0x0409206D;
constexpr uint32_t kNewConnection = 0x09040067;

class Callbacks : public IQelApiCB {
public:
    MOCK_METHOD(int32_t, StatusNotification, (const StepStatusMsg*), (override));
    MOCK_METHOD(int32_t, PopupNotification, (const PopupRequestMsg*), (override));
    MOCK_METHOD(int32_t, CertDlgNotification, (const CertRequestMsg*), (override));
    MOCK_METHOD(int32_t, PostureNotification, (const RequirementListMsg*), (override));
    MOCK_METHOD(int32_t, ReportNotification, (const RequirementListMsg*), (override));
    MOCK_METHOD(int32_t, AvAsListNotification, (const ProductListMsg*), (override));
    MOCK_METHOD(int32_t, PreferencesNotification, (const PreferenceListMsg*), (override));
    MOCK_METHOD(int32_t, ProfileChangeNotification, (const ProfileStatusMsg*), (override));
    MOCK_METHOD(int32_t, SetNotificationData, (const NotificationDataMsg*), (override));
    MOCK_METHOD(int32_t, ShowNotificationWindow, (const std::string*), (override));
    MOCK_METHOD(int32_t, CloseAllPopups, (), (override));
    MOCK_METHOD(int32_t, IpcNotification, (IpcEventCode), (override));
};

class AdmissionApi : public testing::Test {
protected:
    ~AdmissionApi() override { agentTransport().Stop(); }

    void connect(QelApi& client, FakeAgent& peer) {
        EXPECT_CALL(callbacks, IpcNotification(IpcEventCode::Connect)).WillOnce([&] { return ++connections, 0; });
        const int before = connections;
        ASSERT_EQ(client.Start(), 0);
        peer.accept();
        ASSERT_EQ(peer.nextPacket().type, kNewConnection);
        ASSERT_TRUE(waitUntil([&] { return connections > before; }));
    }

    void registerAndConnect() {
        ASSERT_EQ(api.Register(&callbacks), 0);
        connect(api, agent);
    }

    // Packets are handled in order, so after this one all the earlier ones are done.
    void expectOneMorePacketServed() {
        std::atomic<bool> served = false;
        EXPECT_CALL(callbacks, CloseAllPopups()).WillOnce([&] { return served = true; });
        agent.send(kClosePopups, "ignored");
        EXPECT_TRUE(waitUntil([&] { return served.load(); }));
    }

    ConfigFile config{"<LogTrace>1</LogTrace>"};
    LogCapture log;
    FakeAgent agent{60010};
    testing::StrictMock<Callbacks> callbacks;
    std::atomic<int> connections = 0;
    QelApi api;
};

TEST_F(AdmissionApi, EachMessageReachesItsCallback) {
    registerAndConnect();
    const CertRequestMsg cert{.ServerName = "server", .CertProblems = {"expired"}};
    const StepStatusMsg status{.Status = 3, .Description2 = "scanning"};
    const RequirementListMsg toRemediate{.TimeLimit = 60, .Items = {{.id = 1, .name = "firewall"}}};
    const PopupRequestMsg popup{.Text = "Restart?", .ButtonValues = {5}, .ButtonLabels = {"Yes"}};
    const ProductListMsg products{.products = {{.name = "scanner"}}};
    const PreferenceListMsg preferences{{{.ID = "block"}}};
    const RequirementListMsg report{.DomainTag = "report"};
    const NotificationDataMsg data{.m_strTitle = "title", .m_bServertrusted = true};
    const ProfileStatusMsg profile{{1, 0}};
    const std::string window = bytes("00 ff") + "<html>";

    const testing::InSequence inOrder;
    EXPECT_CALL(callbacks, CertDlgNotification(Pointee(cert)));
    EXPECT_CALL(callbacks, StatusNotification(Pointee(status))).WillOnce(Return(-1));
    EXPECT_CALL(callbacks, PostureNotification(Pointee(toRemediate)));
    EXPECT_CALL(callbacks, PopupNotification(Pointee(popup)));
    EXPECT_CALL(callbacks, AvAsListNotification(Pointee(products)));
    EXPECT_CALL(callbacks, PreferencesNotification(Pointee(preferences)));
    EXPECT_CALL(callbacks, ReportNotification(Pointee(report)));
    EXPECT_CALL(callbacks, ShowNotificationWindow(Pointee(window)));
    EXPECT_CALL(callbacks, ShowNotificationWindow(Pointee(IsEmpty())));
    EXPECT_CALL(callbacks, SetNotificationData(Pointee(data)));
    EXPECT_CALL(callbacks, ProfileChangeNotification(Pointee(profile)));
    agent.send(0x04090068, cert);
    agent.send(0x04092064, status);
    agent.send(0x04092065, toRemediate);
    agent.send(0x04092066, popup);
    agent.send(0x04092067, products);
    agent.send(0x04092069, preferences);
    agent.send(0x0409206A, report);
    agent.send(0x0409206B, window);
    agent.send(0x0409206B, "");
    agent.send(0x0409206C, data);
    agent.send(0x040B0001, profile);
    expectOneMorePacketServed();

    EXPECT_THAT(log.messages(RK_ERROR), IsEmpty());
    for (const char* text : {"Received message: MSG_SU_STEP_STATUS", "Calling IQelApiCB::StatusNotification"}) {
        EXPECT_THAT(log.records(), Contains(LogRecord{RK_TRACE, "qelapi", "QelApi::MessageHandler", text}));
    }
}

// This program decodes a status with its own copy of the codec, and the handler decodes a popup with the
// library's: the two copies meet in one program, however differently each was compiled.
TEST_F(AdmissionApi, ARecordDecodedHereAndOneDecodedByTheHandlerComeOutWhole) {
    StepStatusMsg status;
    ASSERT_EQ(status.Decode(bytes("48 03 03000000 03 01000000 03 00000000 03 02000000 03 04000000 03 32000000"
                                  "03 00000000 03 01000000 03 00000000 03 00000000 21 00000000 21 08000000") +
                            "scanning"),
              0);
    EXPECT_EQ(status, (StepStatusMsg{.Status = 3,
                                     .Compliant = 1,
                                     .Phase = 2,
                                     .StepNumber = 4,
                                     .Progress = 50,
                                     .Cancellable = 1,
                                     .Description2 = "scanning"}));

    ASSERT_EQ(api.Register(&callbacks), 0);
    const PopupRequestMsg popup{.Style = 1,
                                .StepNumber = 4,
                                .DefaultButton = 6,
                                .ButtonCount = 2,
                                .Text = "Restart?",
                                .ButtonValues = {5, 6},
                                .ButtonLabels = {"Yes", "No"}};
    EXPECT_CALL(callbacks, PopupNotification(Pointee(popup)));
    const IpcMessage message{0x04092066, bytes("49 03 01000000 03 04000000 0b 06000000 0b 02000000 21 08000000") +
                                             "Restart?" + bytes("23 02000000 05000000 06000000 20 02000000") +
                                             bytes("21 03000000") + "Yes" + bytes("21 02000000") + "No"};
    api.MessageHandler(&message);
}

TEST_F(AdmissionApi, ABadMessageIsLoggedAndSkipped) {
    registerAndConnect();
    std::string status;
    StepStatusMsg{}.Encode(&status);
    const std::string failed = "IPC message decode failed";
    const std::pair<AgentPacket, std::vector<std::string>> cases[] = {
        {{kStepStatus, status + '\0'}, {failed}},
        {{kStepStatus, ""}, {failed}},
        {{0x04092066, status}, {failed}},
        {{0, status}, {"Unknown message type", failed}},
        {{0x04092068, status}, {"Unexpected message type", failed}},
    };
    for (const auto& [packet, errors] : cases) {
        log.clear();
        agent.send(packet.type, packet.body);
        expectOneMorePacketServed();
        EXPECT_EQ(log.messages(RK_ERROR), errors) << packet;
    }
}

TEST_F(AdmissionApi, EachSenderWritesItsPacketWhileConnected) {
    EXPECT_EQ(api.SendUserAction(1, 2), -1);
    registerAndConnect();
    const std::pair<int32_t, AgentPacket> cases[] = {
        {api.SendUserAction(1, -2), {0x09240065, bytes("54 03 01000000 03 feffffff")}},
        {api.SendPopupReply(6, 3, "ok"), {0x09240064, bytes("55 03 06000000 03 03000000 21 02000000") + "ok"}},
        {api.SendPopupReply(6, 3, nullptr), {0x09240064, bytes("55 03 06000000 03 03000000 21 00000000")}},
        {api.SendCertReply(7, true, false, false),
         {0x09040066, bytes("56 03 07000000 03 01000000 03 00000000 03 00000000")}},
        {api.SendCertReply(7, false, true, false),
         {0x09040066, bytes("56 03 07000000 03 00000000 03 01000000 03 00000000")}},
        {api.SendCertReply(7, false, false, true),
         {0x09040066, bytes("56 03 07000000 03 00000000 03 00000000 03 01000000")}},
        {api.SendPreferenceAction("a", true), {0x09040068, bytes("57 21 01000000 61 03 01000000")}},
    };
    for (const auto& [result, packet] : cases) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(agent.nextPacket(), packet);
    }
    EXPECT_EQ(api.SendPreferenceAction(nullptr, true), -1);

    EXPECT_EQ(api.Stop(), 0);
    EXPECT_EQ(api.SendUserAction(1, 2), -1);
    EXPECT_EQ(agent.readUntilClosed(), "");
}

TEST_F(AdmissionApi, TheAgentHearsTheLocaleFirstOnEveryConnection) {
    const IMPORT_SWAP(GetLocaleInfoA) swiss{[](LCID, auto... arguments) {
        return IMPORT_SWAP(GetLocaleInfoA)::real(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN_SWISS), arguments...);
    }};
    EXPECT_CALL(callbacks, IpcNotification(IpcEventCode::Connect)).Times(3).WillRepeatedly([&] {
        return api.SendUserAction(1, 2);
    });
    EXPECT_CALL(callbacks, IpcNotification(IpcEventCode::Disconnect));
    const auto expectGreeting = [&] {
        agent.accept();
        EXPECT_EQ(agent.nextPacket(), (AgentPacket{kNewConnection, bytes("5c 21 05000000") + "de-ch"}));
        EXPECT_EQ(agent.nextPacket().type, 0x09240065u);
    };
    api.Register(&callbacks);
    api.Start();
    expectGreeting();
    expectGreeting();

    api.Stop();
    api.Start();
    expectGreeting();
    api.Stop();
}

TEST_F(AdmissionApi, OnlyKnownEventsArePassedOnAndARefusalIsLogged) {
    api.Register(&callbacks);
    EXPECT_CALL(callbacks, IpcNotification(IpcEventCode::ServiceUnavailable)).WillOnce(Return(-1));
    for (const uint32_t code : {0, 5, 6}) {
        api.EventHandler(IpcEventCode{code});
    }
    EXPECT_THAT(
        log.messages(RK_ERROR),
        ElementsAre("Unknown IPC event(0)", "IpcNotification callback returned 4294967295", "Unknown IPC event(6)"));
}

TEST_F(AdmissionApi, WithoutCallbacksEverythingIsDroppedInSilence) {
    const IpcMessage message{kClosePopups, ""};
    api.MessageHandler(&message);
    api.EventHandler(IpcEventCode::Connect);
    EXPECT_THAT(log.records(), testing::Each(testing::Field(&LogRecord::file, testing::Ne("qelapi"))));
}

TEST_F(AdmissionApi, RegisteringSetsTheLogUpAndUnregisteringEndsIt) {
    EXPECT_EQ(api.Unregister(), -8);
    EXPECT_EQ(api.Register(nullptr), -6);
    EXPECT_EQ(api.Register(&callbacks), 0);
    EXPECT_EQ(api.Register(&callbacks), -9);
    EXPECT_THAT(log.messages(RK_ERROR),
                ElementsAre("The plugin is not currently initialized.", "IQelApi pointer must not be zero.",
                            "The plugin is already initialized."));
    char tag[32] = "";
    rk_log_get_tag(tag, sizeof tag);
    EXPECT_STREQ(tag, "qelapi");
    EXPECT_EQ(rk_log_get_file_level(), RK_OFF);

    EXPECT_EQ(api.Unregister(), 0);
    EXPECT_EQ(rk_log_get_event_level(), RK_OFF);
    {
        const IMPORT_SWAP(CreateMutexW) noLog{[](auto...) { return nullptr; }};
        EXPECT_EQ(api.Register(&callbacks), -1);
    }
    EXPECT_EQ(api.Register(&callbacks), 0);
}

TEST_F(AdmissionApi, AModeWithoutAnAgentDoesNotStart) {
    api.Register(&callbacks);
    const std::pair<uint32_t, std::string> cases[] = {
        {0, "QELLAUNCH_NO_VALUE"}, {3, "QELLAUNCH_DISABLE "}, {4, "Unknown(4)"}};
    for (const auto& [mode, name] : cases) {
        log.clear();
        EXPECT_EQ(api.SetServerLaunchMode(mode), 0);
        EXPECT_EQ(api.Start(), -1);
        EXPECT_THAT(log.messages(),
                    ElementsAre("Launch Mode(" + name + ")",
                                "Invalid launch mode(" + std::to_string(mode) + ") -- aborting Start operation\n"));
    }
}

TEST_F(AdmissionApi, TheWebAgentHasItsOwnPortAndMovesTheLogToAFile) {
    const TempFolder hostFolder;
    createFolders(hostFolder / "WayfarerAgentLogs");
    const ProgramFolder hostProgram{hostFolder};
    FakeAgent webAgent{60011};
    api.Register(&callbacks);
    api.SetServerLaunchMode(2);
    connect(api, webAgent);
    api.Stop();

    EXPECT_THAT(readFile(hostFolder / "WayfarerAgentLogs\\vtzemtempui.log"),
                HasSubstr("Qelapi interface successfully stoped."));
    EXPECT_FALSE(log.has(RK_ALL, "successfully started"));
}

TEST_F(AdmissionApi, ObjectsTakeTurnsWithoutDisturbingEachOther) {
    QelApi earlier;
    earlier.Register(&callbacks);
    connect(earlier, agent);
    earlier.Stop();

    registerAndConnect();
    EXPECT_EQ(api.Start(), -1);
    EXPECT_EQ(earlier.Start(), -1);
    EXPECT_EQ(earlier.Stop(), 0);
    EXPECT_THAT(log.messages(RK_ERROR),
                ElementsAre("The IPC layer failed to start.", "The IPC layer failed to start."));
    expectOneMorePacketServed();
}

TEST_F(AdmissionApi, ACallbackMayStopAndDestroyItsObject) {
    auto doomed = std::make_unique<QelApi>();
    doomed->Register(&callbacks);
    connect(*doomed, agent);
    EXPECT_CALL(callbacks, CloseAllPopups()).WillOnce([&] {
        doomed->Stop();
        doomed.reset();
        return 0;
    });
    agent.sendRaw(bytes("08000000 6d200904  08000000 6d200904"));
    agent.readUntilClosed();

    registerAndConnect();
}

}  // namespace
