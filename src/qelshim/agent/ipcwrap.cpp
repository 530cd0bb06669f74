// Starting, stopping and sending. The receive thread's work is in ipcwrap_receive.cpp.
#include "qelshim/agent/ipcwrap.h"

#include "libcommon/loader_lock.h"
#include "libcommon/rk_log.h"
#include "libcommon/rk_status.h"

RK_LOG_SOURCE("ipcwrap");

namespace {

// When the process exits, the receive thread has been ended wherever it was, and Winsock's providers may
// be gone. So not even the members' destructors may run; the union keeps them from it.
union ProcessTransport {
    ProcessTransport() : transport() {}
    ~ProcessTransport() {
        if (!processIsExiting()) {
            transport.~IpcWrap();
        }
    }

    IpcWrap transport;
};
ProcessTransport g_process;

std::string framed(const IpcMessage& message) {
    uint32_t header[] = {0, message.type};
    header[0] = static_cast<uint32_t>(sizeof header + message.payload.size());
    std::string packet;
    packet.reserve(header[0]);
    packet.append(reinterpret_cast<const char*>(header), sizeof header).append(message.payload);
    return packet;
}

}  // namespace

IpcWrap& agentTransport() {
    return g_process.transport;
}

IpcWrap::~IpcWrap() {
    // The module can only be unloaded once its thread is done. That thread may still need the loader lock
    // to end, or be the very one that unloads, so it must not be waited for.
    if (m_bThreadDone) {
        rk_thread_stop(&m_thread);
    } else {
        Stop();
    }
}

template <typename Condition>
void IpcWrap::stopIf(Condition condition) {
    if (processIsExiting()) {
        return;
    }
    {
        const ScopedSlimLock lock{m_threadLock};
        if (m_thread.thread == nullptr || !condition()) {
            return;
        }
        m_bStop = true;
        SetEvent(m_thread.stop_event);
        if (rk_thread_is_current(GetThreadId(m_thread.thread)) == RK_YES) {
            return;
        }
        ++m_waitingStops;
    }
    rk_thread_join(&m_thread);

    const ScopedSlimLock lock{m_threadLock};
    if (--m_waitingStops == 0) {
        rk_thread_stop(&m_thread);
    }
}

void IpcWrap::Stop() {
    stopIf([] { return true; });
}

void IpcWrap::StopFor(const IObserver* observer) {
    stopIf([&] { return m_pObserver == observer; });
}

bool IpcWrap::Start(IObserver* observer, uint16_t port) {
    // A thread that was stopped from one of its handlers has nobody waiting for it yet.
    stopIf([this] { return m_bStop && m_waitingStops == 0; });

    const ScopedSlimLock lock{m_threadLock};
    if (m_thread.thread != nullptr) {
        return false;
    }
    m_pObserver = observer;
    m_port = port;
    m_lastEvent = IpcEventCode::None;
    m_bConnected = false;
    m_bStop = false;
    m_bThreadDone = false;

    if (const int status = socket_init(); status != SOCKET_OK) {
        RK_LOG(RK_ERROR, "Failed to initialize socket library: %d - %s", status, socketErrCode2Str(status));
        return false;
    }
    if (!startThread()) {
        socket_cleanup();
        return false;
    }
    return true;
}

bool IpcWrap::startThread() {
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&g_process), &m_module)) {
        return false;
    }
    if (rk_thread_start(&m_thread, threadEntry, this) != RK_OK) {
        FreeLibrary(m_module);
        return false;
    }
    return true;
}

// The thread itself gives back what Start took for it: whoever releases the thread later may be under the
// loader lock, where Winsock must not be shut down.
DWORD WINAPI IpcWrap::threadEntry(void* object) {
    auto& transport = *static_cast<IpcWrap*>(object);
    transport._recvThread();
    socket_cleanup();

    const HMODULE module = transport.m_module;
    transport.m_bThreadDone = true;
    FreeLibraryAndExitThread(module, 0);
}

bool IpcWrap::Send(const IpcMessage& message) {
    const std::string packet = framed(message);
    int status = SOCKET_OK;
    {
        const ScopedManualLock lock{m_lock};
        if (m_bStop || !m_socket.isOpen()) {
            return false;
        }
        status = m_socket.send(packet, m_bStop);
    }
    if (status != SOCKET_OK) {
        RK_LOG(RK_WARN, "socket_send returned: %d - %s, expected %lu", status, socketErrCode2Str(status),
               static_cast<unsigned long>(packet.size()));
    }
    return status == SOCKET_OK;
}
