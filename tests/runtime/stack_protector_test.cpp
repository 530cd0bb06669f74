// A buffer on the stack written past its end ends the program before the function returns into what was
// written.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "support/import_swap.h"
#include "support/opaque.h"

extern "C" {
extern uintptr_t __stack_chk_guard;
[[noreturn]] void __stack_chk_fail();
[[noreturn]] void __chk_fail();
}

namespace {

// How Windows ends a process whose stack is broken.
const testing::ExitedWithCode stackBufferOverrun{static_cast<int>(0xC0000409)};

// Each function that the tests break has a section of its own, and the one after it marks its end: the
// linker lays out a program's .text$ sections in the order of their names.
[[gnu::noinline, gnu::section(".text$vtz_fill")]] void fill(size_t count) {
    char buffer[16];
    char* const bytes = opaque(buffer);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = 'x';
    }
    opaque(bytes);
}
[[gnu::section(".text$vtz_fill_end")]] void endOfFill() {}

// The checked copies of the C headers know the size of the buffer, a member of a structure included.
[[gnu::noinline]] void copy(const char* text) {
    struct {
        char name[8];
        char rest[8];
    } record{};
    std::strcpy(record.name, text);
    opaque(&record);
}

// A formatted copy is checked by the header itself, in its caller.
[[gnu::noinline, gnu::section(".text$vtz_format")]] void format(const char* text, size_t size) {
    char name[8];
    std::snprintf(name, size, "%s", text);
    opaque(name);
}
[[gnu::section(".text$vtz_format_end")]] void endOfFormat() {}

// Which of the functions above holds the place, as the dying process can tell it.
std::string functionAt(const void* place) {
    struct Function {
        const char* name;
        void (*begin)();
        void (*end)();
    };
    const Function functions[] = {{"fill", reinterpret_cast<void (*)()>(&fill), &endOfFill},
                                  {"format", reinterpret_cast<void (*)()>(&format), &endOfFormat}};
    const auto address = reinterpret_cast<uintptr_t>(place);
    for (const Function& function : functions) {
        if (address >= reinterpret_cast<uintptr_t>(function.begin) &&
            address < reinterpret_cast<uintptr_t>(function.end)) {
            return function.name;
        }
    }
    return "no function of the test";
}

// The place as a dump reader wants it: the call into the runtime, inside the function that failed.
std::string placeOf(const void* place) {
    const std::string function = functionAt(place);
    constexpr unsigned char kCall = 0xE8;  // call rel32
    constexpr ptrdiff_t kCallLength = 5;
    const auto* const code = static_cast<const unsigned char*>(place);
    if (function == "no function of the test" || code[0] != kCall) {
        return "elsewhere";
    }
    int32_t distance = 0;
    std::memcpy(&distance, code + 1, sizeof distance);
    const auto callee = reinterpret_cast<uintptr_t>(code + kCallLength + distance);
    const bool intoTheRuntime =
        callee == reinterpret_cast<uintptr_t>(&__stack_chk_fail) || callee == reinterpret_cast<uintptr_t>(&__chk_fail);
    return intoTheRuntime ? "at its call in " + function : "elsewhere";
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

// What Windows' error reporting is handed where the processor has no fast fail, as the fail-fast call takes
// it: the code of a broken stack, the place that failed, and the reason as its one parameter. The stand-in
// says what it got and ends the process with that code.
void WINAPI reportFailFast(EXCEPTION_RECORD* record, CONTEXT* context, DWORD flags) {
    const bool asDocumented = record != nullptr && context == nullptr && flags == 0 &&
                              record->ExceptionFlags == EXCEPTION_NONCONTINUABLE && record->NumberParameters == 1;
    const std::string said = "fail fast with reason " + std::to_string(record->ExceptionInformation[0]) + " " +
                             placeOf(record->ExceptionAddress) + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), said.data(), static_cast<DWORD>(said.size()), &written, nullptr);
    TerminateProcess(GetCurrentProcess(), asDocumented ? record->ExceptionCode : 1);
}

// The fail-fast call is the stand-in, which the processor's fast fail, where Windows has it, goes past.
void breakUnderTheStandIn(void (*fault)()) {
    const IMPORT_SWAP(GetProcAddress) lookUp{[](HMODULE module, const char* name) {
        const bool byName = reinterpret_cast<uintptr_t>(name) > 0xFFFF;
        return byName && std::string_view{name} == "RaiseFailFastException"
                   ? reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&reportFailFast))
                   : IMPORT_SWAP(GetProcAddress)::real(module, name);
    }};
    fault();
}

void breakWithoutFastFail(void (*fault)()) {
    const IMPORT_SWAP(IsProcessorFeaturePresent) noFastFail{[](DWORD feature) {
        return feature != PF_FASTFAIL_AVAILABLE && IMPORT_SWAP(IsProcessorFeaturePresent)::real(feature);
    }};
    breakUnderTheStandIn(fault);
}

// A handler that is handed the failure ends the process with a code of its own. The child ends either way,
// and its handlers with it.
constexpr UINT kSeenByAHandler = 77;

LONG WINAPI endAsSeen(EXCEPTION_POINTERS*) {
    TerminateProcess(GetCurrentProcess(), kSeenByAHandler);
    return EXCEPTION_CONTINUE_SEARCH;
}

// Under the first handler of every exception and the last one.
void breakUnderEveryHandler(void (*fault)()) {
    AddVectoredExceptionHandler(TRUE, &endAsSeen);
    SetUnhandledExceptionFilter(&endAsSeen);
    breakUnderTheStandIn(fault);
}

// What the stand-in says, where the processor has no fast fail (before Windows 8).
std::string saidWithoutFastFail(const std::string& said) {
    return IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE) ? "" : said;
}

TEST(StackProtectorDeathTest, WithoutFastFailTheFailureIsRaisedWithItsCodeReasonAndPlace) {
    EXPECT_EXIT(
        breakWithoutFastFail([] { fill(opaque<size_t>(64)); }), stackBufferOverrun,
        "^\\*\\*\\* stack smashing detected \\*\\*\\*: terminated\nfail fast with reason 2 at its call in fill\n$");
    EXPECT_EXIT(
        breakWithoutFastFail([] { format(opaque("123456789"), opaque<size_t>(16)); }), stackBufferOverrun,
        "^\\*\\*\\* buffer overflow detected \\*\\*\\*: terminated\nfail fast with reason 8 at its call in format\n$");
}

TEST(StackProtectorDeathTest, AWritePastAStackBufferFailsFastPastEveryHandler) {
    fill(16);
    EXPECT_EXIT(breakUnderEveryHandler([] { fill(opaque<size_t>(64)); }), stackBufferOverrun,
                "^\\*\\*\\* stack smashing detected \\*\\*\\*: terminated\n" +
                    saidWithoutFastFail("fail fast with reason 2 at its call in fill\n") + "$");
}

TEST(StackProtectorDeathTest, ACopyPastTheMemberOfAStructureFailsFastPastEveryHandler) {
    copy("1234567");
    EXPECT_EXIT(breakUnderEveryHandler([] { copy(opaque("123456789")); }), stackBufferOverrun,
                "^\\*\\*\\* buffer overflow detected \\*\\*\\*: terminated\n" +
                    saidWithoutFastFail("fail fast with reason 8 elsewhere\n") + "$");
}

}  // namespace
