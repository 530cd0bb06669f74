// The status tile: the summary of the assessment that is always on the screen.
#include <algorithm>

#include "libcommon/rk_log.h"
#include "qelshim/shim/qelshim.h"

RK_LOG_SOURCE("qelshim");

namespace {

HostText trayTextFor(std::optional<UiNoticeState> state, StepStatus status) {
    switch (state.value_or(UiNoticeState::Neutral)) {
    case UiNoticeState::Good:
        return HostText::Compliant;
    case UiNoticeState::NonCompliant:
        return HostText::NotCompliant;
    case UiNoticeState::Transition:
        return HostText::Assessing;
    case UiNoticeState::Attention:
        return status == StepStatus::GraceAttention ? HostText::GraceAttentionNeeded : HostText::AttentionNeeded;
    default:
        return HostText::ComplianceUnknown;
    }
}

}  // namespace

std::optional<UiNoticeState> CQelApiShim::tileStateForStatus(StepStatus status, Compliance sub) {
    using enum StepStatus;
    switch (status) {
    case Idle:
    case Inactive:
        return UiNoticeState::Neutral;
    case NeedsAction:
    case GracePeriod:
    case GraceAttention:
        return UiNoticeState::Attention;
    case Remediating:
    case Rechecking:
    case Scanning:
    case Discovering:
    case TimeWarning:
    case TimeCritical:
    case PolicyServer:
        return UiNoticeState::Transition;
    case Done:
        if (sub == Compliance::NotCompliant) {
            return UiNoticeState::NonCompliant;
        }
        return sub == Compliance::Compliant ? UiNoticeState::Good : UiNoticeState::Neutral;
    case Error:
        return UiNoticeState::Error;
    default:
        return std::nullopt;
    }
}

void CQelApiShim::tileStatusNotification(const std::string& first, const std::string& second, StepStatus status,
                                         Compliance sub) {
    // In this notice the module follows the time.
    XmlUINotice notice{UiNoticeType::Update, nullptr, nullptr};
    notice.SetModule(kModuleId);
    if (const std::optional<UiNoticeState> state = tileStateForStatus(status, sub)) {
        notice.SetState(*state);
    } else {
        RK_LOG(RK_INFO, "Tile Status Notification invalid state");
    }

    const std::string title = text(HostText::ModuleName);
    setTooltipLabelControl(notice, ids::kSimpleTileLabel, title + ":", title, kShown, kEnabled);
    setHistoryLabelControl(notice, ids::kSimpleStatus, first, kShown, kEnabled);
    setTooltipLabelControl(notice, ids::kSimpleSecondStatus, second, second, kShown, kEnabled);
    setButtonControl(notice, ids::kSimpleActionBtn, text(HostText::Cancel), kHidden, kEnabled);
    setButtonControl(notice, ids::kDetailTileLabel, text(HostText::Details), kHidden, kEnabled);
    setLabelControl(notice, ids::kSimpleProgressPercent, kBlank, kHidden, kEnabled);
    updateGraceTimer(notice, "");
    setProgressMeterControl(notice, ids::kSimpleProgressMeter, 0, kFullProgress, kHidden);
    showResultButtons(notice, sub);
    sendXmlNotice(notice);
}

void CQelApiShim::showFailureTile() {
    tileStatusNotification(text(HostText::AgentUnavailable), text(HostText::AgentUnavailableDetail), StepStatus::Error,
                           Compliance::NotCompliant);
}

int32_t CQelApiShim::StatusNotification(const StepStatusMsg* record) {
    const Guard guard{m_lock, Callback};
    if (!guard) {
        return kResultOk;
    }
    apilogStatusNotification(*record);

    const StepStatus status{record->Status};
    XmlUINotice notice = newNotice(UiNoticeType::Update);
    const std::optional<UiNoticeState> state = tileStateForStatus(status, Compliance{record->Compliant});
    if (state) {
        notice.SetState(*state);
    } else {
        RK_LOG(RK_ERROR, "StatusNotification invalid state");
    }
    updateTrayState(notice, state, status);

    // The first three are news for the statistics, and leave the tile as it is.
    const std::string& description = record->Description1;
    switch (status) {
    case StepStatus::PolicyServer:
        updatePolicyServer(description);
        break;
    case StepStatus::ModuleVersion:
        updateModuleVersion(description);
        break;
    case StepStatus::LastCheck:
        updateLastCheck(description.empty() ? text(HostText::Unknown) : description);
        break;
    case StepStatus::GracePeriod:
        updateGraceTimer(notice, description);
        sendXmlNotice(notice);
        break;
    default:
        updateAssessment(notice, *record);
        sendXmlNotice(notice);
    }
    return kResultOk;
}

void CQelApiShim::updateAssessment(XmlUINotice& notice, const StepStatusMsg& record) {
    const StepStatus status{record.Status};
    const Compliance compliant{record.Compliant};
    if (status == StepStatus::Error) {
        showWebAgentButtons(notice, {.saveReport = true, .quit = true});
    }
    updateStatusTexts(notice, record);
    if (status == StepStatus::Done) {
        showResultButtons(notice, compliant);
    }
    showAccessibleResultPopup(record.Description1, record.Description2, status, compliant);
    updateProgress(notice, record);
    if (!m_bNotificationMode) {
        updateRequirementStep(notice, record.StepNumber, status);
        updateTimeWarning(notice, status, record.Description1);
        updateRemediationButtons(notice, record);
    }
    updateComplianceStatistics(compliant, status, AssessmentPhase{record.Phase});
}

void CQelApiShim::updateTrayState(XmlUINotice& notice, std::optional<UiNoticeState> state, StepStatus status) {
    if (const std::string tray = text(trayTextFor(state, status)); !tray.empty()) {
        setTrayStateControl(notice, tray);
    }
}

void CQelApiShim::updateGraceTimer(XmlUINotice& notice, const std::string& seconds) {
    const bool running = !seconds.empty();
    setLabelControl(notice, ids::kQelGracePeriodTimerLabel, running ? text(HostText::TimeRemaining) : "",
                    shownIf(running), kEnabled);
    setTimerControl(notice, ids::kQelGracePeriodTimer, seconds, shownIf(running), kEnabled);
}

void CQelApiShim::updateStatusTexts(XmlUINotice& notice, const StepStatusMsg& record) {
    const std::string& first = record.Description1;
    if (Compliance{record.Compliant} == Compliance::NotCompliant) {
        // The history keeps the reason too.
        setTooltipLabelControl(notice, ids::kSimpleStatus, first, first, kShown, kEnabled);
        setHistoryLabelControl(notice, ids::kQelPanelMessageHistory, first + " " + record.Description2, kShown,
                               kEnabled);
    } else {
        setHistoryLabelControl(notice, ids::kSimpleStatus, first, kShown, kEnabled);
    }
}

// The meter and the second status line share one place. A negative progress means that there is none.
void CQelApiShim::updateProgress(XmlUINotice& notice, const StepStatusMsg& record) {
    m_progress = std::min(record.Progress, kFullProgress);
    const bool metered = m_progress >= 0;
    const std::string percent = std::to_string(m_progress) + "%";

    setTooltipLabelControl(notice, ids::kSimpleSecondStatus, record.Description2, record.Description2,
                           shownIf(!metered), kEnabled);
    setProgressMeterControl(notice, ids::kSimpleProgressMeter, m_progress, kFullProgress, shownIf(metered));
    setLabelControl(notice, ids::kSimpleProgressPercent, percent, shownIf(metered), kEnabled);
    if (!m_bNotificationMode) {
        setButtonControl(notice, ids::kDetailTileLabel, text(HostText::Details),
                         shownIf(metered && record.StepNumber >= 0), disabledIf(!metered));
    }
    setProgressMeterControl(notice, ids::kRemProgressBar, m_progress, kFullProgress, shownIf(metered));
    setLabelControl(notice, ids::kRemProgressPercent, percent, shownIf(metered), kEnabled);
    setLabelControl(notice, ids::kRemProgressLabel, text(HostText::Progress), kHidden, kEnabled);
}

// Does nothing in the other launch mode, where these buttons were never declared.
void CQelApiShim::showWebAgentButtons(XmlUINotice& notice, WebAgentButtons buttons) {
    const auto showIf = [&](bool wanted, const char* id, HostText label) {
        if (wanted && isWebAgent()) {
            setButtonControl(notice, id, text(label), kShown, kEnabled);
        }
    };
    showIf(buttons.rescan, ids::kRescanBtn, HostText::Rescan);
    showIf(buttons.saveReport, ids::kSaveReportBtn, HostText::SaveReport);
    showIf(buttons.quit, ids::kQuitBtn, HostText::Quit);
}

void CQelApiShim::showResultButtons(XmlUINotice& notice, Compliance compliant) {
    const bool failed = compliant == Compliance::NotCompliant;
    showWebAgentButtons(notice, {.saveReport = failed, .quit = failed || compliant == Compliance::Compliant});
}
