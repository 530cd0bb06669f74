#include "libcommon/rk_service.h"

#include <windows.h>

#include <winsvc.h>

#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"

using UniqueServiceHandle = UniqueResource<SC_HANDLE, CloseServiceHandle>;

int rk_service_is_running(const char* name) {
    if (name == nullptr) {
        return RK_NO;
    }
    const UniqueServiceHandle manager{OpenSCManagerA(
        nullptr, "ServicesActive", SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS)};
    if (!manager) {
        return RK_NO;
    }
    const UniqueServiceHandle service{OpenServiceA(manager.get(), name, SERVICE_QUERY_STATUS)};
    SERVICE_STATUS status{};
    return rk_answer(service && QueryServiceStatus(service.get(), &status) && status.dwCurrentState == SERVICE_RUNNING);
}
