#include "libqelcommon/configdata.h"

#include <gmock/gmock.h>
#include <io.h>

#include <sys/stat.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "libcommon/scoped.h"
#include "support/config_file.h"
#include "support/log_capture.h"
#include "support/no_blocks.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

template <typename Value>
std::pair<int, Value> query(int id, Value value) {
    const int result = ConfigData{}.GetConfigData(id, &value);
    return {result, value};
}

std::pair<int, int32_t> number(int id) {
    return query<int32_t>(id, 99);
}

std::pair<int, std::string> text(int id, const char* before = "") {
    return query<std::string>(id, before);
}

class Configuration : public testing::Test {
protected:
    ConfigFile file;
    LogCapture log;
};

TEST_F(Configuration, WithoutAFileEverythingHasItsDefault) {
    EXPECT_THAT(number(5), Pair(1, 5));
    EXPECT_THAT(
        log.records(),
        testing::IsSupersetOf<LogRecord>({
            {RK_WARN, "configdata", "ConfigData::loadXMLCfgFile", "ZEMPostureCFG.xml not found, using defaults"},
            {RK_WARN, "configdata", "ConfigData::GetConfigData",
             "The cfg parameter for numeric value LogFileSize was invalid. Using default. "
             "(XML was )"},
        }));
    EXPECT_THAT(text(4), Pair(1, ""));
    EXPECT_THAT(text(20), Pair(1, "Action is required to retain access"));
    EXPECT_THAT(number(20), Pair(1, 0));
    EXPECT_THAT(number(30), Pair(1, 60));
}

// The whole table, in its order: id, kind, element name, default.
TEST_F(Configuration, EveryParameterHasItsIdKindNameAndDefault) {
    constexpr uint32_t kNumeric = 0;
    constexpr uint32_t kString = 1;
    const struct {
        int32_t id;
        uint32_t kind;
        std::string name;
        std::string defaultText;
    } table[] = {
        {0, kNumeric, "VlanDetectInterval", "0"},
        {1, kNumeric, "PingArp", "0"},
        {2, kNumeric, "PingMaxTimeout", "1"},
        {3, kNumeric, "SignatureCheck", "0"},
        {5, kNumeric, "LogFileSize", "5"},
        {6, kNumeric, "LogTrace", "0"},
        {4, kString, "DiscoveryHost", ""},
        {7, kString, "ServerNameRules", ""},
        {8, kNumeric, "OperateOnNonDot1XWireless", "0"},
        {9, kNumeric, "StealthMode", "0"},
        {10, kNumeric, "StealthWithNotification", "0"},
        {11, kNumeric, "EnableRescanButton", "0"},
        {12, kString, "CallHomeList", ""},
        {13, kNumeric, "VeskCount", "3"},
        {14, kNumeric, "BackOffTimerLimit", "30"},
        {15, kNumeric, "PeriodicProbing", "3"},
        {16, kString, "PublicKey", ""},
        {17, kNumeric, "DisableUAC", "0"},
        {18, kNumeric, "ASMode", "3"},
        {19, kNumeric, "WarningTimer", "0"},
        {20, kString, "GracePeriodStartTitle", "Action is required to retain access"},
        {21, kString, "GracePeriodStartDescription", "Your computer requires updates to retain network access."},
        {22, kString, "GracePeriodStartDescriptionDetails",
         "Your endpoint is not compliant but will have full network access for a limited time. You must fix the "
         "identified problem and then click Scan Again to retain network access."},
        {23, kString, "GracePeriodStartButtonText", ""},
        {24, kString, "GracePeriodStartButtonLink", ""},
        {25, kString, "NonCompliantTitle", ""},
        {26, kString, "NonCompliantDescription", ""},
        {27, kString, "NonCompliantDescriptionDetails", ""},
        {28, kString, "NonCompliantButtonText", ""},
        {29, kString, "NonCompliantButtonLink", ""},
        {30, kNumeric, "RetransmissionDelay", "60"},
        {31, kNumeric, "RetransmissionLimit", "4"},
        {32, kNumeric, "ParallelCheckOptimization", "1"},
        {33, kNumeric, "InterClusterPSNHandoverProbeInterval", "0"},
        {34, kString, "InterClusterPSNHandoverProbeIP", ""},
        {35, kNumeric, "IntraClusterPSNHandoverDetection", "0"},
        {36, kNumeric, "DiscoveryOptimization", "1"},
        {37, kNumeric, "StateSyncProbeInterval", "0"},
        {38, kString, "StateSyncProbeList", ""},
    };
    ASSERT_EQ(std::size(ConfigParamTable), std::size(table));
    std::string everyValue;
    for (size_t row = 0; row < std::size(table); ++row) {
        const auto& [id, kind, name, defaultText] = table[row];
        SCOPED_TRACE(name);
        EXPECT_EQ(ConfigParamTable[row].id, static_cast<uint32_t>(id));
        EXPECT_EQ(static_cast<uint32_t>(ConfigParamTable[row].type), kind);
        EXPECT_EQ(ConfigParamTable[row].name, name);
        EXPECT_EQ(ConfigParamTable[row].defaultText, defaultText);
        EXPECT_THAT(text(id), Pair(1, defaultText));
        everyValue += "<" + name + ">" + std::to_string(100 + id) + "</" + name + ">";
    }
    // The file's element of each name is the value of that id.
    file.set(everyValue);
    for (const auto& [id, kind, name, defaultText] : table) {
        EXPECT_THAT(number(id), Pair(2, 100 + id)) << name;
    }
}

TEST_F(Configuration, ANumberIsDigitsThatFitAndIsReadAnewEachTime) {
    const std::pair<std::string, int> valid[] = {{" \t7 ", 7}, {"007", 7}, {"0", 0}, {"2147483647", INT32_MAX}};
    for (const auto& [given, value] : valid) {
        file.set("<VeskCount>" + given + "</VeskCount><VeskCount>2</VeskCount>");
        EXPECT_THAT(number(13), Pair(2, value)) << given;
    }
    EXPECT_THAT(log.messages(RK_WARN), IsEmpty());

    for (const std::string given : {"", "-1", "+1", "1.0", "abc", "1 2", "1\n", "2147483648", "4294967297"}) {
        log.clear();
        file.set("<VeskCount>" + given + "</VeskCount>");
        EXPECT_THAT(number(13), Pair(1, 3)) << given;
        EXPECT_TRUE(log.has(RK_WARN, "VeskCount was invalid. Using default. (XML was " + given + ")")) << given;
    }
}

// With a byte-order mark, a declaration, line ends of two characters and indented elements. A line
// end inside an element stays part of its value.
TEST_F(Configuration, AFileAsWindowsEditorsWriteItIsRead) {
    writeFile(file.path(),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<cfg>\r\n"
              "\t<VeskCount>7 \t</VeskCount>\r\n"
              "\t<LogTrace>1\r\n\t</LogTrace>\r\n"
              "\t<DiscoveryHost>psn.example.com  </DiscoveryHost>\r\n"
              "</cfg>\r\n");
    EXPECT_THAT(number(13), Pair(2, 7));
    EXPECT_THAT(text(4), Pair(2, "psn.example.com"));
    EXPECT_THAT(number(6), Pair(1, 0));
    EXPECT_THAT(
        log.messages(RK_WARN | RK_ERROR),
        ElementsAre("The cfg parameter for numeric value LogTrace was invalid. Using default. (XML was 1\r\n)"));
}

// A host without a console may have no standard input, and then a file opened first takes its number 0.
TEST_F(Configuration, TheFileIsReadAlsoAsTheFirstDescriptor) {
    file.set("<VeskCount>7</VeskCount>");
    const int input = _dup(0);
    ASSERT_EQ(_close(0), 0);
    const ScopeExit restore{[&] {
        _dup2(input, 0);
        _close(input);
    }};
    EXPECT_THAT(number(13), Pair(2, 7));
}

TEST_F(Configuration, TextsAndUnknownIds) {
    file.set("<DiscoveryHost> a b </DiscoveryHost><GracePeriodStartTitle/>");
    EXPECT_THAT(text(4, "mine"), Pair(2, "a b"));
    EXPECT_THAT(text(20, "mine"), Pair(1, "Action is required to retain access"));
    EXPECT_THAT(text(21, "mine"), Pair(-1, "mine"));
    for (const int unknown : {39, -1}) {
        EXPECT_THAT(text(unknown), Pair(-1, ""));
        EXPECT_THAT(number(unknown), Pair(-1, 0));
    }
    EXPECT_THAT(log.messages(RK_WARN | RK_ERROR), IsEmpty());
}

TEST_F(Configuration, AParameterThatHoldsElementsDoesNotSpoilTheOthers) {
    file.set("<StealthMode><On>1</On></StealthMode><VeskCount>7</VeskCount>");
    EXPECT_THAT(number(13), Pair(2, 7));
    EXPECT_THAT(log.messages(RK_ERROR), ElementsAre("Trapped on reading a valid parameter in configuration XML"));
    EXPECT_THAT(number(9), Pair(1, 0));
}

TEST_F(Configuration, ADamagedFileGivesTheDefaults) {
    using namespace std::string_literals;
    for (const std::string& content : {""s, "<cfg><VeskCount>7</VeskCount>"s, "\xFF\xFE<\0c\0/\0>\0"s}) {
        log.clear();
        writeFile(file.path(), content);
        EXPECT_THAT(number(13), Pair(1, 3));
        EXPECT_THAT(log.messages(RK_ERROR), ElementsAre("XML file could not be parsed"));
    }
}

TEST_F(Configuration, AFileThatCannotBeReadGivesTheDefaults) {
    file.set("<VeskCount>7</VeskCount>");
    {
        const IMPORT_SWAP(_read) shortRead{
            [](int fd, void* buffer, unsigned count) { return IMPORT_SWAP(_read)::real(fd, buffer, count - 1); }};
        EXPECT_THAT(number(13), Pair(1, 3));
        EXPECT_THAT(log.messages(RK_WARN), Contains("Error reading file = (" + file.path() + ")"));
    }
    {
        // More than the process can hold: 32 bits cannot count the block, and 64 are refused it here.
        const IMPORT_SWAP(_wstat64) huge{[](const wchar_t* path, struct _stat64* status) {
            const int result = IMPORT_SWAP(_wstat64)::real(path, status);
            status->st_size = INT64_MAX;
            return result;
        }};
        std::optional<NoNextBlockOf> noRoom;
        if constexpr (sizeof(size_t) > sizeof(uint32_t)) {
            noRoom.emplace(size_t{UINT32_MAX} + 1);
        }
        log.clear();
        EXPECT_THAT(number(13), Pair(1, 3));
        EXPECT_THAT(log.messages(RK_WARN), Contains("Error reading file = (" + file.path() + ")"));
    }
    const UniqueHandle exclusive{
        CreateFileA(file.path().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
    EXPECT_THAT(number(13), Pair(1, 3));
    EXPECT_THAT(log.messages(RK_WARN), Contains("Failed to open file = (" + file.path() + ")"));
}

}  // namespace
