// A buffer on the stack written past its end ends the program before the function returns into what was
// written.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "support/opaque.h"

namespace {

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

TEST(StackProtectorDeathTest, AWritePastAStackBufferEndsTheProgram) {
    fill(16);
    EXPECT_DEATH(fill(opaque<size_t>(64)), "^\\*\\*\\* stack smashing detected \\*\\*\\*: terminated\n$");
}

TEST(StackProtectorDeathTest, ACopyPastTheMemberOfAStructureEndsTheProgram) {
    copy("1234567");
    EXPECT_DEATH(copy(opaque("123456789")), "^\\*\\*\\* buffer overflow detected \\*\\*\\*: terminated\n$");
}

}  // namespace
