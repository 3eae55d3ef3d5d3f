// Speex packets out of the Ogg pages of a sound file: libogg's sync layer
// finds the pages in what is read from the stream, its stream layer joins
// them into packets.
#pragma once

#include <ogg/ogg.h>

namespace os {
class InputStream;
}

namespace voice {

class OggPacketReader {
public:
    // stream is not owned.
    explicit OggPacketReader(os::InputStream& stream);
    virtual ~OggPacketReader();
    OggPacketReader(const OggPacketReader&) = delete;
    OggPacketReader& operator=(const OggPacketReader&) = delete;

    // The next packet of the stream: false at the end of the data, or when a
    // page cannot be taken (another logical stream, a broken page).  The
    // packet's bytes stay valid until the next call.
    bool nextPacket(ogg_packet& packet);

private:
    static constexpr long kReadSize = 4096;

    os::InputStream& stream_;
    ogg_sync_state sync_;
    ogg_stream_state state_;
    // Set once the first page named the logical stream; a serial number of 0
    // is a number like any other.
    bool streamReady_ = false;
};

}  // namespace voice
