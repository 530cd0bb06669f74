// A buffer on the stack written past its end ends the program before the function returns into what was
// written.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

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
