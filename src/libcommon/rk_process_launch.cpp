#include <windows.h>

#include <shellapi.h>
#include <shlwapi.h>

#include "libcommon/ansi_text.h"
#include "libcommon/child_process.h"
#include "libcommon/command_line.h"
#include "libcommon/rk_log.h"
#include "libcommon/rk_process.h"
#include "libcommon/rk_status.h"
#include "libcommon/verified_program.h"

RK_LOG_SOURCE("rk_process");

namespace {

constexpr uint32_t kNotStarted = 0;
constexpr size_t kMostCommandWords = 255;

std::wstring argumentText(int argc, const char* const* argv, Quoting quoting) {
    return argc > 0 ? joinArguments({argv, static_cast<size_t>(argc)}, quoting) : std::wstring{};
}

uint32_t start(const VerifiedProgram& program, std::wstring commandLine, WORD showMode) {
    STARTUPINFOW startup = startupWithWindow(showMode);
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(program.path(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &child)) {
        return kNotStarted;
    }
    return detachChild(child);
}

bool startElevated(const std::wstring& file, const std::wstring& parameters) {
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOZONECHECKS;
    request.lpVerb = L"runas";
    request.lpFile = file.c_str();
    request.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    request.nShow = SW_HIDE;
    const bool started = ShellExecuteExW(&request);
    const UniqueHandle process{request.hProcess};
    return started;
}

}  // namespace

uint32_t rk_launch_process_return_pid(const char* exe, int argc, const char* const* argv, const char* signer,
                                      int hidden) {
    if (exe == nullptr) {
        return kNotStarted;
    }
    const VerifiedProgram program{exe, signer};
    if (!program) {
        return kNotStarted;
    }
    const auto line = buildCommandLine(exe, argumentText(argc, argv, Quoting::WhenNeeded), kLongestCommandLine);
    if (!line) {
        RK_LOG(RK_ERROR, "The command line for %s cannot be run whole", exe);
        return kNotStarted;
    }
    RK_LOG(RK_DEBUG, "Launching executable (%s) with args (%s)", exe, wideToAnsi(line->c_str()).c_str());
    const uint32_t pid = start(program, *line, hidden ? SW_HIDE : SW_SHOW);
    if (pid == kNotStarted) {
        RK_LOG(RK_DEBUG, "Failed to create process");
        return kNotStarted;
    }
    RK_LOG(RK_DEBUG, "Child process created successfully");
    return pid;
}

int rk_launch_process(const char* exe, int argc, const char* const* argv, const char* signer) {
    if (!rk_str_is_set(exe)) {
        return RK_E_INVALID_PARAMETER;
    }
    return rk_status(rk_launch_process_return_pid(exe, argc, argv, signer, FALSE) != kNotStarted);
}

int rk_launch_process_hidden(const char* exe, int argc, const char* const* argv, const char* signer) {
    if (!rk_str_is_set(exe)) {
        return RK_E_INVALID_PARAMETER;
    }
    const VerifiedProgram program{exe, signer};
    if (!program) {
        return RK_E_GENERAL;
    }
    const auto line = buildCommandLine(exe, argumentText(argc, argv, Quoting::WhenNeeded), kLongestHiddenCommandLine);
    return rk_status(line && start(program, *line, SW_HIDE) != kNotStarted);
}

int rk_launch_process_as_admin(const char* exe, int argc, const char* const* argv, const char* signer) {
    if (!rk_str_is_set(exe)) {
        return RK_FAILED;
    }
    const VerifiedProgram program{exe, signer};
    // The shell completes a name without an extension, and would start another file than the verified one.
    if (!program || (program.path() != nullptr && *PathFindExtensionW(program.path()) == L'\0')) {
        return RK_FAILED;
    }
    const std::wstring parameters = argumentText(argc, argv, Quoting::Always);
    if (!buildCommandLine(exe, parameters, kLongestCommandLine)) {
        return RK_FAILED;
    }
    RK_LOG(RK_DEBUG, "launching executable (%s) with args (%s)", exe, wideToAnsi(parameters.c_str()).c_str());
    if (!startElevated(program.path() != nullptr ? program.path() : ansiToWide(exe), parameters)) {
        RK_LOG_OSERROR(RK_ERROR, "Failed to create process.");
        return RK_FAILED;
    }
    RK_LOG(RK_DEBUG, "child process created successfully with admin privs.");
    return RK_OK;
}

int rk_launch_command(const char* exe, const char* command, const char* signer) {
    const ArgumentWords words{command, kMostCommandWords};
    return words.fits() ? rk_launch_process(exe, words.argc(), words.argv(), signer) : RK_FAILED;
}

int rk_launch_command_hidden(const char* exe, const char* command, const char* signer) {
    const ArgumentWords words{command, kMostCommandWords};
    return words.fits() ? rk_launch_process_hidden(exe, words.argc(), words.argv(), signer) : RK_FAILED;
}

uint32_t rk_launch_command_return_pid(const char* exe, const char* command, const char* signer) {
    const ArgumentWords words{command, kMostCommandWords};
    return words.fits() ? rk_launch_process_return_pid(exe, words.argc(), words.argv(), signer, FALSE) : kNotStarted;
}
