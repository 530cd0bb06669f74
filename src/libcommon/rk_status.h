// The results of the function libraries: 0 or a count is success, a negative value a failure.
#pragma once

#include <cstdint>

inline constexpr int RK_OK = 0;
inline constexpr int RK_FAILED = -1;
inline constexpr int RK_E_CERTIFICATE = -2;
inline constexpr int RK_E_GENERAL = -3;
inline constexpr int RK_E_NO_ENTRY = -4;
inline constexpr int RK_E_EXISTS = -5;
inline constexpr int RK_E_TABLE_FULL = -6;
inline constexpr int RK_E_PERMISSION = -7;
inline constexpr int RK_E_INVALID_PARAMETER = -8;
inline constexpr int RK_E_NO_MEMORY = -9;
inline constexpr int RK_E_LARGEST = -10;

// Most questions are answered with a status too. Compare the answer; as a bool it reads backwards.
inline constexpr int RK_YES = RK_OK;
inline constexpr int RK_NO = RK_FAILED;

constexpr int rk_status(bool succeeded) {
    return succeeded ? RK_OK : RK_FAILED;
}

constexpr int rk_answer(bool yes) {
    return yes ? RK_YES : RK_NO;
}

// A static text for every code, known or not.
const char* rk_strerror(int code);

// The system's English text for a Windows error; false when there is none. Logs nothing.
bool systemErrorText(uint32_t error, char* buffer, uint32_t size);

// Writes the system's English text for the thread's last error, which stays as it is. Returns 0, or
// that error's number when the system has no text for it.
int rk_last_strerror(char* buffer, uint32_t size);
