// The talk meta-protocol on the wire: the header in front of every packet,
// the server's control reply, and the stream over one packet's body that the
// services' handlers read.  All little-endian.
//
//   meta version (1, always 1) | service (1) | packet type (1) |
//   packet version (1) | flags (1) | length (4) [| sequence number (2)]
//
// The sequence number is there only when flags is 4; the length counts the
// bytes after the length field, so it includes those two.
#pragma once

#include <cstdint>
#include <vector>

#include "base/streams/Stream.h"
#include "base/text/String.h"

namespace services {

inline constexpr std::uint8_t kTalkMetaVersion = 1;
inline constexpr std::uint8_t kTalkSequenceFlag = 4;
inline constexpr std::uint32_t kTalkHeaderSize = 9;
inline constexpr std::uint32_t kTalkSequencedHeaderSize = 11;
// No packet of any service comes near it; a longer length is a broken
// stream, never a reason to reserve that much memory.
inline constexpr std::uint32_t kTalkMaxLength = 16 * 1024 * 1024;
// The services 1 to 6 and the control service 0.
inline constexpr std::uint32_t kTalkServiceCount = 7;

// A received header.  Before reading: every byte 255, no sequence number
// (-1), length -1.
struct TalkHeader {
    std::uint8_t service = 255;
    std::uint8_t type = 255;
    std::uint8_t version = 255;
    std::uint8_t flags = 255;
    bool hasSequence = false;
    std::int16_t sequence = -1;
    // The body's length: the length field less the sequence number's bytes.
    std::int32_t length = -1;
};

// Reads one header.  A meta version other than 1 throws
// TalkBrokenException; a stream that ends inside the header, os::IOException
// "IO Exception"; a length above kTalkMaxLength, or flags 4 with a length
// below 2, PacketParsingException (the stream can no longer be cut into
// packets).
void readTalkHeader(os::InputStream& input, TalkHeader& header);

// Reads exactly length bytes of a body (none for 0), growing the buffer as
// they arrive; fewer throw os::IOException "IO Exception".
std::vector<std::uint8_t> readTalkBody(os::InputStream& input, std::int32_t length);

// The server's control reply (service 0, type 1).
struct TalkControl {
    std::uint32_t reserved = 0;
    // 0 a new session, 1 a session without packets to resend, 2 a continued
    // session with its resend point.
    std::uint8_t kind = 0;
    std::uint32_t sessionId = 0;
    // Kind 2: the last sequence number the server received of this client.
    std::int16_t sequence = -1;
};

// Reads the reply from a packet stream (PacketParsingException when short).
void readTalkControl(os::InputStream& packet, TalkControl& control);

// One packet's body for its handler.  A read that cannot deliver every byte
// asked for, or that starts at the end, throws PacketParsingException.
class TalkPacketStream final : public os::InputStream {
public:
    // The bytes stay the caller's.
    TalkPacketStream(const std::uint8_t* data, std::uint32_t size) : data_(data), size_(size) {}

    void close() override { position_ = size_; }
    const os::String& name() const override;
    std::uint64_t size() override { return size_; }
    bool atEnd() override { return position_ >= size_; }
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    std::int32_t readByte() override;
    std::uint32_t readUInt32() override;
    void seek(std::int64_t offset, std::int32_t origin) override;
    std::int64_t tell() override { return position_; }
    std::uint32_t remaining() const { return size_ - position_; }

private:
    const std::uint8_t* data_;
    std::uint32_t size_;
    std::uint32_t position_ = 0;
};

// The header bytes of an outgoing packet: 9 without a sequence number, 11
// with one.
std::vector<std::uint8_t> talkHeaderBytes(std::uint8_t service, std::uint8_t type, std::uint8_t version,
                                          std::uint32_t bodyLength, bool withSequence, std::int16_t sequence);

}  // namespace services
