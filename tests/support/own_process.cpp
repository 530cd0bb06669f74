/*
 * Runs the current test again in a fresh process and reports what went wrong there as failures of
 * the test here. ranInAProcessOfItsOwn first finds out which side it is on: the child's filter and
 * repeat count leave one test to run once, which ends the recursion. On the other side runAlone
 * fills an Outcome, whose output and exit code mean something only if the child was started.
 */
#include "support/own_process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>

#include "libcommon/ansi_text.h"
#include "libcommon/scoped.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace {

struct Outcome {
    bool started = false;
    DWORD startError = 0;
    bool ended = false;
    DWORD exitCode = 0;
    std::string output;  // Standard output and error, in the order written.
};

// The repeat count is given as well, so that one set in the environment cannot start a chain of runs.
Outcome runAlone(const std::string& test) {
    const TempFolder folder;
    const std::string outputFile = folder / "output.txt";
    Outcome outcome;
    {
        SECURITY_ATTRIBUTES inheritable{
            .nLength = sizeof inheritable, .lpSecurityDescriptor = nullptr, .bInheritHandle = TRUE};
        // The child can write here only because the handle is inheritable and CreateProcessW is
        // told to pass such handles on.
        const UniqueHandle output{CreateFileA(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
        if (!output) {
            outcome.startError = GetLastError();
            return outcome;
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        // One handle for both streams means one file position, so neither overwrites the other.
        startup.hStdOutput = output.get();
        startup.hStdError = output.get();
        const std::wstring program = thisProgram();
        // CreateProcessW may change the line in place, so it must be writable. The last two flags
        // keep the OK line, which the caller searches for, present and without colour codes.
        std::wstring line = L'"' + program + L"\" --gtest_filter=" + ansiToWide(test.c_str()) +
                            L" --gtest_repeat=1 --gtest_brief=0 --gtest_color=no";
        PROCESS_INFORMATION started{};
        outcome.started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                         &startup, &started);
        if (!outcome.started) {
            outcome.startError = GetLastError();
            return outcome;
        }
        const UniqueHandle process{started.hProcess};
        const UniqueHandle thread{started.hThread};
        const auto patience = std::chrono::duration_cast<std::chrono::milliseconds>(kPatience).count();
        outcome.ended = WaitForSingleObject(process.get(), static_cast<DWORD>(patience)) == WAIT_OBJECT_0;
        if (!outcome.ended) {
            // This only begins the end of the process. Without the second wait the exit code could
            // still be STILL_ACTIVE.
            TerminateProcess(process.get(), ERROR_TIMEOUT);
            WaitForSingleObject(process.get(), INFINITE);
        }
        GetExitCodeProcess(process.get(), &outcome.exitCode);
    }
    outcome.output = readFile(outputFile);
    return outcome;
}

}  // namespace

std::wstring thisProgram() {
    std::wstring path(kLongestWidePath, L'\0');
    // The returned length leaves out the terminator; a failure returns 0 and gives an empty path.
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

bool ranInAProcessOfItsOwn() {
    const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
    if (tests.test_to_run_count() == 1 && GTEST_FLAG_GET(repeat) == 1) {
        return false;
    }
    // There is no current test outside a running one, so the call must come from within a test.
    const testing::TestInfo& info = *tests.current_test_info();
    const std::string test = std::string{info.test_suite_name()} + '.' + info.name();
    const Outcome outcome = runAlone(test);
    if (!outcome.started) {
        ADD_FAILURE() << "The test program could not be started again for " << test << ": error " << outcome.startError;
    } else if (!outcome.ended) {
        ADD_FAILURE() << test << " did not end in a process of its own:\n" << outcome.output;
    } else if (outcome.exitCode != 0 || outcome.output.find("[       OK ] " + test) == std::string::npos) {
        // Exit code 0 is not enough: a skipped test ends with it too, and without an OK line it
        // counts as a failure here.
        ADD_FAILURE() << "In a process of its own, " << test << " ended with " << outcome.exitCode << ":\n"
                      << outcome.output;
    }
    return true;
}
