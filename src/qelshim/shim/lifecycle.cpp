// What the host asks of the plug-in, apart from events. In the log texts "%36s" is a fixed run of blanks.
#include <cstring>
#include <new>

#include "libcommon/loader_lock.h"
#include "libcommon/rk_log.h"
#include "libqelcommon/miscutils.h"
#include "qelshim/agent/qelapi.h"
#include "qelshim/shim/boundary.h"
#include "qelshim/shim/qelshim.h"

RK_LOG_SOURCE("qelshim");

namespace {

constexpr char kStart[] = "CQelApiShim::Start";

int32_t copyOut(std::string_view text, char* buffer, uint32_t* size) {
    if (size == nullptr) {
        return kResultInvalidArgument;
    }
    if (buffer == nullptr || *size <= text.size()) {
        *size = static_cast<uint32_t>(text.size() + 1);
        return kBufferTooSmall;
    }
    buffer[text.copy(buffer, text.size())] = '\0';
    return kResultOk;
}

}  // namespace

bool isPresentationInterface(const char* id) {
    return id != nullptr && std::strcmp(id, kPresentationInterfaceId) == 0;
}

CQelApiShim::~CQelApiShim() {
    withoutException("CQelApiShim::~CQelApiShim", kResultFailed, [this] {
        const Guard guard{m_lock, Host};
        return m_pQelApi != nullptr ? stopApi() : kResultOk;
    });
}

bool CQelApiShim::SupportsInterface(const char* id, uint32_t /*unused*/) {
    return isPresentationInterface(id);
}

int32_t CQelApiShim::Register(const char* name, uint32_t cookie, PresentationHost* host, HostStringTable* strings) {
    return withoutException("CQelApiShim::Register", kResultFailed, [&] {
        const Guard guard{m_lock, Host};
        if (m_pHost != nullptr) {
            return kResultAlreadyRegistered;
        }
        if (host == nullptr) {
            return kResultMissingObject;
        }
        if (name == nullptr || strings == nullptr) {
            return kResultInvalidArgument;
        }
        m_strName = name;
        m_pHost = host;
        m_pStringTable = strings;
        m_hostCookie = cookie;
        m_bAttached = false;
        m_launchMode = kLaunchModeAgent;
        return kResultOk;
    });
}

int32_t CQelApiShim::Start() {
    return withoutException(kStart, kResultFailed, [this] {
        const Guard guard{m_lock, Host};
        sendSetupLayout();
        setAccessibilityMode(detectAccessibilityMode());
        tileStatusNotification(text(HostText::Starting), text(HostText::StartingDetail), StepStatus::Done,
                               Compliance::Pending);
        const int32_t result = attach();
        if (result != kResultOk) {
            showFailureTile();
        }
        return result;
    });
}

int32_t CQelApiShim::attach() {
    if (m_pHost == nullptr) {
        RK_LOG_AS(kStart, RK_ERROR, "CQelApiShim::Start() Error:%36sCalled before Register().", "");
        return kResultNotRegistered;
    }
    if (m_bAttached) {
        RK_LOG_AS(kStart, RK_ERROR,
                  "CQelApiShim::Start() Error:%40sApi is already attached.  Did you call Start() twice?", "");
        return kResultRefused;
    }
    const int32_t result = withoutException(kStart, kResultFailed, [this] { return createAndStartApi(); });
    if (result != kResultOk) {
        m_pQelApi.reset();
        return result;
    }
    m_bAttached = true;
    m_openPopups.clear();
    return kResultOk;
}

int32_t CQelApiShim::createAndStartApi() {
    m_pQelApi.reset(new (std::nothrow) QelApi);
    if (m_pQelApi == nullptr) {
        RK_LOG_AS(kStart, RK_ERROR, "CQelApiShim::Start() Error:%44sFailed to load QELAPI plugin.", "");
        return kResultNoMemory;
    }
    if (const int32_t result = m_pQelApi->Register(this); result != kResultOk) {
        RK_LOG_AS(kStart, RK_ERROR, "CQelApiShim::Start() Error:%48sFailed to register to QELAPI plugin.", "");
        return result;
    }
    if (const int32_t result = startApi(); result != kResultOk) {
        RK_LOG_AS(kStart, RK_ERROR, "CQelApiShim::Start() Error:%48sFailed to start QELAPI plugin.", "");
        return result;
    }
    return kResultOk;
}

int32_t CQelApiShim::startApi() {
    eventlogStart();
    if (isWebAgent()) {
        m_pQelApi->SetServerLaunchMode(QELLAUNCH_WEBAGENT);
    }
    m_lock.admitCallbacks();
    return m_pQelApi->Start();
}

int32_t CQelApiShim::stopApi() {
    // The receive thread must end even when there is no memory for the mirror.
    withoutException("CQelApiShim::stopApi", kResultFailed, [this] {
        eventlogStop();
        return kResultOk;
    });
    m_lock.turnCallbacksAway();
    return m_pQelApi->Stop();
}

int32_t CQelApiShim::Stop(uint32_t /*unused*/) {
    // A host may tidy up as late as this. The receive thread is gone by then, perhaps with the lock.
    if (processIsExiting()) {
        return kResultOk;
    }
    return withoutException("CQelApiShim::Stop", kResultFailed, [this] {
        const Guard guard{m_lock, Host};
        if (!m_bAttached) {
            RK_LOG(RK_WARN,
                   "CQelApiShim::Stop() Warning:\t\t\t\t\t\t   "
                   "Unexpected Stop() call (api not attached).  Was Start() called?");
        }
        if (const int32_t result = m_pQelApi != nullptr ? stopApi() : kResultOk; result != kResultOk) {
            RK_LOG(RK_ERROR, "CQelApiShim::Stop() Error:%36sFailed to detach QELAPI plugin.", "");
            return result;
        }
        m_bAttached = false;
        if (m_pHost != nullptr) {
            m_pHost->PluginDetached(m_hostCookie);
        }
        return kResultOk;
    });
}

int32_t CQelApiShim::Unregister() {
    if (processIsExiting()) {
        return kResultOk;
    }
    return withoutException("CQelApiShim::Unregister", kResultFailed, [this] {
        const Guard guard{m_lock, Host};
        if (m_pHost == nullptr) {
            RK_LOG(RK_ERROR, "CQelApiShim::Unregister() Error:%24sUnexpected Unregister() call.", "");
        } else if (m_bAttached) {
            RK_LOG(RK_ERROR,
                   "CQelApiShim::Unregister() Error:%24s"
                   "Unexpected Unregister() call (api is still attached). Did you forget to call Stop()?",
                   "");
            Stop(0);
        }
        m_pHost = nullptr;
        m_pStringTable = nullptr;
        m_strName.clear();
        return kResultOk;
    });
}

bool CQelApiShim::IsUiEnabled() {
    // A configuration that cannot be read leaves stealth mode at its default, which is off.
    return !withoutException("CQelApiShim::IsUiEnabled", false, IsStealthMode);
}

int32_t CQelApiShim::GetModuleId(char* buffer, uint32_t* size) {
    return copyOut(kModuleId, buffer, size);
}

int32_t CQelApiShim::GetModuleName(char* buffer, uint32_t* size) {
    return withoutException("CQelApiShim::GetModuleName", kResultFailed,
                            [&] { return copyOut(text(HostText::ModuleName), buffer, size); });
}

int32_t CQelApiShim::ReservedCall1(uint32_t, uint32_t, uint32_t, uint32_t) {
    return kResultRefused;
}

int32_t CQelApiShim::ReservedCall2(uint32_t, uint32_t, uint8_t* flag, uint32_t* count) {
    if (flag != nullptr) {
        *flag = 0;
    }
    if (count != nullptr) {
        *count = 0;
    }
    return kResultRefused;
}

int32_t CQelApiShim::SetLaunchMode(uint32_t mode) {
    m_launchMode = mode;
    return kResultOk;
}
