#include "libcommon/rk_system.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <vector>

#include "libcommon/rk_dlhandler.h"
#include "libcommon/rk_status.h"
#include "libcommon/rk_string.h"
#include "libcommon/scoped.h"
#include "support/fake_machine.h"
#include "support/own_process.h"
#include "support/temp_folder.h"
#include "support/windows_width.h"

namespace {

// Callers of the function library compile against this layout.
static_assert(offsetof(rk_os_info, service_pack) == 255);
static_assert(offsetof(rk_os_info, architecture) == 510);
static_assert(offsetof(rk_os_info, extra) == 520);
static_assert(sizeof(rk_os_info) == 530);

struct Release {
    DWORD major = 0;  // 0 for a version that cannot be read.
    DWORD minor = 0;
    BYTE product = VER_NT_WORKSTATION;
    WORD servicePack = 0;
    DWORD platform = VER_PLATFORM_WIN32_NT;
};

class OtherWindows : public testing::Test {
protected:
    Release release;
    const IMPORT_SWAP(GetVersionExW) version{[this](OSVERSIONINFOW* basic) {
        auto* const record = reinterpret_cast<OSVERSIONINFOEXW*>(basic);
        record->dwMajorVersion = release.major;
        record->dwMinorVersion = release.minor;
        record->wProductType = release.product;
        record->wServicePackMajor = release.servicePack;
        record->dwPlatformId = release.platform;
        rk_snwprintf(record->szCSDVersion, std::size(record->szCSDVersion), L"Service Pack %d", release.servicePack);
        return release.major != 0;
    }};
};

TEST_F(OtherWindows, HasItsName) {
    const FakeArchitecture x64{PROCESSOR_ARCHITECTURE_AMD64};
    const std::pair<Release, const char*> cases[] = {
        {{3, 51}, "Windows NT"},
        {{4, 0, 0, 0, VER_PLATFORM_WIN32_WINDOWS}, "Windows 95"},
        {{4, 10, 0, 0, VER_PLATFORM_WIN32_WINDOWS}, "Windows 98"},
        {{4, 90, 0, 0, VER_PLATFORM_WIN32_WINDOWS}, "Windows ME"},
        {{4, 10}, "Windows NT"},
        {{5, 0}, "Windows 2000"},
        {{5, 1}, "Windows XP"},
        {{5, 2}, "Windows XP"},
        {{5, 2, VER_NT_SERVER}, "Windows Server 2003"},
        {{6, 0}, "Windows Vista"},
        {{6, 3}, "Windows 8.1"},
        {{6, 1}, "Windows 7"},
        {{6, 2}, "Windows 8"},
        {{6, 4}, "Windows 7"},
        {{6, 0, VER_NT_DOMAIN_CONTROLLER}, "Windows Server 2008"},
        {{6, 3, VER_NT_SERVER}, "Windows Server 2008 R2"},
        {{10, 0}, "Windows 10"},
        {{10, 1}, "Windows Unknown"},
        {{10, 0, VER_NT_SERVER}, ""},
        {{11, 0}, ""},
        {{}, ""},
    };
    for (const auto& [given, name] : cases) {
        release = given;
        rk_os_info info{};
        EXPECT_EQ(rk_get_os_info(&info), RK_OK);
        EXPECT_STREQ(info.name, name) << release.major << '.' << release.minor;
        EXPECT_STREQ(info.service_pack, release.major != 0 ? "Service Pack 0" : "");
    }
}

// Only the 64-bit edition of XP has the version of Server 2003.
TEST_F(OtherWindows, OnlyOn32BitsIs52Server2003ForAWorkstation) {
    const std::pair<WORD, const char*> cases[] = {
        {PROCESSOR_ARCHITECTURE_INTEL, "Windows Server 2003"},
        {PROCESSOR_ARCHITECTURE_IA64, "Windows Server 2003"},
        {PROCESSOR_ARCHITECTURE_AMD64, "Windows XP"},
    };
    release = {5, 2};
    for (const auto& [architecture, name] : cases) {
        const FakeArchitecture machine{architecture};
        rk_os_info info{};
        EXPECT_EQ(rk_get_os_info(&info), RK_OK);
        EXPECT_STREQ(info.name, name) << architecture;
    }
}

// An answer is kept for the life of the process, so each release needs a process of its own.
class VersionTests : public OtherWindows, public testing::WithParamInterface<int> {
protected:
    static std::string passed() {
        const std::pair<int (*)(), const char*> tests[] = {
            {rk_is_win2000, "2000 "},     {rk_is_xp_or_later, "xp+ "},  {rk_is_xp_sp_or_later, "xpsp+ "},
            {rk_is_winxp_by_name, "xp "}, {rk_is_vista, "vista "},      {rk_is_vista_or_later, "vista+ "},
            {rk_is_win7, "7 "},           {rk_is_win7_or_later, "7+ "},
        };
        std::string names;
        for (const auto& [test, name] : tests) {
            names += test() == RK_YES ? name : "";
        }
        return names;
    }
};

const std::pair<Release, const char*> kPassedBy[] = {
    {{5, 0}, "2000 "},
    {{5, 1}, "xp+ xp "},
    {{5, 1, VER_NT_WORKSTATION, 2}, "xp+ xpsp+ xp "},
    {{5, 1, VER_NT_WORKSTATION, 2, VER_PLATFORM_WIN32_WINDOWS}, ""},
    {{5, 2, VER_NT_SERVER}, "xp+ xpsp+ "},
    {{6, 0}, "xp+ xpsp+ vista vista+ "},
    {{6, 1}, "xp+ xpsp+ vista+ 7 7+ "},
    {{6, 1, VER_NT_SERVER}, "xp+ xpsp+ "},
    {{10, 0}, "xp+ xpsp+ vista+ 7+ "},
};

TEST_P(VersionTests, KeepTheirFirstRealAnswer) {
    if (ranInAProcessOfItsOwn()) {
        return;
    }
    EXPECT_EQ(passed(), "");
    const auto& [given, names] = kPassedBy[GetParam()];
    release = given;
    {
        // A name that cannot be told without the architecture is no answer to keep.
        const IMPORT_SWAP(GetSystemDirectoryW) noSystemDirectory{[](auto...) { return 0; }};
        EXPECT_EQ(rk_is_winxp_by_name(), RK_NO);
    }
    EXPECT_EQ(passed(), names);
    release = {4, 0};
    EXPECT_EQ(passed(), names);
}

INSTANTIATE_TEST_SUITE_P(Releases, VersionTests, testing::Range<int>(0, std::size(kPassedBy)));

TEST(System, TheArchitectureIsTheMachines) {
    const struct {
        WORD code;
        const char *name, *extra;
        int is64Bit, isX64;
    } cases[] = {{0, "x86", "unknown", 0, 0},
                 {6, "ia64", "1", 1, 0},
                 {9, "x64", "unknown", 1, 1},
                 {12, "unknown", "unknown", 0, 0}};
    for (const auto& [code, name, extra, is64Bit, isX64] : cases) {
        const FakeArchitecture machine{code};
        rk_os_info info{};
        EXPECT_EQ(rk_get_os_info(&info), RK_OK);
        EXPECT_STREQ(info.architecture, name);
        EXPECT_STREQ(info.extra, extra);
        EXPECT_EQ(rk_is_64bit_os(), is64Bit);
        EXPECT_EQ(rk_is_x64_os(), isX64);
    }

    const IMPORT_SWAP(GetSystemDirectoryW) noSystemDirectory{[](auto...) { return 0; }};
    rk_os_info info{};
    EXPECT_EQ(rk_get_os_info(&info), RK_FAILED);
    EXPECT_EQ(rk_get_os_info(nullptr), RK_FAILED);
    EXPECT_EQ(rk_is_64bit_os(), 0);
}

TEST(System, IsFedoraOnlyWhereItsReleaseFileIs) {
    std::vector<std::wstring> asked;
    bool found = false;
    const IMPORT_SWAP(_wstat64) status{[&](const wchar_t* path, struct _stat64* out) {
        asked.emplace_back(path);
        *out = {};
        return found ? 0 : (errno = ENOENT, -1);
    }};
    EXPECT_EQ(rk_is_fedora(), RK_NO);
    found = true;
    EXPECT_EQ(rk_is_fedora(), RK_YES);
    EXPECT_THAT(asked, testing::ElementsAre(L"/etc/fedora-release", L"/etc/fedora-release"));
}

TEST(System, TheArchitectureIsThatOfTheWindowsItRunsOn) {
    rk_os_info info{};
    ASSERT_EQ(rk_get_os_info(&info), RK_OK);
    EXPECT_STREQ(info.architecture, windowsIs64Bit() ? "x64" : "x86");
    EXPECT_EQ(rk_is_64bit_os(), windowsIs64Bit());
    EXPECT_EQ(rk_is_x64_os(), windowsIs64Bit());
}

int g_redirection = 0;

BOOL WINAPI disableRedirection(void** oldValue) {
    *oldValue = &g_redirection;
    return TRUE;
}

BOOL WINAPI revertRedirection(void* oldValue) {
    return oldValue == &g_redirection;
}

TEST(System, RedirectionIsSwitchedOnlyWhileTheSystemLibraryIsHeld) {
    const FakeExport disable{"Wow64DisableWow64FsRedirection", disableRedirection};
    void* oldValue = nullptr;
    EXPECT_EQ(rk_wow64_disable_redirection(&oldValue), RK_FAILED);

    ASSERT_EQ(load_system_lib(), RK_OK);
    const ScopeExit release{free_system_lib};
    EXPECT_EQ(rk_wow64_disable_redirection(nullptr), RK_FAILED);
    EXPECT_EQ(rk_wow64_disable_redirection(&oldValue), RK_OK);
    EXPECT_EQ(oldValue, &g_redirection);
}

// On 64-bit Windows the system folder that a 32-bit program names is its 32-bit twin, unless the
// program has switched that off for its thread.
TEST(System, OnlyAProgramUnderWow64CanReachThe64BitSystemFolder) {
    ASSERT_EQ(load_system_lib(), RK_OK);
    const ScopeExit release{free_system_lib};
    void* oldValue = nullptr;
    if (!runsUnderWow64()) {
        EXPECT_EQ(rk_wow64_disable_redirection(&oldValue), RK_FAILED);
        return;
    }
    char folder[MAX_PATH];
    ASSERT_NE(GetSystemWow64DirectoryA(folder, sizeof folder), 0u);
    const std::string name = "\\vtz-redirected-" + std::to_string(GetCurrentProcessId());
    writeFile(folder + name, "");
    const ScopeExit remove{[&] { DeleteFileA((folder + name).c_str()); }};
    ASSERT_NE(GetSystemDirectoryA(folder, sizeof folder), 0u);
    const std::string named = folder + name;
    EXPECT_TRUE(pathExists(named));

    ASSERT_EQ(rk_wow64_disable_redirection(&oldValue), RK_OK);
    const bool seenWhileOff = pathExists(named);
    EXPECT_EQ(rk_wow64_revert_redirection(oldValue), RK_OK);
    EXPECT_FALSE(seenWhileOff);
    EXPECT_TRUE(pathExists(named));
}

TEST(System, RevertingRedirectionReportsWindowsAnswer) {
    const FakeExport revert{"Wow64RevertWow64FsRedirection", revertRedirection};
    ASSERT_EQ(load_system_lib(), RK_OK);
    const ScopeExit release{free_system_lib};
    EXPECT_EQ(rk_wow64_revert_redirection(&g_redirection), RK_OK);
    EXPECT_EQ(rk_wow64_revert_redirection(nullptr), RK_FAILED);
}

TEST(Account, IsLocalSystemOnlyWithThatSid) {
    EXPECT_EQ(rk_is_local_system(), RK_NO);
    const FakeLocalSystem system;
    EXPECT_EQ(rk_is_local_system_token(), 1);
    EXPECT_EQ(rk_is_local_system(), RK_YES);
}

// Changes the groups that Windows reports for a token.
class EditedGroups {
public:
    explicit EditedGroups(std::function<void(TOKEN_GROUPS&)> edit)
        : m_swap{[edit](HANDLE token, TOKEN_INFORMATION_CLASS kind, void* block, DWORD size, DWORD* needed) {
              const BOOL result = IMPORT_SWAP(GetTokenInformation)::real(token, kind, block, size, needed);
              if (result && kind == TokenGroups) {
                  edit(*static_cast<TOKEN_GROUPS*>(block));
              }
              return result;
          }} {}

private:
    IMPORT_SWAP(GetTokenInformation) m_swap;
};

// Whether the process's token holds the Administrators group in any form: enabled, as for Wine's user and anyone
// who runs the tests elevated, or for deny only, as for an administrator who has not been elevated. rk_is_admin
// counts either. The tests of the groups need the group: for a token without it every answer would be "no",
// whatever the code did.
bool holdsAdministratorsGroup() {
    HANDLE opened = nullptr;
    const UniqueHandle token{OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened) ? opened : nullptr};
    DWORD size = 0;
    (void)GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &size);
    std::vector<BYTE> block(size);
    if (!token || size == 0 || !GetTokenInformation(token.get(), TokenGroups, block.data(), size, &size)) {
        return false;
    }
    const auto* const list = reinterpret_cast<const TOKEN_GROUPS*>(block.data());
    return std::any_of(list->Groups, list->Groups + list->GroupCount, [](const SID_AND_ATTRIBUTES& group) {
        return IsWellKnownSid(group.Sid, WinBuiltinAdministratorsSid);
    });
}

constexpr char kNoAdministrators[] =
    "the process's token holds the Administrators group in no form, neither enabled nor for deny only";

TEST(Account, IsAdminWhenAnyGroupIsTheAdministrators) {
    if (!holdsAdministratorsGroup()) {
        GTEST_SKIP() << kNoAdministrators;
    }
    EXPECT_EQ(rk_is_admin(), RK_YES);
    {
        // As in the filtered token of an administrator who has not been elevated.
        const EditedGroups denyOnly{[](TOKEN_GROUPS& list) {
            std::for_each_n(list.Groups, list.GroupCount,
                            [](SID_AND_ATTRIBUTES& group) { group.Attributes = SE_GROUP_USE_FOR_DENY_ONLY; });
        }};
        EXPECT_EQ(rk_is_admin(), RK_YES);
    }
    {
        const IMPORT_SWAP(OpenThreadToken) denied{[](auto...) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }};
        EXPECT_EQ(rk_is_admin(), RK_NO);
    }
    {
        // Whatever a read that failed may have left in the block is not taken for the groups.
        const IMPORT_SWAP(GetTokenInformation) unreadable{[](HANDLE token, auto kind, void* block, auto... rest) {
            const BOOL read = IMPORT_SWAP(GetTokenInformation)::real(token, kind, block, rest...);
            return block == nullptr ? read : (SetLastError(ERROR_ACCESS_DENIED), FALSE);
        }};
        EXPECT_EQ(rk_is_admin(), RK_NO);
    }
    const EditedGroups onlyEveryone{[](TOKEN_GROUPS& list) { list.GroupCount = 1; }};
    EXPECT_EQ(rk_is_admin(), RK_NO);
}

// Every token's user is LocalSystem and its first group the Administrators, told as Windows tells them: a
// length without a block is refused, since Windows takes a null block only with a length of 0 and probes a
// block for the length that it is given. Wine looks at neither.
TEST(Account, TheSizeOfTheUserAndTheGroupsIsAskedWithoutABlockAndWithoutALength) {
    SID system{SID_REVISION, 1, {SECURITY_NT_AUTHORITY}, {SECURITY_LOCAL_SYSTEM_RID}};
    BYTE administratorsSid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof administratorsSid;
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administratorsSid, &sidSize));
    const IMPORT_SWAP(GetTokenInformation)
        documented{[&](HANDLE token, TOKEN_INFORMATION_CLASS kind, void* block, DWORD size, DWORD* needed) {
            if (block == nullptr && size != 0) {
                SetLastError(ERROR_NOACCESS);
                return FALSE;
            }
            const BOOL result = IMPORT_SWAP(GetTokenInformation)::real(token, kind, block, size, needed);
            if (result && kind == TokenUser) {
                static_cast<TOKEN_USER*>(block)->User.Sid = &system;
            }
            if (result && kind == TokenGroups && static_cast<TOKEN_GROUPS*>(block)->GroupCount > 0) {
                static_cast<TOKEN_GROUPS*>(block)->Groups[0].Sid = administratorsSid;
            }
            return result;
        }};
    EXPECT_EQ(rk_is_local_system(), RK_YES);
    EXPECT_EQ(rk_is_admin(), RK_YES);
}

TEST(Account, AThreadThatActsForAUserHasThatUsersGroups) {
    if (!holdsAdministratorsGroup()) {
        GTEST_SKIP() << kNoAdministrators;
    }
    HANDLE threadToken = nullptr;
    const IMPORT_SWAP(OpenThreadToken) impersonating{[&](HANDLE, DWORD access, BOOL, HANDLE* token) {
        const BOOL opened = OpenProcessToken(GetCurrentProcess(), access, token);
        threadToken = *token;
        return opened;
    }};
    // The user for whom the thread acts is no administrator, though the process's user is.
    const IMPORT_SWAP(GetTokenInformation)
        groups{[&](HANDLE token, TOKEN_INFORMATION_CLASS kind, void* block, DWORD size, DWORD* needed) {
            const BOOL result = IMPORT_SWAP(GetTokenInformation)::real(token, kind, block, size, needed);
            if (result && kind == TokenGroups && token == threadToken) {
                static_cast<TOKEN_GROUPS*>(block)->GroupCount = 1;
            }
            return result;
        }};
    EXPECT_EQ(rk_is_admin(), RK_NO);
    EXPECT_NE(threadToken, nullptr);
}

TEST(Account, HasAName) {
    char name[256];
    ASSERT_EQ(rk_get_user_name(name, sizeof name), RK_OK);
    EXPECT_STREQ(name, getenv("USERNAME"));
    EXPECT_EQ(rk_get_user_name(name, 1), RK_FAILED);
    EXPECT_EQ(rk_get_user_name(nullptr, sizeof name), RK_FAILED);
}

}  // namespace
