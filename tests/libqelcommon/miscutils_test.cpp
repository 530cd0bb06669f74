#include "libqelcommon/miscutils.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "build_settings.h"
#include "libcommon/rk_status.h"
#include "support/config_file.h"
#include "support/import_swap.h"
#include "support/log_capture.h"
#include "support/own_process.h"

RK_LOG_SOURCE("example");

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class MiscUtils : public testing::Test {
protected:
    ConfigFile config;
    LogCapture log;
};

TEST_F(MiscUtils, TheConfigurationTrimsTheLevelsAndLimitsTheFile) {
    constexpr int kOldLimit = 777;
    const struct {
        const char* parameters;
        int levels;
        uint32_t limit;
    } cases[] = {
        {"", 15, 5242880},
        {"<LogTrace>1</LogTrace><LogFileSize>2</LogFileSize>", 31, 2097152},
        {"<LogTrace>7</LogTrace><LogFileSize>0</LogFileSize>", 95, kOldLimit},
        // The most megabytes that 32 bits can count, and the first that they cannot.
        {"<LogFileSize>4095</LogFileSize>", 15, 4293918720},
        {"<LogFileSize>4096</LogFileSize>", 15, kOldLimit},
        {"<LogFileSize>4097</LogFileSize>", 15, kOldLimit},
    };
    for (const auto& [parameters, levels, limit] : cases) {
        SCOPED_TRACE(parameters);
        config.set(parameters);
        rk_log_set_max_size(kOldLimit);
        log.clear();
        EXPECT_EQ(qel_log_init(RK_ALL, RK_ALL, nullptr, "qelapi"), RK_OK);
        EXPECT_EQ(rk_log_get_event_level(), levels);
        EXPECT_EQ(rk_log_get_file_level(), levels);
        EXPECT_EQ(static_cast<uint32_t>(rk_log_get_max_size()), limit);
        EXPECT_THAT(log.messages(RK_INFO),
                    ElementsAre("hello", std::string{"version "} + build_settings::kProductVersion));
    }
    EXPECT_EQ(qel_log_init(RK_ALL, RK_ALL, "", "qelapi"), RK_FAILED);
}

// The callback starts the log when none is running, and joins the one that runs.
TEST_F(MiscUtils, TheRedirectEncryptsWhatTheCallbackHears) {
    rk_log_free();
    ASSERT_EQ(qel_log_init_callback(RK_WARN, qel_log_redirect), RK_OK);
    rk_log_set_file_level(RK_ENCRYPT);
    rk_log_set_event_level(RK_ALL | RK_ENCRYPT);
    log.clear();
    RK_LOG(RK_WARN, "%s", "not a format: %s%n");
    RK_LOG(RK_WARN, "again");
    EXPECT_THAT(log.messages(), ElementsAre(testing::StartsWith("^"), testing::StartsWith("^")));
}

// A callback sink that hears encrypted records hears the redirect's own record again, which goes no further.
TEST_F(MiscUtils, TheRedirectPassesARecordOnOnce) {
    ASSERT_EQ(qel_log_init_callback(RK_WARN | RK_ENCRYPT, qel_log_redirect), RK_OK);
    rk_log_set_file_level(RK_ENCRYPT);
    rk_log_set_event_level(RK_ALL | RK_ENCRYPT);
    log.clear();
    qel_log_redirect(RK_WARN, "once");
    EXPECT_THAT(log.messages(), ElementsAre(testing::StartsWith("^")));
}

TEST_F(MiscUtils, TheSpareFlagsKeepWhatIsSetAndTheSpareFeatureIsOff) {
    const SpareFlag flags[] = {SpareFlag::First, SpareFlag::Second, SpareFlag::Third, SpareFlag::Fourth,
                               SpareFlag::Fifth};
    std::vector<bool> initial;
    for (const SpareFlag flag : flags) {
        initial.push_back(GetSpareFlag(flag));
    }
    EXPECT_THAT(initial, ElementsAre(false, false, false, false, true));
    for (size_t i = 0; i < std::size(flags); ++i) {
        SetSpareFlag(flags[i], !initial[i]);
        for (size_t j = 0; j < std::size(flags); ++j) {
            EXPECT_EQ(GetSpareFlag(flags[j]), (i == j) != initial[j]) << i << ' ' << j;
        }
        SetSpareFlag(flags[i], initial[i]);
    }
    EXPECT_FALSE(IsSpareFeatureEnabled());
}

// A flag that is on says so in the log, one that is off says nothing.
TEST_F(MiscUtils, AFlagIsOnForExactlyOne) {
    const struct {
        std::string name;
        bool (*isOn)();
        std::vector<std::string> noteWhenOn;
    } flags[] = {
        {"StealthMode", IsStealthMode, {"Stealth mode is on"}},
        {"EnableRescanButton", IsRescanButtonEnabled, {}},
        {"DisableUAC", IsUACDisabled, {"Disable the use of UAC incase of admin users."}},
    };
    for (const auto& [name, isOn, noteWhenOn] : flags) {
        for (const std::string value : {"1", "2", "yes", ""}) {
            config.set('<' + name + '>' + value + "</" + name + '>');
            log.clear();
            EXPECT_EQ(isOn(), value == "1") << name << ' ' << value;
            EXPECT_EQ(log.messages(RK_INFO | RK_TRACE), value == "1" ? noteWhenOn : std::vector<std::string>{})
                << name << ' ' << value;
        }
    }

    config.set("<StealthWithNotification>1</StealthWithNotification>");
    EXPECT_FALSE(IsStealthWithNotification());
    config.set("<StealthMode>1</StealthMode>");
    EXPECT_FALSE(IsStealthWithNotification());
    config.set("<StealthWithNotification>1</StealthWithNotification><StealthMode>1</StealthMode>");
    EXPECT_TRUE(IsStealthWithNotification());
}

TEST_F(MiscUtils, ThePublicKeyBecomesAPemBlock) {
    EXPECT_EQ(GetPublicKey(), "");
    config.set("<PublicKey>QUJD\nREVG</PublicKey><VlanDetectInterval>12</VlanDetectInterval>");
    EXPECT_EQ(GetPublicKey(), "-----BEGIN PUBLIC KEY-----\nQUJD\nREVG\n-----END PUBLIC KEY-----\n");
    EXPECT_EQ(GetVlanDetectInterval(), 12);
}

TEST_F(MiscUtils, AsModeIsOffOnlyForTheExactFirstLine) {
    DisableVTASMode();
    EXPECT_TRUE(IsVTASModeEnabled());
    EXPECT_THAT(log.messages(RK_VERBOSE),
                ElementsAre("VTAS: Error while writting to file", "VTAS: Could not open VTAS config mode file"));

    const std::string path = config.productFolder() + "\\logs\\vtasmode.config";
    using namespace std::string_literals;
    const std::pair<std::string, bool> cases[] = {
        {"ASMode=0\r\nmore", false},
        {"ASMode=0\r\n", false},
        {"ASMode=0 ", true},
        {"ASMode=1", true},
        {"", true},
        {"\nASMode=0", true},
        {"\xEF\xBB\xBF"
         "ASMode=0",
         true},  // A byte-order mark is part of the first line.
        {"\xFF\xFE"
         "A\0S\0M\0o\0d\0e\0=\0"
         "0\0"s,
         true},
    };
    for (const auto& [content, enabled] : cases) {
        writeFile(path, content);
        EXPECT_EQ(IsVTASModeEnabled(), enabled) << content;
    }
    {
        // Spelled out, because the compiler's own declaration has attributes that a template cannot take.
        const ImportSwap<"fputs", int (*)(const char*, FILE*)> refused{[](const char*, FILE*) { return EOF; }};
        log.clear();
        DisableVTASMode();
        EXPECT_THAT(log.messages(RK_VERBOSE), ElementsAre("VTAS: Error while writting to file")) << "a failed write";
    }
    log.clear();
    DisableVTASMode();
    EXPECT_THAT(log.messages(RK_VERBOSE), IsEmpty()) << "a write that succeeds";
    EXPECT_EQ(readFile(path), "ASMode=0");
    EXPECT_FALSE(IsVTASModeEnabled());
}

// The manifest's path is found once and kept for the life of the process.
TEST_F(MiscUtils, TheComplianceModulesVersionComesFromItsManifest) {
    if (ranInAProcessOfItsOwn()) {
        return;
    }
    const std::string path = config.productFolder() + "\\VTManifestZEMCompliance.xml";
    ASSERT_EQ(GetComplianceManifestPath(), path);
    EXPECT_EQ(GetInstalledComplianceModuleVersion(), "");

    std::string deep;
    while (deep.size() < 300000) {
        deep += "<vpn>";
    }
    for (const std::string& manifest : {std::string{"<vpn/>"}, std::string{"<x><m version='3.1'/></x>"}, deep}) {
        writeFile(path, manifest);
        EXPECT_EQ(GetInstalledComplianceModuleVersion(), "");
    }
    EXPECT_THAT(log.messages(RK_DEBUG), IsEmpty());

    for (const std::string version : {"3.1.2", "3", "30.1"}) {
        writeFile(path, "<vpn><file version='" + version + "'/><file version='3.0'/></vpn>");
        EXPECT_EQ(GetInstalledComplianceModuleVersion(), version);
        EXPECT_EQ(IsComplianceModuleVersion3(), version == "3.1.2");
    }
    log.clear();
    writeFile(path,
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<vpn>\r\n"
              "  <file version=\"3.4\"/>\r\n</vpn>\r\n");
    EXPECT_EQ(GetInstalledComplianceModuleVersion(), "3.4");
    EXPECT_THAT(log.messages(RK_DEBUG), ElementsAre("The Vorlane module version is 3.4"));
}

}  // namespace
