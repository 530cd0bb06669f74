#include "libcommoncpp/path_utils.h"

#include <stdexcept>
#include <tuple>
#include <utility>

#include "libcommon/rk_directory.h"
#include "libcommon/rk_file.h"
#include "libcommon/rk_path.h"
#include "libcommon/rk_status.h"

std::string GetDirName(const std::string& path) {
    char directory[RK_PATH_SIZE];
    if (rk_path_get_dir(path.c_str(), directory, sizeof directory) != RK_OK) {
        throw std::invalid_argument(path);
    }
    return directory;
}

std::string JoinPath(const std::string& name, const std::string& directory) {
    char path[RK_PATH_SIZE];
    if (rk_path_join(path, sizeof path, directory.c_str(), name.c_str()) != RK_OK) {
        throw std::invalid_argument(directory + " " + name);
    }
    return path;
}

void SplitPath(const std::string& path, std::string& directory, std::string& file) {
    if (const size_t separator = path.rfind('\\'); separator != std::string::npos) {
        // Both parts first, since path may be one of the outputs.
        std::tie(directory, file) = std::pair{path.substr(0, separator), path.substr(separator + 1)};
    }
}

std::string GetTempFilePath() {
    char path[RK_PATH_SIZE];
    if (rk_path_get_temp_file(path, sizeof path) != RK_OK) {
        throw std::runtime_error("coultn't get the temp file path");
    }
    return path;
}

std::string CreateTempFolder() {
    // Windows hands out unique names for files only.
    std::string path = GetTempFilePath();
    if (rk_file_delete(path.c_str()) != RK_OK) {
        throw std::runtime_error("coultn't delete the temp file to create the temp folder.");
    }
    if (rk_directory_create(path.c_str()) != RK_OK) {
        throw std::runtime_error("coultn't create the temp folder.");
    }
    return path;
}
