#include "qelshim/ipcmsg/message_types.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

TEST(MessageTypes, EveryCodeOfTheProtocolHasItsName) {
    const struct {
        uint32_t code;
        const char* name;
    } table[] = {
        {0x00000000, "MSG_INVALID_TYPE"},
        {0x04090068, "MSG_SU_CERT_REQUEST"},
        {0x04092064, "MSG_SU_STEP_STATUS"},
        {0x04092065, "MSG_SU_RMD_LIST"},
        {0x04092066, "MSG_SU_POPUP"},
        {0x04092067, "MSG_SU_AVASLIST"},
        {0x04092069, "MSG_SU_PREF_LIST"},
        {0x0409206A, "MSG_SU_FULL_POSTURE_LIST"},
        {0x0409206B, "MSG_SU_NOTIFICATION_WINDOW"},
        {0x0409206C, "MSG_SU_NOTIFICATION_DATA"},
        {0x0409206D, "MSG_SU_CLOSE_POPUPS"},
        {0x040B0001, "MSG_AU_PROFILE_CHANGED"},
        {0x050B0001, "MSG_AM_UPDATE_PHONEHOME_DATA"},
        {0x050B0002, "MSG_AM_FINISH_PHONEHOME_DATA"},
        {0x07070001, "MSG_PP_CHECK_IF_NOT_ELEVATED"},
        {0x07070002, "MSG_PP_CHECK_UPDATE"},
        {0x07070003, "MSG_PP_CHECK_DONE"},
        {0x07071001, "MSG_EP_READY"},
        {0x07071002, "MSG_EP_CHK_UPDATE"},
        {0x07071003, "MSG_EP_RMD_UPDATE"},
        {0x07090005, "MSG_SP_HTTP_CERT_RESPONSE"},
        {0x07090006, "MSG_SP_DOWNLOADER_PLUGIN_CALLBACK"},
        {0x07091002, "MSG_SP_INVOKE_DOWNLOADER_PLUGIN"},
        {0x07091003, "MSG_SP_DOWNLOADER_COMPLETE_FILE_DOWNLOAD"},
        {0x07091004, "MSG_SP_DOWNLOADER_UNLOAD"},
        {0x07092001, "MSG_SP_START_CHK"},
        {0x07092002, "MSG_SP_CANCEL"},
        {0x07092003, "MSG_SP_RMD"},
        {0x07092004, "MSG_SP_START_AUDIT"},
        {0x07092005, "MSG_SP_AV_QUERY_INFO"},
        {0x07092006, "MSG_SP_RECYCLE_POSTURE"},
        {0x07092007, "MSG_SP_START_DYN_CHK"},
        {0x07092008, "MSG_SP_START_DYN_LSN"},
        {0x07092009, "MSG_SP_START_MONITOR"},
        {0x0709200A, "MSG_SP_HTTP_REQUEST"},
        {0x0709200B, "MSG_SP_SEND_REMED_PH_DATA"},
        {0x070A2001, "MSG_NP_HTTP_RESPONSE"},
        {0x070A2002, "MSG_NP_HTTP_CERT_REQUEST"},
        {0x07170001, "MSG_PE_CHK"},
        {0x07170002, "MSG_PE_RMD"},
        {0x09040066, "MSG_US_CERT_REPLY"},
        {0x09040067, "MSG_US_NEW_CONNECTION"},
        {0x09040068, "MSG_US_PREFERENCE_ACTION"},
        {0x09070004, "MSG_PS_HTTP_RESPONSE"},
        {0x09070005, "MSG_PS_HTTP_CERT_REQUEST"},
        {0x09070008, "MSG_PS_READY"},
        {0x090A0003, "MSG_NS_INTERFACE_CHANGE"},
        {0x090B0001, "MSG_AS_IPCONFIG_RESP"},
        {0x09170002, "MSG_PS_INVOKE_DOWNLOADER_PLUGIN_COMPLETE"},
        {0x09170003, "MSG_PS_DOWNLOADER_PLUGIN_CALLBACK"},
        {0x09190001, "MSG_SS_DOWNLOADER_PLUGIN_CALLBACK"},
        {0x09192001, "MSG_SS_POSTURE_EXIT"},
        {0x091A1001, "MSG_NS_SWISS_NEW_SESSION"},
        {0x091A100B, "MSG_NS_SWISS_SEARCHING"},
        {0x091C0001, "MSG_HS_S_TIMER"},
        {0x09240064, "MSG_US_POPUP_REPLY"},
        {0x09240065, "MSG_US_ACTION"},
        {0x09270001, "MSG_PS_ERROR"},
        {0x09270002, "MSG_PS_CHK_UPDATE"},
        {0x09270003, "MSG_PS_CHK_DONE"},
        {0x09270004, "MSG_PS_RMD_UPDATE"},
        {0x09270005, "MSG_PS_RMD_DONE"},
        {0x09270006, "MSG_PS_ADT_UPDATE"},
        {0x09270007, "MSG_PS_ADT_DONE"},
        {0x09270009, "MSG_PS_AV_QUERY_INFO"},
        {0x0927000A, "MSG_PS_MONITOR_DONE"},
        {0x09291001, "MSG_SS_NEW_SESSION"},
        {0x092A0003, "MSG_NS_IPCONFIG_RESP"},
        {0x092A2001, "MSG_NS_HTTP_RESPONSE"},
        {0x092A2002, "MSG_NS_HTTP_CERT_REQUEST"},
        {0x092C0001, "MSG_HS_P_TIMER"},
        {0x0A092001, "MSG_SN_IPCONFIG_REQ"},
        {0x0A270001, "MSG_PN_HTTP_REQUEST"},
        {0x0A270002, "MSG_PN_HTTP_CERT_RESPONSE"},
        {0x0A290001, "MSG_SN_HTTP_REQUEST"},
        {0x0A290002, "MSG_SN_HTTP_CERT_RESPONSE"},
        {0x0A290003, "MSG_SN_CLEAR_CERTIFICATES"},
        {0x0A290004, "MSG_SN_RESET_KEEPMESAFE"},
        {0x0A492001, "MSG_SN_NW_STATUS"},
        {0x0A493001, "MSG_NS_SWIFT_RESTART_SEARCH"},
        {0x0A570065, "MSG_PN_STOP_PERIODIC_PROBE"},
        {0x0A590064, "MSG_SN_START_PERIODIC_PROBE"},
        {0x0B070001, "MSG_PA_START_POSTURE_ELEVATED"},
        {0x0B070002, "MSG_PA_STOP_POSTURE_ELEVATED"},
        {0x0B070003, "MSG_PA_COPY_PHONEHOME_DATA"},
        {0x0B090001, "MSG_SA_IPCONFIG_REQ"},
        {0x0B0B0004, "MSG_PP_IPC_DISCONNECTED"},
        {0x0B0B0005, "MSG_PP_IPC_CONNECTED"},
        {0x0C091001, "MSG_SH_S_SETUP_TIMER"},
        {0x0C091002, "MSG_SH_S_DEL_TIMER"},
        {0x0C092001, "MSG_SH_P_SETUP_TIMER"},
        {0x0C092002, "MSG_SH_P_DEL_TIMER"},
        {0x0E070001, "MSG_PC_START_POSTURE_ELEVATED"},
        {0x0E070002, "MSG_PC_STOP_POSTURE_ELEVATED"},
    };
    static_assert(std::size(table) == 94);
    for (const auto& [code, name] : table) {
        EXPECT_STREQ(GetMsgTypeName(code), name) << std::hex << code;
    }
}

TEST(MessageTypes, ANameNeedsTheWholeCodeWhileAModuleNeedsOnlyItsBits) {
    const struct {
        uint32_t code;
        const char* name;
        int32_t destination;
        int32_t source;
    } cases[] = {
        {0x00000000, "MSG_INVALID_TYPE", -1, -1},
        {0x04092064, "MSG_SU_STEP_STATUS", 0x04000000, 0x00090000},
        {0x09240065, "MSG_US_ACTION", 0x09000000, 0x00040000},
        {0x0E070001, "MSG_PC_START_POSTURE_ELEVATED", 0x0E000000, 0x00070000},
        {0x04092068, "Undefined message type", 0x04000000, 0x00090000},
        {0x09270008, "Undefined message type", 0x09000000, 0x00070000},
        {0x14090068, "Undefined message type", 0x04000000, 0x00090000},
        {0x0F0E0000, "Undefined message type", -1, 0x000E0000},
        {0x010F0000, "Undefined message type", 0x01000000, -1},
    };
    for (const auto& [code, name, destination, source] : cases) {
        SCOPED_TRACE(code);
        EXPECT_STREQ(GetMsgTypeName(code), name);
        EXPECT_EQ(GetMsgDestModule(code), destination);
        EXPECT_EQ(GetMsgSrcModule(code), source);
    }
}

}  // namespace
