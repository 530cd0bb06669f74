#pragma once

#include <windows.h>

#include <wtsapi32.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/import_swap.h"

struct FakeSession {
    DWORD id;
    std::optional<WTS_CONNECTSTATE_CLASS> state;  // Without one, every question about the session fails.
    std::wstring user = {};                       // Without one the session gives no token.
    bool nameHidden = false;                      // The user's name cannot be asked for.
};

// The terminal sessions that the test program sees, since Wine has none. A user's token is one of
// this process. At its end it fails the test if a token or a block that it gave out was not released.
// No other thread may close a handle meanwhile.
class FakeSessions {
public:
    static constexpr DWORD kConsole = 1;

    explicit FakeSessions(std::vector<FakeSession> sessions);
    ~FakeSessions();

    // The session that an open token was given out for.
    std::optional<DWORD> sessionOf(HANDLE token) const;

private:
    const FakeSession* find(DWORD id) const;
    void* newBlock(const void* content, size_t size);
    BOOL enumerate(DWORD reserved, DWORD version, WTS_SESSION_INFOW** list, DWORD* count);
    BOOL query(DWORD id, WTS_INFO_CLASS what, wchar_t** block, DWORD* size);
    BOOL giveToken(DWORD id, HANDLE* token);

    const std::vector<FakeSession> m_sessions;
    std::set<void*> m_blocks;
    std::map<HANDLE, DWORD> m_tokens;
    IMPORT_SWAP(WTSGetActiveConsoleSessionId) m_console;
    IMPORT_SWAP(WTSEnumerateSessionsW) m_enumerate;
    IMPORT_SWAP(WTSQuerySessionInformationW) m_query;
    IMPORT_SWAP(WTSQueryUserToken) m_token;
    IMPORT_SWAP(WTSFreeMemory) m_free;
    IMPORT_SWAP(CloseHandle) m_close;
};
