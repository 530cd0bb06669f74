// A worker thread with a stop handshake, and a condition that runs a callback until it is signalled.
#pragma once

#include <windows.h>

#include <cstdint>

// Belongs to the one thread that starts and stops the worker, and must outlive the worker.
struct rk_thread_handle {
    HANDLE thread = nullptr;
    HANDLE acknowledge_event = nullptr;
    HANDLE stop_event = nullptr;
};

inline constexpr int RK_THREAD_TIMEOUT = -2;

int rk_thread_start(rk_thread_handle* handle, LPTHREAD_START_ROUTINE routine, void* argument);

// Waits without a time limit. The handles stay open until rk_thread_stop.
int rk_thread_join(rk_thread_handle* handle);

// For the worker: RK_OK when the stop request arrives in time, else RK_THREAD_TIMEOUT.
// RK_FAILED when the owner has stopped the thread before this call, so only a time-out means "go on".
int rk_thread_wait_stop(rk_thread_handle* handle, uint32_t seconds);

// Asks the worker to stop and closes all three handles. It does not wait.
int rk_thread_stop(rk_thread_handle* handle);

int rk_thread_is_current(uint32_t threadId);
[[noreturn]] void rk_thread_exit();

struct rk_thread_cond {
    HANDLE event = nullptr;
    HANDLE mutex = nullptr;
    uint32_t signalled = 0;
    uint32_t timeout = 0;  // Milliseconds between two runs of the callback; set by the caller.
    uint32_t initialised = 0;
};

using rk_thread_cond_callback = uint32_t (*)(uint32_t argument);
inline constexpr uint32_t RK_THREAD_CALLBACK_FAILED = 0xFFFFFFFF;

int rk_thread_cond_init(rk_thread_cond* cond);
int rk_thread_cond_free(rk_thread_cond* cond);

// Waits for a callback that is running. Unlike its neighbours it returns a positive value for
// success; 0 when the event could not be set, -1 for a condition that is not ready.
int rk_thread_cond_signal(rk_thread_cond* cond);

// Runs the callback after every time-out, with the condition's mutex held, until a signal (RK_OK)
// or a failure of the callback (RK_FAILED). A signal that came before the call is a failure; one
// that the callback itself gives makes the callback's value the result.
int rk_thread_cond_wait_and_call(rk_thread_cond* cond, rk_thread_cond_callback callback, uint32_t argument);

int rk_thread_cond_is_initialised(const rk_thread_cond* cond);
