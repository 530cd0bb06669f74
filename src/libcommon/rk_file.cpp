// Reading, copying and moving files. What is known about a file is in rk_file_info.cpp.
#include "libcommon/rk_file.h"

#include <io.h>

#include <cstdio>

#include "libcommon/ansi_text.h"
#include "libcommon/rk_log.h"
#include "libcommon/rk_status.h"
#include "libcommon/rk_time.h"
#include "libcommon/scoped.h"
#include "libcommon/wide_file.h"

RK_LOG_SOURCE("rk_file");

namespace {

constexpr size_t kCopyBlockSize = 16 * 1024;

bool replaceOnSameVolume(const std::wstring& src, const std::wstring& dst) {
    return MoveFileExW(src.c_str(), dst.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Windows would copy straight over dst, which a full disk then leaves in ruins.
bool replaceAcrossVolumes(const std::wstring& src, const std::wstring& dst) {
    const std::wstring copy = dst + L'.' + std::to_wstring(GetCurrentThreadId()) + L".tmp";
    if (!CopyFileW(src.c_str(), copy.c_str(), /*bFailIfExists=*/TRUE)) {
        return false;
    }
    if (!replaceOnSameVolume(copy, dst)) {
        const LastErrorKeeper keeper;
        DeleteFileW(copy.c_str());
        return false;
    }
    // As with the system's own move, a source that cannot be deleted does not undo the move.
    DeleteFileW(src.c_str());
    return true;
}

}  // namespace

bool copyFileContent(const std::wstring& src, const std::wstring& dst) {
    const UniqueStream in{_wfopen(src.c_str(), L"rb")};
    if (!in) {
        return false;
    }
    if (const auto existing = fileIdentity(dst); existing && existing == fileIdentity(src)) {
        return false;
    }
    UniqueStream out{_wfopen(dst.c_str(), L"wb")};
    if (!out) {
        return false;
    }
    char block[kCopyBlockSize];
    while (const size_t count = fread(block, 1, sizeof block, in.get())) {
        if (fwrite(block, 1, count, out.get()) != count) {
            return false;
        }
    }
    return ferror(in.get()) == 0 && fclose(out.release()) == 0;
}

int rk_file_open(const char* path, int flags, int mode) {
    return path != nullptr ? _wopen(ansiToWide(path).c_str(), flags, mode) : RK_FAILED;
}

int rk_file_read(int fd, void* buf, uint32_t count) {
    return _read(fd, buf, count);
}

int rk_file_write(int fd, const void* buf, uint32_t count) {
    return _write(fd, buf, count);
}

int rk_file_close(int fd) {
    return _close(fd);
}

int rk_file_delete(const char* path) {
    return rk_status(path != nullptr && DeleteFileW(ansiToWide(path).c_str()));
}

int rk_file_copy(const char* src, const char* dst) {
    return rk_status(rk_str_is_set(src) && rk_str_is_set(dst) && copyFileContent(ansiToWide(src), ansiToWide(dst)));
}

int rk_file_move(const char* src, const char* dst) {
    if (src == nullptr || dst == nullptr) {
        return RK_FAILED;
    }
    const std::wstring from = ansiToWide(src);
    const std::wstring to = ansiToWide(dst);
    return rk_status(replaceOnSameVolume(from, to) ||
                     (GetLastError() == ERROR_NOT_SAME_DEVICE && replaceAcrossVolumes(from, to)));
}

int rk_file_rename_with_tries(const char* src, const char* dst, int tries, int wait_ms) {
    if (src == nullptr || dst == nullptr || tries < 1 || wait_ms < 1) {
        return RK_FAILED;
    }
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (attempt > 0) {
            RK_LOG(RK_WARN, "unable to rename file (%s) retrying in %d milliseconds.", src, wait_ms);
            rk_sleep(wait_ms);
        }
        if (rk_file_move(src, dst) == RK_OK) {
            return RK_OK;
        }
    }
    RK_LOG(RK_ERROR, "unable to rename file (%s) after %d attempts.", src, tries);
    return RK_FAILED;
}
