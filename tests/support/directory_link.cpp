#include "support/directory_link.h"

#include <windows.h>

#include <stdexcept>
#include <tuple>

#include "libcommon/ansi_text.h"
#include "libcommon/scoped.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace {

using UnixNameFunction = char*(__cdecl*)(const wchar_t*);

// Null on Windows.
UnixNameFunction unixNameFunction() {
    return functionCast<UnixNameFunction>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name"));
}

std::string argumentFor(const std::string& path) {
    std::string name = path;
    if (const auto unixName = unixNameFunction()) {
        char* const converted = unixName(ansiToWide(path.c_str()).c_str());
        name = converted != nullptr ? converted : "";
        HeapFree(GetProcessHeap(), 0, converted);
    }
    return " \"" + name + '"';
}

// Wine gives no handle for a program of the machine, so the caller waits for the effect. Its answer
// then holds whatever values an earlier call left behind: closing those would close handles that other
// code of the process owns, such as the one behind HKEY_CURRENT_USER.
void start(std::string command) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started) &&
        unixNameFunction() == nullptr) {
        CloseHandle(started.hProcess);
        CloseHandle(started.hThread);
    }
}

}  // namespace

DirectoryLink::DirectoryLink(std::string path, const std::string& target) : m_path(std::move(path)) {
    start(unixNameFunction() != nullptr ? "Z:\\bin\\ln -s" + argumentFor(target) + argumentFor(m_path)
                                        : "cmd /c mklink /j" + argumentFor(m_path) + argumentFor(target));
    const auto isLink = [&] {
        return pathExists(m_path) && (GetFileAttributesA(m_path.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    };
    if (!waitUntil(isLink)) {
        throw std::runtime_error("cannot create the link " + m_path);
    }
}

DirectoryLink::~DirectoryLink() {
    // Wine's RemoveDirectory goes for the target.
    if (unixNameFunction() != nullptr && pathExists(m_path)) {
        start("Z:\\bin\\rm" + argumentFor(m_path));
        std::ignore = waitUntil([&] { return !pathExists(m_path); });
    } else {
        RemoveDirectoryA(m_path.c_str());
    }
}
