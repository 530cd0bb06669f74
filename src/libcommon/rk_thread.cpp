#include "libcommon/rk_thread.h"

#include <algorithm>

#include "libcommon/rk_mutex.h"
#include "libcommon/rk_status.h"
#include "libcommon/rk_time.h"
#include "libcommon/scoped.h"

namespace {

// rk_thread_stop closes the events without waiting for the worker, and Windows reuses handle values.
// So the worker waits on copies of its own, which it takes under this lock.
SRWLOCK g_eventsLock = SRWLOCK_INIT;

UniqueHandle duplicate(HANDLE handle) {
    UniqueHandle copy;
    DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), copy.put(), 0, FALSE, DUPLICATE_SAME_ACCESS);
    return copy;
}

void closeHandles(rk_thread_handle& handle) {
    const ScopedSlimLock lock{g_eventsLock};
    rk_close_handle(handle.thread);
    rk_close_handle(handle.acknowledge_event);
    rk_close_handle(handle.stop_event);
    handle = {};
}

}  // namespace

int rk_thread_start(rk_thread_handle* handle, LPTHREAD_START_ROUTINE routine, void* argument) {
    if (handle == nullptr || routine == nullptr) {
        return RK_FAILED;
    }
    handle->acknowledge_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    handle->stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A worker without its events could never be stopped.
    const bool hasEvents = handle->acknowledge_event != nullptr && handle->stop_event != nullptr;
    handle->thread = hasEvents ? CreateThread(nullptr, 0, routine, argument, 0, nullptr) : nullptr;
    if (handle->thread == nullptr) {
        closeHandles(*handle);
        return RK_FAILED;
    }
    return RK_OK;
}

int rk_thread_join(rk_thread_handle* handle) {
    if (handle == nullptr || handle->thread == nullptr) {
        return RK_FAILED;
    }
    WaitForSingleObject(handle->thread, INFINITE);
    return RK_OK;
}

int rk_thread_wait_stop(rk_thread_handle* handle, uint32_t seconds) {
    if (handle == nullptr) {
        return RK_FAILED;
    }
    UniqueHandle stop;
    UniqueHandle acknowledge;
    {
        const ScopedSlimLock lock{g_eventsLock};
        stop = duplicate(handle->stop_event);
        acknowledge = duplicate(handle->acknowledge_event);
    }
    const auto limit = static_cast<DWORD>(std::min<uint64_t>(uint64_t{seconds} * RK_MS_PER_SECOND, INFINITE));
    switch (WaitForSingleObject(stop.get(), limit)) {
    case WAIT_OBJECT_0:
        SetEvent(acknowledge.get());
        return RK_OK;
    case WAIT_TIMEOUT:
        return RK_THREAD_TIMEOUT;
    default:
        return RK_FAILED;
    }
}

int rk_thread_stop(rk_thread_handle* handle) {
    if (handle == nullptr || handle->thread == nullptr || !SetEvent(handle->stop_event)) {
        return RK_FAILED;
    }
    closeHandles(*handle);
    return RK_OK;
}

int rk_thread_is_current(uint32_t threadId) {
    return rk_answer(threadId == GetCurrentThreadId());
}

void rk_thread_exit() {
    ExitThread(0);
}
