#include "app/modules/RoutingParams.h"

#include <atomic>

namespace app {

namespace {

os::DateTime systemLocalTime() { return os::DateTime(false); }

std::atomic<RoutingParams::Clock> clock_{&systemLocalTime};

std::int32_t ordinarySegment(const os::Point&, const os::Point&, const RoutingParams&) { return 1; }

std::atomic<RoutingParams::SegmentTest> segmentTest_{&ordinarySegment};

}  // namespace

RoutingParams::RoutingParams() : dateTime(localTime()) {}

RoutingParams::Clock RoutingParams::setClock(Clock clock) {
    return clock_.exchange(clock != nullptr ? clock : &systemLocalTime);
}

os::DateTime RoutingParams::localTime() { return clock_.load()(); }

std::int32_t RoutingParams::segmentTest(const os::Point& start, const os::Point& end) const {
    return segmentTest_.load()(start, end, *this);
}

RoutingParams::SegmentTest RoutingParams::setSegmentTest(SegmentTest test) {
    return segmentTest_.exchange(test != nullptr ? test : &ordinarySegment);
}

std::uint32_t RoutingParams::featureMask(std::int32_t vehicleKind, std::int32_t routeType, std::int32_t o0,
                                         std::int32_t o1, std::int32_t o2, std::int32_t o3) {
    std::uint32_t mask = 0;
    const std::uint32_t vehicle = static_cast<std::uint8_t>(vehicleKind);
    if (vehicle < 32) mask |= 1u << vehicle;

    const std::uint32_t combination =
        (o0 != 0 ? 1u : 0u) | (o1 != 0 ? 2u : 0u) | (o2 != 0 ? 4u : 0u) | (o3 != 0 ? 8u : 0u);
    mask |= 1u << (10 + combination);

    // Route types 0 and 1 sit at bits 8 and 9, the later ones at the top of
    // the word.  Any other value would shift by a negative amount or past
    // the word, so it gives no bit at all.
    const std::int64_t shift = routeType < 2 ? 8 + std::int64_t{routeType} : 26 + std::int64_t{routeType};
    if (shift >= 0 && shift < 32) mask |= 1u << shift;
    return mask;
}

std::uint32_t RoutingParams::featureMask() const {
    return featureMask(vehicleKind, routeType, optionFlags[0], optionFlags[1], optionFlags[2],
                       optionFlags[3]);
}

}  // namespace app
