/*
 * Turns the store's trips into one-pass point walks for the map frame and tells it which trips to
 * draw. Each kind of walk is built in its own member and returned by address, so the next call of
 * that kind overwrites the previous answer. Count, visibility and lines share one numbering:
 * finished trips by list index, then the trip in progress.
 */
#include "tracks/trips/TripMapLayer.h"

#include "settings/Settings.h"
#include "tracks/trips/TripManager.h"
#include "tracks/waypoints/WaypointStore.h"

namespace tracks {

namespace {

// Caps the level instead of letting the cast turn it negative: 0x80000000 becomes 0x7FFFFFFF.
std::int32_t levelOf(std::uint32_t level) {
    return level > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<std::int32_t>(level);
}

}  // namespace

// A fresh line already stands on its first point, so the first call must not advance or that point
// would be lost.
bool TrackPolylinePoints::next(os::Point& out) {
    if (!started_) {
        started_ = true;
        if (!line_.hasPoint()) return false;
    } else if (!line_.next()) {
        return false;
    }
    out = line_.current();
    return true;
}

TripMapLayer::TripMapLayer(TripManager* trips, WaypointStore& waypoints)
    : trips_(trips), waypoints_(waypoints) {}

render::TrackPoints* TripMapLayer::activeTrack(std::uint32_t level) {
    const TripRecord* selected = trips_ ? trips_->selectedTrip() : nullptr;
    if (selected == nullptr) return nullptr;
    active_ = TrackPolylinePoints(selected->polyline(levelOf(level)));
    return &active_;
}

std::uint32_t TripMapLayer::loadedTrackCount() const {
    if (trips_ == nullptr) return 0;
    const auto finished = static_cast<std::uint32_t>(trips_->trips().size());
    return trips_->currentTrip() ? finished + 1 : finished;
}

// With three finished trips, 2 is the last of them, 3 the trip in progress or null, and 4 null.
// The pointer leads into the list and must not be kept across a change to it.
const TripRecord* TripMapLayer::loadedRecord(std::uint32_t index) const {
    if (trips_ == nullptr) return nullptr;
    const std::vector<TripRecord>& finished = trips_->trips();
    if (index < finished.size()) return &finished[index];
    return index == finished.size() ? trips_->currentTrip() : nullptr;
}

bool TripMapLayer::loadedTrackShown(std::uint32_t index) const {
    const TripRecord* record = loadedRecord(index);
    if (record == nullptr || !record->visible) return false;
    // The frame draws the trip in progress as the current trip while the
    // setting is on: once is enough.
    if (record == trips_->currentTrip()) return !settings::Settings::instance().ShowCurrentTrip.get();
    return true;
}

render::TrackPoints* TripMapLayer::loadedTrack(std::uint32_t index, std::uint32_t level) {
    const TripRecord* record = loadedRecord(index);
    if (record == nullptr) return nullptr;
    // The trip in progress ends in the points recorded since its cache was
    // last brought up to date.
    loaded_ =
        TrackPolylinePoints(record == trips_->currentTrip() ? trips_->currentTripPolyline(levelOf(level))
                                                            : record->polyline(levelOf(level)));
    return &loaded_;
}

render::TrackPoints* TripMapLayer::currentTrip(std::uint32_t level) {
    if (trips_ == nullptr || trips_->currentTrip() == nullptr) return nullptr;
    current_ = TrackPolylinePoints(trips_->currentTripPolyline(levelOf(level)));
    return &current_;
}

void TripMapLayer::drawWaypoints(render::MapRenderContext& ctx) { waypoints_.drawLayer(ctx); }

}  // namespace tracks
