#pragma once

#include <string>
#include <string_view>

#include "support/shell_folders.h"

// Gives one test a posture configuration file of its own, by moving the shell folders for the lifetime
// of the object. It holds the test's one ShellFolders, so it must outlive every thread that may read it.
//
//     ConfigFile config{"<StealthMode>1</StealthMode>"};
class ConfigFile {
public:
    // Starts without a file. The module is the one whose calls are answered, as for ShellFolders.
    explicit ConfigFile(HMODULE module = nullptr);
    explicit ConfigFile(std::string_view parameters, HMODULE module = nullptr);

    // Replaces the file with a document that has these elements inside its root.
    void set(std::string_view parameters) const;

    // For writeFile, to give the file any other content.
    std::string path() const;

    // The product's folder below the machine's application data. It may not exist yet.
    std::string productFolder() const;

    ShellFolders& folders() { return m_folders; }

private:
    ShellFolders m_folders;
};
