#include "libcommoncpp/storagepath.h"

#include <gmock/gmock.h>
#include <windows.h>

#include <tlhelp32.h>

#include "libcommon/rk_path.h"
#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"
#include "support/current_directory.h"
#include "support/fake_machine.h"
#include "support/fake_sessions.h"
#include "support/list_ends.h"
#include "support/log_capture.h"
#include "support/own_process.h"
#include "support/shell_folders.h"

namespace {

using testing::ElementsAre;
using testing::StartsWith;

constexpr char kProduct[] = "\\Tarvo\\Tarvo Veltrapass Quennic";

LogRecord error(const std::string& operation, const char* message) {
    return {RK_ERROR, "storagepath", "StoragePath::" + operation, message};
}

class InstalledModule : public testing::Test {
protected:
    const char* file = "C:\\A\\B\\m.dll";
    DWORD room = 0;
    const LogCapture log;
    const IMPORT_SWAP(GetModuleFileNameA) name{[this](HMODULE, char* buffer, DWORD size) {
        room = size;
        return static_cast<DWORD>(rk_strlcpy(buffer, file, size));
    }};
};

TEST_F(InstalledModule, TheTypeChoosesTheRoot) {
    EXPECT_EQ(StoragePath::GetVeskPathWithFileName(0, "f"), "C:\\A\\B\\VESK\\f");
    EXPECT_GT(room, 0u);
    EXPECT_LE(room, static_cast<DWORD>(RK_PATH_SIZE)) << "Windows may fill all the room that it is given";
    EXPECT_EQ(StoragePath::GetPluginsPathWithFileName(1, "f"), "C:\\A\\B\\Plugins\\f");
    EXPECT_EQ(StoragePath::GetVorlanePathWithFileName(2, "f"), "C:\\A\\vorlane\\f");
    EXPECT_EQ(StoragePath::GetBinPathWithFileName(2, "f"), "C:\\A\\f");
    EXPECT_EQ(StoragePath::GetLibPathWithFileName(2, "f"), "C:\\A\\f");
    EXPECT_EQ(StoragePath::GetVeskPathWithFileName(3, "f"), "\\VESK\\f");
    EXPECT_THAT(log.records(), ElementsAre(error("GetRootPath", "Invalid module type 3")));

    file = "C:\\m.dll";
    EXPECT_THROW(StoragePath::GetRootPath(2), std::invalid_argument);

    const IMPORT_SWAP(GetModuleHandleExA) noModule{[](auto...) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }};
    EXPECT_EQ(StoragePath::GetRootPath(2), "");
    EXPECT_EQ(lastOf(log.records()), error("GetModulePath", "GetModuleHandle returned 126\n"));
}

TEST_F(InstalledModule, VorlaneLiesBesideItInTheProgramLocation) {
    if (ranInAProcessOfItsOwn()) {
        return;
    }
    const ShellFolders folders;
    ASSERT_EQ(rk_path_init("App", RK_LOCATION_PROGRAM), RK_OK);
    EXPECT_EQ(StoragePath::GetVorlanePathWithFileName(2, "f"), "C:\\A\\B\\vorlane\\f");
}

TEST_F(InstalledModule, VorlaneLiesAmongPellwicksLibraries) {
    if (ranInAProcessOfItsOwn()) {
        return;
    }
    const ShellFolders folders;
    ASSERT_EQ(rk_path_init("Tarvo Pellwick", RK_LOCATION_PROGRAM), RK_OK);
    EXPECT_EQ(StoragePath::GetVorlanePathWithFileName(2, "f"),
              folders.path(CSIDL_PROGRAM_FILES) + "\\Tarvo\\Tarvo Pellwick\\lib\\f");
}

TEST(Storage, EachKindOfDirectoryHasItsName) {
    const std::pair<std::string (*)(), const char*> suffixes[] = {
        {StoragePath::GetVeskSuffix, "\\VESK"},
        {StoragePath::GetVorlaneSuffix, "\\vorlane"},
        {StoragePath::GetPluginsSuffix, "\\Plugins"},
        {StoragePath::GetBinSuffix, ""},
        {StoragePath::GetLibSuffix, ""},
        {StoragePath::GetLogsSuffix, "\\logs"},
        {StoragePath::GetL10nSuffix, "\\l10n"},
        {StoragePath::GetSystemProfilerPath, "/usr/sbin/system_profiler"},
    };
    for (const auto& [get, expected] : suffixes) {
        EXPECT_EQ(get(), expected);
    }
}

TEST(Storage, ProgramDataHoldsTheSharedFiles) {
    ShellFolders folders;
    const std::string data = folders.path(CSIDL_COMMON_APPDATA) + kProduct;
    EXPECT_EQ(StoragePath::GetProgramDataFilePath("f"), data + "\\f");
    EXPECT_EQ(StoragePath::GetVTASModeConfigPath(), data + "\\logs\\vtasmode.config");
    EXPECT_EQ(StoragePath::GetL10nPath(), data + "\\l10n");
    EXPECT_EQ(StoragePath::GetZemPosturePathWithFileName("f"), data + "\\Zem Posture\\f");
    EXPECT_EQ(StoragePath::GetFeedbackModuleDataPath(), data + "\\Insightor\\moduledata");

    const LogCapture log;
    folders.withhold(CSIDL_COMMON_APPDATA);
    EXPECT_EQ(StoragePath::GetVTASModeConfigPath(), "\\logs\\vtasmode.config");
    EXPECT_THAT(log.records(), ElementsAre(error("GetProgramDataPath", "Couldn't retreive appdata directory")));
}

TEST(Storage, AUserHasTheirOwnDataDirectory) {
    ShellFolders folders;
    const std::string data = folders.path(CSIDL_LOCAL_APPDATA) + kProduct;
    EXPECT_EQ(StoragePath::GetUserDataDir(), data + '\\');
    EXPECT_EQ(StoragePath::GetUserDataPathWithFileName("f"), data + "\\f");

    folders.withhold(CSIDL_LOCAL_APPDATA);
    folders.withhold(CSIDL_APPDATA);
    EXPECT_EQ(StoragePath::GetUserDataDir(), "");
}

TEST(Storage, AServiceUsesTheLoggedOnUsersDataDirectory) {
    const LogCapture log;
    const FakeLocalSystem system;
    const FakeSessions sessions{{{7, WTSActive, L"user"}}};
    HRESULT result = S_OK;
    const IMPORT_SWAP(SHGetFolderPathW) profile{[&](HWND, int folder, HANDLE token, DWORD, wchar_t* path) {
        EXPECT_EQ(folder, CSIDL_LOCAL_APPDATA);
        EXPECT_EQ(sessions.sessionOf(token), 7u);
        rk_wcslcpy(path, L"C:\\Zo\u00EB", MAX_PATH);
        return result;
    }};
    const std::string folder = "C:\\Zo\xEB";
    EXPECT_EQ(StoragePath::GetUserDataPath(), folder);
    EXPECT_EQ(StoragePath::GetUserDataDir(), folder + kProduct);
    EXPECT_EQ(StoragePath::GetUserDataPathWithFileNameFromService("f"), folder + kProduct + "\\f");

    result = S_FALSE;
    EXPECT_EQ(StoragePath::GetUserDataDir(), "");
    EXPECT_TRUE(log.has(RK_ERROR, "Failed to obtain the local app data path of the logged in user 0x1"));
}

TEST(Storage, WithoutALoggedOnUserAServiceHasNone) {
    const LogCapture log;
    const FakeSessions nobody{{}};
    EXPECT_EQ(StoragePath::GetUserDataPathWithFileNameFromService("f"), "");
    EXPECT_THAT(log.messages(RK_ERROR), ElementsAre(StartsWith("Failed to get the user token: "), testing::_));
    EXPECT_EQ(lastOf(log.records()),
              error("GetUserDataPathWithFileNameFromService", "Couldn't retrieve user directory path"));
}

TEST(Storage, AgentLogsLieBesideTheExecutableWhateverTheCurrentDirectory) {
    char image[MAX_PATH];
    GetModuleFileNameA(nullptr, image, sizeof image);
    const std::string bin{image, strrchr(image, '\\')};
    const CurrentDirectoryKeeper keeper;
    ASSERT_EQ(rk_path_set_current_dir("C:\\"), RK_OK);
    EXPECT_EQ(StoragePath::GetWayAgentLogsDir("ui.log"), bin + "\\WayfarerAgentLogs\\ui.log");
    const ScopeExit unflag{[] { rk_path_set_flag(0); }};
    rk_path_set_flag(1);
    EXPECT_EQ(StoragePath::GetWayAgentLogsDirUnder(), bin + "\\AgentlessLogs");

    testing::internal::CaptureStdout();
    StoragePath::PrintPaths();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GetWorkingPath: C:\\\nGetModulePath: " + bin +
                                                          "\nGetLogPath(): " + getenv("ProgramData") + kProduct +
                                                          "\\logs\n");
}

TEST(Storage, DirectoriesThatWindowsCannotNameAreEmpty) {
    EXPECT_THAT(StoragePath::GetTempDir(), testing::EndsWith("\\"));
    const LogCapture log;
    const IMPORT_SWAP(GetTempPathW) tooLong{[](DWORD size, wchar_t*) { return size + 1; }};
    const IMPORT_SWAP(CreateToolhelp32Snapshot) noProcesses{[](auto...) { return INVALID_HANDLE_VALUE; }};
    EXPECT_EQ(StoragePath::GetTempDir(), "");
    EXPECT_EQ(StoragePath::GetWayAgentLogsDirUnder(), "\\WayfarerAgentLogs");
    EXPECT_THAT(log.records(), testing::IsSupersetOf({error("GetTempDir", "Couldn't retreive temp directory"),
                                                      error("GetWorkingPath", "Couldn't retreive current directory")}));
}

}  // namespace
