// Garmin GPS database files fed with arbitrary bytes: every track and route
// name, every track point, every route and every waypoint is read, and the
// readers must stop on their own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "app/route/RouteDescription.h"
#include "base/streams/MemoryStreams.h"
#include "base/threads/Progress.h"
#include "tracks/exchange/MapSourceReaders.h"
#include "tracks/waypoints/Waypoint.h"

namespace {

class GdbFuzzList : public tracks::WaypointImportList {
public:
    tracks::Waypoint* append() override {
        items.push_back(std::make_unique<tracks::Waypoint>());
        return items.back().get();
    }
    std::vector<std::unique_ptr<tracks::Waypoint>> items;
};

class GdbFuzzProgress : public os::ProgressBase {
public:
    GdbFuzzProgress() : os::ProgressBase(os::String(), 0, 100) {}
    bool isCancelled() const override { return false; }
};

std::unique_ptr<os::InputStream> gdbFuzzInput(const std::uint8_t* data, std::size_t size) {
    return std::make_unique<os::CMemoryInputStream>(data, static_cast<std::uint32_t>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    {
        tracks::GdbTrackReader reader(gdbFuzzInput(data, size));
        os::String name;
        std::size_t items = 0;
        while (reader.nextName(name)) {
            if (++items > size) __builtin_trap();  // every item takes bytes of its own
        }
        reader.rewind();
        std::size_t points = 0;
        for (items = 0; !reader.atEnd(); reader.nextTrack()) {
            if (++items > size) __builtin_trap();
            if (reader.isRoute()) {
                app::RouteDescription route;
                GdbFuzzProgress progress;
                reader.readRoute(route, progress);
                // Each point read takes at least nine bytes of the record.
                if (route.points.size() > size / 9 + 1) __builtin_trap();
                continue;
            }
            app::GpsFix fix;
            while (!reader.trackEnded() && reader.readPoint(fix)) {
                if (++points > size / 12) __builtin_trap();
            }
        }
    }
    {
        tracks::GdbWaypointReader reader(gdbFuzzInput(data, size));
        GdbFuzzList list;
        reader.read(list);
        if (list.items.size() > size / 70) __builtin_trap();  // a record takes at least 73 bytes
    }
    return 0;
}
