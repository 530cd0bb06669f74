// The shim's lock. Stop holds it while it waits for the receive thread to end, and that thread may be
// waiting for the lock at the start of a callback. A wait for the host's CManualLock cannot be given
// up, so threads first queue here, where a callback can be turned away, and only the first in the queue
// goes on to take it. The queue also keeps a flood of packets from starving the host's threads.
#pragma once

#include <windows.h>

#include <vector>

#include "qelshim/agent/manual_lock.h"

class ShimLock {
public:
    enum class Caller { Host, Callback };

    // Holds the lock for a scope. The thread that holds the lock always gets it again.
    class Guard {
    public:
        Guard(ShimLock& lock, Caller caller) : m_lock(lock), m_held(lock.enter(caller)) {}
        ~Guard() {
            if (m_held) {
                m_lock.leave();
            }
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

        // False for a callback that was turned away: it must return without touching the shim.
        explicit operator bool() const { return m_held; }

    private:
        ShimLock& m_lock;
        const bool m_held;
    };

    ShimLock();

    // The rest is for the thread that holds the lock.

    void admitCallbacks();
    // Also those that are already waiting.
    void turnCallbacksAway();

    // Whether this thread is inside a callback during which the host has called Stop.
    bool isInStoppedCallback() const { return m_holder == Caller::Callback && !m_admitCallbacks; }

private:
    bool enter(Caller caller);
    void leave();

    CManualLock m_manualLock;

    SRWLOCK m_queueLock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_queueChanged = CONDITION_VARIABLE_INIT;
    std::vector<DWORD> m_queue;  // Thread ids; the first one holds the lock.
    bool m_admitCallbacks = true;

    Caller m_holder = Caller::Host;
    unsigned m_depth = 0;
};
