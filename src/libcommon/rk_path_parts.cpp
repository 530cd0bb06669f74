// Taking paths apart and putting them together.
#include <cstring>
#include <string>
#include <string_view>

#include "libcommon/rk_path.h"
#include "libcommon/rk_status.h"
#include "libcommon/rk_string.h"

int rk_path_join(char* destination, int size, const char* directory, const char* name) {
    if (destination == nullptr || size < 1 || directory == nullptr) {
        return RK_FAILED;
    }
    std::string path = directory;
    if (name != nullptr) {
        path.append(1, '\\').append(name);
    }
    rk_strlcpy(destination, path.c_str(), size);
    return RK_OK;
}

int rk_path_get_dir(const char* path, char* destination, int size) {
    const char* const separator = path != nullptr ? std::strrchr(path, '\\') : nullptr;
    if (separator == nullptr || destination == nullptr || separator - path >= size) {
        return RK_FAILED;
    }
    rk_strlcpy(destination, path, separator - path + 1);
    return RK_OK;
}

int rk_path_get_file(const char* path, char* destination, int size) {
    if (path == nullptr || destination == nullptr || size < 1) {
        return RK_FAILED;
    }
    const char* const separator = std::strrchr(path, '\\');
    rk_strlcpy(destination, separator != nullptr ? separator + 1 : path, size);
    return RK_OK;
}

int rk_path_get_parent_name(const char* path, char* destination, int size) {
    if (rk_path_get_dir(path, destination, size) != RK_OK || !rk_str_is_set(destination)) {
        return RK_FAILED;
    }
    if (char& last = destination[std::strlen(destination) - 1]; last == '\\') {
        last = '\0';
    }
    return rk_path_get_file(destination, destination, size);
}

int rk_path_is_absolute(const char* path) {
    return rk_str_is_set(path) && std::string_view{path + 1}.starts_with(":\\") && std::strstr(path, "..") == nullptr;
}

bool rk_path_make_absolute(const char* /*path*/, char* /*destination*/, int /*size*/) {
    return false;
}
