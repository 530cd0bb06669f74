#pragma once

#include <cstdint>

#include "veltrapass/calderlib.h"

// What every CManualLock of the plug-in is constructed with.
inline constexpr uint32_t kManualLockSpinCount = 500;

class ScopedManualLock {
public:
    explicit ScopedManualLock(CManualLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~ScopedManualLock() { m_lock.Unlock(); }
    ScopedManualLock(const ScopedManualLock&) = delete;
    ScopedManualLock& operator=(const ScopedManualLock&) = delete;

private:
    CManualLock& m_lock;
};
