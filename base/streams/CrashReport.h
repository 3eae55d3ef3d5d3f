// Hardware exceptions: the filter that turns them into os::ESEH, the crash
// text that describes one, and the default reporter that logs and shows it.
//
// On Linux a fault arrives as a signal and the process cannot go on after
// it: installFaultHandlers makes the signal handler write the crash text to
// the error log and to stderr before the process ends with the signal.  The
// filter and the reporters serve the guards that catch os::ESEH (and tests),
// and keep the text the same on every path.
#pragma once

#include <cstdint>

#include "base/system/Exception.h"

namespace os {

class String;

// The version text that ends every crash text.
inline constexpr char kBuildVersion[] = "1.0.0";

// The crash text is built into a buffer of this many units, terminator included.
inline constexpr std::uint32_t kCrashTextSize = 256;

// The filter of a guard: throws an os::ESEH for the eight codes it knows (an
// access violation only with at least 2 parameter words) and returns 0 for
// every other code, which then takes its course as without the guard.  A
// null reporter selects defaultShowException.
int sehFilter(const ExceptionRecord& record, CrashReporter reporter, std::uintptr_t userValue);

// Builds the crash text of the exception and hands it with the user value to
// the exception's reporter; returns what the reporter returns.
int formatStructuredException(const ESEH& exception);

// The default reporter: writes the text to the error log with the tag
// "_DefaultShowException", then shows "Internal error.\n" (translated) and the
// text to the user.
int defaultShowException(const String& text, std::uintptr_t userValue);

// The crash text (at most kCrashTextSize - 1 units and a terminator) into
// out; returns its length.  Allocates nothing and takes no lock, so the fault handler uses it too.
std::uint32_t formatCrashText(char16_t* out, std::uint32_t code, std::uintptr_t address,
                              const std::uintptr_t* information, std::uintptr_t handlerAddress);

// Whether the filter turns the code into an os::ESEH.
bool isReportedException(std::uint32_t code, std::uint32_t parameterCount);

// The handler address that the filter puts into every os::ESEH.
std::uintptr_t sehFilterAddress();

// Reports hardware faults of every thread as the default reporter would (the
// error log and stderr), then lets the process end with the signal.  The
// error log's host path is fixed now: the device root must be set before.
void installFaultHandlers();

// For threads that may fault: an alternate signal stack, so that even a stack
// overflow is reported; release it before the thread ends.
void prepareThreadForFaults();
void releaseThreadFaultStack();

}  // namespace os
