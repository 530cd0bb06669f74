/*
 * Frames messages on a stream socket as a header with length and type, followed by the body.
 * receive leaves the body in m_body, where await decodes it, so the next receive overwrites it.
 * Failed transfers and impossible lengths all surface as LinkClosed, which spares callers from
 * checking results.
 */
#include "link.h"

#include <cstdio>

namespace {

struct Header {
    uint32_t length;
    uint32_t type;
};

// Nothing that the plug-in sends comes near it.
constexpr uint32_t kLongestPacket = 1 << 20;

// The body as the first of these records that it decodes as.
template <typename... Records>
std::string describe(const std::string& body) {
    std::string text = "(unknown body)";
    // Succeeds only if the record both decodes and prints. The fold below stops at the first
    // success, so the order of the template arguments decides when a body fits several records.
    const auto tryAs = [&](auto record) { return record.Decode(body) == 0 && record.ToString(&text) == 0; };
    (tryAs(Records{}) || ...);
    return text;
}

}  // namespace

void Link::sendBody(uint32_t type, const std::string& body) {
    // The length counts the header too: a body of 10 bytes gives 8 + 10 = 18.
    const Header header{static_cast<uint32_t>(sizeof header + body.size()), type};
    const std::string packet = std::string{reinterpret_cast<const char*>(&header), sizeof header} + body;
    if (socket_send(m_socket.get(), packet.data(), header.length) != static_cast<int>(header.length)) {
        throw LinkClosed{};
    }
}

uint32_t Link::receive() {
    Header header{};
    read(&header, sizeof header);
    // The lower bound keeps the subtraction below from wrapping around to a huge size; the upper
    // one limits the allocation.
    if (header.length < sizeof header || header.length > kLongestPacket) {
        throw LinkClosed{};
    }
    m_body.resize(header.length - sizeof header);
    read(m_body.data(), static_cast<uint32_t>(m_body.size()));

    const auto text = describe<LocaleInfoMsg, CertReplyMsg, PopupReplyMsg, UserActionMsg, PreferenceActionMsg>(m_body);
    std::printf("agent    received %s %s\n", GetMsgTypeName(header.type), text.c_str());
    std::fflush(stdout);
    return header.type;
}

void Link::read(void* buffer, uint32_t size) {
    // A stream may deliver a packet in pieces, so reading goes on until size bytes are there. A
    // size of 0, as for an empty body, returns without touching the socket.
    for (uint32_t done = 0; done < size;) {
        const int count = socket_recv(m_socket.get(), static_cast<uint8_t*>(buffer) + done, size - done);
        if (count <= 0) {
            throw LinkClosed{};
        }
        done += count;
    }
}
