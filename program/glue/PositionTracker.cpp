/*
 * Makes road and lane queries for the current atlas on demand and feeds them to the road matcher
 * through a callback. Map events drop both, together with the matcher's history.
 */
#include "program/glue/PositionTracker.h"

#include "app/map/CurrentMapModule.h"
#include "base/threads/EventHandlers.h"
#include "map/formats/Map.h"
#include "routing/multimap/adapters/AtlasLaneQueries.h"
#include "routing/multimap/adapters/AtlasRoadQueries.h"

namespace program {

// The base is built before the members the callback reads, so it must not be called during
// construction.
PositionTracker::PositionTracker(os::EventDispatcher* atlasEvents)
    : guidance::RoadMatcher([this] { return currentQueries(); }) {
    connections_ = std::make_unique<os::EventConnections>(this);
    if (atlasEvents != nullptr) {
        connections_->add(*atlasEvents, &PositionTracker::onMapOpened);
        connections_->add(*atlasEvents, &PositionTracker::onMapClosing);
    }
}

PositionTracker::~PositionTracker() {
    // Events are cut off first, so none arrives during the teardown. The lane queries are built
    // over the road queries and go before them.
    connections_.reset();
    reset();
    lanes_.reset();
    queries_.reset();
}

guidance::RoadQueries* PositionTracker::currentQueries() {
    if (queries_ == nullptr && !refused_) {
        map::Map* atlas = map::Map::currentMap();
        if (atlas == nullptr) return nullptr;
        queries_ = routing::multimap::AtlasRoadQueries::forAtlas(*atlas);
        // Remembers a refusal, so the atlas is not asked again on every fix. Having no atlas is
        // not a refusal and is tried again next time.
        refused_ = queries_ == nullptr;
    }
    return queries_.get();
}

guidance::LaneAtlas* PositionTracker::laneQueries() {
    if (lanes_ == nullptr && currentQueries() != nullptr)
        lanes_ = std::make_unique<routing::multimap::AtlasLaneQueries>(*queries_);
    return lanes_.get();
}

void PositionTracker::onMapOpened(app::MapOpenedEvent&) {
    refused_ = false;
    // A new atlas may stand where the old one stood: the matcher must not
    // take it for the same one.
    reset();
    lanes_.reset();
    queries_.reset();
}

void PositionTracker::onMapClosing(app::MapClosingEvent&) {
    reset();
    lanes_.reset();
    queries_.reset();
    refused_ = false;
}

}  // namespace program
