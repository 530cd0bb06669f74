// The folder of automatic diagnostics bundles: counting them, deleting the oldest, and the time stamp
// in their names. The folder is GetUserDataDir's. Nothing is locked: two collections at once would
// count and delete without knowing of each other.
#pragma once

#include <cstdint>
#include <ctime>
#include <regex>
#include <string>

// A name that matches this in whole is a bundle, whether file or directory: AutoVESKBundle.zip and
// AutoVESKBundle_1219_1153.zip are, AutoVESKBundle_1219_1153.ZIP is not.
extern const std::regex VeskBundleNamePattern;

// What GetTimeStamp gives.
enum class TimeStampMode : int32_t {
    Text = 0,    // asctime's text of the local time; any mode but Bundle.
    Bundle = 1,  // "_MMDD_hhmm": no year and no second, so bundles of one minute share a name.
};

// The folder, without a closing backslash.
std::string GetVeskBundleFolder();

// RK_OK with the number of bundles, or RK_E_GENERAL when the folder cannot be read.
int32_t GetExistingVeskCount(int32_t* count);

// Deletes the bundle created first; of two with the same time, the one listed first. One whose time
// cannot be read counts as the oldest. RK_E_GENERAL when the folder cannot be read, holds no bundle,
// or the deletion fails.
int32_t RemoveOldestBundle();

std::string GetTimeStamp(int32_t mode);

// RK_E_INVALID_PARAMETER for a null out.
int32_t GetCurrentLocalTime(tm* out);
