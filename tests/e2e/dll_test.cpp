#include "e2e_fixture.h"

// The contract as a host that was built without our headers knows it. Declared outside the unnamed
// namespace, as in a host's own header: there the optimiser may not conclude that nothing implements it,
// and so that no call through it can happen.
struct HostsView {
    virtual bool supportsInterface(const char*, uint32_t) = 0;
    virtual ~HostsView() = default;
    virtual int32_t registerHost(const char*, uint32_t, PresentationHost*, HostStringTable*) = 0;
    virtual int32_t start() = 0;
    virtual int32_t stop(uint32_t) = 0;
    virtual int32_t unregisterHost() = 0;
    virtual bool isUiEnabled() = 0;
    virtual int32_t getModuleId(char*, uint32_t*) = 0;
    virtual int32_t getModuleName(char*, uint32_t*) = 0;
    virtual int32_t reserved1(uint32_t, uint32_t, uint32_t, uint32_t) = 0;
    virtual int32_t reserved2(uint32_t, uint32_t, uint8_t*, uint32_t*) = 0;
    virtual int32_t eventNotification(const char*) = 0;
    virtual int32_t setLaunchMode(uint32_t) = 0;
};

namespace {

using testing::HasSubstr;
using Dll = EndToEndTest;

TEST_F(Dll, OffersOneInterface) {
    const PluginInterfaceList list = dll.find<decltype(&GetAvailableInterfaces)>("GetAvailableInterfaces")();
    ASSERT_EQ(list.count, 1u);
    EXPECT_STREQ(list.ids[0], "com.tarvo.veltrapass.presentation");

    for (const char* id : {"com.tarvo.veltrapass", "com.tarvo.veltrapass.presentation.qel",
                           "COM.tarvo.veltrapass.presentation", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(dll.create(id), nullptr);
    }
    EXPECT_TRUE(plugin.get_deleter()(nullptr));
}

TEST_F(Dll, KeepsItsOperationsInTheirSlots) {
    auto* const view = reinterpret_cast<HostsView*>(plugin.get());
    uint32_t size = 0;
    EXPECT_TRUE(view->supportsInterface(kPresentationInterfaceId, 0));
    EXPECT_EQ(view->start(), -8);
    EXPECT_EQ(view->registerHost("n", FakeHost::kCookie, &host, &host), 0);
    EXPECT_TRUE(view->isUiEnabled());
    EXPECT_EQ(view->getModuleId(nullptr, &size), -3);
    EXPECT_EQ(size, 38u);
    EXPECT_EQ(view->getModuleName(nullptr, &size), -3);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(view->reserved1(0, 0, 0, 0), -10);
    EXPECT_EQ(view->reserved2(0, 0, nullptr, &size), -10);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(view->eventNotification(pressOn("x").c_str()), -6);
    EXPECT_EQ(view->setLaunchMode(2), 0);
    EXPECT_EQ(view->stop(0), 0);
    EXPECT_TRUE(host.has(FakeHost::kDetached));
    EXPECT_EQ(view->unregisterHost(), 0);
    EXPECT_EQ(host.registerWith(*plugin), 0);
}

TEST_F(Dll, APacketBecomesAPopupAndAClickItsReply) {
    start();
    agent->send(0x04092066, bytes("49 03 00000000 03 ffffffff 0b 00000000 0b 02000000 21 03000000") + "Go?" +
                                bytes("23 02000000 05000000 06000000 20 02000000 21 01000000 59 21 01000000 4e"));
    ASSERT_TRUE(host.waitFor("<button id='qel_popup_2_btn' label='N' OnPress='qel_popup_2_btn_OnPress'/>"));

    EXPECT_EQ(plugin->EventNotification(pressOn("qel_popup_2_btn").c_str()), 0);
    EXPECT_EQ(agent->nextRaw(24), bytes("18000000 64002409 55 03 06000000 03 ffffffff 21 00000000"));
    EXPECT_TRUE(host.has("id='custom_popup' dispose='true'"));
}

TEST_F(Dll, TheWebAgentHasItsOwnPortAndLogFile) {
    char program[MAX_PATH];
    const std::string path{program, GetModuleFileNameA(nullptr, program, sizeof program)};
    const std::string folder = path.substr(0, path.rfind('\\')) + "\\WayfarerAgentLogs";
    const std::string file = folder + "\\vtzemtempui.log";
    createFolders(folder);
    DeleteFileA(file.c_str());
    config.set("<LogTrace>1</LogTrace>");

    start(kLaunchModeWebAgent);
    ASSERT_TRUE(catchUp());
    EXPECT_EQ(plugin->EventNotification(pressOn("quit_btn").c_str()), 0);
    EXPECT_EQ(agent->nextBody(), bytes("54 03 0d000000 03 ffffffff"));
    plugin.reset();

    const std::string log = readFile(file);
    EXPECT_THAT(log, HasSubstr("][qelapi]Function: qel_log_init Thread Id: 0x"));
    EXPECT_THAT(log, HasSubstr("Level: trace :Received message: MSG_SU_STEP_STATUS\r\n"));
    EXPECT_THAT(log, testing::EndsWith("Level: info :Deleted QELAPI SHIM plugin\r\n"));
}

}  // namespace
