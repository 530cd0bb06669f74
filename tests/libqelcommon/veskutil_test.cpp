#include "libqelcommon/veskutil.h"

#include <gtest/gtest.h>

#include "support/shell_folders.h"

namespace {

// The folder is joined with a name by one separator, for the tool's destination as for the pruning.
TEST(VeskBundleFolder, IsTheUsersProductFolderWithoutAClosingSeparator) {
    const ShellFolders shell;
    EXPECT_EQ(GetVeskBundleFolder(), shell.path(CSIDL_LOCAL_APPDATA) + "\\Tarvo\\Tarvo Veltrapass Quennic");
}

}  // namespace
