// The names of trip ends, from the objects of the open map around them: the
// nearest named object within the distance for the start and finish names,
// and the map's description of the point (else its coordinates) for a point
// nothing names.
//
// Application thread only.
#pragma once

#include <functional>
#include <optional>

#include "render/frame/FrameSeams.h"
#include "tracks/trips/TripMapLayer.h"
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

// The trips and the waypoints on the map.  The trips module comes and goes
// with the start-up and the shut-down while the map may draw, so the layer
// asks for it at every call and starts afresh when it changed.
class ProgramTrackLayer final : public render::TrackModule {
public:
    // trips answers the module of the moment (null: none).
    ProgramTrackLayer(std::function<tracks::TripManager*()> trips, tracks::WaypointStore& waypoints);

    render::TrackPoints* activeTrack(std::uint32_t level) override { return layer().activeTrack(level); }
    std::uint32_t loadedTrackCount() const override { return layer().loadedTrackCount(); }
    bool loadedTrackShown(std::uint32_t index) const override { return layer().loadedTrackShown(index); }
    render::TrackPoints* loadedTrack(std::uint32_t index, std::uint32_t level) override {
        return layer().loadedTrack(index, level);
    }
    render::TrackPoints* currentTrip(std::uint32_t level) override { return layer().currentTrip(level); }
    void drawWaypoints(render::MapRenderContext& ctx) override { layer().drawWaypoints(ctx); }

private:
    tracks::TripMapLayer& layer() const;

    std::function<tracks::TripManager*()> trips_;
    tracks::WaypointStore& waypoints_;
    mutable tracks::TripManager* current_ = nullptr;
    mutable std::optional<tracks::TripMapLayer> layer_;
};

}  // namespace program
