// The parameters of the posture configuration. Most are the agent's; the plug-in only knows their defaults.
#pragma once

#include <cstdint>

namespace config {

enum ParamId : int32_t {
    kVlanDetectInterval = 0,
    kPingArp = 1,
    kPingMaxTimeout = 2,
    kSignatureCheck = 3,
    kDiscoveryHost = 4,
    kLogFileSize = 5,
    kLogTrace = 6,
    kServerNameRules = 7,
    kOperateOnNonDot1XWireless = 8,
    kStealthMode = 9,
    kStealthWithNotification = 10,
    kEnableRescanButton = 11,
    kCallHomeList = 12,
    kVeskCount = 13,
    kBackOffTimerLimit = 14,
    kPeriodicProbing = 15,
    kPublicKey = 16,
    kDisableUAC = 17,
    kASMode = 18,
    kWarningTimer = 19,
    kGracePeriodStartTitle = 20,
    kGracePeriodStartDescription = 21,
    kGracePeriodStartDescriptionDetails = 22,
    kGracePeriodStartButtonText = 23,
    kGracePeriodStartButtonLink = 24,
    kNonCompliantTitle = 25,
    kNonCompliantDescription = 26,
    kNonCompliantDescriptionDetails = 27,
    kNonCompliantButtonText = 28,
    kNonCompliantButtonLink = 29,
    kRetransmissionDelay = 30,
    kRetransmissionLimit = 31,
    kParallelCheckOptimization = 32,
    kInterClusterPSNHandoverProbeInterval = 33,
    kInterClusterPSNHandoverProbeIP = 34,
    kIntraClusterPSNHandoverDetection = 35,
    kDiscoveryOptimization = 36,
    kStateSyncProbeInterval = 37,
    kStateSyncProbeList = 38,
};

}  // namespace config

// For the reader's information: either query answers for either kind.
enum class CfgParamType : uint32_t { Numeric, String };

struct ConfigParamDef {
    uint32_t id;
    CfgParamType type;
    const char* name;  // Of the element in the file.
    const char* defaultText;
    const char* description;
};

// Not in the order of the ids.
inline constexpr ConfigParamDef ConfigParamTable[] = {
    {config::kVlanDetectInterval, CfgParamType::Numeric, "VlanDetectInterval", "0",
     "Timer setting for VLAN Change Documention"},
    {config::kPingArp, CfgParamType::Numeric, "PingArp", "0", ""},
    {config::kPingMaxTimeout, CfgParamType::Numeric, "PingMaxTimeout", "1", ""},
    {config::kSignatureCheck, CfgParamType::Numeric, "SignatureCheck", "0", "Digital Signature Checking"},
    {config::kLogFileSize, CfgParamType::Numeric, "LogFileSize", "5", "Size in MB that the logs will use"},
    {config::kLogTrace, CfgParamType::Numeric, "LogTrace", "0", ""},
    {config::kDiscoveryHost, CfgParamType::String, "DiscoveryHost", "", ""},
    {config::kServerNameRules, CfgParamType::String, "ServerNameRules", "",
     "Comma separated list of accepted server names"},
    {config::kOperateOnNonDot1XWireless, CfgParamType::Numeric, "OperateOnNonDot1XWireless", "0",
     "Operate on non-dot1x wireless"},
    {config::kStealthMode, CfgParamType::Numeric, "StealthMode", "0", "Operate Veltrapass Zem Posture in stealth mode"},
    {config::kStealthWithNotification, CfgParamType::Numeric, "StealthWithNotification", "0",
     "Enables notification in stealth mode"},
    {config::kEnableRescanButton, CfgParamType::Numeric, "EnableRescanButton", "0",
     "Enable/Disable ReScan button on Tile"},
    {config::kCallHomeList, CfgParamType::String, "CallHomeList", "", ""},
    {config::kVeskCount, CfgParamType::Numeric, "VeskCount", "3", "Automatic Vesk bundle count"},
    {config::kBackOffTimerLimit, CfgParamType::Numeric, "BackOffTimerLimit", "30", "Backoff timer limit for discovery"},
    {config::kPeriodicProbing, CfgParamType::Numeric, "PeriodicProbing", "3",
     "Interval between periodic discovery probes. To stop periodic probing, set this value to 0"},
    {config::kPublicKey, CfgParamType::String, "PublicKey", "", "Zem Server Public Key"},
    {config::kDisableUAC, CfgParamType::Numeric, "DisableUAC", "0",
     "Disabling UAC process to be invoked for Admin users"},
    {config::kASMode, CfgParamType::Numeric, "ASMode", "3", "Value decides the AS mode in zemposture"},
    {config::kWarningTimer, CfgParamType::Numeric, "WarningTimer", "0", "Warning timer for grace period"},
    {config::kGracePeriodStartTitle, CfgParamType::String, "GracePeriodStartTitle",
     "Action is required to retain access", "Grace period start title in notification window"},
    {config::kGracePeriodStartDescription, CfgParamType::String, "GracePeriodStartDescription",
     "Your computer requires updates to retain network access.",
     "Grace period start description title in notification window"},
    {config::kGracePeriodStartDescriptionDetails, CfgParamType::String, "GracePeriodStartDescriptionDetails",
     "Your endpoint is not compliant but will have full network access for a limited time. You must fix the identified "
     "problem and then click Scan Again to retain network access.",
     "Grace period description detail in notification window"},
    {config::kGracePeriodStartButtonText, CfgParamType::String, "GracePeriodStartButtonText", "",
     "Grace period button label in notification window"},
    {config::kGracePeriodStartButtonLink, CfgParamType::String, "GracePeriodStartButtonLink", "",
     "Grace period button hyperlink in notification window"},
    {config::kNonCompliantTitle, CfgParamType::String, "NonCompliantTitle", "",
     "Title in non-compliant notification window"},
    {config::kNonCompliantDescription, CfgParamType::String, "NonCompliantDescription", "",
     "Description title in non-compliant notification window"},
    {config::kNonCompliantDescriptionDetails, CfgParamType::String, "NonCompliantDescriptionDetails", "",
     "Description detail in non-compliant notification window"},
    {config::kNonCompliantButtonText, CfgParamType::String, "NonCompliantButtonText", "",
     "Button label in non-compliant notification window"},
    {config::kNonCompliantButtonLink, CfgParamType::String, "NonCompliantButtonLink", "",
     "Button hyperlink in non-compliant notification window"},
    {config::kRetransmissionDelay, CfgParamType::Numeric, "RetransmissionDelay", "60",
     "Interval to wait before retransmitting a request"},
    {config::kRetransmissionLimit, CfgParamType::Numeric, "RetransmissionLimit", "4",
     "Number of retries for a request"},
    {config::kParallelCheckOptimization, CfgParamType::Numeric, "ParallelCheckOptimization", "1",
     "Enable/Disable parallel posture checks"},
    {config::kInterClusterPSNHandoverProbeInterval, CfgParamType::Numeric, "InterClusterPSNHandoverProbeInterval", "0",
     "Set the Periodic Probe Interval to detect an inter-PSN handover in seconds"},
    {config::kInterClusterPSNHandoverProbeIP, CfgParamType::String, "InterClusterPSNHandoverProbeIP", "",
     "IP to target the Periodic Probes to"},
    {config::kIntraClusterPSNHandoverDetection, CfgParamType::Numeric, "IntraClusterPSNHandoverDetection", "0",
     "Enable/Disable Intra Cluster PSN Handover"},
    {config::kDiscoveryOptimization, CfgParamType::Numeric, "DiscoveryOptimization", "1",
     "Enable/Disable discovery optimization"},
    {config::kStateSyncProbeInterval, CfgParamType::Numeric, "StateSyncProbeInterval", "0",
     "Interval delay after which probes to be sent to PSN's"},
    {config::kStateSyncProbeList, CfgParamType::String, "StateSyncProbeList", "",
     "List of PSN's to target the State Synch Periodic Probes"},
};
