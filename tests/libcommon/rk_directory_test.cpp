#include "libcommon/rk_directory.h"

#include <gmock/gmock.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "libcommon/ansi_text.h"
#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"
#include "support/current_directory.h"
#include "support/directory_link.h"
#include "support/import_swap.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

using testing::ElementsAre;
using testing::Pair;

class Directory : public testing::Test {
protected:
    Directory() {
        folder.write("tree\\top", "1");
        folder.write("tree\\a\\b\\deep", "2");
    }

    int copyTreeTo(std::string_view name) const { return rk_directory_copy(tree.c_str(), (folder / name).c_str()); }

    int isBelowTree(std::string_view name, uint32_t maxDepth, uint32_t maxDirs) const {
        return rk_directory_is_sub_dir((folder / name).c_str(), tree.c_str(), maxDepth, maxDirs);
    }

    // Below the tree, as long as a path that the handle holds with its terminator.
    std::string longestPath() const { return tree + '\\' + std::string(RK_PATH_SIZE - 1 - tree.size() - 1, 'x'); }

    const TempFolder folder;
    const std::string tree = folder / "tree";
};

TEST_F(Directory, AListingGivesEveryEntryWithItsKind) {
    folder.write("tree\\caf\xE9", "");
    const DirectoryLink link{tree + "\\link", tree + "\\a"};
    rk_dir_handle listing;
    ASSERT_EQ(rk_directory_open(tree.c_str(), &listing), RK_OK);
    EXPECT_EQ(listing.path, tree);
    std::map<std::string, std::string> kinds;
    do {
        kinds[listing.name] = rk_directory_entry_is_reparse_point(&listing) == RK_YES ? "link"
                              : rk_directory_entry_is_dir(&listing) == RK_YES         ? "dir"
                                                                                      : "file";
    } while (rk_directory_read(&listing) == RK_OK);
    EXPECT_THAT(kinds, ElementsAre(Pair(".", "dir"), Pair("..", "dir"), Pair("a", "dir"), Pair("caf\xE9", "file"),
                                   Pair("link", "link"), Pair("top", "file")));
    EXPECT_EQ(rk_directory_close(&listing), RK_OK);
    EXPECT_EQ(rk_directory_close(&listing), RK_FAILED);
    EXPECT_EQ(rk_directory_open(tree.c_str(), nullptr), RK_FAILED);
    EXPECT_THAT((std::vector{rk_directory_read(nullptr), rk_directory_close(nullptr),
                             rk_directory_entry_is_dir(nullptr), rk_directory_entry_is_reparse_point(nullptr)}),
                testing::Each(RK_FAILED));
    EXPECT_EQ(rk_directory_read(&listing), RK_FAILED);
}

TEST_F(Directory, APathThatNamesNoDirectoryFails) {
    // Should the empty path ever be taken for the root of the drive, nothing may come of it.
    const IMPORT_SWAP(DeleteFileW) noDeleting{[](LPCWSTR) {
        ADD_FAILURE();
        return FALSE;
    }};
    const std::string file = tree + "\\top";
    const std::string overLong = tree + '\\' + std::string(5000, 'x');
    for (const char* path : {file.c_str(), "", overLong.c_str(), static_cast<const char*>(nullptr)}) {
        rk_dir_handle listing;
        EXPECT_THAT(
            (std::vector{rk_directory_open(path, &listing), rk_directory_exists(path), rk_directory_create(path),
                         rk_directory_create_all(path), rk_directory_remove(path), rk_directory_remove_all(path),
                         rk_directory_copy(path, (folder / "copy").c_str()), rk_directory_copy(tree.c_str(), path),
                         rk_directory_is_sub_dir(tree.c_str(), path, 9, 9),
                         rk_directory_is_sub_dir(path, tree.c_str(), 9, 9)}),
            testing::Each(RK_FAILED));
    }
    EXPECT_FALSE(pathExists(folder / "copy"));
}

// The handle is closed afterwards whatever it held before, so that a caller who reads or closes it anyway is
// refused. A search that it held stays the caller's to close.
TEST_F(Directory, AFailedOpeningLeavesTheHandleClosed) {
    const rk_dir_handle closed{};
    const std::string longest = longestPath();
    const std::string tooLong = longest + 'x';
    const std::string missing = tree + "\\missing";
    const std::string file = tree + "\\top";
    for (const char* path :
         {missing.c_str(), file.c_str(), longest.c_str(), tooLong.c_str(), "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(path != nullptr ? std::string{path}.substr(0, 80) : "null");
        rk_dir_handle listing;
        std::memset(&listing, 0xAB, sizeof listing);
        EXPECT_EQ(rk_directory_open(path, &listing), RK_FAILED);
        EXPECT_EQ(std::memcmp(&listing, &closed, sizeof listing), 0);

        ASSERT_EQ(rk_directory_open(tree.c_str(), &listing), RK_OK);
        rk_dir_handle search = listing;
        EXPECT_EQ(rk_directory_open(path, &listing), RK_FAILED);
        EXPECT_EQ(std::memcmp(&listing, &closed, sizeof listing), 0);
        EXPECT_EQ(rk_directory_read(&listing), RK_FAILED);
        EXPECT_EQ(rk_directory_close(&listing), RK_FAILED);
        EXPECT_EQ(rk_directory_close(&search), RK_OK);
    }
}

// A path as long as the handle can hold is kept whole; one longer is refused before Windows is asked. Neither
// can be a directory here, so Windows is made to list the tree whatever it is asked for.
TEST_F(Directory, APathIsTakenUpToTheLongestThatTheHandleHolds) {
    std::vector<std::wstring> asked;
    const IMPORT_SWAP(FindFirstFileW) anyPathIsTheTree{[&](LPCWSTR pattern, WIN32_FIND_DATAW* entry) {
        asked.emplace_back(pattern);
        return IMPORT_SWAP(FindFirstFileW)::real((ansiToWide(tree.c_str()) + L"\\*").c_str(), entry);
    }};
    const std::string longest = longestPath();
    rk_dir_handle listing;
    ASSERT_EQ(rk_directory_open(longest.c_str(), &listing), RK_OK);
    EXPECT_EQ(listing.path, longest);
    EXPECT_EQ(rk_directory_close(&listing), RK_OK);
    EXPECT_EQ(rk_directory_open((longest + 'x').c_str(), &listing), RK_FAILED);
    // Compared whole, but not printed: the paths are thousands of characters long.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0] == ansiToWide(longest.c_str()) + L"\\*");
}

TEST_F(Directory, ADirectoryThatIsNotThereLiesBelowNothing) {
    const LogCapture log;
    const std::string missing = tree + "\\missing";
    EXPECT_EQ(rk_directory_is_sub_dir(missing.c_str(), tree.c_str(), 9, 9), RK_NO);
    EXPECT_THAT(log.messages(RK_WARN), ElementsAre("Could not get file information for : '" + missing + "'"));
}

TEST_F(Directory, MissingParentsAreCreatedOnlyOnRequest) {
    const std::string path = folder / "x\\y\\z";
    EXPECT_EQ(rk_directory_create(path.c_str()), RK_FAILED);
    EXPECT_EQ(rk_directory_create_all((path + '\\').c_str()), RK_OK);
    EXPECT_EQ(rk_directory_create_all(path.c_str()), RK_OK);
    EXPECT_EQ(rk_directory_create_all((tree + "\\top\\below").c_str()), RK_FAILED);
    {
        // Only a drive is taken as given; a folder of two letters is made like any other.
        const CurrentDirectoryKeeper keeper;
        ASSERT_TRUE(SetCurrentDirectoryA(folder.path().c_str()));
        EXPECT_EQ(rk_directory_create_all("ab\\cd"), RK_OK);
        EXPECT_TRUE(pathExists(folder / "ab\\cd"));
    }

    EXPECT_EQ(rk_directory_rename(nullptr, (folder / "z").c_str()), RK_FAILED);
    EXPECT_EQ(rk_directory_rename(path.c_str(), nullptr), RK_FAILED);
    EXPECT_EQ(rk_directory_rename(path.c_str(), (folder / "z").c_str()), RK_OK);
    EXPECT_EQ(rk_directory_rename(path.c_str(), (folder / "z2").c_str()), RK_FAILED);
    EXPECT_EQ(rk_directory_remove((folder / "z").c_str()), RK_OK);
    EXPECT_EQ(rk_directory_remove((folder / "x").c_str()), RK_FAILED);
}

TEST_F(Directory, ACopyHasAllLevelsAndWhatLinksLeadTo) {
    const DirectoryLink link{tree + "\\link", tree + "\\a"};
    folder.write("copy\\top", "replaced");
    EXPECT_EQ(copyTreeTo("copy"), RK_OK);
    EXPECT_EQ(readFile(folder / "copy\\top"), "1");
    EXPECT_EQ(readFile(folder / "copy\\a\\b\\deep"), "2");
    EXPECT_EQ(readFile(folder / "copy\\link\\b\\deep"), "2");
}

TEST_F(Directory, ACopyThatCannotBeCompleteFails) {
    createFolders(folder / "blocked\\a\\b\\deep");
    EXPECT_EQ(copyTreeTo("blocked"), RK_FAILED);
    // With nothing to copy, only the destination's kind shows that the copy cannot be made.
    createFolders(folder / "empty");
    folder.write("file", "kept");
    EXPECT_EQ(rk_directory_copy((folder / "empty").c_str(), (folder / "file").c_str()), RK_FAILED);
    EXPECT_EQ(readFile(folder / "file"), "kept");
    {
        const IMPORT_SWAP(FindNextFileW) unreadable{[](auto...) { return SetLastError(ERROR_ACCESS_DENIED), FALSE; }};
        EXPECT_EQ(copyTreeTo("unread"), RK_FAILED);
    }
    EXPECT_FALSE(pathExists(folder / "unread\\top"));

    EXPECT_EQ(copyTreeTo("tree"), RK_FAILED);
    EXPECT_EQ(readFile(tree + "\\top"), "1");
    {
        const DirectoryLink loop{tree + "\\a\\up", tree};
        EXPECT_EQ(copyTreeTo("looped"), RK_FAILED);
        EXPECT_FALSE(pathExists(folder / "looped\\a\\up"));
    }
}

TEST_F(Directory, ACopyIntoTheSourceItselfIsRefusedBeforeItBegins) {
    const DirectoryLink alias{folder / "alias", tree};
    for (const char* destination : {"tree\\inside", "tree\\a\\inside", "tree\\a\\..\\new", "alias\\inside"}) {
        EXPECT_EQ(copyTreeTo(destination), RK_FAILED) << destination;
    }
    EXPECT_FALSE(pathExists(tree + "\\inside"));
    EXPECT_FALSE(pathExists(tree + "\\a\\inside"));
    EXPECT_FALSE(pathExists(tree + "\\new"));
    EXPECT_EQ(copyTreeTo("tree-copy"), RK_OK);
}

TEST_F(Directory, ATreeIsRemovedUnlessAFileResists) {
    {
        const UniqueStream reader{fopen((tree + "\\a\\b\\deep").c_str(), "rb")};
        EXPECT_EQ(rk_directory_remove_all(tree.c_str()), RK_FAILED);
    }
    EXPECT_EQ(rk_directory_remove_all(tree.c_str()), RK_OK);
    EXPECT_FALSE(pathExists(tree));
}

TEST_F(Directory, RemovingNeverReachesThroughALink) {
    const std::string kept = folder.write("outside\\kept", "");
    const DirectoryLink link{tree + "\\link", folder / "outside"};
    // Wine cannot remove a link, so it is the request that counts.
    std::vector<std::string> removed;
    const IMPORT_SWAP(RemoveDirectoryW) spy{[&](LPCWSTR path) {
        removed.push_back(wideToAnsi(path));
        return TRUE;
    }};
    for (const std::string& path : {link.path(), link.path() + '\\', tree}) {
        removed.clear();
        EXPECT_EQ(rk_directory_remove_all(path.c_str()), RK_OK);
        EXPECT_THAT(removed, testing::Contains(testing::StartsWith(link.path())));
        EXPECT_TRUE(pathExists(kept));
    }
}

TEST_F(Directory, ANameThatOnlyLooksLikeAPathInTheAnsiCodePageStaysInItsTree) {
    const std::string kept = folder.write("kept", "");
    const std::wstring fullWidth = ansiToWide(tree.c_str()) + L"\\\uFF0E\uFF0E\uFF3Ckept";
    ASSERT_TRUE(CopyFileW(ansiToWide(kept.c_str()).c_str(), fullWidth.c_str(), TRUE));
    EXPECT_EQ(rk_directory_remove_all(tree.c_str()), RK_OK);
    EXPECT_TRUE(pathExists(kept));
}

TEST_F(Directory, TheSearchByIdentityKeepsToItsLimits) {
    createFolders(tree + "\\c");
    createFolders(folder / "outside\\sub");
    const DirectoryLink link{tree + "\\link", folder / "outside"};
    const LogCapture log;
    EXPECT_EQ(isBelowTree("tree\\a", 0, 9), RK_YES);
    EXPECT_EQ(isBelowTree("tree\\c\\..\\A\\B", 1, 9), RK_YES);
    EXPECT_EQ(isBelowTree("tree\\c", 9, 2), RK_YES);
    EXPECT_EQ(isBelowTree("tree", 9, 9), RK_NO);
    EXPECT_EQ(isBelowTree("tree\\link\\sub", 9, 9), RK_NO);
    EXPECT_THAT(log.messages(RK_WARN), testing::IsEmpty());

    EXPECT_EQ(isBelowTree("tree\\a\\b", 0, 9), RK_NO);
    EXPECT_TRUE(log.has(RK_WARN, "Past the max depth permissible"));
    EXPECT_EQ(isBelowTree("tree\\c", 9, 1), RK_NO);
    EXPECT_TRUE(log.has(RK_WARN, "More than 1 directories in the current folder"));

    // A directory whose identity cannot be read is passed over.
    {
        const std::wstring unreadable = ansiToWide((tree + "\\a").c_str());
        const IMPORT_SWAP(CreateFileW) denied{[&](const wchar_t* name, auto... rest) {
            return name == unreadable ? (SetLastError(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE)
                                      : IMPORT_SWAP(CreateFileW)::real(name, rest...);
        }};
        EXPECT_EQ(isBelowTree("tree\\a", 9, 9), RK_NO);
    }
    EXPECT_TRUE(log.has(RK_DEBUG, "Could not get information for file : '" + tree + "\\a'"));

    rk_file_info info{};
    EXPECT_EQ(rk_directory_do_dirs_match(nullptr, tree.c_str(), 0, 9, 9), RK_NO);
    EXPECT_EQ(rk_directory_do_dirs_match(&info, nullptr, 0, 9, 9), RK_NO);
}

TEST_F(Directory, TheSearchByIdentityIsNotMisledByANameThatOnlyLooksLikeAPath) {
    // In the ANSI code page these full-width dots would become "..", the tree's parent.
    ASSERT_TRUE(CreateDirectoryW((ansiToWide(tree.c_str()) + L"\\\uFF0E\uFF0E").c_str(), nullptr));
    EXPECT_EQ(rk_directory_is_sub_dir(folder.path().c_str(), tree.c_str(), 9, 9), RK_NO);
    EXPECT_EQ(isBelowTree("tree\\a\\b", 9, 9), RK_YES);
}

}  // namespace
