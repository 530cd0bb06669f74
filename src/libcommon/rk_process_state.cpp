#include "libcommon/rk_log.h"
#include "libcommon/rk_process.h"
#include "libcommon/rk_status.h"
#include "libcommon/rk_time.h"
#include "libcommon/scoped.h"

RK_LOG_SOURCE("rk_process");

namespace {

constexpr DWORD kExitCodeAccess = PROCESS_QUERY_INFORMATION | SYNCHRONIZE;

int statusFromOpenError(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return RK_E_PERMISSION;
    case ERROR_INVALID_PARAMETER:
        return RK_E_NO_ENTRY;
    default:
        return RK_E_GENERAL;
    }
}

}  // namespace

int rk_proc_exists(uint32_t pid) {
    const UniqueHandle process{OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid)};
    if (!process) {
        RK_LOG_OSERROR(RK_WARN, "OpenProcess has failed. pid = %u", pid);
        return statusFromOpenError(GetLastError());
    }
    return RK_YES;
}

int rk_proc_is_running(uint32_t pid) {
    const UniqueHandle process{OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid)};
    if (!process) {
        return statusFromOpenError(GetLastError());
    }
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(process.get(), &exitCode)) {
        return static_cast<int>(GetLastError());
    }
    return exitCode == STILL_ACTIVE ? RK_YES : RK_E_NO_ENTRY;
}

int rk_kill_process(uint32_t pid) {
    constexpr UINT kKilledExitCode = 1;
    const UniqueHandle process{OpenProcess(PROCESS_TERMINATE, FALSE, pid)};
    return rk_status(process && TerminateProcess(process.get(), kKilledExitCode));
}

int rk_try_get_process_exit_code_impl(uint32_t pid, uint32_t* code) {
    if (code == nullptr) {
        return RK_FAILED;
    }
    const UniqueHandle process{OpenProcess(kExitCodeAccess, FALSE, pid)};
    if (!process) {
        RK_LOG_OSERROR(RK_ERROR, "OpenProcess has failed.pid=%u", pid);
        return statusFromOpenError(GetLastError());
    }
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(process.get(), &exitCode)) {
        RK_LOG_OSERROR(RK_ERROR, "GetExitCodeProcess has failed.pid=%u", pid);
        return RK_E_GENERAL;
    }
    if (exitCode == STILL_ACTIVE) {
        RK_LOG(RK_TRACE, "Process(pid=%u) is still running.", pid);
        return RK_FAILED;
    }
    *code = exitCode;
    return RK_OK;
}

int rk_try_get_process_exit_code(uint32_t pid, uint32_t* code, int tries, int sleep_ms) {
    if (tries < 1 || code == nullptr) {
        return RK_FAILED;
    }
    const int id = static_cast<int>(pid);
    for (int attempt = 1;; ++attempt) {
        int status = rk_proc_exists(pid);
        if (status == RK_YES) {
            RK_LOG(RK_DEBUG, "Attempt(%d) to collect exitcode of process(id:%d).", attempt, id);
            status = rk_try_get_process_exit_code_impl(pid, code);
        }
        if (status == RK_E_NO_ENTRY) {
            RK_LOG(RK_INFO, " Process with pid %d doesn't exist.", id);
            *code = 0;
            return RK_OK;
        }
        if (status == RK_OK) {
            RK_LOG(RK_DEBUG, "Collected exitcode(%u) of process(id:%d).", *code, id);
            return RK_OK;
        }
        if (attempt == tries) {
            return status;
        }
        if (sleep_ms > 0) {
            rk_sleep(sleep_ms);
        }
    }
}

int rk_wait_for_process(uint32_t pid, uint32_t* code) {
    if (code == nullptr) {
        return RK_FAILED;
    }
    const UniqueHandle process{OpenProcess(kExitCodeAccess, FALSE, pid)};
    if (!process) {
        const DWORD error = GetLastError();
        RK_LOG_OSERROR(RK_ERROR, "OpenProcess failed pid=%u, (%d).", pid, static_cast<int>(error));
        return statusFromOpenError(error);
    }
    const unsigned handle = HandleToULong(process.get());
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(process.get(), &exitCode)) {
        RK_LOG_OSERROR(RK_ERROR, "GetExitCodeProcess failed. hProcess=%u, pid=%u, (%d).", handle, pid, 0);
        return RK_E_GENERAL;
    }
    if (exitCode != STILL_ACTIVE) {
        return RK_E_NO_ENTRY;
    }
    if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) {
        RK_LOG_OSERROR(RK_ERROR, "WaitForSingleObject failed. hProcess=%u, pid=%u, (%d).", handle, pid, 0);
        return RK_E_GENERAL;
    }
    if (!GetExitCodeProcess(process.get(), &exitCode)) {
        RK_LOG_OSERROR(RK_ERROR, "GetExitCodeProcess failed after wait. hProcess=%u, pid=%u, (%d).", handle, pid, 0);
        return RK_E_GENERAL;
    }
    *code = exitCode;
    return RK_OK;
}
