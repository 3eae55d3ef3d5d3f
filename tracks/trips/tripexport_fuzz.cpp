// A trip whose position stream holds anything, saved as GPX and as a
// MapSource document.  Saving ends in its result, never in a crash: true
// exactly when the stream opens; a file exists exactly when a record was
// read from the start; and that file reads back through our own track import
// with one point for each record read before the first that failed, at the
// same seconds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "base/files/File.h"
#include "base/files/FileFormat.h"
#include "base/files/Path.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/FuzzScratch.h"
#include "tracks/exchange/ExchangeFormats.h"
#include "tracks/trips/PositionStream.h"
#include "tracks/trips/TripExport.h"
#include "tracks/trips/TripRecord.h"

namespace {

// The seconds of the records an export copies: from the first, up to the
// first record that does not read.  False when the stream does not open.
bool exportedSeconds(const std::uint8_t* data, std::size_t size, std::vector<std::uint32_t>& seconds) {
    os::CMemoryInputStream in(data, static_cast<std::uint32_t>(size));
    try {
        tracks::PositionStreamReader reader(in);
        app::GpsFix fix;
        while (!reader.atEnd() && reader.readNext(fix)) seconds.push_back(fix.time.toUnixTime());
        return true;
    } catch (const os::IOException&) {
        return false;
    }
}

std::vector<std::uint32_t> readBackSeconds(const os::Path& path) {
    std::vector<std::uint32_t> seconds;
    std::unique_ptr<os::FormatList> formats = tracks::makeTrackImportFormats();
    std::unique_ptr<tracks::ExchangeReader> reader = tracks::createReaderFor(
        *formats, std::make_unique<os::BufferedInputStream>(new os::FileInputStream(path.text()), 4096));
    if (!reader) std::abort();  // what we wrote is not recognised
    app::GpsFix fix;
    while (reader->readPoint(fix)) {
        if ((fix.flags & app::GpsFix::FIX_TIME) == 0) std::abort();
        seconds.push_back(fix.time.toUnixTime());
    }
    return seconds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    static const os::testing::FuzzScratch scratch("tripexport_fuzz");
    static const bool rooted = ::setenv("ORVALIS_ROOT", scratch.root().c_str(), 1) == 0;
    if (!rooted) std::abort();

    tracks::TripRecord trip;
    trip.points.push_back(tracks::TripPoint{});
    trip.streamFileName = tracks::TripRecord::streamNameFor(trip.points.front());
    const os::Path folder = tracks::TripRoots::dataFolder();
    {
        os::FileOutputStream stream(folder.join(trip.streamFileName).text(), true);
        stream.write(data, static_cast<std::uint32_t>(size));
        stream.close();
    }

    std::vector<std::uint32_t> expected;
    const bool opens = exportedSeconds(data, size, expected);

    tracks::GpxTripWriter gpx;
    tracks::MpsTripWriter mps;
    const struct {
        tracks::TripExportWriter* writer;
        const char16_t* name;
    } outputs[] = {{&gpx, u"trip.gpx"}, {&mps, u"trip.mps"}};
    for (const auto& output : outputs) {
        const os::Path path = folder.join(os::String(output.name));
        os::File::remove(path, false);
        if (output.writer->write(path.text(), trip) != opens) std::abort();
        const bool written = os::File::exists(path);
        if (written != (opens && !expected.empty())) std::abort();
        if (written && readBackSeconds(path) != expected) std::abort();
    }
    return 0;
}
