// A thin layer over Winsock. Every function returns a code of socket_err.h, and none retries.
// Nothing is locked: where threads share a descriptor, its owner keeps their calls apart.
#pragma once

#include <winsock2.h>

#include <cstdint>

#include "libcommon/rk_process.h"
#include "libcommon/scoped.h"
#include "libsocket/socket_err.h"

struct socket_desc {
    SOCKET socket;
    int family;  // AF_INET or AF_INET6.
    int type;    // SOCK_STREAM, SOCK_DGRAM or SOCK_RAW.
    // The local address after socket_bind; the peer's after socket_connect or socket_accept.
    sockaddr_storage address;
};

// Each socket_init that succeeded needs its socket_cleanup.
int socket_init();
int socket_cleanup();

// TCP or UDP only.
int socket_create(int family, int type, socket_desc** out);
int socket_create_proto(int family, int type, int protocol, socket_desc** out);
int socket_create_icmp(socket_desc** out);

// The only way to release a descriptor. Accepts null.
void socket_close(socket_desc* desc);

using UniqueSocket = UniqueResource<socket_desc*, socket_close>;

// family must be the descriptor's. Host and port are resolved, and the first address is the one tried.
// An empty host means the wildcard address; only an IPv4 socket_connect refuses it.
int socket_bind(socket_desc* desc, int family, const char* host, const char* port);
int socket_connect(socket_desc* desc, int family, const char* host, const char* port);

int socket_listen(socket_desc* desc, int backlog);
int socket_accept(socket_desc* listener, socket_desc** out);

// These return the count, which may be below length. The end of a stream is SOCKET_E_CONNECTION_ABORTED.
int socket_recv(socket_desc* desc, uint8_t* buffer, uint32_t length);
int socket_send(socket_desc* desc, const void* buffer, uint32_t length);

int socket_set_nonblocking(socket_desc* desc);
int socket_set_reuseaddr(socket_desc* desc);

// The socket's pending error.
int socket_get_error(socket_desc* desc);
// INVALID_SOCKET for null.
SOCKET socket_get_fd(const socket_desc* desc);

// For TCP over IPv4 only. The port is in host byte order.
int socket_get_local_port(const socket_desc* desc, uint16_t* port);

struct socket_peer_process_info {
    uint32_t pid;
    char name[RK_PROCESS_NAME_SIZE];  // The lookup leaves it as it is.
    char path[RK_PATH_SIZE];          // No full path, if any, for a process that this one may not look into.
};

// The process at the other end of a TCP connection over the IPv4 loopback, and that end's port.
int socket_get_peer_process_info(const socket_desc* desc, socket_peer_process_info* info, uint16_t* port);

// Windows has neither SIGPIPE nor credentials on a socket: the first always succeeds, the second never.
int socket_set_nosigpipe(socket_desc* desc);
int socket_get_peer_credentials(const socket_desc* desc);
