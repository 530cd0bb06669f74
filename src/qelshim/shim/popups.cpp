// The popups that the agent asks for, and their answers.
#include <algorithm>

#include "libcommon/rk_log.h"
#include "qelshim/shim/qelshim.h"

RK_LOG_SOURCE("qelshim");

namespace {

constexpr char kPopupNotification[] = "CQelApiShim::PopupNotification";

constexpr PopupForm::Slot kCustomSlots[] = {
    {UiEventCode::PopupButton1, ids::kQelPopup1Btn},
    {UiEventCode::PopupButton2, ids::kQelPopup2Btn},
    {UiEventCode::PopupButton3, ids::kQelPopup3Btn},
};
constexpr PopupForm::Slot kUsagePolicySlots[] = {
    {UiEventCode::UsagePolicyAccept, ids::kQelAupOkBtn},
    {UiEventCode::UsagePolicyDecline, ids::kQelAupCancelBtn},
};
// This one is a dialog of the host's, with buttons of its own.
constexpr PopupForm::Slot kSaveAsSlots[] = {{UiEventCode::SaveAsOk, nullptr}, {UiEventCode::SaveAsCancel, nullptr}};

constexpr PopupForm kCustomForm{ids::kCustomPopup, kCustomSlots};
constexpr PopupForm kUsagePolicyForm{ids::kQelAupPopup, kUsagePolicySlots};
constexpr PopupForm kSaveAsForm{ids::kRemSaveAsPopup, kSaveAsSlots};

// The count may promise more than the two lists hold.
PopupButtons buttonsOf(const PopupRequestMsg& request) {
    const auto promised = static_cast<size_t>(std::max(static_cast<int32_t>(request.ButtonCount), 0));
    PopupButtons buttons(std::min({promised, request.ButtonValues.size(), request.ButtonLabels.size()}));
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i] = {request.ButtonValues[i], request.ButtonLabels[i]};
    }
    return buttons;
}

// Lays out a text above a row, and returns that row for the buttons.
XmlNode addQuestion(XmlUINotice& notice, const char* labelId, const std::string& question) {
    const XmlNode layout = notice.AddNode(names::kLayout);
    notice.GetOrCreateControl(UiControlKind::Label, labelId, layout.AppendChild(names::kRow))
        .SetAttribute(names::kValue, question);
    return layout.AppendChild(names::kRow);
}

XmlUICtrl addButton(XmlUINotice& notice, const XmlNode& parent, const char* id, const std::string& label) {
    XmlUICtrl button = notice.GetOrCreateControl(UiControlKind::Button, id, parent);
    button.SetAttribute(names::kLabel, label);
    return button;
}

}  // namespace

int32_t CQelApiShim::PopupNotification(const PopupRequestMsg* request) {
    const Guard guard{m_lock, Callback};
    if (!guard) {
        return kResultOk;
    }
    const PopupStyle style{request->Style};
    const PopupButtons buttons = buttonsOf(*request);
    apilogPopupNotification(style, request->StepNumber, static_cast<int32_t>(request->ButtonCount), request->Text,
                            buttons);

    XmlUINotice notice = newNotice(UiNoticeType::Popup);
    setMessagePopup(notice, style, popupTitle(), request->Text);
    const std::optional<std::string> id = constructPopup(notice, style, request->Text, buttons);
    if (!id) {
        return kResultInvalidArgument;
    }
    openPopup(notice, *id);
    return kResultFailed;
}

// Returns the id under which the popup counts as open. Where that is the style's number it may differ from
// the id that the host knows, and nothing ever closes the popup.
std::optional<std::string> CQelApiShim::constructPopup(XmlUINotice& notice, PopupStyle style, const std::string& body,
                                                       const PopupButtons& buttons) {
    switch (style) {
    case PopupStyle::Question:
    case PopupStyle::Instruction:
    case PopupStyle::Choice:
        if (buttons.empty() || buttons.size() > kCustomForm.slots.size()) {
            RK_LOG_AS(kPopupNotification, RK_ERROR, "Invalid Custom Popup Data received %i",
                      static_cast<int>(buttons.size()));
            return std::nullopt;
        }
        closePopupIfOpen(kCustomForm.id);
        forgetPopup(kCustomForm);
        constructCustomPopup(notice, body, buttons);
        return kCustomForm.id;
    case PopupStyle::UsagePolicy:
        constructUsagePolicyPopup(notice, body, buttons);
        return kUsagePolicyForm.id;
    case PopupStyle::SaveAs:
        forgetPopup(kSaveAsForm);
        storePopupButtons(kSaveAsForm, buttons);
        constructSaveAsPopup(notice, body);
        return kSaveAsForm.id;
    case PopupStyle::CancelConfirmation:
        closePopupIfOpen(ids::kCancelConfirmationPopup);
        constructCancelConfirmation(notice, body);
        return ids::kCancelConfirmationPopup;
    case PopupStyle::Information:
    case PopupStyle::Warning:
    case PopupStyle::Error:
        notice.Root().SetAttribute(names::kType, names::kError);
        break;
    case PopupStyle::Notification:
        notice.Root().SetAttribute(names::kType, names::kNotification);
        break;
    case PopupStyle::PathLaunch:
        constructPathLaunchPopup(notice, body);
        break;
    case PopupStyle::RemediationWindow:
        setRemediationWindow(notice, RemediationWindowMode::Hidden, kWithoutCloseButton);
        break;
    case PopupStyle::PlainCustom:
        constructCustomPopup(notice, body, buttons);
        break;
    default:
        RK_LOG_AS(kPopupNotification, RK_ERROR, "Unknown popup type received %d", numberOf(style));
        return std::nullopt;
    }
    return std::to_string(numberOf(style));
}

void CQelApiShim::constructCustomPopup(XmlUINotice& notice, const std::string& body, const PopupButtons& buttons) {
    notice.Root().SetAttribute(names::kType, names::kCustom).SetAttribute(names::kId, kCustomForm.id);
    addPopupButtons(notice, addQuestion(notice, ids::kQelPopupHeader, body), kCustomForm, buttons);
}

void CQelApiShim::constructUsagePolicyPopup(XmlUINotice& notice, const std::string& link, const PopupButtons& buttons) {
    forgetPopup(kUsagePolicyForm);
    notice.Root().SetAttribute(names::kType, names::kAupPopupType).SetAttribute(names::kId, kUsagePolicyForm.id);
    notice.AddNode(names::kHyperlink).SetAttribute(names::kValue, link);
    addPopupButtons(notice, notice.Root(), kUsagePolicyForm, buttons);
}

void CQelApiShim::constructSaveAsPopup(XmlUINotice& notice, const std::string& fileName) {
    m_nameRegistry.RemoveGroup(kSaveAsForm.id);
    const XmlNode popup =
        notice.Root().SetAttribute(names::kId, kSaveAsForm.id).SetAttribute(names::kType, names::kRemSaveas);
    registerEvent(popup, UiEventKind::OnOK, UiEventCode::SaveAsOk, kSaveAsForm.id);
    registerEvent(popup, UiEventKind::OnCancel, UiEventCode::SaveAsCancel, kSaveAsForm.id);
    notice.AddNode(names::kDefaultFileName).SetAttribute(names::kValue, fileName);
}

void CQelApiShim::constructPathLaunchPopup(XmlUINotice& notice, const std::string& path) {
    m_nameRegistry.RemoveGroup(ids::kRemPathLaunch);
    notice.Root().SetAttribute(names::kId, ids::kRemPathLaunch).SetAttribute(names::kType, names::kRemPathLaunch);
    notice.AddNode(names::kFileDistPath).SetAttribute(names::kValue, path);
}

// Its two answers are registered for good, and so still work when the popup is gone.
void CQelApiShim::constructCancelConfirmation(XmlUINotice& notice, const std::string& question) {
    m_nameRegistry.RemoveGroup(ids::kCancelConfirmationPopup);
    notice.Root().SetAttribute(names::kId, ids::kCancelConfirmationPopup).SetAttribute(names::kType, names::kCustom);
    const HostText usual = isWebAgent() ? HostText::ConfirmCancelWebAgent : HostText::ConfirmCancel;
    const XmlNode row = addQuestion(notice, ids::kCancelConfirmationLabel, question.empty() ? text(usual) : question);
    registerEvent(addButton(notice, row, ids::kCancelConfirmationYesBtn, text(HostText::Yes)), UiEventKind::OnPress,
                  UiEventCode::CancelConfirmed, NameRegistry::kNoGroup);
    registerEvent(addButton(notice, row, ids::kCancelConfirmationNoBtn, text(HostText::No)), UiEventKind::OnPress,
                  UiEventCode::CancelWithdrawn, NameRegistry::kNoGroup);
}

void CQelApiShim::showCancelConfirmation() {
    XmlUINotice notice = newNotice(UiNoticeType::Popup);
    notice.AddNode(names::kTitle).SetAttribute(names::kValue, popupTitle());
    constructCancelConfirmation(notice, "");
    openPopup(notice, ids::kCancelConfirmationPopup);
}

// Needs no answer and does not count as open.
void CQelApiShim::showNotificationPopup(const std::string& body) {
    if (body.empty()) {
        return;
    }
    XmlUINotice notice = newNotice(UiNoticeType::Popup);
    setMessagePopup(notice, PopupStyle::Notification, text(HostText::ProductTitle), body);
    notice.Root().SetAttribute(names::kType, names::kNotification);
    if (m_bAccessibility) {
        notice.Root().SetAttribute(names::kAccessibility, names::kTrue);
    }
    sendXmlNotice(notice);
}

std::string CQelApiShim::popupTitle() const {
    return text(isWebAgent() ? HostText::WebAgentTitle : HostText::ProductTitle);
}

// Buttons beyond the form's slots are ignored.
void CQelApiShim::addPopupButtons(XmlUINotice& notice, const XmlNode& parent, const PopupForm& form,
                                  const PopupButtons& buttons) {
    for (size_t i = 0; i < std::min(form.slots.size(), buttons.size()); ++i) {
        registerEvent(addButton(notice, parent, form.slots[i].buttonId, buttons[i].label), UiEventKind::OnPress,
                      form.slots[i].code, form.id);
    }
    storePopupButtons(form, buttons);
}

void CQelApiShim::storePopupButtons(const PopupForm& form, const PopupButtons& buttons) {
    for (size_t i = 0; i < std::min(form.slots.size(), buttons.size()); ++i) {
        m_popupButtons[form.slots[i].code] = buttons[i];
    }
}

void CQelApiShim::forgetPopupButtons(const PopupForm& form) {
    for (const PopupForm::Slot& slot : form.slots) {
        m_popupButtons.erase(slot.code);
    }
}

void CQelApiShim::forgetPopup(const PopupForm& form) {
    m_nameRegistry.RemoveGroup(form.id);
    forgetPopupButtons(form);
}

// A button that the agent never gave, or that was already answered, has the value 0.
void CQelApiShim::replyWithButton(UiEventCode code, const PopupForm& form, const std::string& reply) {
    const int32_t value = m_popupButtons[code].value;
    forgetPopupButtons(form);
    sendPopupReply(value, m_postureReqs.activeId, reply.c_str());
}

void CQelApiShim::answerCustomPopup(UiEventCode code) {
    closePopup(kCustomForm.id);
    replyWithButton(code, kCustomForm, "");
}

void CQelApiShim::answerUsagePolicyPopup(UiEventCode code) {
    closePopup(kUsagePolicyForm.id);
    replyWithButton(code, kUsagePolicyForm, "");
    updateAupStatistic(code == UiEventCode::UsagePolicyAccept);
}

// The agent hears nothing of an OK without a path.
void CQelApiShim::answerSaveAsPopup(UiEventCode code, const std::string& path) {
    closePopup(kSaveAsForm.id);
    m_nameRegistry.RemoveGroup(kSaveAsForm.id);
    if (code == UiEventCode::SaveAsCancel) {
        replyWithButton(code, kSaveAsForm, "");
    } else if (!path.empty()) {
        replyWithButton(code, kSaveAsForm, path);
    }
}

// Recorded before it is sent, because the host may answer at once.
void CQelApiShim::openPopup(const XmlUINotice& notice, const std::string& id) {
    m_openPopups.insert(id);
    sendXmlNotice(notice);
}

void CQelApiShim::closePopup(const std::string& id) {
    if (m_openPopups.erase(id) == 0) {
        RK_LOG(RK_WARN, "No popup found of the given ID");
        return;
    }
    m_nameRegistry.RemoveGroup(id.c_str());
    XmlUINotice notice = newNotice(UiNoticeType::Popup);
    notice.Root().SetAttribute(names::kId, id).SetAttribute(names::kDispose, names::kTrue);
    sendXmlNotice(notice);
}

void CQelApiShim::closePopupIfOpen(const std::string& id) {
    if (m_openPopups.contains(id)) {
        closePopup(id);
    }
}

int32_t CQelApiShim::CloseAllPopups() {
    const Guard guard{m_lock, Callback};
    if (!guard) {
        return kResultOk;
    }
    for (const char* id : {ids::kCustomPopup, ids::kQelAupPopup, ids::kCancelConfirmationPopup, ids::kRemSaveAsPopup,
                           ids::kCertWarningPopup, ids::kCertBlockedPopup}) {
        closePopup(id);
    }
    return kResultOk;
}
