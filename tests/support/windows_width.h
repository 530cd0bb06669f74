// What Windows itself says about its width, for the tests whose expectations differ between 32-bit
// Windows and a 32-bit program on 64-bit Windows, which is where the DLL ships. The product's own
// answers are never asked: a test that took them would follow the product into any mistake.
#pragma once

#include <windows.h>

// A 32-bit program on 64-bit Windows.
inline bool runsUnderWow64() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// A 64-bit program runs on nothing else; a 32-bit one learns it from running under WOW64.
inline bool windowsIs64Bit() {
    return sizeof(void*) == 8 || runsUnderWow64();
}
