// Copying, removing and searching whole trees.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "libcommon/ansi_text.h"
#include "libcommon/rk_directory.h"
#include "libcommon/rk_log.h"
#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"
#include "libcommon/wide_file.h"

RK_LOG_SOURCE("rk_directory");

namespace {

struct Entry {
    std::wstring name;
    DWORD attributes;

    bool isDirectory() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool isLink() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
    std::wstring below(const std::wstring& directory) const { return directory + L'\\' + name; }
};

// All but "." and "..". Listing first keeps the recursions' frames small, and the limit on the path
// bounds their depth.
[[gnu::noinline]] std::optional<std::vector<Entry>> entriesOf(const std::wstring& directory) {
    if (directory.empty() || directory.size() >= RK_PATH_SIZE) {
        return std::nullopt;
    }
    WIN32_FIND_DATAW found;
    const UniqueFindHandle find{FindFirstFileW((directory + L"\\*").c_str(), &found)};
    if (!find) {
        return std::nullopt;
    }
    std::vector<Entry> entries;
    do {
        if (const std::wstring_view name = found.cFileName; name != L"." && name != L"..") {
            entries.push_back({std::wstring{name}, found.dwFileAttributes});
        }
    } while (FindNextFileW(find.get(), &found));
    if (GetLastError() != ERROR_NO_MORE_FILES) {
        return std::nullopt;
    }
    return entries;
}

// inUse holds the directories that the levels above are reading and filling. To read one of them
// again would never end.
bool copyTree(const std::wstring& src, const std::wstring& dst, std::vector<FileIdentity>& inUse) {
    const auto source = fileIdentity(src);
    if (!source || std::ranges::find(inUse, *source) != inUse.end()) {
        return false;
    }
    const auto entries = entriesOf(src);
    if (!entries) {
        return false;
    }
    CreateDirectoryW(dst.c_str(), nullptr);
    const auto destination = fileIdentity(dst);
    if (!destination || destination == source || (GetFileAttributesW(dst.c_str()) & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return false;
    }
    const ScopeExit leave{[&inUse, above = inUse.size()] { inUse.resize(above); }};
    inUse.insert(inUse.end(), {*source, *destination});
    return std::ranges::all_of(*entries, [&](const Entry& entry) {
        return entry.isDirectory() ? copyTree(entry.below(src), entry.below(dst), inUse)
                                   : copyFileContent(entry.below(src), entry.below(dst));
    });
}

// Whether path is the directory that identity names or lies below it, by name or through a link. What
// cannot be told is taken for the worst.
bool liesWithin(const std::wstring& path, const FileIdentity& directory) {
    std::wstring full(RK_PATH_SIZE, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) {
        return true;
    }
    full.resize(length);
    for (;;) {
        if (fileIdentity(full) == directory) {
            return true;
        }
        // Each parent keeps its closing separator, so that the last one is a root such as "C:\".
        const size_t last = full.find_last_not_of(L'\\');
        const size_t separator = last != std::wstring::npos ? full.rfind(L'\\', last) : std::wstring::npos;
        if (separator == std::wstring::npos) {
            return false;
        }
        full.resize(separator + 1);
    }
}

bool removeTree(const std::wstring& path) {
    if (!isReparsePoint(path)) {
        const auto entries = entriesOf(path);
        if (!entries) {
            return false;
        }
        for (const Entry& entry : *entries) {
            if (entry.isDirectory()) {
                // What stays behind fails the removal of path.
                removeTree(entry.below(path));
            } else if (!DeleteFileW(entry.below(path).c_str())) {
                return false;
            }
        }
    }
    return RemoveDirectoryW(path.c_str());
}

constexpr char kSearch[] = "rk_directory_do_dirs_match";

struct SearchLimits {
    uint32_t depth;
    uint32_t maxDepth;
    uint32_t maxDirs;

    SearchLimits below() const { return {depth + 1, maxDepth, maxDirs}; }
};

// The search of rk_directory_do_dirs_match. It goes on in UTF-16, since a name found on the way may have
// no ANSI form, or one that leads elsewhere: full-width dots become "..".
bool holdsDirectory(const FileIdentity& wanted, const std::wstring& directory, const SearchLimits& limits) {
    if (limits.depth > limits.maxDepth) {
        RK_LOG_AS(kSearch, RK_WARN, "Past the max depth permissible");
        return false;
    }
    const auto entries = entriesOf(directory);
    if (!entries) {
        RK_LOG_AS(kSearch, RK_DEBUG, "Could not open directory '%s'", wideToAnsi(directory.c_str()).c_str());
        return false;
    }
    uint32_t searched = 0;
    for (const Entry& entry : *entries) {
        if (!entry.isDirectory() || entry.isLink()) {
            continue;
        }
        const std::wstring child = entry.below(directory);
        const auto identity = fileIdentity(child);
        if (!identity) {
            RK_LOG_AS(kSearch, RK_DEBUG, "Could not get information for file : '%s'",
                      wideToAnsi(child.c_str()).c_str());
            continue;
        }
        if (identity == wanted || holdsDirectory(wanted, child, limits.below())) {
            return true;
        }
        if (++searched >= limits.maxDirs) {
            RK_LOG_AS(kSearch, RK_WARN, "More than %d directories in the current folder",
                      static_cast<int>(limits.maxDirs));
            break;
        }
    }
    return false;
}

}  // namespace

int rk_directory_copy(const char* src, const char* dst) {
    const std::wstring from = ansiToWide(src);
    const std::wstring to = ansiToWide(dst);
    const auto source = fileIdentity(from);
    std::vector<FileIdentity> inUse;
    return rk_status(source && !liesWithin(to, *source) && copyTree(from, to, inUse));
}

int rk_directory_remove_all(const char* path) {
    return rk_status(removeTree(ansiToWide(path)));
}

int rk_directory_do_dirs_match(const rk_file_info* info, const char* dir, uint32_t depth, uint32_t max_depth,
                               uint32_t max_dirs) {
    if (info == nullptr || dir == nullptr) {
        return RK_NO;
    }
    return rk_answer(holdsDirectory(identityIn(*info), ansiToWide(dir), {depth, max_depth, max_dirs}));
}

int rk_directory_is_sub_dir(const char* dir, const char* root, uint32_t max_depth, uint32_t max_dirs) {
    if (dir == nullptr || root == nullptr) {
        return RK_NO;
    }
    rk_file_info info{};
    if (rk_file_get_info(dir, &info) != RK_OK) {
        RK_LOG(RK_WARN, "Could not get file information for : '%s'", dir);
        return RK_NO;
    }
    return rk_directory_do_dirs_match(&info, root, 0, max_depth, max_dirs);
}
