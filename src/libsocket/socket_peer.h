#pragma once

#include "libsocket/socket.h"

// socket_get_peer_process_info once its arguments have been checked.
int socket_get_peer_process_info_impl(const sockaddr_in& peer, socket_peer_process_info* info, uint16_t* port);
