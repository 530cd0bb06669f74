// A DLL around the process's transport, for the tests of unloading.
#include "qelshim/agent/ipcwrap.h"

namespace {

// Echoes every packet, and stops from within the handler at an empty one.
struct Echo final : IpcWrap::IObserver {
    void MessageHandler(const IpcMessage* message) override {
        if (message->payload.empty()) {
            agentTransport().Stop();
        }
        agentTransport().Send(*message);
    }

    void EventHandler(IpcEventCode) override {}
};
Echo g_echo;

}  // namespace

extern "C" __declspec(dllexport) bool startEcho(uint16_t port) {
    return agentTransport().Start(&g_echo, port);
}

extern "C" __declspec(dllexport) void stopEcho() {
    agentTransport().Stop();
}
