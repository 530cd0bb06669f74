#include "support/program_folder.h"

#include "libcommon/rk_string.h"
#include "libcommon/scoped.h"

namespace {

std::string g_program;

BOOL WINAPI queryImageName(HANDLE, DWORD, char* path, DWORD* size) {
    *size = static_cast<DWORD>(rk_strlcpy(path, g_program.c_str(), *size));
    return TRUE;
}

// The process list looks this function up at run time, so there is no import of its own to swap.
FARPROC findFunction(HMODULE library, const char* name) {
    const bool wanted = !IS_INTRESOURCE(name) && std::string_view{name} == "QueryFullProcessImageNameA";
    return wanted ? functionCast<FARPROC>(&queryImageName) : IMPORT_SWAP(GetProcAddress)::real(library, name);
}

}  // namespace

ProgramFolder::ProgramFolder(const TempFolder& folder, HMODULE module) : m_getProcAddress{findFunction, module} {
    g_program = folder / "host.exe";
}
