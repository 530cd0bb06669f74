// In place of the posture agent: serves one connection with one assessment.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string_view>

#include "link.h"

namespace {

enum ExitCode { kPlayed = 0, kInterrupted = 1, kCannotRun = 2 };

constexpr char kAddress[] = "127.0.0.1";

// Each step runs only if those before it succeeded, so the first error code passes through
// unchanged to the caller. On success the call blocks until one client has connected.
int acceptOne(const char* port, UniqueSocket& connection) {
    UniqueSocket listener;
    int result = socket_init();
    result = result != SOCKET_OK ? result : socket_create(AF_INET, SOCK_STREAM, listener.put());
    result = result != SOCKET_OK ? result : socket_bind(listener.get(), AF_INET, kAddress, port);
    result = result != SOCKET_OK ? result : socket_listen(listener.get(), 1);
    if (result != SOCKET_OK) {
        return result;
    }
    std::printf("agent    listening on %s:%s\n", kAddress, port);
    // Flushed before the blocking accept, so that a program reading this output through a pipe can
    // tell when to connect.
    std::fflush(stdout);
    return socket_accept(listener.get(), connection.put());
}

}  // namespace

int main(int argc, char** argv) {
    // Binary mode keeps the runtime from turning each line feed into a carriage return and line
    // feed.
    _setmode(_fileno(stdout), _O_BINARY);
    const bool webAgent = argc == 2 && std::string_view{argv[1]} == "--web-agent";
    if (argc > 1 && !webAgent) {
        std::fputs("usage: agent [--web-agent]\n", stderr);
        return kCannotRun;
    }
    const char* const port = webAgent ? "60011" : "60010";
    UniqueSocket connection;
    if (const int result = acceptOne(port, connection); result != SOCKET_OK) {
        std::fprintf(stderr, "agent: cannot listen on %s:%s: %s\n", kAddress, port, socketErrCode2Str(result));
        return kCannotRun;
    }

    Link link{std::move(connection)};
    // Changes only once playAssessment has returned. A connection that closes during the
    // assessment therefore exits with 1, and one that closes afterwards with 0.
    ExitCode outcome = kInterrupted;
    try {
        playAssessment(link);
        outcome = kPlayed;
        // Leaving first would look like a failure to the plug-in.
        for (;;) {
            // The loop has no other way out than LinkClosed, which receive throws when the
            // connection ends.
            link.receive();
        }
    } catch (const LinkClosed& closed) {
        std::printf("agent    %s\n", closed.what());
    }
    return outcome;
}
