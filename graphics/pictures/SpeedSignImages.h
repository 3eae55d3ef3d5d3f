// The speed-limit sign pictures: one registered skin vector image per limit
// from 5 to 160 in steps of 5, in two looks, shown in the user's speed unit.
#pragma once

#include <cstdint>

namespace graphics {

struct ImageSpec;

// The user's speed unit as the application keeps it: 0 kilometres per hour, 1 knots, 2 miles
// per hour.  The application installs its preferences at start-up; until then the unit is 0.
class SpeedUnitSource {
public:
    virtual ~SpeedUnitSource();
    virtual std::int32_t speedUnit() const = 0;

    static SpeedUnitSource* current();
    static void setCurrent(SpeedUnitSource* source);  // not owned; null clears
    // The current source's unit, 0 without one.
    static std::int32_t currentUnit();
};

class SpeedSignImages {
public:
    // The sign for a limit of speed km/h in the user's unit, rounded to a multiple of 5:
    // re_warn_1_<n>.vgpb for variant 1, re_warn_0_<n>.vgpb for any other.  A limit that
    // rounds past 160 km/h, or to no sign in the user's unit, gives ImageSpec::noImage().
    static const ImageSpec& forSpeed(float speed, std::int32_t variant);
};

}  // namespace graphics
