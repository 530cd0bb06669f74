// What the stack protector and the checked string and memory calls of the C headers need at run time, in
// every Windows program and DLL of the project.
//
// GCC's own support library would seed the guard through CryptoAPI, which loads a provider's DLL: in a
// DLL that happens under the loader lock, in the host's process. And it writes its message to the
// console, which a host or a test under CTest does not have. So the guard is seeded here from what the
// loader has at hand, and a broken guard is reported on the standard error before the process ends as
// Windows ends one whose stack cookie is broken: through the processor's fast fail where Windows has it.
#include <windows.h>

#include <cstddef>
#include <cstdint>

extern "C" {
// The value that every protected function puts between its buffers and its return address, and checks
// before it returns.
uintptr_t __stack_chk_guard = 0;
[[noreturn, gnu::no_stack_protector]] void __stack_chk_fail();
[[noreturn, gnu::no_stack_protector]] void __chk_fail();
}

namespace {

constexpr DWORD kStackBufferOverrun = 0xC0000409;  // STATUS_STACK_BUFFER_OVERRUN
constexpr ULONG_PTR kStackCookieCheckFailure = 2;  // FAST_FAIL_STACK_COOKIE_CHECK_FAILURE
constexpr ULONG_PTR kRangeCheckFailure = 8;        // FAST_FAIL_RANGE_CHECK_FAILURE
// Protected functions and checked copies are linked into the module that holds the runtime, and reach it
// by a direct call: call rel32.
constexpr ptrdiff_t kDirectCallLength = 5;

uint64_t mixed(uint64_t value) {
    value ^= value >> 30;
    value *= 0xBF58476D1CE4E5B9;
    value ^= value >> 27;
    value *= 0x94D049BB133111EB;
    return value ^ (value >> 31);
}

// Runs before any protected function of the module, and must not be one itself: the guard that it
// changes would fail its own check on return.
[[gnu::no_stack_protector]] int seedGuard() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    uint64_t value = mixed((uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
    value = mixed(value ^ static_cast<uint64_t>(counter.QuadPart));
    value = mixed(value ^ (uint64_t{GetCurrentProcessId()} << 32 | GetCurrentThreadId()));
    value = mixed(value ^ reinterpret_cast<uintptr_t>(&value) ^ GetTickCount64());
    auto guard = static_cast<uintptr_t>(value ^ (value >> 32));
    // A zero byte first: a string copied over the guard cannot also copy the guard.
    guard &= ~uintptr_t{0xFF};
    __stack_chk_guard = guard != 0 ? guard : ~uintptr_t{0xFF};
    return 0;
}

// The C runtime's first initialisers run before its constructors and before main or DllMain.
[[gnu::section(".CRT$XIB"), gnu::used]] int (*const g_seedGuard)() = seedGuard;

// The place that failed, for the error report and a dump: the call into the runtime, made by the check
// that failed. A guard is checked in the protected function whose frame it guards; a copy in its caller
// for the headers' own checks, and in the compiler's checked copy for the others. It is found without
// unwinding, which a broken stack cannot be trusted for. The call and not the address that it returns to:
// a call that does not return can be a function's last instruction, and that address is then the next
// function's.
[[gnu::always_inline]] inline void* callingPlace(void* returnAddress) {
    return static_cast<char*>(returnAddress) - kDirectCallLength;
}

// Without a guard of its own, which would only be checked on a return that never comes.
[[noreturn, gnu::no_stack_protector]] void endProcess(const char* message, ULONG_PTR reason, void* place) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        WriteFile(error, message, static_cast<DWORD>(lstrlenA(message)), &written, nullptr);
    }
    // Past every exception handler, so that nothing runs on in a process whose stack is broken, and with
    // the code and the reason that Windows' error reporting expects of such a failure. The processor's
    // fast fail (the reason in ecx) goes to the kernel straight away. Before Windows 8 the same instruction
    // raises an access violation that any handler could catch, so it is used only where Windows has it.
    if (IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE)) {
        asm volatile("int $0x29" : : "c"(reason) : "memory");
    }
    using RaiseFailFast = void(WINAPI*)(EXCEPTION_RECORD*, CONTEXT*, DWORD);
    const auto raise = reinterpret_cast<RaiseFailFast>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "RaiseFailFastException")));
    if (raise != nullptr) {
        EXCEPTION_RECORD record{};
        record.ExceptionCode = kStackBufferOverrun;
        record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
        record.ExceptionAddress = place;
        record.NumberParameters = 1;
        record.ExceptionInformation[0] = reason;
        raise(&record, nullptr, 0);
    }
    TerminateProcess(GetCurrentProcess(), kStackBufferOverrun);
    __builtin_trap();  // TerminateProcess does not return for the current process.
}

}  // namespace

void __stack_chk_fail() {
    endProcess("*** stack smashing detected ***: terminated\n", kStackCookieCheckFailure,
               callingPlace(__builtin_return_address(0)));
}

void __chk_fail() {
    endProcess("*** buffer overflow detected ***: terminated\n", kRangeCheckFailure,
               callingPlace(__builtin_return_address(0)));
}
