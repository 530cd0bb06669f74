// A file's times, identity, attributes, version and access list.
#include <windows.h>

#include <aclapi.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "libcommon/ansi_text.h"
#include "libcommon/rk_file.h"
#include "libcommon/rk_log.h"
#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"
#include "libcommon/wide_file.h"

RK_LOG_SOURCE("rk_file");

namespace {

std::optional<struct _stat64> statusOf(const char* path) {
    struct _stat64 status {};
    if (path == nullptr || _wstat64(ansiToWide(path).c_str(), &status) != 0) {
        return std::nullopt;
    }
    return status;
}

std::optional<DWORD> attributesOf(const char* path) {
    rk_file_info info{};
    if (rk_file_get_info(path, &info) != RK_OK || info.dwFileAttributes == INVALID_FILE_ATTRIBUTES) {
        return std::nullopt;
    }
    return info.dwFileAttributes;
}

}  // namespace

FileIdentity identityIn(const rk_file_info& info) {
    return {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

std::optional<FileIdentity> fileIdentity(const std::wstring& path) {
    const UniqueHandle file{CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    rk_file_info info{};
    if (!file || !GetFileInformationByHandle(file.get(), &info)) {
        return std::nullopt;
    }
    return identityIn(info);
}

bool isReparsePoint(std::wstring path) {
    // With a closing separator the name can stand for the directory behind the link. A root keeps its
    // separator, since "C:" alone is the current directory on that drive.
    if (const size_t last = path.find_last_not_of(L"\\/"); last != std::wstring::npos && path[last] != L':') {
        path.erase(last + 1);
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

int rk_file_exists(const char* path) {
    return rk_answer(statusOf(path).has_value());
}

uint32_t rk_file_get_size(const char* path) {
    const auto status = statusOf(path);
    return status ? static_cast<uint32_t>(std::min<int64_t>(status->st_size, UINT32_MAX)) : 0;
}

int64_t rk_file_get_ctime(const char* path) {
    const auto status = statusOf(path);
    return status ? status->st_ctime : RK_FAILED;
}

int64_t rk_file_get_mtime(const char* path) {
    const auto status = statusOf(path);
    return status ? status->st_mtime : RK_FAILED;
}

int rk_file_get_info(const char* path, rk_file_info* out) {
    if (path == nullptr || out == nullptr) {
        return RK_FAILED;
    }
    const UniqueHandle file{
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (!file) {
        return RK_FAILED;
    }
    if (!GetFileInformationByHandle(file.get(), out)) {
        RK_LOG(RK_DEBUG, "Could not get the file information of '%s' : '%d'", path, static_cast<int>(GetLastError()));
        return RK_FAILED;
    }
    RK_LOG(RK_DEBUG, "Given file vol no : '%d', high ind : '%d' and low ind : '%d'",
           static_cast<int>(out->dwVolumeSerialNumber), static_cast<int>(out->nFileIndexHigh),
           static_cast<int>(out->nFileIndexLow));
    return RK_OK;
}

int rk_file_inodes_match(const rk_file_info* a, const rk_file_info* b) {
    if (a == nullptr || b == nullptr) {
        RK_LOG(RK_DEBUG, "Improper inputs");
        return RK_NO;
    }
    return rk_answer(identityIn(*a) == identityIn(*b));
}

int rk_file_is_reparse_point(const char* path) {
    return rk_answer(isReparsePoint(ansiToWide(path)));
}

int rk_file_is_read_only(const char* path) {
    return rk_answer((attributesOf(path).value_or(0) & FILE_ATTRIBUTE_READONLY) != 0);
}

int rk_file_clear_read_only(const char* path) {
    const auto attributes = attributesOf(path);
    if (!attributes) {
        return RK_FAILED;
    }
    // To Windows no attributes at all means no change.
    const DWORD remaining = *attributes & ~FILE_ATTRIBUTE_READONLY;
    return rk_status(SetFileAttributesA(path, remaining != 0 ? remaining : FILE_ATTRIBUTE_NORMAL));
}

int rk_file_get_version(const char* path, char* buf, uint32_t size) {
    if (path == nullptr || buf == nullptr || size == 0) {
        return RK_FAILED;
    }
    buf[0] = '\0';
    const std::wstring file = ansiToWide(path);
    const DWORD resourceSize = GetFileVersionInfoSizeW(file.c_str(), nullptr);
    std::vector<BYTE> resource(resourceSize);
    void* root = nullptr;
    UINT rootSize = 0;
    if (resourceSize == 0 || !GetFileVersionInfoW(file.c_str(), 0, resourceSize, resource.data()) ||
        !VerQueryValueW(resource.data(), L"\\", &root, &rootSize) || rootSize < sizeof(VS_FIXEDFILEINFO)) {
        return RK_FAILED;
    }
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(root);
    rk_snprintf(buf, size, "%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    return RK_OK;
}

int rk_file_grant_everyone_access(const char* path) {
    if (path == nullptr) {
        return RK_FAILED;
    }
    SID everyone{SID_REVISION, 1, {SECURITY_WORLD_SID_AUTHORITY}, {SECURITY_WORLD_RID}};
    EXPLICIT_ACCESS_W entry{};
    entry.grfAccessPermissions = FILE_ALL_ACCESS;
    entry.grfAccessMode = SET_ACCESS;
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    entry.Trustee.ptstrName = reinterpret_cast<wchar_t*>(&everyone);

    UniqueLocalBlock<ACL> list;
    SECURITY_DESCRIPTOR descriptor;
    return rk_status(SetEntriesInAclW(1, &entry, nullptr, list.put()) == ERROR_SUCCESS &&
                     InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
                     SetSecurityDescriptorDacl(&descriptor, /*present=*/TRUE, list.get(), /*defaulted=*/FALSE) &&
                     SetFileSecurityW(ansiToWide(path).c_str(), DACL_SECURITY_INFORMATION, &descriptor));
}
