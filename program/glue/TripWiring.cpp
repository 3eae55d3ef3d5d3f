/*
 * Looks up the places of a trip in the current map and supplies the map layer that draws from the
 * trip manager of the moment. Both place lookups ask for the current map queries on each call, so
 * nothing from an earlier map is kept. The layer is kept between calls and replaced once the trip
 * manager is a different one.
 */
#include "program/glue/TripWiring.h"

#include <vector>

#include "base/system/Geo.h"
#include "base/text/Units.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/formats/objects/ComposedText.h"
#include "map/formats/objects/ObjectInfo.h"
#include "screens/mapscreen/NamePair.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/ObjectDescription.h"
#include "settings/Settings.h"

namespace program {

// Picks the closest named object among the candidates the map returns. A false result leaves out
// freshly reset, never holding an earlier place.
bool ProgramTripPlaceNames::nearestPlace(const os::Point& point, float maxMetres,
                                         std::uint32_t /*detailMask*/, tracks::TripPlace& out) {
    out = tracks::TripPlace();
    screens::CardMapQueries& map = screens::CardMapQueries::current();
    if (!map.hasMap()) return false;
    map::ObjectTypeSet everyType;
    everyType.setAll();
    std::vector<map::ObjectInfo> found;
    // The map's records come with their detail texts (place, street, house
    // number), so the winner needs no second read.
    map.nearestObjects(point, everyType, kCandidates, found);
    // Points into found, which must stay unchanged until the fields are copied out below.
    const map::ObjectInfo* best = nullptr;
    float bestMetres = 0;
    for (const map::ObjectInfo& object : found) {
        if (object.name.isEmpty()) continue;
        const float metres = os::geo::distance(point, object.position);
        // The limit is exclusive: with maxMetres 50, an object at 50 is passed over and one at
        // 49.5 counts. At equal distances the earlier candidate stays.
        if (metres >= maxMetres) continue;
        if (best == nullptr || metres < bestMetres) {
            best = &object;
            bestMetres = metres;
        }
    }
    if (best == nullptr) return false;
    map::ComposedText pair;
    screens::formatNamePair(best->street, best->houseNumber, pair);
    out.place = best->place;
    out.namePair = pair.text();
    // Works on a copy, so the place joins the address but not namePair.
    map::ComposedText address = pair;
    if (!best->place.isEmpty()) address.appendWithSeparator(best->place, map::ComposedText::kCommaSeparator);
    out.address = address.text();
    return true;
}

ProgramTrackLayer::ProgramTrackLayer(std::function<tracks::TripManager*()> trips,
                                     tracks::WaypointStore& waypoints)
    : trips_(std::move(trips)), waypoints_(waypoints) {}

tracks::TripMapLayer& ProgramTrackLayer::layer() const {
    tracks::TripManager* now = trips_ ? trips_() : nullptr;
    // The first test covers a first call without a manager, where the pointers alone may show no
    // change. Replacing the layer destroys the old one, so callers must not hold the returned
    // reference across calls.
    if (!layer_ || now != current_) {
        current_ = now;
        layer_.emplace(now, waypoints_);
    }
    return *layer_;
}

os::String ProgramTripPlaceNames::describe(const os::Point& point) {
    os::String coordinates;
    // The position format is read on each call, so a changed setting shows in the next
    // description.
    os::Units::formatPoint(coordinates, point, settings::Settings::instance().OptionPositionFormat.get());
    os::String out;
    return screens::ObjectDescription::describe(out, &screens::CardMapQueries::current(), point.x, point.y,
                                                kDescribeMetres, kDescribeLevel, -1,
                                                screens::ObjectDescription::kModeName, coordinates, nullptr);
}

}  // namespace program
