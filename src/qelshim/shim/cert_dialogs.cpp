// What the user is asked when a server's certificate cannot be trusted.
#include "libcommon/rk_log.h"
#include "libcommoncpp/string_utils.h"
#include "qelshim/shim/qelshim.h"

// Builds the popups for the agent's certificate requests and turns the user's choice into a reply.
// CertDlgNotification picks the blocked or the warning dialog by the request's style. Either one
// closes an open popup of the same id, fills the notice of a DialogBuilder, registers an event
// code for each button and then opens the popup. The click returns through handlePopupEvent to
// answerCertDialog, which closes the popup and sends the agent its reply.
RK_LOG_SOURCE("qelshim");

namespace {

// Builds one dialog, with the host's translations for labels.
class DialogBuilder {
public:
    DialogBuilder(const char* id, const char* type, const std::string& server) {
        notice.Root()
            .SetAttribute(names::kId, id)
            .SetAttribute(names::kType, type)
            .SetAttribute(names::kServer, server);
    }

    // Without a translation the control has no label.
    XmlUICtrl add(UiControlKind kind, const char* id, const std::string& labelKey) {
        XmlUICtrl control = notice.GetOrCreateControl(kind, id);
        const wchar_t* const translation = m_translator[labelKey];
        // A std::string cannot be built from a null pointer, so a missing translation becomes ""
        // here and is then treated like an empty one.
        if (const std::string label = translation != nullptr ? WideToUtf8(translation) : ""; !label.empty()) {
            control.SetAttribute(names::kLabel, label);
        }
        return control;
    }

    XmlUINotice notice = newNotice(UiNoticeType::Popup);

private:
    UITranslator m_translator;
};

// Separators stand only between texts, so an empty list gives "" and a single text comes back
// unchanged.
std::string joined(const std::vector<std::string>& texts, char separator) {
    std::string all;
    for (const std::string& text : texts) {
        // Compares addresses, not contents, so equal texts are still separated: {"a", "a"} with
        // ',' gives "a,a".
        if (&text != texts.data()) {
            all += separator;
        }
        all += text;
    }
    return all;
}

}  // namespace

int32_t CQelApiShim::CertDlgNotification(const CertRequestMsg* request) {
    const Guard guard{m_lock, Callback};
    if (!guard) {
        return kResultOk;
    }
    // The enum has a fixed underlying type, so any number from the agent converts legally, and a
    // style such as 5 ends in the default branch.
    switch (CertDialog{request->Style}) {
    case CertDialog::Blocked:
        showCertBlockedDialog(request->ServerName);
        return kResultOk;
    case CertDialog::Warning:
        showCertWarningDialog(request->ServerName, joined(request->CertProblems, isWebAgent() ? ' ' : '\n'),
                              request->AllowCertImport != 0);
        return kResultOk;
    default:
        RK_LOG(RK_ERROR, "Invalid type given for cert dialog %d", request->Style);
        return kResultInvalidArgument;
    }
}

void CQelApiShim::showCertBlockedDialog(const std::string& server) {
    const char* const id = ids::kCertBlockedPopup;
    // The earlier popup is closed before events are registered, because both popups use the same
    // id as the group of their events.
    closePopupIfOpen(id);
    DialogBuilder dialog{id, names::kCertBlocked, server};
    registerEvent(dialog.add(UiControlKind::Button, ids::kCblockedChangeSettingsBtn, UITranslator::ChangeSettings),
                  UiEventKind::OnPress, UiEventCode::CertChangeSettings, id);
    registerEvent(dialog.add(UiControlKind::Button, ids::kCblockedCancelBtn, UITranslator::KeepMeSafe),
                  UiEventKind::OnPress, UiEventCode::CertKeepSafe, id);
    // Closing the window counts as the cautious answer, the same code as the button before it.
    registerEvent(dialog.notice.GetOrCreateControl(UiControlKind::CloseButton, ids::kCblockedCloseBtn),
                  UiEventKind::OnClose, UiEventCode::CertKeepSafe, id);
    openPopup(dialog.notice, id);
}

// The checkbox is always there; whether it is offered is the host's reading of "allowImport".
void CQelApiShim::showCertWarningDialog(const std::string& server, const std::string& certErrors, bool allowImport) {
    const char* const id = ids::kCertWarningPopup;
    closePopupIfOpen(id);
    DialogBuilder dialog{id, names::kCertWarning, server};
    dialog.notice.Root()
        .SetAttribute(names::kCertErrors, certErrors)
        .SetAttribute(names::kAllowImport, boolText(allowImport));
    // Starts unchecked, so a certificate is imported only after the user has ticked the box.
    dialog.add(UiControlKind::CheckBox, ids::kCwarnImportCertCheckbox, UITranslator::CertAlwaysTrust)
        .SetAttribute(names::kChecked, names::kFalse);
    // The last argument names the checkbox whose state handlePopupEvent reads from the event of
    // this press.
    registerEvent(dialog.add(UiControlKind::Button, ids::kCwarnConnectBtn, UITranslator::ConnectAnyway),
                  UiEventKind::OnPress, UiEventCode::CertConnect, id, ids::kCwarnImportCertCheckbox);
    registerEvent(dialog.add(UiControlKind::Button, ids::kCwarnCancelBtn, UITranslator::CancelConnection),
                  UiEventKind::OnPress, UiEventCode::CertCancel, id);
    registerEvent(dialog.notice.GetOrCreateControl(UiControlKind::CloseButton, ids::kCwarnCloseBtn),
                  UiEventKind::OnClose, UiEventCode::CertCancel, id);
    openPopup(dialog.notice, id);
}

// A reply of any type but Blocked closes the warning popup. The agent gets its reply before the
// host is asked to show the preferences.
void CQelApiShim::answerCertDialog(const CertReply& reply) {
    closePopup(reply.type == CertDialog::Blocked ? ids::kCertBlockedPopup : ids::kCertWarningPopup);
    sendCertReply(reply);
    if (reply.unblock) {
        // Unblocking is a preference, so the user is taken there.
        XmlUINotice notice = newNotice(UiNoticeType::Update);
        notice.AddNode(names::kApplication).SetAttribute(names::kShowpreferences, names::kTrue);
        sendXmlNotice(notice);
    }
}
