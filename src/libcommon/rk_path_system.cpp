// The system's folders.
#include <windows.h>

#include <shlobj.h>

#include <string>

#include "libcommon/ansi_text.h"
#include "libcommon/rk_log.h"
#include "libcommon/rk_path.h"
#include "libcommon/rk_process.h"
#include "libcommon/rk_status.h"
#include "libcommon/rk_string.h"

RK_LOG_SOURCE("rk_path");

namespace {

using WidePath = wchar_t[RK_PATH_SIZE];

enum class IfMissing { Fail, Create };

// The query runs only for a destination that can take its answer, since it may create something.
template <typename Query>
int getPath(char* destination, int size, Query query) {
    WidePath path{};
    return rk_status(destination != nullptr && size > 0 && query(path) && rk_wcs_to_mbs(destination, path, size));
}

int getShellFolder(int folder, IfMissing ifMissing, char* destination, int size) {
    return getPath(destination, size, [&](WidePath& path) {
        return SHGetSpecialFolderPathW(nullptr, path, folder, ifMissing == IfMissing::Create) == TRUE;
    });
}

// For the calls that answer with 0 on failure and with the size needed when the buffer is too small.
bool wasWritten(DWORD length) {
    return length != 0 && length < RK_PATH_SIZE;
}

bool readTempDir(WidePath& path) {
    return wasWritten(GetTempPathW(RK_PATH_SIZE, path));
}

}  // namespace

int rk_path_get_common_appdata(char* destination, int size) {
    return getShellFolder(CSIDL_COMMON_APPDATA, IfMissing::Fail, destination, size);
}

int rk_path_get_local_appdata(char* destination, int size) {
    return rk_status(getShellFolder(CSIDL_LOCAL_APPDATA, IfMissing::Create, destination, size) == RK_OK ||
                     rk_path_get_appdata(destination, size) == RK_OK);
}

int rk_path_get_appdata(char* destination, int size) {
    return getShellFolder(CSIDL_APPDATA, IfMissing::Create, destination, size);
}

int rk_path_get_program_files(char* destination, int size) {
    return getShellFolder(CSIDL_PROGRAM_FILES, IfMissing::Create, destination, size);
}

int rk_path_get_wayagent_current(char* destination, int size) {
    if (destination == nullptr || size < 1) {
        return RK_FAILED;
    }
    const DWORD pid = GetCurrentProcessId();
    char image[RK_PATH_SIZE];
    if (rk_get_process_full_path(pid, image, sizeof image) != RK_OK) {
        RK_LOG(RK_ERROR, "failed to obtain current directory path for process with PID %d", static_cast<int>(pid));
        return RK_FAILED;
    }
    if (rk_path_get_dir(image, destination, size) != RK_OK) {
        RK_LOG(RK_ERROR, "failed to get directory path from process path %s", image);
        return RK_FAILED;
    }
    return RK_OK;
}

int rk_path_get_current_dir(char* destination, int size) {
    return getPath(destination, size,
                   [](WidePath& path) { return wasWritten(GetCurrentDirectoryW(RK_PATH_SIZE, path)); });
}

int rk_path_set_current_dir(const char* path) {
    return rk_status(rk_str_is_set(path) && SetCurrentDirectoryW(ansiToWide(path).c_str()));
}

int rk_path_get_temp_dir(char* destination, int size) {
    return getPath(destination, size, readTempDir);
}

int rk_path_get_temp_file(char* destination, int size) {
    if (destination == nullptr || size < 1) {
        return RK_FAILED;
    }
    constexpr UINT kSystemPicksTheNumber = 0;
    WidePath directory;
    WidePath file;
    if (!readTempDir(directory) || GetTempFileNameW(directory, L"wmz", kSystemPicksTheNumber, file) == 0) {
        return RK_FAILED;
    }
    // A name that is cut, or that the ANSI code page cannot spell, leads to no file or to another one. The
    // caller could never delete this one.
    const std::string name = wideToAnsi(file);
    if (name.size() >= static_cast<size_t>(size) || ansiToWide(name.c_str()) != file) {
        DeleteFileW(file);
        return RK_FAILED;
    }
    rk_strlcpy(destination, name.c_str(), size);
    return RK_OK;
}
