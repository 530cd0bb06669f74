// The agent's end of the link, driven step by step by a test. It shares no code with the transport.
// Every wait lasts up to kPatience; what fails or runs out of time throws, and so fails the test.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "veltrapass/plugin.h"

struct AgentPacket {
    uint32_t type;
    std::string body;

    bool operator==(const AgentPacket&) const = default;
};

std::ostream& operator<<(std::ostream& out, const AgentPacket& packet);

constexpr uint16_t agentPortFor(uint32_t launchMode) {
    return launchMode == kLaunchModeWebAgent ? 60011 : 60010;
}

class FakeAgent {
public:
    static constexpr uint16_t kAnyPort = 0;

    // Listens on the loopback address. A client can connect from now on, also before accept().
    explicit FakeAgent(uint16_t port = kAnyPort);
    ~FakeAgent();
    FakeAgent(const FakeAgent&) = delete;
    FakeAgent& operator=(const FakeAgent&) = delete;

    uint16_t port() const { return m_port; }

    // Drops the connection that it has and waits for the next one.
    void accept();

    void sendRaw(std::string_view bytes);
    void send(uint32_t type, std::string_view body = {});

    template <typename Record, auto = Record::kClassTag>
    void send(uint32_t type, const Record& record) {
        std::string body;
        record.Encode(&body);
        send(type, body);
    }

    std::string nextRaw(size_t count);
    AgentPacket nextPacket();
    std::string nextBody() { return nextPacket().body; }

    // Waits until the client has closed the connection, and returns the bytes that were still unread.
    std::string readUntilClosed();

    // Closes the connection and goes on listening.
    void drop();

    // From now on a client is refused, and the port stays this object's. The connection stays.
    void stopListening();

private:
    // Empty at the end of the stream.
    std::string receive(size_t atMost);

    SOCKET m_holder = INVALID_SOCKET;
    SOCKET m_listener = INVALID_SOCKET;
    SOCKET m_client = INVALID_SOCKET;
    uint16_t m_port = 0;
};
