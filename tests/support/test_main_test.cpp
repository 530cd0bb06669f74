// The main of the test programs: what a program starts ends with it, and a test that stalls ends it. Each
// is seen in a run of this program of its own, as the runner of the tests sees it: through the output that
// the run inherits, which stays open while any process holds it.
#include <gmock/gmock.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "libcommon/ansi_text.h"
#include "libcommon/rk_process.h"
#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"
#include "support/checked_heap.h"
#include "support/own_process.h"
#include "support/temp_folder.h"
#include "support/test_child.h"
#include "support/wait.h"

extern "C" [[noreturn]] void __stack_chk_fail();

namespace {

using testing::HasSubstr;
using testing::SizeIs;

constexpr DWORD kStalled = ERROR_TIMEOUT;
// Windows ends a fail-fast with the code of the failure; Wine with a code of its own.
constexpr DWORD kStackBufferOverrun = 0xC0000409;
constexpr DWORD kWinesFailFast = 0xC0000602;
constexpr char kWatchdogLimit[] = "--watchdog_s=2";

// The tests that the runs below choose. GoogleTest leaves them out of every other run, and one that a
// setting to run every disabled test chose beside others skips.
bool chosenAlone() {
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    return GTEST_FLAG_GET(filter) == std::string{test.test_suite_name()} + '.' + test.name();
}

#define RUN_ONLY_WHEN_CHOSEN_ALONE()                         \
    if (!chosenAlone()) {                                    \
        GTEST_SKIP() << "It runs only when chosen by name."; \
    }

// Starts a child that starts a grandchild, a batch file whose interpreter starts a child, and a child
// through the shell, each through the product's own launchers, and prints the id of each. The children's
// owners are never destroyed, so that nothing releases them.
void startDescendants() {
    const TestChild& spawner = *new TestChild{"spawner.exe"};
    const TestChild& scripted = *new TestChild{"scripted.exe"};
    const TestChild& shelled = *new TestChild{"shelled.exe"};
    std::vector<uint32_t> pids;
    pids.push_back(rk_launch_command_return_pid(spawner.path(), "--spawn", nullptr));
    pids.push_back(spawner.awaitReport().pid);
    const std::string script = scripted.folder() + "\\start.cmd";
    writeFile(script, "@\"%~dp0scripted.exe\" --wait\r\n");
    pids.push_back(rk_launch_command_return_pid(script.c_str(), "", nullptr));
    pids.push_back(scripted.awaitReport().pid);
    const char* const wait[] = {"--wait"};
    ASSERT_EQ(rk_launch_process_as_admin(shelled.path(), std::size(wait), wait, nullptr), RK_OK);
    pids.push_back(shelled.awaitReport().pid);
    for (const uint32_t pid : pids) {
        std::printf("started %u\n", pid);
    }
    std::fflush(stdout);
}

TEST(Ending, DISABLED_ByReturning) {
    RUN_ONLY_WHEN_CHOSEN_ALONE();
    startDescendants();
    std::exit(EXIT_FAILURE);
}

TEST(Ending, DISABLED_ByTheCheckedHeapsReport) {
    RUN_ONLY_WHEN_CHOSEN_ALONE();
    startDescendants();
    TerminateProcess(GetCurrentProcess(), checked_heap::kExitCode);
}

TEST(Ending, DISABLED_ByACrash) {
    RUN_ONLY_WHEN_CHOSEN_ALONE();
    startDescendants();
    SetErrorMode(SEM_NOGPFAULTERRORBOX);
    // Read from memory, so that the compiler cannot see the null and write a trap of its own in place of it.
    volatile uintptr_t nowhere = 0;
    *reinterpret_cast<volatile int*>(nowhere) = 1;
}

TEST(Ending, DISABLED_ByAFailFast) {
    RUN_ONLY_WHEN_CHOSEN_ALONE();
    startDescendants();
    __stack_chk_fail();
}

TEST(Stalling, DISABLED_InATest) {
    RUN_ONLY_WHEN_CHOSEN_ALONE();
    Sleep(INFINITE);
}

TEST(Stalling, DISABLED_OnTheWayOut) {
    RUN_ONLY_WHEN_CHOSEN_ALONE();
    std::atexit([] { Sleep(INFINITE); });
}

struct Outcome {
    DWORD exitCode = STILL_ACTIVE;
    bool outputClosed = false;
    std::string output;

    std::vector<uint32_t> started() const {
        std::vector<uint32_t> pids;
        std::istringstream lines{output};
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("started ")) {
                pids.push_back(std::stoul(line.substr(std::size("started ") - 1)));
            }
        }
        return pids;
    }
};

// Sets a variable of this process's environment, which the programs that it starts inherit, or removes it
// when the value is null; and puts it back as it was.
class EnvironmentSetting {
public:
    EnvironmentSetting(const wchar_t* name, const wchar_t* value) : m_name(name) {
        const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
        if (size > 0) {
            m_old.resize(size);
            m_old.resize(GetEnvironmentVariableW(name, m_old.data(), size));
            m_existed = true;
        }
        SetEnvironmentVariableW(name, value);
    }
    ~EnvironmentSetting() { SetEnvironmentVariableW(m_name, m_existed ? m_old.c_str() : nullptr); }
    EnvironmentSetting(const EnvironmentSetting&) = delete;
    EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

private:
    const wchar_t* m_name;
    std::wstring m_old;
    bool m_existed = false;
};

// Runs one of the tests above in a program of its own, whose temporary files go to a folder of this test,
// and reads its output until every process that holds it has let it go.
Outcome runAlone(const std::string& test, const std::wstring& options) {
    const TempFolder temporary;
    const std::wstring folder = ansiToWide(temporary.path().c_str());
    // Sharding settings would leave the one test out.
    const EnvironmentSetting settings[] = {{L"TMP", folder.c_str()},
                                           {L"TEMP", folder.c_str()},
                                           {L"GTEST_TOTAL_SHARDS", nullptr},
                                           {L"GTEST_SHARD_INDEX", nullptr}};
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    SECURITY_ATTRIBUTES inheritable{
        .nLength = sizeof inheritable, .lpSecurityDescriptor = nullptr, .bInheritHandle = TRUE};
    if (!CreatePipe(&reading, &writing, &inheritable, 0)) {
        ADD_FAILURE() << "CreatePipe: " << GetLastError();
        return {};
    }
    const UniqueHandle output{reading};
    SetHandleInformation(output.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writing;
    startup.hStdError = writing;
    const std::wstring program = thisProgram();
    std::wstring line = L'"' + program + L"\" --gtest_also_run_disabled_tests --gtest_repeat=1 --gtest_filter=" +
                        ansiToWide(test.c_str()) + L' ' + options;
    PROCESS_INFORMATION started{};
    const bool ran =
        CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started);
    CloseHandle(writing);
    if (!ran) {
        ADD_FAILURE() << "CreateProcess: " << GetLastError();
        return {};
    }
    const UniqueHandle process{started.hProcess};
    const UniqueHandle thread{started.hThread};
    Outcome run;
    run.outputClosed = waitUntil([&] {
        DWORD available = 0;
        if (!PeekNamedPipe(output.get(), nullptr, 0, nullptr, &available, nullptr)) {
            return GetLastError() == ERROR_BROKEN_PIPE;
        }
        std::string chunk(available, '\0');
        DWORD read = 0;
        if (available > 0 && ReadFile(output.get(), chunk.data(), available, &read, nullptr)) {
            run.output.append(chunk, 0, read);
        }
        return false;
    });
    WaitForSingleObject(process.get(), 0);
    GetExitCodeProcess(process.get(), &run.exitCode);
    return run;
}

bool hasEnded(uint32_t pid) {
    const UniqueHandle process{OpenProcess(SYNCHRONIZE, FALSE, pid)};
    return !process || WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

// So that a failure leaves nothing behind.
void endSurvivor(uint32_t pid) {
    const UniqueHandle process{OpenProcess(PROCESS_TERMINATE, FALSE, pid)};
    TerminateProcess(process.get(), 1);
}

TEST(TestPrograms, WhatAProgramStartedEndsWithItHoweverItEnds) {
    const std::pair<const char*, std::vector<DWORD>> cases[] = {
        {"Ending.DISABLED_ByReturning", {EXIT_FAILURE}},
        {"Ending.DISABLED_ByTheCheckedHeapsReport", {checked_heap::kExitCode}},
        // Where the 32-bit programs run emulated, the write to nowhere arrives as an illegal instruction.
        {"Ending.DISABLED_ByACrash", {EXCEPTION_ACCESS_VIOLATION, EXCEPTION_ILLEGAL_INSTRUCTION}},
        {"Ending.DISABLED_ByAFailFast", {kStackBufferOverrun, kWinesFailFast}},
    };
    for (const auto& [test, exitCodes] : cases) {
        SCOPED_TRACE(test);
        const Outcome run = runAlone(test, L"--gtest_catch_exceptions=0");
        EXPECT_TRUE(run.outputClosed) << run.output;
        EXPECT_THAT(run.exitCode, testing::AnyOfArray(exitCodes)) << run.output;
        const std::vector<uint32_t> pids = run.started();
        EXPECT_THAT(pids, SizeIs(5)) << run.output;
        EXPECT_TRUE(waitUntil([&] { return std::ranges::all_of(pids, hasEnded); }));
        std::ranges::for_each(pids, endSurvivor);
    }
}

TEST(TestPrograms, AStalledTestOrWayOutEndsTheProgramWithAMessageThatNamesIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"Stalling.DISABLED_InATest", "Stalling.DISABLED_InATest has taken more than 2 s"},
        {"Stalling.DISABLED_OnTheWayOut", "The way out after the last test has taken more than 2 s"},
    };
    for (const auto& [test, message] : cases) {
        SCOPED_TRACE(test);
        const Outcome run = runAlone(test, ansiToWide(kWatchdogLimit));
        EXPECT_TRUE(run.outputClosed);
        EXPECT_EQ(run.exitCode, kStalled);
        EXPECT_THAT(run.output, HasSubstr(std::string{message} + ": the program ends, with whatever it started.\n"));
    }
}

}  // namespace
