/*
 * Gives the host its way in: it lists the interface ids, creates the shim for a matching id and
 * deletes it again. CreatePlugin returns null both for an unknown id and when construction throws.
 */
#include <windows.h>

#include <iterator>

#include "libcommon/loader_lock.h"
#include "qelshim/shim/boundary.h"
#include "qelshim/shim/qelshim.h"

RK_LOG_SOURCE("qelshim");

PluginInterfaceList GetAvailableInterfaces() {
    // Static, so the ids outlive the call whose result is built from them.
    static constexpr const char* kIds[] = {kPresentationInterfaceId};
    return {kIds, std::size(kIds)};
}

Plugin* CreatePlugin(const char* interfaceId) {
    if (!isPresentationInterface(interfaceId)) {
        return nullptr;
    }
    return withoutException("CreatePlugin", nullptr, []() -> Plugin* {
        Plugin* const plugin = new CQelApiShim;
        RK_LOG(RK_INFO, "Created QELAPI SHIM plugin");
        return plugin;
    });
}

bool DisposePlugin(Plugin* plugin) {
    // When the process exits, the receive thread has been ended wherever it was in the object.
    if (plugin != nullptr && !processIsExiting()) {
        delete plugin;
        RK_LOG(RK_INFO, "Deleted QELAPI SHIM plugin");
    }
    return true;
}
