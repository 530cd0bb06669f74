// Clocks, sleeping and time texts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>

inline constexpr int RK_MS_PER_SECOND = 1000;

// Milliseconds since 1970-01-01 00:00:00 UTC; 0 on failure.
uint64_t rk_time_now_ms();
int32_t rk_time_now_seconds();

// Rounds half up. A time before 1970 gives 0 or 1.
void rk_filetime_to_unix_ms(const FILETIME* time, uint64_t* milliseconds);

// GetTickCount without its wrap, provided that it is called at least once in 49.7 days.
uint64_t rk_tick_count64();

// All three fail for a duration below 1.
int rk_sleep(int milliseconds);
int rk_sleep_seconds(int seconds);
// Returns the seconds asked for less those that passed: normally 0.
int rk_sleep_seconds_measured(int seconds);

int rk_localtime(const __time64_t* time, tm* out);

// Local time in the form "Fri Dec 18 21:30:55.123 2026". length may be null.
int rk_format_log_time(uint64_t milliseconds, char* buffer, uint32_t size, uint32_t* length);

// Each of these two returns one process-wide buffer, which its next call on any thread overwrites.
// On failure the first gives "" and the second null.
const char* rk_ctime(int32_t seconds);
const char* rk_strftime_local(int32_t seconds, uint32_t ignored, const char* format);
