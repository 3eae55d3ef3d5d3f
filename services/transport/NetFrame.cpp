/*
 * Turns a byte stream into one checked frame, and writes or wipes raw bytes. readNetFrame reads
 * the length, the header and the body in that order, because each part tells how much to read
 * next. Its failures funnel into badFrame, so a caller sees one kind of exception.
 */
#include "services/transport/NetFrame.h"

#include "base/streams/ProtobufStreams.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "proto/CommonHeader.pb.h"

namespace services {

namespace {

[[noreturn]] void badFrame() { throw os::IOException(u"IO Exception", -1); }

void readExactly(os::InputStream& input, std::uint8_t* target, std::uint32_t size) {
    for (std::uint32_t got = 0; got < size;) {
        const std::uint32_t n = input.read(target + got, size - got);
        // A read of zero bytes counts as the end of input; going on would loop without progress.
        if (n == 0) badFrame();
        got += n;
    }
}

// Grows the buffer as the bytes come, so that a claimed size the peer never
// sends costs no more memory than what it did send.
void readInto(os::InputStream& input, os::ByteBuffer& buffer, std::uint32_t size) {
    constexpr std::uint32_t kStep = 64 * 1024;
    if (!buffer.resize(0)) badFrame();
    for (std::uint32_t done = 0; done < size;) {
        // A size of 150000 is read as 65536, 65536 and 18928 bytes.
        const std::uint32_t part = size - done < kStep ? size - done : kStep;
        if (!buffer.resize(done + part)) badFrame();
        readExactly(input, buffer.data() + done, part);
        done += part;
    }
}

}  // namespace

void readNetFrame(os::InputStream& input, NetFrame& frame) {
    std::uint8_t length[4];
    readExactly(input, length, 4);
    const std::uint32_t headerSize = std::uint32_t(length[0]) | std::uint32_t(length[1]) << 8 |
                                     std::uint32_t(length[2]) << 16 | std::uint32_t(length[3]) << 24;
    if (headerSize > NetFrame::kMaxHeaderBytes) badFrame();

    os::ByteBuffer headerBytes;
    readInto(input, headerBytes, headerSize);
    proto::common::MessageHeader header;
    if (!os::protobuf::parseFromData(header, headerBytes.data(), headerBytes.size())) badFrame();
    // Tests presence rather than value, since 0 is a valid service or message id.
    if (!header.has_service_id() || !header.has_message_id()) badFrame();
    const std::int32_t bodySize = header.has_body_size() ? header.body_size() : 0;
    if (bodySize < 0 || static_cast<std::uint32_t>(bodySize) > NetFrame::kMaxBodyBytes) badFrame();

    // The fields are filled in before the body is read, so after an exception the frame may hold
    // new ids with a partial body and must not be used.
    frame.serviceId = static_cast<std::int32_t>(header.service_id());
    frame.messageId = header.message_id();
    frame.hasTransaction = header.has_transaction_id();
    frame.transactionId = header.has_transaction_id() ? header.transaction_id() : 0;
    // readInto first empties the buffer, so a reused frame keeps no bytes of its previous body.
    readInto(input, frame.body, static_cast<std::uint32_t>(bodySize));
}

void writeAll(os::OutputStream& output, const std::uint8_t* data, std::uint32_t size) {
    for (std::uint32_t done = 0; done < size;) {
        const std::uint32_t n = output.write(data + done, size - done);
        if (n == 0) throw os::IOException(u"IO Exception", -1);
        done += n;
    }
}

void wipe(os::ByteBuffer& buffer) {
    volatile std::uint8_t* bytes = buffer.data();
    for (std::uint32_t i = 0; i < buffer.size(); ++i) bytes[i] = 0;
}

}  // namespace services
