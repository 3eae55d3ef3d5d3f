// The base of the program's protobuf message classes, and what every class
// needs beside its own fields: the shared empty values, the wire helpers for
// texts, bytes and embedded messages, the run time's log and its shutdown
// list.
//
// The classes run on protobuf-lite's coded streams and wire format.  They do
// not derive from the run time's own MessageLite: its parse path goes
// through an internal parse context instead of the coded input stream the
// classes are written against, and its text fields are byte strings where
// ours are UTF-16 texts.
#pragma once

#include <google/protobuf/io/coded_stream.h>

#include <cstdint>

namespace os {
class ByteBuffer;
class String;
}  // namespace os

namespace os::protobuf {

// The interface version the message classes are made for and the oldest
// run time they accept.
inline constexpr int kInterfaceVersion = 2005000;
// The most bytes one parse reads, and the deepest nesting of embedded
// messages it follows.
inline constexpr int kTotalBytesLimit = 67108864;
inline constexpr int kRecursionLimit = 100;

enum class LogLevel { Info, Warning, Error, Fatal };

// Writes "[libprotobuf LEVEL file:line] message" and a line feed to the
// standard error stream.  A fatal line ends nothing: the caller goes on.
void log(LogLevel level, const char* file, int line, const os::String& message);

class Message {
public:
    virtual ~Message();
    // "proto." and the rest of the package and the message name, nested
    // names joined by points.
    virtual os::String GetTypeName() const = 0;
    // A default-state object of the same class, owned by the caller.
    virtual Message* New() const = 0;
    virtual void Clear() = 0;
    virtual bool IsInitialized() const = 0;
    // The same text for every class: a lite message cannot name what is
    // missing.
    virtual os::String InitializationErrorString() const;
    // The caller guarantees that other is of this message's class.
    virtual void CheckTypeAndMergeFrom(const Message& other) = 0;
    // Merges the fields read up to the end of the input or of its current
    // limit; false on malformed input (what was read before stays).
    virtual bool MergePartialFromCodedStream(google::protobuf::io::CodedInputStream* input) = 0;
    // The bytes serialising will produce; stores it, and each sub-message's
    // own, as the cached sizes that writing uses.
    virtual int ByteSize() const = 0;
    virtual void SerializeWithCachedSizes(google::protobuf::io::CodedOutputStream* output) const = 0;
    // Writes GetCachedSize() bytes at target and returns their end.  The
    // classes write straight into the array; this one goes through a coded
    // stream over it and serves a class that does not.
    virtual std::uint8_t* SerializeWithCachedSizesToArray(std::uint8_t* target) const;
    virtual int GetCachedSize() const = 0;

protected:
    Message() = default;
    Message(const Message&) = default;
    Message& operator=(const Message&) = default;
};

// Runs once every registration: "check" that the classes of file were made
// for this interface, logged as fatal when not.
void verifyVersion(int madeFor, int oldestAccepted, const char* file);

// Adds a function to the shutdown list, which runs at program exit in the
// order the functions were added; the schema files' functions delete their
// default instances there.
void onShutdown(void (*function)());

// The one empty text and the one empty buffer every text and bytes field
// points at until it is set.  Never changed; freed after the shutdown list.
os::String* sharedEmptyText();
os::ByteBuffer* sharedEmptyBytes();

// Logs the fatal check of a message merged into itself.
void reportSelfMerge(const char* file, int line);

namespace wire {

constexpr std::uint32_t kVarint = 0;
constexpr std::uint32_t kFixed32 = 5;
constexpr std::uint32_t kLengthDelimited = 2;
constexpr std::uint32_t kEndGroup = 4;

constexpr std::uint32_t makeTag(int number, std::uint32_t wireType) {
    return (static_cast<std::uint32_t>(number) << 3) | wireType;
}
constexpr int tagSize(int number) { return number < 16 ? 1 : number < 2048 ? 2 : number < 262144 ? 3 : 4; }
constexpr int varintSize(std::uint32_t value) {
    return value < (1u << 7)    ? 1
           : value < (1u << 14) ? 2
           : value < (1u << 21) ? 3
           : value < (1u << 28) ? 4
                                : 5;
}
// A negative int32 or enum value travels sign-extended to 64 bits.
constexpr int int32Size(std::int32_t value) {
    return value < 0 ? 10 : varintSize(static_cast<std::uint32_t>(value));
}

// The writers of plain values, to a coded stream and straight into an
// array the cached sizes made large enough.  They sit on every message's
// hot path, hence inline.
inline void writeInt32(google::protobuf::io::CodedOutputStream* output, int number, std::int32_t value) {
    output->WriteTag(makeTag(number, kVarint));
    output->WriteVarint32SignExtended(value);
}
inline void writeUInt32(google::protobuf::io::CodedOutputStream* output, int number, std::uint32_t value) {
    output->WriteTag(makeTag(number, kVarint));
    output->WriteVarint32(value);
}
inline void writeFixed32(google::protobuf::io::CodedOutputStream* output, int number, std::uint32_t value) {
    output->WriteTag(makeTag(number, kFixed32));
    output->WriteLittleEndian32(value);
}
inline void writeFloat(google::protobuf::io::CodedOutputStream* output, int number, float value) {
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof value);
    __builtin_memcpy(&bits, &value, sizeof bits);
    writeFixed32(output, number, bits);
}
inline void writeBool(google::protobuf::io::CodedOutputStream* output, int number, bool value) {
    output->WriteTag(makeTag(number, kVarint));
    output->WriteVarint32(value ? 1 : 0);
}

using Coded = google::protobuf::io::CodedOutputStream;

inline std::uint8_t* writeInt32ToArray(int number, std::int32_t value, std::uint8_t* target) {
    target = Coded::WriteTagToArray(makeTag(number, kVarint), target);
    return Coded::WriteVarint32SignExtendedToArray(value, target);
}
inline std::uint8_t* writeUInt32ToArray(int number, std::uint32_t value, std::uint8_t* target) {
    target = Coded::WriteTagToArray(makeTag(number, kVarint), target);
    return Coded::WriteVarint32ToArray(value, target);
}
inline std::uint8_t* writeFixed32ToArray(int number, std::uint32_t value, std::uint8_t* target) {
    target = Coded::WriteTagToArray(makeTag(number, kFixed32), target);
    return Coded::WriteLittleEndian32ToArray(value, target);
}
inline std::uint8_t* writeFloatToArray(int number, float value, std::uint8_t* target) {
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof value);
    __builtin_memcpy(&bits, &value, sizeof bits);
    return writeFixed32ToArray(number, bits, target);
}
inline std::uint8_t* writeBoolToArray(int number, bool value, std::uint8_t* target) {
    target = Coded::WriteTagToArray(makeTag(number, kVarint), target);
    *target = value ? 1 : 0;
    return target + 1;
}

// The low 32 bits of a varint of up to 10 bytes, as the run time's 32-bit
// read keeps them.  Coordinates and ids take several bytes: up to five are
// decoded here when the buffer holds them, longer or cut ones by the run
// time.
inline bool readVarint(google::protobuf::io::CodedInputStream* input, std::uint32_t* value) {
    const void* data;
    int size;
    input->GetDirectBufferPointerInline(&data, &size);
    const std::uint8_t* p = static_cast<const std::uint8_t*>(data);
    if (size >= 5) {
        std::uint32_t result = p[0];
        if (result < 0x80) {
            *value = result;
            input->Skip(1);
            return true;
        }
        result &= 0x7F;
        for (int i = 1; i < 5; ++i) {
            const std::uint32_t b = p[i];
            result |= (b & 0x7F) << (7 * i);
            if (b < 0x80) {
                *value = result;
                input->Skip(i + 1);
                return true;
            }
        }
    }
    return input->ReadVarint32(value);
}
// Whether the input stands at the limit of an embedded message: its end,
// found without the run time's slow path for a tag past the buffer.  A stop
// at the total bytes limit looks the same to ExpectAtEnd but is no end: it
// is left to the tag read, which fails it.  The entry points parse under
// kTotalBytesLimit, and an embedded message never reaches past it.
inline bool atEmbeddedEnd(google::protobuf::io::CodedInputStream* input) {
    return input->ExpectAtEnd() && input->CurrentPosition() < kTotalBytesLimit;
}

// A bool is true when any bit of the whole 64-bit value is set.
inline bool readBool(google::protobuf::io::CodedInputStream* input, bool* value) {
    std::uint64_t wide;
    if (!input->ReadVarint64(&wide)) return false;
    *value = wide != 0;
    return true;
}
inline bool readFixed32(google::protobuf::io::CodedInputStream* input, std::uint32_t* value) {
    return input->ReadLittleEndian32(value);
}
inline bool readFloat(google::protobuf::io::CodedInputStream* input, float* value) {
    std::uint32_t bits;
    if (!input->ReadLittleEndian32(&bits)) return false;
    __builtin_memcpy(value, &bits, sizeof bits);
    return true;
}

// UTF-8 bytes of text as it is written: a text ending in an unpaired high
// surrogate cannot be converted, is logged and counts as empty.
int textSize(const os::String& text);
// The tag, the UTF-8 length and bytes (empty for a text textSize refuses).
void writeText(google::protobuf::io::CodedOutputStream* output, int number, const os::String& text);
std::uint8_t* writeTextToArray(int number, const os::String& text, std::uint8_t* target);
// A length and that many bytes of UTF-8: the text ends at the first zero
// byte, and an ill-formed or cut sequence makes it empty.  False only when
// the input does not hold the bytes.
bool readText(google::protobuf::io::CodedInputStream* input, os::String* text);

// The length varint of a length-delimited field; false when it is cut or
// names more bytes than the input still holds.  A limit pushed for a length
// beyond a buffer's end would stop at that end and let a cut field pass.
bool readLength(google::protobuf::io::CodedInputStream* input, int* length);

int bytesSize(const os::ByteBuffer& bytes);
void writeBytes(google::protobuf::io::CodedOutputStream* output, int number, const os::ByteBuffer& bytes);
std::uint8_t* writeBytesToArray(int number, const os::ByteBuffer& bytes, std::uint8_t* target);
bool readBytes(google::protobuf::io::CodedInputStream* input, os::ByteBuffer* bytes);

// The tag, the cached size and the fields of a message whose ByteSize ran.
void writeMessage(google::protobuf::io::CodedOutputStream* output, int number, const Message& message);
// The tag and the cached size of an embedded message; its fields follow.
inline std::uint8_t* writeMessageHeadToArray(int number, const Message& message, std::uint8_t* target) {
    target = Coded::WriteTagToArray(makeTag(number, kLengthDelimited), target);
    return Coded::WriteVarint32ToArray(static_cast<std::uint32_t>(message.GetCachedSize()), target);
}
// A length-delimited message merged into message, one nesting level deeper;
// it must end exactly at its length.
bool readMessage(google::protobuf::io::CodedInputStream* input, Message* message);

// Skips the field of a tag that no field takes; false when it cannot be
// skipped.  An end-group tag is not skipped: the caller ends the message.
bool skipField(google::protobuf::io::CodedInputStream* input, std::uint32_t tag);

}  // namespace wire

}  // namespace os::protobuf
