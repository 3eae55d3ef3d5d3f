/*
 * Encodes and decodes protobuf fields and the frames that carry them. WireWriter appends a key and
 * a value per call, and encodeFrame uses it to build the header that goes between a four-byte
 * length and the body. In the other direction FrameReader collects stream bytes, has WireFields
 * parse the header, checks it and removes a frame only once it is whole. Both directions use the
 * same header fields: 1 service, 2 message id, 3 body size, 4 transaction.
 */
#include "services/testing/PeerWire.h"

namespace services::testing {

namespace {

// Moves at past the bytes read, also on failure. Ten bytes are the limit: a tenth that still has
// its high bit set returns false.
bool readVarint(std::string_view data, std::size_t& at, std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= data.size()) return false;
        const auto byte = static_cast<std::uint8_t>(data[at++]);
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

}  // namespace

// Seven bits at a time, lowest first, with the high bit set while more follow: 300 becomes AC 02.
// Zero still writes one byte.
void WireWriter::raw(std::uint64_t value) {
    while (value >= 0x80) {
        data_.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    data_.push_back(static_cast<char>(value));
}

// Field 3 of type 2 gives the key 3 x 8 + 2 = 26.
void WireWriter::key(int field, int type) { raw((static_cast<std::uint64_t>(field) << 3) | type); }

WireWriter& WireWriter::varint(int field, std::int64_t value) {
    key(field, 0);
    raw(static_cast<std::uint64_t>(value));
    return *this;
}

WireWriter& WireWriter::fixed32(int field, std::uint32_t value) {
    key(field, 5);
    for (int i = 0; i < 4; ++i) data_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return *this;
}

WireWriter& WireWriter::bytes(int field, std::string_view value) {
    key(field, 2);
    raw(value.size());
    data_.append(value);
    return *this;
}

// After false, fields_ still holds the fields read before the fault, so only a true result makes
// them a whole message.
bool WireFields::parse(std::string_view data) {
    fields_.clear();
    std::size_t at = 0;
    while (at < data.size()) {
        std::uint64_t key = 0;
        if (!readVarint(data, at, key)) return false;
        Field field;
        field.number = static_cast<int>(key >> 3);
        field.type = static_cast<int>(key & 7);
        // The upper bound is tested on the 64-bit key, since the cast to int could turn a huge
        // number into a small valid one.
        if (field.number <= 0 || (key >> 3) > 0x1FFFFFFF) return false;
        switch (field.type) {
        case 0:
            if (!readVarint(data, at, field.value)) return false;
            break;
        case 1:
        case 5: {
            const std::size_t size = field.type == 1 ? 8 : 4;
            if (data.size() - at < size) return false;
            for (std::size_t i = 0; i < size; ++i) {
                field.value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(data[at + i])) << (8 * i);
            }
            at += size;
            break;
        }
        case 2: {
            std::uint64_t length = 0;
            // Compared with the bytes left, because at + length could wrap for a huge length.
            if (!readVarint(data, at, length) || length > data.size() - at) return false;
            field.bytes.assign(data.substr(at, length));
            at += length;
            break;
        }
        default:
            return false;
        }
        fields_.push_back(std::move(field));
    }
    return true;
}

// Goes by number alone and ignores the type: int32() on a length-delimited field gives 0, not the
// fallback.
const WireFields::Field* WireFields::find(int number) const {
    const Field* last = nullptr;
    for (const Field& f : fields_) {
        if (f.number == number) last = &f;
    }
    return last;
}

std::int32_t WireFields::int32(int number, std::int32_t fallback) const {
    const Field* f = find(number);
    // Keeps the low 32 bits, so a -1 written as ten bytes comes back as -1.
    return f ? static_cast<std::int32_t>(static_cast<std::uint32_t>(f->value)) : fallback;
}

std::uint32_t WireFields::uint32(int number, std::uint32_t fallback) const {
    const Field* f = find(number);
    return f ? static_cast<std::uint32_t>(f->value) : fallback;
}

std::string WireFields::bytes(int number) const {
    const Field* f = find(number);
    return f ? f->bytes : std::string();
}

std::vector<std::string> WireFields::all(int number) const {
    std::vector<std::string> out;
    for (const Field& f : fields_) {
        if (f.number == number) out.push_back(f.bytes);
    }
    return out;
}

bool isServiceId(std::int64_t value) {
    return value == 0 || value == 2 || value == 7 || value == 8 || value == 9 || value == 10;
}

std::string encodeFrame(const Frame& frame) {
    WireWriter header;
    header.varint(1, frame.service);
    if (!frame.withoutMessageId) header.varint(2, frame.messageId);
    // An empty body has no size field; next() reads the missing field as 0.
    if (!frame.body.empty()) header.varint(3, static_cast<std::int64_t>(frame.body.size()));
    if (frame.transaction) header.varint(4, *frame.transaction);
    const std::string& h = header.data();
    std::string out;
    // The header is built first because its length leads the frame. Service 2, message 5 and a
    // three-byte body make a header of 6 bytes and a frame of 4 + 6 + 3 = 13.
    const auto n = static_cast<std::uint32_t>(h.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    out += h;
    out += frame.body;
    return out;
}

// Bytes are consumed only with kFrame. After kBad they stay, so each further call fails the same
// way until clear().
FrameReader::Result FrameReader::next(Frame& frame, std::string& why) {
    if (pending_.size() < 4) return Result::kNeedMore;
    std::uint32_t headerSize = 0;
    for (int i = 0; i < 4; ++i)
        headerSize |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(pending_[i])) << (8 * i);
    // Tested before waiting for the header, so an excessive length is refused as soon as its four
    // bytes are in.
    if (headerSize > kMaxHeader) {
        why = "header length " + std::to_string(headerSize);
        return Result::kBad;
    }
    if (pending_.size() < 4 + static_cast<std::size_t>(headerSize)) return Result::kNeedMore;
    WireFields header;
    if (!header.parse(std::string_view(pending_).substr(4, headerSize))) {
        why = "a header that does not parse";
        return Result::kBad;
    }
    // A service id outside the enumeration is dropped by a reader, which
    // leaves the header without one.
    const bool hasService = header.has(1) && isServiceId(header.int32(1));
    if (!hasService || !header.has(2)) {
        why = hasService ? "a header without message_id" : "a header without a valid service_id";
        return Result::kBad;
    }
    const std::int32_t bodySize = header.int32(3);
    // A size above the int32 range can turn negative in int32(), as 4294967295 becomes -1, hence
    // the lower bound.
    if (bodySize < 0 || bodySize > kMaxBody) {
        why = "body size " + std::to_string(bodySize);
        return Result::kBad;
    }
    const std::size_t total = 4 + static_cast<std::size_t>(headerSize) + static_cast<std::size_t>(bodySize);
    // The header is parsed anew on each call until the body is complete.
    if (pending_.size() < total) return Result::kNeedMore;
    // Clears what the caller's frame held, so that an earlier transaction does not show up in a
    // frame without one.
    frame = Frame{};
    frame.service = header.int32(1);
    frame.messageId = header.int32(2);
    if (header.has(4)) frame.transaction = header.int32(4);
    frame.body = pending_.substr(4 + headerSize, static_cast<std::size_t>(bodySize));
    // Bytes of later frames stay buffered, so a caller repeats next() until kNeedMore before it
    // feeds more.
    pending_.erase(0, total);
    return Result::kFrame;
}

}  // namespace services::testing
