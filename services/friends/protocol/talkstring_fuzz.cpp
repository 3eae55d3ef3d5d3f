// The talk strings of the friends packets, from any bytes: one after the
// other until the input ends.  Each read takes exactly its two count bytes
// and the bytes they count, fails only when fewer are left, gives either the
// empty text or one whose UTF-8 is the bytes read (up to a zero byte), and
// writes back to bytes that read as the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "services/transport/TalkExceptions.h"
#include "services/transport/TalkProtocol.h"
#include "services/transport/TalkString.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFu) return 0;
    services::TalkPacketStream input(data, static_cast<std::uint32_t>(size));
    os::DataReader reader(input);
    while (!input.atEnd()) {
        const auto at = static_cast<std::size_t>(input.tell());
        const std::size_t left = size - at;
        const std::size_t count = left >= 2 ? (data[at] | std::size_t{data[at + 1]} << 8) : 0;
        os::String text;
        try {
            text = services::TalkString::read16(reader);
        } catch (const services::PacketParsingException&) {
            if (left >= 2 && count + 2 <= left) __builtin_trap();
            return 0;
        }
        if (left < 2 || count + 2 > left) __builtin_trap();
        if (static_cast<std::size_t>(input.tell()) != at + 2 + count) __builtin_trap();

        std::string bytes(reinterpret_cast<const char*>(data + at + 2), count);
        bytes = bytes.substr(0, bytes.find('\0'));
        if (!text.isEmpty() && os::toUtf8String(text) != bytes) __builtin_trap();

        os::CBufferOutputStream out(16);
        os::DataWriter writer(out);
        services::TalkString::write16(writer, text);
        services::TalkPacketStream again(out.bytes().data(), static_cast<std::uint32_t>(out.bytes().size()));
        os::DataReader rereader(again);
        if (services::TalkString::read16(rereader) != text || !again.atEnd()) __builtin_trap();
    }
    return 0;
}
