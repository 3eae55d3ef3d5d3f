// Entry points of the protobuf-lite run time over the program's own byte
// buffer and streams (the run time's own ones take standard strings and
// standard streams, which the program does not use).
//
// Stream failures never leave these functions as exceptions: the adapters
// turn them into the run time's read and write errors, so a failed parse or
// serialisation is reported by the result.
#pragma once

namespace google::protobuf {
class MessageLite;
}  // namespace google::protobuf

namespace os {
class ByteBuffer;
class InputStream;
class OutputStream;
}  // namespace os

namespace os::protobuf {

// Parses the whole buffer as one message.
bool parseFromBuffer(google::protobuf::MessageLite& message, const os::ByteBuffer& buffer);
// Appends the message's encoding to the buffer.  False when the buffer
// cannot grow (it is then unchanged); a message whose encoding differs in
// length from its byte size (changed while being written) raises the run
// time's byte-size consistency error.
bool appendToBuffer(const google::protobuf::MessageLite& message, os::ByteBuffer& buffer);
// Frees the buffer's data, then appends.
bool serializeToBuffer(const google::protobuf::MessageLite& message, os::ByteBuffer& buffer);
// Parses a message from the stream in blocks of 8192 bytes; succeeds only
// when the parse did and the stream is then at its end, so data after the
// message, or a read that failed, makes it fail.
bool parseFromStream(google::protobuf::MessageLite& message, os::InputStream& stream);
// Writes the message (missing required fields allowed) in blocks of 8192
// bytes; false when a write failed, the last one included.
bool serializeToStream(const google::protobuf::MessageLite& message, os::OutputStream& stream);

}  // namespace os::protobuf
