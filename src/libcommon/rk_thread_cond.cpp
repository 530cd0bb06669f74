#include <optional>

#include "libcommon/rk_log.h"
#include "libcommon/rk_mutex.h"
#include "libcommon/rk_status.h"
#include "libcommon/rk_thread.h"

RK_LOG_SOURCE("rk_thread");

namespace {

constexpr char kWaitAndCall[] = "rk_thread_cond_wait_and_call";

bool isReady(const rk_thread_cond* cond) {
    return cond != nullptr && cond->event != nullptr && cond->mutex != nullptr;
}

bool lockForWait(rk_thread_cond& cond) {
    if (rk_mutex_lock(&cond.mutex) != RK_OK) {
        RK_LOG_AS(kWaitAndCall, RK_WARN, "Could not lock critical section.");
        return false;
    }
    return true;
}

// Gives the mutex up for one wait. Without a result the mutex is not held.
std::optional<DWORD> waitUnlocked(rk_thread_cond& cond) {
    if (rk_mutex_unlock(&cond.mutex) != RK_OK) {
        RK_LOG_AS(kWaitAndCall, RK_WARN, "Could not unlock critical section. Possible deadlock situation");
        return std::nullopt;
    }
    RK_LOG_AS(kWaitAndCall, RK_DEBUG, "Waiting for signal");
    const DWORD wait = WaitForSingleObject(cond.event, cond.timeout);
    return lockForWait(cond) ? std::optional{wait} : std::nullopt;
}

// Entered with the mutex held. Without a result the mutex is not held any more.
std::optional<int> callUntilSignalled(rk_thread_cond& cond, rk_thread_cond_callback callback, uint32_t argument) {
    int result = RK_FAILED;
    while (cond.signalled == 0) {
        const std::optional<DWORD> wait = waitUnlocked(cond);
        if (!wait) {
            return std::nullopt;
        }
        if (*wait == WAIT_OBJECT_0 && cond.signalled == 1) {
            RK_LOG_AS(kWaitAndCall, RK_DEBUG, "Received signal to exit thread");
            return RK_OK;
        }
        if (*wait == WAIT_OBJECT_0) {
            // Left over from an earlier signal: were it to stay set, this loop would spin.
            ResetEvent(cond.event);
        } else if (*wait != WAIT_TIMEOUT) {
            RK_LOG_AS(kWaitAndCall, RK_WARN, "Conditional wait failed : '%d'", static_cast<int>(*wait));
            return RK_FAILED;
        }
        const uint32_t value = callback(argument);
        if (value == RK_THREAD_CALLBACK_FAILED) {
            RK_LOG_AS(kWaitAndCall, RK_DEBUG, "Callback failed");
            return RK_FAILED;
        }
        result = static_cast<int>(value);
    }
    return result;
}

}  // namespace

int rk_thread_cond_init(rk_thread_cond* cond) {
    if (cond == nullptr) {
        RK_LOG(RK_DEBUG, "Improper inputs");
        return RK_FAILED;
    }
    *cond = {.timeout = cond->timeout};
    if (rk_mutex_create(&cond->mutex) != RK_OK) {
        RK_LOG(RK_DEBUG, "Could not allocate memory for critical section");
    } else if (cond->event = CreateEventW(nullptr, TRUE, FALSE, nullptr); cond->event == nullptr) {
        RK_LOG(RK_DEBUG, "Could not allocate memory for conditional variable");
    } else {
        cond->initialised = 1;
        return RK_OK;
    }
    RK_LOG(RK_DEBUG, "Conditional variabled initialization failed");
    rk_thread_cond_free(cond);
    return RK_FAILED;
}

int rk_thread_cond_free(rk_thread_cond* cond) {
    if (cond == nullptr) {
        RK_LOG(RK_DEBUG, "Invalid inputs");
        return RK_FAILED;
    }
    rk_mutex_destroy(&cond->mutex);
    rk_close_handle(cond->event);
    cond->event = nullptr;
    cond->signalled = 0;
    return RK_OK;
}

int rk_thread_cond_signal(rk_thread_cond* cond) {
    if (!isReady(cond)) {
        RK_LOG(RK_DEBUG, "Improper inputs");
        return RK_FAILED;
    }
    if (rk_mutex_lock(&cond->mutex) != RK_OK) {
        RK_LOG(RK_WARN, "Could not get a lock");
    }
    cond->signalled = 1;
    if (rk_mutex_unlock(&cond->mutex) != RK_OK) {
        RK_LOG(RK_WARN, "Could not relinquish lock");
    }
    const BOOL set = SetEvent(cond->event);
    if (!set) {
        RK_LOG(RK_DEBUG, "Could not signal");
    }
    return set;
}

int rk_thread_cond_wait_and_call(rk_thread_cond* cond, rk_thread_cond_callback callback, uint32_t argument) {
    if (!isReady(cond) || callback == nullptr) {
        RK_LOG(RK_DEBUG, "Invalid inputs");
        return RK_FAILED;
    }
    if (!lockForWait(*cond)) {
        return RK_FAILED;
    }
    const std::optional<int> result = callUntilSignalled(*cond, callback, argument);
    if (!result) {
        return RK_FAILED;
    }
    cond->signalled = 0;
    if (rk_mutex_unlock(&cond->mutex) != RK_OK) {
        RK_LOG(RK_WARN, "Could not unlock 2nd critical section. Possible deadlock situation");
        return RK_FAILED;
    }
    return *result;
}

int rk_thread_cond_is_initialised(const rk_thread_cond* cond) {
    return rk_answer(cond != nullptr && cond->initialised != 0);
}
