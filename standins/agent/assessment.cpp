/*
 * Plays one scripted posture assessment over a Link, from the plug-in's first message to the final
 * verdict. The steps run in a fixed order, and each returns null to go on or a reason that ends
 * the run. A step that needs the user sends its request and then blocks in await until the
 * matching reply type arrives. The requirement list is the state that the steps share: scan sends
 * it, remediate changes its statuses and report sends it again with the changes. LinkClosed is not
 * caught here, so a lost connection ends the run without a verdict.
 */
#include "link.h"
#include "qelshim/shim/codes.h"

namespace {

constexpr int32_t kNoProgress = -1;
// These are the values that the popup's buttons send back. A reply is compared with kYes alone, so
// a different value counts as a refusal.
constexpr int32_t kYes = 1;
constexpr int32_t kNo = 2;

// A requirement's "enforce" and "status".
constexpr int32_t kRequired = 0;
constexpr int32_t kOptional = 1;
constexpr int32_t kMet = 0;
constexpr int32_t kMissing = 1;

constexpr char kServer[] = "policy.example.com";

// Fills in what the status messages have in common. Callers that need Compliant, Description2 or
// Cancellable set them on the returned message before they pass it to tell.
StepStatusMsg statusOf(StepStatus status, std::string text, int32_t step = kNoStep, int32_t progress = kNoProgress) {
    return {.Status = numberOf(status), .StepNumber = step, .Progress = progress, .Description1 = std::move(text)};
}

// What a step returns: null to go on, else why the computer is not compliant.
using Refusal = const char*;

class Assessment {
public:
    explicit Assessment(Link& link) : m_link(link) {}

    void play() {
        // Nothing is sent until the plug-in has introduced itself. Packets of other types that
        // come first are read, printed and dropped by await.
        m_link.await<LocaleInfoMsg>(MSG_US_NEW_CONNECTION);
        m_link.send(MSG_AU_PROFILE_CHANGED, ProfileStatusMsg{{numberOf(ProfileChange::RescanButton)}});
        Refusal refusal = nullptr;
        for (const auto step : {&Assessment::checkCertificate, &Assessment::askPolicy, &Assessment::scan,
                                &Assessment::remediate, &Assessment::report, &Assessment::grantGrace}) {
            // The first refusal wins. Once it is set, the remaining turns keep it and call no
            // step: if askPolicy refuses, then scan, remediate, report and grantGrace do not run.
            refusal = refusal != nullptr ? refusal : (this->*step)();
        }
        // Reached after a refusal as well as after a full run, so popups are closed before the
        // result goes out in both cases.
        m_link.sendBody(MSG_SU_CLOSE_POPUPS, "");
        StepStatusMsg result = statusOf(StepStatus::Done, refusal != nullptr ? "Not compliant" : "Compliant");
        result.Compliant = numberOf(refusal != nullptr ? Compliance::NotCompliant : Compliance::Compliant);
        result.Description2 = refusal != nullptr ? refusal : "Network access allowed";
        tell(result);
    }

private:
    void tell(const StepStatusMsg& status) { m_link.send(MSG_SU_STEP_STATUS, status); }

    // Shows a question with two buttons and blocks until the reply. Values and labels are paired
    // by position, so the label in yes belongs to kYes and must stay first in both lists.
    bool ask(PopupStyle style, const char* text, const char* yes, const char* no) {
        m_link.send(MSG_SU_POPUP, PopupRequestMsg{.Style = numberOf(style),
                                                  .StepNumber = kNoStep,
                                                  .ButtonCount = 2,
                                                  .Text = text,
                                                  .ButtonValues = {kYes, kNo},
                                                  .ButtonLabels = {yes, no}});
        return m_link.await<PopupReplyMsg>(MSG_US_POPUP_REPLY).ButtonValue == kYes;
    }

    Refusal checkCertificate() {
        tell(statusOf(StepStatus::Discovering, "Searching for the policy server"));
        m_link.send(MSG_SU_CERT_REQUEST, CertRequestMsg{.Style = numberOf(CertDialog::Warning),
                                                        .AllowCertImport = 1,
                                                        .ServerName = kServer,
                                                        .CertProblems = {"The certificate's issuer is unknown."}});
        // The policy server is announced only after the user has agreed to connect; a zero here
        // ends the assessment with no further discovery status.
        if (m_link.await<CertReplyMsg>(MSG_US_CERT_REPLY).bConnect == 0) {
            return "The server is not trusted";
        }
        tell(statusOf(StepStatus::PolicyServer, kServer));
        return nullptr;
    }

    Refusal askPolicy() {
        // For this style the popup's text is the address of the policy, not a sentence to display.
        const bool accepted = ask(PopupStyle::UsagePolicy, "https://example.com/acceptable-use", "Accept", "Decline");
        return accepted ? nullptr : "The acceptable-use policy was declined";
    }

    Refusal scan() {
        for (const int32_t percent : {20, 60, 100}) {
            tell(statusOf(StepStatus::Scanning, "Scanning", kNoStep, percent));
        }
        // Both requirements still have the status kMissing here, because remediate has not run
        // yet.
        m_link.send(MSG_SU_RMD_LIST, RequirementListMsg{.TimeLimit = 240, .Items = m_requirements});
        return nullptr;
    }

    Refusal remediate() {
        // The item is taken by reference because its new status must reach m_requirements, which
        // report sends later.
        for (RequirementItem& item : m_requirements) {
            StepStatusMsg waiting = statusOf(StepStatus::NeedsAction, "Action required", item.id);
            waiting.Cancellable = 1;
            tell(waiting);
            // Each requirement consumes one action, so two items need two. StartRemediation
            // followed by Skip leaves item 1 at kMet and item 2 at kMissing, and the step still
            // returns null. An action other than these two, including a number with no enumerator,
            // falls through to the cancelling branch.
            const UserActionCode action{m_link.await<UserActionMsg>(MSG_US_ACTION).Action};
            if (action == UserActionCode::StartRemediation) {
                tell(statusOf(StepStatus::Remediating, "Updating", item.id, 50));
                tell(statusOf(StepStatus::Done, "Updated", item.id));
                item.status = kMet;
            } else if (action == UserActionCode::Skip) {
                tell(statusOf(StepStatus::Skipped, "Skipped", item.id));
            } else {
                // Returns from inside the loop, so later requirements are not offered and the
                // Rechecking status is not sent.
                return "The scan was cancelled";
            }
        }
        tell(statusOf(StepStatus::Rechecking, "Checking again"));
        return nullptr;
    }

    Refusal report() {
        // Sends the same list as scan did, now with the statuses that remediate has set.
        m_link.send(MSG_SU_FULL_POSTURE_LIST, RequirementListMsg{.Items = m_requirements});
        const ProductInfo product{.name = "Example Antivirus",
                                  .version = "12.4",
                                  .feature = "Antivirus",
                                  .def_version = "8812",
                                  .def_date = "2026-12-18"};
        m_link.send(MSG_SU_AVASLIST, ProductListMsg{"4.3.7", {product}});
        const PreferenceItem preference{.ID = "block_untrusted", .Text = "Block untrusted servers"};
        m_link.send(MSG_SU_PREF_LIST, PreferenceListMsg{{preference}});
        return nullptr;
    }

    Refusal grantGrace() {
        tell(statusOf(StepStatus::GracePeriod, "3600"));
        m_link.send(MSG_SU_NOTIFICATION_DATA,
                    NotificationDataMsg{.m_strTitle = "Action is required to retain access",
                                        .m_strDescription = "One step is left",
                                        .m_strDescriptionDetails = "Restart the antivirus within an hour."});
        m_link.sendBody(MSG_SU_NOTIFICATION_WINDOW, "show");
        // The notification window is opened before this question and updated after its reply. The
        // answer is kept in a variable so that the two messages below go out for either button.
        const bool restarted = ask(PopupStyle::Question, "Restart the antivirus now?", "Restart", "Never");
        m_link.sendBody(MSG_SU_NOTIFICATION_WINDOW, "");
        tell(statusOf(StepStatus::GracePeriod, ""));
        return restarted ? nullptr : "The antivirus is not running";
    }

    // Not owned: the link must outlive the assessment, which playAssessment ensures by using a
    // temporary that ends with the call to play.
    Link& m_link;
    std::vector<RequirementItem> m_requirements{
        {.id = 1,
         .enforce = kRequired,
         .status = kMissing,
         .name = "Virus definitions",
         .description = "Install the latest virus definitions."},
        {.id = 2,
         .enforce = kOptional,
         .status = kMissing,
         .name = "Browser update",
         .description = "A newer browser is available."},
    };
};

}  // namespace

void playAssessment(Link& link) {
    Assessment{link}.play();
}
