/*
 * Writes and reads strings as a length prefix followed by UTF-8 bytes without a terminator. The
 * prefix is one byte for write8 and two little-endian bytes for write16, whose output read16 takes
 * back.
 */
#include "services/transport/TalkString.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/text/Encoding.h"
#include "services/transport/TalkExceptions.h"

namespace services {

void TalkString::write8(os::DataWriter& writer, const os::String& text) {
    const std::string bytes = os::toUtf8String(text);
    // The limit applies to the encoded bytes, so the text is converted first; 300 letters a are
    // written as 255.
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), 255));
    const auto lengthByte = static_cast<std::uint8_t>(length);
    writer.writeBytes(&lengthByte, 1);
    if (length > 0) writer.writeBytes(bytes.data(), length);
}

void TalkString::write16(os::DataWriter& writer, const os::String& text) {
    const std::string bytes = os::toUtf8String(text);
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), 65535));
    writer.writeU16(static_cast<std::uint16_t>(length));
    if (length > 0) writer.writeBytes(bytes.data(), length);
}

os::String TalkString::read16(os::DataReader& reader) {
    std::uint8_t prefix[2];
    if (reader.stream().read(prefix, 2) != 2) throw PacketParsingException();
    // Built unsigned, so 40 9c is 40000 and not a negative number.
    const std::uint32_t length = prefix[0] | (static_cast<std::uint32_t>(prefix[1]) << 8);
    if (length == 0) return os::String();
    std::vector<char> bytes(length);
    std::uint32_t done = 0;
    // A stream may deliver in pieces; 0 means it ended before the promised length.
    while (done < length) {
        const std::uint32_t got = reader.stream().read(bytes.data() + done, length - done);
        if (got == 0) throw PacketParsingException();
        done += got;
    }
    return os::fromUtf8(bytes.data(), bytes.size());
}

}  // namespace services
