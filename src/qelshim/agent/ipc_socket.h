// A TCP client socket whose every wait can be ended from outside. It never blocks in Winsock: there a
// refused connect takes a second or more, and only closing the socket under a thread wakes it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>

#include "libsocket/socket.h"

// One thread opens, connects, receives and closes. Any thread may send; the owner keeps sends apart from
// each other and from open and close.
//
// The results are those of the socket library, and SOCKET_E_INTERRUPTED for a wait that a stop has ended.
class IpcSocket {
public:
    int open();
    void close();
    bool isOpen() const { return static_cast<bool>(m_desc); }

    int connect(const char* host, const char* port, HANDLE stopEvent);

    // Fills the whole buffer, or fails.
    int receive(void* buffer, size_t size, HANDLE stopEvent);

    // Sends all the bytes, or fails. When only a part went out, or the peer has taken nothing for a few
    // seconds, the connection is given up: every send and receive fails from then on.
    int send(std::string_view bytes, const std::atomic<bool>& stopRequested);

private:
    int watch(long networkEvents);
    int waitForNetwork(HANDLE stopEvent);
    int receiveSome(std::span<uint8_t> buffer, HANDLE stopEvent);
    int sendSome(std::string_view bytes, const std::atomic<bool>& stopRequested);

    UniqueHandle m_networkEvent;
    UniqueSocket m_desc;

    // Connected and not given up. A send must not reach Winsock before: it could swallow the connect's result.
    std::atomic<bool> m_bLinked = false;

    // Most packets are small, and so arrive in one call instead of one for each field.
    std::array<uint8_t, 8192> m_readAhead{};
    std::span<const uint8_t> m_unread;
};
