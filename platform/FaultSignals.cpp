#include "platform/FaultSignals.h"

#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// Our own handler runs on this much stack; the report function formats into
// static buffers, so it needs little.
constexpr std::size_t kAltStackSize = 64 * 1024;

// A fault this close to the stack pointer hit the guard page below the stack.
constexpr std::uintptr_t kStackOverflowReach = 256 * 1024;

std::atomic<FaultReport> gReport{nullptr};
std::atomic<bool> gInstalled{false};

thread_local void* tOwnStack = nullptr;

void restoreDefault(int signal) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void onFault(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    // Restore first: a fault inside the report ends the process at once.
    for (int s : kSignals) restoreDefault(s);

    // A signal sent with kill or raise is no fault of this thread: end the
    // process the way that signal would.
    if (info->si_code <= 0) {
        raise(signal);
        errno = savedErrno;
        return;
    }
    const FaultRecord record = faultRecordFromSignal(signal, info->si_code, info->si_addr, context);
    if (FaultReport report = gReport.load()) report(record);
    errno = savedErrno;
    // Returning runs the faulting instruction again, now under the default
    // action: the process ends with the signal that the fault raised.
}

}  // namespace

FaultRecord faultRecordFromSignal(int signal, int code, const void* faultAddress, const void* context) {
    FaultRecord r{};
    r.signal = signal;
    r.address = reinterpret_cast<std::uintptr_t>(faultAddress);
    std::uintptr_t stackPointer = 0;
    bool write = false;
#if defined(__x86_64__)
    if (context) {
        const auto* uc = static_cast<const ucontext_t*>(context);
        r.address = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
        stackPointer = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
        // Page-fault error code: bit 1 is set for a write access.
        write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
    }
#else
    (void)context;
#endif
    switch (signal) {
    case SIGSEGV: {
        const auto target = reinterpret_cast<std::uintptr_t>(faultAddress);
        const std::uintptr_t distance = target > stackPointer ? target - stackPointer : stackPointer - target;
        if (stackPointer && distance <= kStackOverflowReach) {
            r.code = kStackOverflow;
        } else {
            r.code = kAccessViolation;
            r.parameterCount = 2;
            r.parameters[0] = write ? 1 : 0;
            r.parameters[1] = target;
        }
        break;
    }
    case SIGBUS:
        r.code = kDatatypeMisalignment;
        break;
    case SIGILL:
        r.code = (code == ILL_PRVOPC || code == ILL_PRVREG) ? kPrivilegedInstruction : kIllegalInstruction;
        break;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            r.code = kIntegerDivideByZero;
            break;
        case FPE_INTOVF:
            r.code = kIntegerOverflow;
            break;
        case FPE_FLTDIV:
            r.code = kFloatDivideByZero;
            break;
        case FPE_FLTOVF:
            r.code = kFloatOverflow;
            break;
        case FPE_FLTUND:
            r.code = kFloatUnderflow;
            break;
        case FPE_FLTRES:
            r.code = kFloatInexactResult;
            break;
        case FPE_FLTSUB:
            r.code = kArrayBoundsExceeded;
            break;
        default:
            r.code = kFloatInvalidOperation;
            break;
        }
        break;
    default:
        r.code = 0;
        break;
    }
    return r;
}

void prepareThreadForFaults() {
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
        current.ss_size >= kAltStackSize)
        return;
    void* block = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return;
    stack_t stack;
    stack.ss_sp = block;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(block, kAltStackSize);
        return;
    }
    tOwnStack = block;
}

void releaseThreadFaultStack() {
    if (!tOwnStack) return;
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == tOwnStack) {
        stack_t off;
        std::memset(&off, 0, sizeof off);
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    }
    munmap(tOwnStack, kAltStackSize);
    tOwnStack = nullptr;
}

FaultReport installedFaultReport() { return gInstalled.load() ? gReport.load() : nullptr; }

void installFaultHandlers(FaultReport report) {
    gReport.store(report);
    prepareThreadForFaults();
    if (gInstalled.exchange(true)) return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaddset(&action.sa_mask, s);
    for (int s : kSignals) sigaction(s, &action, nullptr);
}

}  // namespace platform
