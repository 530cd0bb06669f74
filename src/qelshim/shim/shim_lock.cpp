#include "qelshim/shim/shim_lock.h"

#include "libcommon/scoped.h"

namespace {

// With this much room set aside, stopping works even when no memory is left.
constexpr size_t kUsualMostThreads = 16;

}  // namespace

ShimLock::ShimLock() : m_manualLock(kManualLockSpinCount) {
    m_queue.reserve(kUsualMostThreads);
}

void ShimLock::admitCallbacks() {
    const ScopedSlimLock queue{m_queueLock};
    m_admitCallbacks = true;
}

void ShimLock::turnCallbacksAway() {
    const ScopedSlimLock queue{m_queueLock};
    m_admitCallbacks = false;
    WakeAllConditionVariable(&m_queueChanged);
}

bool ShimLock::enter(Caller caller) {
    const DWORD self = GetCurrentThreadId();
    const ScopedSlimLock queue{m_queueLock};
    if (m_queue.empty() || m_queue.front() != self) {
        const auto isTurnedAway = [&] { return caller == Caller::Callback && !m_admitCallbacks; };
        m_queue.push_back(self);
        while (m_queue.front() != self && !isTurnedAway()) {
            SleepConditionVariableSRW(&m_queueChanged, &m_queueLock, INFINITE, 0);
        }
        if (isTurnedAway()) {
            std::erase(m_queue, self);
            WakeAllConditionVariable(&m_queueChanged);
            return false;
        }
        m_holder = caller;
    }
    m_manualLock.Lock();
    ++m_depth;
    return true;
}

void ShimLock::leave() {
    const ScopedSlimLock queue{m_queueLock};
    m_manualLock.Unlock();
    if (--m_depth == 0) {
        m_queue.erase(m_queue.begin());
        WakeAllConditionVariable(&m_queueChanged);
    }
}
