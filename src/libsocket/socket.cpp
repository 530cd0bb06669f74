#include "libsocket/socket.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

#include "libcommon/rk_log.h"
#include "libsocket/socket_peer.h"

RK_LOG_SOURCE("socket");

namespace {

bool isOpen(const socket_desc* desc) {
    return desc != nullptr && desc->socket != INVALID_SOCKET;
}

int statusOf(int winsockResult) {
    return winsockResult == SOCKET_ERROR ? socket_last_error() : winsockResult;
}

int winsockLength(uint32_t length) {
    return static_cast<int>(std::min<uint32_t>(length, INT_MAX));
}

UniqueSocket newDescriptor(int family, int type) {
    UniqueSocket desc{static_cast<socket_desc*>(malloc(sizeof(socket_desc)))};
    if (desc) {
        *desc.get() = {.socket = INVALID_SOCKET, .family = family, .type = type, .address = {}};
    }
    return desc;
}

sockaddr* addressOf(socket_desc* desc) {
    return reinterpret_cast<sockaddr*>(&desc->address);
}

int addressSize(int family) {
    return family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
}

enum class End { Local, Peer };

// Stores the address of one end in the descriptor.
int resolve(socket_desc* desc, End end, int family, const char* host, const char* port) {
    if (!isOpen(desc)) {
        return SOCKET_E_INVALID_PARAMETER;
    }
    if (family != AF_INET && family != AF_INET6) {
        return SOCKET_E_GENERIC;
    }
    if (family != desc->family) {
        return SOCKET_E_INVALID_ADDRESS;
    }
    const bool hasHost = rk_str_is_set(host);
    if (!rk_str_is_set(port) || (!hasHost && end == End::Peer && family == AF_INET)) {
        return SOCKET_E_INVALID_PARAMETER;
    }

    addrinfo hints{};
    hints.ai_flags = end == End::Local || !hasHost ? AI_PASSIVE : 0;
    hints.ai_family = family;
    hints.ai_socktype = end == End::Local ? desc->type : SOCK_STREAM;
    UniqueResource<addrinfo*, freeaddrinfo> found;
    if (getaddrinfo(hasHost ? host : nullptr, port, &hints, found.put()) != 0) {
        return SOCKET_E_INVALID_PARAMETER;
    }
    desc->address = {};
    std::memcpy(&desc->address, found->ai_addr, std::min(found->ai_addrlen, sizeof desc->address));
    return SOCKET_OK;
}

// Whether the port queries can answer for the descriptor; the reason is logged when they cannot.
bool isTcpOverIpv4(const char* function, const socket_desc* desc) {
    if (desc->socket == INVALID_SOCKET) {
        RK_LOG_AS(function, RK_ERROR, "Invalid socket_desc");
        return false;
    }
    if (desc->family != AF_INET) {
        RK_LOG_AS(function, RK_ERROR, "Unsupported peer socket family (%d)", desc->family);
        return false;
    }
    if (desc->type != SOCK_STREAM) {
        RK_LOG_AS(function, RK_ERROR, "Expected peer socket(TCP)");
        return false;
    }
    return true;
}

}  // namespace

int socket_init() {
    constexpr WORD kVersion = MAKEWORD(2, 2);
    WSADATA granted{};
    if (WSAStartup(kVersion, &granted) != 0) {
        return SOCKET_E_GENERIC;
    }
    if (granted.wVersion != kVersion) {
        WSACleanup();
        return SOCKET_E_GENERIC;
    }
    return SOCKET_OK;
}

int socket_cleanup() {
    WSACleanup();
    return SOCKET_OK;
}

int socket_create(int family, int type, socket_desc** out) {
    if ((family != AF_INET && family != AF_INET6) || (type != SOCK_STREAM && type != SOCK_DGRAM)) {
        return SOCKET_E_INVALID_PARAMETER;
    }
    return socket_create_proto(family, type, type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP, out);
}

int socket_create_proto(int family, int type, int protocol, socket_desc** out) {
    if (out == nullptr) {
        return SOCKET_E_INVALID_PARAMETER;
    }
    UniqueSocket desc = newDescriptor(family, type);
    if (!desc) {
        return SOCKET_E_GENERIC;
    }
    desc->socket = socket(family, type, protocol);
    if (desc->socket == INVALID_SOCKET) {
        return socket_last_error();
    }
    *out = desc.release();
    return SOCKET_OK;
}

int socket_create_icmp(socket_desc** out) {
    return socket_create_proto(AF_INET, SOCK_RAW, IPPROTO_ICMP, out);
}

void socket_close(socket_desc* desc) {
    if (isOpen(desc)) {
        closesocket(desc->socket);
    }
    free(desc);
}

int socket_bind(socket_desc* desc, int family, const char* host, const char* port) {
    const int status = resolve(desc, End::Local, family, host, port);
    return status != SOCKET_OK ? status : statusOf(bind(desc->socket, addressOf(desc), addressSize(family)));
}

int socket_connect(socket_desc* desc, int family, const char* host, const char* port) {
    const int status = resolve(desc, End::Peer, family, host, port);
    return status != SOCKET_OK ? status : statusOf(connect(desc->socket, addressOf(desc), addressSize(family)));
}

int socket_listen(socket_desc* desc, int backlog) {
    return isOpen(desc) ? statusOf(listen(desc->socket, backlog)) : SOCKET_E_INVALID_PARAMETER;
}

int socket_accept(socket_desc* listener, socket_desc** out) {
    if (!isOpen(listener) || out == nullptr) {
        return SOCKET_E_INVALID_PARAMETER;
    }
    UniqueSocket desc = newDescriptor(listener->family, listener->type);
    if (!desc) {
        return SOCKET_E_GENERIC;
    }
    int size = sizeof desc->address;
    desc->socket = accept(listener->socket, addressOf(desc.get()), &size);
    if (desc->socket == INVALID_SOCKET) {
        return socket_last_error();
    }
    *out = desc.release();
    return SOCKET_OK;
}

int socket_recv(socket_desc* desc, uint8_t* buffer, uint32_t length) {
    if (!isOpen(desc) || buffer == nullptr || length == 0) {
        return SOCKET_E_INVALID_PARAMETER;
    }
    const bool isStream = desc->type == SOCK_STREAM;
    const int count = recv(desc->socket, reinterpret_cast<char*>(buffer), winsockLength(length), 0);
    return count == 0 && isStream ? SOCKET_E_CONNECTION_ABORTED : statusOf(count);
}

int socket_send(socket_desc* desc, const void* buffer, uint32_t length) {
    if (!isOpen(desc) || buffer == nullptr || length == 0) {
        return SOCKET_E_INVALID_PARAMETER;
    }
    return statusOf(send(desc->socket, static_cast<const char*>(buffer), winsockLength(length), 0));
}

int socket_set_nonblocking(socket_desc* desc) {
    u_long on = TRUE;
    return desc != nullptr ? statusOf(ioctlsocket(desc->socket, FIONBIO, &on)) : SOCKET_E_GENERIC;
}

int socket_set_reuseaddr(socket_desc* desc) {
    if (!isOpen(desc)) {
        // The last error may well be "none", and this is no success.
        const int status = socket_last_error();
        return status != SOCKET_OK ? status : SOCKET_E_INVALID_PARAMETER;
    }
    const BOOL on = TRUE;
    return statusOf(setsockopt(desc->socket, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on));
}

int socket_get_error(socket_desc* desc) {
    int error = 0;
    int size = sizeof error;
    if (!isOpen(desc) || getsockopt(desc->socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) {
        return SOCKET_E_GENERIC;
    }
    return socket_map_error(error);
}

SOCKET socket_get_fd(const socket_desc* desc) {
    return desc != nullptr ? desc->socket : INVALID_SOCKET;
}

int socket_get_local_port(const socket_desc* desc, uint16_t* port) {
    if (desc == nullptr || port == nullptr) {
        RK_LOG(RK_ERROR, "Invalid input parameter");
        return SOCKET_E_INVALID_PARAMETER;
    }
    if (!isTcpOverIpv4(__func__, desc)) {
        return SOCKET_E_INVALID_PARAMETER;
    }
    sockaddr_in local{};
    int size = sizeof local;
    if (const int result = getsockname(desc->socket, reinterpret_cast<sockaddr*>(&local), &size); result != 0) {
        RK_LOG(RK_ERROR, "socket_get_client_port failed with error code %d", result);
        return SOCKET_E_GENERIC;
    }
    *port = ntohs(local.sin_port);
    return SOCKET_OK;
}

int socket_get_peer_process_info(const socket_desc* desc, socket_peer_process_info* info, uint16_t* port) {
    if (desc == nullptr || info == nullptr || port == nullptr) {
        RK_LOG(RK_ERROR, "Invalid input parameter");
        return SOCKET_E_INVALID_PARAMETER;
    }
    if (!isTcpOverIpv4(__func__, desc)) {
        return SOCKET_E_INVALID_PARAMETER;
    }
    sockaddr_in own{};
    int size = sizeof own;
    // A socket that has no port yet leads to no connection that could tell the peer's rows apart.
    const bool ownKnown = getsockname(desc->socket, reinterpret_cast<sockaddr*>(&own), &size) == 0 && own.sin_port != 0;
    return socket_get_peer_process_info_impl(reinterpret_cast<const sockaddr_in&>(desc->address),
                                             ownKnown ? std::optional{own} : std::nullopt, info, port);
}

int socket_set_nosigpipe(socket_desc*) {
    return SOCKET_OK;
}

int socket_get_peer_credentials(const socket_desc*) {
    return SOCKET_E_GENERIC;
}
