#include "libcommon/rk_file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sddl.h>
#include <sys/stat.h>
#include <sys/utime.h>

#include <filesystem>
#include <vector>

#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"
#include "support/directory_link.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

using testing::ElementsAre;

class File : public testing::Test {
protected:
    int filesInFolder() const {
        return static_cast<int>(std::distance(std::filesystem::directory_iterator{folder.path()}, {}));
    }

    const TempFolder folder;
    const std::string src = folder.write("src", "new");
    const std::string dst = folder.write("dst", "old and longer");
    const std::string missing = folder / "missing";
};

TEST_F(File, IsWrittenReadAndDeletedUnderAnAnsiName) {
    const std::string path = folder / "caf\xE9";
    int fd = rk_file_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
    EXPECT_EQ(rk_file_write(fd, "a\nb", 3), 3);
    EXPECT_EQ(rk_file_close(fd), 0);

    char text[8] = "";
    fd = rk_file_open(path.c_str(), _O_RDONLY | _O_BINARY, 0);
    EXPECT_EQ(rk_file_read(fd, text, sizeof text), 3);
    rk_file_close(fd);
    EXPECT_STREQ(text, "a\nb");

    __utimbuf64 times{1000000000, 1000000000};
    ASSERT_EQ(_utime64(path.c_str(), &times), 0);
    EXPECT_EQ(rk_file_get_size(path.c_str()), 3u);
    EXPECT_EQ(rk_file_get_mtime(path.c_str()), 1000000000);
    EXPECT_GE(rk_file_get_ctime(path.c_str()), 1000000000);
    EXPECT_EQ(rk_file_exists(path.c_str()), RK_YES);
    EXPECT_EQ(rk_file_delete(path.c_str()), RK_OK);
    EXPECT_FALSE(pathExists(path));
}

TEST_F(File, APathThatNamesNothingGivesTheFailureValue) {
    const std::string overLong(5000, 'x');
    for (const char* path : {missing.c_str(), "", overLong.c_str(), static_cast<const char*>(nullptr)}) {
        char text[16];
        rk_file_info info;
        EXPECT_EQ(rk_file_get_size(path), 0u);
        EXPECT_THAT((std::vector<int64_t>{
                        rk_file_open(path, _O_RDONLY, 0), rk_file_exists(path), rk_file_get_ctime(path),
                        rk_file_get_mtime(path), rk_file_delete(path), rk_file_copy(path, dst.c_str()),
                        rk_file_move(path, dst.c_str()), rk_file_get_info(path, &info), rk_file_is_reparse_point(path),
                        rk_file_is_read_only(path), rk_file_clear_read_only(path),
                        rk_file_get_version(path, text, sizeof text), rk_file_grant_everyone_access(path)}),
                    testing::Each(-1));
    }
    EXPECT_EQ(readFile(dst), "old and longer");
}

TEST_F(File, ACopyReplacesTheContentButNeverItsOwnSource) {
    std::string content;
    for (int i = 0; i < 40000; ++i) {
        content += static_cast<char>(i % 251);
    }
    const std::string big = folder.write("big", content);
    EXPECT_EQ(rk_file_copy(big.c_str(), dst.c_str()), RK_OK);
    EXPECT_TRUE(readFile(dst) == content);
    EXPECT_EQ(rk_file_copy(src.c_str(), dst.c_str()), RK_OK);
    EXPECT_EQ(readFile(dst), "new");

    const UniqueStream otherWriter{fopen(src.c_str(), "ab")};
    EXPECT_EQ(rk_file_copy(src.c_str(), (folder / ".\\SRC").c_str()), RK_FAILED);
    EXPECT_EQ(readFile(src), "new");
}

TEST_F(File, ACopyWhoseLastBytesCannotBeWrittenFails) {
    const IMPORT_SWAP(fclose) fullDisk{[](FILE* stream) {
        IMPORT_SWAP(fclose)::real(stream);
        return EOF;
    }};
    EXPECT_EQ(rk_file_copy(src.c_str(), dst.c_str()), RK_FAILED);
}

TEST_F(File, AMoveReplacesTheDestinationOrLeavesBothAlone) {
    rk_file_move(src.c_str(), src.c_str());
    EXPECT_EQ(rk_file_move(src.c_str(), (missing + "\\file").c_str()), RK_FAILED);
    {
        const UniqueStream reader{fopen(src.c_str(), "rb")};
        EXPECT_EQ(rk_file_move(src.c_str(), dst.c_str()), RK_FAILED);
    }
    EXPECT_EQ(readFile(dst), "old and longer");

    EXPECT_EQ(rk_file_move(src.c_str(), dst.c_str()), RK_OK);
    EXPECT_EQ(readFile(dst), "new");
    EXPECT_FALSE(pathExists(src));
}

TEST_F(File, SoDoesAMoveToAnotherVolume) {
    const IMPORT_SWAP(MoveFileExW) otherVolume{[](LPCWSTR from, LPCWSTR to, DWORD flags) {
        if (!std::wstring_view{from}.ends_with(L"src")) {
            return IMPORT_SWAP(MoveFileExW)::real(from, to, flags);
        }
        SetLastError(ERROR_NOT_SAME_DEVICE);
        return FALSE;
    }};
    {
        const UniqueStream reader{fopen(dst.c_str(), "rb")};
        EXPECT_EQ(rk_file_move(src.c_str(), dst.c_str()), RK_FAILED);
    }
    EXPECT_EQ(readFile(dst), "old and longer");
    EXPECT_EQ(filesInFolder(), 2);

    EXPECT_EQ(rk_file_move(src.c_str(), dst.c_str()), RK_OK);
    EXPECT_EQ(readFile(dst), "new");
    EXPECT_EQ(filesInFolder(), 1);
}

TEST_F(File, RenamingPausesBetweenItsTries) {
    const LogCapture log;
    UniqueStream reader{fopen(src.c_str(), "rb")};
    std::vector<DWORD> pauses;
    const IMPORT_SWAP(Sleep) sleep{[&](DWORD milliseconds) {
        pauses.push_back(milliseconds);
        if (milliseconds == 9) {
            reader.reset();
        }
    }};
    EXPECT_EQ(rk_file_rename_with_tries(src.c_str(), dst.c_str(), 3, 0), RK_FAILED);
    EXPECT_EQ(rk_file_rename_with_tries(src.c_str(), dst.c_str(), 3, 7), RK_FAILED);
    const std::string retrying = "unable to rename file (" + src + ") retrying in 7 milliseconds.";
    EXPECT_THAT(log.messages(),
                ElementsAre(retrying, retrying, "unable to rename file (" + src + ") after 3 attempts."));

    EXPECT_EQ(rk_file_rename_with_tries(src.c_str(), dst.c_str(), 3, 9), RK_OK);
    EXPECT_THAT(pauses, ElementsAre(7, 7, 9));
    EXPECT_EQ(rk_file_rename_with_tries(nullptr, src.c_str(), 3, 9), RK_FAILED);
    EXPECT_EQ(rk_file_rename_with_tries(dst.c_str(), nullptr, 3, 9), RK_FAILED);
    EXPECT_EQ(rk_file_rename_with_tries(dst.c_str(), src.c_str(), 0, 9), RK_FAILED);
    EXPECT_THAT(pauses, ElementsAre(7, 7, 9));
}

TEST_F(File, ALinkIsAReparsePointWithTheIdentityOfItsTarget) {
    const TempFolder target;
    const DirectoryLink link{folder / "link", target.path()};
    EXPECT_EQ(rk_file_is_reparse_point(link.path().c_str()), RK_YES);
    EXPECT_EQ(rk_file_is_reparse_point((link.path() + '\\').c_str()), RK_YES);
    EXPECT_EQ(rk_file_is_reparse_point(target.path().c_str()), RK_NO);

    rk_file_info ofLink, ofTarget, ofOther;
    ASSERT_EQ(rk_file_get_info(link.path().c_str(), &ofLink), RK_OK);
    ASSERT_EQ(rk_file_get_info(target.path().c_str(), &ofTarget), RK_OK);
    ASSERT_EQ(rk_file_get_info(src.c_str(), &ofOther), RK_OK);
    EXPECT_EQ(rk_file_inodes_match(&ofLink, &ofTarget), RK_YES);
    EXPECT_EQ(rk_file_inodes_match(&ofLink, &ofOther), RK_NO);
    EXPECT_EQ(rk_file_inodes_match(&ofLink, nullptr), RK_NO);
    EXPECT_EQ(rk_file_get_info(src.c_str(), nullptr), RK_FAILED);

    const LogCapture log;
    const IMPORT_SWAP(GetFileInformationByHandle)
        unknown{[](auto...) { return SetLastError(ERROR_ACCESS_DENIED), FALSE; }};
    EXPECT_EQ(rk_file_get_info(src.c_str(), &ofOther), RK_FAILED);
    EXPECT_THAT(log.messages(), testing::ElementsAre("Could not get the file information of '" + src + "' : '5'"));
}

TEST_F(File, TheRootOfADriveIsNotTakenForTheCurrentDirectoryThere) {
    // "C:" alone is the current directory on that drive, which may well be a link.
    std::vector<std::wstring> asked;
    const IMPORT_SWAP(GetFileAttributesW) spy{[&](LPCWSTR path) {
        asked.emplace_back(path);
        return IMPORT_SWAP(GetFileAttributesW)::real(path);
    }};
    rk_file_is_reparse_point("C:\\");
    rk_file_is_reparse_point("\\");
    EXPECT_THAT(asked, ElementsAre(L"C:\\", L"\\"));
}

TEST_F(File, ReadOnlyIsSeenAndCleared) {
    SetFileAttributesA(src.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(rk_file_is_read_only(src.c_str()), RK_YES);
    EXPECT_EQ(rk_file_clear_read_only(src.c_str()), RK_OK);
    EXPECT_EQ(rk_file_is_read_only(src.c_str()), RK_NO);

    // To Windows no attributes at all would mean no change, so a file that is read-only and nothing else is
    // made normal. Wine gives every file the archive bit besides, so the file's information says what Windows
    // says of such a file.
    SetFileAttributesA(src.c_str(), FILE_ATTRIBUTE_READONLY);
    const IMPORT_SWAP(GetFileInformationByHandle) readOnlyAlone{[](HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
        const BOOL result = IMPORT_SWAP(GetFileInformationByHandle)::real(file, info);
        info->dwFileAttributes = FILE_ATTRIBUTE_READONLY;
        return result;
    }};
    std::vector<DWORD> set;
    const IMPORT_SWAP(SetFileAttributesA) spy{[&](const char* path, DWORD attributes) {
        set.push_back(attributes);
        return IMPORT_SWAP(SetFileAttributesA)::real(path, attributes);
    }};
    EXPECT_EQ(rk_file_clear_read_only(src.c_str()), RK_OK);
    EXPECT_THAT(set, ElementsAre(DWORD{FILE_ATTRIBUTE_NORMAL}));
}

TEST_F(File, TheVersionHasFourNumbersAndIsAlwaysTerminated) {
    char text[32];
    ASSERT_EQ(rk_file_get_version("kernel32.dll", text, sizeof text), RK_OK);
    EXPECT_THAT(text, testing::MatchesRegex("10\\.0\\.\\d+\\.\\d+"));
    EXPECT_EQ(rk_file_get_version("kernel32.dll", text, 4), RK_OK);
    EXPECT_STREQ(text, "10.");
    EXPECT_EQ(rk_file_get_version(src.c_str(), text, sizeof text), RK_FAILED);
    EXPECT_EQ(rk_file_get_version("kernel32.dll", text, 0), RK_FAILED);
    EXPECT_EQ(rk_file_get_version("kernel32.dll", nullptr, sizeof text), RK_FAILED);
    EXPECT_EQ(rk_file_get_version(nullptr, text, sizeof text), RK_FAILED);
}

TEST_F(File, EveryoneBecomesTheOnlyEntryOfTheAccessList) {
    // Wine keeps no access list, only the Unix mode that comes closest.
    UniqueLocalBlock<char> applied;
    const IMPORT_SWAP(SetFileSecurityW) spy{[&](LPCWSTR path, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR given) {
        ConvertSecurityDescriptorToStringSecurityDescriptorA(given, SDDL_REVISION_1, what, applied.put(), nullptr);
        return IMPORT_SWAP(SetFileSecurityW)::real(path, what, given);
    }};
    EXPECT_EQ(rk_file_grant_everyone_access(src.c_str()), RK_OK);
    EXPECT_STREQ(applied.get(), "D:(A;;FA;;;WD)");
}

}  // namespace
