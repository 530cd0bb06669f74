// Every control is declared to the host once, with its first content; later notices only change it.
#include "libqelcommon/miscutils.h"
#include "qelshim/shim/qelshim.h"

namespace {

// Declares the controls from constant tables, then the hidden remediation window and the
// statistics. sendSetupLayout walks the tables and hands each row to declareControl, which
// resolves the text and picks the setter for the row's form; buttons with an event are registered
// on the way. All rows go into one notice, in which a later row for the same id overrides an
// earlier one. ProfileChangeNotification runs the whole setup again when the layout changes, and
// updates one button when only the rescan setting does.
enum Form { kLabel, kTitleLabel, kTooltipLabel, kHistoryLabel, kButton, kTimer, kMeter, kTray };

// A host text, a literal, or a literal in front of a host text.
struct Content {
    // Both constructors are implicit, so that a table row can name a host text or a literal
    // directly, and needs braces only for the two together.
    constexpr Content(HostText id) : hostText(id) {}
    constexpr Content(const char* text, std::optional<HostText> id = {}) : literal(text), hostText(id) {}

    // Must not be null, since declareControl always puts it in front of the host text. The empty
    // default adds nothing.
    const char* literal = "";
    std::optional<HostText> hostText;
};

}  // namespace

// The order of the fields matters, because the tables fill them by position. Rows may leave out
// the last two and are then enabled and without an event.
struct CQelApiShim::LayoutRow {
    Form form;
    const char* id;
    Content content;
    Visibility visibility;
    Availability availability = kEnabled;
    UiEventCode onPress = UiEventCode::NotRegistered;
};

void CQelApiShim::sendSetupLayout() {
    using Event = UiEventCode;
    // The tables can be constant because they hold only the ids of host texts. The texts
    // themselves are fetched on each run, in declareControl.
    static constexpr LayoutRow kControls[] = {
        // The status tile.
        {kTitleLabel, ids::kSimpleTileLabel, HostText::ModuleName, kShown},
        {kHistoryLabel, ids::kSimpleStatus, HostText::InitialStatus, kShown},
        {kTray, ids::kTrayStateString, HostText::ComplianceUnknown, kShown},
        {kTooltipLabel, ids::kSimpleSecondStatus, HostText::InitialSecondStatus, kShown},
        {kButton, ids::kSimpleActionBtn, HostText::Cancel, kHidden, kEnabled, Event::TileCancel},
        {kButton, ids::kQelTryAgainBtn, HostText::TryAgain, kHidden, kEnabled, Event::TryAgain},
        {kButton, ids::kDetailTileLabel, HostText::Details, kHidden, kEnabled, Event::Details},
        {kButton, ids::kHelpTileBtn, HostText::Help, kHidden, kEnabled, Event::Help},
        {kLabel, ids::kSimpleProgressPercent, kBlank, kHidden},
        {kMeter, ids::kSimpleProgressMeter, "", kHidden},
        {kLabel, ids::kQelGracePeriodTimerLabel, HostText::TimeRemaining, kHidden},
        {kTimer, ids::kQelGracePeriodTimer, "0", kHidden},

        // The remediation window.
        {kLabel, ids::kRemDescription, HostText::RemediationDescription, kShown},
        {kLabel, ids::kRemSummaryLabel, HostText::RemediationSummary, kShown},
        {kLabel, ids::kRemUpdateDetailsLabel, HostText::UpdateDetails, kShown},
        {kLabel, ids::kRemTimeAllowedLabel, HostText::TimeAllowed, kHidden},
        {kLabel, ids::kRemTimeAllowed, "00:00:00", kHidden},
        {kLabel, ids::kRemTimeRemainingLabel, HostText::TimeRemaining, kHidden},
        {kTimer, ids::kRemTimeRemaining, "0", kHidden},
        {kLabel, ids::kRemTimeRemainingWarning, HostText::TimeWarning, kHidden},
        {kLabel, ids::kRemTimeRemainingWarningImg, kBlank, kHidden},
        {kLabel, ids::kRemProgressLabel, HostText::Progress, kHidden},
        {kMeter, ids::kRemProgressBar, "", kHidden},
        {kLabel, ids::kRemProgressPercent, "0%", kHidden},
        {kLabel, ids::kRemStatusText, {"0 ", HostText::RequiredUpdatesLeft}, kShown},

        // Its panel of the active requirement.
        {kLabel, ids::kRemReqActiveTitle, HostText::ActiveRequirementTitle, kShown},
        {kLabel, ids::kRemReqActiveDescTitle, HostText::ActiveDescriptionTitle, kShown},
        {kLabel, ids::kRemReqActiveDescDetails, HostText::ActiveDescriptionDetails, kShown},
        {kLabel, ids::kRemReqListDetailsBtn, HostText::ListDetails, kShown},
        {kLabel, ids::kRemReqActiveName, kBlank, kShown, kDisabled},
        {kLabel, ids::kRemReqActiveDesc, kBlank, kShown, kDisabled},
        {kLabel, ids::kRemReqActiveAction, HostText::Manual, kHidden},
        {kButton, ids::kRemReqActiveNotLaunchBtn, HostText::OpenLink, kHidden, kEnabled, Event::OpenLink},
        {kButton, ids::kRemRetryBtn, HostText::TryAgain, kHidden, kEnabled, Event::Retry},
        {kLabel, ids::kRemGraceTimeRemainingLabel, HostText::TimeRemaining, kHidden},
        {kTimer, ids::kRemGraceTimeRemaining, "0", kHidden},
        {kButton, ids::kRemReqActiveSkipBtn, HostText::Skip, kHidden, kEnabled, Event::RequirementSkip},
        {kButton, ids::kRemReqActiveStartBtn, HostText::Start, kHidden, kEnabled, Event::RequirementStart},

        // Its own buttons.
        {kButton, ids::kRemHideBtn, HostText::Hide, kHidden, kEnabled, Event::RemediationHide},
        {kButton, ids::kRemCancelBtn, HostText::Cancel, kShown, kDisabled, Event::RemediationCancel},
        {kButton, ids::kRemDoneBtn, HostText::Done, kHidden, kDisabled, Event::Done},
        {kButton, ids::kRemSkipallBtn, HostText::SkipAll, kHidden, kDisabled, Event::SkipAll},
    };
    // Added after the common rows. The first row repeats the cancel button in order to hide it, as
    // its values replace those already in the notice; it names no event, so none is registered a
    // second time.
    static constexpr LayoutRow kWebAgentControls[] = {
        {kButton, ids::kRemCancelBtn, HostText::Cancel, kHidden, kDisabled},
        {kButton, ids::kQuitBtn, HostText::Quit, kHidden, kDisabled, Event::Quit},
        {kButton, ids::kRescanBtn, HostText::Rescan, kHidden, kDisabled, Event::Rescan},
        {kButton, ids::kSaveReportBtn, HostText::SaveReport, kHidden, kDisabled, Event::SaveReport},
        {kButton, ids::kCloseBtn, HostText::Close, kHidden, kDisabled, Event::Close},
    };

    // In this notice the module comes last.
    XmlUINotice notice{UiNoticeType::Setup, nullptr, nullptr};
    notice.SetState(UiNoticeState::Neutral);
    notice.SetModule(kModuleId);
    for (const LayoutRow& row : kControls) {
        declareControl(notice, row);
    }
    if (isWebAgent()) {
        for (const LayoutRow& row : kWebAgentControls) {
            declareControl(notice, row);
        }
    }
    // The table has declared this button hidden and registered its event. This write to the same
    // control only makes it visible before the notice goes out.
    if (IsRescanButtonEnabled()) {
        setButtonControl(notice, ids::kQelTryAgainBtn, text(HostText::TryAgain), kShown, kEnabled);
    }
    // The columns of the number and the glyph have no title.
    m_reqColumnTitles = {"", "", text(HostText::NameColumn), text(HostText::StatusColumn)};
    // The controls are sent first; the window and the statistics follow in messages of their own.
    sendXmlNotice(notice);

    sendRemediationWindow(RemediationWindowMode::Hidden, kWithCloseButton);
    sendStatisticsLayout();
}

void CQelApiShim::declareControl(XmlUINotice& notice, const LayoutRow& row) {
    // Literal first, then host text: the row of kRemStatusText gives "0 " followed by the text for
    // RequiredUpdatesLeft. A row with only one of the two gets just that part.
    const std::string content = row.content.literal + (row.content.hostText ? text(*row.content.hostText) : "");
    switch (row.form) {
    case kLabel:
        return setLabelControl(notice, row.id, content, row.visibility, row.availability);
    case kTitleLabel:
        // The colon belongs to the visible title alone; the tooltip shows the name without it.
        return setTooltipLabelControl(notice, row.id, content + ":", content, row.visibility, row.availability);
    case kTooltipLabel:
        return setTooltipLabelControl(notice, row.id, content, content, row.visibility, row.availability);
    case kHistoryLabel:
        return setHistoryLabelControl(notice, row.id, content, row.visibility, row.availability);
    case kTimer:
        return setTimerControl(notice, row.id, content, row.visibility, row.availability);
    case kMeter:
        // The row's content is not used: a meter starts at 0 of 100.
        return setProgressMeterControl(notice, row.id, 0, kFullProgress, row.visibility);
    case kTray:
        return setTrayStateControl(notice, content);
    case kButton:
        // This case has to stay last, since C++ forbids jumping to a later case label past the
        // initialization of button.
        const XmlUICtrl button = setButtonControl(notice, row.id, content, row.visibility, row.availability);
        if (row.onPress != UiEventCode::NotRegistered) {
            // Without a group, as these buttons belong to the permanent layout and not to a popup
            // that closes.
            registerEvent(button, UiEventKind::OnPress, row.onPress, NameRegistry::kNoGroup);
        }
    }
}

void CQelApiShim::sendRefreshNotice() {
    sendXmlNotice(newNotice(UiNoticeType::RefreshUi));
}

// Goes through the changes in their order and ignores those it does not know. A change that is
// listed twice is carried out twice, which only repeats the same notices.
int32_t CQelApiShim::ProfileChangeNotification(const ProfileStatusMsg* profile) {
    const Guard guard{m_lock, Callback};
    if (!guard) {
        return kResultOk;
    }
    for (const int32_t change : profile->profileStatus) {
        if (ProfileChange{change} == ProfileChange::Layout) {
            // The refresh goes out before the new layout, so the controls are declared after it
            // and not before.
            sendRefreshNotice();
            sendSetupLayout();
        } else if (ProfileChange{change} == ProfileChange::RescanButton) {
            XmlUINotice notice = newNotice(UiNoticeType::Update);
            // Writes the button in both cases, unlike the setup: when rescans are switched off it
            // has to be hidden again.
            setButtonControl(notice, ids::kQelTryAgainBtn, text(HostText::TryAgain), shownIf(IsRescanButtonEnabled()),
                             kEnabled);
            sendXmlNotice(notice);
        }
    }
    return kResultOk;
}
