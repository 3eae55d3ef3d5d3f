// One frame of the net message transport as it arrives: the header's length
// (unsigned 32-bit little endian), the header, the body.  What comes in is
// hostile: the lengths are capped before anything is allocated for them.
#pragma once

#include <cstdint>

#include "base/collections/ByteBuffer.h"

namespace os {
class InputStream;
class OutputStream;
}  // namespace os

namespace services {

struct NetFrame {
    // Caps on what one frame may claim: a header is a handful of varints, a
    // body the largest sync payload the services send.
    static constexpr std::uint32_t kMaxHeaderBytes = 64 * 1024;
    static constexpr std::uint32_t kMaxBodyBytes = 16 * 1024 * 1024;

    std::int32_t serviceId = 0;
    std::int32_t messageId = 0;
    bool hasTransaction = false;
    std::int32_t transactionId = 0;
    os::ByteBuffer body;
};

// Reads one whole frame.  A header that does not parse, lacks its service or
// message id, or claims more than the caps (or a negative body) raises
// os::IOException "IO Exception" with code -1, as does input that ends
// early; the caller then drops the connection.
void readNetFrame(os::InputStream& input, NetFrame& frame);

// Writes all bytes, however few each write of the stream takes; an
// os::IOException when the stream takes none.
void writeAll(os::OutputStream& output, const std::uint8_t* data, std::uint32_t size);

// Overwrites the buffer's bytes (a frame that carried a password), in a way
// the compiler keeps.
void wipe(os::ByteBuffer& buffer);

}  // namespace services
