// The numbers that the agent and the shim agree on. Those from the agent may hold any value.
#pragma once

#include <cstdint>

// A step is the id of the requirement that is being remediated.
inline constexpr int32_t kNoStep = -1;

enum class StepStatus : int32_t {
    Idle = 0,
    NeedsAction = 1,
    Remediating = 2,
    Rechecking = 3,
    Done = 4,
    Scanning = 5,
    Inactive = 6,
    Error = 7,
    Discovering = 8,
    Skipped = 9,
    TimeWarning = 10,
    TimeCritical = 11,
    PolicyServer = 12,
    ModuleVersion = 13,
    LastCheck = 14,
    GracePeriod = 16,
    GraceAttention = 17,
};

enum class Compliance : int32_t { Pending = 0, NotCompliant = 1, Compliant = 2, NotAssessed = 3 };

// Of the remediation's own status only one value matters here.
enum class RemediationStatus : int32_t { RequiredDone = 2 };

// In these phases the endpoint is watched after an assessment that it has passed.
enum class AssessmentPhase : int32_t { Reassessing = 2, Monitoring = 3 };

enum class PopupStyle : int32_t {
    Question = 0,
    Instruction = 1,
    Information = 2,
    Warning = 3,
    Error = 4,
    Choice = 5,
    UsagePolicy = 6,
    SaveAs = 7,
    PathLaunch = 8,
    Notification = 9,
    RemediationWindow = 11,
    CancelConfirmation = 12,
    PlainCustom = 13,
};

// The style of a certificate request, and the type of its reply.
enum class CertDialog : int32_t { Blocked = 0, Warning = 1 };

enum class PreferenceType : int32_t { CheckBox = 0 };

enum class ProfileChange : int32_t { Layout = 9, RescanButton = 11 };

enum class UserActionCode : int32_t {
    StartRemediation = 1,
    Done = 2,
    Cancel = 3,
    Skip = 5,
    SkipAll = 6,
    TryAgain = 7,
    Retry = 8,
    Rescan = 11,
    SaveReport = 12,
    Quit = 13,
    Close = 14,
};

template <typename Code>
constexpr int32_t numberOf(Code code) {
    return static_cast<int32_t>(code);
}
