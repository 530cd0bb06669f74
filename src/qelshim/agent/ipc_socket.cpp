#include "qelshim/agent/ipc_socket.h"

#include <algorithm>
#include <iterator>

namespace {

// A sender is often the host's UI thread, which an agent that no longer reads must not hold for long.
constexpr ULONGLONG kSendStallLimitMs = 3000;

// The socket's one event serves the receiver, so a sender that has to wait polls for the stop.
constexpr long kSendPollMicroseconds = 20'000;

void waitBrieflyForRoom(SOCKET socket) {
    fd_set writable{.fd_count = 1, .fd_array = {socket}};
    timeval limit{.tv_sec = 0, .tv_usec = kSendPollMicroseconds};
    select(0, nullptr, &writable, nullptr, &limit);
}

}  // namespace

int IpcSocket::open() {
    close();
    // It resets itself, which spares a call for each wait.
    m_networkEvent.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    return m_networkEvent ? socket_create(AF_INET, SOCK_STREAM, m_desc.put()) : SOCKET_E_NO_MEMORY;
}

void IpcSocket::close() {
    m_desc.reset();
    m_networkEvent.reset();
    m_bLinked = false;
    m_unread = {};
}

// This also makes the socket non-blocking.
int IpcSocket::watch(long networkEvents) {
    return WSAEventSelect(m_desc->socket, m_networkEvent.get(), networkEvents) == 0 ? SOCKET_OK : socket_last_error();
}

int IpcSocket::waitForNetwork(HANDLE stopEvent) {
    const HANDLE events[] = {stopEvent, m_networkEvent.get()};
    switch (WaitForMultipleObjects(std::size(events), events, FALSE, INFINITE)) {
    case WAIT_OBJECT_0:
        return SOCKET_E_INTERRUPTED;
    case WAIT_OBJECT_0 + 1:
        return SOCKET_OK;
    default:
        return SOCKET_E_GENERIC;
    }
}

int IpcSocket::connect(const char* host, const char* port, HANDLE stopEvent) {
    int status = watch(FD_CONNECT);
    if (status == SOCKET_OK) {
        status = socket_connect(m_desc.get(), AF_INET, host, port);
    }
    while (status == SOCKET_E_TRY_AGAIN) {
        if (const int waited = waitForNetwork(stopEvent); waited != SOCKET_OK) {
            return waited;
        }
        WSANETWORKEVENTS happened{};
        if (WSAEnumNetworkEvents(m_desc->socket, nullptr, &happened) != 0) {
            return socket_last_error();
        }
        if ((happened.lNetworkEvents & FD_CONNECT) != 0) {
            status = socket_map_error(happened.iErrorCode[FD_CONNECT_BIT]);
            break;
        }
    }
    if (status == SOCKET_OK) {
        status = watch(FD_READ | FD_CLOSE);
    }
    m_bLinked = status == SOCKET_OK;
    return status;
}

// The peer's close is signalled only once, perhaps together with its last bytes. So the wait comes only
// after the socket itself has said that it has nothing.
int IpcSocket::receiveSome(std::span<uint8_t> buffer, HANDLE stopEvent) {
    while (m_bLinked) {
        const int result = socket_recv(m_desc.get(), buffer.data(), static_cast<uint32_t>(buffer.size()));
        if (result != SOCKET_E_TRY_AGAIN) {
            return result;
        }
        if (const int waited = waitForNetwork(stopEvent); waited != SOCKET_OK) {
            return waited;
        }
    }
    return SOCKET_E_CONNECTION_ABORTED;
}

int IpcSocket::receive(void* buffer, size_t size, HANDLE stopEvent) {
    std::span missing{static_cast<uint8_t*>(buffer), size};
    while (!missing.empty()) {
        if (!m_unread.empty()) {
            const size_t count = std::min(missing.size(), m_unread.size());
            std::copy_n(m_unread.begin(), count, missing.begin());
            m_unread = m_unread.subspan(count);
            missing = missing.subspan(count);
            continue;
        }
        const bool isLarge = missing.size() >= m_readAhead.size();
        const int count = receiveSome(isLarge ? missing : m_readAhead, stopEvent);
        if (count < 0) {
            return count;
        }
        if (isLarge) {
            missing = missing.subspan(count);
        } else {
            m_unread = std::span{m_readAhead}.first(count);
        }
    }
    return SOCKET_OK;
}

// SOCKET_E_TRY_AGAIN when the peer has stalled.
int IpcSocket::sendSome(std::string_view bytes, const std::atomic<bool>& stopRequested) {
    const ULONGLONG start = GetTickCount64();
    while (!stopRequested) {
        const int result = socket_send(m_desc.get(), bytes.data(), static_cast<uint32_t>(bytes.size()));
        if (result != SOCKET_E_TRY_AGAIN || GetTickCount64() - start > kSendStallLimitMs) {
            return result;
        }
        waitBrieflyForRoom(m_desc->socket);
    }
    return SOCKET_E_INTERRUPTED;
}

int IpcSocket::send(std::string_view bytes, const std::atomic<bool>& stopRequested) {
    if (!m_bLinked) {
        return SOCKET_E_CONNECTION_ABORTED;
    }
    for (size_t sent = 0; sent < bytes.size();) {
        const int result = sendSome(bytes.substr(sent), stopRequested);
        if (result < 0) {
            if (sent > 0 || result == SOCKET_E_TRY_AGAIN) {
                m_bLinked = false;
                SetEvent(m_networkEvent.get());
            }
            return result;
        }
        sent += result;
    }
    return SOCKET_OK;
}
