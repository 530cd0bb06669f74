// The requirements: the list of those to remediate, the panel of the active one, and the full report.
#include <string_view>

#include "libcommon/rk_log.h"
#include "qelshim/shim/qelshim.h"

RK_LOG_SOURCE("qelshim");

namespace {

const char* glyphLetter(RequirementGlyph glyph) {
    switch (glyph) {
    case RequirementGlyph::MissingRequired:
        return ids::kGlyphMissingRequired;
    case RequirementGlyph::MissingOptional:
        return ids::kGlyphMissingOptional;
    case RequirementGlyph::InProgress:
        return ids::kGlyphInProgress;
    default:
        return ids::kGlyphMet;
    }
}

HostText typeText(bool required) {
    return required ? HostText::Required : HostText::Optional;
}

}  // namespace

int32_t CQelApiShim::PostureNotification(const RequirementListMsg* list) {
    const Guard guard{m_lock, Callback};
    if (!guard) {
        return kResultOk;
    }
    apilogRequirementList(*list, "posture");
    fillRequirementRows(m_postureReqs, *list);
    m_postureReqs.timeLimit = list->TimeLimit;

    XmlUINotice notice = newNotice(UiNoticeType::Update, ids::kRemUpdate);
    if (list->Items.empty()) {
        RK_LOG(RK_WARN, "Clearing Posture List.");
        updateActiveRemItem(notice);
    }
    const Visibility timed = shownIf(list->TimeLimit != 0);
    setLabelControl(notice, ids::kRemGraceTimeRemainingLabel, text(HostText::TimeRemaining), timed, kEnabled);
    setTimerControl(notice, ids::kRemGraceTimeRemaining, std::to_string(list->TimeLimit), timed, kEnabled);
    updateRemediationSummary(notice);
    updatePostureOutlinelistBox(notice, ids::kRemReqListItems, m_postureReqs, kWholeList);
    sendXmlNotice(notice);
    return kResultNotImplemented;
}

int32_t CQelApiShim::ReportNotification(const RequirementListMsg* list) {
    const Guard guard{m_lock, Callback};
    if (!guard) {
        return kResultOk;
    }
    apilogRequirementList(*list, "report");
    fillRequirementRows(m_reportReqs, *list);
    if (list->Items.empty()) {
        RK_LOG(RK_WARN, "Clearing Posture Report.");
    }
    XmlUINotice notice = newNotice(UiNoticeType::Update, ids::kRemUpdate);
    updatePostureOutlinelistBox(notice, ids::kSystemCheckListbox, m_reportReqs, kWholeList);
    sendXmlNotice(notice);
    return kResultNotImplemented;
}

// On the wire 0 means yes: "enforce" 0 is required, "manual" 0 is automatic and "status" 0 is met.
void CQelApiShim::fillRequirementRows(RequirementRowList& rows, const RequirementListMsg& list) const {
    rows.Clear();
    rows.rows.reserve(list.Items.size());
    for (const RequirementItem& item : list.Items) {
        const bool required = item.enforce == 0;
        RequirementRow row;
        row.id = item.id;
        row.name = item.name;
        row.description = item.description;
        row.status = item.status == 0 ? StepStatus::Done : StepStatus::Idle;
        row.type = required ? RequirementType::Required : RequirementType::Optional;
        row.automatic = item.manual == 0;
        row.glyph = composeRequirementStatus(row.status, required, row.automatic, row.statusText);
        rows.Append(std::move(row));
    }
}

RequirementGlyph CQelApiShim::composeRequirementStatus(StepStatus status, bool required, bool automatic,
                                                       std::string& statusText) const {
    const RequirementGlyph missing = required ? RequirementGlyph::MissingRequired : RequirementGlyph::MissingOptional;
    const auto compose = [&](HostText id, RequirementGlyph glyph) {
        statusText = text(id);
        return glyph;
    };
    switch (status) {
    case StepStatus::NeedsAction:
        return compose(HostText::RequirementNeedsAction, missing);
    case StepStatus::Remediating:
        return compose(HostText::RequirementRemediating, RequirementGlyph::InProgress);
    case StepStatus::Rechecking:
        return compose(HostText::RequirementRechecking, RequirementGlyph::InProgress);
    case StepStatus::Done:
        return compose(HostText::RequirementMet, RequirementGlyph::Met);
    case StepStatus::Skipped:
        return compose(HostText::RequirementSkipped, RequirementGlyph::MissingOptional);
    default:
        statusText = text(typeText(required)) + " (" + text(automatic ? HostText::Automatic : HostText::Manual) + ")";
        return missing;
    }
}

void CQelApiShim::updatePostureOutlinelistBox(XmlUINotice& notice, const char* id, const RequirementRowList& list,
                                              ListContent content) {
    if (id == nullptr) {
        return;
    }
    XmlUICtrl box = setListControl(notice, UiControlKind::OutlineListBox, id, content);
    if (const int32_t active = list.IndexOfActive(); active >= 0 || std::string_view{id} == ids::kRemReqListItems) {
        box.SetAttribute(names::kSelectedRow, std::to_string(active));
    }
    box.SetAttribute(names::kNumColumns, "4");

    const XmlNode head = box.AppendChild(names::kListhead);
    for (const std::string& title : m_reqColumnTitles) {
        const bool replaced = m_bNotificationMode && title == text(HostText::StatusColumn);
        appendLabelled(head, names::kListheader, replaced ? text(HostText::DescriptionColumn) : title);
    }
    appendRequirementRows(box, list);
}

void CQelApiShim::appendRequirementRows(const XmlNode& box, const RequirementRowList& list) {
    const auto appendGroup = [&](size_t rows, RequirementType type) {
        XmlNode group = rows > 0 ? box.AppendChild(names::kListgroup) : XmlNode{};
        group.SetAttribute(names::kId, std::to_string(numberOf(type)));
        appendLabelled(group, names::kListrowcolumn, text(typeText(type == RequirementType::Required)));
        return group;
    };
    const XmlNode required = appendGroup(list.CountRequired(), RequirementType::Required);
    const XmlNode optional = appendGroup(list.CountOptional(), RequirementType::Optional);
    const bool describe = isWebAgent() || m_bNotificationMode;

    for (size_t index = 0; index < list.rows.size(); ++index) {
        const RequirementRow& row = list.rows[index];
        if (row.type != RequirementType::Required && row.type != RequirementType::Optional) {
            RK_LOG_AS("CQelApiShim::updatePostureOutlinelistBox", RK_ERROR, "Unknown requirement type skipped.");
            continue;
        }
        XmlNode line = (row.type == RequirementType::Required ? required : optional).AppendChild(names::kListrow);
        line.SetAttribute(names::kId, std::to_string(index));
        appendLabelled(line, names::kListrowcolumn, std::to_string(index + 1));
        appendLabelled(line, names::kListrowcolumn, glyphLetter(row.glyph));
        appendLabelled(line, names::kListrowcolumn, row.name);
        appendLabelled(line, names::kListrowcolumn, describe ? row.description : row.statusText);
    }
}

void CQelApiShim::updateActiveRemItem(XmlUINotice& notice) {
    if (m_postureReqs.activeId == kNoStep) {
        RK_LOG(RK_INFO, "Active Requirement ID %d.  Clearing Active Requirement ", m_postureReqs.activeId);
        setLabelControl(notice, ids::kRemReqActiveName, kBlank, kShown, kEnabled);
        setLabelControl(notice, ids::kRemReqActiveDesc, kBlank, kShown, kEnabled);
        return;
    }
    const RequirementRow* const row = m_postureReqs.RowAt(m_postureReqs.IndexOfActive());
    if (row == nullptr) {
        return;
    }
    const bool required = row->type == RequirementType::Required;
    setLabelControl(notice, ids::kRemReqActiveTitle, text(HostText::ActiveRequirementTitle), kShown, kEnabled);
    setLabelControl(notice, ids::kRemReqActiveDescTitle, text(HostText::ActiveDescriptionTitle), kShown, kEnabled);
    setLabelControl(notice, ids::kRemReqActiveName, row->name + "   (" + text(typeText(required)) + ")", kShown,
                    kEnabled);
    setLabelControl(notice, ids::kRemReqActiveDesc, row->description, kShown, kEnabled);
    setButtonControl(notice, ids::kRemReqActiveNotLaunchBtn, text(HostText::OpenLink), kHidden, kEnabled);
    setButtonControl(notice, ids::kRemRetryBtn, text(HostText::TryAgain), kHidden, kEnabled);

    const Availability unlessBusy =
        disabledIf(row->status == StepStatus::Remediating || row->status == StepStatus::Rechecking);
    if (row->automatic) {
        setButtonControl(notice, ids::kRemReqActiveStartBtn, text(HostText::Start), kShown, unlessBusy);
        setButtonControl(notice, ids::kRemReqActiveSkipBtn, text(HostText::Skip), shownIf(!required), unlessBusy);
        setLabelControl(notice, ids::kRemReqActiveAction, text(HostText::Automatic), kHidden, kEnabled);
    } else {
        setLabelControl(notice, ids::kRemReqActiveAction, text(HostText::Manual), kShown, kEnabled);
        setButtonControl(notice, ids::kRemReqActiveSkipBtn, text(HostText::Skip), kHidden, unlessBusy);
        setButtonControl(notice, ids::kRemReqActiveStartBtn, text(HostText::Start), kHidden, unlessBusy);
    }
}

void CQelApiShim::updateRemediationSummary(XmlUINotice& notice) {
    const size_t left = m_postureReqs.CountOutstandingRequired();
    const std::string summary = left > 0 ? std::to_string(left) + " " + text(HostText::RequiredUpdatesLeft)
                                         : text(HostText::NoRequiredUpdatesLeft);
    setLabelControl(notice, ids::kRemStatusText, summary, kShown, kEnabled);
    setLabelControl(notice, ids::kRemDescription, text(HostText::RemediationDescription), shownIf(left > 0), kEnabled);
}

void CQelApiShim::updateRequirementStep(XmlUINotice& notice, int32_t id, StepStatus status) {
    if (status == StepStatus::TimeWarning || status == StepStatus::TimeCritical) {
        return;
    }
    if (id < 0) {
        showRemediationWindow(false);
        closePopupIfOpen(ids::kCustomPopup);
        return;
    }
    m_postureReqs.activeId = id;
    const RequirementRow* const known = m_postureReqs.FindById(id);
    if (known == nullptr || known->status == status) {
        return;
    }
    RequirementRow row = *known;
    row.status = status;
    row.glyph = composeRequirementStatus(status, row.type == RequirementType::Required, row.automatic, row.statusText);
    m_postureReqs.UpdateById(row);

    updateActiveRemItem(notice);
    updatePostureOutlinelistBox(notice, ids::kRemReqListItems, m_postureReqs, kWholeList);
    updateRemediationSummary(notice);
    if (row.automatic) {
        showRemediationWindow(true);
    }
    if (status == StepStatus::Done || status == StepStatus::Skipped) {
        closePopupIfOpen(ids::kCustomPopup);
    }
}
