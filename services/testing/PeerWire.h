// The peers' own reading and writing of protobuf's wire format and of the
// transport's frames, kept apart from the program's message classes so that
// a peer judges what the client puts on the wire instead of sharing its
// mistakes.  Only what the services use: varints, fixed32 and
// length-delimited fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services::testing {

// One message being written, fields in the order they are added.
class WireWriter {
public:
    // A varint field; negative numbers take ten bytes, as int32 does.
    WireWriter& varint(int field, std::int64_t value);
    WireWriter& fixed32(int field, std::uint32_t value);
    WireWriter& bytes(int field, std::string_view value);
    WireWriter& message(int field, const WireWriter& inner) { return bytes(field, inner.data()); }

    const std::string& data() const { return data_; }

private:
    void key(int field, int type);
    void raw(std::uint64_t value);

    std::string data_;
};

// One message as read: its fields in wire order.  A repeated field shows
// once per element; for a single one the last occurrence counts.
class WireFields {
public:
    struct Field {
        int number = 0;
        int type = 0;  // 0 varint, 2 length-delimited, 5 fixed32 (1: fixed64)
        std::uint64_t value = 0;
        std::string bytes;
    };

    // False when the bytes are not a well-formed message (a cut varint or
    // field, a group, a field number of 0).
    bool parse(std::string_view data);

    bool has(int number) const { return find(number) != nullptr; }
    // The value of a varint field as int32 (the way the schemas declare
    // them), or fallback.
    std::int32_t int32(int number, std::int32_t fallback = 0) const;
    std::uint32_t uint32(int number, std::uint32_t fallback = 0) const;
    // A length-delimited field's bytes (a string or an embedded message).
    std::string bytes(int number) const;
    std::vector<std::string> all(int number) const;
    const std::vector<Field>& fields() const { return fields_; }

private:
    const Field* find(int number) const;

    std::vector<Field> fields_;
};

// A frame of the net message transport, as either side writes it.
struct Frame {
    std::int32_t service = 0;
    std::int32_t messageId = 0;
    std::optional<std::int32_t> transaction;
    std::string body;
    // Set to write a header that lacks message_id (the client must then
    // drop the connection).
    bool withoutMessageId = false;
};

// u32 little-endian header length, header, body.
std::string encodeFrame(const Frame& frame);

// Takes the bytes of a stream as they come and cuts frames out of them.
class FrameReader {
public:
    static constexpr std::uint32_t kMaxHeader = 64 * 1024;
    static constexpr std::int32_t kMaxBody = 16 * 1024 * 1024;

    enum class Result { kFrame, kNeedMore, kBad };

    void feed(const char* data, std::size_t size) { pending_.append(data, size); }
    // The next whole frame into frame; kBad (with why) for a header that
    // breaks the rules: too long, not parsing, without service_id or
    // message_id, a service id that is no service's, a body size below 0 or
    // above kMaxBody.
    Result next(Frame& frame, std::string& why);
    void clear() { pending_.clear(); }
    std::size_t buffered() const { return pending_.size(); }

private:
    std::string pending_;
};

// The service ids a header may name.
bool isServiceId(std::int64_t value);

}  // namespace services::testing
