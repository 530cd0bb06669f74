// Finding the files for an archive, and the place for it.
#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <string_view>

#include "libcommon/rk_status.h"
#include "libcommon/rk_system.h"
#include "libcommon/scoped.h"
#include "libcommon/wide_file.h"
#include "libcommoncpp/string_utils.h"
#include "libqelcommon/zipfile.h"

namespace {

enum class Form { Whole, DriveOnly, Unredirected };

constexpr struct FolderVariable {
    std::string_view name;
    int csidl;
    Form form;
} kVariables[] = {
    {"$SYSTEM_DRIVE", CSIDL_WINDOWS, Form::DriveOnly}, {"$SYSTEM_ROOT", CSIDL_WINDOWS, Form::Whole},
    {"$SYSTEM_32", CSIDL_SYSTEM, Form::Unredirected},  {"$SYSTEM_PROGRAMS", CSIDL_PROGRAM_FILES, Form::Whole},
    {"$USER_PROFILE", CSIDL_PROFILE, Form::Whole},     {"$USER_DESKTOP", CSIDL_DESKTOPDIRECTORY, Form::Whole},
};

// On 64-bit Windows a 32-bit program reaches the real system folder only by its alias.
void bypassRedirection(std::string& path) {
    constexpr std::string_view kRedirected = "system32";
    const size_t position = path.find(kRedirected);
    if (position != std::string::npos && rk_is_64bit_os() == 1) {
        path.replace(position, kRedirected.size(), "sysnative");
    }
}

// The folder ends in a backslash. ancestors are the folders that the walk is inside of.
bool collectBelow(std::vector<std::string>& files, const std::wstring& folder, std::vector<FileIdentity> ancestors) {
    const std::optional<FileIdentity> identity = fileIdentity(folder);
    if (!identity) {
        return false;
    }
    if (std::ranges::find(ancestors, *identity) != ancestors.end()) {
        return true;
    }
    ancestors.push_back(*identity);

    WIN32_FIND_DATAW entry;
    const UniqueFindHandle search{FindFirstFileW((folder + L'*').c_str(), &entry)};
    if (!search) {
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    bool complete = true;
    do {
        const std::wstring name = entry.cFileName;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            files.push_back(WideToUtf8(folder + name));
        } else if (name != L"." && name != L"..") {
            complete = collectBelow(files, folder + name + L'\\', ancestors) && complete;
        }
    } while (FindNextFileW(search.get(), &entry));
    return GetLastError() == ERROR_NO_MORE_FILES && complete;
}

}  // namespace

bool CollectFiles(std::vector<std::string>* files, std::string path) {
    const DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return GetLastError() != ERROR_ACCESS_DENIED;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        files->push_back(std::move(path));
        return true;
    }
    return collectBelow(*files, Utf8ToWide(path.ends_with('\\') ? path : path + '\\'), {});
}

void ExpandPathVariables(std::string text, std::string* out) {
    const auto* const variable =
        std::ranges::find_if(kVariables, [&](const FolderVariable& row) { return text.starts_with(row.name); });
    if (variable == std::end(kVariables)) {
        *out = std::move(text);
        return;
    }
    if (GetSpecialFolderPath(variable->csidl, out) != RK_OK) {
        return;
    }
    if (variable->form == Form::DriveOnly) {
        *out = out->substr(0, out->find('\\'));
    }
    out->append(text.erase(0, text.find('\\')));
    if (variable->form == Form::Unredirected) {
        bypassRedirection(*out);
    }
}

int32_t GetSpecialFolderPath(int32_t csidl, std::string* out) {
    wchar_t path[MAX_PATH];
    if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) {
        out->clear();
        return kNoSpecialFolder;
    }
    *out = WideToUtf8(path);
    return RK_OK;
}
