// The services that every screen uses.
#include "qelshim/shim/qelshim.h"

#include "libcommon/rk_log.h"

RK_LOG_SOURCE("qelshim");

void CQelApiShim::sendXmlNotice(const XmlUINotice& notice) {
    if (m_lock.isInStoppedCallback()) {
        return;
    }
    if (m_pHost == nullptr) {
        RK_LOG(RK_WARN, "QELAPI SHIM has NULL presentation pointer.");
        return;
    }
    // Being detached only earns a log line; the notice still goes to the host.
    if (!m_bAttached) {
        RK_LOG(RK_WARN, "CQelApiShim::sendXmlNotice INFO: Qel API is not attached.");
    }
    m_pHost->DeliverNotice(m_hostCookie, notice.ToString().c_str());
}

std::string CQelApiShim::getLocalizedString(uint32_t id) const {
    // One load of the atomic, so the null check and both calls use the same table even if the
    // member changes meanwhile.
    HostStringTable* const table = m_pStringTable;
    uint32_t size = 0;
    // The call with a null buffer only asks for the size, so kBufferTooSmall is the good answer
    // here and anything else yields an empty string.
    if (table == nullptr || table->GetString(id, nullptr, &size) != kBufferTooSmall) {
        return "";
    }
    std::string found(size, '\0');
    if (table->GetString(id, found.data(), &size) != kResultOk) {
        return "";
    }
    // Drops the terminator and whatever follows it: a size of 5 holding "Done" and a zero byte is
    // cut to length 4.
    found.resize(rk_strnlen(found.c_str(), found.size()));
    return found;
}

void CQelApiShim::registerEvent(XmlUICtrl control, UiEventKind event, UiEventCode code, const char* group,
                                const char* eventId) {
    // EnableEvent yields the name under which the registry files the code and group.
    m_nameRegistry.Add(control.EnableEvent(event, eventId), code, group);
}
