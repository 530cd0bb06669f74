#include "libqelcommon/zipfile.h"

#include <gmock/gmock.h>
#include <windows.h>

#include <winioctl.h>

#include <algorithm>
#include <map>

#include "libcommon/rk_path.h"
#include "libcommon/scoped.h"
#include "libqelcommon/miscutils.h"
#include "support/bytes.h"
#include "support/program_folder.h"
#include "support/shell_folders.h"
#include "support/windows_width.h"

namespace {

const std::string kEmptyArchive = bytes("504b0506") + std::string(18, '\0');

// The names of an archive's entries, in their order, read from its central directory.
std::vector<std::string> entryNames(const std::string& archive) {
    const auto number = [&](size_t at, size_t width) {
        uint32_t value = 0;
        for (size_t i = width; i-- > 0 && at + i < archive.size();) {
            value = value << 8 | static_cast<uint8_t>(archive[at + i]);
        }
        return value;
    };
    std::vector<std::string> names;
    if (archive.size() < 22) {
        return names;
    }
    const size_t end = archive.size() - 22;
    size_t header = number(end + 16, 4);
    for (uint32_t left = number(end + 10, 2); left > 0 && header + 46 <= end; --left) {
        const size_t nameLength = number(header + 28, 2);
        names.push_back(archive.substr(header + 46, nameLength));
        header += 46 + nameLength + number(header + 30, 2) + number(header + 32, 2);
    }
    return names;
}

std::string expanded(const std::string& text) {
    std::string out = "stale";
    ExpandPathVariables(text, &out);
    return out;
}

class Zip : public testing::Test {
protected:
    TempFolder folder;
    const std::string logs = folder / "logs";
    const std::string archive = folder / "out.zip";
};

TEST_F(Zip, NoFilesGiveAnEmptyArchiveAndNoPlaceGivesNone) {
    EXPECT_EQ(ZipDirectory(logs, archive, ""), 0);
    EXPECT_EQ(readFile(archive), kEmptyArchive);
    createFolders(logs);
    EXPECT_EQ(ZipDirectory(logs, archive, "password"), 0);
    EXPECT_EQ(readFile(archive), kEmptyArchive);
    EXPECT_EQ(ZipDirectory(logs, folder / "missing\\out.zip", ""), 2);

    // Each file needs its name in the archive.
    const std::string file = folder.write("one.log", "1");
    EXPECT_EQ(create_zipfile_func({file}, folder / "unnamed.zip", {}, ""), 2);
    EXPECT_EQ(GetFileAttributesA((folder / "unnamed.zip").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Zip, AFileIsCollectedAsItself) {
    const std::string file = folder.write("one.log", "1");
    std::vector<std::string> files = {"kept"};
    EXPECT_TRUE(CollectFiles(&files, file));
    EXPECT_THAT(files, testing::ElementsAre("kept", file));

    // In an archive of its own it goes by its name alone.
    EXPECT_EQ(ZipDirectory(file, archive, ""), 0);
    EXPECT_THAT(entryNames(readFile(archive)), testing::ElementsAre("one.log"));
}

// A folder whose listing breaks off or that cannot be told apart from its ancestors, and a file without a size.
TEST_F(Zip, WhatWindowsCannotListOrDescribeIsReported) {
    folder.write("logs\\a.log", "content");
    {
        const IMPORT_SWAP(FindNextFileW) brokenOff{[](auto...) {
            SetLastError(ERROR_NETNAME_DELETED);
            return FALSE;
        }};
        EXPECT_EQ(ZipDirectory(logs, archive, ""), 2);
    }
    {
        const IMPORT_SWAP(GetFileInformationByHandle) noIdentity{[](auto...) {
            SetLastError(ERROR_INVALID_FUNCTION);
            return FALSE;
        }};
        EXPECT_EQ(ZipDirectory(logs, archive, ""), 2);
    }
    const IMPORT_SWAP(GetFileSizeEx) noSize{[](auto...) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }};
    EXPECT_EQ(ZipDirectory(logs, archive, ""), 2);
    EXPECT_THAT(entryNames(readFile(archive)), testing::ElementsAre("a.log")) << "its entry is there, empty";
}

// A file that fails as it is read, or ends before the size that it had when it was opened.
TEST_F(Zip, AFileThatCannotBeReadToItsEndIsReported) {
    folder.write("logs\\a.log", "content");
    for (const bool fails : {true, false}) {
        const IMPORT_SWAP(ReadFile) cut{[fails](HANDLE, void*, DWORD, DWORD* count, OVERLAPPED*) {
            *count = 0;
            SetLastError(ERROR_READ_FAULT);
            return fails ? FALSE : TRUE;
        }};
        EXPECT_EQ(ZipDirectory(logs, archive, ""), 2) << fails;
    }
}

TEST_F(Zip, WhatCannotBeReadIsReportedAndTheRestIsPacked) {
    const std::string locked = folder.write("logs\\a\\locked.log", "a");
    folder.write("logs\\z.log", "z");
    {
        const UniqueHandle holder{CreateFileA(locked.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
        EXPECT_EQ(ZipDirectory(logs, archive, ""), 2);
        EXPECT_THAT(entryNames(readFile(archive)), testing::UnorderedElementsAre("a/locked.log", "z.log"))
            << "a file that cannot be opened has an empty entry";
    }
    const IMPORT_SWAP(FindFirstFileW) unlistable{[](LPCWSTR pattern, WIN32_FIND_DATAW* entry) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::wstring_view{pattern}.ends_with(L"\\a\\*") ? INVALID_HANDLE_VALUE
                                                               : IMPORT_SWAP(FindFirstFileW)::real(pattern, entry);
    }};
    EXPECT_EQ(ZipDirectory(logs, archive, ""), 2);
    EXPECT_THAT(entryNames(readFile(archive)), testing::ElementsAre("z.log"));
}

TEST_F(Zip, AnyOneFailedWriteIsReported) {
    folder.write("logs\\a.log", "content");
    int untilFailure = 0;
    // Spelled out, because the compiler's own declaration has attributes that a template cannot take.
    using WriteSwap = ImportSwap<"fwrite", size_t (*)(const void*, size_t, size_t, FILE*)>;
    const WriteSwap flaky{[&](const void* data, size_t size, size_t count, FILE* stream) -> size_t {
        if (--untilFailure == 0) {
            stream->_flag |= _IOERR;
            return 0;
        }
        return WriteSwap::real(data, size, count, stream);
    }};
    int failing = 1;
    for (;; ++failing) {
        untilFailure = failing;
        const int result = ZipDirectory(logs, archive, "");
        if (std::exchange(untilFailure, 0) > 0) {
            EXPECT_EQ(result, 0);
            break;
        }
        EXPECT_EQ(result, 2) << "write " << failing;
    }
    EXPECT_GT(failing, 10);
}

TEST_F(Zip, AFileIsLargeFromTheFirstSizeThatTheOldFormatCannotHold) {
    const std::string path = folder / "large";
    EXPECT_FALSE(IsLargeFile(path));
    const UniqueHandle file{CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr)};
    // Writing the last byte leaves a hole, where setting the size would claim the disk space.
    DWORD count = 0;
    DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &count, nullptr);
    ASSERT_TRUE(SetFilePointerEx(file.get(), {.QuadPart = 4294967293}, nullptr, FILE_BEGIN));
    for (const bool large : {false, true}) {
        ASSERT_TRUE(WriteFile(file.get(), "x", 1, &count, nullptr));
        EXPECT_EQ(IsLargeFile(path), large);
    }
}

// An entry keeps the local time at which its file was last written, to two seconds, as DOS dates
// are. Windows' zone is the machine's, so CTest runs this test in processes of its own in the two
// zones that it knows: UTC, and Adelaide, where 2027-03-06 23:35:07 UTC is already the next morning.
TEST_F(Zip, AnEntryIsDatedWithTheLocalTimeOfTheLastWrite) {
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    const std::map<LONG, std::pair<uint32_t, std::string>> expectedByBias = {
        {0, {0x5E66BC63, bytes("63bc 665e")}},     // 2027-03-06 23:35:06
        {-570, {0x5E6748A3, bytes("a348 675e")}},  // 2027-03-07 09:05:06
    };
    ASSERT_TRUE(expectedByBias.contains(zone.Bias))
        << "no expectation for a bias of " << zone.Bias << "; run it with TZ=UTC0 or TZ=ACST-9:30";
    const auto& [dosDateTime, headerBytes] = expectedByBias.at(zone.Bias);

    const std::string file = folder.write("logs\\a.log", "a");
    {
        const UniqueHandle entry{
            CreateFileA(file.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
        constexpr uint64_t kTicks = (1804376107 + 11644473600ULL) * 10'000'000;  // In 100 ns since 1601.
        const FILETIME written{static_cast<DWORD>(kTicks), static_cast<DWORD>(kTicks >> 32)};
        ASSERT_TRUE(SetFileTime(entry.get(), nullptr, nullptr, &written));
    }
    uint32_t time = 99;
    GetFileDosTime(std::wstring(file.begin(), file.end()).c_str(), &time);
    EXPECT_EQ(time, dosDateTime);
    ASSERT_EQ(ZipDirectory(logs, archive, ""), 0);
    EXPECT_EQ(readFile(archive).substr(10, 4), headerBytes) << "the local header's time and date";

    time = 99;
    GetFileDosTime(L"no such file", &time);
    EXPECT_EQ(time, 99u);
}

TEST(PathVariables, OnlyALeadingVariableIsReplaced) {
    ShellFolders folders;
    const std::string windows = folders.path(CSIDL_WINDOWS);
    const std::pair<std::string, std::string> cases[] = {
        {"$SYSTEM_DRIVE\\x", windows.substr(0, 2) + "\\x"},
        {"$SYSTEM_ROOT\\system32\\x", windows + "\\system32\\x"},
        {"$SYSTEM_32\\system32\\system32",
         folders.path(CSIDL_SYSTEM) + (windowsIs64Bit() ? "\\sysnative" : "\\system32") + "\\system32"},
        {"$SYSTEM_PROGRAMS\\x", folders.path(CSIDL_PROGRAM_FILES) + "\\x"},
        {"$USER_DESKTOP\\x.zip", folders.path(CSIDL_DESKTOPDIRECTORY) + "\\x.zip"},
        {"$USER_PROFILE", folders.path(CSIDL_PROFILE)},
        {"D:\\$USER_PROFILE\\x.zip", "D:\\$USER_PROFILE\\x.zip"},
        {"$user_profile\\x", "$user_profile\\x"},
    };
    for (const auto& [text, result] : cases) {
        EXPECT_EQ(expanded(text), result);
    }
    folders.withhold(CSIDL_PROFILE);
    EXPECT_EQ(expanded("$USER_PROFILE\\x"), "");
    std::string out = "kept";
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_PROFILE, &out), -5) << "callers know a missing folder by its number";
    EXPECT_EQ(out, "");
}

TEST_F(Zip, TheAgentsLogsGoFromBesideTheProgramToTheUsersProfile) {
    const ShellFolders folders;
    const ProgramFolder program{folder};
    folder.write("WayfarerAgentLogs\\agent.log", "a");
    folder.write("AgentlessLogs\\agentless.log", "b");
    const std::string profile = folders.path(CSIDL_PROFILE);
    std::string made;
    EXPECT_FALSE(ZipAgentLogs(&made, /*toProfileRoot=*/false));

    createFolders(profile + "\\Desktop");
    EXPECT_TRUE(ZipAgentLogs(&made, /*toProfileRoot=*/false));
    EXPECT_EQ(made, profile + "\\Desktop\\WayAgentLogs.zip");
    EXPECT_THAT(entryNames(readFile(made)), testing::ElementsAre("agent.log"));

    rk_path_set_flag(1);
    EXPECT_TRUE(ZipAgentLogs(&made, /*toProfileRoot=*/true));
    rk_path_set_flag(0);
    EXPECT_EQ(made, profile + "\\AgentlessLogs.zip");
    EXPECT_THAT(entryNames(readFile(made)), testing::ElementsAre("agentless.log"));
}

}  // namespace
