// The application tree. The system's folders are in rk_path_system.cpp, a path's parts in rk_path_parts.cpp.
#include "libcommon/rk_path.h"

#include <atomic>
#include <cstring>
#include <string>

#include "libcommon/ansi_text.h"
#include "libcommon/rk_directory.h"
#include "libcommon/rk_log.h"
#include "libcommon/rk_status.h"
#include "libcommon/rk_string.h"

RK_LOG_SOURCE("rk_path");

namespace {

using PathBuffer = char[RK_PATH_SIZE];

PathBuffer g_appName;
PathBuffer g_userBase;
PathBuffer g_programBase;
int g_location = RK_LOCATION_USER;
uint8_t g_agentless = 0;

constexpr char kBin[] = "bin";
constexpr char kLib[] = "lib";
constexpr char kL10n[] = "l10n";
constexpr char kLog[] = "log";

struct Subdirectory {
    const char* name;
    const char* failure;
};

constexpr Subdirectory kTree[] = {
    {kLib, "unable to create lib directory."},
    {kBin, "unable to create bin directory."},
    {kLog, "unable to create log directory."},
};

std::string vendorDirIn(const char* folder) {
    return std::string{folder} + '\\' + RK_VENDOR_DIR;
}

void setBase(PathBuffer& base, const char* folder, const char* appName) {
    rk_path_join(base, sizeof base, vendorDirIn(folder).c_str(), appName);
}

const char* homeBase() {
    return g_location == RK_LOCATION_USER ? g_userBase : g_programBase;
}

int getBelow(const char* base, const char* directory, char* destination, int size) {
    const bool homeFits = static_cast<int>(std::strlen(base) + sizeof "\\") <= size;
    return rk_status(rk_path_join(destination, size, base, directory) == RK_OK && homeFits);
}

int getFileBelow(const char* base, const char* directory, const char* name, char* destination, int size) {
    if (name == nullptr) {
        return RK_FAILED;
    }
    return getBelow(base, (std::string{directory} + '\\' + name).c_str(), destination, size);
}

}  // namespace

int rk_path_init(const char* appName, int location) {
    if (appName == nullptr) {
        RK_LOG(RK_ERROR, "no appname specified.");
        return RK_FAILED;
    }
    rk_strlcpy(g_appName, appName, sizeof g_appName);
    rk_path_build_bases();
    if (rk_path_set_location(location) != RK_OK) {
        RK_LOG(RK_ERROR, "unable to establish tarvo %s dir.", appName);
        return RK_FAILED;
    }
    return RK_OK;
}

int rk_path_build_bases() {
    PathBuffer folder;
    if (rk_path_get_local_appdata(folder, sizeof folder) == RK_OK) {
        setBase(g_userBase, folder, g_appName);
    }
    if (rk_path_get_program_files(folder, sizeof folder) == RK_OK) {
        setBase(g_programBase, folder, g_appName);
    }
    return RK_OK;
}

int rk_path_set_home_path(const char* appName) {
    if (appName == nullptr) {
        RK_LOG(RK_ERROR, "no appname specified.");
        return RK_FAILED;
    }
    PathBuffer folder;
    if (rk_path_get_local_appdata(folder, sizeof folder) != RK_OK) {
        RK_LOG(RK_ERROR, "rk_path_to_home failed");
        return RK_FAILED;
    }
    setBase(g_userBase, folder, appName);
    if (create_path(vendorDirIn(folder).c_str()) != RK_OK || path_tree_init(g_userBase) != RK_OK) {
        RK_LOG(RK_ERROR, "path_tree_init/create_path failed");
        return RK_FAILED;
    }
    return RK_OK;
}

int rk_path_set_location(int location) {
    PathBuffer folder;
    if (rk_path_get_local_appdata(folder, sizeof folder) != RK_OK ||
        create_path(vendorDirIn(folder).c_str()) != RK_OK) {
        RK_LOG(RK_ERROR, "unable to create directory.");
        return RK_FAILED;
    }
    const int status = path_tree_init(g_userBase);
    if (location == RK_LOCATION_PREDEPLOYED) {
        rk_path_get_program_home(folder, sizeof folder);
        // The home of an empty base is the root of the current drive, which always exists.
        if (!rk_str_is_set(g_programBase) || rk_directory_exists(folder) != RK_YES) {
            RK_LOG(RK_ERROR, "Tarvo predeploy directory corrupt (%s)", folder);
            return RK_FAILED;
        }
    }
    if (status == RK_OK) {
        g_location = location;
    }
    return status;
}

int rk_path_get_location() {
    return g_location;
}

bool rk_path_location_is_3() {
    return g_location == RK_LOCATION_PROGRAM;
}

uint8_t rk_path_get_flag() {
    return g_agentless;
}

void rk_path_set_flag(uint8_t agentless) {
    g_agentless = agentless;
}

bool rk_path_app_is_pellwick() {
    enum class Answer { Unknown, Yes, No };
    static std::atomic<Answer> answer{Answer::Unknown};
    if (answer == Answer::Unknown) {
        answer = std::strcmp(g_appName, "Tarvo Pellwick") == 0 ? Answer::Yes : Answer::No;
    }
    return answer == Answer::Yes;
}

int create_path(const char* path) {
    if (path == nullptr) {
        return RK_FAILED;
    }
    if (rk_directory_exists(path) == RK_YES) {
        return RK_OK;
    }
    RK_LOG(RK_DEBUG, "creating directory: %s", path);
    if (rk_directory_create(path) != RK_OK) {
        RK_LOG(RK_ERROR, "error creating directory: %s", path);
        return RK_FAILED;
    }
    return RK_OK;
}

int path_tree_init(const char* root) {
    if (root == nullptr) {
        RK_LOG(RK_ERROR, "no root specified");
        return RK_FAILED;
    }
    if (create_path(root) != RK_OK) {
        RK_LOG(RK_ERROR, "unable to create root directory (%s).", root);
        return RK_FAILED;
    }
    for (const auto& [name, failure] : kTree) {
        if (create_path((std::string{root} + '\\' + name).c_str()) != RK_OK) {
            RK_LOG(RK_ERROR, "%s", failure);
            return RK_FAILED;
        }
    }
    return RK_OK;
}

int rk_path_get_home(char* destination, int size) {
    return getBelow(homeBase(), "", destination, size);
}

int rk_path_get_user_home(char* destination, int size) {
    return getBelow(g_userBase, "", destination, size);
}

int rk_path_get_program_home(char* destination, int size) {
    return getBelow(g_programBase, "", destination, size);
}

int rk_path_get_bin(char* destination, int size) {
    return getBelow(homeBase(), kBin, destination, size);
}

int rk_path_get_lib(char* destination, int size) {
    return getBelow(homeBase(), kLib, destination, size);
}

int rk_path_get_l10n(char* destination, int size) {
    return getBelow(homeBase(), kL10n, destination, size);
}

int rk_path_get_log(char* destination, int size) {
    return getBelow(g_userBase, kLog, destination, size);
}

int rk_path_get_bin_file(char* destination, const char* name, int size) {
    return getFileBelow(homeBase(), kBin, name, destination, size);
}

int rk_path_get_lib_file(char* destination, const char* name, int size) {
    return getFileBelow(homeBase(), kLib, name, destination, size);
}

int rk_path_get_log_file(char* destination, const char* name, int size) {
    return getFileBelow(g_userBase, kLog, name, destination, size);
}

int rk_path_is_under_program_base(const char* path) {
    return rk_answer(rk_str_is_set(g_programBase) &&
                     ansiToWide(path).find(ansiToWide(g_programBase)) != std::wstring::npos);
}

int rk_path_get_bundle_dir(char* /*destination*/, int /*size*/) {
    return RK_FAILED;
}

int rk_path_set_tree_owner() {
    return RK_OK;
}

int rk_path_set_tree_mode() {
    return RK_OK;
}

int rk_path_set_library_search() {
    return RK_OK;
}
