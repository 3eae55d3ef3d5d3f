/*
 * Builds the message texts of the file exceptions and copies a hardware exception's record into an
 * object that can be thrown. Each file exception hands fileMessage a source format and a path, and
 * passes the finished text up to IOException with error code -1. ESEH takes its fields by value,
 * so it no longer needs the record once constructed.
 */
#include "base/system/Exception.h"

#include "base/text/Translate.h"

namespace os {

namespace {

// Messages about files reach the user: the format is translated first and the
// path inserted afterwards, so a translation never has to carry the path.
String fileMessage(const char16_t* sourceFormat, const char16_t* path) {
    // The path is an argument, not part of the format, so a percent sign in it stays literal.
    return String::format(tr(sourceFormat).c_str(), path);
}

}  // namespace

Exception::Exception(const char16_t* message) : message_(message) {}

Exception::Exception(const String& message) : message_(message) {}

Exception::~Exception() = default;

EOFException::EOFException() : IOException(u"Unexpected end of file", -1) {}

FileNotFoundException::FileNotFoundException(const String& path) : FileNotFoundException(path.c_str()) {}

FileNotFoundException::FileNotFoundException(const char16_t* path)
    : IOException(fileMessage(u"File \"%ls\" not found", path), -1) {}

// The path is the only argument supplied, so sourceFormat and its translations must hold one %ls
// and no other conversion.
FileNotFoundException::FileNotFoundException(const char16_t* sourceFormat, const String& path)
    : IOException(fileMessage(sourceFormat, path.c_str()), -1) {}

OutOfFreeSpaceIOException::OutOfFreeSpaceIOException(const String& path)
    : OutOfFreeSpaceIOException(path.c_str()) {}

OutOfFreeSpaceIOException::OutOfFreeSpaceIOException(const char16_t* path)
    : IOException(fileMessage(u"Out of free space for file [%ls]", path), -1) {}

ESEH::ESEH(std::uintptr_t handlerAddress, const ExceptionRecord& record, std::uintptr_t userValue,
           CrashReporter reporter)
    : Exception(u"SEH"),
      handlerAddress_(handlerAddress),
      reporter_(reporter),
      userValue_(userValue),
      code_(record.code),
      address_(record.address),
      information_{} {
    // Keeps the loop inside both 15-word arrays: a count of 40 gives n = 15, a count of 2 copies
    // two words and leaves the zeros set by information_{} in the rest.
    const std::uint32_t n = record.parameterCount < ExceptionRecord::kMaxParameters
                                ? record.parameterCount
                                : ExceptionRecord::kMaxParameters;
    for (std::uint32_t i = 0; i < n; ++i) information_[i] = record.parameters[i];
}

}  // namespace os
