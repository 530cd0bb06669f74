// Directories and whole trees, named by paths in the ANSI code page. A null or empty path fails.
#pragma once

#include <cstdint>

#include "libcommon/rk_file.h"
#include "libcommon/rk_string.h"

struct rk_dir_find;

// A listing in progress. It belongs to one thread at a time.
struct rk_dir_handle {
    char path[RK_PATH_SIZE];  // The directory, as given.
    char name[RK_PATH_SIZE];  // The current entry, which may be "." or "..".
    rk_dir_find* find;        // Null while closed.
};

// Opening makes the first entry the current one; reading fails after the last. A handle whose opening
// failed needs no closing.
int rk_directory_open(const char* path, rk_dir_handle* handle);
int rk_directory_read(rk_dir_handle* handle);
int rk_directory_close(rk_dir_handle* handle);

int rk_directory_entry_is_dir(const rk_dir_handle* handle);
int rk_directory_entry_is_reparse_point(const rk_dir_handle* handle);

int rk_directory_exists(const char* path);

// One level; fails when the directory is already there.
int rk_directory_create(const char* path);
// With its missing parents; succeeds when the directory is already there.
int rk_directory_create_all(const char* path);

// Only an empty directory.
int rk_directory_remove(const char* path);
int rk_directory_rename(const char* oldPath, const char* newPath);

// Copies what is in src into dst, which is created when missing. Links are followed. A dst that lies
// within src, by its name or through a link, is refused before anything is made. The first failure
// ends the copy, and so does meeting a link loop; what was copied until then stays.
int rk_directory_copy(const char* src, const char* dst);

// Removes a link to a directory, never what it leads to. A file that cannot be deleted ends the work
// in its directory, and the tree stays partly removed.
int rk_directory_remove_all(const char* path);

// RK_YES when the directory that info describes lies below dir, whose own depth is depth. Links are
// not followed, no directory deeper than max_depth is listed, and in each the search gives up after
// max_dirs subdirectories.
int rk_directory_do_dirs_match(const rk_file_info* info, const char* dir, uint32_t depth, uint32_t max_depth,
                               uint32_t max_dirs);
int rk_directory_is_sub_dir(const char* dir, const char* root, uint32_t max_depth, uint32_t max_dirs);
