#include "tracks/exchange/MapSourceTrackWriter.h"

#include "app/fixdispatch/GpsFix.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "tracks/exchange/MapSourceRecords.h"

namespace tracks {

namespace {

// Placeholders until the track is finished: a reader that meets an
// unfinished record sees counts that do not fit it and stops there.
constexpr std::uint32_t kLengthPlaceholder = 31000;
constexpr std::uint32_t kCountPlaceholder = 1000;
// The name and its terminator.
constexpr std::size_t kNameBytes = 64;

}  // namespace

void MapSourceTrackWriter::writeHeader() {
    os::DataWriter writer(stream_);
    writeMpsHeader(writer);
}

void MapSourceTrackWriter::beginTrack(const os::String& name) {
    if (trackOpen_) {
        if (points_ == 0) {
            return;
        }
        finishTrack();
    }
    os::DataWriter writer(stream_);
    recordStart_ = stream_.tell();
    writer.writeU32(kLengthPlaceholder);
    writer.writeBytes("T", 1);
    writeTerminated(writer, encodeText(name, false, kNameBytes - 1));
    writer.writeBytes("", 1);  // display
    writer.writeU32(0);        // colour
    countPosition_ = stream_.tell();
    writer.writeU32(kCountPlaceholder);
    trackOpen_ = true;
    points_ = 0;
}

void MapSourceTrackWriter::writePoint(const app::GpsFix& fix) {
    if (!trackOpen_) {
        return;
    }
    os::DataWriter writer(stream_);
    writer.writeU32(static_cast<std::uint32_t>(degreesToSemicircles(fix.latitude)));
    writer.writeU32(static_cast<std::uint32_t>(degreesToSemicircles(fix.longitude)));
    const bool altitude = (fix.flags & app::GpsFix::FIX_ALTITUDE) != 0;
    writer.writeBytes(altitude ? "\x01" : "", 1);
    writeDouble(writer, altitude ? fix.altitude : 0.0);
    const bool time = (fix.flags & app::GpsFix::FIX_TIME) != 0;
    writer.writeBytes(time ? "\x01" : "", 1);
    writer.writeU32(time ? fix.time.toUnixTime() : 0);
    const bool depth = (fix.flags & app::GpsFix::FIX_DEPTH) != 0;
    writer.writeBytes(depth ? "\x01" : "", 1);
    writeDouble(writer, depth ? fix.depth : 0.0);
    ++points_;
}

void MapSourceTrackWriter::finishTrack() {
    os::DataWriter writer(stream_);
    const std::int64_t end = stream_.tell();
    stream_.seek(recordStart_, os::kSeekBegin);
    writer.writeU32(static_cast<std::uint32_t>(end - recordStart_ - 5));
    stream_.seek(countPosition_, os::kSeekBegin);
    writer.writeU32(points_);
    stream_.seek(end, os::kSeekBegin);
    trackOpen_ = false;
}

void MapSourceTrackWriter::finish() {
    if (trackOpen_) {
        finishTrack();
    }
    os::DataWriter writer(stream_);
    writeTrailer(writer);
}

}  // namespace tracks
