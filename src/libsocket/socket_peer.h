#pragma once

#include <optional>

#include "libsocket/socket.h"

// socket_get_peer_process_info once its arguments have been checked: the process whose connection
// starts at the peer's end and, when the socket's own end is known, leads to it.
int socket_get_peer_process_info_impl(const sockaddr_in& peer, const std::optional<sockaddr_in>& own,
                                      socket_peer_process_info* info, uint16_t* port);
