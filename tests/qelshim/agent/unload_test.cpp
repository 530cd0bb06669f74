// What becomes of the process's transport when the host unloads its module or exits.
#include <gtest/gtest.h>

#include <atomic>

#include "libcommon/scoped.h"
#include "support/fake_agent.h"
#include "support/import_swap.h"
#include "support/open_handles.h"
#include "support/wait.h"

namespace {

constexpr wchar_t kModuleName[] = L"transport_module.dll";

bool isLoaded() {
    return GetModuleHandleW(kModuleName) != nullptr;
}

class Unloading : public testing::Test {
protected:
    void loadAndConnect() {
        module.reset(LoadLibraryW(kModuleName));
        ASSERT_TRUE(module);
        ASSERT_TRUE(functionCast<bool (*)(uint16_t)>(GetProcAddress(module.get(), "startEcho"))(agent.port()));
        agent.accept();
        expectEcho();
    }

    void stop() { functionCast<void (*)()>(GetProcAddress(module.get(), "stopEcho"))(); }

    void stopFromTheHandler() {
        agent.send(1, "");
        EXPECT_EQ(agent.readUntilClosed(), "");
    }

    void expectEcho() {
        agent.send(1, "echo");
        EXPECT_EQ(agent.nextBody(), "echo");
    }

    FakeAgent agent;
    UniqueModule module;
};

TEST_F(Unloading, AStoppedModuleGoesAtOnce) {
    loadAndConnect();
    stop();
    module.reset();
    EXPECT_FALSE(isLoaded());
}

TEST_F(Unloading, ARunningModuleStaysUntilItsThreadEndsAndThenLeavesNothingBehind) {
    const auto round = [&] {
        loadAndConnect();
        module.reset();
        expectEcho();
        stopFromTheHandler();
        EXPECT_TRUE(waitUntil([] { return !isLoaded(); }));
    };
    // In 32 bits MinGW's runtime loses handles at each load of any DLL. The transport must add none.
    const int lostByLoading = handlesLostBy([] { const UniqueModule loaded{LoadLibraryW(kModuleName)}; });
    EXPECT_LE(handlesLostBy(round), lostByLoading);
}

std::atomic<bool> g_hasLetGo = false;

// FreeLibraryAndExitThread with no end to the moment between its two halves.
void WINAPI letGoAndLinger(HMODULE module, DWORD) {
    FreeLibrary(module);
    g_hasLetGo = true;
    Sleep(INFINITE);
}

TEST_F(Unloading, TheUnloadDoesNotWaitForAThreadThatHasLetGoButNotYetEnded) {
    g_hasLetGo = false;  // A repeated run must wait for its own thread, not for the last run's.
    loadAndConnect();
    swapImport(module.get(), "FreeLibraryAndExitThread", reinterpret_cast<void*>(letGoAndLinger));
    stopFromTheHandler();
    ASSERT_TRUE(waitUntil([] { return g_hasLetGo.load(); }));
    module.reset();
    EXPECT_FALSE(isLoaded());
}

TEST_F(Unloading, TheProcessMayExitWhileTheTransportRuns) {
    constexpr int kExitCode = 42;
    const auto exitWhileRunning = [&] {
        loadAndConnect();
        // Winsock may be half unloaded by the time that the module hears of the exit.
        const IMPORT_SWAP(closesocket)
            forbidden{[](SOCKET) { return TerminateProcess(GetCurrentProcess(), 1); }, module.get()};
        ExitProcess(HasFailure() ? 1 : kExitCode);
    };
    EXPECT_EXIT(exitWhileRunning(), testing::ExitedWithCode(kExitCode), "");
}

}  // namespace
