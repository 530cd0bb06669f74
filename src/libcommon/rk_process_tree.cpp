#include <algorithm>
#include <optional>
#include <vector>

#include "libcommon/process_snapshot.h"
#include "libcommon/rk_log.h"
#include "libcommon/rk_process.h"
#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"

RK_LOG_SOURCE("rk_process");

namespace {

std::vector<uint32_t> childrenOf(uint32_t pid) {
    std::vector<uint32_t> children;
    for (const PROCESSENTRY32W& entry : snapshotProcesses()) {
        if (entry.th32ParentProcessID == pid) {
            children.push_back(entry.th32ProcessID);
        }
    }
    return children;
}

std::optional<FILETIME> creationTimeOf(uint32_t pid) {
    const UniqueHandle process{OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)};
    FILETIME created, ended, inKernel, inUser;
    if (!process || !GetProcessTimes(process.get(), &created, &ended, &inKernel, &inUser)) {
        return std::nullopt;
    }
    return created;
}

// Such a child was started by an earlier holder of the parent's id.
bool isOlderThanParent(uint32_t child, uint32_t parent) {
    const std::optional<FILETIME> childTime = creationTimeOf(child);
    const std::optional<FILETIME> parentTime = creationTimeOf(parent);
    return childTime && parentTime && CompareFileTime(&*childTime, &*parentTime) < 0;
}

// Reused ids can make a process its own ancestor, hence the list of those already visited.
int killTree(uint32_t pid, std::vector<uint32_t>& visited) {
    constexpr char kFunction[] = "rk_force_kill_process_tree";
    visited.push_back(pid);
    for (const uint32_t child : childrenOf(pid)) {
        if (std::ranges::find(visited, child) != visited.end() || isOlderThanParent(child, pid)) {
            continue;
        }
        if (killTree(child, visited) != RK_OK) {
            RK_LOG_AS(kFunction, RK_WARN, "Could not kill child process (pid : %d)", static_cast<int>(child));
        }
    }
    RK_LOG_AS(kFunction, RK_DEBUG, "Killing process with pid %d", static_cast<int>(pid));
    return rk_kill_process(pid);
}

}  // namespace

rk_list* rk_get_child_pids(uint32_t pid) {
    const std::vector<uint32_t> children = childrenOf(pid);
    rk_list* const list = children.empty() ? nullptr : rk_list_new();
    for (const uint32_t child : children) {
        if (!appendCopy(list, child)) {
            RK_LOG(RK_WARN, "Failed to allocate memory.");
        }
    }
    return list;
}

uint32_t rk_get_parent_pid(uint32_t pid) {
    const std::vector<PROCESSENTRY32W> entries = snapshotProcesses();
    const auto found = std::ranges::find(entries, pid, &PROCESSENTRY32W::th32ProcessID);
    return found != entries.end() ? found->th32ParentProcessID : RK_NO_PID;
}

uint32_t rk_get_current_parent_pid() {
    return rk_get_parent_pid(GetCurrentProcessId());
}

int rk_is_child_of_current_process(uint32_t pid) {
    return rk_answer(rk_get_parent_pid(pid) == GetCurrentProcessId());
}

int rk_force_kill_process_tree(uint32_t pid) {
    std::vector<uint32_t> visited;
    return killTree(pid, visited);
}
