#include "qelshim/ipcmsg/message_types.h"

#include <gtest/gtest.h>

namespace {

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
