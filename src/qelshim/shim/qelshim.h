// The plug-in object: the host drives it through IPresentationPlugin, the receive thread through
// IQelApiCB. It is one class, spread over one source file for each thing that the user sees.
//
// The callbacks and the host's operations that change anything take m_lock; everything that they call
// expects it held. The host may call back in from inside any notice, so nothing holds an iterator or a
// reference into state that an event can change while it sends one.
#pragma once

#include <atomic>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "qelshim/agent/iqelapi.h"
#include "qelshim/ipcmsg/records.h"
#include "qelshim/shim/codes.h"
#include "qelshim/shim/controls.h"
#include "qelshim/shim/name_registry.h"
#include "qelshim/shim/requirement_rows.h"
#include "qelshim/shim/shim_lock.h"
#include "qelshim/xmlui/xml_ui_event.h"
#include "veltrapass/host_text.h"
#include "veltrapass/plugin.h"

// A button of a popup that the agent asked for. The value goes back to the agent in the reply.
struct PopupButton {
    int32_t value = 0;
    std::string label;
};
using PopupButtons = std::vector<PopupButton>;

// A popup that is answered with one of the agent's buttons: the events of its buttons, in their order.
struct PopupForm {
    struct Slot {
        UiEventCode code;
        // Not owned, so the text has to outlive the form.
        const char* buttonId;
    };
    const char* id;
    // A span only refers to its elements; the array of slots has to outlive every use of the form.
    std::span<const Slot> slots;
};

// The user's answer to a certificate dialog. The flags start as false, so a reply that sets
// nothing but the type asks for none of the three actions.
struct CertReply {
    CertDialog type;
    bool connect = false;
    bool importCert = false;
    bool unblock = false;
};

// The buttons that exist in the web-agent launch mode only.
struct WebAgentButtons {
    // Callers name just the buttons they want: {.rescan = true, .saveReport = true} leaves quit
    // false.
    bool rescan = false;
    bool saveReport = false;
    bool quit = false;
};

// A row or a group of the statistics list.
struct StatisticName {
    const char* id;
    HostText title;
};

// One line of the statistics. The title is still a HostText id and needs text() to become words,
// while the value is already the finished string.
struct Statistic {
    StatisticName name;
    std::string value;
};

// Hidden and Shown are the two values of the window's show attribute. Minimized and Attention each
// set an attribute of their own and leave show out of the notice.
enum class RemediationWindowMode : uint32_t { Hidden = 0, Shown = 1, Minimized = 2, Attention = 3 };
enum CloseButton { kWithoutCloseButton, kWithCloseButton };

// False for null.
bool isPresentationInterface(const char* id);

// Data runs both ways through this object. Records from the agent become XML notices, which
// sendXmlNotice passes to the host, and events from the host become messages to the agent.
// Preferences show the full circle: PreferencesNotification builds the checkboxes and registers
// their events, and sendPreferenceAction later reads the changed controls and calls sendPreference
// for each. The popups, requirement lists and flags below are remembered between such calls, which
// is why they need the lock.
class CQelApiShim final : public IPresentationPlugin, public IQelApiCB {
public:
    CQelApiShim() = default;
    ~CQelApiShim() override;

    // IPresentationPlugin
    bool SupportsInterface(const char* id, uint32_t unused) override;
    int32_t Register(const char* name, uint32_t cookie, PresentationHost* host, HostStringTable* strings) override;
    int32_t Start() override;
    int32_t Stop(uint32_t unused) override;
    int32_t Unregister() override;
    bool IsUiEnabled() override;
    int32_t GetModuleId(char* buffer, uint32_t* size) override;
    int32_t GetModuleName(char* buffer, uint32_t* size) override;
    int32_t ReservedCall1(uint32_t, uint32_t, uint32_t, uint32_t) override;
    int32_t ReservedCall2(uint32_t, uint32_t, uint8_t* flag, uint32_t* count) override;
    int32_t EventNotification(const char* eventXml) override;
    int32_t SetLaunchMode(uint32_t mode) override;

    // IQelApiCB. Some report success with a negative result; the admission API does not look.
    // Between a Stop and the next Start they do nothing and return kResultOk.
    int32_t StatusNotification(const StepStatusMsg* record) override;
    int32_t PopupNotification(const PopupRequestMsg* request) override;
    int32_t CertDlgNotification(const CertRequestMsg* request) override;
    int32_t PostureNotification(const RequirementListMsg* list) override;
    int32_t ReportNotification(const RequirementListMsg* list) override;
    int32_t AvAsListNotification(const ProductListMsg* list) override;
    // Sends the whole list as one Update notice with a row for each item. An empty list still
    // sends a notice, holding a preferences node without rows.
    int32_t PreferencesNotification(const PreferenceListMsg* list) override;
    int32_t ProfileChangeNotification(const ProfileStatusMsg* profile) override;
    int32_t SetNotificationData(const NotificationDataMsg* data) override;
    int32_t ShowNotificationWindow(const std::string* content) override;
    int32_t CloseAllPopups() override;
    int32_t IpcNotification(IpcEventCode code) override;

    // mirrors.cpp: these three exist for hosts' diagnostics, but no callback sends them.
    void apilogCertDlgNotification(const CertRequestMsg& request);
    void apilogIpcNotification(IpcEventCode code);
    void apilogPreferencesNotification(const PreferenceListMsg& list);

private:
    using Guard = ShimLock::Guard;
    using enum ShimLock::Caller;

    // qelshim.cpp
    void sendXmlNotice(const XmlUINotice& notice);
    // An empty result can mean a missing table or a failed lookup as well as an empty text, and
    // callers cannot tell these apart.
    std::string getLocalizedString(uint32_t id) const;
    // HostText values are themselves the ids of the host's string table, so a cast is all the
    // conversion they need.
    std::string text(HostText id) const { return getLocalizedString(static_cast<uint32_t>(id)); }
    // Reads an atomic, so two calls in one function can differ if SetLaunchMode runs between them.
    // Keep the result in a local where several decisions must agree.
    bool isWebAgent() const { return m_launchMode == kLaunchModeWebAgent; }
    // Without an eventId, EnableEvent is given null. The remediation window's close button does
    // that, while preference checkboxes pass the ID of their item.
    void registerEvent(XmlUICtrl control, UiEventKind event, UiEventCode code, const char* group,
                       const char* eventId = nullptr);

    // lifecycle.cpp
    int32_t attach();
    int32_t createAndStartApi();
    int32_t startApi();
    int32_t stopApi();

    // accessibility.cpp
    static bool detectAccessibilityMode();
    static bool IsProcessRunning(const std::wstring& exeName);
    void setAccessibilityMode(bool on);
    void showApplicationWindow();
    void showAccessibleResultPopup(const std::string& first, const std::string& second, StepStatus status,
                                   Compliance compliant);

    // layout.cpp
    struct LayoutRow;
    void sendSetupLayout();
    // LayoutRow is only declared in this header, which is enough for a reference; code that looks
    // inside a row needs the full definition first.
    void declareControl(XmlUINotice& notice, const LayoutRow& row);
    void sendRefreshNotice();

    // tile.cpp
    static std::optional<UiNoticeState> tileStateForStatus(StepStatus status, Compliance sub);
    void tileStatusNotification(const std::string& first, const std::string& second, StepStatus status, Compliance sub);
    void showFailureTile();
    void updateTrayState(XmlUINotice& notice, std::optional<UiNoticeState> state, StepStatus status);
    void updateGraceTimer(XmlUINotice& notice, const std::string& seconds);
    void updateStatusTexts(XmlUINotice& notice, const StepStatusMsg& record);
    void updateProgress(XmlUINotice& notice, const StepStatusMsg& record);
    void updateAssessment(XmlUINotice& notice, const StepStatusMsg& record);
    void showWebAgentButtons(XmlUINotice& notice, WebAgentButtons buttons);
    void showResultButtons(XmlUINotice& notice, Compliance compliant);

    // remediation_window.cpp
    void setRemediationWindow(XmlUINotice& notice, RemediationWindowMode mode, CloseButton closeButton);
    // The default suits the show, minimize and alert calls, none of which asks for a close button.
    void sendRemediationWindow(RemediationWindowMode mode, CloseButton closeButton = kWithoutCloseButton);
    void showRemediationWindow(bool show);
    void minimizeRemediationWindow();
    void alertRemediationWindow();
    // Besides filling the caller's notice, this can send a separate one to draw attention to the
    // window.
    void updateTimeWarning(XmlUINotice& notice, StepStatus status, const std::string& warning);
    // Depends on m_postureReqs as well as on the record, so the requirement rows must be up to
    // date before the call.
    void updateRemediationButtons(XmlUINotice& notice, const StepStatusMsg& record);
    void resetRemediationControls(XmlUINotice& notice);

    // notification_window.cpp
    void setNotificationMode(bool on) { m_bNotificationMode = on; }
    void endNotification();

    // requirements.cpp
    RequirementGlyph composeRequirementStatus(StepStatus status, bool required, bool automatic,
                                              std::string& statusText) const;
    // Being const, this cannot touch the member lists; its result goes into the rows that the
    // caller passes in.
    void fillRequirementRows(RequirementRowList& rows, const RequirementListMsg& list) const;
    void updatePostureOutlinelistBox(XmlUINotice& notice, const char* id, const RequirementRowList& list,
                                     ListContent content);
    void appendRequirementRows(const XmlNode& box, const RequirementRowList& list);
    void updateActiveRemItem(XmlUINotice& notice);
    void updateRemediationSummary(XmlUINotice& notice);
    void updateRequirementStep(XmlUINotice& notice, int32_t id, StepStatus status);
    // Looks at the running remediation and not at the report. Optional rows do not count, and an
    // empty list gives false. With two required rows, one Done and one Idle, the count is 1 and
    // the result is true.
    bool hasOutstandingRequired() const { return m_postureReqs.CountOutstandingRequired() > 0; }

    // statistics.cpp
    void sendStatisticsLayout();
    // The rows refer to a temporary array that ends with the calling expression, so they must be
    // used or copied before this returns.
    void appendStatistics(const XmlNode& list, const char* groupId, TextRef groupTitle,
                          std::initializer_list<Statistic> rows);
    void sendStatistics(const StatisticName& group, std::initializer_list<Statistic> rows);
    // The span does not own the column titles, so they have to stay alive for the whole call.
    XmlUICtrl setHeadedList(XmlUINotice& notice, const char* id, std::span<const HostText> columns);
    std::string overviewTitle(const std::string& statusText) const;
    std::string complianceStatusText(Compliance compliant, AssessmentPhase phase) const;
    void updateComplianceStatistics(Compliance compliant, StepStatus status, AssessmentPhase phase);
    void updatePolicyServer(const std::string& server);
    void resetStatistics();
    void updateAupStatistic(bool accepted);
    void updateModuleVersion(const std::string& version);
    void updateLastCheck(const std::string& lastCheck);
    void updateOverviewStatistics(const std::string& statusText);

    // preferences.cpp
    void constructPreferencesXml(XmlUINotice& notice, const PreferenceItem* item);
    void sendPreferenceAction(const XmlUIEvent* event);

    // popups.cpp
    std::optional<std::string> constructPopup(XmlUINotice& notice, PopupStyle style, const std::string& body,
                                              const PopupButtons& buttons);
    void constructCustomPopup(XmlUINotice& notice, const std::string& body, const PopupButtons& buttons);
    void constructUsagePolicyPopup(XmlUINotice& notice, const std::string& link, const PopupButtons& buttons);
    void constructSaveAsPopup(XmlUINotice& notice, const std::string& fileName);
    void constructPathLaunchPopup(XmlUINotice& notice, const std::string& path);
    void constructCancelConfirmation(XmlUINotice& notice, const std::string& question);
    void addPopupButtons(XmlUINotice& notice, const XmlNode& parent, const PopupForm& form,
                         const PopupButtons& buttons);
    // The buttons have to be stored for as long as the popup waits, because the reply needs the
    // agent's value and the event brings back only a code.
    void storePopupButtons(const PopupForm& form, const PopupButtons& buttons);
    void forgetPopupButtons(const PopupForm& form);
    void forgetPopup(const PopupForm& form);
    void replyWithButton(UiEventCode code, const PopupForm& form, const std::string& reply);
    void answerCustomPopup(UiEventCode code);
    void answerUsagePolicyPopup(UiEventCode code);
    void answerSaveAsPopup(UiEventCode code, const std::string& path);
    void showCancelConfirmation();
    void showNotificationPopup(const std::string& body);
    std::string popupTitle() const;
    void openPopup(const XmlUINotice& notice, const std::string& id);
    void closePopup(const std::string& id);
    void closePopupIfOpen(const std::string& id);

    // cert_dialogs.cpp
    void showCertBlockedDialog(const std::string& server);
    void showCertWarningDialog(const std::string& server, const std::string& certErrors, bool allowImport);
    void answerCertDialog(const CertReply& reply);

    // events.cpp
    int32_t dispatchEvent(UiEventCode code, const XmlUIEvent& event);
    bool handlePopupEvent(UiEventCode code, const XmlUIEvent& event);
    bool handleAssessmentEvent(UiEventCode code);
    void sendAvailability(std::initializer_list<const char*> buttons, Availability availability);
    void requestCancel();
    void confirmCancel();
    void requestHide();
    void restartAssessment();
    void endRemediation(UserActionCode action);
    int32_t openLink();
    int32_t sendUserAction(UserActionCode action, int32_t step);
    int32_t sendCertReply(const CertReply& reply);
    int32_t sendPopupReply(int32_t button, int32_t step, const char* reply);
    // sendPreferenceAction checks m_pQelApi before it calls this, and does not look at the result.
    int32_t sendPreference(const char* id, bool checked);

    // mirrors.cpp
    void apilogStatusNotification(const StepStatusMsg& record);
    void apilogPopupNotification(PopupStyle style, int32_t step, int32_t buttonCount, const std::string& body,
                                 const PopupButtons& buttons);
    void apilogRequirementList(const RequirementListMsg& list, const std::string& prefix);
    void apilogAvAsList(const ProductListMsg& list);
    void apilogEventNotification(UiEventCode code);
    void eventlogUserAction(UserActionCode action, int32_t step);
    void eventlogCertReply(const CertReply& reply);
    void eventlogPopupReply(int32_t button, int32_t step, const char* reply);
    void eventlogPreference(const char* id, bool checked);
    void eventlogStart();
    void eventlogStop();

    // Can be null, so test it before use, as sendPreferenceAction does.
    std::unique_ptr<IQelApi> m_pQelApi;  // Stopped before it is let go.
    bool m_bAttached = false;            // Only while m_pQelApi is started.
    // Goes back to the host as the first argument of every DeliverNotice call.
    uint32_t m_hostCookie = 0;
    std::string m_strName;
    // Null is an expected state: sendXmlNotice then logs a warning and drops the notice.
    PresentationHost* m_pHost = nullptr;
    std::atomic<HostStringTable*> m_pStringTable = nullptr;  // GetModuleName reads it without the lock.
    // A set, so an id is held once however often it is inserted, and one erase removes it.
    std::set<std::string> m_openPopups;
    // Links the event names that are given out in notices to their codes and groups. registerEvent
    // adds an entry whenever it enables an event on a control.
    NameRegistry m_nameRegistry;
    std::string m_strLastCheck;
    std::string m_strOutstandingRequired;
    std::string m_strOutstandingOptional;
    std::string m_strLaunchUrl;
    bool m_bNotificationMode = false;
    int32_t m_progress = 0;
    // Its outstanding required rows decide whether updateRemediationButtons may offer to skip the
    // rest.
    RequirementRowList m_postureReqs;  // Those of the running remediation.
    RequirementRowList m_reportReqs;   // Those of the report.
    // The mode last written into a notice by setRemediationWindow. It is what the shim asked for,
    // not a confirmation from the host, and it changes even if the notice is then dropped.
    RemediationWindowMode m_remWindowMode = RemediationWindowMode::Hidden;
    std::vector<std::string> m_reqColumnTitles;
    // Holds at most one button for each event code, so popups that are open together need codes of
    // their own.
    std::map<UiEventCode, PopupButton> m_popupButtons;
    // Also knows whether the current callback has been stopped, which sendXmlNotice asks before it
    // sends anything.
    ShimLock m_lock;
    NotificationDataMsg m_notificationData;
    // While set, a notice that shows the remediation window also carries the accessibility
    // attribute.
    bool m_bAccessibility = false;
    std::atomic<uint32_t> m_launchMode = 0;  // SetLaunchMode writes it without the lock.
};
