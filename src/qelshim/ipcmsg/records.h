// The records that the plug-in and the agent exchange. Tags, types and the order of the fields are the
// wire format. Strings are bytes, normally UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qelshim/ipcmsg/codec.h"

// ---- Elements of lists

struct RequirementItem {
    int32_t id = 0;
    int32_t enforce = 0;
    int32_t manual = 0;
    int32_t status = 0;
    std::string name{};
    std::string description{};
    std::string m_strPreRemMsg{};
    int32_t isDynamic = 0;
    int32_t isRemdReq = 0;
    IPC_RECORD(0x4C, id, enforce, manual, status, name, description, m_strPreRemMsg, isDynamic, isRemdReq)
};

struct ProductInfo {
    std::string id{};
    std::string name{};
    std::string version{};
    std::string m_strVendorName{};
    std::string m_strVendorId{};
    std::string feature{};
    std::string def_version{};
    std::string def_date{};
    IPC_RECORD(0x4D, id, name, version, m_strVendorName, m_strVendorId, feature, def_version, def_date)
};

struct PreferenceItem {
    int32_t Type = 0;
    std::string ID{};
    std::string Text{};
    int32_t Checked = 0;
    int32_t Disabled = 0;
    IPC_RECORD(0x50, Type, ID, Text, Checked, Disabled)
};

// ---- From the agent

// MSG_SU_STEP_STATUS
struct StepStatusMsg {
    int32_t Status = 0;
    int32_t Compliant = 0;
    int32_t RemStatus = 0;
    int32_t Phase = 0;
    int32_t StepNumber = 0;
    int32_t Progress = 0;
    int32_t Attention = 0;
    int32_t Cancellable = 0;
    int32_t Restartable = 0;
    int32_t ErrorMessage = 0;
    std::string Description1{};
    std::string Description2{};
    IPC_RECORD(0x48, Status, Compliant, RemStatus, Phase, StepNumber, Progress, Attention, Cancellable, Restartable,
               ErrorMessage, Description1, Description2)
};

// MSG_SU_POPUP
struct PopupRequestMsg {
    int32_t Style = 0;
    int32_t StepNumber = 0;
    uint32_t DefaultButton = 0;
    uint32_t ButtonCount = 0;
    std::string Text{};
    std::vector<int32_t> ButtonValues{};
    std::vector<std::string> ButtonLabels{};
    IPC_RECORD(0x49, Style, StepNumber, DefaultButton, ButtonCount, Text, ButtonValues, ButtonLabels)
};

// MSG_SU_CERT_REQUEST
struct CertRequestMsg {
    int32_t Style = 0;
    int32_t AllowCertImport = 0;
    std::string ServerName{};
    std::string Destination{};
    std::vector<std::string> CertProblems{};
    IPC_RECORD(0x4A, Style, AllowCertImport, ServerName, Destination, CertProblems)
};

// MSG_SU_AVASLIST
struct ProductListMsg {
    std::string vorlane_sdk_version{};
    std::vector<ProductInfo> products{};
    IPC_RECORD(0x4F, vorlane_sdk_version, products)
};

// MSG_SU_PREF_LIST
struct PreferenceListMsg {
    std::vector<PreferenceItem> PreferenceVector{};
    IPC_RECORD(0x51, PreferenceVector)
};

// MSG_SU_RMD_LIST and MSG_SU_FULL_POSTURE_LIST
struct RequirementListMsg {
    int32_t TimeLimit = 0;
    int32_t NagOption = 0;
    std::string DomainTag{};
    std::vector<RequirementItem> Items{};
    IPC_RECORD(0x53, TimeLimit, NagOption, DomainTag, Items)
};

// MSG_AU_PROFILE_CHANGED
struct ProfileStatusMsg {
    std::vector<int32_t> profileStatus{};
    IPC_RECORD(0x5B, profileStatus)
};

// MSG_SU_NOTIFICATION_DATA
struct NotificationDataMsg {
    std::string m_strTitle{};
    std::string m_strDescription{};
    std::string m_strDescriptionDetails{};
    std::string m_strButtonText{};
    std::string m_strButtonLink{};
    bool m_bServertrusted = false;
    IPC_RECORD(0x5E, m_strTitle, m_strDescription, m_strDescriptionDetails, m_strButtonText, m_strButtonLink,
               m_bServertrusted)
};

// ---- To the agent

// MSG_US_ACTION
struct UserActionMsg {
    int32_t Action = 0;
    int32_t StepNumber = 0;
    IPC_RECORD(0x54, Action, StepNumber)
};

// MSG_US_POPUP_REPLY
struct PopupReplyMsg {
    int32_t ButtonValue = 0;
    int32_t StepNumber = 0;
    std::string String{};
    IPC_RECORD(0x55, ButtonValue, StepNumber, String)
};

// MSG_US_CERT_REPLY
struct CertReplyMsg {
    int32_t type = 0;
    int32_t bConnect = 0;
    int32_t bImportCert = 0;
    int32_t bUnblock = 0;
    IPC_RECORD(0x56, type, bConnect, bImportCert, bUnblock)
};

// MSG_US_PREFERENCE_ACTION
struct PreferenceActionMsg {
    std::string ID{};
    int32_t Checked = 0;
    IPC_RECORD(0x57, ID, Checked)
};

// MSG_US_NEW_CONNECTION
struct LocaleInfoMsg {
    std::string m_strLocale{};
    IPC_RECORD(0x5C, m_strLocale)
};
