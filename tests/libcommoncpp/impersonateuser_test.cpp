#include "libcommoncpp/impersonateuser.h"

#include <gmock/gmock.h>

#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"
#include "support/fake_sessions.h"
#include "support/log_capture.h"

namespace {

using testing::ElementsAre;

constexpr char kNoneActive[] = "Failed to find an active session";

TEST(InteractiveUser, IsTheFirstActiveThenTheConsolesThenAnyWithAToken) {
    const struct {
        std::vector<FakeSession> sessions;
        std::optional<DWORD> tokenOf;
        std::vector<std::string> complaints;
        std::optional<std::string> name;
    } cases[] = {
        {{{1, WTSConnected, L"console"}, {2, {}}, {3, WTSActive, L"Zo\u00EB"}, {4, WTSActive, L"later"}},
         3,
         {"WTSQuerySessionInformation returned an error: 5"},
         "Zo\xC3\xAB"},
        {{{2, WTSDisconnected, L"away"}, {1, WTSConnected, L"console"}}, 1, {kNoneActive}, "console"},
        {{{0, WTSDisconnected}, {1, WTSConnected}, {2, WTSDisconnected, L"away"}}, 2, {kNoneActive}, "away"},
        {{{2, WTSActive}, {1, WTSConnected, L"console"}}, {}, {"WTSQueryUserToken returned an error: 3f0"}, ""},
        {{{1, WTSConnected}}, {}, {kNoneActive, "Failed to get any user session after enumerating all sessions"}, {}},
        {{{3, WTSActive, L"hidden", true}}, 3, {}, {}},
    };
    for (const auto& [given, tokenOf, complaints, expectedName] : cases) {
        SCOPED_TRACE(expectedName.value_or("nobody"));
        const LogCapture log;
        const FakeSessions sessions{given};
        UniqueHandle token;
        EXPECT_EQ(GetUserToken(token.put()), rk_status(tokenOf.has_value()));
        EXPECT_EQ(sessions.sessionOf(token.get()), tokenOf);
        EXPECT_EQ(log.messages(RK_ERROR | RK_WARN), complaints);

        std::string name = "unchanged";
        bool loggedOn = true;
        EXPECT_EQ(GetCurrentUserName(name), expectedName ? RK_OK : RK_E_GENERAL);
        EXPECT_EQ(HasLoggedOnUser(&loggedOn), expectedName ? RK_OK : RK_E_GENERAL);
        EXPECT_EQ(name, expectedName.value_or("unchanged"));
        EXPECT_EQ(loggedOn, !name.empty());
    }
}

TEST(InteractiveUser, OnlyTheActiveStateIsActive) {
    for (int state = WTSActive; state <= WTSInit; ++state) {
        const FakeSessions sessions{{{2, WTS_CONNECTSTATE_CLASS(state), L"user"}}};
        uint32_t id = 99;
        const bool active = state == 0;
        EXPECT_EQ(getFirstActiveSession(&id), active ? RK_OK : RK_E_GENERAL) << state;
        EXPECT_EQ(id, active ? 2u : 99u) << state;
    }
}

TEST(InteractiveUser, NowhereToPutTheAnswerIsAFailure) {
    const FakeSessions sessions{{{2, WTSActive, L"user"}}};
    uint32_t id = 99;
    HANDLE token = nullptr;
    EXPECT_EQ(getFirstActiveSession(nullptr), RK_E_GENERAL);
    EXPECT_EQ(getUserSession(nullptr, &token), RK_E_GENERAL);
    EXPECT_EQ(getUserSession(&id, nullptr), RK_E_GENERAL);
    EXPECT_EQ(GetUserToken(nullptr), RK_FAILED);
    EXPECT_EQ(HasLoggedOnUser(nullptr), RK_E_GENERAL);
    EXPECT_EQ(id, 99u);
    EXPECT_EQ(token, nullptr);
}

TEST(InteractiveUser, IsFoundAtTheConsoleWhenSessionsCannotBeListed) {
    const LogCapture log;
    const IMPORT_SWAP(WTSEnumerateSessionsW) noService{[](auto...) {
        SetLastError(RPC_S_INVALID_BINDING);
        return FALSE;
    }};
    const IMPORT_SWAP(WTSQueryUserToken)
        asLocalSystem{[](ULONG, HANDLE* token) { return OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token); }};
    UniqueHandle token;
    EXPECT_EQ(GetUserToken(token.put()), RK_OK);
    EXPECT_TRUE(token);
    EXPECT_THAT(log.messages(RK_ERROR), ElementsAre("WTSEnumerateSessions returned an error: 6a6"));
}

bool isEnabled(const wchar_t* name) {
    UniqueHandle token;
    PRIVILEGE_SET wanted{1, PRIVILEGE_SET_ALL_NECESSARY, {}};
    BOOL enabled = FALSE;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put());
    LookupPrivilegeValueW(nullptr, name, &wanted.Privilege[0].Luid);
    return PrivilegeCheck(token.get(), &wanted, &enabled) && enabled;
}

// The process's token is one for every test: what a test enables is disabled again at its end.
void disable(const wchar_t* name) {
    UniqueHandle token;
    TOKEN_PRIVILEGES disabled{1, {}};
    OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, token.put());
    LookupPrivilegeValueW(nullptr, name, &disabled.Privileges[0].Luid);
    AdjustTokenPrivileges(token.get(), FALSE, &disabled, 0, nullptr, nullptr);
}

TEST(Privileges, OnlyOneThatTheTokenHoldsIsEnabled) {
    const LogCapture log;
    const ScopeExit restore{[] { disable(L"SeShutdownPrivilege"); }};
    EXPECT_EQ(SetPrivileges(L"SeNoSuchPrivilege"), RK_FAILED);
    EXPECT_EQ(SetPrivileges(nullptr), RK_FAILED);
    EXPECT_EQ(SetPrivileges(L"SeAssignPrimaryTokenPrivilege"), RK_FAILED);

    ASSERT_FALSE(isEnabled(L"SeShutdownPrivilege"));
    EXPECT_EQ(SetPrivileges(L"SeShutdownPrivilege"), RK_OK);
    EXPECT_TRUE(isEnabled(L"SeShutdownPrivilege"));
    EXPECT_THAT(log.messages(),
                ElementsAre("LookupPrivilegeValue failed with error 521", "LookupPrivilegeValue failed with error 521",
                            "AdjustTokenPrivileges failed with error 514"));
}

TEST(Privileges, ATokenThatCannotBeOpenedOrAdjustedEnablesNone) {
    const LogCapture log;
    {
        const IMPORT_SWAP(OpenProcessToken) noToken{[](auto...) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }};
        EXPECT_EQ(SetPrivileges(L"SeShutdownPrivilege"), RK_FAILED);
    }
    {
        const IMPORT_SWAP(AdjustTokenPrivileges) refused{[](auto...) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }};
        EXPECT_EQ(SetPrivileges(L"SeShutdownPrivilege"), RK_FAILED);
    }
    EXPECT_FALSE(isEnabled(L"SeShutdownPrivilege"));
    EXPECT_THAT(log.messages(),
                ElementsAre("OpenProcessToken failed with error 5", "AdjustTokenPrivileges failed with error 6"));
}

}  // namespace
