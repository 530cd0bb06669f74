#pragma once

#include <ctime>

// Reads a date and time in the manner of strptime, and returns the first character that it did not
// consume, or null. Only the fields that the format names are written, also before a failure. Take care:
//
//   - a text that ends before its format is a success, and no number's range or width is checked;
//   - names are English and their case matters: "May", "am";
//   - %x is "%Y:%m:%d", and %u counts Monday as day 0;
//   - %U, %V and %W set tm_yday from the year and weekday, which must come earlier in the format;
//   - %c and %Z always fail.
const char* ParseTime(const char* text, const char* format, tm* out);
