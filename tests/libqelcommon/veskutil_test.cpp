#include "libqelcommon/veskutil.h"

#include <gtest/gtest.h>

#include "libcommon/rk_string.h"
#include "support/fake_machine.h"
#include "support/fake_sessions.h"
#include "support/import_swap.h"
#include "support/shell_folders.h"

namespace {

// The folder is joined with a name by one separator, for the tool's destination as for the pruning.
TEST(VeskBundleFolder, IsTheUsersProductFolderWithoutAClosingSeparator) {
    ShellFolders shell;
    EXPECT_EQ(GetVeskBundleFolder(), shell.path(CSIDL_LOCAL_APPDATA) + "\\Tarvo\\Tarvo Veltrapass Quennic");

    shell.withhold(CSIDL_LOCAL_APPDATA);
    shell.withhold(CSIDL_APPDATA);
    EXPECT_EQ(GetVeskBundleFolder(), "");
}

// A service's folder is the logged-on user's, which comes without a closing separator, and keeps its last letter.
TEST(VeskBundleFolder, IsTheLoggedOnUsersForAService) {
    const FakeLocalSystem system;
    const FakeSessions sessions{{{7, WTSActive, L"user"}}};
    const IMPORT_SWAP(SHGetFolderPathW) profile{[](HWND, int, HANDLE, DWORD, wchar_t* path) {
        rk_wcslcpy(path, L"C:\\Users\\user\\AppData\\Local", MAX_PATH);
        return S_OK;
    }};
    EXPECT_EQ(GetVeskBundleFolder(), "C:\\Users\\user\\AppData\\Local\\Tarvo\\Tarvo Veltrapass Quennic");
}

}  // namespace
