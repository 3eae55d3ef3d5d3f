// The program's position tracker: the road matcher over the road queries of
// the application's atlas.  The queries follow the current map module: they
// are made for the atlas on the first fix after it opened and dropped, with
// the matcher's history, while it closes, so that no fix is matched against
// an atlas that is gone or against roads remembered from another one.
#pragma once

#include <memory>

#include "guidance/matching/RoadMatcher.h"

namespace app {
struct MapClosingEvent;
struct MapOpenedEvent;
}  // namespace app
namespace os {
class EventConnections;
class EventDispatcher;
}  // namespace os
namespace guidance {
class LaneAtlas;
}
namespace routing::multimap {
class AtlasLaneQueries;
class AtlasRoadQueries;
}  // namespace routing::multimap

namespace program {

class PositionTracker final : public guidance::RoadMatcher {
public:
    // atlasEvents: the current map module's dispatcher (it must outlive the
    // tracker); null hears nothing, and the tracker then only ever sees the
    // atlas that was current when it was first asked.
    explicit PositionTracker(os::EventDispatcher* atlasEvents);
    ~PositionTracker() override;
    PositionTracker(const PositionTracker&) = delete;
    PositionTracker& operator=(const PositionTracker&) = delete;

    // The queries of the current atlas, made on first need; null while no
    // atlas is open or it has no road queries.
    guidance::RoadQueries* currentQueries();
    // The lane queries over the same atlas, made and dropped with them.
    guidance::LaneAtlas* laneQueries();

private:
    void onMapOpened(app::MapOpenedEvent& event);
    void onMapClosing(app::MapClosingEvent& event);

    std::unique_ptr<routing::multimap::AtlasRoadQueries> queries_;
    std::unique_ptr<routing::multimap::AtlasLaneQueries> lanes_;
    // The current atlas gave no queries; asked again once another opens.
    bool refused_ = false;
    std::unique_ptr<os::EventConnections> connections_;
};

}  // namespace program
