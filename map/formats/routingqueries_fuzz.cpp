// The road queries of a routing map read further bits of the file than its
// opening does: edge attributes with their rule records, junction data,
// road chains and object points addressed by ids stored in the map, and the
// street references of the maps with traffic locations.  The input is a
// reference (u32) and a limit (u32), then the map file; every query that
// takes a position in the map gets the reference.  Whatever the file holds,
// the queries must end in an answer, the map format error or the bit
// decoders' IO error, never a crash, a hang or an unbounded allocation.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/text/SearchPattern.h"
#include "map/MapExceptions.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/FoundObjectStreams.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/SubObjectFilter.h"
#include "map/sections/RoadGraphSection.h"
#include "map/testing/BorrowedSource.h"

namespace {

std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// A graph may claim far more records than the file could hold; the walk
// stops where such a file must repeat itself.
std::uint32_t walkable(std::uint32_t count, std::size_t size) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::uint64_t{size} * 8 + 64));
}

// Each query on its own: a format error in one must not hide the others.
template <typename Query>
void attempt(Query&& query) {
    try {
        query();
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
}

void edgeQueries(map::RoutingVectorMap& map, std::size_t size) {
    const std::uint32_t edges = walkable(map.roadSection()->edgeCount(), size);
    for (std::uint32_t e = 0; e < 2 * edges; ++e) {
        attempt([&] {
            map::RoadPoint point;
            // Every part, composite edges of both layouts admitted.
            map.edgeAttributes(e, point, 0xFFF, nullptr);
            map.edgeDirectionValue(e);
            std::uint8_t first = 0;
            std::uint8_t second = 0;
            map.turnInfo(e, e + 2, first, second, nullptr);
            std::vector<map::RoutingVectorMap::SignpostItem> signposts;
            map.junctionSignposts(e, e + 2, signposts);
            map::RoutingVectorMap::TurnLanes lanes;
            map.turnLanes(e, e + 2, lanes);
        });
    }
    const std::uint32_t nodes = walkable(map.roadSection()->nodeCount(), size);
    std::vector<map::RouteEdgeEntry> room(64);
    for (std::uint32_t n = 0; n < nodes; ++n) {
        attempt([&] {
            map::RoutingNode node;
            map.readNodeWithEdges(n, node, room.data(), static_cast<std::uint32_t>(room.size()), nullptr);
        });
    }
    attempt([&] {
        os::Point point;
        std::int32_t restart = -1;
        for (std::uint32_t i = 0; i <= nodes && map.nextPendingNode(restart, point) != -1; ++i) restart = 0;
    });
    attempt([&] {
        if (std::unique_ptr<map::ConditionIterator> conditions = map.createConditionIterator()) {
            while (conditions->current() != nullptr) conditions->next();
        }
    });
}

void referencedQueries(map::RoutingVectorMap& map, const std::uint8_t* file, std::size_t size,
                       std::uint32_t reference, std::uint32_t limit) {
    attempt([&] {
        // The road matcher's look around a fix: a section of its own under
        // a car's request, so that the section drawing walks keeps its own.
        const app::RouteOptions options;
        std::unique_ptr<map::RoadGraphSection> section = map.createQuerySection(&options);
        if (section == nullptr) return;
        const os::Rect& bounds = map.bounds();
        const std::int64_t width = std::max<std::int64_t>(1, std::int64_t{bounds.x1} - bounds.x0 + 1);
        const std::int64_t height = std::max<std::int64_t>(1, std::int64_t{bounds.y1} - bounds.y0 + 1);
        const os::Point at{static_cast<std::int32_t>(bounds.x0 + reference % width),
                           static_cast<std::int32_t>(bounds.y0 + limit % height)};
        std::vector<map::RoadSegmentRecord> near;
        map.segmentsNear(at, static_cast<float>(limit % 500), near, *section);
        // The next fix a few metres on reads the entries the first look kept.
        const auto nearby = [](std::int32_t value, std::uint32_t bits) {
            const std::int64_t moved = std::int64_t{value} + static_cast<std::int64_t>(bits % 512) - 256;
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, INT32_MIN, INT32_MAX));
        };
        const os::Point next{nearby(at.x, reference >> 8), nearby(at.y, limit >> 8)};
        near.clear();
        map.segmentsNear(next, static_cast<float>((limit >> 16) % 500), near, *section);
    });
    attempt([&] {
        std::vector<os::LocalizedNames> names;
        map.getStreetNames(reference, names);
    });
    attempt([&] {
        os::CMemoryInputStream stream(file, static_cast<std::uint32_t>(size));
        os::BitReader reader(stream, reference % (static_cast<std::uint32_t>(size) * 8 + 1));
        std::vector<os::Point> chain;
        map.readRoadChain(limit & 0xFFFF, (limit >> 16) & 31, reader, chain);
    });
    attempt([&] {
        map::FoundObject found;
        found.objectKey[0] = reference;
        found.setPartsMask(map::FoundObject::kWantNamedPoints);
        map.completeFoundObject(found, nullptr);
    });
    attempt([&] {
        map::MapObject street;
        street.kind = map::MapObject::kStreet;
        street.dataReference = reference;
        std::vector<std::vector<os::Point>> lines;
        map::StreetSeeds seeds;
        map.collectStreetGeometry(limit, street, lines, seeds);
        // The bounded expansion from the nodes the first call found.
        seeds.mode = 1;
        map.collectStreetGeometry(limit, street, lines, seeds);
    });
    attempt([&] {
        map::MapObject street;
        street.kind = map::MapObject::kStreet;
        street.dataReference = reference;
        const os::SearchPattern pattern(os::String(u""), true);
        std::vector<std::uint8_t> characters(map::SubObjectFilter::kCharacterSetBytes, 0);
        map::SubObjectFilter filter(pattern, nullptr, characters.data(), 0, 1033, 1033);
        map::FoundObjectIterator* exact = nullptr;
        map::FoundObjectIterator* other = nullptr;
        try {
            map.listStreetAddresses(street, filter, exact, other);
        } catch (...) {
            delete exact;
            delete other;
            throw;
        }
        delete exact;
        delete other;
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool installed = (map::registerVectorMapClasses(), true);
    static_cast<void>(installed);
    if (size < 8 || size > 0xFFFFFFFFu) return 0;
    const std::uint32_t reference = u32(data);
    const std::uint32_t limit = u32(data + 4);
    const std::uint8_t* file = data + 8;
    const std::size_t fileSize = size - 8;
    map::MapFileLocation location;
    location.path = os::String(u"\\fuzz\\routing.ym2");
    try {
        // Flags 0x13 load the graph's tables as well.
        std::unique_ptr<map::Map> opened(
            map::MapFormatRegistry::instance().createMap(new map::testing::BorrowedSource(file, fileSize),
                                                         location, 0x13, 1033, nullptr));
        auto* routing = dynamic_cast<map::RoutingVectorMap*>(opened.get());
        if (routing == nullptr || routing->roadSection() == nullptr) return 0;
        edgeQueries(*routing, fileSize);
        referencedQueries(*routing, file, fileSize, reference, limit);
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
    return 0;
}
