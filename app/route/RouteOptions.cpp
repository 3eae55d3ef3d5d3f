#include "app/route/RouteOptions.h"

#include <atomic>
#include <cmath>

#include "base/system/Geo.h"

namespace app {

namespace {

os::DateTime systemLocalTime() { return os::DateTime(false); }

std::atomic<RouteOptions::Clock> clock_{&systemLocalTime};

}  // namespace

RouteOptions::RouteOptions() : time(localTime()) {}

RouteOptions::Clock RouteOptions::setClock(Clock clock) {
    return clock_.exchange(clock != nullptr ? clock : &systemLocalTime);
}

os::DateTime RouteOptions::localTime() { return clock_.load()(); }

bool RouteOptions::operator==(const RouteOptions& other) const {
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
    if (d < 30.0f || d >= 330.0f) return 1;
    if (d >= 150.0f && d < 210.0f) return 2;
    return 3;
}

std::uint32_t RouteOptions::featureMask(std::int32_t vehicleClass, std::int32_t optimization,
                                        std::int32_t avoid0, std::int32_t avoid1, std::int32_t avoid2,
                                        std::int32_t avoid3) {
    std::uint32_t mask = 0;
    const std::uint32_t vehicle = static_cast<std::uint8_t>(vehicleClass);
    if (vehicle < 32) mask |= 1u << vehicle;

    const std::uint32_t combination =
        (avoid0 != 0 ? 1u : 0u) | (avoid1 != 0 ? 2u : 0u) | (avoid2 != 0 ? 4u : 0u) | (avoid3 != 0 ? 8u : 0u);
    mask |= 1u << (10 + combination);

    // Optimisations 0 and 1 sit at bits 8 and 9, the later ones at the top
    // of the word.  Any other value would shift by a negative amount or past
    // the word, so it gives no bit at all.
    const std::int64_t shift =
        optimization < 2 ? 8 + std::int64_t{optimization} : 26 + std::int64_t{optimization};
    if (shift >= 0 && shift < 32) mask |= 1u << shift;
    return mask;
}

std::uint32_t RouteOptions::featureMask() const {
    return featureMask(vehicleClass, optimization, avoidTollRoads, avoidHighways, avoidUnpavedRoads,
                       avoidFerries);
}

}  // namespace app
