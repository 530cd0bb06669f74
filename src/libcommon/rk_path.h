// Where an application of the product family keeps its files, the system's folders, and the parts of
// a path. Paths are in the ANSI code page and the separator is the backslash.
//
// A function that fills a destination fails for a null one or a size below 1. Unless it says otherwise
// it cuts a result that does not fit, and succeeds.
#pragma once

#include <cstdint>

// The folder that holds the folders of all the maker's products.
inline constexpr char RK_VENDOR_DIR[] = "Tarvo";

// Where the application's home is. Any other value is kept, and works like the last.
inline constexpr int RK_LOCATION_USER = 1;         // The user base: <local application data>\Tarvo\<name>.
inline constexpr int RK_LOCATION_PREDEPLOYED = 2;  // The program base, which must exist: <program files>\Tarvo\<name>.
inline constexpr int RK_LOCATION_PROGRAM = 3;      // The program base, whether or not it exists.

// The application tree. Until rk_path_init the name and both bases are empty and the location is
// RK_LOCATION_USER. No lock guards them: set them before another thread asks for a path.

// Stores the name and builds both bases, which stay even when rk_path_set_location then fails.
int rk_path_init(const char* appName, int location);
// A base whose system folder cannot be had stays as it was. Always succeeds.
int rk_path_build_bases();
// Moves the user base to that of another name and creates its tree. The stored name stays.
int rk_path_set_home_path(const char* appName);

// Creates the tree of the user base, whatever the location. A failure keeps the old location.
int rk_path_set_location(int location);
int rk_path_get_location();
bool rk_path_location_is_3();

// Not 0 when the application runs agentless.
uint8_t rk_path_get_flag();
void rk_path_set_flag(uint8_t agentless);

// Whether the application is "Tarvo Pellwick". The first call's answer holds for good.
bool rk_path_app_is_pellwick();

// Creates one directory, unless it is there.
int create_path(const char* path);
// Creates root with "lib", "bin" and "log" below it.
int path_tree_init(const char* root);

// A home is a base with a closing backslash. All of these fail when the home itself does not fit.
int rk_path_get_home(char* destination, int size);
int rk_path_get_user_home(char* destination, int size);
int rk_path_get_program_home(char* destination, int size);
int rk_path_get_bin(char* destination, int size);
int rk_path_get_lib(char* destination, int size);
int rk_path_get_l10n(char* destination, int size);
int rk_path_get_log(char* destination, int size);  // Always below the user base.
int rk_path_get_bin_file(char* destination, const char* name, int size);
int rk_path_get_lib_file(char* destination, const char* name, int size);
int rk_path_get_log_file(char* destination, const char* name, int size);

// RK_YES when the program base is set and occurs anywhere in path. That is no test of trust.
int rk_path_is_under_program_base(const char* path);

// The system's folders.

int rk_path_get_common_appdata(char* destination, int size);
// These three create a missing folder. The first falls back on the second.
int rk_path_get_local_appdata(char* destination, int size);
int rk_path_get_appdata(char* destination, int size);
int rk_path_get_program_files(char* destination, int size);

// The directory of the process's executable, which for a plug-in is its host's.
int rk_path_get_wayagent_current(char* destination, int size);
int rk_path_get_current_dir(char* destination, int size);
int rk_path_set_current_dir(const char* path);
// With a closing backslash.
int rk_path_get_temp_dir(char* destination, int size);
// Creates an empty file with a name of its own, which the caller deletes. Fails, and leaves no file,
// when the whole name does not fit or has no form in the ANSI code page.
int rk_path_get_temp_file(char* destination, int size);

// The parts of a path. The destination may be the path itself.

// Without a name, the directory alone.
int rk_path_join(char* destination, int size, const char* directory, const char* name);
// What comes before the last backslash. Fails when there is none, or when that does not fit.
int rk_path_get_dir(const char* path, char* destination, int size);
// What comes after the last backslash, or the whole path.
int rk_path_get_file(const char* path, char* destination, int size);
// "B" for C:\A\B\f.txt. The destination needs room for the whole directory.
int rk_path_get_parent_name(const char* path, char* destination, int size);
// 1 for a path that starts at the root of a drive and has no ".." anywhere, else 0.
int rk_path_is_absolute(const char* path);

// These have a meaning on other platforms only, and do nothing here.

bool rk_path_make_absolute(const char* path, char* destination, int size);  // Always false.
int rk_path_get_bundle_dir(char* destination, int size);                    // Always fails.
int rk_path_set_tree_owner();
int rk_path_set_tree_mode();
int rk_path_set_library_search();
