#include "libcommon/rk_process.h"

#include <gmock/gmock.h>
#include <windows.h>

#include <tlhelp32.h>

#include <cstddef>

#include "libcommon/rk_alloc.h"
#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"
#include "support/crt_heap.h"
#include "support/log_capture.h"
#include "support/test_child.h"
#include "support/wait.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

// Callers of the function library compile against this number and this layout.
static_assert(RK_NO_PID == 0xFFFFFFFF);
static_assert(offsetof(rk_process_record, name) == 4);
static_assert(offsetof(rk_process_record, path) == 259);
static_assert(sizeof(rk_process_record) == 4356);

constexpr uint32_t kUnusedPid = 0x7FFFFFF0;
constexpr DWORD kKilled = 1;

// The handle keeps the id from being reused by a process of another test.
struct Process {
    explicit Process(uint32_t id) : pid(id), handle(OpenProcess(PROCESS_ALL_ACCESS, FALSE, id)) {}

    DWORD awaitExitCode() const {
        DWORD code = STILL_ACTIVE;
        WaitForSingleObject(handle.get(), std::chrono::milliseconds{kPatience}.count());
        GetExitCodeProcess(handle.get(), &code);
        return code;
    }

    uint32_t pid;
    UniqueHandle handle;
};

Process startWaiting(const TestChild& child) {
    rk_launch_command(child.path(), "--wait", nullptr);
    return Process{child.awaitReport().pid};
}

// Records begin with their id, so this reads both kinds of list.
std::vector<uint32_t> takePids(rk_list* list) {
    std::vector<uint32_t> pids;
    for (const rk_list_node* node = rk_list_first(list); node != nullptr; node = node->next) {
        pids.push_back(*static_cast<uint32_t*>(node->data));
    }
    rk_process_list_free(list);
    return pids;
}

class Processes : public testing::Test {
protected:
    // Other tests' children are in the list too.
    const std::string number = std::to_string(GetCurrentProcessId());
    const std::string name = "Child" + number + ".exe";
    const std::string lowerCaseName = "child" + number + ".exe";
    const TestChild child{name};
    uint32_t code = 99;
};

TEST_F(Processes, AProcessIsFoundByIdNameAndPath) {
    const Process process = startWaiting(child);
    char text[RK_PATH_SIZE];
    EXPECT_EQ(rk_get_process_full_path(process.pid, text, sizeof text), RK_OK);
    EXPECT_STREQ(text, child.path());
    EXPECT_EQ(rk_get_process_name(process.pid, text, sizeof "Child"), RK_OK);
    EXPECT_STREQ(text, "Child");
    EXPECT_EQ(rk_get_process_name(process.pid, text, 0), RK_FAILED);
    EXPECT_EQ(rk_get_process_full_path(kUnusedPid, text, sizeof text), RK_FAILED);

    for (const char* const sought : {lowerCaseName.c_str(), child.path()}) {
        rk_process_record record{};
        EXPECT_EQ(rk_find_process(sought, &record), RK_OK) << sought;
        EXPECT_EQ(record.pid, process.pid);
        EXPECT_EQ(record.name, name);
    }
    rk_process_record record{};
    EXPECT_EQ(rk_find_process("no such process.exe", &record), RK_FAILED);
    EXPECT_EQ(record.pid, 0u);
    EXPECT_EQ(rk_find_process(nullptr, &record), RK_FAILED);
    EXPECT_EQ(rk_find_process(name.c_str(), nullptr), RK_FAILED);
    EXPECT_THAT(takePids(rk_get_process_list()), testing::IsSupersetOf({process.pid, rk_get_parent_pid(process.pid)}));
    EXPECT_THAT(takePids(rk_get_process_list_by_name(name.c_str())), ElementsAre(process.pid));
    rk_list* const none = rk_get_process_list_by_name(lowerCaseName.c_str());
    EXPECT_NE(none, nullptr);
    EXPECT_THAT(takePids(none), IsEmpty());
}

// A record that no node can be had for is given back at once: the host's process lives on.
TEST(ProcessList, WithoutMemoryForTheListNothingIsListedAndNothingIsKept) {
    const ScopeExit restore{[] { rk_set_alloc_hooks(malloc, free, nullptr); }};
    {
        // This process at least is a child of its parent, and there was no room for it.
        const LogCapture log;
        rk_set_alloc_hooks([](size_t) -> void* { return nullptr; }, nullptr, nullptr);
        EXPECT_EQ(rk_get_child_pids(rk_get_current_parent_pid()), nullptr);
        EXPECT_THAT(log.messages(RK_WARN),
                    testing::AllOf(testing::Not(IsEmpty()), testing::Each("Failed to allocate memory.")));
    }
    const int64_t before = heapInUse();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(rk_get_process_list(), nullptr);
        EXPECT_EQ(rk_get_child_pids(rk_get_current_parent_pid()), nullptr);
    }
    EXPECT_LT(heapInUse() - before, static_cast<int64_t>(sizeof(rk_process_record)));
}

TEST(ProcessList, ThisProcessKnowsItsNameInAnyCaseAndItsPathInOne) {
    EXPECT_EQ(rk_is_name_of_this_process("LIBCOMMON_TESTS.EXE"), RK_YES);
    EXPECT_EQ(rk_is_name_of_this_process("libcommon_tests"), RK_NO);
    EXPECT_EQ(rk_is_current_process_path_match(builtFile("libcommon_tests.exe").c_str()), RK_YES);
    EXPECT_EQ(rk_is_current_process_path_match(builtFile("LIBCOMMON_TESTS.EXE").c_str()), RK_NO);

    const LogCapture log;
    EXPECT_EQ(rk_is_name_of_this_process(nullptr), RK_NO);
    {
        const IMPORT_SWAP(CreateToolhelp32Snapshot) noSnapshot{[](auto...) { return INVALID_HANDLE_VALUE; }};
        EXPECT_EQ(rk_is_name_of_this_process("libcommon_tests.exe"), RK_NO);
    }
    EXPECT_THAT(log.messages(RK_DEBUG), ElementsAre("Passed in process name is NULL", "Could not get process name"));
}

BOOL WINAPI refuseImageName(HANDLE, DWORD, char*, DWORD*) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

TEST(ProcessList, ThePathFallsBackToTheFirstModuleAndThenToTheName) {
    LogCapture log;
    char path[RK_PATH_SIZE];
    {
        const IMPORT_SWAP(GetProcAddress) refusingQuery{[](HMODULE module, const char* name) {
            return HIWORD(reinterpret_cast<uintptr_t>(name)) != 0 &&
                           std::string_view{name} == "QueryFullProcessImageNameA"
                       ? functionCast<FARPROC>(refuseImageName)
                       : IMPORT_SWAP(GetProcAddress)::real(module, name);
        }};
        EXPECT_EQ(rk_get_process_full_path(GetCurrentProcessId(), path, sizeof path), RK_OK);
        EXPECT_EQ(path, builtFile("libcommon_tests.exe"));
    }
    EXPECT_TRUE(log.has(RK_WARN, "QueryFullProcessImageName failed."));
    log.clear();
    const IMPORT_SWAP(OpenProcess) closed{[](auto...) { return nullptr; }};
    EXPECT_EQ(rk_get_process_full_path(GetCurrentProcessId(), path, sizeof path), RK_OK);
    EXPECT_EQ(path, builtFile("libcommon_tests.exe"));

    const IMPORT_SWAP(Module32FirstW) noModules{[](auto...) { return FALSE; }};
    EXPECT_EQ(rk_get_process_full_path(GetCurrentProcessId(), path, sizeof path), RK_FAILED);
    EXPECT_STREQ(path, "libcommon_tests.exe");
    EXPECT_THAT(log.messages(RK_ERROR), ElementsAre("Cannot find path delimiter in full path"));
}

// Wine lists no idle process, so the first entry plays it. To a module snapshot, id 0 means the caller.
TEST(ProcessList, TheIdleProcessIsListedByItsNameAlone) {
    const IMPORT_SWAP(Process32FirstW) idleFirst{[](HANDLE snapshot, PROCESSENTRY32W* entry) {
        const BOOL found = IMPORT_SWAP(Process32FirstW)::real(snapshot, entry);
        entry->th32ProcessID = 0;
        wcscpy(entry->szExeFile, L"[System Process]");
        return found;
    }};
    char path[RK_PATH_SIZE];
    EXPECT_EQ(rk_get_process_path(0, path, sizeof path, TRUE), RK_OK);
    EXPECT_STREQ(path, "[System Process]");
    EXPECT_EQ(rk_get_process_full_path(0, path, sizeof path), RK_FAILED);
}

TEST(ProcessList, WithoutASnapshotThereIsNoListAndThePrivilegeIsStillDropped) {
    std::vector<DWORD> privilege;
    const IMPORT_SWAP(AdjustTokenPrivileges) spy{[&](HANDLE, BOOL, TOKEN_PRIVILEGES* change, auto...) {
        privilege.push_back(change->Privileges[0].Attributes);
        SetLastError(ERROR_NOT_ALL_ASSIGNED);
        return TRUE;
    }};
    const IMPORT_SWAP(CreateToolhelp32Snapshot) noSnapshot{[](auto...) { return INVALID_HANDLE_VALUE; }};
    EXPECT_EQ(rk_get_process_list(), nullptr);
    EXPECT_THAT(privilege, ElementsAre(SE_PRIVILEGE_ENABLED, 0));
    EXPECT_EQ(set_debug_priv(TRUE), RK_FAILED);
    EXPECT_EQ(rk_get_process_list_by_name("any.exe"), nullptr);
    EXPECT_EQ(rk_kill_process_by_name("any.exe"), RK_FAILED);
    EXPECT_EQ(rk_get_current_parent_pid(), RK_NO_PID);
}

// Enabling the privilege fails at whichever step Windows refuses, and says which; a privilege that the
// token holds is enabled.
TEST(ProcessList, TheDebugPrivilegeNamesTheStepThatFailed) {
    const LogCapture log;
    const auto refused = [](auto...) { return SetLastError(ERROR_ACCESS_DENIED), FALSE; };
    {
        const IMPORT_SWAP(OpenProcessToken) noToken{refused};
        EXPECT_EQ(set_debug_priv(TRUE), RK_FAILED);
    }
    {
        const IMPORT_SWAP(LookupPrivilegeValueW) unknown{refused};
        EXPECT_EQ(set_debug_priv(TRUE), RK_FAILED);
    }
    {
        const IMPORT_SWAP(AdjustTokenPrivileges) notAdjusted{refused};
        EXPECT_EQ(set_debug_priv(TRUE), RK_FAILED);
    }
    {
        const IMPORT_SWAP(AdjustTokenPrivileges) held{[](auto...) { return SetLastError(ERROR_SUCCESS), TRUE; }};
        EXPECT_EQ(set_debug_priv(TRUE), RK_OK);
    }
    using testing::StartsWith;
    EXPECT_THAT(log.messages(RK_DEBUG),
                ElementsAre(StartsWith("OpenProcessToken failed.: "), StartsWith("LookupPrivilegeValue error.: "),
                            StartsWith("AdjustTokenPrivileges error.: ")));
}

TEST_F(Processes, TheExitCodeComesOnlyAfterTheEnd) {
    const Process process = startWaiting(child);
    EXPECT_EQ(rk_proc_is_running(process.pid), RK_YES);
    {
        std::vector<DWORD> sleeps;
        const IMPORT_SWAP(Sleep) spy{[&](DWORD milliseconds) { sleeps.push_back(milliseconds); }};
        EXPECT_EQ(rk_try_get_process_exit_code(process.pid, &code, 3, 50), RK_FAILED);
        EXPECT_THAT(sleeps, ElementsAre(50, 50));
    }
    {
        const IMPORT_SWAP(WaitForSingleObject) endOnceAwaited{[&](HANDLE handle, DWORD limit) {
            child.release();
            return IMPORT_SWAP(WaitForSingleObject)::real(handle, limit);
        }};
        EXPECT_EQ(rk_wait_for_process(process.pid, &code), RK_OK);
        EXPECT_EQ(code, TestChild::kExitCode);
    }

    code = 0;
    EXPECT_EQ(rk_proc_exists(process.pid), RK_YES);
    EXPECT_EQ(rk_proc_is_running(process.pid), RK_E_NO_ENTRY);
    EXPECT_EQ(rk_wait_for_process(process.pid, &code), RK_E_NO_ENTRY);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(rk_try_get_process_exit_code(process.pid, &code, 1, 0), RK_OK);
    EXPECT_EQ(code, TestChild::kExitCode);
}

TEST_F(Processes, OnlyAProcessThatIsGoneCountsAsEndedWithZero) {
    for (const auto& [error, status] : {std::pair{ERROR_ACCESS_DENIED, -7}, {ERROR_NOT_ENOUGH_MEMORY, -3}}) {
        const IMPORT_SWAP(OpenProcess) refuse{[&](auto...) {
            SetLastError(error);
            return nullptr;
        }};
        EXPECT_EQ(rk_try_get_process_exit_code(GetCurrentProcessId(), &code, 2, 0), status);
        EXPECT_EQ(rk_wait_for_process(GetCurrentProcessId(), &code), status);
        EXPECT_EQ(code, 99u);
    }
    EXPECT_EQ(rk_proc_exists(kUnusedPid), RK_E_NO_ENTRY);
    EXPECT_EQ(rk_try_get_process_exit_code(kUnusedPid, &code, 0, 0), RK_FAILED);
    EXPECT_EQ(rk_try_get_process_exit_code(kUnusedPid, &code, 1, 0), RK_OK);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(rk_try_get_process_exit_code_impl(GetCurrentProcessId(), nullptr), RK_FAILED);
}

// Refusals are told apart only by Windows' error: access denied, no such process, or any other. The
// others here are the errors on either side of those two.
TEST(ProcessState, EachRefusalToOpenHasItsStatus) {
    const std::pair<DWORD, int> refusals[] = {
        {ERROR_ACCESS_DENIED, -7},  {ERROR_INVALID_PARAMETER, -4}, {ERROR_TOO_MANY_OPEN_FILES, -3},
        {ERROR_INVALID_HANDLE, -3}, {ERROR_INVALID_PASSWORD, -3},  {ERROR_NET_WRITE_FAULT, -3},
    };
    for (const auto& [error, status] : refusals) {
        const IMPORT_SWAP(OpenProcess) refuse{[&](auto...) {
            SetLastError(error);
            return nullptr;
        }};
        uint32_t code = 99;
        EXPECT_EQ(rk_proc_exists(GetCurrentProcessId()), status) << error;
        EXPECT_EQ(rk_proc_is_running(GetCurrentProcessId()), status) << error;
        EXPECT_EQ(rk_try_get_process_exit_code_impl(GetCurrentProcessId(), &code), status) << error;
        EXPECT_EQ(rk_wait_for_process(GetCurrentProcessId(), &code), status) << error;
        EXPECT_EQ(code, 99u);
    }
}

// Only the exit code that Windows keeps for a running process means that it runs.
TEST(ProcessState, AnExitCodeOtherThanStillActiveIsTheEnd) {
    constexpr DWORD kUnreadable = 0xFFFFFFFF;
    const struct {
        DWORD exitCode;
        int isRunning, collected;
    } cases[] = {
        {STILL_ACTIVE, 0, -1}, {258, -4, 0}, {260, -4, 0}, {0, -4, 0}, {kUnreadable, ERROR_INVALID_HANDLE, -3},
    };
    for (const auto& [exitCode, isRunning, collected] : cases) {
        const IMPORT_SWAP(GetExitCodeProcess) answer{[&](HANDLE, DWORD* code) {
            *code = exitCode;
            SetLastError(ERROR_INVALID_HANDLE);
            return exitCode != kUnreadable;
        }};
        uint32_t code = 99;
        EXPECT_EQ(rk_proc_is_running(GetCurrentProcessId()), isRunning) << exitCode;
        EXPECT_EQ(rk_try_get_process_exit_code_impl(GetCurrentProcessId(), &code), collected) << exitCode;
        EXPECT_EQ(code, collected == 0 ? exitCode : 99u) << exitCode;
        if (exitCode != STILL_ACTIVE) {
            EXPECT_EQ(rk_wait_for_process(GetCurrentProcessId(), &code), exitCode == kUnreadable ? -3 : -4);
        }
    }
}

// A running process whose end cannot be awaited, or whose exit code cannot be read once it has ended,
// gives a general error and no code.
TEST(ProcessState, AWaitThatFailsOrAnExitCodeLostAfterItIsAGeneralError) {
    const LogCapture log;
    for (const bool waitFails : {true, false}) {
        int reads = 0;
        const IMPORT_SWAP(GetExitCodeProcess) runningOnce{[&](HANDLE, DWORD* code) {
            *code = STILL_ACTIVE;
            return ++reads == 1;
        }};
        HANDLE opened = nullptr;
        const IMPORT_SWAP(OpenProcess)
            open{[&](auto... arguments) { return opened = IMPORT_SWAP(OpenProcess)::real(arguments...); }};
        const IMPORT_SWAP(WaitForSingleObject) ended{[&](HANDLE handle, DWORD limit) {
            if (handle != opened) {
                return IMPORT_SWAP(WaitForSingleObject)::real(handle, limit);
            }
            return waitFails ? WAIT_FAILED : WAIT_OBJECT_0;
        }};
        uint32_t code = 99;
        EXPECT_EQ(rk_wait_for_process(GetCurrentProcessId(), &code), RK_E_GENERAL) << waitFails;
        EXPECT_EQ(code, 99u) << waitFails;
    }
    EXPECT_EQ(rk_wait_for_process(GetCurrentProcessId(), nullptr), RK_FAILED);
    using testing::StartsWith;
    EXPECT_THAT(log.messages(RK_ERROR), ElementsAre(StartsWith("WaitForSingleObject failed. hProcess="),
                                                    StartsWith("GetExitCodeProcess failed after wait. hProcess=")));
}

TEST_F(Processes, KillingByNameTakesEveryProcessOfExactlyThatName) {
    const TestChild namesake{lowerCaseName};
    const Process spared = startWaiting(namesake);
    const Process first = startWaiting(child);
    const Process second = startWaiting(child);
    EXPECT_EQ(rk_kill_process_by_name(name.c_str()), RK_OK);
    EXPECT_EQ(first.awaitExitCode(), kKilled);
    EXPECT_EQ(second.awaitExitCode(), kKilled);
    namesake.release();
    EXPECT_EQ(spared.awaitExitCode(), TestChild::kExitCode);
    EXPECT_EQ(rk_kill_process(kUnusedPid), RK_FAILED);
    {
        const IMPORT_SWAP(TerminateProcess) refused{[](auto...) { return SetLastError(ERROR_ACCESS_DENIED), FALSE; }};
        EXPECT_EQ(rk_kill_process(GetCurrentProcessId()), RK_FAILED);
    }
}

class ProcessTree : public Processes {
protected:
    // Shows every snapshot's entry for one process with another parent, as after the reuse of an id.
    static auto adopt(const Process& process, const Process& newParent) {
        return IMPORT_SWAP(Process32NextW){[&](HANDLE snapshot, PROCESSENTRY32W* entry) {
            const BOOL found = IMPORT_SWAP(Process32NextW)::real(snapshot, entry);
            if (entry->th32ProcessID == process.pid) {
                entry->th32ParentProcessID = newParent.pid;
            }
            return found;
        }};
    }

    const Process parent{rk_launch_command_return_pid(child.path(), "--spawn", nullptr)};
    const Process offspring{child.awaitReport().pid};
    LogCapture log;
};

TEST_F(ProcessTree, ChildrenDieBeforeTheirParent) {
    // Processes whose parent once had the same id are listed too, and a busy machine reuses ids soon.
    EXPECT_THAT(takePids(rk_get_child_pids(parent.pid)), Contains(offspring.pid));
    EXPECT_THAT(log.messages(RK_WARN), IsEmpty());
    EXPECT_EQ(rk_get_child_pids(kUnusedPid), nullptr);
    EXPECT_EQ(rk_is_child_of_current_process(parent.pid), RK_YES);
    EXPECT_EQ(rk_is_child_of_current_process(offspring.pid), RK_NO);

    log.clear();
    EXPECT_EQ(rk_force_kill_process_tree(parent.pid), RK_OK);
    EXPECT_EQ(offspring.awaitExitCode(), kKilled);
    EXPECT_EQ(parent.awaitExitCode(), kKilled);
    EXPECT_THAT(log.messages(), ElementsAre("Killing process with pid " + std::to_string(offspring.pid),
                                            "Killing process with pid " + std::to_string(parent.pid)));
}

// Windows dates a process by the clock's tick, so a child started at once has its parent's time.
TEST_F(ProcessTree, AChildOfTheSameTickAsItsParentDiesToo) {
    const IMPORT_SWAP(GetProcessTimes) oneTick{[](HANDLE, FILETIME* created, FILETIME* ended, auto...) {
        *created = *ended = FILETIME{0x12345678, 0x01DC0000};
        return TRUE;
    }};
    EXPECT_EQ(rk_force_kill_process_tree(parent.pid), RK_OK);
    EXPECT_EQ(offspring.awaitExitCode(), kKilled);
    EXPECT_EQ(parent.awaitExitCode(), kKilled);
}

TEST_F(ProcessTree, AProcessOlderThanItsSupposedParentIsSpared) {
    const auto reusedId = adopt(parent, offspring);
    EXPECT_EQ(rk_force_kill_process_tree(offspring.pid), RK_OK);
    EXPECT_EQ(offspring.awaitExitCode(), kKilled);
    child.release();
    EXPECT_EQ(parent.awaitExitCode(), TestChild::kExitCode);
}

TEST_F(ProcessTree, ACycleOfUnkillableProcessesEnds) {
    const auto cycle = adopt(parent, offspring);
    const IMPORT_SWAP(OpenProcess) closed{[](auto...) { return nullptr; }};
    EXPECT_EQ(rk_force_kill_process_tree(parent.pid), RK_FAILED);
    EXPECT_THAT(log.messages(RK_WARN),
                Contains("Could not kill child process (pid : " + std::to_string(offspring.pid) + ")").Times(1));
}

}  // namespace
