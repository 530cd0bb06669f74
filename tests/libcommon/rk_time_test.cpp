#include "libcommon/rk_time.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <string_view>
#include <vector>

#include "libcommon/rk_status.h"
#include "support/crt_time_zone.h"
#include "support/import_swap.h"

namespace {

TEST(Time, FileTimesRoundHalfUp) {
    const std::pair<uint64_t, uint64_t> cases[] = {
        {116444736000004999, 0},
        {116444736000005000, 1},
        {116444736010000000, 1000},
        {116444735990000000, 0},
    };
    for (const auto& [ticks, expected] : cases) {
        const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        uint64_t milliseconds = 99;
        rk_filetime_to_unix_ms(&time, &milliseconds);
        EXPECT_EQ(milliseconds, expected) << ticks;
    }
    EXPECT_NEAR(rk_time_now_ms() / 1000.0, _time64(nullptr), 60);
    uint64_t milliseconds = 99;
    rk_filetime_to_unix_ms(nullptr, &milliseconds);
    EXPECT_EQ(milliseconds, 99u);
    const IMPORT_SWAP(SystemTimeToFileTime) unconvertible{[](auto...) { return FALSE; }};
    EXPECT_EQ(rk_time_now_ms(), 0u);
}

TEST(Time, TheTickCountGoesOnAcrossAWrap) {
    DWORD ticks = 0xFFFFFFF0;
    const IMPORT_SWAP(GetTickCount) clock{[&] { return ticks; }};
    const uint64_t before = rk_tick_count64();
    ticks = 0x10;
    EXPECT_EQ(rk_tick_count64(), before + 0x20);
}

TEST(Time, TextsAreInLocalTimeAndWorkBeyond2038) {
    tm local{};
    local.tm_year = 2040 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 18;
    local.tm_hour = 21;
    local.tm_min = 30;
    local.tm_sec = 55;
    local.tm_isdst = -1;
    char text[40];
    uint32_t length = 0;
    EXPECT_EQ(rk_format_log_time(_mktime64(&local) * 1000 + 7, text, sizeof text, &length), RK_OK);
    EXPECT_STREQ(text, "Tue Dec 18 21:30:55.007 2040");
    EXPECT_EQ(length, 28u);
    EXPECT_EQ(rk_format_log_time(UINT64_MAX, text, sizeof text, nullptr), RK_FAILED);
    {
        // An empty day and time, as from names too long for its room, fails the call and keeps the text.
        using TimeTextSwap = ImportSwap<"strftime", size_t (*)(char*, size_t, const char*, const tm*)>;
        const TimeTextSwap noDay{[](char* out, size_t size, const char* format, const tm* time) -> size_t {
            return std::string_view{format}.starts_with("%a") ? 0 : TimeTextSwap::real(out, size, format, time);
        }};
        EXPECT_EQ(rk_format_log_time(0, text, sizeof text, nullptr), RK_FAILED);
        EXPECT_STREQ(text, "Tue Dec 18 21:30:55.007 2040");
    }

    // The host may have chosen a language with longer names: the text is cut, not lost.
    ASSERT_NE(setlocale(LC_TIME, "French_France"), nullptr);
    const int result = rk_format_log_time(_mktime64(&local) * 1000, text, sizeof text, &length);
    setlocale(LC_TIME, "C");
    EXPECT_EQ(result, RK_OK);
    EXPECT_STREQ(text,
                 "mar. d\xE9"
                 "c. 18 21:30:55.000 20");
    EXPECT_EQ(length, 28u);

    local.tm_year = 2026 - 1900;
    const auto seconds = static_cast<int32_t>(_mktime64(&local));
    EXPECT_STREQ(rk_ctime(seconds), "Fri Dec 18 21:30:55 2026");
    EXPECT_STREQ(rk_strftime_local(seconds, 0, "%Y-%m-%d %H"), "2026-12-18 21");
    EXPECT_STREQ(rk_ctime(-1), "");
    EXPECT_STREQ(rk_strftime_local(seconds, 0, "T"), "T");
    EXPECT_EQ(rk_strftime_local(seconds, 0, std::string(128, 'T').c_str()), nullptr);  // Longer than its room.
    EXPECT_EQ(rk_strftime_local(-1, 0, "%Y"), nullptr);
    EXPECT_EQ(rk_strftime_local(0, 0, nullptr), nullptr);
    const __time64_t zero = 0;
    tm out{};
    EXPECT_EQ(rk_localtime(&zero, nullptr), RK_FAILED);
    EXPECT_EQ(rk_localtime(nullptr, &out), RK_FAILED);
}

// 2027-03-06 23:35:07 UTC is already the next morning in Adelaide.
TEST(Time, TextsShowTheTimeOfTheLocalZone) {
    constexpr int32_t kSeconds = 1804376107;
    const CrtTimeZone adelaide{"ADL-9:30"};
    char text[40];
    uint32_t length = 0;
    EXPECT_EQ(rk_format_log_time(kSeconds * 1000ULL + 42, text, sizeof text, &length), RK_OK);
    EXPECT_STREQ(text, "Sun Mar 07 09:05:07.042 2027");
    EXPECT_STREQ(rk_ctime(kSeconds), "Sun Mar 07 09:05:07 2027");
    EXPECT_STREQ(rk_strftime_local(kSeconds, 0, "%Y-%m-%d %H:%M:%S"), "2027-03-07 09:05:07");
    EXPECT_STREQ(rk_strftime_local(0, 0, "%Y-%m-%d %H:%M"), "1970-01-01 09:30");
    EXPECT_STREQ(rk_ctime(0), "Thu Jan 01 09:30:00 1970");
}

TEST(Time, AMeasuredSleepReportsHowMuchLongerItTook) {
    const SYSTEMTIME start{2026, 12, 0, 18, 21, 30, 0, 0};
    SYSTEMTIME now = start;
    const IMPORT_SWAP(GetSystemTime) clock{[&](SYSTEMTIME* out) { *out = now; }};
    const IMPORT_SWAP(SleepEx) oversleep{[&](DWORD milliseconds, BOOL) {
        now.wSecond = static_cast<WORD>(milliseconds / 1000 + 1);
        now.wMilliseconds = 501;
        return 0;
    }};
    // Each sleep takes a second and a half more than it was asked for, which counts as two.
    for (const int seconds : {3, 1}) {
        now = start;
        EXPECT_EQ(rk_sleep_seconds_measured(seconds), -2) << seconds;
    }
    EXPECT_EQ(rk_sleep_seconds_measured(0), RK_FAILED);
    EXPECT_EQ(rk_sleep(0), RK_FAILED);
    EXPECT_EQ(rk_sleep_seconds(-1), RK_FAILED);
    EXPECT_EQ(rk_sleep(1), RK_OK);

    std::vector<DWORD> slept;
    const IMPORT_SWAP(Sleep) spy{[&](DWORD milliseconds) { slept.push_back(milliseconds); }};
    EXPECT_EQ(rk_sleep(2), RK_OK);
    // Past the spy, the longest sleep below would hold the program far beyond any limit of a test run.
    ASSERT_EQ(slept, std::vector<DWORD>{2}) << "the sleep went past the spy";
    EXPECT_EQ(rk_sleep_seconds(3), RK_OK);
    EXPECT_EQ(rk_sleep_seconds(0), RK_FAILED);
    EXPECT_EQ(rk_sleep_seconds(INT_MAX), RK_OK);  // The longest sleep that ends.
    EXPECT_EQ(slept, (std::vector<DWORD>{2, 3000, 0xFFFFFFFE}));
}

}  // namespace
