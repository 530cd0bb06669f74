#include "libcommon/rk_mutex.h"

#include <utility>

#include "libcommon/rk_status.h"

int rk_mutex_create(HANDLE* cell) {
    if (cell == nullptr) {
        return RK_FAILED;
    }
    if (*cell == nullptr) {
        *cell = rk_mutex_new();
    }
    return rk_status(*cell != nullptr);
}

int rk_mutex_lock(HANDLE* cell) {
    if (cell == nullptr || *cell == nullptr) {
        return RK_FAILED;
    }
    const DWORD result = WaitForSingleObject(*cell, INFINITE);
    return rk_status(result == WAIT_OBJECT_0 || result == WAIT_ABANDONED);
}

int rk_mutex_unlock(HANDLE* cell) {
    return cell != nullptr ? rk_mutex_release(*cell) : RK_FAILED;
}

int rk_mutex_destroy(HANDLE* cell) {
    if (cell == nullptr) {
        return RK_FAILED;
    }
    return *cell != nullptr ? rk_close_handle(std::exchange(*cell, nullptr)) : RK_OK;
}

HANDLE rk_mutex_new() {
    return CreateMutexW(nullptr, FALSE, nullptr);
}

int rk_mutex_wait(HANDLE mutex) {
    return rk_status(mutex != nullptr && WaitForSingleObject(mutex, INFINITE) == WAIT_OBJECT_0);
}

int rk_mutex_release(HANDLE mutex) {
    return rk_status(mutex != nullptr && ReleaseMutex(mutex));
}

int rk_close_handle(HANDLE handle) {
    return rk_status(handle != nullptr && CloseHandle(handle));
}
