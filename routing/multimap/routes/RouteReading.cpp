#include "routing/multimap/routes/RouteReading.h"

#include <cstdint>
#include <utility>

#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "guidance/route/Route.h"
#include "routing/multimap/data/AtlasRoutingSource.h"
#include "routing/multimap/routes/MapRoute.h"
#include "routing/multimap/routes/MultiMapRoute.h"

namespace routing::multimap {

namespace {

// Four bytes little-endian; false when the stream ends before them.
bool readWord(os::InputStream& in, std::uint32_t& out) {
    std::uint8_t bytes[4];
    std::uint32_t got = 0;
    while (got < sizeof bytes) {
        const std::uint32_t n = in.read(bytes + got, sizeof bytes - got);
        if (n == 0) return false;
        got += n;
    }
    out = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
          std::uint32_t{bytes[3]} << 24;
    return true;
}

std::uint64_t bytesLeft(os::InputStream& in) {
    const std::uint64_t size = in.size();
    const std::int64_t at = in.tell();
    if (at < 0 || static_cast<std::uint64_t>(at) >= size) return 0;
    return size - static_cast<std::uint64_t>(at);
}

// The part of map n as its map reads it; null when the map is not there,
// will not open or rejects its data.
std::unique_ptr<guidance::Route> readPart(AtlasRoutingSource& atlas, std::uint32_t n, os::InputStream& in) {
    if (n >= atlas.mapCount() || n == static_cast<std::uint32_t>(app::RoutingGraph::junctionMapNumber))
        return nullptr;
    try {
        RoutingMapOperations* map =
            atlas.openMap(n, AtlasRoutingSource::kRecordUse, AtlasRoutingSource::kRoutingMapsOnly,
                          AtlasRoutingSource::kLoadRouting);
        if (map == nullptr) return nullptr;
        return map->readRoute(in);
    } catch (const os::Exception&) {
        // An atlas whose index no longer matches the map, or part data the
        // map finds damaged: the stream gives no route.
        return nullptr;
    }
}

}  // namespace

std::unique_ptr<MultiMapRoute> readAtlasRoute(AtlasRoutingSource& atlas, os::InputStream& in) {
    std::uint32_t count = 0;
    if (!readWord(in, count)) return nullptr;
    // Every part takes at least its map number: a larger count cannot be
    // what the stream holds.
    if (std::uint64_t{count} * 4 > bytesLeft(in)) return nullptr;
    auto route = std::make_unique<MultiMapRoute>();
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t n = 0;
        if (!readWord(in, n)) return nullptr;
        std::unique_ptr<guidance::Route> part = readPart(atlas, n, in);
        if (!part) return nullptr;
        if (!route->append(std::make_unique<MapRoute>(std::move(part), static_cast<std::int32_t>(n))))
            return nullptr;
    }
    return route;
}

std::unique_ptr<MultiMapRoute> readAtlasRoute(map::Map& atlas, os::InputStream& in) {
    const std::unique_ptr<AtlasRoutingSource> source = atlasRoutingSourceFor(atlas);
    if (!source) return nullptr;
    return readAtlasRoute(*source, in);
}

}  // namespace routing::multimap
