#include "libcommon/loader_lock.h"

#include "libcommon/scoped.h"

bool processIsExiting() {
    using Query = BOOLEAN(NTAPI*)();
    const auto query = functionCast<Query>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlDllShutdownInProgress"));
    return query != nullptr && query() != FALSE;
}
