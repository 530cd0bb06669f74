#include "libsocket/socket.h"

#include <gmock/gmock.h>
#include <iphlpapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/built_files.h"
#include "support/import_swap.h"
#include "support/log_capture.h"
#include "support/no_blocks.h"

namespace {

using testing::AllOf;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

constexpr char kLoopback[] = "127.0.0.1";
constexpr char kAnyPort[] = "0";

UniqueSocket create(int family = AF_INET, int type = SOCK_STREAM) {
    UniqueSocket desc;
    EXPECT_EQ(socket_create(family, type, desc.put()), SOCKET_OK);
    return desc;
}

UniqueSocket bound(int type = SOCK_STREAM) {
    UniqueSocket desc = create(AF_INET, type);
    EXPECT_EQ(socket_bind(desc.get(), AF_INET, kLoopback, kAnyPort), SOCKET_OK);
    return desc;
}

UniqueSocket listening() {
    UniqueSocket desc = bound();
    EXPECT_EQ(socket_listen(desc.get(), SOMAXCONN), SOCKET_OK);
    return desc;
}

std::string portOf(const UniqueSocket& desc) {
    uint16_t port = 0;
    EXPECT_EQ(socket_get_local_port(desc.get(), &port), SOCKET_OK);
    return std::to_string(port);
}

const sockaddr_in& storedAddress(const UniqueSocket& desc) {
    return reinterpret_cast<const sockaddr_in&>(desc->address);
}

struct Connection {
    explicit Connection(const UniqueSocket& listener) {
        EXPECT_EQ(socket_connect(client.get(), AF_INET, kLoopback, portOf(listener).c_str()), SOCKET_OK);
        EXPECT_EQ(socket_accept(listener.get(), server.put()), SOCKET_OK);
    }

    UniqueSocket client = create();
    UniqueSocket server;
};

class Sockets : public testing::Test {
protected:
    Sockets() { EXPECT_EQ(socket_init(), SOCKET_OK); }
    ~Sockets() override { socket_cleanup(); }

    uint8_t buffer[8]{};
};

TEST_F(Sockets, AStreamCarriesBytesAndEndsAsAnAbortedConnection) {
    Connection connection{listening()};
    EXPECT_EQ(std::to_string(ntohs(storedAddress(connection.server).sin_port)), portOf(connection.client));
    EXPECT_EQ(socket_send(connection.client.get(), "hello", 5), 5);
    EXPECT_EQ(socket_get_error(connection.client.get()), SOCKET_OK);
    connection.client.reset();

    EXPECT_EQ(socket_recv(connection.server.get(), buffer, sizeof buffer), 5);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "hello");
    EXPECT_EQ(socket_recv(connection.server.get(), buffer, sizeof buffer), SOCKET_E_CONNECTION_ABORTED);
}

TEST_F(Sockets, AnEmptyDatagramIsNotTheEnd) {
    const UniqueSocket desc = bound(SOCK_DGRAM);
    sockaddr self{};
    int size = sizeof self;
    ASSERT_EQ(getsockname(socket_get_fd(desc.get()), &self, &size), 0);
    ASSERT_EQ(sendto(socket_get_fd(desc.get()), "", 0, 0, &self, size), 0);
    EXPECT_EQ(socket_recv(desc.get(), buffer, sizeof buffer), 0);
}

TEST_F(Sockets, APortThatNobodyListensOnRefuses) {
    const UniqueSocket deaf = bound();
    const int status = socket_connect(create().get(), AF_INET, kLoopback, portOf(deaf).c_str());
    EXPECT_EQ(status, -8);
    EXPECT_STREQ(socketErrCode2Str(status), "Connection refused");
}

TEST_F(Sockets, ANonblockingSocketSaysTryAgain) {
    const UniqueSocket listener = listening();
    const Connection connection{listener};
    ASSERT_EQ(socket_set_nonblocking(listener.get()), SOCKET_OK);
    ASSERT_EQ(socket_set_nonblocking(connection.client.get()), SOCKET_OK);
    UniqueSocket accepted;
    EXPECT_EQ(socket_accept(listener.get(), accepted.put()), SOCKET_E_TRY_AGAIN);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(socket_recv(connection.client.get(), buffer, sizeof buffer), SOCKET_E_TRY_AGAIN);
    EXPECT_EQ(socket_accept(listener.get(), nullptr), SOCKET_E_INVALID_PARAMETER) << "nowhere to put it";
}

TEST_F(Sockets, APortIsSharedOnlyOnRequest) {
    const UniqueSocket first = create();
    ASSERT_EQ(socket_set_reuseaddr(first.get()), SOCKET_OK);
    ASSERT_EQ(socket_bind(first.get(), AF_INET, nullptr, kAnyPort), SOCKET_OK);
    EXPECT_EQ(storedAddress(first).sin_addr.s_addr, INADDR_ANY);

    const UniqueSocket second = create();
    EXPECT_EQ(socket_bind(second.get(), AF_INET, "", portOf(first).c_str()), SOCKET_E_ADDRESS_IN_USE);
    ASSERT_EQ(socket_set_reuseaddr(second.get()), SOCKET_OK);
    EXPECT_EQ(socket_bind(second.get(), AF_INET, "", portOf(first).c_str()), SOCKET_OK);
}

TEST_F(Sockets, AnAddressMustSuitTheDescriptor) {
    const struct {
        int family;
        const char* host;
        const char* port;
        int expected;
    } cases[] = {
        {AF_INET6, "::1", "80", SOCKET_E_INVALID_ADDRESS},
        {AF_UNSPEC, kLoopback, "80", SOCKET_E_GENERIC},
        {AF_INET, "", "80", SOCKET_E_INVALID_PARAMETER},
        {AF_INET, kLoopback, nullptr, SOCKET_E_INVALID_PARAMETER},
        {AF_INET, kLoopback, "no such service", SOCKET_E_INVALID_PARAMETER},
    };
    for (const auto& [family, host, port, expected] : cases) {
        EXPECT_EQ(socket_connect(create().get(), family, host, port), expected) << family << ' ' << host;
    }
}

// Not every test machine has IPv6: Winsock is asked for the socket, and an IPv4 one of the same kind stands in.
TEST_F(Sockets, AnIpv6SocketIsMadeWithTheProtocolOfItsType) {
    std::vector<std::vector<int>> asked;
    const IMPORT_SWAP(socket) spy{[&](int family, int type, int protocol) {
        asked.push_back({family, type, protocol});
        return IMPORT_SWAP(socket)::real(AF_INET, type, protocol);
    }};
    for (const int type : {SOCK_STREAM, SOCK_DGRAM}) {
        UniqueSocket desc;
        ASSERT_EQ(socket_create(AF_INET6, type, desc.put()), SOCKET_OK) << type;
        EXPECT_EQ(desc->family, AF_INET6);
        EXPECT_EQ(desc->type, type);
    }
    EXPECT_THAT(asked, ElementsAre(ElementsAre(23, 1, 6), ElementsAre(23, 2, 17)));
}

// Not every test machine has IPv6, so this looks at what Winsock is given.
TEST_F(Sockets, AnIpv6ConnectWithoutAHostTakesTheWildcardAddress) {
    socket_desc desc{.socket = 1, .family = AF_INET6, .type = SOCK_STREAM, .address = {}};
    std::string given;
    const IMPORT_SWAP(connect) spy{[&](SOCKET, const sockaddr* address, int size) {
        given.assign(reinterpret_cast<const char*>(address), size);
        return 0;
    }};
    EXPECT_EQ(socket_connect(&desc, AF_INET6, nullptr, "258"), SOCKET_OK);
    EXPECT_EQ(given, std::string("\x17\0\x01\x02", 4) + std::string(24, '\0'));
}

TEST_F(Sockets, MissingArgumentsAreNeverASuccess) {
    UniqueSocket desc;
    EXPECT_EQ(socket_create(AF_INET, SOCK_RAW, desc.put()), SOCKET_E_INVALID_PARAMETER);
    EXPECT_EQ(socket_create(AF_APPLETALK, SOCK_STREAM, desc.put()), SOCKET_E_INVALID_PARAMETER);
    EXPECT_EQ(socket_create_icmp(nullptr), SOCKET_E_INVALID_PARAMETER);
    EXPECT_EQ(socket_bind(nullptr, AF_INET, kLoopback, kAnyPort), SOCKET_E_INVALID_PARAMETER);
    EXPECT_EQ(socket_listen(nullptr, 1), SOCKET_E_INVALID_PARAMETER);
    EXPECT_EQ(socket_accept(nullptr, desc.put()), SOCKET_E_INVALID_PARAMETER);
    EXPECT_EQ(socket_recv(create().get(), buffer, 0), SOCKET_E_INVALID_PARAMETER);
    EXPECT_EQ(socket_send(nullptr, buffer, 1), SOCKET_E_INVALID_PARAMETER);
    // Winsock would call these a fault.
    const Connection connection{listening()};
    EXPECT_EQ(socket_recv(connection.server.get(), nullptr, 1), SOCKET_E_INVALID_PARAMETER);
    EXPECT_EQ(socket_send(connection.client.get(), nullptr, 1), SOCKET_E_INVALID_PARAMETER);
    EXPECT_EQ(socket_set_nonblocking(nullptr), SOCKET_E_GENERIC);
    EXPECT_EQ(socket_get_error(nullptr), SOCKET_E_GENERIC);
    EXPECT_EQ(socket_get_fd(nullptr), INVALID_SOCKET);
    socket_close(nullptr);

    WSASetLastError(WSAEACCES);
    EXPECT_EQ(socket_set_reuseaddr(nullptr), SOCKET_E_ACCESS_DENIED);
    WSASetLastError(NO_ERROR);
    EXPECT_EQ(socket_set_reuseaddr(nullptr), SOCKET_E_INVALID_PARAMETER);
}

// Windows has neither of them.
TEST_F(Sockets, NoSignalNeedsSilencingAndNoPeerHasCredentials) {
    const Connection connection{listening()};
    EXPECT_EQ(socket_set_nosigpipe(connection.client.get()), SOCKET_OK);
    EXPECT_EQ(socket_get_peer_credentials(connection.server.get()), SOCKET_E_GENERIC);
}

TEST_F(Sockets, WithoutMemoryForADescriptorNoSocketIsMadeOrTaken) {
    const UniqueSocket listener = listening();
    const UniqueSocket client = create();
    ASSERT_EQ(socket_connect(client.get(), AF_INET, kLoopback, portOf(listener).c_str()), SOCKET_OK);
    UniqueSocket desc;
    {
        const NoNextBlockOf noDescriptor{sizeof(socket_desc)};
        EXPECT_EQ(socket_create(AF_INET, SOCK_STREAM, desc.put()), SOCKET_E_GENERIC);
    }
    {
        const NoNextBlockOf noDescriptor{sizeof(socket_desc)};
        EXPECT_EQ(socket_accept(listener.get(), desc.put()), SOCKET_E_GENERIC);
    }
    EXPECT_FALSE(desc);
    EXPECT_EQ(socket_accept(listener.get(), desc.put()), SOCKET_OK) << "the connection still waits";
}

// A descriptor that could answer for another kind of socket must not, and what is missing is no port.
TEST_F(Sockets, ThePortQueriesAnswerOnlyForAnOpenTcpSocketOverIpv4) {
    const UniqueSocket open = bound();
    socket_desc noSocket{.socket = INVALID_SOCKET, .family = AF_INET, .type = SOCK_STREAM, .address = {}};
    socket_desc ipv6{.socket = socket_get_fd(open.get()), .family = AF_INET6, .type = SOCK_STREAM, .address = {}};
    const struct {
        const socket_desc* desc;
        bool hasInfo, hasPort;
        const char* logged;
    } cases[] = {
        {nullptr, true, true, "Invalid input parameter"},
        {open.get(), true, false, "Invalid input parameter"},
        {open.get(), false, true, "Invalid input parameter"},
        {&noSocket, true, true, "Invalid socket_desc"},
        {&ipv6, true, true, "Unsupported peer socket family (23)"},
    };
    for (const auto& [desc, hasInfo, hasPort, logged] : cases) {
        socket_peer_process_info info{};
        uint16_t port = 0;
        const LogCapture log;
        if (hasInfo) {
            EXPECT_EQ(socket_get_local_port(desc, hasPort ? &port : nullptr), SOCKET_E_INVALID_PARAMETER) << logged;
        }
        EXPECT_EQ(socket_get_peer_process_info(desc, hasInfo ? &info : nullptr, hasPort ? &port : nullptr),
                  SOCKET_E_INVALID_PARAMETER)
            << logged;
        EXPECT_THAT(log.messages(RK_ERROR), AllOf(SizeIs(hasInfo ? 2 : 1), Each(std::string{logged})));
        EXPECT_EQ(port, 0);
    }
}

TEST_F(Sockets, OnlyABoundTcpSocketHasALocalPort) {
    const LogCapture log;
    uint16_t port = 0;
    EXPECT_EQ(socket_get_local_port(bound(SOCK_DGRAM).get(), &port), SOCKET_E_INVALID_PARAMETER);
    EXPECT_EQ(socket_get_local_port(create().get(), &port), SOCKET_E_GENERIC);
    EXPECT_THAT(log.records(),
                ElementsAre(LogRecord{RK_ERROR, "socket", "socket_get_local_port", "Expected peer socket(TCP)"},
                            LogRecord{RK_ERROR, "socket", "socket_get_local_port",
                                      "socket_get_client_port failed with error code -1"}));
}

TEST_F(Sockets, AServerFindsTheProcessOfItsClient) {
    const Connection connection{listening()};
    // Wine knows an owner only for a connecting socket, and only once that has been used.
    ASSERT_EQ(socket_send(connection.client.get(), "x", 1), 1);
    socket_peer_process_info peer{};
    uint16_t port = 0;
    ASSERT_EQ(socket_get_peer_process_info(connection.server.get(), &peer, &port), SOCKET_OK);
    EXPECT_EQ(peer.pid, GetCurrentProcessId());
    EXPECT_EQ(peer.path, builtFile("libsocket_tests.exe"));
    EXPECT_EQ(std::to_string(port), portOf(connection.client));

    // A peer that is gone from the process list by now has an empty path, whatever the record held.
    const IMPORT_SWAP(CreateToolhelp32Snapshot) noList{[](auto...) { return INVALID_HANDLE_VALUE; }};
    std::fill(std::begin(peer.path), std::end(peer.path), 'x');
    ASSERT_EQ(socket_get_peer_process_info(connection.server.get(), &peer, &port), SOCKET_OK);
    EXPECT_EQ(peer.pid, GetCurrentProcessId());
    EXPECT_STREQ(peer.path, "");
}

constexpr DWORD kServerPid = 0x7FFFFFF0;

// Takes no other question than the one about IPv4 connections with their owners, and its reserved 0.
DWORD WINAPI tableWithALingeringConnection(void* out, DWORD* size, BOOL, ULONG family, TCP_TABLE_CLASS kind,
                                           ULONG reserved) {
    if (family != AF_INET || kind != TCP_TABLE_OWNER_PID_CONNECTIONS || reserved != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    const DWORD loopback = htonl(INADDR_LOOPBACK);
    const struct {
        DWORD count;
        MIB_TCPROW_OWNER_PID rows[3];
    } table{3,
            {{MIB_TCP_STATE_ESTAB, htonl(0x0A000001), htons(80), loopback, htons(5000), 4},
             {MIB_TCP_STATE_TIME_WAIT, loopback, htons(80), loopback, htons(5001), 0},
             {MIB_TCP_STATE_ESTAB, loopback, htons(80), loopback, htons(5002), kServerPid}}};
    // Asked for its size, the table is still empty: its rows come while the buffer is being made.
    if (out == nullptr) {
        *size = sizeof table.count;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    if (std::exchange(*size, sizeof table) < sizeof table) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(out, &table, sizeof table);
    return NO_ERROR;
}

TEST_F(Sockets, AClientFindsItsServerBehindALingeringConnection) {
    const UniqueSocket client = create();
    const LogCapture log;
    const IMPORT_SWAP(connect) connected{[](auto...) { return 0; }};
    ASSERT_EQ(socket_connect(client.get(), AF_INET, kLoopback, "80"), SOCKET_OK);
    const IMPORT_SWAP(GetProcAddress) lookUp{[](HMODULE, std::string_view name) {
        return name == "GetExtendedTcpTable" ? functionCast<FARPROC>(tableWithALingeringConnection) : nullptr;
    }};
    std::vector<std::wstring> loaded;
    const IMPORT_SWAP(LoadLibraryW) load{[&](const wchar_t* path) {
        loaded.push_back(path);
        return IMPORT_SWAP(LoadLibraryW)::real(path);
    }};
    socket_peer_process_info peer{.pid = 0, .name = "", .path = "stale"};
    uint16_t port = 0;
    ASSERT_EQ(socket_get_peer_process_info(client.get(), &peer, &port), SOCKET_OK);
    EXPECT_EQ(peer.pid, kServerPid);
    EXPECT_TRUE(log.has(RK_WARN, "failed to obtain path of ipc peer with PID 2147483632"));
    EXPECT_STREQ(peer.path, "") << "a path that cannot be had is empty";

    // The helper library and, for the path, kernel32: from the system directory, never by search.
    wchar_t system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    EXPECT_THAT(loaded,
                ElementsAre(system + std::wstring{L"\\Iphlpapi.dll"}, system + std::wstring{L"\\kernel32.dll"}));
}

// The client's end and the server's, in network byte order, for the table below.
sockaddr_in g_clientEnd{};
sockaddr_in g_serverEnd{};

// Two connections leave from the client's port: the first to another server, as connections to different
// servers may.
DWORD WINAPI tableWithTwoConnectionsFromOnePort(void* out, DWORD* size, BOOL, ULONG, TCP_TABLE_CLASS, ULONG) {
    const DWORD address = g_clientEnd.sin_addr.s_addr;
    const DWORD port = g_clientEnd.sin_port;
    const DWORD otherPort = htons(ntohs(g_serverEnd.sin_port) ^ 1);
    const struct {
        DWORD count;
        MIB_TCPROW_OWNER_PID rows[2];
    } table{2,
            {{MIB_TCP_STATE_ESTAB, address, port, g_serverEnd.sin_addr.s_addr, otherPort, 4},
             {MIB_TCP_STATE_ESTAB, address, port, g_serverEnd.sin_addr.s_addr, g_serverEnd.sin_port, kServerPid}}};
    if (out == nullptr || std::exchange(*size, sizeof table) < sizeof table) {
        *size = sizeof table;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(out, &table, sizeof table);
    return NO_ERROR;
}

TEST_F(Sockets, OfTwoConnectionsFromThePeersPortOnlyTheOneToThisSocketIsItsPeer) {
    const Connection connection{listening()};
    for (auto [desc, end] :
         {std::pair{connection.client.get(), &g_clientEnd}, {connection.server.get(), &g_serverEnd}}) {
        int size = sizeof *end;
        ASSERT_EQ(getsockname(desc->socket, reinterpret_cast<sockaddr*>(end), &size), 0);
    }
    const IMPORT_SWAP(GetProcAddress) lookUp{[](HMODULE, std::string_view name) {
        return name == "GetExtendedTcpTable" ? functionCast<FARPROC>(tableWithTwoConnectionsFromOnePort) : nullptr;
    }};
    socket_peer_process_info peer{};
    uint16_t port = 0;
    ASSERT_EQ(socket_get_peer_process_info(connection.server.get(), &peer, &port), SOCKET_OK);
    EXPECT_EQ(peer.pid, kServerPid);
}

TEST_F(Sockets, WithoutATcpConnectionThereIsNoPeer) {
    const LogCapture log;
    socket_peer_process_info peer{};
    uint16_t port = 0;
    EXPECT_EQ(socket_get_peer_process_info(bound(SOCK_DGRAM).get(), &peer, &port), SOCKET_E_INVALID_PARAMETER);
    EXPECT_EQ(socket_get_peer_process_info(bound().get(), &peer, &port), SOCKET_E_GENERIC);
    EXPECT_THAT(log.messages(RK_ERROR),
                ElementsAre("Expected peer socket(TCP)", "failed to find the peer process on tcp port 0"));
}

// What a table function answers to the query of its size and then to each read. It grows by a row before each.
DWORD g_sizeAnswer = ERROR_INSUFFICIENT_BUFFER;
DWORD g_readAnswer = NO_ERROR;
constexpr DWORD kFirstSize = 0x1235;

DWORD WINAPI tableThatCannotBeRead(void* out, DWORD* size, BOOL, ULONG, TCP_TABLE_CLASS, ULONG) {
    *size = out == nullptr ? kFirstSize : *size + sizeof(MIB_TCPROW_OWNER_PID);
    return out == nullptr ? g_sizeAnswer : g_readAnswer;
}

TEST_F(Sockets, WithoutATableOfConnectionsThereIsNoPeer) {
    const UniqueSocket client = create();
    {
        const IMPORT_SWAP(connect) connected{[](auto...) { return 0; }};
        ASSERT_EQ(socket_connect(client.get(), AF_INET, kLoopback, "80"), SOCKET_OK);
    }
    const struct {
        DWORD sizeAnswer, readAnswer;
        bool hasTable;
        size_t unavailableBlock;
        const char* logged;
    } cases[] = {
        {0, 0, false, 0, "failed to find the peer process on tcp port 80"},
        {ERROR_NOT_SUPPORTED, 0, true, 0, "getExtendedTcpTable failed with result 50"},
        {ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER, true, 0, "getExtendedTcpTable failed with result 87"},
        // It goes on growing.
        {ERROR_INSUFFICIENT_BUFFER, ERROR_INSUFFICIENT_BUFFER, true, 0, "getExtendedTcpTable failed with result 122"},
        {ERROR_INSUFFICIENT_BUFFER, NO_ERROR, true, 4 * kFirstSize, nullptr},
    };
    for (const auto& [sizeAnswer, readAnswer, hasTable, unavailableBlock, logged] : cases) {
        g_sizeAnswer = sizeAnswer;
        g_readAnswer = readAnswer;
        const IMPORT_SWAP(GetProcAddress) lookUp{[hasTable](HMODULE, std::string_view name) {
            return hasTable && name == "GetExtendedTcpTable" ? functionCast<FARPROC>(tableThatCannotBeRead) : nullptr;
        }};
        const LogCapture log;
        socket_peer_process_info peer{};
        uint16_t port = 0;
        {
            std::optional<NoNextBlockOf> noTable;
            if (unavailableBlock != 0) {
                noTable.emplace(unavailableBlock);
            }
            EXPECT_EQ(socket_get_peer_process_info(client.get(), &peer, &port), SOCKET_E_GENERIC) << sizeAnswer;
        }
        if (logged != nullptr) {
            EXPECT_THAT(log.messages(RK_ERROR), ElementsAre(logged));
        } else {
            EXPECT_THAT(log.messages(RK_ERROR), IsEmpty());
        }
        EXPECT_EQ(peer.pid, 0u);
        EXPECT_EQ(port, 0);
    }
}

TEST(SocketStartUp, AnotherWinsockVersionIsGivenBack) {
    int cleanups = 0;
    const IMPORT_SWAP(WSAStartup) oldWinsock{[](WORD, WSADATA* granted) {
        granted->wVersion = MAKEWORD(1, 1);
        return 0;
    }};
    const IMPORT_SWAP(WSACleanup) spy{[&] { return cleanups++; }};
    EXPECT_EQ(socket_init(), SOCKET_E_GENERIC);
    EXPECT_EQ(cleanups, 1);
}

TEST(SocketErrors, EveryCodeHasItsNameAndTextAndEveryWinsockErrorItsCode) {
    const struct {
        int named, number;
        const char* text;
    } texts[] = {
        {SOCKET_OK, 0, "Success"},
        {SOCKET_E_GENERIC, -1, "Generic Error"},
        {SOCKET_E_INVALID_ADDRESS, -2, "Invalid Address"},
        {SOCKET_E_INVALID_PARAMETER, -3, "Invalid Parameter"},
        {SOCKET_E_ACCESS_DENIED, -4, "Access Denied"},
        {SOCKET_E_ADDRESS_IN_USE, -5, "Address in use"},
        {SOCKET_E_CONNECTION_ABORTED, -6, "Connection Aborted"},
        {SOCKET_E_INTERRUPTED, -7, "Interrupted"},
        {SOCKET_E_CONNECTION_REFUSED, -8, "Connection refused"},
        {SOCKET_E_HOST_UNREACHABLE, -9, "Host unreachable"},
        {SOCKET_E_BAD_PEER, -10, "Bad peer"},
        {SOCKET_E_TRY_AGAIN, -11, "Try again"},
        {SOCKET_E_NO_MEMORY, -12, "No Memory"},
    };
    for (const auto& [named, number, text] : texts) {
        EXPECT_EQ(named, number) << text;
        EXPECT_STREQ(socketErrCode2Str(number), text) << number;
    }

    // Each code with the Winsock errors that give it; the generic error with neighbours of those.
    const std::pair<int, std::vector<int>> codes[] = {
        {0, {0}},
        {-7, {10004}},
        {-4, {10013}},
        {-3, {10022, 10038, 10041, 10043, 10044, 10045, 10056}},
        {-11, {10035, 11002}},
        {-2, {10047, 10049}},
        {-5, {10048}},
        {-9, {10050, 10051, 10060, 10065}},
        {-6, {10053, 10054, 10058}},
        {-8, {10061}},
        {-1, {10036, 10046, 10055, 10057, 10064, 11001, 11003, -1}},
    };
    for (const auto& [code, winsockErrors] : codes) {
        for (const int winsockError : winsockErrors) {
            EXPECT_EQ(socket_map_error(winsockError), code) << winsockError;
        }
    }
    WSASetLastError(10061);
    EXPECT_EQ(socket_last_error(), -8);
}

TEST(SocketErrors, ACodeWithoutATextIsLogged) {
    const LogCapture log;
    EXPECT_STREQ(socketErrCode2Str(0), "Success");
    EXPECT_STREQ(socketErrCode2Str(-12), "No Memory");
    EXPECT_STREQ(socketErrCode2Str(socket_map_error(WSAENOBUFS)), "Generic Error");
    EXPECT_STREQ(socketErrCode2Str(1), "Default string");
    EXPECT_STREQ(socketErrCode2Str(-13), "Default string");
    EXPECT_TRUE(log.has(RK_WARN, "Error mapping code(-13) to string"));
}

}  // namespace
