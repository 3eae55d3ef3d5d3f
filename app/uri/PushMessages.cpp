/*
 * Reads three small protobuf messages by hand on CodedInputStream. Each parse resets its fields
 * and gives readFields a handler for the fields it knows. The outer message keeps its inner one as
 * raw bytes for a second parse: 08 00 12 02 08 07 is kind 0 with action 08 07, which
 * ShowNewsAction reads as news id 7.
 */
#include "app/uri/PushMessages.h"

#include <climits>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include "base/text/Encoding.h"
#include "base/text/Utf.h"

namespace app::push {

namespace {

using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedInputStream;

constexpr std::uint32_t kVarint = WireFormatLite::WIRETYPE_VARINT;
constexpr std::uint32_t kLengthDelimited = WireFormatLite::WIRETYPE_LENGTH_DELIMITED;

// Messages of a link are small; anything above this is no message of ours.
constexpr std::size_t kMaxMessage = 1u << 20;

bool tagIs(std::uint32_t tag, int field, std::uint32_t wireType) {
    return WireFormatLite::GetTagFieldNumber(tag) == field &&
           static_cast<std::uint32_t>(WireFormatLite::GetTagWireType(tag)) == wireType;
}

// The converted text is thrown away; only the result counts. One unit per byte is room enough,
// since even a four-byte sequence gives just two UTF-16 units.
bool validUtf8(const std::string& bytes) {
    std::u16string units(bytes.size(), u'\0');
    const char* in = bytes.data();
    char16_t* out = units.data();
    return os::utf8ToUtf16(in, bytes.data() + bytes.size(), out, units.data() + units.size(), false) ==
           os::UtfOk;
}

// A handler may return Unknown only if it has read nothing past the tag, because readFields then
// skips the value itself.
enum class Field { Read, Unknown, Damaged };

// Reads the fields of a whole message in order; onField reads those the
// message knows, and the others are skipped.
template <typename OnField>
bool readFields(const std::uint8_t* data, std::size_t size, OnField onField) {
    if (size > kMaxMessage) return false;
    CodedInputStream in(data, static_cast<int>(size));
    for (;;) {
        const std::uint32_t tag = in.ReadTag();
        // ReadTag gives 0 at the end of the data but also for a bad tag, so the end must be
        // confirmed before the message counts as whole.
        if (tag == 0) return in.ConsumedEntireMessage() && in.CurrentPosition() == static_cast<int>(size);
        const Field field = onField(in, tag);
        if (field == Field::Damaged) return false;
        if (field == Field::Unknown && !WireFormatLite::SkipField(&in, tag)) return false;
    }
}

}  // namespace

// After false, fields read before the damage keep their values, so callers must check the result
// first. If a field repeats, its last value stays.
bool PushNotificationAction::parse(const std::uint8_t* data, std::size_t size) {
    actionKind = kShowNews;
    action.clear();
    return readFields(data, size, [this](CodedInputStream& in, std::uint32_t tag) {
        if (tagIs(tag, 1, kVarint)) {
            std::uint32_t kind = 0;
            if (!in.ReadVarint32(&kind) || (kind != kShowNews && kind != kShowMarket)) return Field::Damaged;
            actionKind = static_cast<std::int32_t>(kind);
            return Field::Read;
        }
        if (tagIs(tag, 2, kLengthDelimited))
            return WireFormatLite::ReadBytes(&in, &action) ? Field::Read : Field::Damaged;
        return Field::Unknown;
    });
}

bool ShowNewsAction::parse(const std::uint8_t* data, std::size_t size) {
    newsId = 0;
    hasNewsId = false;
    return readFields(data, size, [this](CodedInputStream& in, std::uint32_t tag) {
        if (!tagIs(tag, 1, kVarint)) return Field::Unknown;
        if (!in.ReadVarint32(&newsId)) return Field::Damaged;
        hasNewsId = true;
        return Field::Read;
    });
}

bool ShowMarketAction::parse(const std::uint8_t* data, std::size_t size) {
    product = os::String();
    hasProduct = false;
    return readFields(data, size, [this](CodedInputStream& in, std::uint32_t tag) {
        if (!tagIs(tag, 1, kLengthDelimited)) return Field::Unknown;
        std::string bytes;
        if (!WireFormatLite::ReadBytes(&in, &bytes) || !validUtf8(bytes)) return Field::Damaged;
        product = os::fromUtf8(bytes.data(), bytes.size());
        hasProduct = true;
        return Field::Read;
    });
}

}  // namespace app::push
