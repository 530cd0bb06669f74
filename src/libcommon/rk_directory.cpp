// Single directories. The operations on whole trees are in rk_directory_tree.cpp.
#include "libcommon/rk_directory.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "libcommon/ansi_text.h"
#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"

struct rk_dir_find {
    UniqueFindHandle handle;
    WIN32_FIND_DATAW entry;
};

namespace {

bool isOpen(const rk_dir_handle* handle) {
    return handle != nullptr && handle->find != nullptr;
}

int entryHas(const rk_dir_handle* handle, DWORD attribute) {
    return rk_answer(isOpen(handle) && (handle->find->entry.dwFileAttributes & attribute) != 0);
}

void publishName(rk_dir_handle& handle) {
    rk_wcs_to_mbs(handle.name, handle.find->entry.cFileName, sizeof handle.name);
}

// Asks again after a failure, since another process may have been quicker.
bool ensureDirectory(const char* path) {
    return rk_directory_exists(path) == RK_YES || rk_directory_create(path) == RK_OK ||
           rk_directory_exists(path) == RK_YES;
}

}  // namespace

int rk_directory_open(const char* path, rk_dir_handle* handle) {
    if (handle == nullptr) {
        return RK_FAILED;
    }
    // The path may be the handle's own.
    const std::string directory = path != nullptr ? path : "";
    std::memset(handle, 0, sizeof *handle);
    // The pattern of an empty path would list the root of the current drive.
    if (directory.empty() || directory.size() >= sizeof handle->path) {
        return RK_FAILED;
    }
    auto find = std::make_unique<rk_dir_find>();
    find->handle.reset(FindFirstFileW((ansiToWide(directory.c_str()) + L"\\*").c_str(), &find->entry));
    if (!find->handle) {
        return RK_FAILED;
    }
    handle->find = find.release();
    rk_strlcpy(handle->path, directory.c_str(), sizeof handle->path);
    publishName(*handle);
    return RK_OK;
}

int rk_directory_read(rk_dir_handle* handle) {
    if (!isOpen(handle) || !FindNextFileW(handle->find->handle.get(), &handle->find->entry)) {
        return RK_FAILED;
    }
    publishName(*handle);
    return RK_OK;
}

int rk_directory_close(rk_dir_handle* handle) {
    if (!isOpen(handle)) {
        return RK_FAILED;
    }
    delete std::exchange(handle->find, nullptr);
    return RK_OK;
}

int rk_directory_entry_is_dir(const rk_dir_handle* handle) {
    return entryHas(handle, FILE_ATTRIBUTE_DIRECTORY);
}

int rk_directory_entry_is_reparse_point(const rk_dir_handle* handle) {
    return entryHas(handle, FILE_ATTRIBUTE_REPARSE_POINT);
}

int rk_directory_exists(const char* path) {
    const DWORD attributes = rk_str_is_set(path) ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    return rk_answer(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
}

int rk_directory_create(const char* path) {
    return rk_status(path != nullptr && CreateDirectoryW(ansiToWide(path).c_str(), nullptr));
}

int rk_directory_create_all(const char* path) {
    if (path == nullptr || rk_strnlen(path, RK_PATH_SIZE) == RK_PATH_SIZE) {
        return RK_FAILED;
    }
    if (rk_directory_exists(path) == RK_YES) {
        return RK_OK;
    }
    const std::string whole = path;
    for (size_t end = whole.find('\\', 1); end != std::string::npos; end = whole.find('\\', end + 1)) {
        const std::string parent = whole.substr(0, end);
        const bool isDrive = parent.size() == std::strlen("C:") && parent.ends_with(':');
        if (!isDrive && !ensureDirectory(parent.c_str())) {
            return RK_FAILED;
        }
    }
    return rk_status(ensureDirectory(path));
}

int rk_directory_remove(const char* path) {
    return rk_status(path != nullptr && RemoveDirectoryW(ansiToWide(path).c_str()));
}

int rk_directory_rename(const char* oldPath, const char* newPath) {
    return rk_status(oldPath != nullptr && newPath != nullptr && std::rename(oldPath, newPath) == 0);
}
