#include "support/fake_sessions.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>

FakeSessions::FakeSessions(std::vector<FakeSession> sessions)
    : m_sessions(std::move(sessions)),
      m_console([] { return kConsole; }),
      m_enumerate([this](HANDLE, DWORD reserved, DWORD version, WTS_SESSION_INFOW** list, DWORD* count) {
          return enumerate(reserved, version, list, count);
      }),
      m_query([this](HANDLE, DWORD id, WTS_INFO_CLASS what, wchar_t** block, DWORD* size) {
          return query(id, what, block, size);
      }),
      m_token([this](ULONG id, HANDLE* token) { return giveToken(id, token); }),
      m_free([this](void* block) {
          ASSERT_EQ(m_blocks.erase(block), 1u);
          free(block);
      }),
      m_close([this](HANDLE handle) {
          m_tokens.erase(handle);
          return IMPORT_SWAP(CloseHandle)::real(handle);
      }) {}

FakeSessions::~FakeSessions() {
    EXPECT_THAT(m_blocks, testing::IsEmpty());
    EXPECT_THAT(m_tokens, testing::IsEmpty());
}

std::optional<DWORD> FakeSessions::sessionOf(HANDLE token) const {
    const auto found = m_tokens.find(token);
    return found != m_tokens.end() ? std::optional{found->second} : std::nullopt;
}

const FakeSession* FakeSessions::find(DWORD id) const {
    const auto found = std::ranges::find(m_sessions, id, &FakeSession::id);
    return found != m_sessions.end() && found->state ? &*found : nullptr;
}

void* FakeSessions::newBlock(const void* content, size_t size) {
    return size != 0 ? *m_blocks.insert(std::memcpy(malloc(size), content, size)).first : nullptr;
}

// Windows documents no other version than 1 of the list, and the reserved argument as 0.
BOOL FakeSessions::enumerate(DWORD reserved, DWORD version, WTS_SESSION_INFOW** list, DWORD* count) {
    constexpr DWORD kVersion = 1;
    if (reserved != 0 || version != kVersion) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<WTS_SESSION_INFOW> entries;
    for (const FakeSession& session : m_sessions) {
        entries.push_back({session.id, nullptr, session.state.value_or(WTSActive)});
    }
    *list = static_cast<WTS_SESSION_INFOW*>(newBlock(entries.data(), entries.size() * sizeof(WTS_SESSION_INFOW)));
    *count = static_cast<DWORD>(entries.size());
    return TRUE;
}

BOOL FakeSessions::query(DWORD id, WTS_INFO_CLASS what, wchar_t** block, DWORD* size) {
    const FakeSession* const session = find(id);
    const bool name = what == WTSUserName;
    if (session == nullptr || (name && session->nameHidden)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    *size = static_cast<DWORD>(name ? (session->user.size() + 1) * sizeof(wchar_t) : sizeof *session->state);
    *block = static_cast<wchar_t*>(name ? newBlock(session->user.c_str(), *size) : newBlock(&*session->state, *size));
    return TRUE;
}

BOOL FakeSessions::giveToken(DWORD id, HANDLE* token) {
    const FakeSession* const session = find(id);
    if (session == nullptr || session->user.empty()) {
        SetLastError(ERROR_NO_TOKEN);
        return FALSE;
    }
    OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, token);
    m_tokens[*token] = id;
    return TRUE;
}
