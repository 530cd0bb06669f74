#include "libcommoncpp/parse_time.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

struct Case {
    const char *text, *format, *outcome;
};

// The fields that were written, then what was left of the text or "!" for a failure.
std::string outcomeOf(const char* text, const char* format) {
    constexpr int kUntouched = -77;
    constexpr std::pair<const char*, int tm::*> kFields[] = {
        {"year", &tm::tm_year}, {"mon", &tm::tm_mon}, {"mday", &tm::tm_mday}, {"hour", &tm::tm_hour},
        {"min", &tm::tm_min},   {"sec", &tm::tm_sec}, {"wday", &tm::tm_wday}, {"yday", &tm::tm_yday},
    };
    tm time{};
    for (const auto& [name, field] : kFields) {
        time.*field = kUntouched;
    }
    const char* const rest = ParseTime(text, format, &time);
    std::string outcome;
    for (const auto& [name, field] : kFields) {
        outcome += time.*field != kUntouched ? name + ('=' + std::to_string(time.*field)) + ' ' : "";
    }
    return outcome + (rest != nullptr ? '[' + std::string{rest} + ']' : "!");
}

void expectOutcomes(std::initializer_list<Case> cases) {
    for (const auto& [text, format, outcome] : cases) {
        EXPECT_EQ(outcomeOf(text, format), outcome) << text << " as " << format;
    }
}

TEST(ParseTime, ReadsDatesAndTimes) {
    expectOutcomes({
        {"2024:05:17 rest", "%x", "year=124 mon=4 mday=17 [ rest]"},
        {"05/17/24 23:59:58", "%D %T", "year=124 mon=4 mday=17 hour=23 min=59 sec=58 []"},
        {"12:30:00 am", "%r", "hour=0 min=30 sec=0 []"},
        {"12:30:00 pm", "%r", "hour=12 min=30 sec=0 []"},
        {"01:30:00 pm", "%r", "hour=13 min=30 sec=0 []"},
        {"01:30:00 PM", "%r", "hour=1 min=30 sec=0 !"},
        {"Sat, Dec  5 7:08", "%a, %h%e %R", "mon=11 mday=5 hour=7 min=8 wday=6 []"},
        {"Wednesday April", "%A %B", "mon=3 wday=3 []"},
        {"March 3", "%B %d", "mon=2 mday=3 []"},
        {"Mars 3", "%B %d", "mon=2 mday=3 []"},
        {"69", "%y", "year=169 []"},
        {"70", "%Ey", "year=70 []"},
        {"20 366 1", "%C %j %Ou", "year=100 wday=0 yday=365 []"},
        {"x", "%d", "!"},
    });
}

TEST(ParseTime, KnowsEveryWeekdayAndMonthByItsName) {
    constexpr const char* kMonthAbbreviations[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    constexpr const char* kMonths[] = {"January", "February", "Mars",      "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
    constexpr const char* kWeekdayAbbreviations[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    constexpr const char* kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (int month = 0; month < 12; ++month) {
        const std::string expected = "mon=" + std::to_string(month) + " []";
        EXPECT_EQ(outcomeOf(kMonthAbbreviations[month], "%b"), expected);
        EXPECT_EQ(outcomeOf(kMonths[month], "%B"), expected);
    }
    for (int day = 0; day < 7; ++day) {
        const std::string expected = "wday=" + std::to_string(day) + " []";
        EXPECT_EQ(outcomeOf(kWeekdayAbbreviations[day], "%a"), expected);
        EXPECT_EQ(outcomeOf(kWeekdays[day], "%A"), expected);
    }
}

TEST(ParseTime, MatchesLiteralsAndStopsWithTheText) {
    expectOutcomes({
        {"2024", "%Y-%m", "year=124 []"},
        {"2024/5", "%Y-%m", "year=124 !"},
        {"\n\t%%x", "%n%t%%%", "[x]"},
        {" ", "%n", "!"},
        {"%x", "%E", "[x]"},
        {"%-qx", "%q%q", "[x]"},
        {"q", "%q", "!"},
        {"UTC", "%Z", "!"},
    });
    EXPECT_EQ(outcomeOf(nullptr, "%d"), "!");
    EXPECT_EQ(outcomeOf("1", nullptr), "!");
}

TEST(ParseTime, TurnsWeekNumbersIntoDays) {
    expectOutcomes({
        {"2024 0 1", "%Y %w %U", "year=124 wday=0 yday=6 []"},
        {"2025 0 0", "%Y %w %U", "year=125 wday=3 yday=0 []"},
        {"2101 0 1", "%Y %w %U", "year=201 wday=0 yday=1 []"},
        {"1900 6 0", "%Y %w %U", "year=0 wday=6 yday=2 []"},
        {"2025 0 1", "%Y %w %W", "year=125 wday=0 yday=11 []"},
        {"2023 1 0", "%Y %w %W", "year=123 wday=0 yday=0 []"},
        {"2025 3 1", "%Y %w %V", "year=125 wday=3 yday=8 []"},
        {"2021 1 1", "%Y %w %V", "year=121 wday=4 yday=0 []"},
    });
}

TEST(ParseTime, HugeNumbersDoNoHarm) {
    tm time{};
    EXPECT_STREQ(ParseTime("99999999999 -99999999999 99999999999 2147483647 pm 2147483647", "%Y %u %W %H %p %C", &time),
                 "");
}

}  // namespace
