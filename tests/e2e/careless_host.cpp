// A host that starts the plug-in, lets the agent flood it, and leaves without stopping it in time:
//
//     careless_host exit      just returns from main
//     careless_host unload    frees the DLL first
//     careless_host late      stops it while the process exits, after Windows has ended the receive thread,
//                             and then signals the event named by kStoppedLateEvent
//
// or that frees the DLL before anything of it has run, and then loads and uses it again:
//
//     careless_host reload    returns 0 when the second load works
#include <atomic>
#include <string_view>

#include "careless_host.h"
#include "loaded_plugin.h"
#include "support/wait.h"

namespace {

class CountingHost final : public PresentationHost, public HostStringTable {
public:
    int32_t DeliverNotice(uint32_t, const char*) override {
        if (stall) {
            stalled = true;
            Sleep(INFINITE);
        }
        return ++notices;
    }
    void PluginDetached(uint32_t) override {}
    int32_t GetString(uint32_t, char*, uint32_t*) override { return kResultFailed; }

    std::atomic<int> notices{0};
    std::atomic<bool> stall{false};
    std::atomic<bool> stalled{false};
};

bool floodGoesOn(const CountingHost& host) {
    const int enough = host.notices + 100;
    return waitUntil([&] { return host.notices > enough; });
}

// Wine keeps the exit code of a process that is already exiting, so the end is told by an event.
void WINAPI stopAtExit(void* owner) {
    PluginDll::Owner& plugin = *static_cast<PluginDll::Owner*>(owner);
    plugin->Stop(0);
    plugin->Unregister();
    plugin.reset();
    const UniqueHandle stopped{OpenEventW(EVENT_MODIFY_STATE, FALSE, kStoppedLateEvent)};
    SetEvent(stopped.get());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view{argv[1]} == "reload") {
        { const PluginDll first; }
        const PluginDll dll;
        CountingHost host;
        const PluginDll::Owner plugin = dll.create();
        return plugin->Register("careless", 0, &host, &host) == kResultOk ? 0 : 1;
    }
    // Nothing is deleted: the plug-in goes on using all of it.
    auto* const dll = new PluginDll;
    auto* const host = new CountingHost;
    auto* const plugin = new PluginDll::Owner{dll->create()};
    (*plugin)->Register("careless", 0, host, host);
    if (argc != 2 || (*plugin)->Start() != kResultOk || !floodGoesOn(*host)) {
        return 1;
    }
    const std::string_view way = argv[1];
    if (way == "unload") {
        FreeLibrary(dll->module());
        return floodGoesOn(*host) ? 0 : 1;
    }
    if (way == "late") {
        host->stall = true;
        if (waitUntil([&] { return host->stalled.load(); })) {
            FlsSetValue(FlsAlloc(stopAtExit), plugin);
        }
        return 1;
    }
    return 0;
}
