#include "support/fake_agent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "support/wait.h"

namespace {

struct Header {
    uint32_t length;
    uint32_t type;
};

constexpr size_t kLargestRead = 64 * 1024;

void require(bool succeeded, const std::string& action) {
    if (!succeeded) {
        throw std::runtime_error{"the fake agent could not " + action + "; error " + std::to_string(WSAGetLastError())};
    }
}

void waitReadable(SOCKET socket, const std::string& action) {
    fd_set readable{.fd_count = 1, .fd_array = {socket}};
    timeval limit{.tv_sec = kPatience.count(), .tv_usec = 0};
    require(select(0, &readable, nullptr, nullptr, &limit) == 1, action + " in time");
}

template <typename Value>
void setOption(SOCKET socket, int level, int name, Value value) {
    require(setsockopt(socket, level, name, reinterpret_cast<const char*>(&value), sizeof value) == 0, "set an option");
}

// A child process of the test must not keep the port or the connection open.
SOCKET uninherited(SOCKET socket) {
    SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
    return socket;
}

void close(SOCKET& socket) {
    if (socket != INVALID_SOCKET) {
        closesocket(std::exchange(socket, INVALID_SOCKET));
    }
}

// Both the holder of a port and its listener are bound to it, so both must allow it. Connections of the
// test before may also still linger on a fixed port.
SOCKET boundTo(uint16_t port) {
    const SOCKET socket = uninherited(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    setOption<BOOL>(socket, SOL_SOCKET, SO_REUSEADDR, TRUE);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    require(bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0,
            "bind to port " + std::to_string(port));
    return socket;
}

uint16_t portOf(SOCKET socket) {
    sockaddr_in address{};
    int size = sizeof address;
    require(getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0, "name its port");
    return ntohs(address.sin_port);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const AgentPacket& packet) {
    return out << "type 0x" << std::hex << packet.type << std::dec << ", body " << testing::PrintToString(packet.body);
}

FakeAgent::FakeAgent(uint16_t port) {
    WSADATA winsock;
    require(WSAStartup(MAKEWORD(2, 2), &winsock) == 0, "start Winsock");
    // A socket that never listens holds the port until the end, so that once the listener is closed a
    // client is refused, and not taken by the listener of another program that was given the free port.
    m_holder = boundTo(port);
    m_port = portOf(m_holder);
    m_listener = boundTo(m_port);
    require(listen(m_listener, SOMAXCONN) == 0, "listen on port " + std::to_string(m_port));
}

FakeAgent::~FakeAgent() {
    stopListening();
    drop();
    close(m_holder);
    WSACleanup();
}

void FakeAgent::accept() {
    drop();
    waitReadable(m_listener, "get a connection");
    m_client = uninherited(::accept(m_listener, nullptr, nullptr));
    require(m_client != INVALID_SOCKET, "accept");
    // Pieces must leave as the test has cut them.
    setOption<BOOL>(m_client, IPPROTO_TCP, TCP_NODELAY, TRUE);
    setOption<DWORD>(m_client, SOL_SOCKET, SO_SNDTIMEO, std::chrono::milliseconds{kPatience}.count());
}

void FakeAgent::sendRaw(std::string_view bytes) {
    while (!bytes.empty()) {
        const int sent = ::send(m_client, bytes.data(), static_cast<int>(bytes.size()), 0);
        require(sent > 0, "send");
        bytes.remove_prefix(sent);
    }
}

void FakeAgent::send(uint32_t type, std::string_view body) {
    const Header header{.length = static_cast<uint32_t>(sizeof header + body.size()), .type = type};
    sendRaw(std::string{reinterpret_cast<const char*>(&header), sizeof header}.append(body));
}

std::string FakeAgent::receive(size_t atMost) {
    waitReadable(m_client, "receive");
    std::string piece(std::min(atMost, kLargestRead), '\0');
    piece.resize(std::max(recv(m_client, piece.data(), static_cast<int>(piece.size()), 0), 0));
    return piece;
}

std::string FakeAgent::nextRaw(size_t count) {
    std::string bytes;
    while (bytes.size() < count) {
        const std::string piece = receive(count - bytes.size());
        require(!piece.empty(), "read from a closed connection");
        bytes += piece;
    }
    return bytes;
}

AgentPacket FakeAgent::nextPacket() {
    Header header;
    std::memcpy(&header, nextRaw(sizeof header).data(), sizeof header);
    require(header.length >= sizeof header, "make sense of the length " + std::to_string(header.length));
    return {.type = header.type, .body = nextRaw(header.length - sizeof header)};
}

std::string FakeAgent::readUntilClosed() {
    std::string bytes;
    for (std::string piece; !(piece = receive(kLargestRead)).empty();) {
        bytes += piece;
    }
    return bytes;
}

void FakeAgent::drop() {
    close(m_client);
}

void FakeAgent::stopListening() {
    close(m_listener);
}
