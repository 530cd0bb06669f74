/*
 * Turns calls of the presentation into packets for the agent, and the agent's packets and link
 * events into callbacks. A sender fills a record, which _send encodes and passes to the transport
 * on the caller's own thread. In the other direction the receive thread enters MessageHandler,
 * where dispatch picks the record and the callback by message type. All objects share the one
 * transport of the process, so Start can fail because of another object. While the callback
 * pointer is null, messages and events are dropped.
 */
#include "qelshim/agent/qelapi.h"

#include <iterator>

#include "libcommon/rk_log.h"
#include "libcommon/rk_status.h"
#include "libcommoncpp/storagepath.h"
#include "libcommoncpp/vtlocale.h"
#include "libqelcommon/miscutils.h"
#include "qelshim/agent/agent_ports.h"
#include "qelshim/ipcmsg/message_types.h"

RK_LOG_SOURCE("qelapi");

namespace {

constexpr char kLogTag[] = "qelapi";
constexpr char kWebAgentLogFile[] = "vtzemtempui.log";

constexpr char kMessageHandler[] = "QelApi::MessageHandler";

// The names stand in the order of QelLaunchMode, whose values are the indexes, so a new mode needs
// its name at the same place. A mode of 7 gives "Unknown(7)"; the buffer fits the largest 32-bit
// number.
std::string launchModeName(uint32_t mode) {
    constexpr const char* kNames[] = {"QELLAUNCH_NO_VALUE", "QELLAUNCH_QELAGENT", "QELLAUNCH_WEBAGENT",
                                      "QELLAUNCH_DISABLE "};
    if (mode < std::size(kNames)) {
        return kNames[mode];
    }
    char name[sizeof "Unknown(4294967295)"];
    rk_snprintf(name, sizeof name, "Unknown(%u)", mode);
    return name;
}

// QELAPI_FAILED covers a record that cannot be encoded, a missing link and a broken send alike.
// The call can take seconds when the agent does not read.
template <typename Record>
int32_t _send(uint32_t type, const Record* record) {
    IpcMessage message{.type = type, .payload = {}};
    if (record->Encode(&message.payload) != IpcMessageCodec::kOk) {
        RK_LOG(RK_ERROR, "Failed to encode message for %s", GetMsgTypeName(type));
        return QELAPI_FAILED;
    }
    return agentTransport().Send(message) ? QELAPI_OK : QELAPI_FAILED;
}

void traceCall(const char* operation) {
    RK_LOG_AS(kMessageHandler, RK_TRACE, "Calling IQelApiCB::%s", operation);
}

// Record is deduced from the callback's parameter, so a message is decoded as the type that its
// callback takes. When decoding fails, the callback is not called. Its return value is ignored,
// and the record ends with this function.
template <typename Record>
bool decodeAndCall(const std::string& body, IQelApiCB& callbacks, int32_t (IQelApiCB::*operation)(const Record*),
                   const char* name) {
    Record record;
    if (record.Decode(body) != IpcMessageCodec::kOk) {
        return false;
    }
    traceCall(name);
    (callbacks.*operation)(&record);
    return true;
}

// Whether a callback was called.
bool dispatch(const IpcMessage& message, IQelApiCB& callbacks) {
#define DECODE_AND_CALL(operation) decodeAndCall(message.payload, callbacks, &IQelApiCB::operation, #operation)
    switch (message.type) {
    case MSG_SU_CERT_REQUEST:
        return DECODE_AND_CALL(CertDlgNotification);
    case MSG_SU_STEP_STATUS:
        return DECODE_AND_CALL(StatusNotification);
    case MSG_SU_RMD_LIST:
        return DECODE_AND_CALL(PostureNotification);
    case MSG_SU_POPUP:
        return DECODE_AND_CALL(PopupNotification);
    case MSG_SU_AVASLIST:
        return DECODE_AND_CALL(AvAsListNotification);
    case MSG_SU_PREF_LIST:
        return DECODE_AND_CALL(PreferencesNotification);
    case MSG_SU_FULL_POSTURE_LIST:
        return DECODE_AND_CALL(ReportNotification);
    case MSG_SU_NOTIFICATION_DATA:
        return DECODE_AND_CALL(SetNotificationData);
    case MSG_AU_PROFILE_CHANGED:
        return DECODE_AND_CALL(ProfileChangeNotification);
    case MSG_SU_NOTIFICATION_WINDOW:
        traceCall("ShowNotificationWindow");
        callbacks.ShowNotificationWindow(&message.payload);
        return true;
    case MSG_SU_CLOSE_POPUPS:
        traceCall("CloseAllPopups");
        callbacks.CloseAllPopups();
        return true;
    // After either of these last two cases MessageHandler logs its decode failure line too.
    case MSG_INVALID_TYPE:
        RK_LOG_AS(kMessageHandler, RK_ERROR, "Unknown message type");
        return false;
    default:
        RK_LOG_AS(kMessageHandler, RK_ERROR, "Unexpected message type");
        return false;
    }
#undef DECODE_AND_CALL
}

}  // namespace

int32_t QelApi::Register(IQelApiCB* callbacks) {
    if (qel_log_init(RK_ALL, RK_OFF, nullptr, kLogTag) < RK_OK) {
        return QELAPI_FAILED;
    }
    if (callbacks == nullptr) {
        RK_LOG(RK_ERROR, "IQelApi pointer must not be zero.");
        return QELAPI_E_NULL_POINTER;
    }
    if (m_pCallback != nullptr) {
        RK_LOG(RK_ERROR, "The plugin is already initialized.");
        return QELAPI_E_ALREADY_INITIALIZED;
    }
    // Replaces a mode that was set before, so SetServerLaunchMode has to come after Register.
    m_launchMode = QELLAUNCH_QELAGENT;
    m_pCallback = callbacks;
    RK_LOG(RK_DEBUG, "Qelapi interface successfully registered.");
    return QELAPI_OK;
}

int32_t QelApi::Unregister() {
    // The exchange lets just one of two simultaneous calls get the pointer and free the log.
    if (m_pCallback.exchange(nullptr) == nullptr) {
        RK_LOG(RK_ERROR, "The plugin is not currently initialized.");
        return QELAPI_E_NOT_INITIALIZED;
    }
    RK_LOG(RK_DEBUG, "Qelapi interface successfully unregistered.");
    rk_log_free();
    return QELAPI_OK;
}

int32_t QelApi::SetServerLaunchMode(uint32_t mode) {
    m_launchMode = mode;
    RK_LOG(RK_DEBUG, "Launch Mode(%s)", launchModeName(mode).c_str());
    return QELAPI_OK;
}

int32_t QelApi::Start() {
    uint16_t port = kQelAgentPort;
    if (m_launchMode == QELLAUNCH_WEBAGENT) {
        qel_log_init(RK_OFF, RK_ALL, StoragePath::GetWayAgentLogsDir(kWebAgentLogFile).c_str(), nullptr);
        port = kWebAgentPort;
    } else if (m_launchMode != QELLAUNCH_QELAGENT) {
        RK_LOG(RK_ERROR, "Invalid launch mode(%d) -- aborting Start operation\n", static_cast<int32_t>(m_launchMode));
        return QELAPI_FAILED;
    }
    // Success means that the receive thread has been started, not that there is a link; that is
    // reported later by the Connect event.
    if (!agentTransport().Start(this, port)) {
        RK_LOG(RK_ERROR, "The IPC layer failed to start.");
        return QELAPI_FAILED;
    }
    RK_LOG(RK_DEBUG, "Qelapi interface successfully started.");
    return QELAPI_OK;
}

int32_t QelApi::Stop() {
    // Does nothing when the transport was last started for another object; the result is QELAPI_OK
    // all the same.
    agentTransport().StopFor(this);
    RK_LOG(RK_DEBUG, "Qelapi interface successfully stoped.");
    return QELAPI_OK;
}

int32_t QelApi::SendUserAction(int32_t action, int32_t step) {
    const UserActionMsg record{.Action = action, .StepNumber = step};
    return _send(MSG_US_ACTION, &record);
}

int32_t QelApi::SendPopupReply(int32_t button, int32_t step, const char* text) {
    const PopupReplyMsg record{.ButtonValue = button, .StepNumber = step, .String = text != nullptr ? text : ""};
    return _send(MSG_US_POPUP_REPLY, &record);
}

int32_t QelApi::SendCertReply(int32_t type, bool connect, bool importCert, bool unblock) {
    const CertReplyMsg record{.type = type, .bConnect = connect, .bImportCert = importCert, .bUnblock = unblock};
    return _send(MSG_US_CERT_REPLY, &record);
}

int32_t QelApi::SendPreferenceAction(const char* id, bool checked) {
    if (id == nullptr) {
        return QELAPI_FAILED;
    }
    const PreferenceActionMsg record{.ID = id, .Checked = checked};
    return _send(MSG_US_PREFERENCE_ACTION, &record);
}

void QelApi::sendLocale() {
    LocaleInfoMsg record;
    getLangCode(record.m_strLocale);
    RK_LOG(RK_INFO, "Extracted locale %s", record.m_strLocale.c_str());
    // The result can be ignored: if the link is already lost, the next Connect sends the locale
    // again.
    _send(MSG_US_NEW_CONNECTION, &record);
}

void QelApi::MessageHandler(const IpcMessage* message) {
    // Read once, so an Unregister on another thread cannot turn it null between the check and the
    // use.
    IQelApiCB* const callbacks = m_pCallback;
    if (callbacks == nullptr) {
        return;
    }
    RK_LOG(RK_TRACE, "Received message: %s", GetMsgTypeName(message->type));
    if (!dispatch(*message, *callbacks)) {
        RK_LOG(RK_ERROR, "IPC message decode failed");
    }
}

void QelApi::EventHandler(IpcEventCode code) {
    // Relies on the order of IpcEventCode: a code added after ServiceUnavailable is rejected here
    // until the bound moves.
    if (code < IpcEventCode::Connect || code > IpcEventCode::ServiceUnavailable) {
        RK_LOG(RK_ERROR, "Unknown IPC event(%d)", static_cast<int32_t>(code));
        return;
    }
    IQelApiCB* const callbacks = m_pCallback;
    if (callbacks == nullptr) {
        return;
    }
    if (code == IpcEventCode::Connect) {
        // Sent before the callback hears of the link, so the locale goes out ahead of whatever
        // that callback sends.
        sendLocale();
    }
    if (const int32_t status = callbacks->IpcNotification(code); status != QELAPI_OK) {
        // Logged as unsigned: a status of -1 appears as 4294967295.
        RK_LOG(RK_ERROR, "IpcNotification callback returned %u", static_cast<uint32_t>(status));
    }
}
