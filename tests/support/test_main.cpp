// The main of every test program on Windows: GoogleTest's own, with a check of the heap after each test,
// with what the program starts bound to its life, with a watchdog, and then, under Wine, a wait before the
// process ends.
//
// Whatever the program starts, and whatever those start in turn, ends when the program ends, however it
// ends: by returning, by the checked heap's report, by a crash or a fail-fast. A child left waiting would
// otherwise keep the output that it inherited open, and the runner of the tests would wait for its end.
// So the program puts itself into a job that ends every process in it once its last handle is closed, and
// never closes that handle itself: Windows closes it when the process has ended. A child inherits the job,
// and so does every process that Windows starts on the program's behalf, such as the command interpreter of
// a batch file.
//
// A test that stops making progress ends the program, with a message that names it, once it has run for
// --watchdog_s seconds (kLongestStep when not given); so does the way out after the last test. The default
// ends a program of one test that hangs at two thirds of the runner's limit of 180 s. It leaves room for a
// test that waits out its patience once and then reports its own failure, and for the wait for threads
// below; and an emulated 32-bit test on a machine with three times as much work as cores, which took up to
// a minute where it takes seconds alone, still has twice that. Only a debugger stops it.
//
// GoogleTest starts a thread of its own to watch the main thread's thread-local state. Wine's 32-bit
// ntdll can fault when a process ends while one of its threads is still being set up, and a program
// whose tests take no time ends that early: one run in a few hundred crashed so on a busy machine. So
// under Wine the program returns only once every thread of the process has started, or after the usual
// patience. The fault is Wine's alone, and on Windows the wait would hold up every test program for half
// a minute: there the loader keeps worker threads of its own, which the TLS callbacks are never told of and
// which stay idle that long.
#include <windows.h>

#include <tlhelp32.h>

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "libcommon/scoped.h"
#include "support/checked_heap.h"
#include "support/wait.h"

namespace {

constexpr std::chrono::seconds kLongestStep = 2 * kPatience;
constexpr char kWatchdogFlag[] = "--watchdog_s=";
constexpr UINT kStalled = ERROR_TIMEOUT;

// The threads that have started and not yet ended, as the loader tells the program's TLS callbacks.
// The main thread is told of none.
std::atomic<int> g_startedThreads{1};

void NTAPI countThreads(void*, DWORD reason, void*) {
    if (reason == DLL_THREAD_ATTACH) {
        ++g_startedThreads;
    } else if (reason == DLL_THREAD_DETACH) {
        --g_startedThreads;
    }
}

// The C runtime gathers the callbacks of the sections .CRT$XLA to .CRT$XLZ.
[[gnu::section(".CRT$XLB"), gnu::used]] const PIMAGE_TLS_CALLBACK g_countThreads = countThreads;

// Those that are still being set up included.
int threadsOfThisProcess() {
    const UniqueHandle snapshot{CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0)};
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (bool more = snapshot && Thread32First(snapshot.get(), &entry); more;
         more = Thread32Next(snapshot.get(), &entry)) {
        count += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    }
    return count;
}

// A block that a test broke is found before the next test runs, so the report follows the test's name.
class HeapCheck : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { checked_heap::checkAll(); }
};

bool runsUnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// False when the process could not be put into the job, as where it is in a job that allows none inside it.
bool bindChildrenToThisProcess() {
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    return job != nullptr && SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) &&
           AssignProcessToJobObject(job, GetCurrentProcess());
}

// Takes the watchdog's flag out of the arguments, which GoogleTest has left with the others.
std::chrono::seconds takeWatchdogLimit(int& argc, char** argv) {
    std::chrono::seconds limit = kLongestStep;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kWatchdogFlag, sizeof kWatchdogFlag - 1) == 0) {
            limit = std::chrono::seconds{std::atoi(argv[i] + sizeof kWatchdogFlag - 1)};
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            --argc;
            --i;
        }
    }
    return limit;
}

// Ends the process when a step takes longer than the limit: a test, the time after it until the next, or
// the way out after the last. It is armed when the tests begin. Its state is of plain Windows types, which
// no destructor takes away: the way out, which it watches too, runs the destructors of the program's globals.
namespace watchdog {

SRWLOCK g_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_changed = CONDITION_VARIABLE_INIT;
char g_step[512];
ULONGLONG g_limitMs = 0;
ULONGLONG g_deadlineMs = 0;

void step(const char* prefix, const char* name = "", const char* separator = "", const char* last = "") {
    const ScopedSlimLock lock{g_lock};
    std::snprintf(g_step, sizeof g_step, "%s%s%s%s", prefix, name, separator, last);
    g_deadlineMs = GetTickCount64() + g_limitMs;
    WakeAllConditionVariable(&g_changed);
}

// Written past the C runtime, whose lock over the stream a stalled thread might hold.
void say(const char* text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

DWORD WINAPI watch(void*) {
    const ScopedSlimLock lock{g_lock};
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now < g_deadlineMs) {
            SleepConditionVariableSRW(&g_changed, &g_lock, static_cast<DWORD>(g_deadlineMs - now), 0);
        } else if (!IsDebuggerPresent()) {
            char message[sizeof g_step + 128];
            std::snprintf(message, sizeof message,
                          "%s has taken more than %llu s: the program ends, with whatever it started.\n", g_step,
                          g_limitMs / 1000);
            say(message);
            TerminateProcess(GetCurrentProcess(), kStalled);
        } else {
            g_deadlineMs = now + g_limitMs;
        }
    }
}

class Listener : public testing::EmptyTestEventListener {
public:
    explicit Listener(std::chrono::seconds limit) {
        g_limitMs = static_cast<ULONGLONG>(std::chrono::milliseconds{limit}.count());
    }

private:
    void OnTestProgramStart(const testing::UnitTest&) override {
        step("The time before the first test");
        const UniqueHandle thread{CreateThread(nullptr, 0, watch, nullptr, 0, nullptr)};
    }
    void OnTestStart(const testing::TestInfo& test) override { step("", test.test_suite_name(), ".", test.name()); }
    void OnTestEnd(const testing::TestInfo& test) override {
        step("The time after ", test.test_suite_name(), ".", test.name());
    }
    void OnTestProgramEnd(const testing::UnitTest&) override { step("The way out after the last test"); }
};

}  // namespace watchdog

}  // namespace

int main(int argc, char** argv) {
    if (!bindChildrenToThisProcess()) {
        std::fprintf(stderr,
                     "The program could not put itself into a job of its own, error %lu: what it starts may "
                     "outlive it.\n",
                     GetLastError());
    }
    testing::InitGoogleMock(&argc, argv);
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new HeapCheck);
    listeners.Append(new watchdog::Listener{takeWatchdogLimit(argc, argv)});
    const int result = RUN_ALL_TESTS();
    if (runsUnderWine() && !waitUntil([] { return threadsOfThisProcess() <= g_startedThreads; })) {
        std::fprintf(stderr,
                     "The program ends after waiting %lld s for threads of its process that are still being set up.\n",
                     static_cast<long long>(kPatience.count()));
    }
    return result;
}
