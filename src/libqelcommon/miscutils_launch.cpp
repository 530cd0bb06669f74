// Starting a program in the logged-on user's session, and asking which bus a volume is on.
#include <windows.h>

#include <userenv.h>
#include <winioctl.h>

#include <optional>
#include <string>

#include "libcommon/ansi_text.h"
#include "libcommon/command_line.h"
#include "libcommon/rk_log.h"
#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"
#include "libcommon/verified_program.h"
#include "libcommoncpp/impersonateuser.h"
#include "libqelcommon/miscutils.h"

RK_LOG_SOURCE("miscutils");

namespace {

constexpr size_t kMostArguments = 254;    // Beside the program.
constexpr size_t kLongestDeviceName = 9;  // "\\.\" and a drive such as "C:", with room to spare.

constexpr const wchar_t* kLaunchPrivileges[] = {L"SeAssignPrimaryTokenPrivilege", L"SeRestorePrivilege",
                                                L"SeBackupPrivilege"};

using UniqueEnvironment = UniqueResource<void*, DestroyEnvironmentBlock>;

// The program in quotes and a blank, then each argument and a blank. With argsAsOne the text is one
// argument as it stands; otherwise its words are joined by single blanks, without the quotes that
// grouped them. Nothing when the text or the line is too long to be run whole.
std::optional<std::wstring> userCommandLine(const char* exe, const char* args, bool argsAsOne) {
    std::string arguments;
    if (argsAsOne) {
        arguments.append(args).append(1, ' ');
    } else {
        const ArgumentWords words{args, kMostArguments};
        if (!words.fits()) {
            return std::nullopt;
        }
        for (int i = 0; i < words.argc(); ++i) {
            arguments.append(words.argv()[i]).append(1, ' ');
        }
    }
    return buildCommandLine(exe, ansiToWide(arguments.c_str()), kLongestHiddenCommandLine);
}

}  // namespace

int32_t LaunchProcessAsUser(const char* exe, const char* args, const char* signer, uint32_t* pid, bool argsAsOne) {
    if (exe == nullptr) {
        return RK_FAILED;
    }
    // Held from its check until it has started, so that what starts is what was verified.
    const VerifiedProgram program{exe, signer};
    if (!program) {
        return RK_E_CERTIFICATE;
    }
    std::optional<std::wstring> commandLine = userCommandLine(exe, args != nullptr ? args : "", argsAsOne);
    if (!commandLine) {
        RK_LOG(RK_ERROR, "The command line for %s cannot be run whole", exe);
        return RK_FAILED;
    }
    UniqueHandle token;
    if (GetUserToken(token.put()) != RK_OK) {
        RK_LOG(RK_ERROR, "Failed to get user token");
        return RK_FAILED;
    }
    for (const wchar_t* privilege : kLaunchPrivileges) {
        if (SetPrivileges(privilege) != RK_OK) {
            RK_LOG(RK_WARN, "Failed to set required token privileges");
        }
    }
    UniqueEnvironment environment;
    if (!CreateEnvironmentBlock(environment.put(), token.get(), /*bInherit=*/FALSE)) {
        RK_LOG(RK_ERROR, "Failed to create the environment block");
        return RK_FAILED;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (!CreateProcessAsUserW(token.get(), program.path(), commandLine->data(), nullptr, nullptr,
                              /*bInheritHandles=*/FALSE, CREATE_UNICODE_ENVIRONMENT, environment.get(), nullptr,
                              &startup, &process)) {
        RK_LOG(RK_ERROR, "Error while calling CreateProcessAsUser %0x", static_cast<unsigned>(GetLastError()));
        return RK_FAILED;
    }
    if (pid != nullptr) {
        *pid = process.dwProcessId;
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return RK_OK;
}

int32_t GetUSBStatus(const std::string& drive) {
    const std::wstring device = L"\\\\.\\" + ansiToWide(drive.c_str());
    if (device.size() > kLongestDeviceName) {
        RK_LOG(RK_WARN, "The drive name %s is too long to be a volume's", drive.c_str());
        return kVolumeOther;
    }
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;
    UniqueHandle volume{CreateFileW(device.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr)};
    if (!volume) {
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED) {
            RK_LOG(RK_WARN, "Error 0x%x while calling CreateFile", static_cast<unsigned>(error));
            return kVolumeOther;
        }
        volume.reset(CreateFileW(device.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!volume) {
            RK_LOG(RK_WARN, "Found a blocked volume at %s ", drive.c_str());
            return kVolumeBlocked;
        }
    }
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    STORAGE_DEVICE_DESCRIPTOR descriptor{};
    DWORD returned = 0;
    if (!DeviceIoControl(volume.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &descriptor,
                         sizeof descriptor, &returned, nullptr)) {
        RK_LOG(RK_ERROR, "Error 0x%x while calling DeviceIoControl for Drive %s ",
               static_cast<unsigned>(GetLastError()), drive.c_str());
        return kVolumeOther;
    }
    if (descriptor.BusType != BusTypeUsb) {
        return kVolumeOther;
    }
    RK_LOG(RK_INFO, "USB device found at %s", drive.c_str());
    return kVolumeOnUsb;
}
