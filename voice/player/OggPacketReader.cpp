#include "voice/player/OggPacketReader.h"

#include "base/streams/Stream.h"

namespace voice {

OggPacketReader::OggPacketReader(os::InputStream& stream) : stream_(stream), state_() {
    ogg_sync_init(&sync_);
}

OggPacketReader::~OggPacketReader() {
    if (streamReady_) ogg_stream_clear(&state_);
    ogg_sync_clear(&sync_);
}

bool OggPacketReader::nextPacket(ogg_packet& packet) {
    for (;;) {
        const int got = streamReady_ ? ogg_stream_packetout(&state_, &packet) : 0;
        if (got == 1) return true;
        // A hole in the packet sequence (-1) is passed over as the library
        // leaves it: the next call gives the packet after the hole.
        if (got < 0) continue;

        ogg_page page;
        while (ogg_sync_pageout(&sync_, &page) != 1) {
            if (stream_.atEnd()) return false;
            char* buffer = ogg_sync_buffer(&sync_, kReadSize);
            if (!buffer) return false;
            const std::uint32_t read = stream_.read(buffer, static_cast<std::uint32_t>(kReadSize));
            if (read == 0 || ogg_sync_wrote(&sync_, static_cast<long>(read)) != 0) return false;
        }
        if (!streamReady_) {
            if (ogg_stream_init(&state_, ogg_page_serialno(&page)) != 0) return false;
            streamReady_ = true;
        }
        if (ogg_stream_pagein(&state_, &page) != 0) return false;
    }
}

}  // namespace voice
