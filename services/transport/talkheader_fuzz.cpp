// What the server sends on the talk connection, from any bytes: packet
// after packet, each header with its body, the control replies read as the
// connection reads them, and 16-bit texts read from every body.  Each must
// end in a packet or in the connection's own exceptions, and a header may
// never promise more than 16 MiB.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/streams/DataReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "services/transport/TalkExceptions.h"
#include "services/transport/TalkProtocol.h"
#include "services/transport/TalkString.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os::CMemoryInputStream input(data, static_cast<std::uint32_t>(size));
    for (int packets = 0; packets < 64 && !input.atEnd(); ++packets) {
        services::TalkHeader header;
        try {
            services::readTalkHeader(input, header);
        } catch (const os::Exception&) {
            return 0;
        }
        if (header.length < 0 || static_cast<std::uint32_t>(header.length) > services::kTalkMaxLength)
            __builtin_trap();
        if (header.hasSequence != (header.flags == services::kTalkSequenceFlag)) __builtin_trap();
        std::vector<std::uint8_t> body;
        try {
            body = services::readTalkBody(input, header.length);
        } catch (const os::IOException&) {
            return 0;
        }
        if (body.size() != static_cast<std::size_t>(header.length)) __builtin_trap();
        if (header.service == 0 && header.type == 1) {
            services::TalkPacketStream packet(body.data(), static_cast<std::uint32_t>(body.size()));
            services::TalkControl control;
            try {
                services::readTalkControl(packet, control);
                if (control.kind != 2 && control.sequence != -1) __builtin_trap();
            } catch (const services::PacketParsingException&) {
            }
        }
        services::TalkPacketStream texts(body.data(), static_cast<std::uint32_t>(body.size()));
        os::DataReader reader(texts);
        try {
            while (!texts.atEnd()) (void)services::TalkString::read16(reader);
        } catch (const os::IOException&) {
        }
    }
    return 0;
}
