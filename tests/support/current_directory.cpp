#include "support/current_directory.h"

#include <windows.h>

#include "support/temp_folder.h"

CurrentDirectoryKeeper::CurrentDirectoryKeeper() : m_path(kLongestWidePath, L'\0') {
    m_path.resize(GetCurrentDirectoryW(static_cast<DWORD>(m_path.size()), m_path.data()));
}

CurrentDirectoryKeeper::~CurrentDirectoryKeeper() {
    SetCurrentDirectoryW(m_path.c_str());
}
