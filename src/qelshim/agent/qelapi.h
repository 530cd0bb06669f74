// The admission API over the process's one transport: packets become callbacks, and replies become packets.
#pragma once

#include <atomic>

#include "qelshim/agent/ipcwrap.h"
#include "qelshim/agent/iqelapi.h"

// A callback that has stopped the object may also destroy it: no handler touches it after its callback.
class QelApi : public IQelApi, public IpcWrap::IObserver {
public:
    int32_t Register(IQelApiCB* callbacks) override;
    int32_t Unregister() override;
    int32_t SetServerLaunchMode(uint32_t mode) override;
    int32_t Start() override;
    int32_t Stop() override;

    int32_t SendUserAction(int32_t action, int32_t step) override;
    int32_t SendPopupReply(int32_t button, int32_t step, const char* text) override;
    int32_t SendCertReply(int32_t type, bool connect, bool importCert, bool unblock) override;
    int32_t SendPreferenceAction(const char* id, bool checked) override;

    // Without registered callbacks both drop what they are given.
    void MessageHandler(const IpcMessage* message) override;
    void EventHandler(IpcEventCode code) override;

private:
    static void sendLocale();

    std::atomic<IQelApiCB*> m_pCallback = nullptr;
    uint32_t m_launchMode = QELLAUNCH_NO_VALUE;
};
