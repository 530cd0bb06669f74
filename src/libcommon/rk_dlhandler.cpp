#include "libcommon/rk_dlhandler.h"

#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "libcommon/ansi_text.h"
#include "libcommon/rk_log.h"
#include "libcommon/rk_path.h"
#include "libcommon/rk_status.h"
#include "libcommon/verified_program.h"

RK_LOG_SOURCE("rk_dlhandler");

namespace {

HMODULE g_systemLibrary = nullptr;

bool isAbsolute(const char* function, const char* path) {
    if (!rk_path_is_absolute(path)) {
        RK_LOG_AS(function, RK_ERROR, "path not absolute, file signature not checked (%s)", path);
        return false;
    }
    return true;
}

// A file that passed its check but could not be held has said so itself.
bool isAccepted(const char* function, const char* path, const VerifiedProgram& library) {
    if (library.signatureRefused()) {
        RK_LOG_AS(function, RK_ERROR, "file signature invalid, not loading library (%s).", path);
    }
    return static_cast<bool>(library);
}

// Windows adds ".dll" to a name without a dot, and would so load another file than the verified one.
std::wstring loaderPath(const char* path, const char* signer) {
    std::wstring wide = ansiToWide(path);
    if (rk_str_is_set(signer) && wide.find(L'.', wide.find_last_of(L"\\/")) == std::wstring::npos) {
        wide += L'.';
    }
    return wide;
}

void logLoadFailure(const char* function, const char* path) {
    RK_LOG_AS(function, RK_WARN, "unable to load (%s): %u", path, static_cast<unsigned>(GetLastError()));
}

}  // namespace

HMODULE rk_dl_load(const char* path, const char* signer) {
    if (path == nullptr) {
        RK_LOG(RK_ERROR, "invalid input");
        return nullptr;
    }
    // Held from its check until it is loaded, so that what is loaded is what was verified.
    std::optional<VerifiedProgram> library;
    if (rk_str_is_set(signer) &&
        (!isAbsolute(__func__, path) || !isAccepted(__func__, path, library.emplace(path, signer)))) {
        return nullptr;
    }
    const std::wstring file = loaderPath(path, signer);
    const HMODULE module = LoadLibraryW(file.c_str());
    if (module == nullptr) {
        logLoadFailure(__func__, path);
        return nullptr;
    }
    RK_LOG(RK_TRACE, "file signature verified and library (%s) loaded", path);
    return module;
}

HMODULE rk_dl_load_alt(const char* path, const char* signer) {
    if (path == nullptr) {
        RK_LOG(RK_ERROR, "invalid input (%s)\n", "(null)");
        return nullptr;
    }
    const VerifiedProgram library{path, signer};
    if (!isAccepted(__func__, path, library) || !isAbsolute(__func__, path)) {
        return nullptr;
    }
    const std::wstring file = loaderPath(path, signer);
    const HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        logLoadFailure(__func__, path);
        return nullptr;
    }
    RK_LOG(RK_DEBUG, "library (%s) loaded", path);
    return module;
}

HMODULE rk_dl_load_no_signature(const char* path) {
    if (!rk_str_is_set(path)) {
        RK_LOG(RK_ERROR, "invalid input");
        return nullptr;
    }
    const ScopeExit release{free_system_lib};
    const auto setDllDirectory = functionCast<decltype(&SetDllDirectoryW)>(
        load_system_lib() == RK_OK ? rk_dl_getfunc(g_systemLibrary, "SetDllDirectoryW") : nullptr);

    if (setDllDirectory != nullptr && !setDllDirectory(L"")) {
        RK_LOG(RK_DEBUG, "Could not remove CWD from Search path.");
    }
    const HMODULE module = LoadLibraryW(ansiToWide(path).c_str());
    if (module != nullptr) {
        RK_LOG(RK_DEBUG, "%s has been loaded successfully with no signature verification", path);
    }
    if (setDllDirectory != nullptr && !setDllDirectory(nullptr)) {
        RK_LOG(RK_DEBUG, "Could not restore default search path.");
    }
    return module;
}

HMODULE rk_dl_load_system(const char* name) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, std::size(folder));
    if (name == nullptr || length == 0 || length >= std::size(folder)) {
        return nullptr;
    }
    return rk_dl_load((wideToAnsi(folder) + '\\' + name).c_str(), nullptr);
}

HMODULE rk_dl_load_global(const char*) {
    RK_LOG(RK_ERROR, "unsupported call on this platform");
    return nullptr;
}

void* rk_dl_getfunc(HMODULE module, const char* name) {
    const FARPROC address = GetProcAddress(module, name);
    if (address == nullptr) {
        RK_LOG(RK_WARN, "unable to get symbol %s: %u", name, static_cast<unsigned>(GetLastError()));
    }
    return reinterpret_cast<void*>(address);
}

int rk_dl_free(HMODULE module) {
    return FreeLibrary(module) ? 0 : 1;
}

int load_system_lib() {
    free_system_lib();
    g_systemLibrary = rk_dl_load_system("kernel32.dll");
    if (g_systemLibrary == nullptr) {
        RK_LOG(RK_ERROR, "Failed to initialize kernel32.dll");
        return RK_FAILED;
    }
    return RK_OK;
}

void free_system_lib() {
    if (g_systemLibrary != nullptr) {
        rk_dl_free(std::exchange(g_systemLibrary, nullptr));
    }
}

HMODULE get_system_lib() {
    return g_systemLibrary;
}
