#pragma once

#include <windows.h>

#include <shlobj.h>

#include <atomic>
#include <optional>
#include <string>

#include "support/import_swap.h"
#include "support/temp_folder.h"

// Moves every shell folder (application data, program files, profile, desktop...) into a temporary
// folder for the lifetime of the object, so that tests which run side by side never share a file.
// Only one can exist at a time, and it must outlive every thread that may ask for a folder.
class ShellFolders {
public:
    // Without a module it is the test program's own calls that are answered.
    explicit ShellFolders(HMODULE module = nullptr);

    // The folder that a CSIDL_ value now stands for, whichever user asks. It exists and starts empty.
    std::string path(int folder) const;

    // Makes every later question for this folder fail.
    void withhold(int folder);

private:
    bool answer(int folder, wchar_t* result) const;

    TempFolder m_root;
    std::atomic<uint64_t> m_withheld{0};
    std::optional<IMPORT_SWAP(SHGetSpecialFolderPathW)> m_specialFolderPath;
    std::optional<IMPORT_SWAP(SHGetFolderPathW)> m_folderPath;
};
