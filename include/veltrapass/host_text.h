// The numbered strings that the plug-in asks of HostStringTable. It has no texts of its own to show.
#pragma once

#include <cstdint>

enum class HostText : uint32_t {
    // Words that the whole host shares.
    ProductTitle = 5,
    Unknown = 33,
    Help = 39,
    Close = 120,
    NotAvailable = 171,
    Ok = 285,
    None = 365,

    // The status tile and the tray.
    ModuleName = 403,
    Details = 404,
    InitialStatus = 405,
    Starting = 443,
    StartingDetail = 444,
    AgentUnavailable = 445,
    AgentUnavailableDetail = 446,
    InitialSecondStatus = 447,
    Compliant = 455,
    NotCompliant = 456,
    Assessing = 457,
    ComplianceUnknown = 458,
    AttentionNeeded = 482,
    GraceAttentionNeeded = 484,

    // The remediation window.
    RemediationSummary = 407,
    RemediationDescription = 408,
    ActiveRequirementTitle = 409,
    ActiveDescriptionTitle = 410,
    ActiveDescriptionDetails = 411,
    TimeAllowed = 412,
    TimeRemaining = 413,
    TimeWarning = 414,
    Progress = 415,
    UpdateDetails = 420,
    RequiredUpdatesLeft = 421,  // Follows a number.
    NoRequiredUpdatesLeft = 422,
    ListDetails = 423,
    RemediationWaiting = 483,

    // Buttons.
    Hide = 425,
    Cancel = 426,
    TryAgain = 427,
    Done = 428,
    Start = 434,
    OpenLink = 435,
    Skip = 436,
    SkipAll = 437,
    Yes = 453,
    No = 454,
    Quit = 485,
    Rescan = 486,
    SaveReport = 487,

    // The list of requirements.
    StatusColumn = 418,
    Optional = 430,
    Required = 431,
    Manual = 432,
    Automatic = 433,
    NameColumn = 438,
    RequirementMet = 439,
    RequirementRemediating = 440,
    RequirementNeedsAction = 441,
    RequirementRechecking = 442,
    RequirementSkipped = 448,
    DescriptionColumn = 596,

    // Popups.
    ConfirmCancel = 451,
    ConfirmCancelWebAgent = 452,
    WebAgentTitle = 488,
    UntrustedLink = 595,

    // The statistics.
    ComplianceGroup = 459,
    ConnectionGroup = 460,
    CurrentStatus = 461,
    OutstandingRequired = 462,
    OutstandingOptional = 463,
    ModuleVersion = 464,
    PolicyServer = 465,
    LastCheck = 466,
    UsagePolicy = 476,
    UsagePolicyAccepted = 479,
    UsagePolicyDeclined = 480,
    UsagePolicyUnanswered = 481,

    // The columns of the product list and of the report.
    ProductNameColumn = 467,
    ProductTypeColumn = 468,
    ProductVersionColumn = 470,
    DefinitionVersionColumn = 471,
    DefinitionDateColumn = 472,
    ReportNameColumn = 474,
    ReportStatusColumn = 264,
    ReportKindColumn = 475,
};
