/*
 * Turns the bytes of a connection into packet headers, bodies and control replies, and builds the
 * header bytes of outgoing packets. Order matters on the incoming side: readTalkHeader leaves the
 * input at the first body byte and yields the length that readTalkBody then takes from the same
 * input. TalkPacketStream moves a cursor over a body already in memory, and readTalkControl can
 * parse from it. Bytes missing on the connection raise a plain os::IOException, bytes missing
 * inside a body PacketParsingException.
 */
#include "services/transport/TalkProtocol.h"

#include <algorithm>
#include <cstring>

#include "base/system/Exception.h"
#include "services/transport/TalkExceptions.h"

namespace services {

namespace {

// Loops because one read may deliver fewer bytes than asked for; a read of 0 counts as the end of
// the input. Bytes taken before the failure are not put back.
void readExactly(os::InputStream& input, void* buffer, std::uint32_t count) {
    auto* into = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const std::uint32_t got = input.read(into + done, count - done);
        if (got == 0) throw os::IOException(u"IO Exception", -1);
        done += got;
    }
}

std::uint32_t littleEndian(const std::uint8_t* bytes, int count) {
    std::uint32_t value = 0;
    // Starts at the highest byte: d2 07 gives 0x07, then 0x07d2, which is 2002.
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

void readTalkHeader(os::InputStream& input, TalkHeader& header) {
    std::uint8_t meta = 0;
    readExactly(input, &meta, 1);
    // Judged before the other eight bytes are asked for, so a wrong first byte means a broken talk
    // even when nothing follows it.
    if (meta != kTalkMetaVersion) throw TalkBrokenException();
    std::uint8_t fields[8];
    readExactly(input, fields, 8);
    header.service = fields[0];
    header.type = fields[1];
    header.version = fields[2];
    header.flags = fields[3];
    const std::uint32_t length = littleEndian(fields + 4, 4);
    // Compared while still unsigned: ff ff ff ff would be -1 as a signed number and pass. The
    // limit also keeps the casts to int32_t below in range.
    if (length > kTalkMaxLength) throw PacketParsingException();
    header.hasSequence = header.flags == kTalkSequenceFlag;
    header.sequence = -1;
    if (header.hasSequence) {
        // The length counts the sequence number: below 2 it cannot.
        if (length < 2) throw PacketParsingException();
        std::uint8_t sequence[2];
        readExactly(input, sequence, 2);
        // The bytes fe ff become -2. A received ff ff gives -1 as well, so hasSequence, not the
        // value, tells whether a number came.
        header.sequence = static_cast<std::int16_t>(littleEndian(sequence, 2));
        header.length = static_cast<std::int32_t>(length - 2);
    } else {
        header.length = static_cast<std::int32_t>(length);
    }
}

std::vector<std::uint8_t> readTalkBody(os::InputStream& input, std::int32_t length) {
    std::vector<std::uint8_t> body;
    if (length <= 0) return body;
    // The memory follows the bytes that really came, in steps.
    constexpr std::uint32_t kStep = 64 * 1024;
    const auto total = static_cast<std::uint32_t>(length);
    while (body.size() < total) {
        const std::size_t done = body.size();
        // A length of 70000 is read as 65536 and then 4464 bytes.
        const std::uint32_t chunk = std::min<std::uint32_t>(kStep, total - static_cast<std::uint32_t>(done));
        body.resize(done + chunk);
        readExactly(input, body.data() + done, chunk);
    }
    return body;
}

void readTalkControl(os::InputStream& packet, TalkControl& control) {
    std::uint8_t fields[9];
    // The count check serves input streams that return short; TalkPacketStream throws by itself.
    if (packet.read(fields, 9) != 9) throw PacketParsingException();
    control.reserved = littleEndian(fields, 4);
    control.kind = fields[4];
    control.sessionId = littleEndian(fields + 5, 4);
    control.sequence = -1;
    if (control.kind == 2) {
        std::uint8_t sequence[2];
        if (packet.read(sequence, 2) != 2) throw PacketParsingException();
        control.sequence = static_cast<std::int16_t>(littleEndian(sequence, 2));
    }
}

const os::String& TalkPacketStream::name() const {
    static const os::String kName(u"TalkPacketStream");
    return kName;
}

std::uint32_t TalkPacketStream::read(void* buffer, std::uint32_t count) {
    // Asking for nothing succeeds even at the end of the body.
    if (count == 0) return 0;
    // Checked before anything is copied, so a refused read leaves the position where it was.
    if (count > remaining()) throw PacketParsingException();
    std::memcpy(buffer, data_ + position_, count);
    position_ += count;
    return count;
}

std::int32_t TalkPacketStream::readByte() {
    if (position_ >= size_) throw PacketParsingException();
    return data_[position_++];
}

std::uint32_t TalkPacketStream::readUInt32() {
    std::uint8_t bytes[4];
    read(bytes, 4);
    return littleEndian(bytes, 4);
}

void TalkPacketStream::seek(std::int64_t offset, std::int32_t origin) {
    // Any origin other than current or end counts from the start. The end itself is a valid
    // target.
    std::int64_t target = offset;
    if (origin == os::kSeekCurrent) target += position_;
    if (origin == os::kSeekEnd) target += size_;
    if (target < 0 || target > static_cast<std::int64_t>(size_))
        throw os::IOException(u"TalkPacketStream: seek outside the packet", -1);
    position_ = static_cast<std::uint32_t>(target);
}

std::vector<std::uint8_t> talkHeaderBytes(std::uint8_t service, std::uint8_t type, std::uint8_t version,
                                          std::uint32_t bodyLength, bool withSequence,
                                          std::int16_t sequence) {
    const std::uint32_t length = bodyLength + (withSequence ? 2u : 0u);
    std::vector<std::uint8_t> bytes = {kTalkMetaVersion,
                                       service,
                                       type,
                                       version,
                                       withSequence ? kTalkSequenceFlag : std::uint8_t{0},
                                       static_cast<std::uint8_t>(length),
                                       static_cast<std::uint8_t>(length >> 8),
                                       static_cast<std::uint8_t>(length >> 16),
                                       static_cast<std::uint8_t>(length >> 24)};
    if (withSequence) {
        const auto value = static_cast<std::uint16_t>(sequence);
        bytes.push_back(static_cast<std::uint8_t>(value));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return bytes;
}

}  // namespace services
