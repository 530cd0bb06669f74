// Files, named by paths in the ANSI code page. A null path gives the failure value.
#pragma once

#include <windows.h>

#include <cstdint>

// The C runtime's low-level I/O, with its flags, descriptors and results.
int rk_file_open(const char* path, int flags, int mode);
int rk_file_read(int fd, void* buf, uint32_t count);
int rk_file_write(int fd, const void* buf, uint32_t count);
int rk_file_close(int fd);

// RK_YES for a directory too.
int rk_file_exists(const char* path);
// 0 on failure, as for an empty file. A file of 4 GiB or more gives the largest value.
uint32_t rk_file_get_size(const char* path);
// When the file was created and last written, in seconds since 1970; -1 on failure.
int64_t rk_file_get_ctime(const char* path);
int64_t rk_file_get_mtime(const char* path);

int rk_file_delete(const char* path);

// Copies the content over dst. Fails, and changes nothing, when both paths lead to one file.
int rk_file_copy(const char* src, const char* dst);

// Replaces dst in one step, so that a failed move leaves both files as they were.
int rk_file_move(const char* src, const char* dst);

// rk_file_move, with a pause before each further attempt. Both numbers must be 1 or more.
int rk_file_rename_with_tries(const char* src, const char* dst, int tries, int wait_ms);

using rk_file_info = BY_HANDLE_FILE_INFORMATION;

// Works on a directory too, and follows a link. Fails while the file is open for writing.
int rk_file_get_info(const char* path, rk_file_info* out);
// RK_YES when both describe the same file.
int rk_file_inodes_match(const rk_file_info* a, const rk_file_info* b);

// Asks about the path itself, not about what it leads to.
int rk_file_is_reparse_point(const char* path);
int rk_file_is_read_only(const char* path);
int rk_file_clear_read_only(const char* path);

// The file version of a program or library in the form "1.2.3.4", cut to the buffer.
int rk_file_get_version(const char* path, char* buf, uint32_t size);

// Replaces the file's access list with one that gives everyone full control.
int rk_file_grant_everyone_access(const char* path);
