/*
 * Calls the real DLL and checks what a host built apart from this program depends on: the
 * interface id, the places of the virtual functions, the bytes on the wire and the log file. Slot
 * reaches an operation by its index alone, so a reordered declaration fails here, though ordinary
 * C++ calls would still compile and work. The packet and log tests go through the fixture's
 * start(), which connects the plug-in to the agent that the test plays.
 */
#include <cstring>

#include "e2e_fixture.h"

namespace {

// An operation as a host that was built without our headers knows it: by its place in the plug-in's table
// of virtual functions, which the order of the declarations decides. MinGW lays the table out as the
// Itanium C++ ABI does: the object begins with the table's address, the virtual destructor takes places 1
// and 2, and an operation takes the object as a hidden first argument, which 32-bit code passes in ECX.
template <size_t Place, typename Signature>
struct Slot;

template <size_t Place, typename Result, typename... Arguments>
struct Slot<Place, Result(Arguments...)> {
#ifdef _WIN64
    using Operation = Result (*)(void*, Arguments...);
#else
    using Operation = Result(__attribute__((thiscall)) *)(void*, Arguments...);
#endif

    // The table's address is read from the object's first bytes, then the function's address from
    // the table. As table counts in bytes, Place is scaled by the pointer size: place 3 lies at
    // byte 12 in 32-bit code and at byte 24 in 64-bit code.
    Result operator()(IPresentationPlugin& plugin, Arguments... arguments) const {
        void* const object = &plugin;
        const char* table = nullptr;
        std::memcpy(&table, object, sizeof table);
        Operation operation = nullptr;
        std::memcpy(&operation, table + Place * sizeof operation, sizeof operation);
        return operation(object, arguments...);
    }
};

namespace slots {
// These signatures must be kept in step with the interface by hand: the call goes through a copied
// address, so the compiler cannot notice a difference.
constexpr Slot<0, bool(const char*, uint32_t)> supportsInterface;
constexpr Slot<3, int32_t(const char*, uint32_t, PresentationHost*, HostStringTable*)> registerHost;
constexpr Slot<4, int32_t()> start;
constexpr Slot<5, int32_t(uint32_t)> stop;
constexpr Slot<6, int32_t()> unregisterHost;
constexpr Slot<7, bool()> isUiEnabled;
constexpr Slot<8, int32_t(char*, uint32_t*)> getModuleId;
constexpr Slot<9, int32_t(char*, uint32_t*)> getModuleName;
constexpr Slot<10, int32_t(uint32_t, uint32_t, uint32_t, uint32_t)> reserved1;
constexpr Slot<11, int32_t(uint32_t, uint32_t, uint8_t*, uint32_t*)> reserved2;
constexpr Slot<12, int32_t(const char*)> eventNotification;
constexpr Slot<13, int32_t(uint32_t)> setLaunchMode;
}  // namespace slots

using testing::HasSubstr;
using Dll = EndToEndTest;

TEST_F(Dll, OffersOneInterface) {
    const PluginInterfaceList list = dll.find<decltype(&GetAvailableInterfaces)>("GetAvailableInterfaces")();
    ASSERT_EQ(list.count, 1u);
    EXPECT_STREQ(list.ids[0], "com.tarvo.veltrapass.presentation");

    // The match is exact: a shorter id, a longer one, another case and null are all refused.
    for (const char* id : {"com.tarvo.veltrapass", "com.tarvo.veltrapass.presentation.qel",
                           "COM.tarvo.veltrapass.presentation", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(dll.create(id), nullptr);
    }
    // unique_ptr does not call its deleter for null, so null is tried with a direct call.
    EXPECT_TRUE(plugin.get_deleter()(nullptr));
}

TEST_F(Dll, KeepsItsOperationsInTheirSlots) {
    IPresentationPlugin& shim = *plugin;
    uint32_t size = 0;
    EXPECT_TRUE(slots::supportsInterface(shim, kPresentationInterfaceId, 0));
    // No host is registered yet, so Start is refused. It is not called again, so the operations
    // below meet a plug-in that is registered but not started.
    EXPECT_EQ(slots::start(shim), -8);
    EXPECT_EQ(slots::registerHost(shim, "n", FakeHost::kCookie, &host, &host), 0);
    EXPECT_TRUE(slots::isUiEnabled(shim));
    EXPECT_EQ(slots::getModuleId(shim, nullptr, &size), -3);
    EXPECT_EQ(size, 38u);
    EXPECT_EQ(slots::getModuleName(shim, nullptr, &size), -3);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(slots::reserved1(shim, 0, 0, 0, 0), -10);
    EXPECT_EQ(slots::reserved2(shim, 0, 0, nullptr, &size), -10);
    // The size was 6 after getModuleName, so the 0 shows that reserved2 wrote it.
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(slots::eventNotification(shim, pressOn("x").c_str()), -6);
    EXPECT_EQ(slots::setLaunchMode(shim, 2), 0);
    EXPECT_EQ(slots::stop(shim, 0), 0);
    EXPECT_TRUE(host.has(FakeHost::kDetached));
    EXPECT_EQ(slots::unregisterHost(shim), 0);
    EXPECT_EQ(host.registerWith(shim), 0);
}

TEST_F(Dll, APacketBecomesAPopupAndAClickItsReply) {
    start();
    agent->send(0x04092066, bytes("49 03 00000000 03 ffffffff 0b 00000000 0b 02000000 21 03000000") + "Go?" +
                                bytes("23 02000000 05000000 06000000 20 02000000 21 01000000 59 21 01000000 4e"));
    ASSERT_TRUE(host.waitFor("<button id='qel_popup_2_btn' label='N' OnPress='qel_popup_2_btn_OnPress'/>"));

    EXPECT_EQ(plugin->EventNotification(pressOn("qel_popup_2_btn").c_str()), 0);
    // The second button sends back 06000000, the second of the two numbers in the packet. The
    // reply is read raw to check its length word too: 0x18 is 24, which counts the word itself and
    // the type.
    EXPECT_EQ(agent->nextRaw(24), bytes("18000000 64002409 55 03 06000000 03 ffffffff 21 00000000"));
    EXPECT_TRUE(host.has("id='custom_popup' dispose='true'"));
}

TEST_F(Dll, TheWebAgentHasItsOwnPortAndLogFile) {
    char program[MAX_PATH];
    const std::string path{program, GetModuleFileNameA(nullptr, program, sizeof program)};
    const std::string folder = path.substr(0, path.rfind('\\')) + "\\WayfarerAgentLogs";
    const std::string file = folder + "\\vtzemtempui.log";
    createFolders(folder);
    // A log left by an earlier run could otherwise satisfy the checks below.
    DeleteFileA(file.c_str());
    config.set("<LogTrace>1</LogTrace>");

    start(kLaunchModeWebAgent);
    ASSERT_TRUE(catchUp());
    EXPECT_EQ(plugin->EventNotification(pressOn("quit_btn").c_str()), 0);
    EXPECT_EQ(agent->nextBody(), bytes("54 03 0d000000 03 ffffffff"));
    // The last line is logged when the plug-in is deleted, so this must come before the file is
    // read.
    plugin.reset();

    const std::string log = readFile(file);
    EXPECT_THAT(log, HasSubstr("][qelapi]Function: qel_log_init Thread Id: 0x"));
    EXPECT_THAT(log, HasSubstr("Level: trace :Received message: MSG_SU_STEP_STATUS\r\n"));
    EXPECT_THAT(log, testing::EndsWith("Level: info :Deleted QELAPI SHIM plugin\r\n"));
}

}  // namespace
