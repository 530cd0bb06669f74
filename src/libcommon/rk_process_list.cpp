#include <algorithm>
#include <cstring>
#include <vector>

#include "libcommon/process_snapshot.h"
#include "libcommon/rk_dlhandler.h"
#include "libcommon/rk_log.h"
#include "libcommon/rk_process.h"
#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"

RK_LOG_SOURCE("rk_process");

namespace {

using Records = std::vector<rk_process_record>;
using QueryImageName = decltype(&QueryFullProcessImageNameA);

int get_proc_path(uint32_t pid, QueryImageName query, char* buf, DWORD* size) {
    if (query == nullptr) {
        return RK_FAILED;
    }
    const UniqueHandle process{OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid)};
    if (!process) {
        return RK_FAILED;
    }
    if (!query(process.get(), 0, buf, size)) {
        RK_LOG_OSERROR(RK_WARN, "QueryFullProcessImageName failed.");
        return RK_FAILED;
    }
    return RK_OK;
}

bool readFirstModule(uint32_t pid, MODULEENTRY32W* module) {
    // To a module snapshot, 0 is not the idle process but the caller.
    if (pid == 0) {
        return false;
    }
    const UniqueHandle snapshot{CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid)};
    module->dwSize = sizeof *module;
    return snapshot && Module32FirstW(snapshot.get(), module);
}

rk_process_record describe(const PROCESSENTRY32W& entry, QueryImageName query) {
    rk_process_record record{};
    record.pid = entry.th32ProcessID;
    rk_wcs_to_mbs(record.name, entry.szExeFile, sizeof record.name);

    MODULEENTRY32W module{};
    DWORD size = sizeof record.path - 1;
    if (!readFirstModule(record.pid, &module)) {
        rk_wcs_to_mbs(record.path, entry.szExeFile, sizeof record.path);
    } else if (get_proc_path(record.pid, query, record.path, &size) != RK_OK) {
        rk_wcs_to_mbs(record.path, module.szExePath, sizeof record.path);
    }
    return record;
}

// Empty on failure.
Records describeProcesses() {
    const UniqueLibrary kernel32{rk_dl_load_system("kernel32.dll")};
    const auto query =
        functionCast<QueryImageName>(kernel32 ? rk_dl_getfunc(kernel32.get(), "QueryFullProcessImageNameA") : nullptr);
    if (kernel32 && query == nullptr) {
        RK_LOG_AS("rk_get_process_list", RK_WARN, "Failed to load QueryFullProcessImageNameA");
    }

    set_debug_priv(TRUE);
    const ScopeExit dropPrivilege{[] { set_debug_priv(FALSE); }};
    const std::vector<PROCESSENTRY32W> entries = snapshotProcesses();
    Records records;
    records.reserve(entries.size());
    for (const PROCESSENTRY32W& entry : entries) {
        records.push_back(describe(entry, query));
    }
    return records;
}

// Leaves out a record for which there is no memory.
rk_list* toList(const Records& records) {
    rk_list* const list = rk_list_new();
    for (const rk_process_record& record : records) {
        appendCopy(list, record);
    }
    return list;
}

void keepOnly(Records& records, const char* name) {
    std::erase_if(records, [&](const rk_process_record& record) { return std::strcmp(record.name, name) != 0; });
}

}  // namespace

void rk_process_list_free(rk_list* list) {
    rk_list_free_with(list, free);
}

rk_list* rk_get_process_list() {
    UniqueList list{toList(describeProcesses())};
    return rk_list_first(list.get()) != nullptr ? list.release() : nullptr;
}

rk_list* rk_get_process_list_by_name(const char* name) {
    Records records = describeProcesses();
    if (records.empty()) {
        return nullptr;
    }
    keepOnly(records, name);
    return toList(records);
}

int rk_kill_process_by_name(const char* name) {
    Records records = describeProcesses();
    if (records.empty()) {
        return RK_FAILED;
    }
    keepOnly(records, name);
    for (const rk_process_record& record : records) {
        rk_kill_process(record.pid);
    }
    return RK_OK;
}

int rk_get_process_path(uint32_t pid, char* buf, int size, int full) {
    if (buf == nullptr || size < 1) {
        return RK_FAILED;
    }
    const Records records = describeProcesses();
    if (records.empty()) {
        RK_LOG(RK_ERROR, "Cannot get list of processes, pid %d cannot be searched", static_cast<int>(pid));
        return RK_FAILED;
    }
    const auto found = std::ranges::find(records, pid, &rk_process_record::pid);
    if (found == records.end()) {
        return RK_FAILED;
    }
    std::memset(buf, 0, size);
    rk_strlcpy(buf, full ? found->path : found->name, size);
    RK_LOG(RK_DEBUG, "Process with pid %d found in the list", static_cast<int>(pid));
    return RK_OK;
}

int rk_get_process_name(uint32_t pid, char* buf, int size) {
    return rk_get_process_path(pid, buf, size, FALSE);
}

int rk_get_process_full_path(uint32_t pid, char* buf, int size) {
    if (const int status = rk_get_process_path(pid, buf, size, TRUE); status != RK_OK) {
        return status;
    }
    if (std::strchr(buf, '\\') == nullptr) {
        RK_LOG(RK_ERROR, "Cannot find path delimiter in full path");
        return RK_FAILED;
    }
    return RK_OK;
}

int rk_find_process(const char* text, rk_process_record* out) {
    if (text == nullptr || out == nullptr) {
        return RK_FAILED;
    }
    for (const rk_process_record& record : describeProcesses()) {
        if (rk_strnicmp(record.name, text, sizeof record.name) == 0 ||
            rk_strnicmp(record.path, text, sizeof record.path) == 0) {
            *out = record;
            return RK_OK;
        }
    }
    return RK_FAILED;
}

int rk_is_name_of_this_process(const char* name) {
    if (name == nullptr) {
        RK_LOG(RK_DEBUG, "Passed in process name is NULL");
        return RK_NO;
    }
    char ownName[RK_PROCESS_NAME_SIZE];
    if (rk_get_process_name(GetCurrentProcessId(), ownName, sizeof ownName) != RK_OK) {
        RK_LOG(RK_DEBUG, "Could not get process name");
        return RK_NO;
    }
    if (rk_stricmp(name, ownName) != 0) {
        RK_LOG(RK_DEBUG, "Match Failed : Process names are '%s' and '%s'", name, ownName);
        return RK_NO;
    }
    return RK_YES;
}

int rk_is_current_process_path_match(const char* path) {
    char ownPath[RK_PATH_SIZE]{};
    rk_get_process_full_path(GetCurrentProcessId(), ownPath, sizeof ownPath);
    RK_LOG(RK_DEBUG, "Process name: %s.", ownPath);
    return rk_answer(std::strncmp(path, ownPath, sizeof ownPath) == 0);
}

int set_debug_priv(int enable) {
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, token.put())) {
        RK_LOG_OSERROR(RK_DEBUG, "OpenProcessToken failed.");
        return RK_FAILED;
    }
    TOKEN_PRIVILEGES change{};
    change.PrivilegeCount = 1;
    change.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    if (!LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &change.Privileges[0].Luid)) {
        RK_LOG_OSERROR(RK_DEBUG, "LookupPrivilegeValue error.");
        return RK_FAILED;
    }
    if (!AdjustTokenPrivileges(token.get(), FALSE, &change, sizeof change, nullptr, nullptr)) {
        RK_LOG_OSERROR(RK_DEBUG, "AdjustTokenPrivileges error.");
        return RK_FAILED;
    }
    if (GetLastError() == ERROR_NOT_ALL_ASSIGNED) {
        RK_LOG(RK_DEBUG, "The token does not have the specified privilege.");
        return RK_FAILED;
    }
    return RK_OK;
}
