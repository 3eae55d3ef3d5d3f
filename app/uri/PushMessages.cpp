#include "app/uri/PushMessages.h"

#include <climits>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include "base/text/Encoding.h"
#include "base/text/Utf.h"

namespace app::push {

namespace {

using google::protobuf::io::CodedInputStream;
using google::protobuf::internal::WireFormatLite;

constexpr std::uint32_t kVarint = WireFormatLite::WIRETYPE_VARINT;
constexpr std::uint32_t kLengthDelimited = WireFormatLite::WIRETYPE_LENGTH_DELIMITED;

// Messages of a link are small; anything above this is no message of ours.
constexpr std::size_t kMaxMessage = 1u << 20;

bool tagIs(std::uint32_t tag, int field, std::uint32_t wireType) {
    return WireFormatLite::GetTagFieldNumber(tag) == field &&
           static_cast<std::uint32_t>(WireFormatLite::GetTagWireType(tag)) == wireType;
}

bool validUtf8(const std::string& bytes) {
    std::u16string units(bytes.size(), u'\0');
    const char* in = bytes.data();
    char16_t* out = units.data();
    return os::utf8ToUtf16(in, bytes.data() + bytes.size(), out, units.data() + units.size(), false) == os::UtfOk;
}

}  // namespace

bool PushNotificationAction::parse(const std::uint8_t* data, std::size_t size) {
    actionKind = kShowNews;
    action.clear();
    if (size > kMaxMessage) return false;
    CodedInputStream in(data, static_cast<int>(size));
    for (;;) {
        const std::uint32_t tag = in.ReadTag();
        if (tag == 0) return in.ConsumedEntireMessage() && in.CurrentPosition() == static_cast<int>(size);
        if (tagIs(tag, 1, kVarint)) {
            std::uint32_t kind = 0;
            if (!in.ReadVarint32(&kind)) return false;
            if (kind != kShowNews && kind != kShowMarket) return false;
            actionKind = static_cast<std::int32_t>(kind);
        } else if (tagIs(tag, 2, kLengthDelimited)) {
            if (!WireFormatLite::ReadBytes(&in, &action)) return false;
        } else if (!WireFormatLite::SkipField(&in, tag)) {
            return false;
        }
    }
}

bool ShowNewsAction::parse(const std::uint8_t* data, std::size_t size) {
    newsId = 0;
    hasNewsId = false;
    if (size > kMaxMessage) return false;
    CodedInputStream in(data, static_cast<int>(size));
    for (;;) {
        const std::uint32_t tag = in.ReadTag();
        if (tag == 0) return in.ConsumedEntireMessage() && in.CurrentPosition() == static_cast<int>(size);
        if (tagIs(tag, 1, kVarint)) {
            if (!in.ReadVarint32(&newsId)) return false;
            hasNewsId = true;
        } else if (!WireFormatLite::SkipField(&in, tag)) {
            return false;
        }
    }
}

bool ShowMarketAction::parse(const std::uint8_t* data, std::size_t size) {
    product = os::String();
    hasProduct = false;
    if (size > kMaxMessage) return false;
    CodedInputStream in(data, static_cast<int>(size));
    for (;;) {
        const std::uint32_t tag = in.ReadTag();
        if (tag == 0) return in.ConsumedEntireMessage() && in.CurrentPosition() == static_cast<int>(size);
        if (tagIs(tag, 1, kLengthDelimited)) {
            std::string bytes;
            if (!WireFormatLite::ReadBytes(&in, &bytes) || !validUtf8(bytes)) return false;
            product = os::fromUtf8(bytes.data(), bytes.size());
            hasProduct = true;
        } else if (!WireFormatLite::SkipField(&in, tag)) {
            return false;
        }
    }
}

}  // namespace app::push
