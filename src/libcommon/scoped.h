// Owners, so that an early return cannot leak. Clean-up never changes the thread's last error.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>

// Puts the thread's last error back at the end of the scope.
class LastErrorKeeper {
public:
    LastErrorKeeper() = default;
    ~LastErrorKeeper() { SetLastError(m_error); }
    LastErrorKeeper(const LastErrorKeeper&) = delete;
    LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;

    DWORD error() const { return m_error; }

private:
    const DWORD m_error = GetLastError();
};

// Owns a pointer-like handle that Close releases. Windows reports "no handle" as null or as
// INVALID_HANDLE_VALUE, depending on the call; both are empty here.
template <typename Handle, auto Close>
class UniqueResource {
public:
    UniqueResource() = default;
    explicit UniqueResource(Handle handle) : m_handle(handle) {}
    UniqueResource(UniqueResource&& other) noexcept : m_handle(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~UniqueResource() { reset(); }

    explicit operator bool() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
    Handle get() const { return m_handle; }
    Handle operator->() const { return m_handle; }

    // For a call that returns the handle through an output parameter.
    Handle* put() {
        reset();
        return &m_handle;
    }

    [[nodiscard]] Handle release() { return std::exchange(m_handle, nullptr); }

    void reset(Handle handle = nullptr) {
        if (*this) {
            const LastErrorKeeper keeper;
            Close(m_handle);
        }
        m_handle = handle;
    }

private:
    Handle m_handle = nullptr;
};

using UniqueHandle = UniqueResource<HANDLE, CloseHandle>;
using UniqueFindHandle = UniqueResource<HANDLE, FindClose>;
using UniqueModule = UniqueResource<HMODULE, FreeLibrary>;
using UniqueRegKey = UniqueResource<HKEY, RegCloseKey>;
using UniqueSid = UniqueResource<PSID, FreeSid>;
using UniqueStream = UniqueResource<FILE*, fclose>;
template <typename T>
using UniqueLocalBlock = UniqueResource<T*, LocalFree>;
template <typename T>
using UniqueMallocBlock = UniqueResource<T*, free>;

// Runs a function at the end of the scope, for clean-up that is not the closing of one handle.
template <typename Function>
class ScopeExit {
public:
    explicit ScopeExit(Function function) : m_function(std::move(function)) {}
    ~ScopeExit() {
        const LastErrorKeeper keeper;
        m_function();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Function m_function;
};

// Holds a slim lock, which needs no handle and no clean-up and so suits a global. Not re-entrant.
class ScopedSlimLock {
public:
    explicit ScopedSlimLock(SRWLOCK& lock) : m_lock(lock) { AcquireSRWLockExclusive(&m_lock); }
    ~ScopedSlimLock() { ReleaseSRWLockExclusive(&m_lock); }
    ScopedSlimLock(const ScopedSlimLock&) = delete;
    ScopedSlimLock& operator=(const ScopedSlimLock&) = delete;

private:
    SRWLOCK& m_lock;
};

// The address that GetProcAddress gave, as the function type that it is known to have.
template <typename Function, typename Address>
Function functionCast(Address address) {
    static_assert(std::is_pointer_v<Function>);
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}
