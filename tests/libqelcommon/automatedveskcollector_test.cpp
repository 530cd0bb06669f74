#include "libqelcommon/automatedveskcollector.h"

#include <windows.h>

#include <gmock/gmock.h>

#include <atomic>
#include <optional>

#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"
#include "libcommoncpp/storagepath.h"
#include "libqelcommon/qel_status.h"
#include "libqelcommon/veskutil.h"
#include "support/built_files.h"
#include "support/config_file.h"
#include "support/crt_time_zone.h"
#include "support/fake_sessions.h"
#include "support/log_capture.h"
#include "support/test_child.h"
#include "support/time_stamp_swap.h"
#include "support/wait.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

// Stops the clock at 2027-03-06 23:35:07 UTC, which is already the next morning in Adelaide.
auto morningInAdelaide() {
    return IMPORT_SWAP(_time64){[](__time64_t* out) {
        constexpr __time64_t kNow = 1804376107;
        return out != nullptr ? *out = kNow : kNow;
    }};
}

class VeskCollector : public testing::Test {
protected:
    VeskCollector() { createFolders(folder); }

    // A bundle whose creation time is that many seconds after 2026-01-01.
    void addBundle(const std::string& name, int seconds) const {
        const std::string path = folder + '\\' + name;
        writeFile(path, "old bundle");
        setCreationTime(path, seconds);
    }

    // Wine keeps no creation time: it reports the time of the last write, so that is set too, or the
    // entries would age by the clock.
    static void setCreationTime(const std::string& path, int secondsAfter2026) {
        const UniqueHandle entry{CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                             FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
        constexpr uint64_t kStartOf2026 = 134115264000000000;  // In 100 ns since 1601.
        const uint64_t ticks = kStartOf2026 + secondsAfter2026 * 10'000'000ULL;
        const FILETIME created{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        ASSERT_TRUE(SetFileTime(entry.get(), &created, nullptr, &created)) << path;
    }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        WIN32_FIND_DATAA entry;
        const UniqueFindHandle find{FindFirstFileA((folder + "\\*").c_str(), &entry)};
        for (bool more = bool{find}; more; more = FindNextFileA(find.get(), &entry)) {
            if (entry.cFileName[0] != '.') {
                found.emplace_back(entry.cFileName);
            }
        }
        return found;
    }

    ConfigFile config{"<VeskCount>3</VeskCount>"};
    const std::string folder = GetVeskBundleFolder();
    LogCapture log;
};

TEST_F(VeskCollector, OnlyWholeNamesOfTheRightCaseAreBundles) {
    for (const char* name :
         {"AutoVESKBundle.zip", "AutoVESKBundle_1_2_3.zip", "autoveskbundle_1219_1153.zip",
          "AutoVESKBundle_1219_1153.ZIP", "AutoVESKBundle_1219_1153.zip.tmp", "xAutoVESKBundle.zip"}) {
        addBundle(name, 0);
    }
    createFolders(folder + "\\AutoVESKBundle_1.zip");
    int32_t count = -1;
    EXPECT_EQ(GetExistingVeskCount(&count), RK_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(GetExistingVeskCount(nullptr), RK_E_INVALID_PARAMETER);
}

TEST_F(VeskCollector, TheOldestGoesFirstAndOfTwoOfOneAgeTheOneListedFirst) {
    addBundle("AutoVESKBundle_2.zip", 20);
    addBundle("AutoVESKBundle_1.zip", 10);
    addBundle("AutoVESKBundle_0.zip", 10);
    addBundle("AutoVESKBundle_9.ZIP", 0);
    EXPECT_EQ(RemoveOldestBundle(), RK_OK);
    EXPECT_THAT(names(), UnorderedElementsAre("AutoVESKBundle_9.ZIP", "AutoVESKBundle_1.zip", "AutoVESKBundle_2.zip"));
    EXPECT_EQ(RemoveOldestBundle(), RK_OK);
    EXPECT_EQ(RemoveOldestBundle(), RK_OK);
    EXPECT_THAT(names(), ElementsAre("AutoVESKBundle_9.ZIP"));
    EXPECT_EQ(RemoveOldestBundle(), RK_E_GENERAL) << "there is none left";
    EXPECT_THAT(names(), ElementsAre("AutoVESKBundle_9.ZIP"));
}

TEST_F(VeskCollector, AFolderNamedLikeABundleStopsTheCollectionWhenItIsTheOldest) {
    createFolders(folder + "\\AutoVESKBundle_0.zip");
    setCreationTime(folder + "\\AutoVESKBundle_0.zip", 0);
    for (int i = 1; i <= 3; ++i) {
        addBundle("AutoVESKBundle_" + std::to_string(i) + ".zip", 100 * i);
    }
    EXPECT_EQ(CAutomatedVESKCollector(StoragePath::kRootModule, false).collect(), RK_E_GENERAL);
    EXPECT_TRUE(log.has(RK_ERROR, "Failed to remove Vesk file " + folder + "\\AutoVESKBundle_0.zip"));
    EXPECT_FALSE(log.has(RK_ALL, "VeskCLI"));
    EXPECT_EQ(names().size(), 4u);
}

TEST_F(VeskCollector, ACountOfZeroTurnsItOff) {
    config.set("<VeskCount>0</VeskCount>");
    addBundle("AutoVESKBundle.zip", 0);
    const CAutomatedVESKCollector collector{StoragePath::kRootModule, false};
    EXPECT_FALSE(collector.isEnabled());
    EXPECT_EQ(collector.collect(), QEL_E_NOTHING_TO_DO);
    EXPECT_EQ(collector.executeAddons({{"cmd /c echo"}}), QEL_E_NOTHING_TO_DO);
    EXPECT_THAT(names(), ElementsAre("AutoVESKBundle.zip"));
}

TEST_F(VeskCollector, WithoutAFolderNothingIsCountedOrStarted) {
    ASSERT_TRUE(RemoveDirectoryA(folder.c_str()));
    EXPECT_EQ(CAutomatedVESKCollector(StoragePath::kRootModule, false).generateVESK(), RK_E_GENERAL);
    EXPECT_THAT(log.messages(RK_ERROR), ElementsAre(testing::StartsWith("Unable to access AutoVeskBundle Folder"),
                                                    "Unable to retrieve existing vesk count"));
    log.clear();
    EXPECT_EQ(RemoveOldestBundle(), RK_E_GENERAL);
    EXPECT_THAT(log.messages(RK_ERROR), ElementsAre(testing::StartsWith("Unable to access AutoVeskBundle Folder")));
}

TEST_F(VeskCollector, AFolderThatCannotBeListedIsNoneToCountOrPrune) {
    addBundle("AutoVESKBundle.zip", 0);
    const IMPORT_SWAP(FindFirstFileW) unlistable{[](auto...) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }};
    int32_t count = -1;
    EXPECT_EQ(GetExistingVeskCount(&count), RK_E_GENERAL);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(RemoveOldestBundle(), RK_E_GENERAL);
    EXPECT_THAT(log.messages(RK_ERROR), ElementsAre(testing::StartsWith("Unable to access AutoVeskBundle Folder"),
                                                    testing::StartsWith("Unable to access AutoVeskBundle Folder")));
}

TEST_F(VeskCollector, AMissingToolFailsAfterThePruning) {
    config.set("<VeskCount>1</VeskCount>");
    addBundle("AutoVESKBundle.zip", 0);
    // Nothing is installed one level above the test program.
    EXPECT_EQ(CAutomatedVESKCollector(StoragePath::kSubdirectoryModule, false).collect(), RK_E_GENERAL);
    EXPECT_THAT(names(), IsEmpty());
    EXPECT_TRUE(log.has(RK_ERROR, "Failed to launch process VeskCLI"));

    log.clear();
    const FakeSessions sessions{{{FakeSessions::kConsole, WTSActive, L"user"}}};
    EXPECT_EQ(CAutomatedVESKCollector(StoragePath::kSubdirectoryModule, true).collect(), RK_E_GENERAL);
    EXPECT_TRUE(log.has(RK_ERROR, "Failed to launch veskcli process"));
    EXPECT_TRUE(log.has(RK_ERROR, "Failed to launch process VeskCLI"));
}

// The one test that installs the tool where the collector looks for it, so that no other sees it.
TEST_F(VeskCollector, PrunesToTheCountThenTheMakersToolWritesTheNewBundleAsEitherUser) {
    const TimeStampSwap timeStamps;
    // 2027-01-15 12:59:59 UTC, a second before a new minute. The bundles made now and after it are named
    // for January, before the kept ones, and for two different minutes of Adelaide's evening.
    const CrtTimeZone adelaide{"ADL-9:30"};
    std::atomic<__time64_t> clock = 1800017999;
    const IMPORT_SWAP(_time64) clocked{[&](__time64_t* out) {
        const __time64_t now = clock;
        return out != nullptr ? *out = now : now;
    }};
    int started = 0;
    const IMPORT_SWAP(CreateProcessW) counted{[&](auto... arguments) {
        ++started;
        return IMPORT_SWAP(CreateProcessW)::real(arguments...);
    }};
    for (int i = 1; i <= 5; ++i) {
        addBundle("AutoVESKBundle_0" + std::to_string(i) + ".zip", i);
    }
    {
        const InstalledProgram unsigned_{kUnsignedVeskcli, StoragePath::GetVeskPathWithFileName(0, "veskcli.exe")};
        EXPECT_EQ(CAutomatedVESKCollector(StoragePath::kRootModule, false).collect(), RK_E_GENERAL);
        EXPECT_EQ(started, 0);
        EXPECT_THAT(names(), UnorderedElementsAre("AutoVESKBundle_04.zip", "AutoVESKBundle_05.zip"));
    }
    const InstalledProgram tool{kVeskcliByMaker, StoragePath::GetVeskPathWithFileName(0, "veskcli.exe")};
    EXPECT_EQ(CAutomatedVESKCollector(StoragePath::kRootModule, false).collect(), RK_OK);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(log.has(RK_INFO, "launched VeskCLI "));
    // The one bundle beside the two that were kept, once the tool has given it its name; else "".
    std::string expected = "AutoVESKBundle_0115_2229.zip";
    const auto newBundle = [&] {
        std::vector<std::string> found = names();
        const size_t kept = std::erase_if(found, [](const std::string& name) {
            return name == "AutoVESKBundle_04.zip" || name == "AutoVESKBundle_05.zip";
        });
        const bool finished = kept == 2 && found.size() == 1 && found[0] == expected;
        return finished ? folder + '\\' + found[0] : std::string{};
    };
    std::string bundle;
    std::optional<std::string> content;
    const auto newBundleRead = [&] { return !(bundle = newBundle()).empty() && (content = tryReadFile(bundle)); };
    EXPECT_TRUE(waitUntil(newBundleRead)) << testing::PrintToString(names());
    EXPECT_EQ(content.value_or("").substr(0, 2), "PK");

    // The folder of the logged-on user has a blank in its path, which the quotes keep in one argument.
    ASSERT_TRUE(DeleteFileA(bundle.c_str()));
    clock += 2;
    expected = "AutoVESKBundle_0115_2230.zip";
    const FakeSessions sessions{{{FakeSessions::kConsole, WTSActive, L"user"}}};
    EXPECT_EQ(CAutomatedVESKCollector(StoragePath::kRootModule, true).collect(), RK_OK);
    EXPECT_TRUE(waitUntil(newBundleRead)) << testing::PrintToString(names());
    EXPECT_EQ(content.value_or("").substr(0, 2), "PK");

    // The collection for a library in the product's folder starts the tool itself, as this process's user.
    ASSERT_TRUE(DeleteFileA(bundle.c_str()));
    clock += 60;
    expected = "AutoVESKBundle_0115_2231.zip";
    RunAutomatedVeskCollection();
    EXPECT_EQ(started, 2);
    EXPECT_TRUE(waitUntil(newBundleRead)) << testing::PrintToString(names());
}

TEST_F(VeskCollector, AnAddOnsOutputIsStoredBesideTheBundles) {
    const auto clock = morningInAdelaide();
    const CrtTimeZone adelaide{"ADL-9:30"};
    const TestChild child{"ipconfig.exe"};
    child.setOutput("address");
    const std::string command = '"' + std::string{child.path()} + "\" --print";
    const CAutomatedVESKCollector collector{StoragePath::kSubdirectoryModule, false};
    collector.executeAddon({command, static_cast<int32_t>(VeskAddonKind::CommandShell)});
    collector.executeAddon({command, static_cast<int32_t>(VeskAddonKind::Api)});
    collector.executeAddon({command + " unknown", 7});  // No kind that is known: nothing is run.
    collector.executeAddon({"no_such_program.exe", static_cast<int32_t>(VeskAddonKind::CommandShell)});
    EXPECT_TRUE(log.has(RK_TRACE, "API Result for " + command + " is not-supported"));
    EXPECT_TRUE(log.has(RK_INFO, "CommandShell:Execute Result of no_such_program.exe is status -3 "));
    // The program is named by the quoted path, which holds a blank.
    const std::vector<std::string> files = names();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], "VeskAddon_ipconfig.exe_0307_0905.log");
    EXPECT_EQ(readFile(folder + '\\' + files[0]), command + "\naddress\n");

    // A list of add-ons runs before the collection, which fails here: nothing is installed one level above.
    ASSERT_TRUE(DeleteFileA((folder + '\\' + files[0]).c_str()));
    EXPECT_EQ(collector.executeAddons({{command, static_cast<int32_t>(VeskAddonKind::CommandShell)}}), RK_E_GENERAL);
    EXPECT_THAT(names(), ElementsAre(files[0]));
    EXPECT_TRUE(log.has(RK_ERROR, "Failed to launch process VeskCLI"));
}

TEST_F(VeskCollector, AnAddOnsOutputThatCannotBeStoredIsLogged) {
    const TestChild child{"ipconfig.exe"};
    child.setOutput("address");
    const VeskAddon addon{'"' + std::string{child.path()} + '"', static_cast<int32_t>(VeskAddonKind::CommandShell)};
    const CAutomatedVESKCollector collector{StoragePath::kSubdirectoryModule, false};
    {
        const IMPORT_SWAP(_write) diskFull{[](auto...) {
            errno = ENOSPC;
            return -1;
        }};
        collector.executeAddon(addon);
    }
    EXPECT_TRUE(log.has(RK_ERROR, "Failed to write to Vesk Addon log file "));
    for (const std::string& name : names()) {
        ASSERT_TRUE(DeleteFileA((folder + '\\' + name).c_str()));
    }
    ASSERT_TRUE(RemoveDirectoryA(folder.c_str()));
    collector.executeAddon(addon);
    EXPECT_TRUE(log.has(RK_ERROR, "Failed to open Vesk Addon log file"));
}

TEST(VeskTime, TheStampIsTheLocalMonthDayHourAndMinute) {
    const auto clock = morningInAdelaide();
    const CrtTimeZone adelaide{"ADL-9:30"};
    tm now{};
    ASSERT_EQ(GetCurrentLocalTime(&now), RK_OK);
    EXPECT_THAT((std::vector{now.tm_year, now.tm_mon, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec}),
                ElementsAre(127, 2, 7, 9, 5, 7));
    EXPECT_EQ(GetCurrentLocalTime(nullptr), RK_E_INVALID_PARAMETER);
    EXPECT_EQ(GetTimeStamp(static_cast<int32_t>(TimeStampMode::Bundle)), "_0307_0905");
    EXPECT_EQ(GetTimeStamp(static_cast<int32_t>(TimeStampMode::Text)), "Sun Mar 07 09:05:07 2027\n");
}

}  // namespace
