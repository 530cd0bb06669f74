/*
 * Answers the plug-in's requests for interface texts from a fixed English table. GetString turns
 * the numeric id into a HostText, looks up its literal and copies it into the caller's buffer.
 * When the buffer is absent or too short it reports the size needed instead, so a caller can ask
 * twice: first for the size, then for the text. No state is kept between calls.
 */
#include "english.h"

#include <cstring>

#include "veltrapass/host_text.h"
#include "veltrapass/plugin.h"

namespace {

// A switch without a default, so that the compiler reports a text that is missing.
const char* english(HostText id) {
    // clang-format off
    switch (id) {
    using enum HostText;
    // The cases return string literals, so the pointer stays valid without an owner. A new
    // HostText needs a case here; without one its id ends at the null return below and GetString
    // rejects it.
    case ProductTitle: return "Veltrapass";
    case Unknown: return "Unknown";
    case Help: return "Help";
    case Close: return "Close";
    case NotAvailable: return "Not available";
    case Ok: return "OK";
    case None: return "None";
    case ModuleName: return "System Scan";
    case Details: return "Details";
    case InitialStatus: return "Not started";
    case Starting: return "Starting";
    case StartingDetail: return "Looking for the posture agent";
    case AgentUnavailable: return "The posture agent is unavailable";
    case AgentUnavailableDetail: return "Contact your administrator";
    case InitialSecondStatus: return "Please wait";
    case Compliant: return "Compliant";
    case NotCompliant: return "Not compliant";
    case Assessing: return "Checking";
    case ComplianceUnknown: return "Status unknown";
    case AttentionNeeded: return "Action required";
    case GraceAttentionNeeded: return "Access is about to end";
    case RemediationSummary: return "Scan summary";
    case RemediationDescription: return "Update this computer to get network access";
    case ActiveRequirementTitle: return "Current update";
    case ActiveDescriptionTitle: return "What to do";
    case ActiveDescriptionDetails: return "More information";
    case TimeAllowed: return "Time allowed";
    case TimeRemaining: return "Time remaining";
    case TimeWarning: return "Time is running out";
    case Progress: return "Progress";
    case UpdateDetails: return "Update details";
    case RequiredUpdatesLeft: return "required update(s) left";
    case NoRequiredUpdatesLeft: return "No required updates left";
    case ListDetails: return "All updates";
    case RemediationWaiting: return "An update is waiting for you";
    case Hide: return "Hide";
    case Cancel: return "Cancel";
    case TryAgain: return "Scan Again";
    case Done: return "Done";
    case Start: return "Start";
    case OpenLink: return "Open Link";
    case Skip: return "Skip";
    case SkipAll: return "Skip All";
    case Yes: return "Yes";
    case No: return "No";
    case Quit: return "Quit";
    case Rescan: return "Rescan";
    case SaveReport: return "Save Report";
    case StatusColumn: return "Status";
    case Optional: return "Optional";
    case Required: return "Required";
    case Manual: return "manual";
    case Automatic: return "automatic";
    case NameColumn: return "Update";
    // Requirement states have ids of their own even where the words coincide: RequirementMet reads
    // "Done" like Done, and RequirementRechecking reads "Checking" like Assessing. Changing one
    // text leaves its twin as it was.
    case RequirementMet: return "Done";
    case RequirementRemediating: return "Updating";
    case RequirementNeedsAction: return "Waiting for you";
    case RequirementRechecking: return "Checking";
    case RequirementSkipped: return "Skipped";
    case DescriptionColumn: return "Description";
    case ConfirmCancel: return "Cancel the scan? Network access will be limited.";
    case ConfirmCancelWebAgent: return "Cancel the scan and quit?";
    case WebAgentTitle: return "Veltrapass Web Agent";
    case UntrustedLink: return "The link comes from a server that is not trusted.";
    case ComplianceGroup: return "Compliance";
    case ConnectionGroup: return "Connection";
    case CurrentStatus: return "Current status";
    case OutstandingRequired: return "Required updates left";
    case OutstandingOptional: return "Optional updates left";
    case ModuleVersion: return "Compliance module";
    case PolicyServer: return "Policy server";
    case LastCheck: return "Last scan";
    case UsagePolicy: return "Acceptable-use policy";
    case UsagePolicyAccepted: return "Accepted";
    case UsagePolicyDeclined: return "Declined";
    case UsagePolicyUnanswered: return "Not answered";
    case ProductNameColumn: return "Product";
    case ProductTypeColumn: return "Type";
    case ProductVersionColumn: return "Version";
    case DefinitionVersionColumn: return "Definitions";
    case DefinitionDateColumn: return "Date";
    case ReportNameColumn: return "Check";
    case ReportStatusColumn: return "Result";
    case ReportKindColumn: return "Kind";
    }
    // clang-format on
    return nullptr;
}

}  // namespace

int32_t EnglishStrings::GetString(uint32_t id, char* buffer, uint32_t* size) {
    // The id comes from the caller as a plain number and may match no enumerator. The switch then
    // selects nothing and english returns null.
    const char* const text = english(HostText{id});
    if (text == nullptr) {
        // The buffer and *size are left untouched here, unlike in the case of a short buffer.
        return kResultInvalidArgument;
    }
    // The size includes the terminating zero: "OK" needs 3 bytes.
    const auto needed = static_cast<uint32_t>(std::strlen(text) + 1);
    // A null buffer is a valid way to ask for the size, and *size is then not read, only written.
    // Otherwise *size must hold the capacity on entry, so size itself must point to a variable in
    // both cases. For "Close" with a capacity of 5, needed is 6: *size becomes 6, the buffer keeps
    // its content and the caller can retry.
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        return kBufferTooSmall;
    }
    // Copies the terminator along with the text. On success *size keeps the capacity that the
    // caller passed in, not the length of the text.
    std::memcpy(buffer, text, needed);
    return kResultOk;
}
