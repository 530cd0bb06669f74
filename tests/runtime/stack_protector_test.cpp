// A buffer on the stack written past its end ends the program before the function returns into what was
// written.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "support/import_swap.h"
#include "support/opaque.h"

extern "C" uintptr_t __stack_chk_guard;

namespace {

// Windows ends the process with the code of the failure; Wine's fail-fast call ends it with a code of its own.
bool endedAsWindowsEndsABrokenStack(int status) {
    constexpr auto kStackBufferOverrun = static_cast<int>(0xC0000409);
    constexpr auto kWinesFailFast = static_cast<int>(0xC0000602);
    return status == kStackBufferOverrun || status == kWinesFailFast;
}

[[gnu::noinline]] void fill(size_t count) {
    char buffer[16];
    char* const bytes = opaque(buffer);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = 'x';
    }
    opaque(bytes);
}

// The checked copies of the C headers know the size of the buffer, a member of a structure included.
[[gnu::noinline]] void copy(const char* text) {
    struct {
        char name[8];
        char rest[8];
    } record{};
    std::strcpy(record.name, text);
    opaque(&record);
}

// The guard is the program's own, and a string copied over it stops at its first byte.
TEST(StackProtector, TheGuardIsSeededWithAZeroByteFirst) {
    EXPECT_NE(__stack_chk_guard, 0u);
    EXPECT_EQ(__stack_chk_guard & 0xFF, 0u);
}

// A guard that one process shows tells nothing of another's. The child runs this test again from its start,
// and keeps the guard that its parent left in the environment.
TEST(StackProtectorDeathTest, EachProcessHasAGuardOfItsOwn) {
    constexpr char kParentsGuard[] = "VTZ_GUARD_OF_THE_PARENT";
    const bool parent = GetEnvironmentVariableA(kParentsGuard, nullptr, 0) == 0;
    if (parent) {
        ASSERT_TRUE(SetEnvironmentVariableA(kParentsGuard, std::to_string(__stack_chk_guard).c_str()));
    }
    EXPECT_EXIT(
        {
            char parents[32] = {};
            GetEnvironmentVariableA(kParentsGuard, parents, sizeof parents);
            std::exit(std::to_string(__stack_chk_guard) == parents ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
    if (parent) {
        SetEnvironmentVariableA(kParentsGuard, nullptr);
    }
}

// What Windows' error reporting is handed, as the fail-fast call takes it: the code of a broken stack, and
// the reason as its one parameter. The stand-in says what it got and ends the process with that code.
void WINAPI reportFailFast(EXCEPTION_RECORD* record, CONTEXT* context, DWORD flags) {
    const bool asDocumented = record != nullptr && context == nullptr && flags == 0 &&
                              record->ExceptionFlags == EXCEPTION_NONCONTINUABLE && record->NumberParameters == 1;
    const std::string said = "fail fast with reason " + std::to_string(record->ExceptionInformation[0]) + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), said.data(), static_cast<DWORD>(said.size()), &written, nullptr);
    TerminateProcess(GetCurrentProcess(), asDocumented ? record->ExceptionCode : 1);
}

void failFastThroughTheStandIn(void (*fault)()) {
    const IMPORT_SWAP(GetProcAddress) lookUp{[](HMODULE module, const char* name) {
        const bool byName = reinterpret_cast<uintptr_t>(name) > 0xFFFF;
        return byName && std::string_view{name} == "RaiseFailFastException"
                   ? reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&reportFailFast))
                   : IMPORT_SWAP(GetProcAddress)::real(module, name);
    }};
    fault();
}

TEST(StackProtectorDeathTest, TheFailureIsRaisedPastEveryHandlerWithItsCodeAndReason) {
    const testing::ExitedWithCode stackBufferOverrun{static_cast<int>(0xC0000409)};
    EXPECT_EXIT(failFastThroughTheStandIn([] { fill(opaque<size_t>(64)); }), stackBufferOverrun,
                "^\\*\\*\\* stack smashing detected \\*\\*\\*: terminated\nfail fast with reason 2\n$");
    EXPECT_EXIT(failFastThroughTheStandIn([] { copy(opaque("123456789")); }), stackBufferOverrun,
                "^\\*\\*\\* buffer overflow detected \\*\\*\\*: terminated\nfail fast with reason 8\n$");
}

TEST(StackProtectorDeathTest, AWritePastAStackBufferEndsTheProgram) {
    fill(16);
    EXPECT_EXIT(fill(opaque<size_t>(64)), endedAsWindowsEndsABrokenStack,
                "^\\*\\*\\* stack smashing detected \\*\\*\\*: terminated\n$");
}

TEST(StackProtectorDeathTest, ACopyPastTheMemberOfAStructureEndsTheProgram) {
    copy("1234567");
    EXPECT_EXIT(copy(opaque("123456789")), endedAsWindowsEndsABrokenStack,
                "^\\*\\*\\* buffer overflow detected \\*\\*\\*: terminated\n$");
}

}  // namespace
