// Map outlines come from outside: whatever the outline record and the bits
// it points at hold, opening a routing map and then walking, filling and
// clipping its outline must end in rings, the map format error or the bit
// reader's IO error, never a crash, a hang or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/geometry/Geometry.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/MapOutlineReader.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/formats/VectorMapClasses.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/PlainRenderContext.h"

namespace {

// Clips to what its view shows, so that rings are drawn whole or cut.
class ClippingContext : public map::testing::PlainRenderContext {
public:
    os::Rect clipRect() const override { return view.visible; }
};

void walk(map::GraphTableReader& reader) {
    os::Point p;
    do {
        while (reader.nextPoint(p)) {
        }
    } while (reader.nextRing());
}

// A window from the outline's base, so that rings are shown whole, cut or
// not at all.
os::Rect around(const map::RoutingVectorMap& routing, std::uint32_t size) {
    const map::MapOutlineLayout l = map::MapOutlineLayout::fromRecord(routing.outlineRecord());
    const std::int32_t shift = 31 - std::int32_t{l.coordinateBits};
    const auto units = [shift](std::int32_t v) {
        return shift < 0 ? 0u : static_cast<std::uint32_t>(v) << shift;
    };
    const std::uint32_t x = units(l.baseX);
    const std::uint32_t y = units(l.baseY);
    return os::Rect(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                    static_cast<std::int32_t>(x + size), static_cast<std::int32_t>(y + size));
}

template <typename Step>
void guarded(Step step) {
    try {
        step();
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool installed = (map::registerVectorMapClasses(), true);
    static_cast<void>(installed);
    if (size > 0xFFFFFFFFu) return 0;
    map::MapFileLocation location;
    location.path = os::String(u"\\fuzz\\outline.ym2");
    std::unique_ptr<map::Map> opened;
    guarded([&] {
        opened.reset(
            map::MapFormatRegistry::instance().createMap(new map::testing::BorrowedSource(data, size),
                                                         location, 0, 1033, nullptr));
    });
    auto* routing = dynamic_cast<map::RoutingVectorMap*>(opened.get());
    if (!routing) return 0;
    guarded([&] {
        std::unique_ptr<map::GraphTableReader> reader(routing->createGraphTableReader());
        if (reader) walk(*reader);
    });
    for (std::uint32_t window : {1u << 12, 1u << 16, 1u << 24}) {
        guarded([&] {
            ClippingContext context;
            context.view.visible = around(*routing, window);
            routing->drawGraphTable(context, 1);
        });
        guarded([&] {
            map::PolygonList rings;
            os::Rect area = around(*routing, window);
            routing->clipOutline(area, rings);
        });
    }
    return 0;
}
