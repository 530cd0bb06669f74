// The processes of the machine: finding, asking, ending and starting them. Nothing is cached and
// nothing is locked.
#pragma once

#include <cstdint>

#include "libcommon/rk_list.h"
#include "libcommon/rk_string.h"

inline constexpr int RK_PROCESS_NAME_SIZE = 255;
inline constexpr uint32_t RK_NO_PID = 0xFFFFFFFF;

struct rk_process_record {
    uint32_t pid;
    char name[RK_PROCESS_NAME_SIZE];
    char path[RK_PATH_SIZE];  // Only the name, for a process that this one may not look into.
};

// Frees a list that a function below returned, and with free its elements.
void rk_process_list_free(rk_list* list);

// ---- Finding. Each call looks at every process, with the debug privilege on meanwhile and off after.

// Lists of rk_process_record. The first is never empty; both are null when no process can be seen.
rk_list* rk_get_process_list();
rk_list* rk_get_process_list_by_name(const char* name);  // Case matters.

// A text that does not fit is cut. The last one fails for a process of which only the name is known.
int rk_get_process_path(uint32_t pid, char* buf, int size, int full);
int rk_get_process_name(uint32_t pid, char* buf, int size);
int rk_get_process_full_path(uint32_t pid, char* buf, int size);

// The first process with this name or path, in any case.
int rk_find_process(const char* text, rk_process_record* out);

int rk_is_name_of_this_process(const char* name);
int rk_is_current_process_path_match(const char* path);  // Case matters.

// Switches SeDebugPrivilege for the whole process.
int set_debug_priv(int enable);

// ---- Parents and children. Windows reuses ids: a parent's may by now be another process's.

// A list of uint32_t, or null when there is no child.
rk_list* rk_get_child_pids(uint32_t pid);
// RK_NO_PID when there is no such process.
uint32_t rk_get_parent_pid(uint32_t pid);
uint32_t rk_get_current_parent_pid();
int rk_is_child_of_current_process(uint32_t pid);

// ---- Asking. A process that cannot be opened gives RK_E_NO_ENTRY, RK_E_PERMISSION or RK_E_GENERAL.

// A process that has ended still exists while anyone holds a handle to it.
int rk_proc_exists(uint32_t pid);
// RK_E_NO_ENTRY once it has ended; a Windows error, which is positive, when that cannot be told.
int rk_proc_is_running(uint32_t pid);

// RK_FAILED while the process runs. The first takes a process that no longer exists to have ended with 0.
int rk_try_get_process_exit_code(uint32_t pid, uint32_t* code, int tries, int sleep_ms);
int rk_try_get_process_exit_code_impl(uint32_t pid, uint32_t* code);

// Waits without a limit. RK_E_NO_ENTRY, and no code, for a process that had already ended.
int rk_wait_for_process(uint32_t pid, uint32_t* code);

// ---- Ending, with the exit code 1.

int rk_kill_process(uint32_t pid);
// Case matters. Succeeds whether or not any process was ended.
int rk_kill_process_by_name(const char* name);
// Children before their parent. The result is that for pid itself.
int rk_force_kill_process_tree(uint32_t pid);

// ---- Starting. Nothing waits for the new process.
//
// argv does not hold the program, and null elements are skipped. Each argument arrives as it was
// given, except that one which begins with '-' is never quoted and so splits at its blanks. A command
// line that is too long is refused. With a signer, exe is a path, not a name to search for, and must
// pass rk_file_verify.

// The new process's id, or 0.
uint32_t rk_launch_process_return_pid(const char* exe, int argc, const char* const* argv, const char* signer,
                                      int hidden);
int rk_launch_process(const char* exe, int argc, const char* const* argv, const char* signer);
// RK_E_GENERAL for a refused signature. The command line is limited to 1023 characters.
int rk_launch_process_hidden(const char* exe, int argc, const char* const* argv, const char* signer);
// Hidden. Blocks while Windows asks the user for consent.
int rk_launch_process_as_admin(const char* exe, int argc, const char* const* argv, const char* signer);

// The arguments are the words of command, as rk_split_command_line finds them: at most 255, in at most
// 2047 bytes.
int rk_launch_command(const char* exe, const char* command, const char* signer);
int rk_launch_command_hidden(const char* exe, const char* command, const char* signer);
uint32_t rk_launch_command_return_pid(const char* exe, const char* command, const char* signer);

// Opens url in a new window of the user's browser. url need not be trusted: the browser receives it as
// one argument that begins with "http://" or "https://", cut at 2083 bytes.
int rk_launch_default_browser(const char* url, uint32_t url_len);

// The command that is registered for "http" itself, whatever browser the user has chosen.
int rk_get_legacy_browser(char* buf, int size);
