// The one record of routing settings: the vehicle, the route optimisation,
// the avoidances, jam use, the heading at the start, the truck's dimensions
// and load, its permits and the countries to avoid.  Every route request
// carries a snapshot of it, and every map and routing query reads it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace os {
class Setting;
}  // namespace os

namespace app {

// The settings whose change asks for the route and the plan to be
// calculated again, in the order they are listened to: those a snapshot
// reads, and the distance unit, which the route manager passes on.
std::vector<os::Setting*> routeRecalculationSettings();

class RouteOptions {
public:
    // Where the time of a new record comes from; tests install a fixed one.
    using Clock = os::DateTime (*)();

    // Bits of loadFlags.
    static constexpr std::uint32_t kHazardousMaterials = 1;
    static constexpr std::uint32_t kExplosiveMaterials = 2;
    static constexpr std::uint32_t kHarmfulToWater = 4;
    static constexpr std::uint32_t kNotLaden = 8;

    // The defaults below, the clock's local time, and the heading of the
    // last fix when it carried one.
    RouteOptions();
    RouteOptions(const RouteOptions&) = default;
    RouteOptions& operator=(const RouteOptions&) = default;
    RouteOptions(RouteOptions&&) = default;
    RouteOptions& operator=(RouteOptions&&) = default;

    // A snapshot of the routing settings, with the open atlas's answer on
    // vignettes, the traffic module's jam features and the heading of the
    // matched position.  Never throws for a missing atlas, traffic module or
    // fix history.
    static RouteOptions fromSettings();

    // Equal in everything but valueList and time.
    bool operator==(const RouteOptions& other) const;
    bool operator!=(const RouteOptions& other) const { return !(*this == other); }

    // How the segment from -> to (map units) stands to the heading: 0 no
    // heading known, 1 along it, 2 against it (the one to avoid near the
    // start), 3 across it.  The difference is not wrapped: a bearing of 359
    // against a heading of 1 differs by 358 and is along it.
    std::int32_t headingClass(const os::Point& from, const os::Point& to) const;

    // The 32-bit feature mask that maps, routing profiles and road classes
    // are compared with: 0-7 vehicle classes, 8 and 9 optimisations 0 and 1,
    // 10-25 the sixteen combinations of the avoid flags (avoidTollRoads
    // lowest, then avoidHighways, avoidUnpavedRoads, avoidFerries), 28-31
    // optimisations 2 to 5.  Bits 26 and 27 are never set.
    std::uint32_t featureMask() const;
    // The same for loose values: the class counts by its low byte, a flag
    // as 1 when non-zero; an optimisation whose bit would fall outside the
    // word (below -8, above 5) gives no bit.
    static std::uint32_t featureMask(std::int32_t vehicleClass, std::int32_t optimization,
                                     std::int32_t avoid0, std::int32_t avoid1, std::int32_t avoid2,
                                     std::int32_t avoid3);

    // Replaces the clock (null restores the system's local time) and returns
    // the one it replaced.
    static Clock setClock(Clock clock);
    // The clock's current local time.
    static os::DateTime localTime();

    // Routing class of the vehicle: 0, 1, 2 or 7 (routingClassOfVehicle).
    std::int32_t vehicleClass = 2;
    // 1 length-based decisions; 0, 2 and 3 time-based ones.
    std::int32_t optimization = 0;
    // Alternative routes to build besides the main one; the route
    // calculation module sets it, the settings never do.
    std::int32_t extra = 0;
    // Routing element ids of a reference path that the calculation follows
    // when the list is not empty.  Not compared.
    std::vector<std::int32_t> valueList;
    bool avoidTollRoads = false;
    bool avoidHighways = false;
    bool avoidUnpavedRoads = false;
    bool avoidFerries = false;
    bool useJams = true;
    bool headingKnown = false;
    // Degrees; valid when headingKnown.
    float heading = 0.0f;
    // Kilograms and centimetres, as vehicleDimensions gives them.
    std::int32_t totalWeight = 0;
    std::int32_t axleWeight = 0;
    std::int32_t length = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t loadFlags = 0;
    std::int32_t environmentalZone = 0;
    // Local date and time when the record was made.  Not compared.
    os::DateTime time;
    // As stored in the settings.
    os::String permits;
    os::String avoidCountries;
};

}  // namespace app
