#include "libsocket/socket_err.h"

#include <winsock2.h>

#include <iterator>

#include "libcommon/rk_log.h"

RK_LOG_SOURCE("socket_err");

const char* socketErrCode2Str(int code) {
    // Indexed by the negated code.
    static constexpr const char* kTexts[] = {
        "Success",        "Generic Error",      "Invalid Address", "Invalid Parameter",  "Access Denied",
        "Address in use", "Connection Aborted", "Interrupted",     "Connection refused", "Host unreachable",
        "Bad peer",       "Try again",          "No Memory",
    };
    static_assert(std::size(kTexts) == 1 - SOCKET_E_NO_MEMORY);
    if (code > SOCKET_OK || code < SOCKET_E_NO_MEMORY) {
        RK_LOG_OSERROR(RK_WARN, "Error mapping code(%d) to string", code);
        return "Default string";
    }
    return kTexts[-code];
}

int socket_map_error(int winsockError) {
    switch (winsockError) {
    case NO_ERROR:
        return SOCKET_OK;
    case WSAEINTR:
        return SOCKET_E_INTERRUPTED;
    case WSAEACCES:
        return SOCKET_E_ACCESS_DENIED;
    case WSAEINVAL:
    case WSAENOTSOCK:
    case WSAEPROTOTYPE:
    case WSAEPROTONOSUPPORT:
    case WSAESOCKTNOSUPPORT:
    case WSAEOPNOTSUPP:
    case WSAEISCONN:
        return SOCKET_E_INVALID_PARAMETER;
    case WSAEWOULDBLOCK:
    case WSATRY_AGAIN:
        return SOCKET_E_TRY_AGAIN;
    case WSAEAFNOSUPPORT:
    case WSAEADDRNOTAVAIL:
        return SOCKET_E_INVALID_ADDRESS;
    case WSAEADDRINUSE:
        return SOCKET_E_ADDRESS_IN_USE;
    case WSAENETDOWN:
    case WSAENETUNREACH:
    case WSAETIMEDOUT:
    case WSAEHOSTUNREACH:
        return SOCKET_E_HOST_UNREACHABLE;
    case WSAECONNABORTED:
    case WSAECONNRESET:
    case WSAESHUTDOWN:
        return SOCKET_E_CONNECTION_ABORTED;
    case WSAECONNREFUSED:
        return SOCKET_E_CONNECTION_REFUSED;
    default:
        return SOCKET_E_GENERIC;
    }
}

int socket_last_error() {
    return socket_map_error(WSAGetLastError());
}
