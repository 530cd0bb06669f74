/*
 * Answers a module's shell folder calls with numbered folders below a temporary root, and refuses
 * those whose bit is set in m_withheld; both swapped calls go through answer.
 */
#include "support/shell_folders.h"

#include <stdexcept>

#include "libcommon/rk_string.h"

namespace {

int withoutFlags(int folder) {
    // CSIDL_APPDATA with CSIDL_FLAG_CREATE is 0x801a, and 0x1a without the flag, so both forms
    // lead to "folder26".
    return folder & ~CSIDL_FLAG_MASK;
}

uint64_t bitOf(int folder) {
    // Folder numbers must stay below 64, the width of the mask.
    return uint64_t{1} << withoutFlags(folder);
}

// A module imports only the calls that its own code makes.
template <typename Swap, typename Replacement>
void swapIfImported(std::optional<Swap>& swap, HMODULE module, Replacement replacement) {
    try {
        swap.emplace(replacement, module);
    } catch (const std::logic_error&) {
    }
}

}  // namespace

ShellFolders::ShellFolders(HMODULE module) {
    swapIfImported(m_specialFolderPath, module,
                   [this](HWND, wchar_t* path, int folder, BOOL) -> BOOL { return answer(folder, path); });
    swapIfImported(m_folderPath, module, [this](HWND, int folder, HANDLE, DWORD, wchar_t* path) {
        return answer(folder, path) ? S_OK : E_FAIL;
    });
    if (!m_specialFolderPath && !m_folderPath) {
        throw std::logic_error("the module asks for no shell folder");
    }
}

std::string ShellFolders::path(int folder) const {
    std::string path = m_root / ("folder" + std::to_string(withoutFlags(folder)));
    // Fails without harm when the folder exists already, so repeated questions get the same path.
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

void ShellFolders::withhold(int folder) {
    m_withheld |= bitOf(folder);
}

bool ShellFolders::answer(int folder, wchar_t* result) const {
    // The mask is tested first, so a question for a withheld folder does not create it.
    return (m_withheld & bitOf(folder)) == 0 && rk_mbs_to_wcs(result, path(folder).c_str(), MAX_PATH) != nullptr;
}
