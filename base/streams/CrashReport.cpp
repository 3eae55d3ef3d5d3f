/*
 * Describes hardware faults in one common text and reports them by two routes. In a guard,
 * sehFilter throws an ESEH, and the code that catches it passes it to formatStructuredException,
 * which builds the text and calls the reporter. In a signal, reportFault builds the same text on
 * the stack and writes it straight to the log and to stderr. Both routes ask isReportedException
 * first, so they agree on which codes count.
 */
#include "base/streams/CrashReport.h"

#include <unistd.h>

#include "base/streams/ErrorLog.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/text/Printf.h"
#include "base/text/String.h"
#include "base/text/Translate.h"
#include "base/text/Utf.h"
#include "platform/FaultSignals.h"

namespace os {

namespace {

// Kept out of exceptionName because its text also needs the two parameter words: the kind of
// access and the address.
constexpr std::uint32_t kAccessViolation = 0xC0000005u;

// This is also the list of reported codes: a case added here makes the filter throw for that code
// and the signal handler report it.
const char* exceptionName(std::uint32_t code) {
    switch (code) {
    case 0x80000002u:
        return "datatype misalignment";
    case 0xC000001Du:
        return "illegal instruction";
    case 0xC000008Cu:
        return "array bounds exceeded";
    case 0xC000008Eu:
        return "divide by zero (floating-point)";
    case 0xC0000094u:
        return "divide by zero (integer)";
    case 0xC0000096u:
        return "privileged instruction";
    case 0xC00000FDu:
        return "stack overlow";
    default:
        return nullptr;  // not reported
    }
}

// writeErrorLog takes the tag as a format, so a percent sign in it would be read as a conversion.
constexpr char16_t kDefaultTag[] = u"_DefaultShowException";

std::uint32_t unitsOf(const char16_t* text) {
    std::uint32_t n = 0;
    while (text[n]) ++n;
    return n;
}

// Runs inside the signal handler.
void reportFault(const platform::FaultRecord& fault) {
    if (!isReportedException(fault.code, fault.parameterCount)) return;
    std::uintptr_t information[ExceptionRecord::kMaxParameters] = {};
    // The text uses at most two words; those that the fault does not supply stay zero.
    for (std::uint32_t i = 0; i < fault.parameterCount && i < 2; ++i) information[i] = fault.parameters[i];
    // On the stack, since a fault can strike while the heap is in the middle of a change.
    char16_t text[kCrashTextSize];
    const std::uint32_t length =
        formatCrashText(text, fault.code, fault.address, information, sehFilterAddress());
    detail::writeErrorLogFromFault(text, length, kDefaultTag);
    // The error box of the default reporter cannot be shown from here.
    const char16_t internal[] = u"Internal error.\n";
    writeUtf8(2, internal, unitsOf(internal));
    writeUtf8(2, text, length);
    writeUtf8(2, u"\n", 1);
}

}  // namespace

// The count matters only for an access violation, whose text reads information[0] and
// information[1]. A division by zero passes with a count of 0.
bool isReportedException(std::uint32_t code, std::uint32_t parameterCount) {
    if (code == kAccessViolation) return parameterCount >= 2;
    return exceptionName(code) != nullptr;
}

std::uintptr_t sehFilterAddress() { return reinterpret_cast<std::uintptr_t>(&sehFilter); }

// out must hold kCrashTextSize units, and for an access violation information must hold at least
// two words.
std::uint32_t formatCrashText(char16_t* out, std::uint32_t code, std::uintptr_t address,
                              const std::uintptr_t* information, std::uintptr_t handlerAddress) {
    out[0] = 0;
    // %p writes a 0x of its own, so 0x401a2c appears as [0x0x401a2c].
    const void* instruction = reinterpret_cast<const void*>(address);
    // Addresses are 64-bit here: they are printed in full ("%llx") where the
    // text has its 8-digit fields.
    int n;
    if (code == kAccessViolation) {
        // Only 0 means a read; every other value, such as 2, is shown as a write.
        const FormatArg args[] = {instruction, information[0] == 0 ? "reads from" : "writes to",
                                  static_cast<unsigned long long>(information[1]),
                                  static_cast<unsigned long long>(handlerAddress), kBuildVersion};
        FormatArgList list(args, 5);
        n = formatCore(
            out, kCrashTextSize - 1, nullptr,
            u"Instruction at [0x%p] \n%s \ninvalid address [0x%08llx]. \nHandler: [0x%08llx]. \n(Build %s)",
            list);
    } else {
        // An os::ESEH made with another code still gets a readable line.
        const char* name = exceptionName(code) ? exceptionName(code) : "an unknown exception";
        const FormatArg args[] = {instruction, name, static_cast<unsigned long long>(handlerAddress),
                                  kBuildVersion};
        FormatArgList list(args, 4);
        n = formatCore(out, kCrashTextSize - 1, nullptr,
                       u"Instruction at [0x%p] \ncaused %s. \nHandler: [0x%08llx]. \n(Build %s)", list);
    }
    // A negative result is taken as a full buffer: the length becomes 255, and the terminator goes
    // into the last unit.
    const std::uint32_t length = n >= 0 ? static_cast<std::uint32_t>(n) : kCrashTextSize - 1;
    out[length] = 0;
    return length;
}

int sehFilter(const ExceptionRecord& record, CrashReporter reporter, std::uintptr_t userValue) {
    if (!isReportedException(record.code, record.parameterCount)) return 0;
    // The default is filled in here, so an exception thrown by the filter always carries a
    // reporter.
    throw ESEH(sehFilterAddress(), record, userValue, reporter ? reporter : &defaultShowException);
}

int formatStructuredException(const ESEH& exception) {
    char16_t text[kCrashTextSize];
    const std::uint32_t length = formatCrashText(text, exception.code(), exception.address(),
                                                 exception.information(), exception.handlerAddress());
    const String crashText(text, length);
    // Checked again for an ESEH that was not made by the filter.
    CrashReporter reporter = exception.reporter() ? exception.reporter() : &defaultShowException;
    return reporter(crashText, exception.userValue());
}

int defaultShowException(const String& text, std::uintptr_t) {
    // Logged first, so the entry is there before anything is shown.
    writeErrorLog(text, kDefaultTag);
    // The translation serves as a format and must keep the %ls that takes the text.
    const String format = tr(u"Internal error.\n%ls");
    if (ApplicationBaseSeam* application = ApplicationBaseSeam::instance()) {
        application->showMessage(format.c_str(), text);
    } else {
        // No application to show a box: the text goes where the program's
        // debug output goes.
        const String shown = String::format(format.c_str(), text);
        writeUtf8(2, shown.c_str(), shown.length());
        writeUtf8(2, u"\n", 1);
    }
    return 0;
}

void installFaultHandlers() {
    // Must come before the handlers are installed, because a fault can call reportFault from then
    // on.
    detail::prepareErrorLogForFaults();
    platform::installFaultHandlers(&reportFault);
}

void prepareThreadForFaults() { platform::prepareThreadForFaults(); }

void releaseThreadFaultStack() { platform::releaseThreadFaultStack(); }

}  // namespace os
