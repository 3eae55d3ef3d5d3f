// The four OziExplorer readers fed with arbitrary bytes.  The first byte
// picks the reader (0 track, 1 route, 2 handheld route, 3 waypoints); the
// rest is the file.  Every operation of the reader runs, in more than one
// order, and what the waypoint reader took is written out again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/route/RouteDescription.h"
#include "base/streams/MemoryStreams.h"
#include "base/text/String.h"
#include "base/threads/Progress.h"
#include "tracks/exchange/Ozi.h"
#include "tracks/waypoints/Waypoint.h"

namespace {

// A file has no more lines than bytes, and a reader takes each line at
// most once as a point and once as the start of a track.
void checkBounded(std::size_t steps, std::size_t size) {
    if (steps > 2 * size + 4) {
        __builtin_trap();
    }
}

struct FuzzProgress : os::ProgressBase {
    FuzzProgress() : os::ProgressBase(os::String(), 0, 100) {}
    void setValue(std::int32_t value, bool) override {
        if (value < 0 || value > 100) {
            __builtin_trap();
        }
    }
    bool isCancelled() const override { return false; }
};

struct FuzzImportList : tracks::WaypointImportList {
    tracks::Waypoint* append() override {
        items.push_back(std::make_unique<tracks::Waypoint>());
        return items.back().get();
    }
    std::vector<std::unique_ptr<tracks::Waypoint>> items;
};

void runTrackReader(tracks::ExchangeReader& reader, std::size_t size) {
    app::GpsFix fix;
    std::size_t steps = 0;
    while (reader.readPoint(fix)) {
        checkBounded(++steps, size);
        reader.trackEnded();
        reader.progress(100);
    }
    reader.rewind();
    os::String name;
    steps = 0;
    while (reader.nextName(name)) {
        checkBounded(++steps, size);
    }
    reader.rewind();
    steps = 0;
    while (!reader.atEnd()) {
        checkBounded(++steps, size);
        while (!reader.trackEnded() && reader.readPoint(fix)) {
            checkBounded(++steps, size);
        }
        reader.currentName(name);
        reader.nextTrack();
    }
}

void runRouteReader(tracks::ExchangeReader& reader, std::size_t size) {
    os::String name;
    std::size_t steps = 0;
    while (reader.nextName(name)) {
        checkBounded(++steps, size);
    }
    reader.rewind();
    steps = 0;
    FuzzProgress progress;
    while (!reader.atEnd()) {
        checkBounded(++steps, size);
        app::RouteDescription route;
        reader.readRoute(route, progress);
        if (route.points.size() > size) {
            __builtin_trap();
        }
        reader.currentName(name);
        reader.nextTrack();
    }
}

void runWaypointReader(std::unique_ptr<os::InputStream> stream, std::size_t size) {
    FuzzImportList list;
    tracks::makeOziWaypointReader(std::move(stream))->read(list);
    if (list.items.size() > size) {
        __builtin_trap();
    }
    tracks::ExportContent content;
    for (const auto& item : list.items) {
        content.waypoints.push_back(item.get());
    }
    os::CBufferOutputStream out(256);
    tracks::makeOziWaypointWriter(content)->write(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t kind = data[0] % 4;
    const std::size_t length = size - 1;
    auto stream = std::make_unique<os::CMemoryInputStream>(data + 1, static_cast<std::uint32_t>(length));
    switch (kind) {
    case 0:
        runTrackReader(*tracks::makeOziTrackReader(std::move(stream)), length);
        break;
    case 1:
        runRouteReader(*tracks::makeOziRouteReader(std::move(stream)), length);
        break;
    case 2:
        runRouteReader(*tracks::makeOziRoute2Reader(std::move(stream)), length);
        break;
    default:
        runWaypointReader(std::move(stream), length);
        break;
    }
    return 0;
}
