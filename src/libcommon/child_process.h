// The two records that the CreateProcess family takes and fills.
#pragma once

#include "libcommon/scoped.h"

inline STARTUPINFOW startupWithWindow(WORD showMode) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = showMode;
    return startup;
}

// Closes the new process's two handles, which leaves the process running, and returns its id.
inline DWORD detachChild(const PROCESS_INFORMATION& child) {
    const UniqueHandle process{child.hProcess};
    const UniqueHandle thread{child.hThread};
    return child.dwProcessId;
}
