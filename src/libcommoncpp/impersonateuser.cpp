#include "libcommoncpp/impersonateuser.h"

#include <wtsapi32.h>

#include <span>

#include "libcommon/rk_log.h"
#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"
#include "libcommoncpp/string_utils.h"

RK_LOG_SOURCE("impersonateuser");

namespace {

template <typename T>
using UniqueWtsBlock = UniqueResource<T*, WTSFreeMemory>;

class SessionList {
public:
    bool read() {
        constexpr DWORD kVersion = 1;
        return WTSEnumerateSessionsW(WTS_CURRENT_SERVER_HANDLE, 0, kVersion, m_block.put(), &m_count);
    }

    std::span<const WTS_SESSION_INFOW> sessions() const { return {m_block.get(), m_block ? m_count : 0}; }

private:
    UniqueWtsBlock<WTS_SESSION_INFOW> m_block;
    DWORD m_count = 0;
};

// Empty on failure.
template <typename T>
UniqueWtsBlock<T> querySession(DWORD sessionId, WTS_INFO_CLASS what) {
    wchar_t* block = nullptr;
    DWORD size = 0;
    const bool answered = WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, sessionId, what, &block, &size);
    return UniqueWtsBlock<T>{answered ? reinterpret_cast<T*>(block) : nullptr};
}

bool queryToken(DWORD sessionId, HANDLE* token) {
    HANDLE found = nullptr;
    if (!WTSQueryUserToken(sessionId, &found)) {
        return false;
    }
    *token = found;
    return true;
}

unsigned lastError() {
    return GetLastError();
}

}  // namespace

int getFirstActiveSession(uint32_t* sessionId) {
    if (sessionId == nullptr) {
        return RK_E_GENERAL;
    }
    SessionList list;
    if (!list.read()) {
        RK_LOG(RK_ERROR, "WTSEnumerateSessions returned an error: %0x", lastError());
        return RK_E_GENERAL;
    }
    const auto sessions = list.sessions();
    RK_LOG(RK_TRACE, "Number of sessions enumerated: %u", static_cast<unsigned>(sessions.size()));
    for (unsigned index = 0; index < sessions.size(); ++index) {
        const uint32_t id = sessions[index].SessionId;
        const auto state = querySession<WTS_CONNECTSTATE_CLASS>(id, WTSConnectState);
        if (!state) {
            RK_LOG(RK_ERROR, "WTSQuerySessionInformation returned an error: %0x", lastError());
            continue;
        }
        RK_LOG(RK_TRACE, "Session: Index: %u, ID: %u, direct state: %u, indirect state: %u", index, id,
               sessions[index].State, *state.get());
        if (*state.get() == WTSActive) {
            *sessionId = id;
            return RK_OK;
        }
    }
    return RK_E_GENERAL;
}

int getUserSession(uint32_t* sessionId, HANDLE* token) {
    if (sessionId == nullptr || token == nullptr) {
        return RK_E_GENERAL;
    }
    const auto take = [&](uint32_t id) {
        if (!queryToken(id, token)) {
            return false;
        }
        *sessionId = id;
        RK_LOG(RK_TRACE, "WTSQueryUserToken returned success for rSessionId: %u", id);
        return true;
    };
    if (take(WTSGetActiveConsoleSessionId())) {
        return RK_OK;
    }
    if (SessionList list; list.read()) {
        for (const WTS_SESSION_INFOW& session : list.sessions()) {
            if (take(session.SessionId)) {
                return RK_OK;
            }
        }
    }
    return RK_E_GENERAL;
}

int GetUserToken(HANDLE* token) {
    if (token == nullptr) {
        return RK_FAILED;
    }
    uint32_t sessionId = 0;
    if (getFirstActiveSession(&sessionId) != RK_OK) {
        RK_LOG(RK_WARN, "Failed to find an active session");
        if (getUserSession(&sessionId, token) != RK_OK) {
            RK_LOG(RK_WARN, "Failed to get any user session after enumerating all sessions");
            return RK_FAILED;
        }
        return RK_OK;
    }
    if (!queryToken(sessionId, token)) {
        RK_LOG(RK_ERROR, "WTSQueryUserToken returned an error: %0x", lastError());
        return RK_FAILED;
    }
    RK_LOG(RK_TRACE, "Active session attached to session_id = [%u]", sessionId);
    return RK_OK;
}

int GetCurrentUserName(std::string& name) {
    uint32_t sessionId = 0;
    if (getFirstActiveSession(&sessionId) != RK_OK) {
        RK_LOG(RK_ERROR, "Failed to find an active session.");
        if (UniqueHandle token; getUserSession(&sessionId, token.put()) != RK_OK) {
            RK_LOG(RK_ERROR, "Failed to find session after enumerating each session.");
            return RK_E_GENERAL;
        }
        RK_LOG(RK_TRACE, "User session after enumerating each session is [%u]", sessionId);
    }
    const auto wideName = querySession<wchar_t>(sessionId, WTSUserName);
    if (!wideName) {
        return RK_E_GENERAL;
    }
    name = WideToUtf8(wideName.get());
    RK_LOG(RK_INFO, "Username of the currently logged in user is %s", name.c_str());
    return RK_OK;
}

int HasLoggedOnUser(bool* loggedOn) {
    std::string name;
    const int status = loggedOn != nullptr ? GetCurrentUserName(name) : RK_E_GENERAL;
    if (status == RK_OK) {
        *loggedOn = !name.empty();
    }
    return status;
}

int SetPrivileges(const wchar_t* privilegeName) {
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put())) {
        RK_LOG(RK_ERROR, "OpenProcessToken failed with error %0x", lastError());
        return RK_FAILED;
    }
    TOKEN_PRIVILEGES wanted{.PrivilegeCount = 1, .Privileges = {{.Luid = {}, .Attributes = SE_PRIVILEGE_ENABLED}}};
    if (!LookupPrivilegeValueW(nullptr, privilegeName != nullptr ? privilegeName : L"", &wanted.Privileges[0].Luid)) {
        RK_LOG(RK_ERROR, "LookupPrivilegeValue failed with error %0x", lastError());
        return RK_FAILED;
    }
    // The call succeeds for a privilege that the token lacks, and tells so only by the last error.
    if (!AdjustTokenPrivileges(token.get(), /*DisableAllPrivileges=*/FALSE, &wanted, 0, nullptr, nullptr) ||
        GetLastError() == ERROR_NOT_ALL_ASSIGNED) {
        RK_LOG(RK_ERROR, "AdjustTokenPrivileges failed with error %0x", lastError());
        return RK_FAILED;
    }
    return RK_OK;
}
