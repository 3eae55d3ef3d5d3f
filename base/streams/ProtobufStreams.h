// The only ways a message is read or written: over the program's own byte
// buffers and streams, through protobuf-lite's coded streams.
//
// A parse clears the message, merges the input and then requires every
// required field, logging the missing-fields line when one is absent (the
// message keeps what was read).  A parse reads at most 64 MiB.  Stream
// failures never leave these functions as exceptions: the adapters turn them
// into the run time's read and write errors, so a failed parse or
// serialisation is reported by the result.
#pragma once

#include <cstddef>

namespace os {
class ByteBuffer;
class InputStream;
class OutputStream;
}  // namespace os

namespace os::protobuf {

class Message;

// Parses the whole byte range as one message.
bool parseFromData(Message& message, const void* data, std::size_t size);
// Parses the whole buffer as one message.
bool parseFromBuffer(Message& message, const os::ByteBuffer& buffer);
// Appends the message's encoding to the buffer.  False when the buffer
// cannot grow (it is then unchanged); a message whose encoding differs in
// length from its byte size (changed while being written) raises the run
// time's byte-size consistency error.
bool appendToBuffer(const Message& message, os::ByteBuffer& buffer);
// Frees the buffer's data, then appends.
bool serializeToBuffer(const Message& message, os::ByteBuffer& buffer);
// Parses a message from the stream in blocks of 8192 bytes; succeeds only
// when the parse did and the stream is then at its end, so data after the
// message, or a read that failed, makes it fail.
bool parseFromStream(Message& message, os::InputStream& stream);
// Writes the message (missing required fields allowed) in blocks of 8192
// bytes; false when a write failed, the last one included.
bool serializeToStream(const Message& message, os::OutputStream& stream);

}  // namespace os::protobuf
