// The receive thread. It alone opens and closes the socket, so it never finds the socket gone in mid-call.
#include "qelshim/agent/ipcwrap.h"

#include <exception>

#include "libcommon/rk_log.h"
#include "libcommon/rk_service.h"
#include "libcommon/rk_status.h"
#include "libcommon/rk_time.h"

RK_LOG_SOURCE("ipcwrap");

namespace {

constexpr char kAgentHost[] = "127.0.0.1";
constexpr char kAgentService[] = "vtzemagent";

constexpr int kAttemptsPerCycle = 3;
constexpr DWORD kPauseAfterAttemptMs = 100;
constexpr DWORD kPauseAfterCycleMs = 3000;
constexpr int32_t kTimeoutSeconds = 10;

// Both u32 fields, which the packet length counts too: a length of 8 means an empty payload, 20 a
// payload of 12 bytes.
constexpr uint32_t kHeaderSize = 8;
constexpr uint32_t kLargestPacket = 5 * 1024 * 1024;

constexpr char kThreadFunction[] = "IpcWrap::_recvThread";
constexpr char kRecvFunction[] = "IpcWrap::_recv";

// An exception that left the thread would end the host's process.
template <typename Work>
bool runGuarded(const char* function, Work work) {
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        RK_LOG_AS(function, RK_ERROR, "Exception on the receive thread: %s", error.what());
    } catch (...) {
        RK_LOG_AS(function, RK_ERROR, "Exception on the receive thread");
    }
    return false;
}

// A stop is no failure.
int readFailure(const char* part, int status) {
    if (status != SOCKET_E_INTERRUPTED) {
        RK_LOG_AS(kRecvFunction, RK_ERROR, "Failed to read packet %s: %d - %s", part, status,
                  socketErrCode2Str(status));
    }
    return status;
}

}  // namespace

// Once a stop is requested, each step returns early and notify stays silent, so the rest of the
// round runs through without raising Connect or Disconnect. On that way receiveUntilLost leaves
// the socket open, hence the close after the loop.
void IpcWrap::_recvThread() {
    RK_LOG(RK_DEBUG, "Started receive thread");
    while (!m_bStop) {
        connectUntilLinked();
        notify(IpcEventCode::Connect);
        receiveUntilLost();
        notify(IpcEventCode::Disconnect);
    }
    RK_LOG(RK_DEBUG, "Freeing IPC handle");
    closeSocket();
    RK_LOG(RK_DEBUG, "Exiting thread");
}

void IpcWrap::connectUntilLinked() {
    const int32_t periodStart = rk_time_now_seconds();
    // Without this flag Timeout would repeat: while the service is down, ServiceUnavailable comes
    // between two Timeouts, so the comparison with the last event in notify does not hold the
    // second one back.
    bool timeoutReported = false;
    while (isConnecting()) {
        for (int attempt = 0; attempt < kAttemptsPerCycle && isConnecting(); ++attempt) {
            attemptConnection();
        }
        if (!isConnecting()) {
            return;
        }
        if (rk_service_is_running(kAgentService) != RK_YES) {
            notify(IpcEventCode::ServiceUnavailable);
        }
        // Looked at once per cycle and in whole seconds: a difference of 10 is not enough, 11 is.
        // The 64-bit subtraction cannot overflow.
        if (!timeoutReported && int64_t{rk_time_now_seconds()} - periodStart > kTimeoutSeconds) {
            notify(IpcEventCode::Timeout);
            timeoutReported = true;
        }
        closeSocket();
        pause(kPauseAfterCycleMs);
    }
}

// Only opening is done under the lock; holding it while connecting would block senders for as long
// as the attempt takes. When open fails there is no short pause, only the one at the end of the
// cycle.
void IpcWrap::attemptConnection() {
    {
        const ScopedManualLock lock{m_lock};
        if (const int status = m_socket.open(); status != SOCKET_OK) {
            RK_LOG_AS(kThreadFunction, RK_ERROR, "Failed to create socket: %d - %s", status, socketErrCode2Str(status));
            return;
        }
    }
    char port[sizeof "65535"];
    rk_snprintf(port, sizeof port, "%u", m_port);
    const int status = m_socket.connect(kAgentHost, port, m_thread.stop_event);
    m_bConnected = status == SOCKET_OK;
    RK_LOG_AS(kThreadFunction, RK_DEBUG, "socket_connect returned: %d - %s, m_bConnected(%s)", status,
              socketErrCode2Str(status), m_bConnected ? "True" : "False");
    if (!m_bConnected) {
        pause(kPauseAfterAttemptMs);
    }
}

void IpcWrap::receiveUntilLost() {
    int status = SOCKET_OK;
    while (status == SOCKET_OK && !m_bStop) {
        status = _recv();
    }
    // Must be cleared before the next round, or connectUntilLinked would return at once without a
    // link.
    m_bConnected = false;
    if (!m_bStop) {
        RK_LOG_AS(kThreadFunction, RK_ERROR, "_recv returned: %d - %s", status, socketErrCode2Str(status));
        closeSocket();
    }
}

int IpcWrap::_recv() {
    if (!m_socket.isOpen()) {
        RK_LOG(RK_ERROR, "socket not available to recv");
        return SOCKET_E_INVALID_PARAMETER;
    }
    IpcMessage message;
    const int status = readPacket(message);
    // A stop may have come while the packet was read; its message is then dropped. An exception in
    // the handler does not change the status, so the link stays up.
    if (status == SOCKET_OK && m_pObserver != nullptr && !m_bStop) {
        runGuarded(kRecvFunction, [&] { m_pObserver->MessageHandler(&message); });
    }
    return status;
}

int IpcWrap::readPacket(IpcMessage& message) {
    uint32_t length = 0;
    int status = m_socket.receive(&length, sizeof length, m_thread.stop_event);
    if (status != SOCKET_OK) {
        return readFailure("length", status);
    }
    // Checked before 8 is subtracted, which would wrap for a smaller length, and before the buffer
    // is sized. After a wrong length the start of the next packet is unknown, so the error ends
    // the connection.
    if (length < kHeaderSize || length > kLargestPacket) {
        RK_LOG_AS(kRecvFunction, RK_ERROR, "malformed ipc packet: length(%d)", static_cast<int32_t>(length));
        return SOCKET_E_INVALID_PARAMETER;
    }
    if (!runGuarded(kRecvFunction, [&] { message.payload.resize(length - kHeaderSize); })) {
        return SOCKET_E_NO_MEMORY;
    }
    status = m_socket.receive(&message.type, sizeof message.type, m_thread.stop_event);
    if (status == SOCKET_OK) {
        status = m_socket.receive(message.payload.data(), message.payload.size(), m_thread.stop_event);
    }
    return status == SOCKET_OK ? status : readFailure("data", status);
}

// Silent once a stop has been requested, whatever the event.
void IpcWrap::notify(IpcEventCode code) {
    if (m_pObserver != nullptr && code != m_lastEvent && !m_bStop) {
        // Set before the call, so an event whose handler throws still counts as raised.
        m_lastEvent = code;
        runGuarded(kThreadFunction, [&] { m_pObserver->EventHandler(code); });
    }
}

void IpcWrap::closeSocket() {
    // Waits for a send that is under way, so the socket is not closed beneath it.
    const ScopedManualLock lock{m_lock};
    m_socket.close();
}

void IpcWrap::pause(DWORD milliseconds) {
    WaitForSingleObject(m_thread.stop_event, milliseconds);
}
