#include "libcommoncpp/storagepath.h"

#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <string_view>

#include "libcommon/ansi_text.h"
#include "libcommon/rk_log.h"
#include "libcommon/rk_path.h"
#include "libcommon/rk_status.h"
#include "libcommon/rk_system.h"
#include "libcommon/scoped.h"
#include "libcommoncpp/impersonateuser.h"
#include "libcommoncpp/path_utils.h"

RK_LOG_SOURCE("storagepath");

namespace {

using PathBuffer = char[RK_PATH_SIZE];

std::string below(std::string directory, std::string_view name) {
    directory.append(1, '\\').append(name);
    return directory;
}

// The room is for what callers append, so that a usual path costs one allocation.
std::string productDirIn(std::string_view folder) {
    std::string path;
    path.reserve(MAX_PATH);
    path.append(folder).append(1, '\\');
    AppendVendorProductDirs(path);
    return path;
}

// Empty on failure.
std::string loggedOnUsersFolder(const char* function) {
    std::string folder;
    if (StoragePath::getUserPathFromService(folder) != RK_OK) {
        RK_LOG_AS(function, RK_ERROR, "Couldn't retrieve user directory path");
    }
    return folder;
}

}  // namespace

void AppendVendorProductDirs(std::string& path) {
    path.append(RK_VENDOR_DIR).append(1, '\\').append("Tarvo Veltrapass Quennic");
}

std::string StoragePath::GetModulePath() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<const char*>(&GetModulePath), &module)) {
        RK_LOG(RK_ERROR, "GetModuleHandle returned %d\n", static_cast<int>(GetLastError()));
        return {};
    }
    PathBuffer file = "";
    GetModuleFileNameA(module, file, sizeof file - 1);
    return GetDirName(file);
}

std::string StoragePath::GetRootPath(int32_t type) {
    switch (type) {
    case kRootModule:
    case kRootLibrary:
        return GetModulePath();
    case kSubdirectoryModule: {
        const std::string directory = GetModulePath();
        return directory.empty() ? directory : GetDirName(directory);
    }
    default:
        RK_LOG(RK_ERROR, "Invalid module type %d", type);
        return {};
    }
}

std::string StoragePath::GetVeskSuffix() {
    return "\\VESK";
}

std::string StoragePath::GetVeskPath(int32_t type) {
    return GetRootPath(type) + GetVeskSuffix();
}

std::string StoragePath::GetVeskPathWithFileName(int32_t type, const std::string& file) {
    return below(GetVeskPath(type), file);
}

std::string StoragePath::GetVorlaneSuffix() {
    return "\\vorlane";
}

std::string StoragePath::GetVorlanePath(int32_t type) {
    return GetRootPath(type) + GetVorlaneSuffix();
}

std::string StoragePath::GetVorlanePathWithFileName(int32_t type, const std::string& file) {
    if (rk_path_app_is_pellwick()) {
        PathBuffer path;
        return rk_path_get_lib_file(path, file.c_str(), sizeof path) == RK_OK ? path : "";
    }
    return below(GetVorlanePath(rk_path_location_is_3() ? kRootModule : type), file);
}

std::string StoragePath::GetPluginsSuffix() {
    return "\\Plugins";
}

std::string StoragePath::GetPluginsPath(int32_t type) {
    return GetRootPath(type) + GetPluginsSuffix();
}

std::string StoragePath::GetPluginsPathWithFileName(int32_t type, const std::string& file) {
    return below(GetPluginsPath(type), file);
}

std::string StoragePath::GetBinSuffix() {
    return "";
}

std::string StoragePath::GetBinPath(int32_t type) {
    return GetRootPath(type) + GetBinSuffix();
}

std::string StoragePath::GetBinPathWithFileName(int32_t type, const std::string& file) {
    return below(GetBinPath(type), file);
}

std::string StoragePath::GetLibSuffix() {
    return "";
}

std::string StoragePath::GetLibPath(int32_t type) {
    return GetRootPath(type) + GetLibSuffix();
}

std::string StoragePath::GetLibPathWithFileName(int32_t type, const std::string& file) {
    return below(GetLibPath(type), file);
}

std::string StoragePath::GetProgramDataPath() {
    PathBuffer folder;
    if (rk_path_get_common_appdata(folder, sizeof folder) != RK_OK) {
        RK_LOG(RK_ERROR, "Couldn't retreive appdata directory");
        return {};
    }
    return productDirIn(folder);
}

std::string StoragePath::GetProgramDataFilePath(const std::string& file) {
    return below(GetProgramDataPath(), file);
}

std::string StoragePath::GetLogsSuffix() {
    return "\\logs";
}

std::string StoragePath::GetLogPath() {
    return GetProgramDataPath() + GetLogsSuffix();
}

std::string StoragePath::GetLogPathWithFileName(const std::string& file) {
    return below(GetLogPath(), file);
}

std::string StoragePath::GetVTASModeConfigPath() {
    return GetLogPathWithFileName("vtasmode.config");
}

std::string StoragePath::GetL10nSuffix() {
    return "\\l10n";
}

std::string StoragePath::GetL10nPath() {
    return GetProgramDataPath() + GetL10nSuffix();
}

std::string StoragePath::GetZemPosturePath() {
    return below(GetProgramDataPath(), "Zem Posture");
}

std::string StoragePath::GetZemPosturePathWithFileName(const std::string& file) {
    return below(GetZemPosturePath(), file);
}

std::string StoragePath::GetFeedbackModuleDataPath() {
    return below(below(GetProgramDataPath(), "Insightor"), "moduledata");
}

int StoragePath::getUserPathFromService(std::string& path) {
    UniqueHandle token;
    if (GetUserToken(token.put()) != RK_OK) {
        RK_LOG_OSERROR(RK_ERROR, "Failed to get the user token");
        return RK_FAILED;
    }
    wchar_t folder[RK_PATH_SIZE]{};
    const HRESULT result = SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, token.get(), SHGFP_TYPE_CURRENT, folder);
    if (result != S_OK) {
        RK_LOG_OSERROR(RK_ERROR, "Failed to obtain the local app data path of the logged in user 0x%x",
                       static_cast<unsigned>(result));
        return RK_FAILED;
    }
    path = wideToAnsi(folder);
    return RK_OK;
}

std::string StoragePath::GetUserDataPath() {
    RK_DECLARE_FUNCTION_NAME(kFunction);
    return loggedOnUsersFolder(kFunction.data());
}

std::string StoragePath::GetUserDataPathWithFileNameFromService(const std::string& file) {
    RK_DECLARE_FUNCTION_NAME(kFunction);
    const std::string folder = loggedOnUsersFolder(kFunction.data());
    if (folder.empty()) {
        return {};
    }
    return file.empty() ? productDirIn(folder) : below(productDirIn(folder), file);
}

std::string StoragePath::GetUserDataPathWithFileName(const std::string& file) {
    PathBuffer folder;
    if (rk_path_get_local_appdata(folder, sizeof folder) != RK_OK) {
        RK_LOG(RK_ERROR, "Couldn't retreive local_appdata directory");
        return {};
    }
    return below(productDirIn(folder), file);
}

std::string StoragePath::GetUserDataDir() {
    return rk_is_local_system() == RK_YES ? GetUserDataPathWithFileNameFromService("")
                                          : GetUserDataPathWithFileName("");
}

std::string StoragePath::GetWorkingPath(bool fromExecutable) {
    const auto getDirectory = fromExecutable ? rk_path_get_wayagent_current : rk_path_get_current_dir;
    PathBuffer directory;
    if (getDirectory(directory, sizeof directory) != RK_OK) {
        RK_LOG(RK_ERROR, "Couldn't retreive current directory");
        return {};
    }
    return directory;
}

std::string StoragePath::GetWorkingPathWithFileName(const std::string& file) {
    return below(GetWorkingPath(/*fromExecutable=*/true), file);
}

std::string StoragePath::GetWayAgentLogsDirUnder() {
    return GetWorkingPathWithFileName(rk_path_get_flag() != 0 ? "AgentlessLogs" : "WayfarerAgentLogs");
}

std::string StoragePath::GetWayAgentLogsDir(const std::string& file) {
    return below(GetWayAgentLogsDirUnder(), file);
}

std::string StoragePath::GetTempDir() {
    PathBuffer directory;
    if (rk_path_get_temp_dir(directory, sizeof directory) != RK_OK) {
        RK_LOG(RK_ERROR, "Couldn't retreive temp directory");
        return {};
    }
    return directory;
}

std::string StoragePath::GetSystemProfilerPath() {
    return "/usr/sbin/system_profiler";
}

void StoragePath::PrintPaths() {
    const auto print = [](const char* label, const std::string& path) {
        std::fputs((label + path + '\n').c_str(), stdout);
        std::fflush(stdout);
    };
    print("GetWorkingPath: ", GetWorkingPath(/*fromExecutable=*/false));
    print("GetModulePath: ", GetModulePath());
    print("GetLogPath(): ", GetLogPath());
}
