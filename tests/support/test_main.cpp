// The main of every test program on Windows: GoogleTest's own, with a check of the heap after each test,
// and then, under Wine, a wait before the process ends.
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
#include <cstdio>

#include "libcommon/scoped.h"
#include "support/checked_heap.h"
#include "support/wait.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new HeapCheck);
    const int result = RUN_ALL_TESTS();
    if (runsUnderWine() && !waitUntil([] { return threadsOfThisProcess() <= g_startedThreads; })) {
        std::fprintf(stderr,
                     "The program ends after waiting %lld s for threads of its process that are still being set up.\n",
                     static_cast<long long>(kPatience.count()));
    }
    return result;
}
