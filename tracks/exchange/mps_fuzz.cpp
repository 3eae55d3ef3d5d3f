// MapSource documents fed with arbitrary bytes: every track name, every
// point and every waypoint is read, and the reader must stop on its own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "base/streams/MemoryStreams.h"
#include "tracks/exchange/MapSourceReaders.h"
#include "tracks/waypoints/Waypoint.h"

namespace {

class MpsFuzzList : public tracks::WaypointImportList {
public:
    tracks::Waypoint* append() override {
        items.push_back(std::make_unique<tracks::Waypoint>());
        return items.back().get();
    }
    std::vector<std::unique_ptr<tracks::Waypoint>> items;
};

std::unique_ptr<os::InputStream> mpsFuzzInput(const std::uint8_t* data, std::size_t size) {
    return std::make_unique<os::CMemoryInputStream>(data, static_cast<std::uint32_t>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    {
        tracks::MpsTrackReader reader(mpsFuzzInput(data, size));
        os::String name;
        std::size_t items = 0;
        while (reader.nextName(name)) {
            if (++items > size) __builtin_trap();  // every track takes bytes of its own
        }
        reader.rewind();
        app::GpsFix fix;
        std::size_t points = 0;
        while (reader.readPoint(fix)) {
            if (++points > size / 31) __builtin_trap();
            reader.trackEnded();
        }
    }
    {
        tracks::MpsWaypointReader reader(mpsFuzzInput(data, size));
        MpsFuzzList list;
        reader.read(list);
        if (list.items.size() > size / 91) __builtin_trap();
    }
    return 0;
}
