#include "libcommon/rk_time.h"

#include <algorithm>
#include <cstring>

#include "libcommon/rk_status.h"
#include "libcommon/rk_string.h"
#include "libcommon/scoped.h"

namespace {

constexpr uint64_t kUnixEpochInTicks = 116444736000000000;
constexpr uint64_t kTicksPerMillisecond = 10000;

DWORD toWaitTime(int seconds) {
    return static_cast<DWORD>(std::min<int64_t>(int64_t{seconds} * RK_MS_PER_SECOND, INFINITE - 1));
}

}  // namespace

uint64_t rk_time_now_ms() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    FILETIME ticks;
    uint64_t milliseconds = 0;
    if (SystemTimeToFileTime(&now, &ticks)) {
        rk_filetime_to_unix_ms(&ticks, &milliseconds);
    }
    return milliseconds;
}

int32_t rk_time_now_seconds() {
    return static_cast<int32_t>(_time64(nullptr));
}

void rk_filetime_to_unix_ms(const FILETIME* time, uint64_t* milliseconds) {
    if (time == nullptr || milliseconds == nullptr) {
        return;
    }
    const uint64_t ticks = ULARGE_INTEGER{{time->dwLowDateTime, time->dwHighDateTime}}.QuadPart;
    const uint64_t sinceEpoch = ticks - kUnixEpochInTicks;
    const bool roundUp = sinceEpoch % kTicksPerMillisecond >= kTicksPerMillisecond / 2;
    *milliseconds = (ticks >= kUnixEpochInTicks ? sinceEpoch / kTicksPerMillisecond : 0) + (roundUp ? 1 : 0);
}

uint64_t rk_tick_count64() {
    static SRWLOCK lock = SRWLOCK_INIT;
    static uint64_t last = 0;
    const ScopedSlimLock held{lock};
    // The 32-bit difference is the time that has passed, also across a wrap.
    last += static_cast<uint32_t>(GetTickCount() - last);
    return last;
}

int rk_sleep(int milliseconds) {
    if (milliseconds < 1) {
        return RK_FAILED;
    }
    Sleep(milliseconds);
    return RK_OK;
}

int rk_sleep_seconds(int seconds) {
    if (seconds < 1) {
        return RK_FAILED;
    }
    Sleep(toWaitTime(seconds));
    return RK_OK;
}

int rk_sleep_seconds_measured(int seconds) {
    if (seconds < 1) {
        return RK_FAILED;
    }
    const uint64_t start = rk_time_now_ms();
    SleepEx(toWaitTime(seconds), FALSE);
    const auto passed = static_cast<int64_t>(rk_time_now_ms() - start);
    const bool roundUp = passed % RK_MS_PER_SECOND > RK_MS_PER_SECOND / 2;
    return static_cast<int>(seconds - passed / RK_MS_PER_SECOND - (roundUp ? 1 : 0));
}

int rk_localtime(const __time64_t* time, tm* out) {
    // The runtime's buffer belongs to the calling thread.
    const tm* const local = time != nullptr && out != nullptr && *time >= 0 ? _localtime64(time) : nullptr;
    if (local == nullptr) {
        return RK_FAILED;
    }
    *out = *local;
    return RK_OK;
}

int rk_format_log_time(uint64_t milliseconds, char* buffer, uint32_t size, uint32_t* length) {
    const auto seconds = static_cast<__time64_t>(milliseconds / RK_MS_PER_SECOND);
    tm local{};
    // Room for the longer names of other locales; the whole text is cut to as much.
    char dayAndTime[sizeof "Fri Dec 18 21:30:55.123 2026"];
    char year[sizeof "2026"];
    if (buffer == nullptr || size == 0 || rk_localtime(&seconds, &local) != RK_OK ||
        strftime(dayAndTime, sizeof dayAndTime, "%a %b %d %H:%M:%S", &local) == 0 ||
        strftime(year, sizeof year, "%Y", &local) == 0) {
        return RK_FAILED;
    }
    char text[sizeof dayAndTime];
    rk_snprintf(text, sizeof text, "%s.%03u %s", dayAndTime, static_cast<unsigned>(milliseconds % RK_MS_PER_SECOND),
                year);
    rk_strlcpy(buffer, text, size);
    if (length != nullptr) {
        *length = static_cast<uint32_t>(std::strlen(buffer));
    }
    return RK_OK;
}

const char* rk_ctime(int32_t seconds) {
    static char text[sizeof "Fri Dec 18 21:30:55 2026"];
    const __time64_t time = seconds;
    const char* const line = time >= 0 ? _ctime64(&time) : nullptr;
    rk_strlcpy(text, line != nullptr ? line : "", sizeof text);
    return text;
}

const char* rk_strftime_local(int32_t seconds, uint32_t /*ignored*/, const char* format) {
    static char text[128];
    const __time64_t time = seconds;
    tm local{};
    if (format == nullptr || rk_localtime(&time, &local) != RK_OK || strftime(text, sizeof text, format, &local) == 0) {
        return nullptr;
    }
    return text;
}
