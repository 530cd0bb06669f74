// Files for tests. Paths are in the ANSI code page, like the product's.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The UTF-16 units of the longest path that Windows takes, with its terminator.
inline constexpr size_t kLongestWidePath = 32768;

// A new, empty folder that is removed with all its content at the end of the scope.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Without a closing backslash.
    const std::string& path() const { return m_path; }

    // The full path of a name below the folder, whether or not it exists.
    std::string operator/(std::string_view name) const { return m_path + '\\' + std::string{name}; }

    // writeFile below the folder; returns the full path.
    std::string write(std::string_view name, std::string_view content) const;

private:
    std::string m_path;
};

// These throw when they fail. Writing creates the missing folders on the way; content is bytes.
void writeFile(const std::string& path, std::string_view content);
std::string readFile(const std::string& path);
void createFolders(const std::string& path);

bool pathExists(const std::string& path);

// The content, or nothing while the file cannot be opened: a file that another program has just renamed
// into place may still be held by that rename for a moment.
std::optional<std::string> tryReadFile(const std::string& path);
