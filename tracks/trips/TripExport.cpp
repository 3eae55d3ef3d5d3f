/*
 * Turns a stored position stream into a GPX or MapSource file. A format entry from
 * makeTripExportFormats hands out a writer through its maker function; the writer builds the log
 * of its format for the given path, and copyTripInto moves the fixes from the stream into it one
 * at a time. The two writers differ only in the log they build, so the handling of stream errors
 * sits in one place.
 */
#include "tracks/trips/TripExport.h"

#include <new>

#include "app/fixdispatch/GpsFix.h"
#include "base/files/Path.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "tracks/exchange/TrackLogWriter.h"
#include "tracks/trips/PositionStream.h"
#include "tracks/trips/TripRecord.h"

namespace tracks {

namespace {

// The stream is read in blocks of this size.
constexpr std::uint32_t kTripReadBuffer = 4096;

// Feeds every record of the trip's stream to the log; false on any file
// error, the log's included.
bool copyTripInto(TrackLogWriter& log, const TripRecord& trip) {
    try {
        const os::Path streamPath = resolveTripFile(trip.streamFileName);
        // An empty path means the stream name led to no file, so the copy fails before a stream is
        // opened.
        if (streamPath.isEmpty()) return false;
        os::BufferedInputStream in(new os::FileInputStream(streamPath.text()), kTripReadBuffer);
        PositionStreamReader reader(in);
        // The track is begun only once the stream is open, so a stream that cannot be opened fails
        // before the log is given a track.
        log.newTrack();
        app::GpsFix fix;
        while (!reader.atEnd() && reader.readNext(fix)) log.addPoint(fix);
        return true;
    } catch (const os::IOException&) {
        return false;
    }
}

std::unique_ptr<TripExportWriter> makeGpxTripWriter() {
    // The non-throwing new turns a failed allocation into an empty pointer, which createWriter
    // passes on as its null.
    return std::unique_ptr<TripExportWriter>(new (std::nothrow) GpxTripWriter);
}

std::unique_ptr<TripExportWriter> makeMpsTripWriter() {
    return std::unique_ptr<TripExportWriter>(new (std::nothrow) MpsTripWriter);
}

}  // namespace

bool GpxTripWriter::write(const os::String& path, const TripRecord& trip) {
    // The log writes its end and closes the file when it goes, which never
    // throws.
    GpxTrackLogWriter log(path);
    return copyTripInto(log, trip);
}

bool MpsTripWriter::write(const os::String& path, const TripRecord& trip) {
    MpsTrackLogWriter log(path);
    return copyTripInto(log, trip);
}

TripExportFormat::TripExportFormat(const os::TrText& displayName, const os::String& mask,
                                   const os::String& extension, TripWriterMaker maker)
    : os::FileType(displayName, mask, extension), maker_(maker) {}

std::unique_ptr<TripExportWriter> TripExportFormat::createWriter() const {
    return maker_ != nullptr ? maker_() : nullptr;
}

std::unique_ptr<os::FormatList> makeTripExportFormats() {
    auto list = std::make_unique<os::FormatList>();
    list->add(new TripExportFormat(os::TrText{u"GPX Document", nullptr}, os::String(u"*.gpx"),
                                   os::String(u"gpx"), &makeGpxTripWriter));
    list->add(new TripExportFormat(os::TrText{u"MapSource Document", nullptr}, os::String(u"*.mps"),
                                   os::String(u"mps"), &makeMpsTripWriter));
    return list;
}

}  // namespace tracks
