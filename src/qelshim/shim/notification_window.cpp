// The remediation window's second use, for the grace-period and non-compliance messages, and what the
// user sees of the connection to the agent.
#include <iterator>

#include "libcommon/rk_log.h"
#include "libcommoncpp/storagepath.h"
#include "libqelcommon/automatedveskcollector.h"
#include "qelshim/shim/qelshim.h"

RK_LOG_SOURCE("qelshim");

int32_t CQelApiShim::SetNotificationData(const NotificationDataMsg* data) {
    const Guard guard{m_lock, Callback};
    if (!guard) {
        return kResultOk;
    }
    const bool hasLink = !data->m_strButtonLink.empty();
    if (hasLink) {
        m_strLaunchUrl = data->m_strButtonLink;
        m_notificationData.m_strButtonLink = data->m_strButtonLink;
        m_notificationData.m_strButtonText =
            data->m_strButtonText.empty() ? text(HostText::OpenLink) : data->m_strButtonText;
    }
    m_notificationData.m_strTitle = data->m_strTitle;
    m_notificationData.m_strDescription = data->m_strDescription;
    m_notificationData.m_strDescriptionDetails = data->m_strDescriptionDetails;
    m_notificationData.m_bServertrusted = data->m_bServertrusted;

    XmlUINotice notice = newNotice(UiNoticeType::Update);
    setButtonControl(notice, ids::kRemReqActiveNotLaunchBtn, hasLink ? m_notificationData.m_strButtonText : "",
                     shownIf(hasLink), kEnabled);
    setLabelControl(notice, ids::kRemReqActiveTitle, data->m_strTitle, kShown, kEnabled);
    setLabelControl(notice, ids::kRemReqActiveDescTitle, data->m_strDescription, kShown, kEnabled);
    setLabelControl(notice, ids::kRemReqActiveDesc, data->m_strDescriptionDetails, kShown, kEnabled);
    setButtonControl(notice, ids::kRemCancelBtn, text(HostText::Cancel), kShown, kEnabled);
    setButtonControl(notice, ids::kDetailTileLabel, text(HostText::Details), kShown, kEnabled);
    setButtonControl(notice, ids::kRemRetryBtn, text(HostText::TryAgain), kHidden, kEnabled);
    setButtonControl(notice, ids::kRemReqActiveStartBtn, text(HostText::Start), kHidden, kEnabled);
    setButtonControl(notice, ids::kSimpleActionBtn, text(HostText::Cancel), kHidden, kEnabled);
    setButtonControl(notice, ids::kRemHideBtn, text(HostText::Hide), kHidden, kEnabled);
    setButtonControl(notice, ids::kRemReqActiveSkipBtn, text(HostText::Skip), kHidden, kEnabled);
    setLabelControl(notice, ids::kRemTimeRemainingWarning, "", kHidden, kEnabled);
    setLabelControl(notice, ids::kRemTimeRemainingWarningImg, "", kHidden, kEnabled);
    setNotificationMode(true);
    sendXmlNotice(notice);
    return kResultOk;
}

// Only whether the content is empty matters: empty ends the notification.
int32_t CQelApiShim::ShowNotificationWindow(const std::string* content) {
    const Guard guard{m_lock, Callback};
    if (!guard) {
        return kResultOk;
    }
    if (content->empty()) {
        m_notificationData = {};
        setNotificationMode(false);
        XmlUINotice notice = newNotice(UiNoticeType::Update);
        setButtonControl(notice, ids::kDetailTileLabel, text(HostText::Details), kHidden, kEnabled);
        setButtonControl(notice, ids::kSimpleActionBtn, text(HostText::Cancel), kHidden, kEnabled);
        sendXmlNotice(notice);
    }
    showRemediationWindow(!content->empty());
    return kResultOk;
}

void CQelApiShim::endNotification() {
    const std::string nothing;
    ShowNotificationWindow(&nothing);
}

int32_t CQelApiShim::IpcNotification(IpcEventCode code) {
    // Indexed by the code.
    static constexpr const char* kRecords[] = {
        "IpcNotification: NONE",    "IpcNotification: CONNECT",       "IpcNotification: DISCONNECT",
        "IpcNotification: TIMEOUT", "IpcNotification: LAUNCH FAILED", "IpcNotification: SERVICE UNAVAILABLE",
    };
    const Guard guard{m_lock, Callback};
    if (!guard) {
        return kResultOk;
    }
    const auto index = static_cast<size_t>(code);
    if (index >= std::size(kRecords)) {
        return kResultNotImplemented;
    }
    RK_LOG(RK_INFO, "%s", kRecords[index]);
    if (code == IpcEventCode::None || code == IpcEventCode::Connect) {
        return kResultOk;
    }
    showFailureTile();
    endNotification();
    if (code == IpcEventCode::LaunchFailed || code == IpcEventCode::ServiceUnavailable) {
        CAutomatedVESKCollector{StoragePath::kSubdirectoryModule, /*userMode=*/false}.collect();
    }
    return kResultOk;
}
