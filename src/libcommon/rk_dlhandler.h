// Loading libraries. The loaders return null on failure; a module is released with rk_dl_free.
#pragma once

#include <windows.h>

#include "libcommon/scoped.h"

// With a signer the path must be absolute and the file must pass rk_file_verify; it cannot change
// between that check and the load. Without one (null or empty) a relative path is looked for in
// Windows' search order.
HMODULE rk_dl_load(const char* path, const char* signer);

// The library's own imports are looked for beside it. The path must be absolute even without a signer.
HMODULE rk_dl_load_alt(const char* path, const char* signer);

// Takes the current directory out of the whole process's search order while it loads, and then puts
// the default order back. It uses the system library, below.
HMODULE rk_dl_load_no_signature(const char* path);

// A library of Windows itself, by its file name: from the system directory and from nowhere else.
HMODULE rk_dl_load_system(const char* name);

// Windows has no global namespace of symbols, so this always fails.
HMODULE rk_dl_load_global(const char* path);

// functionCast gives the address its type.
void* rk_dl_getfunc(HMODULE module, const char* name);

// 0 when the module was freed, else 1.
int rk_dl_free(HMODULE module);

using UniqueLibrary = UniqueResource<HMODULE, rk_dl_free>;

// The system library: one kernel32.dll that is held for the whole process, and null while it is not.
// Nothing guards it, so these three must not run at the same time as each other.
int load_system_lib();
void free_system_lib();
HMODULE get_system_lib();
