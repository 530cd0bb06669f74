#include "libcommon/rk_thread.h"

#include <gmock/gmock.h>

#include <winsvc.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "libcommon/rk_mutex.h"
#include "libcommon/rk_service.h"
#include "libcommon/rk_status.h"
#include "support/import_swap.h"
#include "support/log_capture.h"
#include "support/wait.h"

namespace {

// Callers of the function library compile against this number.
static_assert(RK_THREAD_TIMEOUT == -2);

struct Worker {
    rk_thread_handle handle;
    std::atomic<int> firstWait{1};
    std::atomic<int> secondWait{1};

    static DWORD WINAPI run(void* self) {
        auto& worker = *static_cast<Worker*>(self);
        worker.firstWait = rk_thread_wait_stop(&worker.handle, 0);
        worker.secondWait = rk_thread_wait_stop(&worker.handle, kPatience.count());
        rk_thread_exit();
    }
};

TEST(Threads, AWorkerAcknowledgesTheStopRequest) {
    Worker worker;
    EXPECT_EQ(rk_thread_join(&worker.handle), RK_FAILED);
    ASSERT_EQ(rk_thread_start(&worker.handle, Worker::run, &worker), RK_OK);
    ASSERT_TRUE(waitUntil([&] { return worker.firstWait == RK_THREAD_TIMEOUT; }));
    EXPECT_EQ(rk_thread_is_current(GetCurrentThreadId()), RK_YES);
    EXPECT_EQ(rk_thread_is_current(GetThreadId(worker.handle.thread)), RK_NO);

    SetEvent(worker.handle.stop_event);
    EXPECT_EQ(rk_thread_join(&worker.handle), RK_OK);
    EXPECT_EQ(worker.secondWait, RK_OK);
    EXPECT_EQ(WaitForSingleObject(worker.handle.acknowledge_event, 0), WAIT_OBJECT_0);

    const rk_thread_handle before = worker.handle;
    {
        // A stop that cannot be asked for keeps the worker's handles.
        const IMPORT_SWAP(SetEvent) unset{[](auto...) { return FALSE; }};
        EXPECT_EQ(rk_thread_stop(&worker.handle), RK_FAILED);
    }
    EXPECT_EQ(worker.handle.thread, before.thread);
    EXPECT_EQ(rk_thread_stop(&worker.handle), RK_OK);
    for (const HANDLE closed : {before.thread, before.stop_event, before.acknowledge_event}) {
        EXPECT_EQ(WaitForSingleObject(closed, 0), WAIT_FAILED);
    }
    EXPECT_EQ(rk_thread_stop(&worker.handle), RK_FAILED);
    EXPECT_EQ(rk_thread_wait_stop(&worker.handle, 1), RK_FAILED);

    EXPECT_EQ(rk_thread_start(nullptr, Worker::run, &worker), RK_FAILED);
    EXPECT_EQ(rk_thread_start(&worker.handle, nullptr, &worker), RK_FAILED);
    EXPECT_EQ(worker.handle.thread, nullptr);
    for (const auto operation : {rk_thread_join, rk_thread_stop}) {
        EXPECT_EQ(operation(nullptr), RK_FAILED);
    }
    EXPECT_EQ(rk_thread_wait_stop(nullptr, 1), RK_FAILED);
}

// Whether the thread or the second event is missing, the events that were made are closed. Without both
// events no thread is asked for: it could never be stopped.
TEST(Threads, AThreadThatCannotStartLeavesNoEventsBehind) {
    for (const auto& [eventsMade, threadsAsked] : {std::pair{2, 1}, {1, 0}}) {
        SCOPED_TRACE(eventsMade);
        std::vector<HANDLE> events;
        Worker worker;
        int result = RK_OK;
        int threads = 0;
        {
            // Google Test may start a thread of its own to report a failure, so it must not meet these swaps.
            const IMPORT_SWAP(CreateThread) noThreads{[&](auto...) { return ++threads, nullptr; }};
            const IMPORT_SWAP(CreateEventW) recorded{[&](auto... arguments) {
                HANDLE event = nullptr;
                if (std::ssize(events) < eventsMade) {
                    event = IMPORT_SWAP(CreateEventW)::real(arguments...);
                    events.push_back(event);
                }
                return event;
            }};
            result = rk_thread_start(&worker.handle, Worker::run, &worker);
        }
        EXPECT_EQ(result, RK_FAILED);
        EXPECT_EQ(threads, threadsAsked);
        EXPECT_EQ(worker.handle.stop_event, nullptr);
        EXPECT_EQ(worker.handle.acknowledge_event, nullptr);
        ASSERT_EQ(std::ssize(events), eventsMade);
        for (const HANDLE event : events) {
            DWORD flags = 0;
            EXPECT_FALSE(GetHandleInformation(event, &flags)) << "an event stays open";
        }
    }
}

TEST(Mutexes, OnlyTheCellFamilyAcceptsAnAbandonedMutex) {
    HANDLE cell = nullptr;
    EXPECT_EQ(rk_mutex_lock(&cell), RK_FAILED);
    ASSERT_EQ(rk_mutex_create(&cell), RK_OK);

    std::thread{[&] { rk_mutex_lock(&cell); }}.join();
    EXPECT_EQ(rk_mutex_wait(cell), RK_FAILED);
    EXPECT_EQ(rk_mutex_release(cell), RK_OK);

    std::thread{[&] { rk_mutex_lock(&cell); }}.join();
    EXPECT_EQ(rk_mutex_lock(&cell), RK_OK);
    EXPECT_EQ(rk_mutex_unlock(&cell), RK_OK);
    EXPECT_EQ(rk_mutex_unlock(&cell), RK_FAILED);

    EXPECT_EQ(rk_mutex_destroy(&cell), RK_OK);
    EXPECT_EQ(cell, nullptr);
}

TEST(Mutexes, ANewMutexIsFreeAndNoCellOrHandleIsRefused) {
    const HANDLE mutex = rk_mutex_new();
    ASSERT_NE(mutex, nullptr);
    std::thread{[&] {
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        ReleaseMutex(mutex);
    }}.join();
    EXPECT_EQ(rk_mutex_wait(mutex), RK_OK);
    EXPECT_EQ(rk_mutex_release(mutex), RK_OK);
    EXPECT_EQ(rk_close_handle(mutex), RK_OK);
    EXPECT_EQ(rk_close_handle(mutex), RK_FAILED);

    HANDLE empty = nullptr;
    EXPECT_EQ(rk_mutex_unlock(&empty), RK_FAILED);
    EXPECT_EQ(rk_mutex_destroy(&empty), RK_OK);
    for (const auto& cellOperation : {rk_mutex_create, rk_mutex_lock, rk_mutex_unlock, rk_mutex_destroy}) {
        EXPECT_EQ(cellOperation(nullptr), RK_FAILED);
    }
    for (const auto& handleOperation : {rk_mutex_wait, rk_mutex_release, rk_close_handle}) {
        EXPECT_EQ(handleOperation(nullptr), RK_FAILED);
    }
}

rk_thread_cond g_cond;
std::atomic<uint32_t> g_calls;

class Condition : public testing::Test {
protected:
    Condition() {
        g_calls = 0;
        g_cond = {.timeout = 1};
        EXPECT_EQ(rk_thread_cond_is_initialised(&g_cond), RK_NO);
        EXPECT_EQ(rk_thread_cond_init(&g_cond), RK_OK);
        EXPECT_EQ(rk_thread_cond_is_initialised(&g_cond), RK_YES);
    }
    ~Condition() override { rk_thread_cond_free(&g_cond); }

    static uint32_t count(uint32_t result) {
        ++g_calls;
        return result;
    }

    LogCapture log;
};

TEST_F(Condition, FreeingClosesBothHandlesAndClearsTheSignal) {
    rk_thread_cond_signal(&g_cond);
    const rk_thread_cond before = g_cond;
    EXPECT_EQ(rk_thread_cond_free(&g_cond), RK_OK);
    for (const HANDLE closed : {before.event, before.mutex}) {
        EXPECT_EQ(WaitForSingleObject(closed, 0), WAIT_FAILED);
    }
    EXPECT_EQ(g_cond.event, nullptr);
    EXPECT_EQ(g_cond.mutex, nullptr);
    EXPECT_EQ(g_cond.signalled, 0u);
    EXPECT_EQ(rk_thread_cond_free(nullptr), RK_FAILED);
    EXPECT_THAT(log.messages(), testing::ElementsAre("Invalid inputs"));
}

TEST_F(Condition, TheCallbackRunsUntilAnotherThreadSignals) {
    const std::jthread signaller{[] {
        EXPECT_TRUE(waitUntil([] { return g_calls >= 3; }));
        EXPECT_GT(rk_thread_cond_signal(&g_cond), 0);
    }};
    EXPECT_EQ(rk_thread_cond_wait_and_call(&g_cond, count, 0), RK_OK);
    EXPECT_GE(g_calls, 3u);
}

TEST_F(Condition, TheCallbackEndsTheWaitByFailingOrSignalling) {
    EXPECT_EQ(rk_thread_cond_wait_and_call(&g_cond, count, RK_THREAD_CALLBACK_FAILED), RK_FAILED);
    EXPECT_THAT(log.messages(), testing::ElementsAre("Waiting for signal", "Callback failed"));

    const auto signalAndAnswer = [](uint32_t answer) { return rk_thread_cond_signal(&g_cond), answer; };
    EXPECT_EQ(rk_thread_cond_wait_and_call(&g_cond, signalAndAnswer, 42), 42);
}

TEST_F(Condition, AnEarlySignalFailsOneWaitAndDoesNotMakeTheNextOneSpin) {
    rk_thread_cond_signal(&g_cond);
    EXPECT_EQ(rk_thread_cond_wait_and_call(&g_cond, count, 0), RK_FAILED);
    EXPECT_EQ(g_calls, 0u);

    rk_thread_cond_wait_and_call(&g_cond, count, RK_THREAD_CALLBACK_FAILED);
    EXPECT_EQ(g_calls, 1u);
    EXPECT_EQ(WaitForSingleObject(g_cond.event, 0), DWORD{WAIT_TIMEOUT});
}

TEST_F(Condition, AMissingObjectEventMutexOrCallbackIsRefused) {
    rk_thread_cond noEvent = g_cond;
    noEvent.event = nullptr;
    rk_thread_cond noMutex = g_cond;
    noMutex.mutex = nullptr;
    EXPECT_EQ(rk_thread_cond_init(nullptr), RK_FAILED);
    for (rk_thread_cond* const cond : {static_cast<rk_thread_cond*>(nullptr), &noEvent, &noMutex}) {
        EXPECT_EQ(rk_thread_cond_signal(cond), RK_FAILED);
        EXPECT_EQ(rk_thread_cond_wait_and_call(cond, count, 0), RK_FAILED);
    }
    EXPECT_EQ(rk_thread_cond_wait_and_call(&g_cond, nullptr, 0), RK_FAILED);
    EXPECT_EQ(rk_thread_cond_is_initialised(nullptr), RK_NO);

    EXPECT_EQ(g_calls, 0u);
    EXPECT_EQ(g_cond.signalled, 0u);
    EXPECT_EQ(WaitForSingleObject(g_cond.event, 0), DWORD{WAIT_TIMEOUT});
    EXPECT_THAT(log.messages(),
                testing::ElementsAre("Improper inputs", "Improper inputs", "Invalid inputs", "Improper inputs",
                                     "Invalid inputs", "Improper inputs", "Invalid inputs", "Invalid inputs"));
}

// Whichever of its two handles cannot be made, the condition is not ready and holds no handle.
TEST(ConditionInit, WithoutItsMutexOrItsEventTheConditionIsNotMade) {
    LogCapture log;
    const struct {
        bool mutexMade;
        const char* failure;
    } cases[] = {
        {false, "Could not allocate memory for critical section"},
        {true, "Could not allocate memory for conditional variable"},
    };
    for (const auto& [mutexMade, failure] : cases) {
        log.clear();
        rk_thread_cond cond{.timeout = 7};
        HANDLE mutex = nullptr;
        int result = RK_OK;
        {
            const IMPORT_SWAP(CreateMutexW) mutexes{[&](auto... arguments) {
                return mutexMade && mutex == nullptr ? mutex = IMPORT_SWAP(CreateMutexW)::real(arguments...) : nullptr;
            }};
            const IMPORT_SWAP(CreateEventW) noEvents{[](auto...) { return nullptr; }};
            result = rk_thread_cond_init(&cond);
        }
        EXPECT_EQ(result, RK_FAILED) << failure;
        EXPECT_EQ(rk_thread_cond_is_initialised(&cond), RK_NO) << failure;
        EXPECT_EQ(cond.mutex, nullptr) << failure;
        EXPECT_EQ(cond.event, nullptr) << failure;
        EXPECT_EQ(cond.timeout, 7u) << failure;
        DWORD flags = 0;
        EXPECT_FALSE(mutex != nullptr && GetHandleInformation(mutex, &flags)) << "the mutex stays open";
        EXPECT_THAT(log.messages(), testing::ElementsAre(failure, "Conditional variabled initialization failed"));
    }
}

// Fails the nth wait for the condition's mutex or event and the nth release of its mutex, counted from 1;
// every other call goes to Windows.
class BrokenCondition {
public:
    BrokenCondition(HANDLE waitedFor, int failingWait, int failingRelease)
        : m_wait{[=, this](HANDLE handle, DWORD limit) {
              return handle == waitedFor && ++m_waits == failingWait
                         ? WAIT_FAILED
                         : IMPORT_SWAP(WaitForSingleObject)::real(handle, limit);
          }},
          m_release{[=, this](HANDLE handle) {
              return handle == g_cond.mutex && ++m_releases == failingRelease ? FALSE
                                                                              : IMPORT_SWAP(ReleaseMutex)::real(handle);
          }} {}

private:
    int m_waits = 0;
    int m_releases = 0;
    const IMPORT_SWAP(WaitForSingleObject) m_wait;
    const IMPORT_SWAP(ReleaseMutex) m_release;
};

uint32_t signalAndAnswer(uint32_t answer) {
    rk_thread_cond_signal(&g_cond);
    return answer;
}

// The mutex is taken before the first wait and again after each one, and given up for each wait and at
// the end; the callback, which signals, takes it once more.
TEST_F(Condition, AFailedWaitLockOrUnlockEndsTheWaitInFailure) {
    using testing::ElementsAre;
    const struct {
        const char* what;
        HANDLE waitedFor;
        int failingWait, failingRelease;
        std::vector<std::string> messages;
    } cases[] = {
        {"first lock", g_cond.mutex, 1, 0, {"Could not lock critical section."}},
        {"unlock for the wait", nullptr, 0, 1, {"Could not unlock critical section. Possible deadlock situation"}},
        {"wait", g_cond.event, 1, 0, {"Waiting for signal", "Conditional wait failed : '-1'"}},
        {"lock after the wait", g_cond.mutex, 2, 0, {"Waiting for signal", "Could not lock critical section."}},
        {"last unlock",
         nullptr,
         0,
         3,
         {"Waiting for signal", "Could not unlock 2nd critical section. Possible deadlock situation"}},
    };
    for (const auto& [what, waitedFor, failingWait, failingRelease, messages] : cases) {
        log.clear();
        int result = RK_OK;
        {
            const BrokenCondition broken{waitedFor, failingWait, failingRelease};
            const rk_thread_cond_callback callback = failingRelease == 3 ? signalAndAnswer : &Condition::count;
            result = rk_thread_cond_wait_and_call(&g_cond, callback, 42);
        }
        EXPECT_EQ(result, RK_FAILED) << what;
        EXPECT_EQ(g_calls, 0u) << what;
        EXPECT_EQ(log.messages(), messages) << what;
        // A mutex that was kept by a failed unlock is given up here, so that the next case starts afresh.
        while (ReleaseMutex(g_cond.mutex)) {
        }
        ResetEvent(g_cond.event);
        g_cond.signalled = 0;
    }
}

// A signal that cannot take or give up the mutex is still given; one whose event cannot be set says so.
// Without the mutex taken, there is none to give up either.
TEST_F(Condition, ASignalGoesOnWithoutTheMutexButNotWithoutTheEvent) {
    const struct {
        HANDLE waitedFor;
        int failingWait, failingRelease;
        std::vector<std::string> messages;
    } cases[] = {
        {g_cond.mutex, 1, 0, {"Could not get a lock", "Could not relinquish lock"}},
        {nullptr, 0, 1, {"Could not relinquish lock"}},
    };
    for (const auto& [waitedFor, failingWait, failingRelease, messages] : cases) {
        const std::string failure = messages.front();
        log.clear();
        int result = 0;
        {
            const BrokenCondition broken{waitedFor, failingWait, failingRelease};
            result = rk_thread_cond_signal(&g_cond);
        }
        EXPECT_GT(result, 0) << failure;
        EXPECT_EQ(g_cond.signalled, 1u) << failure;
        EXPECT_EQ(WaitForSingleObject(g_cond.event, 0), WAIT_OBJECT_0) << failure;
        EXPECT_EQ(log.messages(), messages);
        while (ReleaseMutex(g_cond.mutex)) {
        }
        ResetEvent(g_cond.event);
        g_cond.signalled = 0;
    }

    log.clear();
    int result = RK_FAILED;
    {
        const IMPORT_SWAP(SetEvent)
            unset{[](HANDLE event) { return event == g_cond.event ? FALSE : IMPORT_SWAP(SetEvent)::real(event); }};
        result = rk_thread_cond_signal(&g_cond);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(WaitForSingleObject(g_cond.event, 0), DWORD{WAIT_TIMEOUT});
    EXPECT_THAT(log.messages(), testing::ElementsAre("Could not signal"));
}

TEST(Services, OnlyARunningServiceCounts) {
    EXPECT_TRUE(waitUntil([] { return rk_service_is_running("PlugPlay") == RK_YES; }));
    EXPECT_EQ(rk_service_is_running("Spooler"), RK_NO);  // Installed, and stopped under Wine.
    EXPECT_EQ(rk_service_is_running("no such service"), RK_NO);
    EXPECT_EQ(rk_service_is_running(nullptr), RK_NO);
}

TEST(Services, NoStateButRunningCountsAndTheManagerIsAskedOnlyToLook) {
    std::vector<std::string> databases;
    std::vector<DWORD> rights;
    const IMPORT_SWAP(OpenSCManagerA) manager{[&](const char* machine, const char* database, DWORD access) {
        databases.emplace_back(database != nullptr ? database : "(none)");
        rights.push_back(access);
        return IMPORT_SWAP(OpenSCManagerA)::real(machine, database, access);
    }};
    const IMPORT_SWAP(OpenServiceA) service{[&](SC_HANDLE opened, const char* name, DWORD access) {
        rights.push_back(access);
        return IMPORT_SWAP(OpenServiceA)::real(opened, name, access);
    }};
    DWORD state = 0;
    const IMPORT_SWAP(QueryServiceStatus) status{[&](SC_HANDLE, SERVICE_STATUS* answer) {
        *answer = SERVICE_STATUS{SERVICE_WIN32_OWN_PROCESS, state, 0, 0, 0, 0, 0};
        return TRUE;
    }};
    const std::pair<DWORD, int> answers[] = {
        {SERVICE_STOPPED, RK_NO},  {SERVICE_START_PENDING, RK_NO},    {SERVICE_STOP_PENDING, RK_NO},
        {SERVICE_RUNNING, RK_YES}, {SERVICE_CONTINUE_PENDING, RK_NO}, {SERVICE_PAUSE_PENDING, RK_NO},
        {SERVICE_PAUSED, RK_NO},
    };
    for (const auto& [given, answer] : answers) {
        state = given;
        EXPECT_EQ(rk_service_is_running("PlugPlay"), answer) << given;
    }
    EXPECT_THAT(databases, testing::Each(std::string{"ServicesActive"}));
    // Connect, enumerate services and query the lock; then query the service's status.
    ASSERT_GE(rights.size(), 2u);
    EXPECT_THAT(std::vector(rights.begin(), rights.begin() + 2), testing::ElementsAre(0x15, 0x4));
}

}  // namespace
