#pragma once

#include <string>

// A link to a directory for the lifetime of the object: a symbolic link of the machine under Wine, a
// junction on Windows. Throws when it cannot be made.
class DirectoryLink {
public:
    DirectoryLink(std::string path, const std::string& target);
    ~DirectoryLink();
    DirectoryLink(const DirectoryLink&) = delete;
    DirectoryLink& operator=(const DirectoryLink&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};
