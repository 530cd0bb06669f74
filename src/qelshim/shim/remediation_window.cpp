// The remediation window itself, its time warning and its buttons. What it lists is in requirements.cpp.
#include "libqelcommon/miscutils.h"
#include "qelshim/shim/qelshim.h"

// Makes the root of the notice the remediation window, so whatever else the caller puts into the
// notice belongs to that window. Nothing is sent from here, but m_remWindowMode changes at once.
void CQelApiShim::setRemediationWindow(XmlUINotice& notice, RemediationWindowMode mode, CloseButton closeButton) {
    XmlNode window = notice.Root();
    window.SetAttribute(names::kId, ids::kQelRemediationPopup).SetAttribute(names::kType, names::kRemediation);
    if (closeButton == kWithCloseButton) {
        // The close event is filed under the window's own id as its group and arrives later as
        // RemediationClose.
        registerEvent(notice.GetOrCreateControl(UiControlKind::CloseButton, ids::kRemCloseBtn), UiEventKind::OnClose,
                      UiEventCode::RemediationClose, ids::kQelRemediationPopup);
    }
    switch (mode) {
    case RemediationWindowMode::Hidden:
        window.SetAttribute(names::kShow, names::kFalse);
        break;
    case RemediationWindowMode::Shown:
        window.SetAttribute(names::kShow, names::kTrue);
        // Only the Shown mode carries this attribute; the other modes leave it out even when
        // accessibility is on.
        if (m_bAccessibility) {
            window.SetAttribute(names::kAccessibility, names::kTrue);
        }
        break;
    case RemediationWindowMode::Minimized:
        window.SetAttribute(names::kMinimize, names::kTrue);
        break;
    case RemediationWindowMode::Attention:
        window.SetAttribute(names::kAttention, names::kTrue);
        break;
    }
    m_remWindowMode = mode;
}

void CQelApiShim::sendRemediationWindow(RemediationWindowMode mode, CloseButton closeButton) {
    XmlUINotice notice = newNotice(UiNoticeType::Popup);
    setRemediationWindow(notice, mode, closeButton);
    sendXmlNotice(notice);
}

// Hiding takes two steps in a fixed order: the notice that hides this window goes out first, then
// the application window is brought up. Showing needs the first step only.
void CQelApiShim::showRemediationWindow(bool show) {
    sendRemediationWindow(show ? RemediationWindowMode::Shown : RemediationWindowMode::Hidden);
    if (!show) {
        showApplicationWindow();
    }
}

void CQelApiShim::minimizeRemediationWindow() {
    sendRemediationWindow(RemediationWindowMode::Minimized);
    showApplicationWindow();
}

void CQelApiShim::alertRemediationWindow() {
    sendRemediationWindow(RemediationWindowMode::Attention);
}

// A warning needs one of the two time statuses and a text. TimeCritical with "2 min" is shown in
// red and TimeWarning with the same text in black. TimeCritical with an empty text hides both
// controls and blanks the label, so an earlier warning does not linger.
void CQelApiShim::updateTimeWarning(XmlUINotice& notice, StepStatus status, const std::string& warning) {
    const bool warn = (status == StepStatus::TimeWarning || status == StepStatus::TimeCritical) && !warning.empty();
    setLabelControl(notice, ids::kRemTimeRemainingWarning, warn ? warning : kBlank, shownIf(warn), kEnabled,
                    warn && status == StepStatus::TimeCritical ? kRed : kBlack);
    setLabelControl(notice, ids::kRemTimeRemainingWarningImg, kBlank, shownIf(warn), kEnabled);
    if (warn) {
        // This leaves immediately in a notice of its own, while the caller's notice is still being
        // filled.
        alertRemediationWindow();
    }
}

// Every case sets all five buttons. The order differs from case to case, and hosts rely on it.
void CQelApiShim::updateRemediationButtons(XmlUINotice& notice, const StepStatusMsg& record) {
    struct Button {
        const char* id;
        HostText label;
        Availability availability = kEnabled;
    };
    const Button done{ids::kRemDoneBtn, HostText::Done};
    const Button action{ids::kSimpleActionBtn, HostText::Cancel};
    const Button skipAll{ids::kRemSkipallBtn, HostText::SkipAll};
    const Button tryAgain{ids::kQelTryAgainBtn, HostText::TryAgain};
    // Cancel is the one button here whose availability differs from case to case, so it is built
    // on demand and not kept as a constant.
    const auto cancel = [](Availability availability) {
        return Button{ids::kRemCancelBtn, HostText::Cancel, availability};
    };
    const Button idleCancel = cancel(disabledIf(isWebAgent()));

    // When the configuration offers "try again" at all times, no status touches it.
    const char* const untouched = IsRescanButtonEnabled() ? tryAgain.id : nullptr;
    const auto set = [&](Visibility visibility, std::initializer_list<Button> buttons) {
        for (const Button& button : buttons) {
            // Compares pointers, not text. That works because every copy of tryAgain carries the
            // same pointer as untouched, and a null untouched matches no button.
            if (button.id != untouched) {
                setButtonControl(notice, button.id, text(button.label), visibility, button.availability);
            }
        }
    };

    const StepStatus status{record.Status};
    const bool requiredDone = RemediationStatus{record.RemStatus} == RemediationStatus::RequiredDone;
    // The branches run from the most specific to the most general, and the first match wins. A
    // finished run without a step therefore shows Done even if the record is also marked
    // cancellable or restartable.
    if (requiredDone && record.StepNumber == kNoStep && status == StepStatus::Done) {
        set(kShown, {done});
        set(kHidden, {action, idleCancel, tryAgain, skipAll});
    } else if (requiredDone && status == StepStatus::NeedsAction && !hasOutstandingRequired()) {
        // Reached only when no required row is outstanding, so what is left may be skipped. A
        // required row that is Done beside an optional one that is Idle gets here; if the required
        // row were Idle too, the record would fall through to the Cancellable test.
        showWebAgentButtons(notice, {.rescan = true, .saveReport = true});
        set(kShown, {skipAll});
        set(kHidden, {tryAgain, action, idleCancel, done});
    } else if (record.Cancellable != 0) {
        set(kShown, {action, cancel(kEnabled)});
        showWebAgentButtons(notice, {.rescan = true, .saveReport = true});
        set(kHidden, {done, tryAgain, skipAll});
    } else if (record.Restartable != 0) {
        showWebAgentButtons(notice, {.saveReport = true, .quit = true});
        set(kShown, {tryAgain});
        set(kHidden, {action, idleCancel, done, skipAll});
    } else {
        set(shownIf(!isWebAgent()), {cancel(kDisabled)});
        set(kHidden, {skipAll, tryAgain, action, done});
    }
}

// Outside the web-agent mode this does nothing, and the controls keep their state.
void CQelApiShim::resetRemediationControls(XmlUINotice& notice) {
    if (!isWebAgent()) {
        return;
    }
    // These buttons are disabled as well as hidden, unlike the ones that updateRemediationButtons
    // hides, which mostly stay enabled.
    setButtonControl(notice, ids::kSaveReportBtn, text(HostText::SaveReport), kHidden, kDisabled);
    setButtonControl(notice, ids::kRescanBtn, text(HostText::Rescan), kHidden, kDisabled);
    setButtonControl(notice, ids::kRemSkipallBtn, text(HostText::SkipAll), kHidden, kDisabled);
    setButtonControl(notice, ids::kRemCancelBtn, text(HostText::Cancel), kHidden, kDisabled);
    setProgressMeterControl(notice, ids::kSimpleProgressMeter, 0, kFullProgress, kHidden);
    // The empty list goes into the notice only; m_postureReqs keeps its rows.
    updatePostureOutlinelistBox(notice, ids::kRemReqListItems, {}, kChangedRows);
}
