// The system's threads as the program sees them: created suspended with an
// identifier, given a priority level, resumed, and closed through a handle.
// This is the only place where the program's own threads are created.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

struct SystemThread;
using ThreadHandle = SystemThread*;  // null is no thread

// The procedure a new thread runs; its result ends the thread.
using ThreadProcedure = std::uint32_t (*)(void* parameter);

// Flags of createThread.
constexpr std::uint32_t CreateSuspended = 0x4;
constexpr std::uint32_t StackSizeIsReservation = 0x10000;

// System error codes createThread reports.
constexpr std::uint32_t ErrorNotEnoughMemory = 8;
constexpr std::uint32_t ErrorInvalidParameter = 87;

// Priority levels: 0 is time-critical, 3 normal, 7 idle.
constexpr int ThreadPriorityNormal = 3;

// Null on failure, with the system error in *error.  The identifier is
// written before createThread returns, also for a suspended thread, and is
// the value currentThreadId() gives on that thread.
ThreadHandle createThread(std::size_t stackSize, ThreadProcedure procedure, void* parameter,
                          std::uint32_t flags, std::uint32_t* identifier, std::uint32_t* error);

// Records the level (0 to 7).  Linux gives an unprivileged process no way
// back from a lowered nice value, and threads inherit it, so the level is
// kept as a record only.
bool setThreadPriority(ThreadHandle handle, int priority);
// The recorded level; ThreadPriorityNormal until one is set, -1 for null.
int threadPriority(ThreadHandle handle);

// Lets a suspended thread run.  The previous suspend count (1 or 0), or -1
// for a null handle.
std::int32_t resumeThread(ThreadHandle handle);

// Gives up the handle.  A thread that was never resumed ends without running
// its procedure.  The thread itself goes on otherwise.
bool closeThread(ThreadHandle handle);

// The calling thread's system identifier.
std::uint64_t currentThreadId();

// For tests: replaces the creation (for instance by one that fails with
// ErrorNotEnoughMemory); returns the previous function.  Null puts the
// system creation back.
using CreateThreadFunction = ThreadHandle (*)(std::size_t stackSize, ThreadProcedure procedure,
                                              void* parameter, std::uint32_t flags, std::uint32_t* identifier,
                                              std::uint32_t* error);
CreateThreadFunction setCreateThreadFunction(CreateThreadFunction function);
// The creation of the system, for replacements that pass requests on.
ThreadHandle systemCreateThread(std::size_t stackSize, ThreadProcedure procedure, void* parameter,
                                std::uint32_t flags, std::uint32_t* identifier, std::uint32_t* error);

}  // namespace os
