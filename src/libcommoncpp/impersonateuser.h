// Finds the interactive user, also from a service in session 0. Windows gives a user's token only to
// LocalSystem. The caller closes a token that it receives; a failure leaves the outputs as they were.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// RK_E_GENERAL when no session is active.
int getFirstActiveSession(uint32_t* sessionId);

// The console session or else the first other one that gives a token, active or not. RK_E_GENERAL when none does.
int getUserSession(uint32_t* sessionId, HANDLE* token);

// These three ask the first active session, and without one that of getUserSession.
int GetUserToken(HANDLE* token);            // RK_OK or RK_FAILED.
int GetCurrentUserName(std::string& name);  // In UTF-8. RK_OK or RK_E_GENERAL.
int HasLoggedOnUser(bool* loggedOn);        // RK_OK or RK_E_GENERAL.

// Enables one privilege for the whole process. Fails for one that its token does not hold.
int SetPrivileges(const wchar_t* privilegeName);
