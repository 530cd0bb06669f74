// Moves the C runtime's local time into another time zone for the lifetime of an object, as the
// variable TZ does for a program that starts with it. Windows' own conversions keep the machine's zone.
//
//     const CrtTimeZone adelaide{"ADL-9:30"};  // Half an hour off, and ahead of UTC.
//
// The runtime reads a name of three letters, then the hours to add to local time to get UTC.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

class CrtTimeZone {
public:
    explicit CrtTimeZone(const char* zone) {
        if (const char* const before = getenv("TZ")) {
            m_before = before;
        }
        _putenv_s("TZ", zone);
        _tzset();
    }
    ~CrtTimeZone() {
        _putenv_s("TZ", m_before.value_or("").c_str());  // An empty value removes the variable.
        _tzset();
    }
    CrtTimeZone(const CrtTimeZone&) = delete;
    CrtTimeZone& operator=(const CrtTimeZone&) = delete;

private:
    std::optional<std::string> m_before;
};
