/*
 * Creates uniquely named temporary folders, removes them with their content, and reads and writes
 * whole files. Paths come in as ANSI text and mostly go through a wide form before they reach the
 * system. A TempFolder owns its folder from constructor to destructor, where removeTree works from
 * the leaves up and ignores what it cannot delete.
 */
#include "support/temp_folder.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "libcommon/ansi_text.h"
#include "libcommon/scoped.h"

namespace {

// Never follows a link, and copes with read-only files.
void removeTree(const std::wstring& path, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    // A link to a folder has both attributes and is not entered, so what it points to keeps its
    // content.
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == FILE_ATTRIBUTE_DIRECTORY) {
        WIN32_FIND_DATAW entry;
        // The search handle closes with this block, before the folder itself is removed below; an
        // open one would stand in the way.
        const UniqueFindHandle find{FindFirstFileW((path + L"\\*").c_str(), &entry)};
        for (bool more = static_cast<bool>(find); more; more = FindNextFileW(find.get(), &entry)) {
            const std::wstring name = entry.cFileName;
            if (name != L"." && name != L"..") {
                removeTree(path + L'\\' + name, entry.dwFileAttributes);
            }
        }
    }
    // DeleteFileW refuses folders and links to folders, which are then left to RemoveDirectoryW.
    if (!DeleteFileW(path.c_str())) {
        RemoveDirectoryW(path.c_str());
    }
}

std::filesystem::path toPath(const std::string& path) {
    return ansiToWide(path.c_str());
}

}  // namespace

TempFolder::TempFolder() {
    static std::atomic<int> count{0};
    char parent[MAX_PATH + 1];
    GetTempPathA(sizeof parent, parent);
    // Process ids come again, and a test that crashed has left its folder behind.
    do {
        // The first folder of process 1234 is "vtz-1234-1" in the temporary path, which ends in a
        // backslash already. If it exists, create_directory gives false and "vtz-1234-2" is next;
        // a missing parent throws instead of looping.
        m_path = parent + ("vtz-" + std::to_string(GetCurrentProcessId()) + '-' + std::to_string(++count));
    } while (!std::filesystem::create_directory(toPath(m_path)));
}

TempFolder::~TempFolder() {
    removeTree(ansiToWide(m_path.c_str()), FILE_ATTRIBUTE_DIRECTORY);
}

std::string TempFolder::write(std::string_view name, std::string_view content) const {
    std::string file = *this / name;
    writeFile(file, content);
    return file;
}

void writeFile(const std::string& path, std::string_view content) {
    std::filesystem::create_directories(toPath(path).parent_path());
    std::ofstream out{toPath(path), std::ios::binary};
    // The flush brings a failed write to light here; in the stream's destructor it would be lost.
    if (!(out << content << std::flush)) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string readFile(const std::string& path) {
    std::optional<std::string> content = tryReadFile(path);
    if (!content) {
        throw std::runtime_error("cannot read " + path);
    }
    return std::move(*content);
}

std::optional<std::string> tryReadFile(const std::string& path) {
    const std::ifstream in{toPath(path), std::ios::binary};
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream content;
    // An empty file sets the fail bit of content, but str still gives an empty string, not
    // nullopt.
    content << in.rdbuf();
    return content.str();
}

void createFolders(const std::string& path) {
    std::filesystem::create_directories(toPath(path));
}

bool pathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
