#include "qelshim/ipcmsg/codec.h"

#include <gtest/gtest.h>

#include "qelshim/ipcmsg/agent_records.h"
#include "support/bytes.h"
#include "support/print_record.h"

namespace {

using namespace std::string_literals;
using namespace IpcMessageCodec;

template <typename Record>
int32_t decodeAs(const std::string& body) {
    return Record{}.Decode(body);
}

// Both directions, and with them every way in which this body can be too short or too long.
template <typename Record>
void expectCoding(const Record& record, const std::string& body, const std::string& text) {
    SCOPED_TRACE(text);
    std::string out = "stale";
    EXPECT_EQ(record.Encode(&out), kOk);
    EXPECT_EQ(out, body);
    EXPECT_EQ(record.ToString(&out), kOk);
    EXPECT_EQ(out, text);

    Record decoded;
    EXPECT_NE(decoded, record);
    EXPECT_EQ(decoded.Decode(body), kOk);
    EXPECT_EQ(decoded, record);

    EXPECT_EQ(decodeAs<Record>(body + '\0'), kBytesLeftOver);
    for (size_t size = 0; size < body.size(); ++size) {
        EXPECT_EQ(decodeAs<Record>(body.substr(0, size)), kTruncated) << size;
    }
}

TEST(Codec, NumbersAndStrings) {
    expectCoding(UserActionMsg{1, -2}, bytes("54 03 01000000 03 feffffff"), "{Action:1,StepNumber:-2}");
    expectCoding(PropertyItem{INT32_MIN, "\"a,\0\xff"s, 0xF102030405060708},
                 bytes("5f 03 00000080 21 05000000 22612c00ff 0d 08070605040302f1"),
                 "{m_id:-2147483648,m_strVal:\"\"a,\0\xff\",m_nValue:17366446428893087496}"s);
    expectCoding(NotificationDataMsg{"T", "D", "", "B", "L", true},
                 bytes("5e 21 01000000 54 21 01000000 44 21 00000000 21 01000000 42 21 01000000 4c 09 01"),
                 R"({m_strTitle:"T",m_strDescription:"D",m_strDescriptionDetails:"",m_strButtonText:"B",)"
                 R"(m_strButtonLink:"L",m_bServertrusted:1})");
}

TEST(Codec, Lists) {
    expectCoding(PopupRequestMsg{1, 2, UINT32_MAX, 2, "?", {5, -1}, {"Y", ""}},
                 bytes("49 03 01000000 03 02000000 0b ffffffff 0b 02000000 21 01000000 3f"
                       "23 02000000 05000000 ffffffff  20 02000000 21 01000000 59 21 00000000"),
                 R"({Style:1,StepNumber:2,DefaultButton:4294967295,ButtonCount:2,Text:"?",)"
                 R"(ButtonValues:[5,-1],ButtonLabels:["Y",""]})");
    expectCoding(PopupRequestMsg{.Style = 1},
                 bytes("49 03 01000000 03 00000000 0b 00000000 0b 00000000 21 00000000 23 00000000 20 00000000"),
                 R"({Style:1,StepNumber:0,DefaultButton:0,ButtonCount:0,Text:"",ButtonValues:[],ButtonLabels:[]})");
    expectCoding(PreferenceListMsg{{{1, "a", "b", 1, 0}, {}}},
                 bytes("51 20 02000000  50 03 01000000 21 01000000 61 21 01000000 62 03 01000000 03 00000000"
                       "50 03 00000000 21 00000000 21 00000000 03 00000000 03 00000000"),
                 R"({PreferenceVector:[{Type:1,ID:"a",Text:"b",Checked:1,Disabled:0},)"
                 R"({Type:0,ID:"",Text:"",Checked:0,Disabled:0}]})");
}

TEST(Codec, AnyByteButZeroIsTrue) {
    NotificationDataMsg data;
    ASSERT_EQ(data.Decode(bytes("5e 21 00000000 21 00000000 21 00000000 21 00000000 21 00000000 09 fe")), kOk);
    EXPECT_EQ(data, NotificationDataMsg{.m_bServertrusted = true});
}

TEST(Codec, DecodingReplacesWhatTheRecordHeld) {
    PopupRequestMsg popup{.Text = "old", .ButtonValues = {1, 2}, .ButtonLabels = {"old", "older"}};
    ASSERT_EQ(popup.Decode(bytes("49 03 00000000 03 00000000 0b 00000000 0b 00000000 21 00000000"
                                 "23 01000000 07000000  20 01000000 21 01000000 6e")),
              kOk);
    EXPECT_EQ(popup, (PopupRequestMsg{.ButtonValues = {7}, .ButtonLabels = {"n"}}));
}

TEST(Codec, AWrongTagIsRefusedAtAnyDepth) {
    EXPECT_EQ(decodeAs<UserActionMsg>(bytes("60 03 01000000 03 02000000")), kWrongTag);
    EXPECT_EQ(decodeAs<UserActionMsg>(bytes("54 0b 01000000 03 02000000")), kWrongTag);
    EXPECT_EQ(decodeAs<UserActionMsg>(bytes("54 03 01000000 0b")), kWrongTag);
    EXPECT_EQ(decodeAs<ProfileStatusMsg>(bytes("5b 20 00000000")), kWrongTag);
    EXPECT_EQ(decodeAs<PreferenceListMsg>(
                  bytes("51 20 01000000 4d 03 00000000 21 00000000 21 00000000 03 00000000 03 00000000")),
              kWrongTag);
}

// Zero bytes are no element, so a count that passes shows as a wrong tag.
template <typename Record, typename List>
void expectCountHeldAgainstBytes(const std::string& bytesBeforeCount, List Record::*list, size_t elementSize) {
    const std::string room(3 * elementSize, '\0');
    EXPECT_EQ(decodeAs<Record>(bytesBeforeCount + bytes("03000000") + room), kWrongTag);

    // The second count wraps around to almost nothing when it is multiplied in 32 bits.
    for (const uint32_t count : {3u, static_cast<uint32_t>(UINT32_MAX / elementSize + 1), UINT32_MAX}) {
        Record record;
        const std::string countBytes{reinterpret_cast<const char*>(&count), sizeof count};
        EXPECT_EQ(record.Decode(bytesBeforeCount + countBytes + room.substr(1)), kTruncated) << count;
        EXPECT_EQ((record.*list).capacity(), 0u) << count;
    }
}

TEST(Codec, NothingIsAllocatedForACountThatTheBytesCannotFill) {
    expectCountHeldAgainstBytes(bytes("4a 03 00000000 03 00000000 21 00000000 21 00000000 20"),
                                &CertRequestMsg::CertProblems, 5);
    expectCountHeldAgainstBytes(bytes("51 20"), &PreferenceListMsg::PreferenceVector, 26);
    expectCountHeldAgainstBytes(bytes("4f 21 00000000 20"), &ProductListMsg::products, 41);
    expectCountHeldAgainstBytes(bytes("53 03 00000000 03 00000000 21 00000000 20"), &RequirementListMsg::Items, 46);
    EXPECT_EQ(decodeAs<ProfileStatusMsg>(bytes("5b 23 01000040 01000000")), kTruncated);
    EXPECT_EQ(decodeAs<LocaleInfoMsg>(bytes("5c 21 ffffffff") + "en-us"), kTruncated);
}

}  // namespace
