// The results of the socket library: 0 or a count is success, a negative value a failure. These are
// not the codes of rk_status.h.
#pragma once

inline constexpr int SOCKET_OK = 0;
inline constexpr int SOCKET_E_GENERIC = -1;
inline constexpr int SOCKET_E_INVALID_ADDRESS = -2;
inline constexpr int SOCKET_E_INVALID_PARAMETER = -3;
inline constexpr int SOCKET_E_ACCESS_DENIED = -4;
inline constexpr int SOCKET_E_ADDRESS_IN_USE = -5;
inline constexpr int SOCKET_E_CONNECTION_ABORTED = -6;
inline constexpr int SOCKET_E_INTERRUPTED = -7;
inline constexpr int SOCKET_E_CONNECTION_REFUSED = -8;
inline constexpr int SOCKET_E_HOST_UNREACHABLE = -9;
inline constexpr int SOCKET_E_BAD_PEER = -10;
inline constexpr int SOCKET_E_TRY_AGAIN = -11;
inline constexpr int SOCKET_E_NO_MEMORY = -12;

// A static text for every code. One that is not listed above, a count too, logs a warning.
const char* socketErrCode2Str(int code);

int socket_map_error(int winsockError);

// The code for the calling thread's last Winsock error.
int socket_last_error();
