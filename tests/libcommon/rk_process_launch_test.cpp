#include <gmock/gmock.h>
#include <windows.h>

#include <shellapi.h>

#include <cstring>

#include "libcommon/ansi_text.h"
#include "libcommon/command_line.h"
#include "libcommon/rk_process.h"
#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"
#include "support/current_directory.h"
#include "support/import_swap.h"
#include "support/log_capture.h"
#include "support/test_child.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

struct Launcher {
    const char* name;
    decltype(&rk_launch_process) launch;
    int showMode;
    int refusedSignature;
};

constexpr Launcher kLaunchers[] = {
    {"shown", rk_launch_process, SW_SHOW, RK_FAILED},
    {"hidden", rk_launch_process_hidden, SW_HIDE, RK_E_GENERAL},
    {"as admin", rk_launch_process_as_admin, SW_HIDE, RK_FAILED},
};

TEST(Launching, EveryArgumentArrivesAsItWasGiven) {
    const char* const arguments[] = {"plain",   "two words",  "a\ttab",         "",        R"(say "hi")", R"(")",
                                     R"(a\"b)", R"(C:\dir\)", R"(C:\my dir\\)", "caf\xE9", R"(-x="y")",   "last"};
    const TestChild child;
    // Windows reads the start-up record by the size that it states.
    std::vector<DWORD> recordSizes;
    const IMPORT_SWAP(CreateProcessW)
        sized{[&](auto program, auto line, auto process, auto thread, auto inherit, auto flags, auto environment,
                  auto folder, STARTUPINFOW* startup, auto information) {
            recordSizes.push_back(startup->cb);
            return IMPORT_SWAP(CreateProcessW)::real(program, line, process, thread, inherit, flags, environment,
                                                     folder, startup, information);
        }};
    for (const Launcher& launcher : kLaunchers) {
        SCOPED_TRACE(launcher.name);
        ASSERT_EQ(launcher.launch(child.path(), std::size(arguments), arguments, nullptr), RK_OK);
        const ChildReport report = child.awaitReport();
        EXPECT_THAT(report.arguments, ElementsAreArray(arguments));
        EXPECT_EQ(report.showMode, launcher.showMode);
    }
    EXPECT_THAT(recordSizes, ElementsAre(sizeof(STARTUPINFOW), sizeof(STARTUPINFOW)));
}

TEST(Launching, QuotesAreWrittenOnlyWhereNeededAndNeverAroundASwitch) {
    const char* const arguments[] = {"-dst", nullptr, R"(C:\a b)", "-a b", "word"};
    const TestChild child;
    const uint32_t pid = rk_launch_process_return_pid(child.path(), std::size(arguments), arguments, nullptr, TRUE);
    const ChildReport report = child.awaitReport();
    EXPECT_EQ(report.commandLine, '"' + std::string{child.path()} + R"(" -dst "C:\a b" -a b word )");
    EXPECT_EQ(report.pid, pid);
    EXPECT_EQ(report.showMode, SW_HIDE);
}

TEST(Launching, HalvesOfDoubleByteCharactersDoNotUpsetTheQuoting) {
    constexpr UINT kJapanese = 932;
    const IMPORT_SWAP(MultiByteToWideChar)
        codePage{[](UINT, auto... rest) { return IMPORT_SWAP(MultiByteToWideChar)::real(kJapanese, rest...); }};
    const char* const endsLikeABackslash[] = {"a \x95\x5C"};
    EXPECT_EQ(joinArguments(endsLikeABackslash, Quoting::WhenNeeded), L"\"a \u8868\" ");
}

TEST(Launching, TheElevatedLaunchAsksTheShellAndClosesTheHandleItGets) {
    const HANDLE process = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const IMPORT_SWAP(ShellExecuteExW) shell{[&](SHELLEXECUTEINFOW* request) {
        EXPECT_EQ(request->fMask, 0x00800540u);
        EXPECT_STREQ(request->lpVerb, L"runas");
        EXPECT_STREQ(request->lpFile, L"tool.exe");
        EXPECT_STREQ(request->lpParameters, L"-x \"word\" ");
        request->hProcess = process;
        return TRUE;
    }};
    const char* const arguments[] = {"-x", "word"};
    EXPECT_EQ(rk_launch_process_as_admin("tool.exe", std::size(arguments), arguments, nullptr), RK_OK);
    EXPECT_FALSE(SetEvent(process));
}

TEST(Launching, ACommandIsSplitIntoWords) {
    const TestChild child;
    ASSERT_EQ(rk_launch_command_hidden(child.path(), R"(one  "two words" three)", nullptr), RK_OK);
    EXPECT_THAT(child.awaitReport().arguments, ElementsAre("one", "two words", "three"));
    ASSERT_EQ(rk_launch_command(child.path(), "", nullptr), RK_OK);
    EXPECT_EQ(child.awaitReport().commandLine, '"' + std::string{child.path()} + "\" ");
}

TEST(Launching, AMissingProgramFails) {
    EXPECT_EQ(rk_launch_process("", 0, nullptr, nullptr), RK_E_INVALID_PARAMETER);
    EXPECT_EQ(rk_launch_process_hidden(nullptr, 0, nullptr, nullptr), RK_E_INVALID_PARAMETER);
    EXPECT_EQ(rk_launch_process_return_pid(nullptr, 0, nullptr, nullptr, FALSE), 0u);
    for (const Launcher& launcher : kLaunchers) {
        EXPECT_EQ(launcher.launch(R"(C:\no such program.exe)", 0, nullptr, nullptr), RK_FAILED) << launcher.name;
    }
}

// Counts what would have been started.
class RefusedLaunches : public testing::Test {
protected:
    int starts = 0;
    LogCapture log;

private:
    IMPORT_SWAP(CreateProcessW) m_create{[&](auto...) { return (++starts, FALSE); }};
    IMPORT_SWAP(ShellExecuteExW) m_shell{[&](auto...) { return (++starts, FALSE); }};
};

TEST_F(RefusedLaunches, ACommandLineThatDoesNotFitIsNeverRunCut) {
    const std::string huge(33000, 'x');
    const char* const arguments[] = {huge.c_str()};
    for (const Launcher& launcher : kLaunchers) {
        EXPECT_EQ(launcher.launch("a.exe", 1, arguments, nullptr), RK_FAILED) << launcher.name;
    }
    std::string words;
    for (int i = 0; i < 255; ++i) {
        words += "w ";
    }
    const std::string fillsHiddenLine(1023 - std::strlen(R"("a.exe"  )"), 'x');
    // Windows takes 32766 units and the terminator.
    const std::string fillsLine(32766 - std::strlen(R"("a.exe"  )"), 'x');
    const std::string oneMore = fillsLine + 'x';
    const char* const overfull[] = {oneMore.c_str()};
    EXPECT_EQ(rk_launch_process("a.exe", 1, overfull, nullptr), RK_FAILED);
    EXPECT_EQ(rk_launch_command("a.exe", (words + "w").c_str(), nullptr), RK_FAILED);
    EXPECT_EQ(rk_launch_command_return_pid("a.exe", std::string(2048, 'x').c_str(), nullptr), 0u);
    EXPECT_EQ(rk_launch_command_hidden("a.exe", (fillsHiddenLine + 'x').c_str(), nullptr), RK_FAILED);
    EXPECT_EQ(rk_launch_process(R"(a.exe" "b)", 0, nullptr, nullptr), RK_FAILED);
    EXPECT_EQ(starts, 0);
    EXPECT_THAT(log.messages(RK_ERROR | RK_WARN), ElementsAre("The command line for a.exe cannot be run whole",
                                                              "The command line for a.exe cannot be run whole",
                                                              R"(The command line for a.exe" "b cannot be run whole)"));
    EXPECT_FALSE(log.has(RK_DEBUG, "Failed to create process"));

    log.clear();
    rk_launch_command("a.exe", words.c_str(), nullptr);
    rk_launch_command_return_pid("a.exe", std::string(2047, 'x').c_str(), nullptr);
    rk_launch_command_hidden("a.exe", fillsHiddenLine.c_str(), nullptr);
    const char* const full[] = {fillsLine.c_str()};
    rk_launch_process("a.exe", 1, full, nullptr);
    EXPECT_EQ(starts, 4);
    EXPECT_THAT(log.messages(RK_ERROR | RK_WARN), testing::IsEmpty());
    EXPECT_THAT(log.messages(RK_DEBUG), testing::Contains("Failed to create process").Times(3));
}

TEST_F(RefusedLaunches, AProgramThatFailsItsCheckIsNotStarted) {
    for (const Launcher& launcher : kLaunchers) {
        EXPECT_EQ(launcher.launch(builtFile(kUnsignedChild).c_str(), 0, nullptr, kOtherSigner),
                  launcher.refusedSignature);
    }
    const TestChild withoutExtension{"tool", kChildByOther};
    EXPECT_EQ(rk_launch_process_as_admin(withoutExtension.path(), 0, nullptr, kOtherSigner), RK_FAILED);
    EXPECT_EQ(starts, 0);
}

TEST(Launching, ARelativePathStartsTheVerifiedFileAndNotItsNamesakeInTheSearchOrder) {
    const TestChild verified{kUnsignedChild, kChildByOther};
    const CurrentDirectoryKeeper keeper;
    ASSERT_TRUE(SetCurrentDirectoryA(verified.folder().c_str()));
    for (const Launcher& launcher : kLaunchers) {
        ASSERT_EQ(launcher.launch(kUnsignedChild, 0, nullptr, kOtherSigner), RK_OK) << launcher.name;
        verified.awaitReport();
    }
}

TEST(Launching, AVerifiedFileCannotBeSwappedBeforeItStarts) {
    const TestChild child{"child.exe", kChildByOther};
    const IMPORT_SWAP(CreateProcessW) attacker{[&](auto... arguments) {
        EXPECT_FALSE(CopyFileA(builtFile(kUnsignedChild).c_str(), child.path(), FALSE));
        EXPECT_FALSE(MoveFileA(child.path(), (child.folder() + "\\aside.exe").c_str()));
        return IMPORT_SWAP(CreateProcessW)::real(arguments...);
    }};
    ASSERT_EQ(rk_launch_process(child.path(), 0, nullptr, kOtherSigner), RK_OK);
    child.awaitReport();
}

}  // namespace
