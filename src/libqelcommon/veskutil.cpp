#include "libqelcommon/veskutil.h"

#include <climits>
#include <cstdio>

#include "libcommon/rk_directory.h"
#include "libcommon/rk_file.h"
#include "libcommon/rk_log.h"
#include "libcommon/rk_path.h"
#include "libcommon/rk_status.h"
#include "libcommoncpp/storagepath.h"

RK_LOG_SOURCE("veskutil");

const std::regex VeskBundleNamePattern{R"((AutoVESKBundle)([0-9_]*)(\.zip)$)", std::regex::ECMAScript};

namespace {

bool isBundle(const char* name) {
    return std::regex_match(name, VeskBundleNamePattern);
}

// Opens the folder for listing, or logs why it cannot be listed.
bool openFolder(const std::string& folder, rk_dir_handle* handle, const char* function) {
    if (rk_directory_exists(folder.c_str()) != RK_YES || rk_directory_open(folder.c_str(), handle) != RK_OK) {
        RK_LOG_OSERROR_AS(function, RK_ERROR, "Unable to access AutoVeskBundle Folder");
        return false;
    }
    return true;
}

class DirectoryCloser {
public:
    explicit DirectoryCloser(rk_dir_handle* handle) : m_handle(handle) {}
    ~DirectoryCloser() { rk_directory_close(m_handle); }
    DirectoryCloser(const DirectoryCloser&) = delete;
    DirectoryCloser& operator=(const DirectoryCloser&) = delete;

private:
    rk_dir_handle* m_handle;
};

std::string joined(const std::string& folder, const char* name) {
    char path[RK_PATH_SIZE];
    rk_path_join(path, sizeof path, folder.c_str(), name);
    return path;
}

}  // namespace

std::string GetVeskBundleFolder() {
    std::string folder = StoragePath::GetUserDataDir();
    if (!folder.empty() && folder.back() == '\\') {
        folder.pop_back();
    }
    return folder;
}

int32_t GetExistingVeskCount(int32_t* count) {
    if (count == nullptr) {
        return RK_E_INVALID_PARAMETER;
    }
    *count = 0;
    rk_dir_handle handle;
    if (!openFolder(GetVeskBundleFolder(), &handle, "GetExistingVeskCount")) {
        return RK_E_GENERAL;
    }
    const DirectoryCloser closer{&handle};
    do {
        *count += isBundle(handle.name) ? 1 : 0;
    } while (rk_directory_read(&handle) == RK_OK);
    return RK_OK;
}

int32_t RemoveOldestBundle() {
    const std::string folder = GetVeskBundleFolder();
    rk_dir_handle handle;
    if (!openFolder(folder, &handle, "RemoveOldestBundle")) {
        return RK_E_GENERAL;
    }
    const DirectoryCloser closer{&handle};
    int64_t oldest = INT64_MAX;
    std::string candidate;
    do {
        if (!isBundle(handle.name)) {
            continue;
        }
        // A time that cannot be read is -1, older than any other.
        const int64_t created = rk_file_get_ctime(joined(folder, handle.name).c_str());
        if (created < oldest) {
            oldest = created;
            candidate = handle.name;
        }
    } while (rk_directory_read(&handle) == RK_OK);

    // Without a candidate the folder itself would be deleted.
    const std::string path = joined(folder, candidate.c_str());
    if (candidate.empty() || rk_file_delete(path.c_str()) != RK_OK) {
        RK_LOG_OSERROR(RK_ERROR, "Failed to remove Vesk file %s rk_file_delete failed with: ", path.c_str());
        return RK_E_GENERAL;
    }
    return RK_OK;
}

std::string GetTimeStamp(int32_t mode) {
    tm now{};
    GetCurrentLocalTime(&now);
    if (mode != static_cast<int32_t>(TimeStampMode::Bundle)) {
        char text[26];
        return asctime_s(text, sizeof text, &now) == 0 ? text : "";
    }
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "_%02d%02d_%02d%02d", now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min);
    return stamp;
}

int32_t GetCurrentLocalTime(tm* out) {
    if (out == nullptr) {
        return RK_E_INVALID_PARAMETER;
    }
    const __time64_t now = _time64(nullptr);
    _localtime64_s(out, &now);
    return RK_OK;
}
