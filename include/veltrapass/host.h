// The two interfaces that the host hands to the plug-in's Register. The host owns both objects and
// keeps them alive until Unregister has returned. The order of the operations is the binary contract:
// neither class has a virtual destructor.
#pragma once

#include <cstdint>

// The result of a size query, and of a buffer that is too small, on both sides of the contract.
inline constexpr int32_t kBufferTooSmall = -3;

// Called on the plug-in's receive thread or on the host thread that is calling into the plug-in,
// always under the plug-in's lock: an implementation must not wait for another thread that may
// itself be calling the plug-in.
class PresentationHost {
public:
    // One "vtguiNotice" document. The text is valid only during the call; the result is ignored.
    virtual int32_t DeliverNotice(uint32_t cookie, const char* noticeXml) = 0;

    // The plug-in has stopped. Called from within its Stop.
    virtual void PluginDetached(uint32_t cookie) = 0;

protected:
    ~PresentationHost() = default;
};

// Called on the same threads as PresentationHost, and without the lock from GetModuleName.
class HostStringTable {
public:
    // Copies the UTF-8 text of string id with its terminator and returns 0. When buffer is null or
    // *size is too small, stores the bytes needed in *size and returns kBufferTooSmall.
    virtual int32_t GetString(uint32_t id, char* buffer, uint32_t* size) = 0;

protected:
    ~HostStringTable() = default;
};
