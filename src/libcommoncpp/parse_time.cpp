#include "libcommoncpp/parse_time.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

namespace {

// Arithmetic is done in 64 bits, where no number from the text can overflow it.
using Number = int64_t;

constexpr Number kBaseYear = 1900;
constexpr Number kYearsPerCentury = 100;
constexpr Number kEpochYear = 1970;
constexpr Number kDaysPerWeek = 7;
constexpr Number kHoursPerHalfDay = 12;

struct Name {
    std::string_view text;
    int value;
};

constexpr Name kWeekdayAbbreviations[] = {{"Sun", 0}, {"Mon", 1}, {"Tue", 2}, {"Wed", 3},
                                          {"Thu", 4}, {"Fri", 5}, {"Sat", 6}};
constexpr Name kWeekdays[] = {{"Sunday", 0},   {"Monday", 1}, {"Tuesday", 2}, {"Wednesday", 3},
                              {"Thursday", 4}, {"Friday", 5}, {"Saturday", 6}};
constexpr Name kMonthAbbreviations[] = {{"Jan", 0}, {"Feb", 1}, {"Mar", 2}, {"Apr", 3}, {"May", 4},  {"Jun", 5},
                                        {"Jul", 6}, {"Aug", 7}, {"Sep", 8}, {"Oct", 9}, {"Nov", 10}, {"Dec", 11}};
constexpr Name kMonths[] = {{"January", 0}, {"February", 1},  {"March", 2},    {"Mars", 2},   {"April", 3},
                            {"May", 4},     {"June", 5},      {"July", 6},     {"August", 7}, {"September", 8},
                            {"October", 9}, {"November", 10}, {"December", 11}};
constexpr Name kHalfDays[] = {{"am", 0}, {"pm", kHoursPerHalfDay}};

// Those from the year 1 up to this one.
constexpr Number leapYearsThrough(Number year) {
    return year / 4 - year / 100 + year / 400;
}

// Of 1 January, with Sunday as 0. Years before 1970 count as 1970.
Number FirstWeekdayOfYear(Number year) {
    constexpr Number kEpochWeekday = 4;
    constexpr Number kDaysPerYear = 365;
    year = std::max(year, kEpochYear);
    const Number days =
        (year - kEpochYear) * kDaysPerYear + leapYearsThrough(year - 1) - leapYearsThrough(kEpochYear - 1);
    return (kEpochWeekday + days) % kDaysPerWeek;
}

Number countedFromMonday(Number weekday) {
    return (weekday + kDaysPerWeek - 1) % kDaysPerWeek;
}

// A day before the year's first becomes the first.
void setDayOfYear(tm& time, Number day, Number firstWeekday) {
    if (day < 0) {
        time.tm_wday = static_cast<int>(firstWeekday);
    }
    time.tm_yday = static_cast<int>(std::max<Number>(day, 0));
}

void SetWeekNumberSunday(tm& time, Number week) {
    const Number first = FirstWeekdayOfYear(time.tm_year + kBaseYear);
    setDayOfYear(time, week * kDaysPerWeek + time.tm_wday - first, first);
}

void SetWeekNumberMonday(tm& time, Number week) {
    const Number first = FirstWeekdayOfYear(time.tm_year + kBaseYear);
    setDayOfYear(time, week * kDaysPerWeek + countedFromMonday(time.tm_wday) - countedFromMonday(first), first);
}

void SetWeekNumberIso(tm& time, Number week) {
    constexpr Number kFriday = 4;
    const Number first = countedFromMonday(FirstWeekdayOfYear(time.tm_year + kBaseYear));
    const Number offset = first < kFriday ? kDaysPerWeek : 0;
    setDayOfYear(time, offset + (week - 1) * kDaysPerWeek + time.tm_wday - first, first);
}

template <int tm::*Field, Number Offset = 0>
void store(tm& time, Number value) {
    time.*Field = static_cast<int>(value + Offset);
}

void storeCentury(tm& time, Number century) {
    store<&tm::tm_year, -kBaseYear>(time, century * kYearsPerCentury);
}

void storeShortYear(tm& time, Number year) {
    store<&tm::tm_year>(time, year < kEpochYear - kBaseYear ? year + kYearsPerCentury : year);
}

void storeClockHour(tm& time, Number hour) {
    store<&tm::tm_hour>(time, hour == kHoursPerHalfDay ? 0 : hour);
}

void addHours(tm& time, Number hours) {
    store<&tm::tm_hour>(time, time.tm_hour + hours);
}

struct FieldDirective {
    std::string_view letters;
    void (*apply)(tm& time, Number value);
    std::span<const Name> names = {};  // Without names the value is a number.
};

constexpr FieldDirective kFields[] = {
    {"a", store<&tm::tm_wday>, kWeekdayAbbreviations},
    {"A", store<&tm::tm_wday>, kWeekdays},
    {"bh", store<&tm::tm_mon>, kMonthAbbreviations},
    {"B", store<&tm::tm_mon>, kMonths},
    {"C", storeCentury},
    {"de", store<&tm::tm_mday>},
    {"Hk", store<&tm::tm_hour>},
    {"Il", storeClockHour},
    {"j", store<&tm::tm_yday, -1>},
    {"m", store<&tm::tm_mon, -1>},
    {"M", store<&tm::tm_min>},
    {"p", addHours, kHalfDays},
    {"S", store<&tm::tm_sec>},
    {"u", store<&tm::tm_wday, -1>},
    {"U", SetWeekNumberSunday},
    {"V", SetWeekNumberIso},
    {"w", store<&tm::tm_wday>},
    {"W", SetWeekNumberMonday},
    {"y", storeShortYear},
    {"Y", store<&tm::tm_year, -kBaseYear>},
};

struct CompositeDirective {
    std::string_view letters;
    const char* format;
};

constexpr CompositeDirective kComposites[] = {
    {"D", "%m/%d/%y"}, {"r", "%I:%M:%S %p"}, {"R", "%H:%M"}, {"TX", "%H:%M:%S"}, {"x", "%Y:%m:%d"},
};

template <typename Directive, size_t Count>
const Directive* findDirective(const Directive (&table)[Count], char letter) {
    const auto found = std::ranges::find_if(
        table, [&](const Directive& directive) { return directive.letters.find(letter) != std::string_view::npos; });
    return found != std::end(table) ? found : nullptr;
}

bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Each of these returns the position behind what it read, or null.

const char* matchCharacter(const char* text, char wanted) {
    return *text == wanted ? text + 1 : nullptr;
}

const char* matchNumber(const char* text, Number& value) {
    constexpr int kDecimal = 10;
    char* end = nullptr;
    value = std::clamp<Number>(std::strtol(text, &end, kDecimal), INT_MIN, INT_MAX);
    return end != text ? end : nullptr;
}

const char* MatchName(const char* text, std::span<const Name> names, Number& value) {
    const std::string_view rest = text;
    for (const Name& name : names) {
        if (rest.starts_with(name.text)) {
            value = name.value;
            return text + name.text.size();
        }
    }
    return nullptr;
}

const char* matchDirective(const char* text, char letter, tm& time) {
    if (const FieldDirective* const field = findDirective(kFields, letter)) {
        Number value = 0;
        text = field->names.empty() ? matchNumber(text, value) : MatchName(text, field->names, value);
        if (text != nullptr) {
            field->apply(time, value);
        }
        return text;
    }
    if (const CompositeDirective* const composite = findDirective(kComposites, letter)) {
        return ParseTime(text, composite->format, &time);
    }
    switch (letter) {
    case 'n':
        return matchCharacter(text, '\n');
    case 't':
        return matchCharacter(text, '\t');
    case '%':
        return matchCharacter(text, '%');
    case 'c':
    case 'Z':
        return nullptr;
    default:
        return *text == '%' ? text + 1 : matchCharacter(text + 1, letter);
    }
}

}  // namespace

const char* ParseTime(const char* text, const char* format, tm* out) {
    if (format == nullptr || out == nullptr) {
        return nullptr;
    }
    while (text != nullptr && *text != '\0' && *format != '\0') {
        const char c = *format++;
        if (isSpace(c)) {
            while (isSpace(*text)) {
                ++text;
            }
        } else if (c != '%') {
            text = matchCharacter(text, c);
        } else {
            if (*format == 'E' || *format == 'O') {
                ++format;
            }
            text = matchDirective(text, *format != '\0' ? *format++ : '%', *out);
        }
    }
    return text;
}
