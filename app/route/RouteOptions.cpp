/*
 * Builds the record of routing settings, compares two of them and turns one into the bit mask that
 * maps and profiles are matched with. A record starts in the constructor, which takes the time
 * from the installed clock and the heading from the last stored fix. fromSettings then lays the
 * user's settings over it, asks the open atlas about vignettes and the traffic module about jams,
 * and ends with the matched position's heading. The sources outside the settings are optional: a
 * missing one leaves a default or the earlier value. The clock is the one piece of state that
 * records share.
 */
#include "app/route/RouteOptions.h"

#include <atomic>
#include <cmath>

#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/map/CurrentMapModule.h"
#include "app/map/MapAccess.h"
#include "app/modules/ModuleSet.h"
#include "app/route/Vehicles.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "settings/Settings.h"

namespace app {

namespace {

os::DateTime systemLocalTime() { return os::DateTime(false); }

// Never holds null, since setClock puts systemLocalTime in its place, so localTime calls it
// without a check.
std::atomic<RouteOptions::Clock> clock_{&systemLocalTime};

// The capability bit of an atlas that can route around vignette roads.
constexpr std::uint32_t kVignetteRouting = 0x80;

// Whether jams count: the user's choice when the combined jam provider has
// data for routing, else whether it holds user jams.  False without the
// traffic module.
bool jamsInUse(bool userChoice) {
    Application* application = Application::instance();
    ModuleSet* traffic = application != nullptr ? application->modules().find<ModuleSet>() : nullptr;
    if (traffic == nullptr) return false;
    TrafficSource* provider = traffic->objectFor(TrafficKind::kAll);
    // The user's choice alone is not enough: with it on and no data, the answer still falls to the
    // user jams below. With it off, user jams alone still give true.
    if (userChoice && provider->hasData(TrafficKind::kAll)) return true;
    return provider->hasData(TrafficKind::kUserJams);
}

// The heading of the matched position, the second field first; a failing
// fix history leaves the options' heading as it was.
void takeMatchedHeading(RouteOptions& options) {
    Application* application = Application::instance();
    VehiclePosition* history = application != nullptr ? application->vehiclePosition() : nullptr;
    if (history == nullptr) return;
    try {
        // Both headings are asked for in one call; the returned flags tell which of them the fix
        // carries, so a field is read only after its flag was seen.
        const MatchedFix h = history->matchedFix(MatchedFix::kRouteHeading | MatchedFix::kHeading);
        if ((h.flags & MatchedFix::kRouteHeading) != 0) {
            options.headingKnown = true;
            options.heading = h.routeHeading;
        } else if ((h.flags & MatchedFix::kHeading) != 0) {
            options.headingKnown = true;
            options.heading = h.heading;
        }
    } catch (const os::Exception&) {
        // The heading of the last fix, or none, stays.
    }
}

}  // namespace

RouteOptions::RouteOptions() : time(localTime()) {
    Application* application = Application::instance();
    LastPositionAccess* store = application != nullptr ? application->lastPositionAccess() : nullptr;
    // A separate variable, so that heading keeps its 0 when the store has none to give.
    float last = 0.0f;
    if (store != nullptr && store->lastHeading(last)) {
        headingKnown = true;
        heading = last;
    }
}

// The pointers lead to members of the settings singleton, so the caller must not delete them.
// UseJams is not among them: a change of it reaches the route manager through setJamsOptions.
std::vector<os::Setting*> routeRecalculationSettings() {
    settings::Settings& s = settings::Settings::instance();
    return {&s.RoutingStyle,
            &s.RoutingVehicle,
            &s.RoutingOptimization,
            &s.RoutingAvoidTollRoads,
            &s.RoutingAvoidUnpavedRoads,
            &s.RoutingAvoidFerryConnections,
            &s.RoutingAvoidHighways,
            &s.RoutingAvoidVignettes,
            &s.VehicleTotalWeight,
            &s.VehicleAxleWeight,
            &s.VehicleWidth,
            &s.VehicleHeight,
            &s.VehicleLength,
            &s.EnvironmentalZone,
            &s.HazardousMaterials,
            &s.ExplosiveMaterials,
            &s.HarmfulToWater,
            &s.NotLaden,
            &s.Permits,
            &s.OptionDistanceUnit,
            &s.AvoidCountries};
}

RouteOptions RouteOptions::fromSettings() {
    RouteOptions options;
    settings::Settings& s = settings::Settings::instance();

    const std::int32_t kind = static_cast<std::int32_t>(s.RoutingVehicle.get());
    // Has to come before the atlas is asked, because routingCapabilities is handed this
    // half-filled record and may go by its class.
    options.vehicleClass = routingClassOfVehicle(kind);

    OpenedMap* atlas = currentMap();
    const std::uint32_t capabilities = atlas != nullptr ? atlas->routingCapabilities(options) : 0;
    options.optimization = s.RoutingOptimization.get();
    // Replaces the user's optimisation rather than adding a flag: with 3 in the settings, bit 0x80
    // in the capabilities and the avoidance on, the record gets 2. Without an atlas the
    // capabilities are 0 and the 3 stays.
    if ((capabilities & kVignetteRouting) != 0 && s.RoutingAvoidVignettes.get()) options.optimization = 2;

    options.avoidTollRoads = s.RoutingAvoidTollRoads.get();
    // Only class 2 can carry this flag; for kind 8, which has class 7, the setting is ignored.
    options.avoidHighways = options.vehicleClass == 2 && s.RoutingAvoidHighways.get();
    options.avoidUnpavedRoads = s.RoutingAvoidUnpavedRoads.get();
    options.avoidFerries = s.RoutingAvoidFerryConnections.get();

    VehicleDimensions truck;
    // For a kind without dimensions the truck fields keep their defaults, so two such records stay
    // equal when only truck settings differ.
    if (vehicleDimensions(kind, truck)) {
        options.totalWeight = truck.totalWeight;
        options.axleWeight = truck.axleWeight;
        options.length = truck.length;
        options.width = truck.width;
        options.height = truck.height;
        options.environmentalZone = static_cast<std::int32_t>(s.EnvironmentalZone.get());
        if (s.HazardousMaterials.get()) options.loadFlags |= kHazardousMaterials;
        if (s.ExplosiveMaterials.get()) options.loadFlags |= kExplosiveMaterials;
        if (s.HarmfulToWater.get()) options.loadFlags |= kHarmfulToWater;
        if (s.NotLaden.get()) options.loadFlags |= kNotLaden;
        options.permits = s.Permits.get();
    }

    options.avoidCountries = s.AvoidCountries.get();
    options.useJams = jamsInUse(s.UseJams.get());
    // Runs after the constructor's last-fix heading is in place, so it overrides that one when it
    // has something better.
    takeMatchedHeading(options);
    return options;
}

RouteOptions::Clock RouteOptions::setClock(Clock clock) {
    return clock_.exchange(clock != nullptr ? clock : &systemLocalTime);
}

os::DateTime RouteOptions::localTime() { return clock_.load()(); }

bool RouteOptions::operator==(const RouteOptions& other) const {
    // The heading is compared exactly, so two snapshots with the same settings are unequal once
    // the vehicle has turned.
    return vehicleClass == other.vehicleClass && optimization == other.optimization && extra == other.extra &&
           avoidTollRoads == other.avoidTollRoads && avoidHighways == other.avoidHighways &&
           avoidUnpavedRoads == other.avoidUnpavedRoads && avoidFerries == other.avoidFerries &&
           useJams == other.useJams && headingKnown == other.headingKnown && heading == other.heading &&
           totalWeight == other.totalWeight && axleWeight == other.axleWeight && length == other.length &&
           width == other.width && height == other.height && loadFlags == other.loadFlags &&
           environmentalZone == other.environmentalZone && permits == other.permits &&
           avoidCountries == other.avoidCountries;
}

std::int32_t RouteOptions::headingClass(const os::Point& from, const os::Point& to) const {
    if (!headingKnown) return 0;
    // No wrapping on purpose: 359 against 1 is 358, which counts as along.
    const float d = std::abs(static_cast<float>(os::geo::bearing(from, to)) - heading);
    // Lower limits belong to the range and upper ones do not: a difference of 30 is across, 150 is
    // against, 210 is across again and 330 is along.
    if (d < 30.0f || d >= 330.0f) return 1;
    if (d >= 150.0f && d < 210.0f) return 2;
    return 3;
}

std::uint32_t RouteOptions::featureMask(std::int32_t vehicleClass, std::int32_t optimization,
                                        std::int32_t avoid0, std::int32_t avoid1, std::int32_t avoid2,
                                        std::int32_t avoid3) {
    std::uint32_t mask = 0;
    const std::uint32_t vehicle = static_cast<std::uint8_t>(vehicleClass);
    // The guard is needed because shifting a 32-bit value by 32 or more is undefined. Class -1
    // becomes 255 here and sets no bit.
    if (vehicle < 32) mask |= 1u << vehicle;

    const std::uint32_t combination =
        (avoid0 != 0 ? 1u : 0u) | (avoid1 != 0 ? 2u : 0u) | (avoid2 != 0 ? 4u : 0u) | (avoid3 != 0 ? 8u : 0u);
    // Exactly one of the sixteen bits is set, even with no avoidance: none gives bit 10, highways
    // with ferries gives 2 + 8 = 10 and so bit 20.
    mask |= 1u << (10 + combination);

    // Optimisations 0 and 1 sit at bits 8 and 9, the later ones at the top
    // of the word.  Any other value would shift by a negative amount or past
    // the word, so it gives no bit at all.
    const std::int64_t shift =
        optimization < 2 ? 8 + std::int64_t{optimization} : 26 + std::int64_t{optimization};
    // The sum is made in 64 bits, so even the largest optimisation cannot overflow before this
    // test. 5 gives 31, the last bit; 6 gives 32 and is left out.
    if (shift >= 0 && shift < 32) mask |= 1u << shift;
    return mask;
}

std::uint32_t RouteOptions::featureMask() const {
    return featureMask(vehicleClass, optimization, avoidTollRoads, avoidHighways, avoidUnpavedRoads,
                       avoidFerries);
}

}  // namespace app
