#include "libcommon/scoped.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace {

TEST(Owners, AMovedHandleIsClosedByItsLastOwner) {
    const TempFolder folder;
    const std::string file = folder.write("held.txt", "x");
    UniqueHandle outer;
    {
        UniqueHandle inner{CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
        ASSERT_TRUE(inner);
        outer = std::move(inner);
    }
    EXPECT_FALSE(DeleteFileA(file.c_str()));
    outer.reset();
    EXPECT_TRUE(DeleteFileA(file.c_str()));

    EXPECT_FALSE(UniqueHandle{CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)});
}

// An owner that is handed to a call as its output parameter lets go of what it held first.
TEST(Owners, AnOwnerPutToUseAgainClosesWhatItHeld) {
    const TempFolder folder;
    const std::string file = folder.write("held.txt", "x");
    UniqueHandle held{CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
    ASSERT_TRUE(held);
    EXPECT_EQ(*held.put(), nullptr);
    EXPECT_TRUE(DeleteFileA(file.c_str()));
}

void closeNoisily(HANDLE) {
    SetLastError(ERROR_INVALID_HANDLE);
}

TEST(Owners, CleanUpKeepsTheLastError) {
    {
        int resource = 0;
        const UniqueResource<HANDLE, closeNoisily> owner{&resource};
        const ScopeExit cleanUp{[] { SetLastError(ERROR_BUSY); }};
        SetLastError(ERROR_ACCESS_DENIED);
    }
    EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
}

}  // namespace
