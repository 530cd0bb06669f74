#pragma once

#include <atomic>
#include <optional>

#include "libcommon/scoped.h"
#include "qelshim/shim/qelshim.h"
#include "support/fake_agent.h"

// The plug-in between an agent and a host that does nothing with what it is given.
class Session final : PresentationHost, HostStringTable {
public:
    Session();

    void startWithoutAgent();
    void connect();
    void stop() { m_shim.Stop(0); }

    FakeAgent& agent() { return *m_agent; }
    IQelApiCB& callbacks() { return m_shim; }

    // Returns when the packet has brought about that many notices.
    void deliver(uint32_t type, const std::string& body, int notices);

    // Returns when at least that many further notices have arrived.
    void awaitNotices(int count);

private:
    int32_t DeliverNotice(uint32_t cookie, const char* noticeXml) override;
    void PluginDetached(uint32_t /*cookie*/) override {}
    int32_t GetString(uint32_t id, char* buffer, uint32_t* size) override;

    void wait();

    std::atomic<int> m_noticesWanted{0};
    const UniqueHandle m_arrived{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    std::optional<FakeAgent> m_agent;
    CQelApiShim m_shim;
};
