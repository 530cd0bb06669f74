// Questions about the account and the machine. Unless said otherwise the answer is RK_YES or RK_NO,
// and RK_NO when Windows cannot tell.
#pragma once

#include <cstdint>

// Whether the process runs as LocalSystem. The first answers 1 or 0.
int rk_is_local_system_token();
int rk_is_local_system();

// Whether the thread's token, or else the process's, names the Administrators group at all. That is
// membership, not elevation: a group that is there only to deny access counts too.
int rk_is_admin();

int rk_get_user_name(char* buffer, uint32_t size);

struct rk_os_info {
    char name[255];  // Such as "Windows 10"; empty for a version without a name.
    char service_pack[255];
    char architecture[10];  // Of the machine, not of the process: "x86", "x64", "ia64" or "unknown".
    char extra[10];
};

// When only the version cannot be read this succeeds, with an empty name.
int rk_get_os_info(rk_os_info* info);

// These two answer 1 or 0. The first includes Itanium.
int rk_is_64bit_os();
int rk_is_x64_os();

// Switch the calling thread's file-system redirection. Both fail unless the caller holds the system
// library (load_system_lib), and in a process that is not redirected.
int rk_wow64_disable_redirection(void** oldValue);
int rk_wow64_revert_redirection(void* oldValue);

// The version is the one that Windows admits to the host's executable. Each test keeps its first answer.
int rk_is_win2000();
int rk_is_xp_or_later();
int rk_is_xp_sp_or_later();  // XP counts only with a service pack.
int rk_is_winxp_by_name();   // Includes the 64-bit edition.
// A server is none of these four.
int rk_is_vista();
int rk_is_vista_or_later();
int rk_is_win7();
int rk_is_win7_or_later();

int rk_is_fedora();
