// GPX files fed with arbitrary bytes.  The first byte chooses the reader: an
// even one the track reader (the track names, then every point, then the
// points again after a rewind, written back through the track record
// writer), an odd one the waypoint reader (its records written back through
// the waypoint writer, whose output must read again).  Damage may end the
// track reading or throw the XML reader's errors from the waypoint reader;
// nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "tracks/exchange/Gpx.h"
#include "tracks/waypoints/Waypoint.h"

namespace {

class FuzzWaypoints final : public tracks::WaypointImportList {
public:
    tracks::Waypoint* append() override {
        records.push_back(std::make_unique<tracks::Waypoint>());
        records.back()->flags = tracks::Waypoint::kNoAltitude;
        records.back()->setType(tracks::Waypoint::kDefaultType);
        return records.back().get();
    }
    std::vector<std::unique_ptr<tracks::Waypoint>> records;
};

void fuzzTracks(const std::uint8_t* data, std::size_t size) {
    auto reader = tracks::makeGpxTrackReader(
        std::make_unique<os::CMemoryInputStream>(data, static_cast<std::uint32_t>(size)));
    os::String name;
    std::size_t names = 0;
    while (reader->nextName(name)) {
        if (++names > size + 1) __builtin_trap();  // every name consumes input
    }
    os::CBufferOutputStream out(4096);
    os::DataWriter writer(out);
    writer.setMode(os::DataWriter::kUtf8);
    tracks::GpxTrackRecordWriter log(writer);
    log.writeHeader(os::DateTime::fromFields(2024, 1, 1, 0, 0, 0, 0, true));
    for (int pass = 0; pass < 2; ++pass) {
        reader->rewind();
        app::GpsFix fix;
        std::size_t points = 0;
        bool wasEnded = true;
        while (reader->readPoint(fix)) {
            if (++points > size) __builtin_trap();  // every point consumes input
            if (pass == 0) {
                if (wasEnded) log.beginTrack(u"Track 000");
                log.writePoint(fix);
            }
            wasEnded = reader->trackEnded();
            const std::int32_t progress = reader->progress(100);
            if (progress < 0 || progress > 100) __builtin_trap();
        }
        if (!reader->atEnd()) __builtin_trap();
    }
    log.finish();
}

void fuzzWaypoints(const std::uint8_t* data, std::size_t size) {
    FuzzWaypoints list;
    auto reader = tracks::makeGpxWaypointReader(
        std::make_unique<os::CMemoryInputStream>(data, static_cast<std::uint32_t>(size)));
    try {
        reader->read(list);
    } catch (const os::XMLFormatException&) {
    } catch (const os::TokenizerFormatException&) {
    }
    tracks::ExportContent content;
    for (const auto& record : list.records) content.waypoints.push_back(record.get());
    os::CBufferOutputStream out(4096);
    tracks::writeGpxWaypoints(out, content, os::DateTime::fromFields(2024, 1, 1, 0, 0, 0, 0, true));

    // What we write must read back whole, one record for each.
    const auto& bytes = out.bytes();
    FuzzWaypoints again;
    auto rereader = tracks::makeGpxWaypointReader(
        std::make_unique<os::CMemoryInputStream>(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    rereader->read(again);
    if (again.records.size() != list.records.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] % 2 == 0) {
        fuzzTracks(data + 1, size - 1);
    } else {
        fuzzWaypoints(data + 1, size - 1);
    }
    return 0;
}
