// The link with the posture agent: a thread that keeps connecting to a port of this machine and reads
// packets, and a send for any thread. A packet, little-endian in both directions, is
//
//     u32 length of the whole packet, u32 message type, payload
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "libcommon/rk_thread.h"
#include "qelshim/agent/ipc_event.h"
#include "qelshim/agent/ipc_socket.h"
#include "qelshim/agent/manual_lock.h"

struct IpcMessage {
    uint32_t type = 0;
    std::string payload;
};

class IpcWrap {
public:
    // Called on the receive thread with no lock of the transport held, so a handler may send and stop.
    // What it throws is logged and goes no further.
    struct IObserver {
        // The message lives only for the call.
        virtual void MessageHandler(const IpcMessage* message) = 0;
        // Never the same event twice in a row between one Start and its Stop.
        virtual void EventHandler(IpcEventCode code) = 0;

    protected:
        ~IObserver() = default;
    };

    IpcWrap() = default;
    // Stops. Not to be called from a handler.
    ~IpcWrap();
    IpcWrap(const IpcWrap&) = delete;
    IpcWrap& operator=(const IpcWrap&) = delete;

    // Refused, with nothing changed, while the transport runs or another thread is stopping it, and from a
    // handler. The receive thread keeps this module loaded for as long as it runs.
    bool Start(IObserver* observer, uint16_t port);

    // No handler is called after it, and a send that is waiting fails. It waits for a handler that is under
    // way, so the caller must hold no lock that the handlers take.
    //
    // From a handler it returns at once; the thread ends after that handler, and the next Start, Stop or
    // the destructor releases it.
    void Stop();

    // Stop, provided that it was this observer that the transport was last started for.
    void StopFor(const IObserver* observer);

    // True when the whole packet went out. A packet that can only be sent in part, or that the agent does
    // not take within a few seconds, costs the connection.
    bool Send(const IpcMessage& message);

private:
    // On the threads of the owners.
    template <typename Condition>
    void stopIf(Condition condition);
    bool startThread();

    // On the receive thread.
    static DWORD WINAPI threadEntry(void* object);
    void _recvThread();
    void connectUntilLinked();
    void attemptConnection();
    void receiveUntilLost();
    int _recv();
    int readPacket(IpcMessage& message);
    void notify(IpcEventCode code);
    void closeSocket();
    void pause(DWORD milliseconds);
    bool isConnecting() const { return !m_bConnected && !m_bStop; }

    // Held to open and close the socket and for each send; never to wait for a connection or a packet.
    CManualLock m_lock{kManualLockSpinCount};
    IpcSocket m_socket;

    // Start writes these while there is no receive thread, which then has them to itself.
    IObserver* m_pObserver = nullptr;
    IpcEventCode m_lastEvent = IpcEventCode::None;
    uint16_t m_port = 0;
    bool m_bConnected = false;
    HMODULE m_module = nullptr;  // The thread's reference to the code that it runs.

    // Guards starting and the next two. It is not held while the thread is waited for.
    SRWLOCK m_threadLock = SRWLOCK_INIT;
    rk_thread_handle m_thread;
    int m_waitingStops = 0;

    std::atomic<bool> m_bStop = false;
    std::atomic<bool> m_bThreadDone = false;  // The thread will not touch this object again.
};

// The one transport of the process, which lives as long as the module is loaded.
IpcWrap& agentTransport();
