// Hardware faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE) turned into the device's
// exception records.
//
// A process cannot safely go on after a fault on Linux, so the installed
// report function only gets the chance to write down what happened; then the
// signal takes its default action and the process ends with it.  The report
// function runs inside the signal handler, on the alternate signal stack: it
// may only do async-signal-safe work (no allocation, no locks, write(2)).
#pragma once

#include <cstdint>

namespace platform {

// The device's exception codes that faults are mapped to.
constexpr std::uint32_t kAccessViolation = 0xC0000005u;
constexpr std::uint32_t kDatatypeMisalignment = 0x80000002u;
constexpr std::uint32_t kIllegalInstruction = 0xC000001Du;
constexpr std::uint32_t kArrayBoundsExceeded = 0xC000008Cu;
constexpr std::uint32_t kFloatDenormalOperand = 0xC000008Du;
constexpr std::uint32_t kFloatDivideByZero = 0xC000008Eu;
constexpr std::uint32_t kFloatInexactResult = 0xC000008Fu;
constexpr std::uint32_t kFloatInvalidOperation = 0xC0000090u;
constexpr std::uint32_t kFloatOverflow = 0xC0000091u;
constexpr std::uint32_t kFloatUnderflow = 0xC0000093u;
constexpr std::uint32_t kIntegerDivideByZero = 0xC0000094u;
constexpr std::uint32_t kIntegerOverflow = 0xC0000095u;
constexpr std::uint32_t kPrivilegedInstruction = 0xC0000096u;
constexpr std::uint32_t kStackOverflow = 0xC00000FDu;

struct FaultRecord {
    std::uint32_t code;
    // The instruction that faulted.
    std::uintptr_t address;
    // Access violation: 2, with [0] = 1 for a write and 0 for a read, [1] = the
    // address that could not be accessed.  Otherwise 0.
    std::uint32_t parameterCount;
    std::uintptr_t parameters[2];
    int signal;
};

using FaultReport = void (*)(const FaultRecord& record);

// Installs the handlers (once per process; later calls only change the report
// function) and gives the calling thread an alternate signal stack.
void installFaultHandlers(FaultReport report);
// The report function the handlers call, null before they are installed.
FaultReport installedFaultReport();

// Gives the calling thread an alternate signal stack, so that a stack
// overflow can still be reported.  Threads that may fault call it when they
// start; a stack the thread has already (from a sanitizer, say) is kept.
void prepareThreadForFaults();
// Takes back the stack prepareThreadForFaults made; for the end of a thread.
void releaseThreadFaultStack();

// The record a fault signal describes; exposed for tests.  context is the
// handler's ucontext_t (may be null).
FaultRecord faultRecordFromSignal(int signal, int code, const void* faultAddress, const void* context);

}  // namespace platform
