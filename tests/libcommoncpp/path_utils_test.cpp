#include "libcommoncpp/path_utils.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "libcommon/rk_string.h"
#include "support/import_swap.h"
#include "support/temp_folder.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

TEST(PathUtils, SplitAndJoin) {
    EXPECT_EQ(GetDirName("C:\\a\\b.txt"), "C:\\a");
    EXPECT_THAT([] { GetDirName("b.txt"); }, ThrowsMessage<std::invalid_argument>(StrEq("b.txt")));
    EXPECT_EQ(JoinPath("f.txt", "C:\\d"), "C:\\d\\f.txt");
    // A path is cut to what its buffer holds.
    EXPECT_EQ(JoinPath(std::string(RK_PATH_SIZE, 'n'), "C:\\d"), "C:\\d\\" + std::string(RK_PATH_SIZE - 6, 'n'));

    std::string directory = "C:\\d\\f.txt";
    std::string file;
    SplitPath(directory, directory, file);
    SplitPath("no backslash", directory, file);
    EXPECT_EQ(directory, "C:\\d");
    EXPECT_EQ(file, "f.txt");
}

class TempPaths : public testing::Test {
protected:
    TempPaths() { SetEnvironmentVariableA("TMP", temp.path().c_str()); }
    ~TempPaths() override { SetEnvironmentVariableA("TMP", getenv("TMP")); }

    const TempFolder temp;
};

TEST_F(TempPaths, EachFolderIsNew) {
    const std::string first = CreateTempFolder();
    EXPECT_NE(CreateTempFolder(), first);
    EXPECT_EQ(GetDirName(first), temp.path());
    EXPECT_TRUE(std::filesystem::is_directory(first));
}

TEST_F(TempPaths, EachFailingStepHasItsMessage) {
    const auto throws = [](const char* message) { return ThrowsMessage<std::runtime_error>(StrEq(message)); };
    const IMPORT_SWAP(CreateDirectoryW) noFolder{[](auto...) { return FALSE; }};
    EXPECT_THAT(CreateTempFolder, throws("coultn't create the temp folder."));
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
    {
        const IMPORT_SWAP(DeleteFileW) noDeleting{[](auto...) { return FALSE; }};
        EXPECT_THAT(CreateTempFolder, throws("coultn't delete the temp file to create the temp folder."));
    }
    SetEnvironmentVariableA("TMP", (temp / "missing").c_str());
    EXPECT_THAT(CreateTempFolder, throws("coultn't get the temp file path"));
}

}  // namespace
