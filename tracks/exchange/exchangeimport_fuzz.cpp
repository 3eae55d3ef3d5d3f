// The imports fed with arbitrary files.  The first byte chooses the import:
// an even one the route import (the format found from the content among the
// route formats, the item names listed, then every item read into one route
// as "All items" reads them, and reversed), an odd one the waypoint import
// (the format found among the waypoint formats, the records read into the
// import list, numbered and merged into a store).  A file may be refused,
// fail to read or throw the tokenizer's or the XML reader's errors; nothing
// else may happen.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/route/RouteDescription.h"
#include "base/files/FileFormat.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "base/threads/Progress.h"
#include "tracks/exchange/ExchangeFormats.h"
#include "tracks/exchange/WaypointImport.h"
#include "tracks/waypoints/Waypoint.h"
#include "tracks/waypoints/WaypointStore.h"

namespace {

// A progress nobody cancels.
class UncancelledProgress final : public os::ProgressBase {
public:
    UncancelledProgress() : ProgressBase(os::String(), 0, 100) {}
    bool isCancelled() const override { return false; }
};

std::unique_ptr<os::InputStream> streamOf(const std::uint8_t* data, std::size_t size) {
    return std::make_unique<os::CMemoryInputStream>(data, static_cast<std::uint32_t>(size));
}

void readRoutes(const std::uint8_t* data, std::size_t size) {
    const std::unique_ptr<os::FormatList> formats = tracks::makeRouteImportFormats();
    std::unique_ptr<tracks::ExchangeReader> reader = tracks::createReaderFor(*formats, streamOf(data, size));
    if (!reader) return;
    os::String name;
    std::size_t items = 0;
    while (reader->nextName(name)) {
        if (++items > size + 1) __builtin_trap();  // every item consumes input
    }
    app::RouteDescription route;
    UncancelledProgress progress;
    reader->rewind();
    for (std::size_t i = 0; i < items && !reader->atEnd(); ++i) {
        const bool read = reader->isRoute() ? reader->readRoute(route, progress)
                                            : reader->readTrackAsRoute(route, progress);
        if (!read) break;
        const std::int32_t done = reader->progress(100);
        if (done < 0 || done > 100) __builtin_trap();
    }
    const std::uint32_t count = route.points.size();
    const os::Point first = count ? route.points[0].position() : os::Point();
    route.reverse();
    if (route.points.size() != count || (count && route.points[count - 1].position() != first))
        __builtin_trap();
}

void fuzzRoutes(const std::uint8_t* data, std::size_t size) {
    try {
        readRoutes(data, size);
    } catch (const os::TokenizerFormatException&) {
    } catch (const os::XMLFormatException&) {
    }
}

void fuzzWaypoints(const std::uint8_t* data, std::size_t size) {
    const std::unique_ptr<os::FormatList> formats = tracks::makeWaypointImportFormats();
    std::unique_ptr<tracks::WaypointReader> reader =
        tracks::createWaypointReaderFor(*formats, streamOf(data, size));
    if (!reader) return;
    tracks::WaypointStore store;
    tracks::StoreWaypointImportList list(store);
    bool read = false;
    try {
        read = reader->read(list);
    } catch (const os::TokenizerFormatException&) {
    } catch (const os::XMLFormatException&) {
    }
    if (!read) return;
    std::vector<tracks::Waypoint*> records = list.release();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i]->name.isEmpty())
            records[i]->name = os::String::format(u"%.3d", static_cast<std::int32_t>(i + 1));
        store.addOrMerge(records[i]);
    }
    std::size_t stored = 0;
    for (const tracks::Waypoint* w = store.head(); w; w = w->next) ++stored;
    if (stored > records.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] % 2 == 0) {
        fuzzRoutes(data + 1, size - 1);
    } else {
        fuzzWaypoints(data + 1, size - 1);
    }
    return 0;
}
