// The names of trip ends, from the objects of the open map around them: the
// nearest named object within the distance for the start and finish names,
// and the map's description of the point (else its coordinates) for a point
// nothing names.
//
// Application thread only.
#pragma once

#include "tracks/trips/TripRecorder.h"

namespace program {

class ProgramTripPlaceNames final : public tracks::TripPlaceNames {
public:
    // How many of the objects nearest to a point are looked at.
    static constexpr std::uint32_t kCandidates = 32;
    // The scale level the description of a point is asked at: a street-level
    // view, whatever the user looks at when the trip ends.
    static constexpr std::int32_t kDescribeLevel = 26;
    static constexpr float kDescribeMetres = 500.0f;

    bool nearestPlace(const os::Point& point, float maxMetres, std::uint32_t detailMask,
                      tracks::TripPlace& out) override;
    os::String describe(const os::Point& point) override;
};

}  // namespace program
