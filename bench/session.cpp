/*
 * Runs the plug-in with the session itself as its host, so that a caller can block until a packet
 * has had its effect. The caller's thread sets the number of notices wanted, DeliverNotice counts
 * it down and sets the event at zero, and wait blocks on that event or throws when its time is up.
 */
#include "session.h"

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "support/wait.h"

Session::Session() {
    m_shim.Register("bench", 0, this, this);
}

void Session::startWithoutAgent() {
    if (m_shim.Start() != kResultOk) {
        throw std::runtime_error("the plug-in did not start");
    }
}

void Session::connect() {
    // The agent exists before the plug-in starts, so that its port is there to connect to.
    m_agent.emplace(agentPortFor(kLaunchModeAgent));
    startWithoutAgent();
    m_agent->accept();
    m_agent->nextPacket();
}

void Session::deliver(uint32_t type, const std::string& body, int notices) {
    // Set before the send, because notices may arrive before send has returned.
    m_noticesWanted = notices;
    m_agent->send(type, body);
    wait();
}

void Session::awaitNotices(int count) {
    m_noticesWanted = count;
    wait();
}

void Session::wait() {
    if (WaitForSingleObject(m_arrived.get(), std::chrono::milliseconds{kPatience}.count()) != WAIT_OBJECT_0) {
        throw std::runtime_error("the notices did not arrive");
    }
}

int32_t Session::DeliverNotice(uint32_t /*cookie*/, const char* /*noticeXml*/) {
    // Further notices take the count below zero and do not set the event again.
    if (--m_noticesWanted == 0) {
        SetEvent(m_arrived.get());
    }
    return kResultOk;
}

int32_t Session::GetString(uint32_t /*id*/, char* buffer, uint32_t* size) {
    constexpr char kText[] = "A text of the usual length";
    if (buffer == nullptr || *size < sizeof kText) {
        *size = sizeof kText;
        return kBufferTooSmall;
    }
    std::memcpy(buffer, kText, sizeof kText);
    return kResultOk;
}
