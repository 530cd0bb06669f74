// The machine and its Windows. The account is in rk_system_account.cpp.
#include "libcommon/rk_system.h"

#include <windows.h>

#include <atomic>
#include <compare>
#include <optional>
#include <string_view>

#include "libcommon/rk_dlhandler.h"
#include "libcommon/rk_file.h"
#include "libcommon/rk_status.h"
#include "libcommon/rk_string.h"

namespace {

struct Version {
    DWORD major;
    DWORD minor;

    auto operator<=>(const Version&) const = default;
};

constexpr Version kWindows2000{5, 0};
constexpr Version kWindowsXp{5, 1};
constexpr Version kWindowsVista{6, 0};
constexpr Version kWindows7{6, 1};

struct Windows {
    OSVERSIONINFOEXW record{};

    Version version() const { return {record.dwMajorVersion, record.dwMinorVersion}; }
    bool isNt() const { return record.dwPlatformId == VER_PLATFORM_WIN32_NT; }
    bool isWorkstation() const { return record.wProductType == VER_NT_WORKSTATION; }
};

enum class Edition { Any, Win9x, Nt, Workstation, WorkstationOnX64, Server };

struct ProductName {
    DWORD major;
    std::optional<DWORD> minor;
    Edition edition;
    const char* name;
};

constexpr auto kAnyMinor = std::nullopt;
constexpr char kXpName[] = "Windows XP";

// The first row that fits gives the name.
constexpr ProductName kProductNames[] = {
    {3, kAnyMinor, Edition::Any, "Windows NT"},
    {4, 0, Edition::Win9x, "Windows 95"},
    {4, 10, Edition::Win9x, "Windows 98"},
    {4, 90, Edition::Win9x, "Windows ME"},
    {4, kAnyMinor, Edition::Nt, "Windows NT"},
    {5, 0, Edition::Any, "Windows 2000"},
    {5, 1, Edition::Any, kXpName},
    {5, 2, Edition::WorkstationOnX64, kXpName},
    {5, 2, Edition::Any, "Windows Server 2003"},
    {6, 0, Edition::Workstation, "Windows Vista"},
    {6, 2, Edition::Workstation, "Windows 8"},
    {6, 3, Edition::Workstation, "Windows 8.1"},
    {6, kAnyMinor, Edition::Workstation, "Windows 7"},
    {6, 0, Edition::Server, "Windows Server 2008"},
    {6, kAnyMinor, Edition::Server, "Windows Server 2008 R2"},
    {10, 0, Edition::Workstation, "Windows 10"},
    {10, kAnyMinor, Edition::Workstation, "Windows Unknown"},
};

std::optional<Windows> readWindows() {
    Windows windows;
    windows.record.dwOSVersionInfoSize = sizeof windows.record;
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&windows.record))) {
        return std::nullopt;
    }
    return windows;
}

std::optional<WORD> readArchitecture() {
    const UniqueLibrary kernel{rk_dl_load_system("kernel32.dll")};
    if (!kernel) {
        return std::nullopt;
    }
    for (const char* name : {"GetNativeSystemInfo", "GetSystemInfo"}) {
        if (const auto getInfo = functionCast<decltype(&GetSystemInfo)>(rk_dl_getfunc(kernel.get(), name))) {
            SYSTEM_INFO info{};
            getInfo(&info);
            return info.wProcessorArchitecture;
        }
    }
    return PROCESSOR_ARCHITECTURE_UNKNOWN;
}

const char* architectureName(WORD architecture) {
    switch (architecture) {
    case PROCESSOR_ARCHITECTURE_INTEL:
        return "x86";
    case PROCESSOR_ARCHITECTURE_IA64:
        return "ia64";
    case PROCESSOR_ARCHITECTURE_AMD64:
        return "x64";
    default:
        return "unknown";
    }
}

bool isEdition(Edition edition, const Windows& windows, WORD architecture) {
    switch (edition) {
    case Edition::Win9x:
        return windows.record.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    case Edition::Nt:
        return windows.isNt();
    case Edition::Workstation:
        return windows.isWorkstation();
    case Edition::WorkstationOnX64:
        return windows.isWorkstation() && architecture == PROCESSOR_ARCHITECTURE_AMD64;
    case Edition::Server:
        return !windows.isWorkstation();
    case Edition::Any:
        break;
    }
    return true;
}

const char* productName(const Windows& windows, WORD architecture) {
    const auto [major, minor] = windows.version();
    for (const ProductName& row : kProductNames) {
        if (row.major == major && row.minor.value_or(minor) == minor && isEdition(row.edition, windows, architecture)) {
            return row.name;
        }
    }
    return "";
}

// Every lambda is a type of its own, and so has an answer of its own here. Neither a version that
// cannot be read nor a test that gives no result is kept.
template <typename Test>
int cachedAnswer(Test test) {
    constexpr int kUnknown = -2;
    static std::atomic<int> answer{kUnknown};
    if (answer == kUnknown) {
        const auto windows = readWindows();
        const std::optional<bool> passed = windows ? std::optional<bool>{test(*windows)} : std::nullopt;
        if (!passed) {
            return RK_NO;
        }
        answer = rk_answer(*passed && windows->isNt());
    }
    return answer;
}

template <typename Argument>
int callSystemLibrary(const char* name, Argument argument) {
    const HMODULE kernel = get_system_lib();
    const auto function =
        functionCast<BOOL(WINAPI*)(Argument)>(kernel != nullptr ? rk_dl_getfunc(kernel, name) : nullptr);
    return rk_status(function != nullptr && function(argument));
}

}  // namespace

int rk_get_os_info(rk_os_info* info) {
    const auto architecture = info != nullptr ? readArchitecture() : std::nullopt;
    if (!architecture) {
        return RK_FAILED;
    }
    *info = {};
    rk_strlcpy(info->architecture, architectureName(*architecture), sizeof info->architecture);
    rk_strlcpy(info->extra, architecture == PROCESSOR_ARCHITECTURE_IA64 ? "1" : "unknown", sizeof info->extra);
    if (const auto windows = readWindows()) {
        rk_wcs_to_mbs(info->service_pack, windows->record.szCSDVersion, sizeof info->service_pack);
        rk_strlcpy(info->name, productName(*windows, *architecture), sizeof info->name);
    }
    return RK_OK;
}

int rk_is_64bit_os() {
    const auto architecture = readArchitecture();
    return architecture == PROCESSOR_ARCHITECTURE_AMD64 || architecture == PROCESSOR_ARCHITECTURE_IA64;
}

int rk_is_x64_os() {
    return readArchitecture() == PROCESSOR_ARCHITECTURE_AMD64;
}

int rk_wow64_disable_redirection(void** oldValue) {
    return oldValue != nullptr ? callSystemLibrary("Wow64DisableWow64FsRedirection", oldValue) : RK_FAILED;
}

int rk_wow64_revert_redirection(void* oldValue) {
    return callSystemLibrary("Wow64RevertWow64FsRedirection", oldValue);
}

int rk_is_win2000() {
    return cachedAnswer([](const Windows& w) { return w.version() == kWindows2000; });
}

int rk_is_xp_or_later() {
    return cachedAnswer([](const Windows& w) { return w.version() >= kWindowsXp; });
}

int rk_is_xp_sp_or_later() {
    return cachedAnswer([](const Windows& w) {
        return w.version() > kWindowsXp || (w.version() == kWindowsXp && w.record.wServicePackMajor != 0);
    });
}

int rk_is_winxp_by_name() {
    return cachedAnswer([](const Windows& w) -> std::optional<bool> {
        if (const auto architecture = readArchitecture()) {
            return std::string_view{productName(w, *architecture)} == kXpName;
        }
        return std::nullopt;
    });
}

int rk_is_vista() {
    return cachedAnswer([](const Windows& w) { return w.isWorkstation() && w.version() == kWindowsVista; });
}

int rk_is_vista_or_later() {
    return cachedAnswer([](const Windows& w) { return w.isWorkstation() && w.version() >= kWindowsVista; });
}

int rk_is_win7() {
    return cachedAnswer([](const Windows& w) { return w.isWorkstation() && w.version() == kWindows7; });
}

int rk_is_win7_or_later() {
    return cachedAnswer([](const Windows& w) { return w.isWorkstation() && w.version() >= kWindows7; });
}

int rk_is_fedora() {
    return rk_file_exists("/etc/fedora-release");
}
