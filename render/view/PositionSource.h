// Where the map view learns the vehicle's position: the position modules
// (gps/, app/) sit above render/ and install their answers at start-up.
#pragma once

#include <cstdint>

#include "graphics/raster/core/Geometry.h"

namespace render {

// The latest matched fix of the fix history.
struct MatchedFix {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t altitude = 0;
    float heading = 0;  // degrees
    std::uint32_t flags = 0;

    static constexpr std::uint32_t kValid = 0x1;
    static constexpr std::uint32_t kHeadingValid = 0x20;
};

class PositionSource {
public:
    // The installed source, or null while none is (then there is no position).
    static PositionSource* current();
    static void setCurrent(PositionSource* source);

    virtual ~PositionSource() = default;
    // FixHistory::getMatchedPosition(-1).
    virtual MatchedFix latestMatchedFix() const = 0;
    // LastPositionStore::getLastKnownPosition; (0, 0) when none is known.
    virtual os::Point lastKnownPosition() const = 0;
    // The GPS fix processor's mode word, and the flags of its current fix.
    virtual std::int32_t fixProcessorMode() const = 0;
    virtual std::uint32_t currentFixFlags() const = 0;
};

}  // namespace render
