// The road of a click: from the handler's name to its code, and from there to the agent.
#include "libcommon/rk_log.h"
#include "libcommon/rk_process.h"
#include "libqelcommon/miscutils.h"
#include "qelshim/shim/boundary.h"
#include "qelshim/shim/qelshim.h"

// Handles what the user does in the host's UI. EventNotification takes the lock, validates the
// event and looks up its code; dispatchEvent then deals with it directly or offers it first to the
// popup answers and then to the steering of the assessment. The handlers update the UI through
// notices and tell the agent through the send functions at the end. They share the active
// requirement, whose id goes along as the step, and the notification mode, which changes what
// cancelling and hiding mean.
RK_LOG_SOURCE("qelshim");

namespace {

constexpr char kEventNotification[] = "CQelApiShim::EventNotification";

// Writes the disabled attribute alone, so the notice says nothing about the button's label or
// visibility.
void setAvailability(XmlUINotice& notice, const char* button, Availability availability) {
    notice.GetOrCreateControl(UiControlKind::Button, button)
        .SetAttribute(names::kDisabled, boolText(availability == kDisabled));
}

}  // namespace

int32_t CQelApiShim::EventNotification(const char* eventXml) {
    // The guard lives inside the lambda, so when something throws it is destroyed during
    // unwinding, before withoutException logs the error and returns kResultFailed.
    return withoutException(kEventNotification, kResultFailed, [&] {
        const Guard guard{m_lock, Host};
        const XmlUIEvent event{eventXml};
        if (!event.IsValid()) {
            RK_LOG(RK_INFO, "QELAPI Shim could not validate an incoming event notification.");
            return kResultRefused;
        }
        // Checked once here for all handlers, because the send functions use the pointer without a
        // check of their own.
        if (m_pQelApi == nullptr) {
            RK_LOG(RK_ERROR, "Fatal error, QEL API is missing during an event from the UI");
            return kResultMissingObject;
        }
        // The id in the event is the handler's registered name, not the id of a control. A code
        // that no handler takes ends as kResultRefused in dispatchEvent.
        const UiEventCode code = m_nameRegistry.Lookup(event.GetId().c_str());
        apilogEventNotification(code);
        return dispatchEvent(code, event);
    });
}

int32_t CQelApiShim::dispatchEvent(UiEventCode code, const XmlUIEvent& event) {
    switch (code) {
    case UiEventCode::OpenLink:
        return openLink();
    case UiEventCode::Preference:
        sendPreferenceAction(&event);
        break;
    case UiEventCode::RemediationHide:
        requestHide();
        break;
    case UiEventCode::Details:
        // With no active requirement, activeId is negative and there are no details to show,
        // except in notification mode. The event still counts as handled.
        if (m_postureReqs.activeId >= 0 || m_bNotificationMode) {
            showRemediationWindow(true);
        }
        break;
    case UiEventCode::Help:  // The host shows the help by itself.
        break;
    default:
        // The second handler is asked only when the first has declined the code, so each code is
        // acted on once.
        if (!handlePopupEvent(code, event) && !handleAssessmentEvent(code)) {
            RK_LOG_AS(kEventNotification, RK_INFO, "Api Shim received an unknown event");
            return kResultRefused;
        }
    }
    return kResultOk;
}

// False for a code that answers no popup.
bool CQelApiShim::handlePopupEvent(UiEventCode code, const XmlUIEvent& event) {
    switch (code) {
    case UiEventCode::CertChangeSettings:
        answerCertDialog({.type = CertDialog::Blocked, .unblock = true});
        return true;
    case UiEventCode::CertKeepSafe:
        answerCertDialog({.type = CertDialog::Blocked});
        return true;
    case UiEventCode::CertConnect: {
        // The checkbox state comes with the event itself. Any value other than names::kTrue, an
        // empty one included, means that the certificate is not imported.
        const std::string checked = event.GetControl(ids::kCwarnImportCertCheckbox).GetAttribute(names::kChecked);
        answerCertDialog({.type = CertDialog::Warning, .connect = true, .importCert = checked == names::kTrue});
        return true;
    }
    case UiEventCode::CertCancel:
        answerCertDialog({.type = CertDialog::Warning});
        return true;
    case UiEventCode::SaveAsOk:
    case UiEventCode::SaveAsCancel:
        answerSaveAsPopup(code, event.Root().GetAttribute(names::kValue));
        return true;
    case UiEventCode::UsagePolicyAccept:
    case UiEventCode::UsagePolicyDecline:
        answerUsagePolicyPopup(code);
        return true;
    case UiEventCode::PopupButton1:
    case UiEventCode::PopupButton2:
    case UiEventCode::PopupButton3:
        answerCustomPopup(code);
        return true;
    case UiEventCode::CancelConfirmed:
        confirmCancel();
        return true;
    case UiEventCode::CancelWithdrawn:
        // Undoes what requestCancel did: the same two buttons are enabled again. The agent is not
        // told, as it never heard of the request.
        closePopup(ids::kCancelConfirmationPopup);
        sendAvailability({ids::kRemCancelBtn, ids::kSimpleActionBtn}, kEnabled);
        return true;
    default:
        return false;
    }
}

// False for a code that does not steer the assessment. A button that has been heard is disabled until
// the agent's next status.
bool CQelApiShim::handleAssessmentEvent(UiEventCode code) {
    // Read before any action runs, so the actions sent directly from this switch name the
    // requirement that was active when the click arrived.
    const int32_t step = m_postureReqs.activeId;
    switch (code) {
    case UiEventCode::RemediationCancel:
    case UiEventCode::RemediationClose:
    case UiEventCode::TileCancel:
        requestCancel();
        return true;
    case UiEventCode::RequirementStart:
        sendUserAction(UserActionCode::StartRemediation, step);
        // Starting and skipping exclude each other, so pressing either button disables both.
        sendAvailability({ids::kRemReqActiveStartBtn, ids::kRemReqActiveSkipBtn}, kDisabled);
        return true;
    case UiEventCode::RequirementSkip:
        sendUserAction(UserActionCode::Skip, step);
        sendAvailability({ids::kRemReqActiveSkipBtn, ids::kRemReqActiveStartBtn}, kDisabled);
        return true;
    case UiEventCode::Done:
        sendUserAction(UserActionCode::Done, step);
        sendAvailability({ids::kRemDoneBtn}, kDisabled);
        return true;
    case UiEventCode::SaveReport:
        sendUserAction(UserActionCode::SaveReport, step);
        sendAvailability({ids::kSaveReportBtn}, kDisabled);
        return true;
    case UiEventCode::Retry:
        sendUserAction(UserActionCode::Retry, step);
        endNotification();
        return true;
    case UiEventCode::SkipAll:
        endRemediation(UserActionCode::SkipAll);
        return true;
    case UiEventCode::Rescan:
        endRemediation(UserActionCode::Rescan);
        return true;
    case UiEventCode::TryAgain:
        restartAssessment();
        return true;
    case UiEventCode::Quit:
        sendUserAction(UserActionCode::Quit, step);
        return true;
    case UiEventCode::Close:
        sendUserAction(UserActionCode::Close, step);
        return true;
    default:
        return false;
    }
}

// All the buttons go into one notice, so the host receives their change together.
void CQelApiShim::sendAvailability(std::initializer_list<const char*> buttons, Availability availability) {
    XmlUINotice notice = newNotice(UiNoticeType::Update);
    for (const char* button : buttons) {
        setAvailability(notice, button, availability);
    }
    sendXmlNotice(notice);
}

// The agent hears nothing until the user has confirmed.
void CQelApiShim::requestCancel() {
    // In notification mode the window is just hidden, without a confirmation or a message to the
    // agent.
    if (m_bNotificationMode) {
        showRemediationWindow(false);
        return;
    }
    closePopupIfOpen(ids::kCancelConfirmationPopup);
    // Both cancel buttons stay disabled while the question is open, so it cannot be asked twice.
    // CancelWithdrawn enables them again.
    sendAvailability({ids::kRemCancelBtn, ids::kSimpleActionBtn}, kDisabled);
    showCancelConfirmation();
}

// Closes the question, resets the controls and hides the window before the agent gets the Cancel,
// so the UI is already in order when the agent reacts.
void CQelApiShim::confirmCancel() {
    closePopup(ids::kCancelConfirmationPopup);
    XmlUINotice notice = newNotice(UiNoticeType::Update);
    setButtonControl(notice, ids::kDetailTileLabel, text(HostText::Details), kShown, kDisabled);
    resetRemediationControls(notice);
    sendXmlNotice(notice);
    showRemediationWindow(false);
    sendUserAction(UserActionCode::Cancel, m_postureReqs.activeId);
}

// The window of an automatic remediation stays within reach, since its start button is there.
void CQelApiShim::requestHide() {
    if (m_bNotificationMode) {
        minimizeRemediationWindow();
        return;
    }
    const RequirementRow* const active = m_postureReqs.RowAt(m_postureReqs.IndexOfActive());
    // Without an active requirement there is no row to decide by, and the window stays as it is.
    if (active == nullptr) {
        return;
    }
    if (!active->automatic) {
        showRemediationWindow(false);
        return;
    }
    // Copied out first, so the pointer into the requirement rows is not used after the calls that
    // change the window.
    const bool waitsForUser = active->status == StepStatus::NeedsAction;
    minimizeRemediationWindow();
    // An automatic remediation that is already running needs no attention. One in NeedsAction
    // does, so the minimized window is flagged and a popup says that it is waiting.
    if (waitsForUser) {
        alertRemediationWindow();
        showNotificationPopup(text(HostText::ModuleName) + ": " + text(HostText::RemediationWaiting));
    }
}

void CQelApiShim::restartAssessment() {
    sendUserAction(UserActionCode::TryAgain, m_postureReqs.activeId);
    showRemediationWindow(false);
    closePopupIfOpen(ids::kCancelConfirmationPopup);
    // Where the profile offers rescans, the button stays usable; otherwise one press disables it.
    if (!IsRescanButtonEnabled()) {
        sendAvailability({ids::kQelTryAgainBtn}, kDisabled);
    }
}

void CQelApiShim::endRemediation(UserActionCode action) {
    sendUserAction(action, m_postureReqs.activeId);
    XmlUINotice notice = newNotice(UiNoticeType::Update);
    resetRemediationControls(notice);
    // Follows the reset, because a later write to the same control in a notice overwrites the
    // earlier one.
    if (action == UserActionCode::SkipAll && !isWebAgent()) {
        setAvailability(notice, ids::kRemSkipallBtn, kDisabled);
    }
    sendXmlNotice(notice);
}

// A link is opened only when the agent vouches for the server that it came from.
int32_t CQelApiShim::openLink() {
    if (!m_notificationData.m_bServertrusted) {
        // The refusal takes the same path as a popup from the agent. It carries kNoStep because it
        // belongs to no requirement.
        PopupRequestMsg refusal;
        refusal.Style = numberOf(PopupStyle::Warning);
        refusal.StepNumber = kNoStep;
        refusal.Text = text(HostText::UntrustedLink);
        PopupNotification(&refusal);
        return kResultFailed;
    }
    const int result = rk_launch_default_browser(m_strLaunchUrl.c_str(), static_cast<uint32_t>(m_strLaunchUrl.size()));
    if (result < 0) {
        RK_LOG_AS(kEventNotification, RK_ERROR, "Failed to launch link in browser. Error code returned = %d.", result);
        return kResultFailed;
    }
    XmlUINotice notice = newNotice(UiNoticeType::Update);
    // Once the browser has been launched, the retry button is revealed and enabled. The notice
    // carries no label, so the one from the setup layout remains.
    notice.GetOrCreateControl(UiControlKind::Button, ids::kRemRetryBtn).SetAttribute(names::kHidden, names::kFalse);
    setAvailability(notice, ids::kRemRetryBtn, kEnabled);
    sendXmlNotice(notice);
    return kResultOk;
}

// Every message to the agent leaves through one of these four, its mirror first.

int32_t CQelApiShim::sendUserAction(UserActionCode action, int32_t step) {
    eventlogUserAction(action, step);
    return m_pQelApi->SendUserAction(numberOf(action), step);
}

int32_t CQelApiShim::sendCertReply(const CertReply& reply) {
    eventlogCertReply(reply);
    return m_pQelApi->SendCertReply(numberOf(reply.type), reply.connect, reply.importCert, reply.unblock);
}

int32_t CQelApiShim::sendPopupReply(int32_t button, int32_t step, const char* reply) {
    eventlogPopupReply(button, step, reply);
    return m_pQelApi->SendPopupReply(button, step, reply);
}

int32_t CQelApiShim::sendPreference(const char* id, bool checked) {
    eventlogPreference(id, checked);
    return m_pQelApi->SendPreferenceAction(id, checked);
}
