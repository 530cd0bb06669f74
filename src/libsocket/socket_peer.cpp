#include "libsocket/socket_peer.h"

#include <iphlpapi.h>

#include <optional>
#include <span>

#include "libcommon/rk_dlhandler.h"
#include "libcommon/rk_log.h"
#include "libcommon/rk_status.h"

RK_LOG_SOURCE("socket");

namespace {

using TableQuery = decltype(&GetExtendedTcpTable);
using UniqueTcpTable = UniqueMallocBlock<MIB_TCPTABLE_OWNER_PID>;

UniqueTcpTable readConnections(TableQuery getTable) {
    // For the connections that are made between asking for the size and reading the table. Should
    // more come, the table is read again at the size that it has grown to.
    constexpr DWORD kHeadroom = 4;
    constexpr int kMostReads = 5;
    DWORD size = 0;
    DWORD result = getTable(nullptr, &size, TRUE, AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
    for (int read = 0; read < kMostReads && result == ERROR_INSUFFICIENT_BUFFER; ++read) {
        size *= kHeadroom;
        UniqueTcpTable table{static_cast<MIB_TCPTABLE_OWNER_PID*>(malloc(size))};
        if (!table) {
            return {};
        }
        result = getTable(table.get(), &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
        if (result == NO_ERROR) {
            return table;
        }
    }
    RK_LOG_AS("socket_get_peer_process_info_impl", RK_ERROR, "getExtendedTcpTable failed with result %d",
              static_cast<int>(result));
    return {};
}

bool isAt(DWORD address, DWORD port, const sockaddr_in& end) {
    return address == end.sin_addr.s_addr && LOWORD(port) == end.sin_port;
}

// The peer's side of the connection starts at the peer's end. Connections to different servers may leave
// from one local port, so where this socket's own end is known, the row must also lead to it.
uint32_t ownerOf(const sockaddr_in& peer, const std::optional<sockaddr_in>& own, const MIB_TCPTABLE_OWNER_PID& table) {
    const MIB_TCPROW_OWNER_PID* const rows = table.table;
    for (const MIB_TCPROW_OWNER_PID& row : std::span{rows, table.dwNumEntries}) {
        // A server's earlier connections linger under the same port, and belong to no process.
        if (isAt(row.dwLocalAddr, row.dwLocalPort, peer) && (!own || isAt(row.dwRemoteAddr, row.dwRemotePort, *own)) &&
            row.dwState != MIB_TCP_STATE_TIME_WAIT) {
            return row.dwOwningPid;
        }
    }
    return RK_NO_PID;
}

}  // namespace

int socket_get_peer_process_info_impl(const sockaddr_in& peer, const std::optional<sockaddr_in>& own,
                                      socket_peer_process_info* info, uint16_t* port) {
    const UniqueLibrary ipHelper{rk_dl_load_system("Iphlpapi.dll")};
    if (!ipHelper) {
        return SOCKET_E_GENERIC;
    }
    uint32_t pid = RK_NO_PID;
    if (const auto getTable = functionCast<TableQuery>(rk_dl_getfunc(ipHelper.get(), "GetExtendedTcpTable"))) {
        const UniqueTcpTable table = readConnections(getTable);
        if (!table) {
            return SOCKET_E_GENERIC;
        }
        pid = ownerOf(peer, own, *table.get());
    }
    if (pid == RK_NO_PID) {
        RK_LOG(RK_ERROR, "failed to find the peer process on tcp port %d", static_cast<int>(ntohs(peer.sin_port)));
        return SOCKET_E_GENERIC;
    }

    info->pid = pid;
    info->path[0] = '\0';
    *port = ntohs(peer.sin_port);
    if (rk_get_process_full_path(pid, info->path, sizeof info->path) != RK_OK) {
        RK_LOG(RK_WARN, "failed to obtain path of ipc peer with PID %d", static_cast<int>(pid));
    }
    return SOCKET_OK;
}
