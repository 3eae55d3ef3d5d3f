// The trips and the waypoints as the map frame draws them.  The frame asks
// this layer for the lines of the trips at its scale level and for the
// waypoints' icons and labels:
// - the selected trip, while the trip dialog shows one, stands alone in
//   place of the others (the frame's active track);
// - otherwise every finished trip that is shown on the map, and the trip in
//   progress among them while it is shown on the map;
// - the trip in progress as the current trip, which the frame draws while
//   "ShowCurrentTrip" is on;
// - the waypoints through the store's layer.
// Everything runs on the thread that paints the map, which is the
// application thread that changes the trips.
#pragma once

#include <cstdint>

#include "render/frame/FrameSeams.h"
#include "tracks/trips/TrackCache.h"

namespace tracks {

class TripManager;
class TripRecord;
class WaypointStore;

// The points of a trip's polyline for the frame, walked once.
class TrackPolylinePoints final : public render::TrackPoints {
public:
    explicit TrackPolylinePoints(const TrackPolyline& line) : line_(line), empty_(!line.hasPoint()) {}
    bool isEmpty() const override { return empty_; }
    bool next(os::Point& out) override;

private:
    TrackPolyline line_;
    bool empty_;
    bool started_ = false;
};

class TripMapLayer final : public render::TrackModule {
public:
    // trips may be null (no trips module): no trip is drawn then.
    TripMapLayer(TripManager* trips, WaypointStore& waypoints);

    render::TrackPoints* activeTrack(std::uint32_t level) override;
    // The finished trips, then the trip in progress while there is one.
    std::uint32_t loadedTrackCount() const override;
    bool loadedTrackShown(std::uint32_t index) const override;
    render::TrackPoints* loadedTrack(std::uint32_t index, std::uint32_t level) override;
    render::TrackPoints* currentTrip(std::uint32_t level) override;
    void drawWaypoints(render::MapRenderContext& ctx) override;

private:
    const TripRecord* loadedRecord(std::uint32_t index) const;

    TripManager* trips_;
    WaypointStore& waypoints_;
    // What the last call of each kind answered; kept until its next call.
    TrackPolylinePoints active_{TrackPolyline(nullptr, 0, nullptr, 0)};
    TrackPolylinePoints loaded_{TrackPolyline(nullptr, 0, nullptr, 0)};
    TrackPolylinePoints current_{TrackPolyline(nullptr, 0, nullptr, 0)};
};

}  // namespace tracks
