#pragma once

#include <cstdint>

// What has happened to the link with the agent.
enum class IpcEventCode : uint32_t {
    None,  // Never raised.
    Connect,
    Disconnect,          // The link has failed. Stopping does not raise it.
    Timeout,             // More than ten seconds have passed without a link.
    LaunchFailed,        // Handled, but never raised.
    ServiceUnavailable,  // There is no link, and the agent's service is not running.
};
