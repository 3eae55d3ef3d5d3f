// GPX 1.0 files: the track reader, the waypoint reader and writer, and the
// track record writer that the GPX track logs write through.  Input and
// output are UTF-8; element names are compared exactly, prefix included.
#pragma once

#include <memory>

#include "tracks/exchange/ExchangeFormats.h"

namespace os {
class DataWriter;
struct DateTime;
}  // namespace os

namespace tracks {

// Tracks only (isRoute false).  All trkseg of one trk form one track.
// readPoint sets what the point holds and leaves the rest of the fix as the
// caller prepared it.  Damaged XML ends the reading; points delivered stay
// delivered.
std::unique_ptr<ExchangeReader> makeGpxTrackReader(std::unique_ptr<os::InputStream> stream);
// The wpt elements.  Damaged XML throws os::XMLFormatException or
// os::TokenizerFormatException to the caller.
std::unique_ptr<WaypointReader> makeGpxWaypointReader(std::unique_ptr<os::InputStream> stream);
// The waypoints of content that are not removed; text safe.
std::unique_ptr<FormatWriter> makeGpxWaypointWriter(const ExportContent& content);

// The whole waypoint file as the waypoint writer writes it, with the given
// time in its header.
void writeGpxWaypoints(os::OutputStream& stream, const ExportContent& content, const os::DateTime& time);

// The XML declaration and the gpx start tag on one line, then the metadata
// line with the time; shared by the waypoint writer and the track logs.
void writeGpxHeader(os::DataWriter& writer, const os::DateTime& time);

// The track part of a GPX track log, written through the log's data writer
// (which must be in UTF-8 mode).  A fix of mode 0 closes the open segment, so
// it stands first in a new one.
class GpxTrackRecordWriter {
public:
    explicit GpxTrackRecordWriter(os::DataWriter& writer) : writer_(&writer) {}

    // The header with the time of the log's first point.
    void writeHeader(const os::DateTime& time);
    // Opens a track named name (8-bit, at most 63 bytes), closing the one
    // before.  While the open track has no point yet nothing is written and
    // that track keeps its name.
    void beginTrack(const os::String& name);
    void writePoint(const app::GpsFix& fix);
    // Closes the open segment and track and ends the document.
    void finish();

private:
    os::DataWriter* writer_;
    bool trackOpen_ = false;
    bool trackHasPoint_ = false;
    bool segmentOpen_ = false;
};

}  // namespace tracks
