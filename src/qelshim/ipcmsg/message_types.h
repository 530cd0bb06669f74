// The type codes in the packets of the agent protocol. Bits 24-27 of a code are the module that it goes
// to and bits 16-19 the one that it comes from. The plug-in is module 4, the "U" of the names; the other
// codes travel between the agent's own modules and are only named here.
#pragma once

#include <cstdint>

#define IPC_MESSAGE_TYPES(X)                                \
    X(MSG_INVALID_TYPE, 0x00000000)                         \
    X(MSG_SU_CERT_REQUEST, 0x04090068)                      \
    X(MSG_SU_STEP_STATUS, 0x04092064)                       \
    X(MSG_SU_RMD_LIST, 0x04092065)                          \
    X(MSG_SU_POPUP, 0x04092066)                             \
    X(MSG_SU_AVASLIST, 0x04092067)                          \
    X(MSG_SU_PREF_LIST, 0x04092069)                         \
    X(MSG_SU_FULL_POSTURE_LIST, 0x0409206A)                 \
    X(MSG_SU_NOTIFICATION_WINDOW, 0x0409206B)               \
    X(MSG_SU_NOTIFICATION_DATA, 0x0409206C)                 \
    X(MSG_SU_CLOSE_POPUPS, 0x0409206D)                      \
    X(MSG_AU_PROFILE_CHANGED, 0x040B0001)                   \
    X(MSG_AM_UPDATE_PHONEHOME_DATA, 0x050B0001)             \
    X(MSG_AM_FINISH_PHONEHOME_DATA, 0x050B0002)             \
    X(MSG_PP_CHECK_IF_NOT_ELEVATED, 0x07070001)             \
    X(MSG_PP_CHECK_UPDATE, 0x07070002)                      \
    X(MSG_PP_CHECK_DONE, 0x07070003)                        \
    X(MSG_EP_READY, 0x07071001)                             \
    X(MSG_EP_CHK_UPDATE, 0x07071002)                        \
    X(MSG_EP_RMD_UPDATE, 0x07071003)                        \
    X(MSG_SP_HTTP_CERT_RESPONSE, 0x07090005)                \
    X(MSG_SP_DOWNLOADER_PLUGIN_CALLBACK, 0x07090006)        \
    X(MSG_SP_INVOKE_DOWNLOADER_PLUGIN, 0x07091002)          \
    X(MSG_SP_DOWNLOADER_COMPLETE_FILE_DOWNLOAD, 0x07091003) \
    X(MSG_SP_DOWNLOADER_UNLOAD, 0x07091004)                 \
    X(MSG_SP_START_CHK, 0x07092001)                         \
    X(MSG_SP_CANCEL, 0x07092002)                            \
    X(MSG_SP_RMD, 0x07092003)                               \
    X(MSG_SP_START_AUDIT, 0x07092004)                       \
    X(MSG_SP_AV_QUERY_INFO, 0x07092005)                     \
    X(MSG_SP_RECYCLE_POSTURE, 0x07092006)                   \
    X(MSG_SP_START_DYN_CHK, 0x07092007)                     \
    X(MSG_SP_START_DYN_LSN, 0x07092008)                     \
    X(MSG_SP_START_MONITOR, 0x07092009)                     \
    X(MSG_SP_HTTP_REQUEST, 0x0709200A)                      \
    X(MSG_SP_SEND_REMED_PH_DATA, 0x0709200B)                \
    X(MSG_NP_HTTP_RESPONSE, 0x070A2001)                     \
    X(MSG_NP_HTTP_CERT_REQUEST, 0x070A2002)                 \
    X(MSG_PE_CHK, 0x07170001)                               \
    X(MSG_PE_RMD, 0x07170002)                               \
    X(MSG_US_CERT_REPLY, 0x09040066)                        \
    X(MSG_US_NEW_CONNECTION, 0x09040067)                    \
    X(MSG_US_PREFERENCE_ACTION, 0x09040068)                 \
    X(MSG_PS_HTTP_RESPONSE, 0x09070004)                     \
    X(MSG_PS_HTTP_CERT_REQUEST, 0x09070005)                 \
    X(MSG_PS_READY, 0x09070008)                             \
    X(MSG_NS_INTERFACE_CHANGE, 0x090A0003)                  \
    X(MSG_AS_IPCONFIG_RESP, 0x090B0001)                     \
    X(MSG_PS_INVOKE_DOWNLOADER_PLUGIN_COMPLETE, 0x09170002) \
    X(MSG_PS_DOWNLOADER_PLUGIN_CALLBACK, 0x09170003)        \
    X(MSG_SS_DOWNLOADER_PLUGIN_CALLBACK, 0x09190001)        \
    X(MSG_SS_POSTURE_EXIT, 0x09192001)                      \
    X(MSG_NS_SWISS_NEW_SESSION, 0x091A1001)                 \
    X(MSG_NS_SWISS_SEARCHING, 0x091A100B)                   \
    X(MSG_HS_S_TIMER, 0x091C0001)                           \
    X(MSG_US_POPUP_REPLY, 0x09240064)                       \
    X(MSG_US_ACTION, 0x09240065)                            \
    X(MSG_PS_ERROR, 0x09270001)                             \
    X(MSG_PS_CHK_UPDATE, 0x09270002)                        \
    X(MSG_PS_CHK_DONE, 0x09270003)                          \
    X(MSG_PS_RMD_UPDATE, 0x09270004)                        \
    X(MSG_PS_RMD_DONE, 0x09270005)                          \
    X(MSG_PS_ADT_UPDATE, 0x09270006)                        \
    X(MSG_PS_ADT_DONE, 0x09270007)                          \
    X(MSG_PS_AV_QUERY_INFO, 0x09270009)                     \
    X(MSG_PS_MONITOR_DONE, 0x0927000A)                      \
    X(MSG_SS_NEW_SESSION, 0x09291001)                       \
    X(MSG_NS_IPCONFIG_RESP, 0x092A0003)                     \
    X(MSG_NS_HTTP_RESPONSE, 0x092A2001)                     \
    X(MSG_NS_HTTP_CERT_REQUEST, 0x092A2002)                 \
    X(MSG_HS_P_TIMER, 0x092C0001)                           \
    X(MSG_SN_IPCONFIG_REQ, 0x0A092001)                      \
    X(MSG_PN_HTTP_REQUEST, 0x0A270001)                      \
    X(MSG_PN_HTTP_CERT_RESPONSE, 0x0A270002)                \
    X(MSG_SN_HTTP_REQUEST, 0x0A290001)                      \
    X(MSG_SN_HTTP_CERT_RESPONSE, 0x0A290002)                \
    X(MSG_SN_CLEAR_CERTIFICATES, 0x0A290003)                \
    X(MSG_SN_RESET_KEEPMESAFE, 0x0A290004)                  \
    X(MSG_SN_NW_STATUS, 0x0A492001)                         \
    X(MSG_NS_SWIFT_RESTART_SEARCH, 0x0A493001)              \
    X(MSG_PN_STOP_PERIODIC_PROBE, 0x0A570065)               \
    X(MSG_SN_START_PERIODIC_PROBE, 0x0A590064)              \
    X(MSG_PA_START_POSTURE_ELEVATED, 0x0B070001)            \
    X(MSG_PA_STOP_POSTURE_ELEVATED, 0x0B070002)             \
    X(MSG_PA_COPY_PHONEHOME_DATA, 0x0B070003)               \
    X(MSG_SA_IPCONFIG_REQ, 0x0B090001)                      \
    X(MSG_PP_IPC_DISCONNECTED, 0x0B0B0004)                  \
    X(MSG_PP_IPC_CONNECTED, 0x0B0B0005)                     \
    X(MSG_SH_S_SETUP_TIMER, 0x0C091001)                     \
    X(MSG_SH_S_DEL_TIMER, 0x0C091002)                       \
    X(MSG_SH_P_SETUP_TIMER, 0x0C092001)                     \
    X(MSG_SH_P_DEL_TIMER, 0x0C092002)                       \
    X(MSG_PC_START_POSTURE_ELEVATED, 0x0E070001)            \
    X(MSG_PC_STOP_POSTURE_ELEVATED, 0x0E070002)

enum IpcMessageType : uint32_t {
#define IPC_ENUMERATOR(name, code) name = code,
    IPC_MESSAGE_TYPES(IPC_ENUMERATOR)
#undef IPC_ENUMERATOR
};

// Texts that the agent's modules exchange; the plug-in reads none of them.
inline constexpr char kPreEmptElevation[] = "pre_empt_elevation";
inline constexpr char kSoftReset[] = "soft_reset";
inline constexpr char kTerminate[] = "terminate";

inline constexpr int32_t kNoMsgModule = -1;

// The module's bits, left in their place; kNoMsgModule unless they hold a number from 1 to 14.
int32_t GetMsgDestModule(uint32_t code);
int32_t GetMsgSrcModule(uint32_t code);

// A static text for every code, known or not.
const char* GetMsgTypeName(uint32_t code);
