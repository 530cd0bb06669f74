#include "libcommon/rk_path.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "libcommon/ansi_text.h"
#include "libcommon/rk_status.h"
#include "support/current_directory.h"
#include "support/log_capture.h"
#include "support/own_process.h"
#include "support/shell_folders.h"

namespace {

using testing::ElementsAre;

// Callers of the function library compile against these numbers.
static_assert(RK_LOCATION_USER == 1);
static_assert(RK_LOCATION_PREDEPLOYED == 2);
static_assert(RK_LOCATION_PROGRAM == 3);

constexpr char kFailed[] = "(failed)";

template <typename Getter>
std::string got(Getter getter, int size = RK_PATH_SIZE) {
    char path[RK_PATH_SIZE];
    return getter(path, size) == RK_OK ? path : kFailed;
}

std::string fileIn(int (*getter)(char*, const char*, int), const char* name) {
    return got([&](char* path, int size) { return getter(path, name, size); });
}

std::string partOf(int (*getter)(const char*, char*, int), const char* path, int room = RK_PATH_SIZE) {
    return got([&](char* part, int size) { return getter(path, part, size); }, room);
}

// The tree's name, bases and location, and the kept answer to whether the application is Pellwick,
// cannot be put back as they were at the start of the process: each of these tests has one of its own.
class PathTree : public testing::Test {
protected:
    ShellFolders folders;
    LogCapture log;
    const std::string userBase = folders.path(CSIDL_LOCAL_APPDATA) + "\\Tarvo\\App";
    const std::string programBase = folders.path(CSIDL_PROGRAM_FILES) + "\\Tarvo\\App";
};

TEST_F(PathTree, WithoutANameEverythingLiesBelowALoneBackslash) {
    if (ranInAProcessOfItsOwn()) {
        return;
    }
    EXPECT_EQ(got(rk_path_get_home), "\\");
    EXPECT_EQ(got(rk_path_get_bin), "\\bin");
    EXPECT_EQ(fileIn(rk_path_get_lib_file, "f"), "\\lib\\f");
    EXPECT_EQ(rk_path_is_under_program_base("C:\\anything"), RK_NO);
    EXPECT_EQ(rk_path_set_location(RK_LOCATION_PROGRAM), RK_FAILED);
    EXPECT_FALSE(rk_path_location_is_3());

    EXPECT_FALSE(rk_path_app_is_pellwick());
    rk_path_init("Tarvo Pellwick", RK_LOCATION_USER);
    EXPECT_FALSE(rk_path_app_is_pellwick());
}

TEST_F(PathTree, TheLocationChoosesTheHomeButTheLogStaysWithTheUser) {
    if (ranInAProcessOfItsOwn()) {
        return;
    }
    ASSERT_EQ(rk_path_init("App", RK_LOCATION_USER), RK_OK);
    for (const char* name : {"\\lib", "\\bin", "\\log"}) {
        EXPECT_TRUE(pathExists(userBase + name)) << name;
    }
    EXPECT_EQ(got(rk_path_get_home), userBase + '\\');
    EXPECT_EQ(got(rk_path_get_l10n), userBase + "\\l10n");
    EXPECT_EQ(got(rk_path_get_home, static_cast<int>(userBase.size()) + 2), userBase + '\\');
    EXPECT_EQ(got(rk_path_get_home, static_cast<int>(userBase.size()) + 1), kFailed);

    // A caller's number: 1 is the user's home, and any other but 2 the program's.
    for (const auto& [location, home] : {std::pair{0, programBase}, {1, userBase}, {4, programBase}}) {
        ASSERT_EQ(rk_path_set_location(location), RK_OK);
        EXPECT_EQ(got(rk_path_get_home), home + '\\') << location;
        EXPECT_FALSE(rk_path_location_is_3()) << location;
    }

    ASSERT_EQ(rk_path_set_location(RK_LOCATION_PROGRAM), RK_OK);
    EXPECT_TRUE(rk_path_location_is_3());
    EXPECT_EQ(got(rk_path_get_log), userBase + "\\log");
    EXPECT_EQ(got(rk_path_get_lib), programBase + "\\lib");
    EXPECT_EQ(fileIn(rk_path_get_bin_file, "f"), programBase + "\\bin\\f");
    EXPECT_EQ(fileIn(rk_path_get_log_file, "f"), userBase + "\\log\\f");
    EXPECT_EQ(fileIn(rk_path_get_log_file, nullptr), kFailed);
    EXPECT_EQ(rk_path_is_under_program_base((programBase + "\\f").c_str()), RK_YES);
    EXPECT_EQ(rk_path_is_under_program_base(userBase.c_str()), RK_NO);

    ASSERT_EQ(rk_path_set_home_path("App2"), RK_OK);
    EXPECT_TRUE(pathExists(userBase + "2\\log"));
    EXPECT_EQ(got(rk_path_get_user_home), userBase + "2\\");
    EXPECT_EQ(got(rk_path_get_home), programBase + '\\');
}

TEST_F(PathTree, APredeployedHomeMustExist) {
    if (ranInAProcessOfItsOwn()) {
        return;
    }
    EXPECT_EQ(rk_path_init("App", RK_LOCATION_PREDEPLOYED), RK_FAILED);
    EXPECT_THAT(log.messages(RK_ERROR), ElementsAre("Tarvo predeploy directory corrupt (" + programBase + "\\)",
                                                    "unable to establish tarvo App dir."));
    EXPECT_TRUE(pathExists(userBase + "\\log"));
    EXPECT_EQ(rk_path_get_location(), RK_LOCATION_USER);

    createFolders(programBase);
    EXPECT_EQ(rk_path_set_location(RK_LOCATION_PREDEPLOYED), RK_OK);
    EXPECT_EQ(rk_path_get_location(), RK_LOCATION_PREDEPLOYED);
}

TEST_F(PathTree, TheFirstDirectoryThatCannotBeCreatedEndsTheTree) {
    if (ranInAProcessOfItsOwn()) {
        return;
    }
    writeFile(userBase + "\\bin", "a file");
    EXPECT_EQ(rk_path_set_home_path("App"), RK_FAILED);
    EXPECT_THAT(log.messages(RK_ERROR),
                ElementsAre("error creating directory: " + userBase + "\\bin", "unable to create bin directory.",
                            "path_tree_init/create_path failed"));
    EXPECT_TRUE(pathExists(userBase + "\\lib"));
    EXPECT_FALSE(pathExists(userBase + "\\log"));
}

TEST_F(PathTree, RoamingDataStandsInForLocalData) {
    if (ranInAProcessOfItsOwn()) {
        return;
    }
    folders.withhold(CSIDL_LOCAL_APPDATA);
    EXPECT_EQ(got(rk_path_get_local_appdata), folders.path(CSIDL_APPDATA));

    folders.withhold(CSIDL_APPDATA);
    EXPECT_EQ(rk_path_init("App", RK_LOCATION_USER), RK_FAILED);
    EXPECT_THAT(log.messages(), ElementsAre("unable to create directory.", "unable to establish tarvo App dir."));
    EXPECT_EQ(got(rk_path_get_user_home), "\\");
    EXPECT_EQ(got(rk_path_get_program_home), programBase + '\\');

    log.clear();
    EXPECT_EQ(rk_path_set_home_path("App"), RK_FAILED);
    EXPECT_THAT(log.messages(), ElementsAre("rk_path_to_home failed"));
}

TEST_F(PathTree, ANameAndARootAreRequired) {
    const int location = rk_path_get_location();
    EXPECT_EQ(rk_path_init(nullptr, RK_LOCATION_PROGRAM), RK_FAILED);
    EXPECT_EQ(rk_path_set_home_path(nullptr), RK_FAILED);
    EXPECT_EQ(path_tree_init(nullptr), RK_FAILED);
    EXPECT_EQ(create_path(nullptr), RK_FAILED);
    char path[RK_PATH_SIZE];
    EXPECT_THAT((std::vector{rk_path_get_bin(nullptr, RK_PATH_SIZE), rk_path_get_lib(path, 0),
                             rk_path_get_l10n(nullptr, RK_PATH_SIZE), rk_path_get_bin_file(path, "f", 0)}),
                testing::Each(RK_FAILED));
    EXPECT_EQ(rk_path_get_location(), location);
    EXPECT_THAT(log.messages(RK_ERROR),
                ElementsAre("no appname specified.", "no appname specified.", "no root specified"));
}

TEST_F(PathTree, ForPellwickARecordMarkedForEncryptionIsPlain) {
    if (ranInAProcessOfItsOwn()) {
        return;
    }
    ASSERT_EQ(rk_path_init("Tarvo Pellwick", RK_LOCATION_USER), RK_OK);
    rk_log(RK_WARN, RK_ENCRYPTED_RECORD, "file", "function", 1, "in the clear");
    EXPECT_THAT(log.messages(RK_WARN), ElementsAre("in the clear"));
}

TEST(SystemFolders, ComeFromWindows) {
    EXPECT_EQ(got(rk_path_get_common_appdata), getenv("ProgramData"));
    EXPECT_EQ(got(rk_path_get_local_appdata), getenv("LOCALAPPDATA"));
    EXPECT_EQ(got(rk_path_get_common_appdata, 3), "C:");
    EXPECT_EQ(got(rk_path_get_common_appdata, 1), "");
    EXPECT_EQ(got(rk_path_get_common_appdata, 0), kFailed);
    EXPECT_EQ(rk_path_get_temp_dir(nullptr, 10), RK_FAILED);

    const std::string file = got(rk_path_get_temp_file);
    EXPECT_THAT(file, testing::StartsWith(got(rk_path_get_temp_dir) + "wmz"));
    EXPECT_EQ(readFile(file), "");
    DeleteFileA(file.c_str());

    char program[MAX_PATH];
    const std::string image{program, GetModuleFileNameA(nullptr, program, sizeof program)};
    const std::string folder = image.substr(0, image.rfind('\\'));
    EXPECT_EQ(got(rk_path_get_wayagent_current), folder);
    {
        const LogCapture log;
        EXPECT_EQ(got(rk_path_get_wayagent_current, 0), kFailed);
        EXPECT_EQ(rk_path_get_wayagent_current(nullptr, RK_PATH_SIZE), RK_FAILED);
        EXPECT_EQ(got(rk_path_get_wayagent_current, static_cast<int>(folder.size())), kFailed);
        EXPECT_THAT(log.messages(RK_ERROR), ElementsAre("failed to get directory path from process path " + image));
    }

    const CurrentDirectoryKeeper keeper;
    EXPECT_EQ(rk_path_set_current_dir(getenv("ProgramData")), RK_OK);
    EXPECT_EQ(rk_path_set_current_dir(file.c_str()), RK_FAILED);
    EXPECT_EQ(got(rk_path_get_current_dir), getenv("ProgramData"));
}

// Windows makes a missing folder on request; the shared data folder is only ever looked up.
TEST(SystemFolders, AllButTheSharedDataFolderAreMadeWhenMissing) {
    std::vector<std::pair<int, BOOL>> asked;
    const IMPORT_SWAP(SHGetSpecialFolderPathW) spy{[&](HWND window, wchar_t* path, int folder, BOOL create) {
        asked.emplace_back(folder, create);
        return IMPORT_SWAP(SHGetSpecialFolderPathW)::real(window, path, folder, create);
    }};
    for (const auto getter :
         {rk_path_get_common_appdata, rk_path_get_local_appdata, rk_path_get_appdata, rk_path_get_program_files}) {
        EXPECT_NE(got(getter), kFailed);
        EXPECT_EQ(got(getter, 0), kFailed);  // Without room for the answer, nothing is made.
    }
    EXPECT_THAT(asked,
                ElementsAre(std::pair{35, FALSE}, std::pair{28, TRUE}, std::pair{26, TRUE}, std::pair{38, TRUE}));
}

TEST(SystemFolders, ATemporaryFileWhoseNameCannotBeHandedOverIsNotLeftBehind) {
    wchar_t previous[MAX_PATH] = L"";
    GetEnvironmentVariableW(L"TMP", previous, MAX_PATH);
    const TempFolder temp;
    const std::wstring omega = ansiToWide(temp.path().c_str()) + L"\\\u03A9";  // Not in the ANSI code page.
    ASSERT_TRUE(CreateDirectoryW(omega.c_str(), nullptr));
    char file[RK_PATH_SIZE];

    SetEnvironmentVariableW(L"TMP", omega.c_str());
    EXPECT_EQ(rk_path_get_temp_file(file, sizeof file), RK_FAILED);
    EXPECT_TRUE(std::filesystem::is_empty(omega));

    SetEnvironmentVariableA("TMP", temp.path().c_str());
    EXPECT_EQ(rk_path_get_temp_file(file, static_cast<int>(temp.path().size()) + 5), RK_FAILED);
    EXPECT_EQ(rk_path_get_temp_file(nullptr, sizeof file), RK_FAILED);
    EXPECT_EQ(rk_path_get_temp_file(file, 0), RK_FAILED);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator{temp.path()}, {}), 1);  // The folder above.
    SetEnvironmentVariableW(L"TMP", previous[0] != L'\0' ? previous : nullptr);
}

TEST(PathParts, AreSplitAtTheLastBackslash) {
    const struct {
        const char *path, *dir, *file, *parent;
    } cases[] = {
        {"C:\\A\\B\\f.txt", "C:\\A\\B", "f.txt", "B"},
        {"C:\\A\\\\f", "C:\\A\\", "f", "A"},
        {"A\\", "A", "", "A"},
        {"\\f", "", "f", kFailed},
        {"a/file.txt", kFailed, "a/file.txt", kFailed},
        {nullptr, kFailed, kFailed, kFailed},
    };
    for (const auto& [path, dir, file, parent] : cases) {
        EXPECT_EQ(partOf(rk_path_get_dir, path), dir);
        EXPECT_EQ(partOf(rk_path_get_file, path), file);
        EXPECT_EQ(partOf(rk_path_get_parent_name, path), parent);
    }
    EXPECT_EQ(partOf(rk_path_get_dir, "C:\\A\\f", 5), "C:\\A");
    EXPECT_EQ(partOf(rk_path_get_dir, "C:\\A\\f", 4), kFailed);
    EXPECT_EQ(partOf(rk_path_get_dir, "\\f", -1), kFailed);
    EXPECT_EQ(partOf(rk_path_get_file, "C:\\file", 3), "fi");
    EXPECT_EQ(partOf(rk_path_get_file, "C:\\file", 0), kFailed);
}

TEST(PathParts, AreJoinedInPlaceAndCut) {
    char path[8];
    EXPECT_EQ(rk_path_join(path, sizeof path, "C:\\A", nullptr), RK_OK);
    EXPECT_STREQ(path, "C:\\A");
    EXPECT_EQ(rk_path_join(path, sizeof path, path, "file"), RK_OK);
    EXPECT_STREQ(path, "C:\\A\\fi");
    EXPECT_EQ(rk_path_join(path, -1, "C:", "f"), RK_FAILED);
    EXPECT_EQ(rk_path_join(path, 0, "C:", "f"), RK_FAILED);
    EXPECT_EQ(rk_path_join(path, sizeof path, nullptr, "f"), RK_FAILED);
}

TEST(PathParts, OnlyAPlainPathOnADriveIsAbsolute) {
    EXPECT_EQ(rk_path_is_absolute("c:\\x"), 1);
    for (const char* path : {"", "C", "C:", "c:/x", "\\\\server\\x", "c:\\a\\..\\x", "c:\\a..b"}) {
        EXPECT_EQ(rk_path_is_absolute(path), 0) << path;
    }
    EXPECT_EQ(rk_path_is_absolute(nullptr), 0);
}

// What other systems need of these, Windows does by itself or not at all.
TEST(PathParts, TheOperationsWithNothingToDoHereGiveTheirFixedAnswers) {
    char path[] = "untouched";
    EXPECT_FALSE(rk_path_make_absolute("a\\b", path, sizeof path));
    EXPECT_STREQ(path, "untouched");
    EXPECT_EQ(rk_path_get_bundle_dir(path, sizeof path), RK_FAILED);
    EXPECT_STREQ(path, "untouched");
    EXPECT_EQ(rk_path_set_tree_owner(), RK_OK);
    EXPECT_EQ(rk_path_set_tree_mode(), RK_OK);
    EXPECT_EQ(rk_path_set_library_search(), RK_OK);
}

}  // namespace
