// What vtzemshim.dll offers its host. The order of the virtual operations is the binary contract.
//
// The host calls, on threads of its own:
//
//     CreatePlugin, Register, [SetLaunchMode,] Start, EventNotification..., Stop, Unregister, DisposePlugin
//
// Between Start and Stop the plug-in also calls the host from one receive thread of its own. From inside
// a call that the plug-in makes, the host may call any operation except Start and DisposePlugin.
// No exception leaves the plug-in.
#pragma once

#include <cstdint>

#include "veltrapass/host.h"

inline constexpr char kPresentationInterfaceId[] = "com.tarvo.veltrapass.presentation";
inline constexpr char kModuleId[] = "com.tarvo.veltrapass.presentation.qel";

// Results, beside kBufferTooSmall.
inline constexpr int32_t kResultOk = 0;
inline constexpr int32_t kResultFailed = -1;
inline constexpr int32_t kResultNotImplemented = -2;
inline constexpr int32_t kResultInvalidArgument = -4;
inline constexpr int32_t kResultMissingObject = -6;
inline constexpr int32_t kResultNoMemory = -7;
inline constexpr int32_t kResultNotRegistered = -8;
inline constexpr int32_t kResultAlreadyRegistered = -9;
inline constexpr int32_t kResultRefused = -10;

// The installed agent, or the temporary one that a web page starts. They listen on different ports.
inline constexpr uint32_t kLaunchModeAgent = 1;
inline constexpr uint32_t kLaunchModeWebAgent = 2;

class Plugin {
public:
    Plugin();
    Plugin(const Plugin& other);
    Plugin& operator=(const Plugin& other);

    virtual bool SupportsInterface(const char* id, uint32_t unused) = 0;
    virtual ~Plugin();
};

// Register, Start, Stop, Unregister and EventNotification wait for each other and for a notice that is
// being delivered. The other operations never wait.
class IPresentationPlugin : public Plugin {
public:
    // The cookie comes back with every call to the host. Resets the launch mode to kLaunchModeAgent.
    virtual int32_t Register(const char* name, uint32_t cookie, PresentationHost* host, HostStringTable* strings) = 0;

    // Sends the layout and starts connecting to the agent; it does not wait for the connection.
    // Only one plug-in object of a process can be started at a time.
    virtual int32_t Start() = 0;

    // When this has returned, the receive thread calls the host no more.
    virtual int32_t Stop(uint32_t unused) = 0;

    // Stops first, if the host forgot to.
    virtual int32_t Unregister() = 0;

    // False when the configuration asks for stealth mode.
    virtual bool IsUiEnabled() = 0;

    // When buffer is null or *size is too small: kBufferTooSmall, and the bytes needed in *size.
    virtual int32_t GetModuleId(char* buffer, uint32_t* size) = 0;
    virtual int32_t GetModuleName(char* buffer, uint32_t* size) = 0;

    // Both answer kResultRefused.
    virtual int32_t ReservedCall1(uint32_t, uint32_t, uint32_t, uint32_t) = 0;
    virtual int32_t ReservedCall2(uint32_t, uint32_t, uint8_t* flag, uint32_t* count) = 0;

    // One "vtguiEvent" document. kResultRefused when it is malformed or names no known handler.
    virtual int32_t EventNotification(const char* eventXml) = 0;

    // Between Register and Start.
    virtual int32_t SetLaunchMode(uint32_t mode) = 0;
};

// The ids are static and live as long as the DLL is loaded.
struct PluginInterfaceList {
    const char* const* ids;
    uint32_t count;
};

extern "C" {

PluginInterfaceList GetAvailableInterfaces();

// For kPresentationInterfaceId a new IPresentationPlugin, which the host owns; else null.
Plugin* CreatePlugin(const char* interfaceId);

// Stops the plug-in if it still runs, and deletes it. No other thread may be calling it.
bool DisposePlugin(Plugin* plugin);
}
