// The admission API: all that the presentation knows of the posture agent.
#pragma once

#include <cstdint>
#include <string>

#include "qelshim/agent/ipc_event.h"
#include "qelshim/ipcmsg/records.h"

inline constexpr int32_t QELAPI_OK = 0;
inline constexpr int32_t QELAPI_FAILED = -1;
inline constexpr int32_t QELAPI_E_NULL_POINTER = -6;
inline constexpr int32_t QELAPI_E_NOT_INITIALIZED = -8;
inline constexpr int32_t QELAPI_E_ALREADY_INITIALIZED = -9;

// Which agent to talk to. Only the installed agent and the web agent can be started with.
enum QelLaunchMode : uint32_t {
    QELLAUNCH_NO_VALUE,
    QELLAUNCH_QELAGENT,
    QELLAUNCH_WEBAGENT,
    QELLAUNCH_DISABLE,
};

// Called on the receive thread, one call at a time. What a pointer refers to lives only for the call.
// A call may use the senders and Stop. Only the status of IpcNotification is looked at: it is logged
// unless it is QELAPI_OK.
class IQelApiCB {
public:
    virtual int32_t StatusNotification(const StepStatusMsg* status) = 0;
    virtual int32_t PopupNotification(const PopupRequestMsg* popup) = 0;
    virtual int32_t CertDlgNotification(const CertRequestMsg* request) = 0;
    // The requirements that are still to be remediated.
    virtual int32_t PostureNotification(const RequirementListMsg* requirements) = 0;
    // All requirements, for the report.
    virtual int32_t ReportNotification(const RequirementListMsg* requirements) = 0;
    virtual int32_t AvAsListNotification(const ProductListMsg* products) = 0;
    virtual int32_t PreferencesNotification(const PreferenceListMsg* preferences) = 0;
    virtual int32_t ProfileChangeNotification(const ProfileStatusMsg* profile) = 0;
    virtual int32_t SetNotificationData(const NotificationDataMsg* data) = 0;
    // The body of the message as it arrived.
    virtual int32_t ShowNotificationWindow(const std::string* content) = 0;
    virtual int32_t CloseAllPopups() = 0;
    virtual int32_t IpcNotification(IpcEventCode code) = 0;

protected:
    ~IQelApiCB() = default;
};

// In order: Register, SetServerLaunchMode if need be, Start, the senders from any thread, Stop.
class IQelApi {
public:
    // Does not stop: whoever has started the object stops it first.
    virtual ~IQelApi() = default;

    // Sets the log up and chooses QELLAUNCH_QELAGENT. The callbacks must live until Stop has returned.
    virtual int32_t Register(IQelApiCB* callbacks) = 0;
    // Shuts the log down, so no other thread may be logging: Stop comes first.
    virtual int32_t Unregister() = 0;
    // Takes any number; it is Start that refuses a mode without an agent.
    virtual int32_t SetServerLaunchMode(uint32_t mode) = 0;

    // Returns at once and keeps connecting in the background. Only one object in a process can be started.
    virtual int32_t Start() = 0;
    // No callback begins after it. It waits for one that is under way on another thread, so the caller
    // must hold no lock that the callbacks take. What another object has started keeps running.
    virtual int32_t Stop() = 0;

    // QELAPI_FAILED when the packet did not go out; nothing is queued or retried.
    virtual int32_t SendUserAction(int32_t action, int32_t step) = 0;
    // The text may be null.
    virtual int32_t SendPopupReply(int32_t button, int32_t step, const char* text) = 0;
    virtual int32_t SendCertReply(int32_t type, bool connect, bool importCert, bool unblock) = 0;
    virtual int32_t SendPreferenceAction(const char* id, bool checked) = 0;
};
