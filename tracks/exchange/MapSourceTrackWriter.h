// Writes track logs as MapSource documents while they are recorded: one 'T'
// record per track, its length and point count patched in when the track is
// finished, so the file needs no second pass.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace app {
struct GpsFix;
}  // namespace app

namespace os {
class OutputStream;
}  // namespace os

namespace tracks {

class MapSourceTrackWriter {
public:
    // The stream stays the caller's; it must be able to seek back.
    explicit MapSourceTrackWriter(os::OutputStream& stream) : stream_(stream) {}

    // The document's 44-byte header.
    void writeHeader();
    // Opens a track record under name (in the code page, at most 63 bytes).
    // While the open track has no point yet nothing happens and it keeps its
    // name; otherwise the open track is finished first.
    void beginTrack(const os::String& name);
    // One 31-byte point of the open track from the fix's position, and its
    // altitude, time and depth where the fix has them.  Without an open
    // track nothing is written: a point outside a record would break the
    // file.
    void writePoint(const app::GpsFix& fix);
    // Finishes the open track, if any, and writes the trailer.
    void finish();

    bool trackOpen() const { return trackOpen_; }
    std::uint32_t pointsWritten() const { return points_; }

private:
    void finishTrack();

    os::OutputStream& stream_;
    bool trackOpen_ = false;
    std::int64_t recordStart_ = 0;
    std::int64_t countPosition_ = 0;
    std::uint32_t points_ = 0;
};

}  // namespace tracks
