// The program's exception family.
//
// Every failure the program reports is thrown as os::Exception or a class
// derived from it (the allocator's std::bad_alloc aside), so that one catch
// clause in any area catches them all.  The base library's classes live here;
// an area above it derives its own in a header of its own area (see the end of
// this file).
//
// Only the destructor is virtual: the message is read directly.  Throw by
// value of the concrete class, catch by reference of any base.
//
// A few classes are named as members of another class
// (os::GetOpt::InvalidOptionException, os::MOFile::MOFileFormatException,
// skin::SkinFileParser::UnexpectedTokenException, ...).  They are defined
// under a flat name beside the family, so that a catch clause needs no more
// than the family's header, and the owning class brings them in with a member
// alias, e.g.
//     class GetOpt { public: using InvalidOptionException = GetOptInvalidOptionException; ... };
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace os {

class Exception {
public:
    // The text is copied.  Null gives the empty message.
    explicit Exception(const char16_t* message);
    explicit Exception(const String& message);
    Exception(const Exception& other) = default;
    Exception& operator=(const Exception& other) = default;
    virtual ~Exception();

    // Never null.
    const char16_t* message() const { return message_.c_str(); }
    const String& messageText() const { return message_; }

private:
    String message_;
};

// --- Input and output ------------------------------------------------------

class IOException : public Exception {
public:
    // errorCode: the operating-system error behind the failure, -1 for none.
    explicit IOException(const char16_t* message, std::int32_t errorCode = -1)
        : Exception(message), errorCode_(errorCode) {}
    explicit IOException(const String& message, std::int32_t errorCode = -1)
        : Exception(message), errorCode_(errorCode) {}

    std::int32_t errorCode() const { return errorCode_; }

private:
    std::int32_t errorCode_;
};

// "Unexpected end of file" (never translated: it names no file and is not
// meant for the user as it stands).
class EOFException : public IOException {
public:
    EOFException();
};

// The translation of "File \"%ls\" not found", formatted with the path.
class FileNotFoundException : public IOException {
public:
    explicit FileNotFoundException(const String& path);
    explicit FileNotFoundException(const char16_t* path);
    // The translation of sourceFormat, formatted with the path, for callers
    // whose message names the file otherwise.
    FileNotFoundException(const char16_t* sourceFormat, const String& path);
};

// The translation of "Out of free space for file [%ls]", formatted with the path.
class OutOfFreeSpaceIOException : public IOException {
public:
    explicit OutOfFreeSpaceIOException(const String& path);
    explicit OutOfFreeSpaceIOException(const char16_t* path);
};

class EStreamException : public IOException {
public:
    using IOException::IOException;
};

class EStreamReadTimeout : public EStreamException {
public:
    using EStreamException::EStreamException;
};

class EStreamWriteFailed : public EStreamException {
public:
    using EStreamException::EStreamException;
};

class SocketException : public IOException {
public:
    using IOException::IOException;
};

class HTTPProtocolException : public IOException {
public:
    using IOException::IOException;
};

// --- Data not in the expected form -----------------------------------------

class FormatException : public Exception {
public:
    using Exception::Exception;
};

// Member of os::MOFile.
class MOFileFormatException : public FormatException {
public:
    using FormatException::FormatException;
};

class SettingFormatException : public FormatException {
public:
    using FormatException::FormatException;
};

class UnrecognizedBitmapFormatException : public FormatException {
public:
    using FormatException::FormatException;
};

class InvalidURIException : public FormatException {
public:
    using FormatException::FormatException;
};

class UrlCodingException : public FormatException {
public:
    using FormatException::FormatException;
};

class TokenizerFormatException : public FormatException {
public:
    using FormatException::FormatException;
};

// Members of os::GetOpt, there named OptionsFormatException,
// NotEnoughOptionArgumentsException, InvalidArgumentException,
// DuplicateOptionException and InvalidOptionException.
class GetOptOptionsFormatException : public FormatException {
public:
    using FormatException::FormatException;
};

class GetOptNotEnoughOptionArgumentsException : public GetOptOptionsFormatException {
public:
    using GetOptOptionsFormatException::GetOptOptionsFormatException;
};

class GetOptInvalidArgumentException : public GetOptOptionsFormatException {
public:
    using GetOptOptionsFormatException::GetOptOptionsFormatException;
};

class GetOptDuplicateOptionException : public GetOptOptionsFormatException {
public:
    using GetOptOptionsFormatException::GetOptOptionsFormatException;
};

class GetOptInvalidOptionException : public GetOptOptionsFormatException {
public:
    using GetOptOptionsFormatException::GetOptOptionsFormatException;
};

class CalculatorException : public FormatException {
public:
    using FormatException::FormatException;
};

// --- Hardware exceptions ---------------------------------------------------

// What the system tells about a hardware exception: its code (the Windows CE
// codes, e.g. 0xC0000005 for an access violation), the address of the
// instruction that raised it and up to 15 parameter words.  For an access
// violation word 0 is 0 for a read and non-zero for a write, and word 1 is the
// address that could not be accessed.
struct ExceptionRecord {
    static constexpr std::uint32_t kMaxParameters = 15;

    std::uint32_t code = 0;
    std::uintptr_t address = 0;
    std::uint32_t parameterCount = 0;
    std::uintptr_t parameters[kMaxParameters] = {};
};

// Receives the finished crash text and the user value of the guard.
using CrashReporter = int (*)(const String& text, std::uintptr_t userValue);

// A hardware exception turned into an ordinary one (message "SEH").
class ESEH : public Exception {
public:
    // Copies code, address and the parameter words out of the record (at most
    // 15; the rest read as 0).
    ESEH(std::uintptr_t handlerAddress, const ExceptionRecord& record, std::uintptr_t userValue,
         CrashReporter reporter);

    // Address of the routine that translated the exception.
    std::uintptr_t handlerAddress() const { return handlerAddress_; }
    CrashReporter reporter() const { return reporter_; }
    std::uintptr_t userValue() const { return userValue_; }
    std::uint32_t code() const { return code_; }
    std::uintptr_t address() const { return address_; }
    // The parameter words of the record; always 15 of them.
    const std::uintptr_t* information() const { return information_; }

private:
    std::uintptr_t handlerAddress_;
    CrashReporter reporter_;
    std::uintptr_t userValue_;
    std::uint32_t code_;
    std::uintptr_t address_;
    std::uintptr_t information_[ExceptionRecord::kMaxParameters];
};

// The XML reader's error: text that is not well-formed XML.
class XMLFormatException : public FormatException {
public:
    using FormatException::FormatException;
};

}  // namespace os

// --- Classes of the areas above the base library ------------------------------
// An area declares its own exceptions in a header of its own
// (settings/SettingsExceptions.h, skin/skinfile/SkinFileParserExceptions.h,
// map/MapExceptions.h, services/ServicesExceptions.h,
// update/UpdateExceptions.h).  Those below belong to areas whose code does not
// exist yet: they move there with the first code that raises them, and stand
// here, in their owners' namespaces, so that the tree of exception classes is
// whole.  Those with an integer carry it beside the message.

namespace routing {

namespace jams {

class JamFormatException : public os::FormatException {
public:
    using os::FormatException::FormatException;
};

}  // namespace jams

class RoutingJamsFormatException : public os::FormatException {
public:
    using os::FormatException::FormatException;
};

}  // namespace routing

namespace voice {

class VoiceMsgsParserException : public os::FormatException {
public:
    using os::FormatException::FormatException;
};

class RVPLFormatException : public os::FormatException {
public:
    RVPLFormatException(const os::String& message, std::int32_t value)
        : os::FormatException(message), value_(value) {}
    std::int32_t value() const { return value_; }

private:
    std::int32_t value_;
};

}  // namespace voice

namespace net {

class NetServiceException : public os::Exception {
public:
    using os::Exception::Exception;
};

class ProtoDataException : public NetServiceException {
public:
    using NetServiceException::NetServiceException;
};

// A message a service does not know: "UnknownMessageIdException(service %d
// message_id %d)".
class UnknownMessageIdException : public NetServiceException {
public:
    UnknownMessageIdException(std::int32_t serviceId, std::int32_t messageId)
        : NetServiceException(os::String::format(u"UnknownMessageIdException(service %d message_id %d)",
                                                 serviceId, messageId)) {}
};

// A reply to no transaction that is open: "UnknownTransactionIdException(
// transaction_id %d)".
class UnknownTransactionIdException : public NetServiceException {
public:
    explicit UnknownTransactionIdException(std::int32_t transactionId)
        : NetServiceException(
              os::String::format(u"UnknownTransactionIdException(transaction_id %d)", transactionId)) {}
    explicit UnknownTransactionIdException(const char16_t* message) : NetServiceException(message) {}
};

class NoCommitIdException : public NetServiceException {
public:
    using NetServiceException::NetServiceException;
    NoCommitIdException() : NetServiceException(u"NoCommitIdException") {}
};

class IONetServiceException : public NetServiceException {
public:
    using NetServiceException::NetServiceException;
};

class SerializeNetMessageException : public IONetServiceException {
public:
    using IONetServiceException::IONetServiceException;
    SerializeNetMessageException() : IONetServiceException(u"SerializeNetMessageException") {}
};

class ParseNetMessageException : public IONetServiceException {
public:
    using IONetServiceException::IONetServiceException;
    ParseNetMessageException() : IONetServiceException(u"ParseNetMessageException") {}
};

class TalkBrokenException : public os::Exception {
public:
    using os::Exception::Exception;
};

}  // namespace net

namespace proto {

class PacketParsingException : public os::IOException {
public:
    using os::IOException::IOException;
};

class WrongPacketVersionException : public PacketParsingException {
public:
    WrongPacketVersionException(const os::String& message, std::int32_t value)
        : PacketParsingException(message), value_(value) {}
    std::int32_t value() const { return value_; }

private:
    std::int32_t value_;
};

class PacketEncodeException : public os::IOException {
public:
    using os::IOException::IOException;
};

class PacketProcessingException : public os::Exception {
public:
    using os::Exception::Exception;
};

}  // namespace proto

namespace script {

class ScriptFormatException : public os::FormatException {
public:
    using os::FormatException::FormatException;
};

}  // namespace script
