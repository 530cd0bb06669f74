#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "qelshim/ipcmsg/agent_records.h"
#include "support/bytes.h"

namespace {

// One letter for each field: i32, u32, q for u64, bool, string, I for a list of i32, L for any other list.
template <typename Record>
void expectLayout(char tag, std::string_view layout) {
    SCOPED_TRACE(Record::kFieldNames);
    const std::map<char, const char*> emptyValues{
        {'i', "03 00000000"}, {'u', "0b 00000000"}, {'q', "0d 00000000 00000000"}, {'b', "09 00"},
        {'s', "21 00000000"}, {'I', "23 00000000"}, {'L', "20 00000000"},
    };
    std::string expected{tag};
    for (const char field : layout) {
        expected += bytes(emptyValues.at(field));
    }

    Record record;
    std::string body;
    record.Encode(&body);
    EXPECT_EQ(body, expected);
    EXPECT_EQ(record.Decode(expected), IpcMessageCodec::kOk);

    // Two fields of one type that have changed places in IPC_RECORD would give the same bytes.
    const auto addresses =
        std::apply([](const auto&... field) { return std::vector<const void*>{&field...}; }, record.fields());
    EXPECT_EQ(std::adjacent_find(addresses.begin(), addresses.end(), std::greater_equal{}), addresses.end());
}

TEST(Records, EachHasTheTagAndTheFieldsThatTheAgentExpects) {
    expectLayout<OsInfoMsg>(0x41, "ssssuss");
    expectLayout<ModuleEventMsg>(0x42, "iisu");
    expectLayout<PostureSessionParamsMsg>(0x43, "usssssssssssi");
    expectLayout<ServerDiscoveryInfoMsg>(0x44, "ssssssssssi");
    expectLayout<UserSessionInfoMsg>(0x45, "iisssss");
    expectLayout<SessionStatusMsg>(0x46, "susssii");
    expectLayout<IpConfigRequestMsg>(0x47, "iiss");
    expectLayout<StepStatusMsg>(0x48, "iiiiiiiiiiss");
    expectLayout<PopupRequestMsg>(0x49, "iiuusIL");
    expectLayout<CertRequestMsg>(0x4A, "iissL");
    expectLayout<RemediationItem>(0x4B, "isii");
    expectLayout<RequirementItem>(0x4C, "iiiisssii");
    expectLayout<ProductInfo>(0x4D, "ssssssss");
    expectLayout<CheckReportMsg>(0x4E, "iiiiisLL");
    expectLayout<ProductListMsg>(0x4F, "sL");
    expectLayout<PreferenceItem>(0x50, "issii");
    expectLayout<PreferenceListMsg>(0x51, "L");
    expectLayout<ReportStatusMsg>(0x52, "iiss");
    expectLayout<RequirementListMsg>(0x53, "iisL");
    expectLayout<UserActionMsg>(0x54, "ii");
    expectLayout<PopupReplyMsg>(0x55, "iis");
    expectLayout<CertReplyMsg>(0x56, "iiii");
    expectLayout<PreferenceActionMsg>(0x57, "si");
    expectLayout<HttpRequestMsg>(0x58, "ssssi");
    expectLayout<HttpResponseMsg>(0x59, "isi");
    expectLayout<DownloadStatusMsg>(0x5A, "sssssii");
    expectLayout<ProfileStatusMsg>(0x5B, "I");
    expectLayout<LocaleInfoMsg>(0x5C, "s");
    expectLayout<FileDataMsg>(0x5D, "ss");
    expectLayout<NotificationDataMsg>(0x5E, "sssssb");
    expectLayout<PropertyItem>(0x5F, "isq");
    expectLayout<RescanOptionsMsg>(0x60, "ii");
    expectLayout<SyncProbeInfoMsg>(0x61, "ssssss");
}

}  // namespace
