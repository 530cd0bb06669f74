#include "libqelcommon/commandexec.h"

#include <gmock/gmock.h>

#include <thread>

#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"
#include "libqelcommon/qel_status.h"
#include "support/import_swap.h"
#include "support/log_capture.h"
#include "support/test_child.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Callers know that nothing was started by this number.
static_assert(QEL_E_NOTHING_TO_DO == -11);

std::string commandFor(const TestChild& child, std::string_view arguments) {
    return '"' + std::string{child.path()} + "\" " + std::string{arguments};
}

TEST(CommandExec, CapturesBothStreamsAfterWhatTheResponseHeld) {
    const TestChild child;
    child.setOutput("one\r\ntwo\r\n", "three");
    std::string response = "kept:";
    EXPECT_EQ(CCommandExec::Execute(commandFor(child, "--print").c_str(), &response), RK_OK);
    EXPECT_EQ(response, "kept:one\r\ntwo\r\nthree");
}

TEST(CommandExec, TheChildFindsItsInputAtItsEndAndItsArgumentsWhole) {
    const TestChild child;
    child.setOutput("done");
    std::string response;
    // The child reads its input to the end before it writes: a call that left the input open would hang.
    EXPECT_EQ(CCommandExec::Execute(commandFor(child, R"(--print "a b" c)").c_str(), &response), RK_OK);
    EXPECT_EQ(response, "done");
    EXPECT_THAT(child.awaitReport().arguments, ElementsAre("--print", "a b", "c"));
}

TEST(CommandExec, TheChildGetsItsOwnPipesAndNoneOfTheHostsHandles) {
    SECURITY_ATTRIBUTES inheritable{
        .nLength = sizeof inheritable, .lpSecurityDescriptor = nullptr, .bInheritHandle = TRUE};
    UniqueHandle hostReads;
    UniqueHandle hostWrites;
    ASSERT_TRUE(CreatePipe(hostReads.put(), hostWrites.put(), &inheritable, 0));
    const TestChild child;
    std::string response;
    std::thread running{[&] { CCommandExec::Execute(commandFor(child, "--wait").c_str(), &response); }};
    child.awaitReport();

    // Had the child inherited the host's writer, the host's reader would wait for it as well.
    hostWrites.reset();
    DWORD available = 0;
    EXPECT_FALSE(PeekNamedPipe(hostReads.get(), nullptr, 0, nullptr, &available, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
    child.release();
    running.join();
}

TEST(CommandExec, AZeroByteInTheOutputDropsOnlyItself) {
    const TestChild child;
    child.setOutput(std::string{"before\0after", 12});
    std::string response;
    EXPECT_EQ(CCommandExec::Execute(commandFor(child, "--print").c_str(), &response), RK_OK);
    EXPECT_EQ(response, "beforeafter");
}

TEST(CommandExec, RefusesWhatItCannotRun) {
    LogCapture log;
    std::string response = "kept";
    EXPECT_EQ(CCommandExec::Execute(nullptr, &response), RK_E_INVALID_PARAMETER);
    EXPECT_EQ(CCommandExec::Execute(std::string(1024, 'x').c_str(), &response), RK_E_INVALID_PARAMETER);
    EXPECT_EQ(CCommandExec::Execute("no_such_program_here.exe", &response), RK_E_GENERAL);
    EXPECT_TRUE(log.has(RK_DEBUG, "CreateProcessA 2 Command line : no_such_program_here.exe "));
    EXPECT_EQ(CCommandExec{}.ExecuteCommand(&response), QEL_E_NOTHING_TO_DO);
    EXPECT_EQ(CCommandExec{nullptr}.ExecuteCommand(&response), QEL_E_NOTHING_TO_DO);
    EXPECT_EQ(CCommandExec::Execute("no_such_program_here.exe", nullptr), RK_E_INVALID_PARAMETER);
    std::list<std::string> lines;
    EXPECT_EQ(CCommandExec::ExecuteLines(nullptr, &lines), RK_E_INVALID_PARAMETER);
    EXPECT_EQ(CCommandExec::ExecuteLines("no_such_program_here.exe", nullptr), RK_E_INVALID_PARAMETER);
    EXPECT_EQ(CCommandExec::ExecuteLines("no_such_program_here.exe", &lines), RK_E_GENERAL);
    EXPECT_THAT(lines, testing::IsEmpty());

    // Either pipe that cannot be made ends the call before a process is tried, which would fail otherwise.
    for (const int failing : {1, 2}) {
        int made = 0;
        const IMPORT_SWAP(CreatePipe) pipes{[&](auto... arguments) {
            if (++made == failing) {
                SetLastError(ERROR_NO_SYSTEM_RESOURCES);
                return FALSE;
            }
            return IMPORT_SWAP(CreatePipe)::real(arguments...);
        }};
        log.clear();
        EXPECT_EQ(CCommandExec::Execute("no_such_program_here.exe", &response), RK_E_INVALID_PARAMETER) << failing;
        EXPECT_TRUE(log.has(RK_ERROR, "CreatePipe")) << failing;
    }
    EXPECT_EQ(response, "kept");
}

TEST(CommandExec, TheStoredCommandGivesItsOutputAndItsLines) {
    const TestChild child;
    child.setOutput("first\r\nsecond");
    const CCommandExec stored{commandFor(child, "--print").c_str()};
    std::string response;
    EXPECT_EQ(stored.ExecuteCommand(&response), RK_OK);
    EXPECT_EQ(response, "first\r\nsecond");
    std::list<std::string> lines;
    EXPECT_EQ(stored.ExecuteLines(&lines), RK_OK);
    EXPECT_THAT(lines, ElementsAre("first", "second"));
}

// Were the child not told which two handles it may inherit, it would inherit every one that may be.
TEST(CommandExec, WithoutTheListOfItsHandlesNoChildStarts) {
    const TestChild child;
    child.setOutput("never written");
    std::string response;
    {
        const IMPORT_SWAP(InitializeProcThreadAttributeList) noList{[](auto...) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }};
        EXPECT_EQ(CCommandExec::Execute(commandFor(child, "--print").c_str(), &response), RK_E_GENERAL);
    }
    {
        const IMPORT_SWAP(UpdateProcThreadAttribute) noHandles{[](auto...) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }};
        EXPECT_EQ(CCommandExec::Execute(commandFor(child, "--print").c_str(), &response), RK_E_GENERAL);
    }
    EXPECT_EQ(response, "");
}

// Only the child may hold the output's writer while it is read, or the read would wait for ever.
TEST(CommandExec, AWriterThatCannotBeClosedEndsTheCallBeforeTheRead) {
    const LogCapture log;
    const TestChild child;
    child.setOutput("never read");
    std::string response;
    {
        const IMPORT_SWAP(CloseHandle) refused{[](HANDLE handle) {
            const bool pipe = GetFileType(handle) == FILE_TYPE_PIPE;
            const BOOL closed = IMPORT_SWAP(CloseHandle)::real(handle);
            if (pipe) {
                SetLastError(ERROR_INVALID_HANDLE);
                return FALSE;
            }
            return closed;
        }};
        EXPECT_EQ(CCommandExec::Execute(commandFor(child, "--print").c_str(), &response), RK_E_GENERAL);
    }
    EXPECT_EQ(response, "");
    EXPECT_TRUE(log.has(RK_ERROR, "CloseHandle"));
}

TEST(CommandExec, SplitLinesDropsLineFeedsAndTheFirstCarriageReturn) {
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a\r\nb\n", {"a", "b"}},
        {"a\r\r\n\nlast", {"a\r", "", "last"}},
        {"x\ry\n", {"xy"}},
    };
    for (const auto& [text, expected] : cases) {
        std::list<std::string> lines{"kept"};
        CCommandExec::SplitLines(text, &lines);
        lines.pop_front();
        EXPECT_THAT(lines, testing::ElementsAreArray(expected)) << text;
    }
}

}  // namespace
