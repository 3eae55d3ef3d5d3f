/*
 * Gives the map cursor its outlines, road snapping and map name from the current map, and holds
 * the replaceable providers of three cursor services. Each current() returns the installed object,
 * or a built-in fallback when none is installed. For map access the fallback queries the current
 * map anew on each call; for waypoints and road events it is a plain instance of the base class.
 */
#include "screens/mapscreen/cursor/CursorServices.h"

#include <memory>

#include "app/route/RouteOptions.h"
#include "base/system/Exception.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/formats/Map.h"
#include "map/formats/MapObjectList.h"
#include "map/formats/RoadPointQueries.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/formats/objects/ObjectInfo.h"
#include "screens/mapscreen/cards/ObjectCard.h"

namespace screens {

namespace {

// The outline is read from the object found again at the card's position:
// the one whose id and map word are the card's.
constexpr std::int32_t kOutlineSearchRadius = 5;
constexpr std::uint32_t kMostOutlinePoints = 4096;

// Only a map with routing data can answer. out and flags are written on success alone, so a caller
// may try one map after another with the same variables.
bool snapOn(map::Map& onMap, const os::Point& point, os::Point& out, std::int32_t& flags) {
    auto* roads = dynamic_cast<map::RoutingVectorMap*>(&onMap);
    if (roads == nullptr) return false;
    // The default routing parameters: the point is any vehicle's to reach.
    const app::RouteOptions defaults;
    map::NearestPointResult found;
    if (!roads->nearestRoadPoint(point, &defaults, found)) return false;
    out = found.projection;
    // The directed road the point now lies on, as the route's point flags
    // carry it to the calculation.
    flags = found.directedId;
    return true;
}

class CurrentMapAccess final : public CursorMapAccess {
public:
    bool outline(const ObjectCard& card, std::vector<os::Point>& points,
                 std::vector<std::uint32_t>& rings) override {
        points.clear();
        rings.clear();
        map::Map* current = map::Map::currentMap();
        if (current == nullptr) return false;
        std::unique_ptr<map::MapObjectList> list(current->findObjectsNear(map::NearLevels{0, 0, 2},
                                                                          card.position.x, card.position.y,
                                                                          kOutlineSearchRadius, nullptr));
        if (!list) return false;
        for (std::uint32_t i = 0; i < list->count(); ++i) {
            map::ObjectInfo item;
            if (!list->get(i, item, 0)) continue;
            // Several objects can lie within the radius, so both the id and the map number have to
            // match. The first match settles the result, even if it has no points.
            if (static_cast<std::int32_t>(item.objectRef[2]) != card.objectRef[2] ||
                static_cast<std::int32_t>(item.mapNumber) != card.objectRef[3])
                continue;
            // readPoints() fills a buffer of fixed capacity, so the vector is grown to the limit
            // first and then cut to the count returned.
            points.resize(kMostOutlinePoints);
            const std::uint32_t n = list->readPoints(item, points.data(), kMostOutlinePoints);
            points.resize(n);
            if (n == 0) return false;
            // The outline is a single ring, given by its point count: 12 points give rings = {12}.
            rings.push_back(n);
            return true;
        }
        return false;
    }

    bool snapToRoad(const os::Point& point, std::int32_t, os::Point& out, std::int32_t& flags) override {
        map::Map* current = map::Map::currentMap();
        if (current == nullptr) return false;
        auto* atlas = dynamic_cast<map::Atlas*>(current);
        if (atlas == nullptr) return snapOn(*current, point, out, flags);
        // The atlas's maps that cover the point, in the index's order.
        const std::vector<map::AtlasIndexEntry>& entries = atlas->mapEntries();
        // n numbers both the index entry and the map to open, so it must stay below both counts.
        // The first covering map that yields a road wins; later ones are not compared for a nearer
        // road.
        for (std::uint32_t n = 0; n < entries.size() && n < atlas->mapCount(); ++n) {
            const map::AtlasIndexEntry& e = entries[n];
            // The index keeps the bounds at twice the map units.
            if (point.x < (e.x0 >> 1) || point.x > (e.x1 >> 1) || point.y < (e.y0 >> 1) ||
                point.y > (e.y1 >> 1))
                continue;
            map::Map* part = nullptr;
            try {
                part = atlas->getMapAll(n, 0);
            } catch (const os::Exception&) {
                // A map that cannot be opened is passed over, so that another one covering the
                // point can still answer.
                continue;
            }
            if (part != nullptr && snapOn(*part, point, out, flags)) return true;
        }
        return false;
    }

    os::String mapFileName() override {
        os::String name;
        if (map::Map* current = map::Map::currentMap()) current->getName(name);
        return name;
    }
};

// Borrowed pointers: whoever installs an object keeps it alive while it is installed, and
// installing null brings the fallback back.
CursorMapAccess* gAccess = nullptr;
CursorWaypoints* gWaypoints = nullptr;
CursorRoadEvents* gRoadEvents = nullptr;

}  // namespace

CursorMapAccess& CursorMapAccess::current() {
    static CurrentMapAccess currentMap;
    return gAccess != nullptr ? *gAccess : currentMap;
}

void CursorMapAccess::install(CursorMapAccess* access) { gAccess = access; }

CursorWaypoints& CursorWaypoints::current() {
    static CursorWaypoints none;
    return gWaypoints != nullptr ? *gWaypoints : none;
}

void CursorWaypoints::install(CursorWaypoints* waypoints) { gWaypoints = waypoints; }

CursorRoadEvents& CursorRoadEvents::current() {
    static CursorRoadEvents none;
    return gRoadEvents != nullptr ? *gRoadEvents : none;
}

void CursorRoadEvents::install(CursorRoadEvents* events) { gRoadEvents = events; }

}  // namespace screens
