// Loaded into each 32-bit Linux process that QEMU emulates (wine.sh), for Wine's signal handlers.
//
// The kernel tells a signal's handler which trap raised it, and for a general protection fault also its
// error code, which for an "int n" whose gate a program may not use is n * 8 + 2. From these Wine tells
// the processor's fast fail (int 0x29) and the other interrupts of Windows apart. QEMU's user emulation
// hands every handler the trap -1 instead, which Wine takes for an illegal instruction and raises to the
// program's handlers, so fast fail would be caught where Windows lets nothing see it. Here the handlers
// that Wine installs are given the trap and the error code of an "int n" as the kernel gives them.
//
// Built without the C library's headers, which the 32-bit target lacks here: the layouts are the i386 ABI's.

typedef void (*Handler)(int signal, void* info, void* context);

struct SignalAction {  // struct sigaction
    Handler handler;
    unsigned long mask[32];
    int flags;
    void (*restorer)(void);
};

enum {
    kIllegalInstruction = 4,  // SIGILL
    kSegmentationFault = 11,  // SIGSEGV
    kSignals = 65,
    kWithInformation = 4,     // SA_SIGINFO
    kRegistersAt = 20,        // the general registers in a ucontext_t
    kTrapRegister = 12,       // REG_TRAPNO
    kErrorRegister = 13,      // REG_ERR
    kInstructionRegister = 14,  // REG_EIP
    kGeneralProtection = 13,
    kInterruptOpcode = 0xCD,  // int n
    kNoTrap = -1,
    kCodeAt = 8,              // si_code in a siginfo_t
    kFromTheKernel = 0x80,    // SI_KERNEL: a fault other than a page's
};

extern void* dlsym(void* module, const char* name);
extern int unsetenv(const char* name);
#define RTLD_NEXT ((void*)-1L)

static Handler handlers[kSignals];

// The instruction is read only where it was read to raise the signal: an illegal one, or a protection fault.
// After a page fault the instruction pointer may be on the page that is missing.
static void withTheKernelsTrap(int signal, void* info, void* context) {
    int* const registers = (int*)((char*)context + kRegistersAt);
    const unsigned char* const instruction = (const unsigned char*)registers[kInstructionRegister];
    const int readable = signal == kIllegalInstruction || *(const int*)((const char*)info + kCodeAt) == kFromTheKernel;
    if (registers[kTrapRegister] == kNoTrap && readable && instruction[0] == kInterruptOpcode) {
        registers[kTrapRegister] = kGeneralProtection;
        registers[kErrorRegister] = (instruction[1] << 3) | 2;
    }
    handlers[signal](signal, info, context);
}

int sigaction(int signal, const struct SignalAction* action, struct SignalAction* old) {
    static int (*real)(int, const struct SignalAction*, struct SignalAction*);
    if (real == 0) {
        real = (int (*)(int, const struct SignalAction*, struct SignalAction*))dlsym(RTLD_NEXT, "sigaction");
    }
    const int faults = signal == kIllegalInstruction || signal == kSegmentationFault;
    // SIG_DFL and SIG_IGN are 0 and 1. An action that was read back and is set again holds this file's
    // handler already.
    if (action != 0 && faults && (action->flags & kWithInformation) && (unsigned long)action->handler > 1 &&
        action->handler != withTheKernelsTrap) {
        struct SignalAction wrapped = *action;
        handlers[signal] = action->handler;
        wrapped.handler = withTheKernelsTrap;
        return real(signal, &wrapped, old);
    }
    return real(signal, action, old);
}

// Each emulated child is given it again on QEMU's command line; the native processes that Wine starts, and
// the Windows programs' environment, are not.
__attribute__((constructor)) static void forgetThePreload(void) {
    unsetenv("LD_PRELOAD");
}
