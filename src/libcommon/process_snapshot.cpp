#include "libcommon/process_snapshot.h"

#include "libcommon/scoped.h"

std::vector<PROCESSENTRY32W> snapshotProcesses() {
    std::vector<PROCESSENTRY32W> entries;
    const UniqueHandle snapshot{CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)};
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (bool found = snapshot && Process32FirstW(snapshot.get(), &entry); found;
         found = Process32NextW(snapshot.get(), &entry)) {
        entries.push_back(entry);
    }
    return entries;
}
