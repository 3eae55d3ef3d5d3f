// The position tracker: snaps every complete GPS fix to the road network.
// For each fix it keeps a short history of accepted positions, scores the
// road elements near the newest one by distance and heading, links them to
// the candidates of the previous fix through the road graph (a match must
// be a way the vehicle could have driven) and publishes the accepted
// matches, best first.  The application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/core/Services.h"
#include "app/fixdispatch/FixListener.h"
#include "app/route/RouteOptions.h"
#include "guidance/matching/MatchHistory.h"
#include "guidance/matching/RoadQueries.h"
#include "map/formats/RoadPoint.h"

namespace guidance {

// An element of the road graph with the atlas that answers for it.
struct RoadElementRef {
    std::uint32_t element = 0;
    RoadQueries* atlas = nullptr;
    // Left empty by the matcher; readers fill it through the atlas.
    map::RoadPoint info;
    std::uint32_t word = 0;
};

// A published match.
struct RoadCandidate {
    RoadElementRef element;
    const app::RouteOptions* params = nullptr;
    os::Point segmentStart;
    os::Point segmentEnd;
    os::Point projected;
    // Metres from the fix to projected.
    float distance = 0.0f;
};

// Road kind 22 is closed to every vehicle from the RoutingVehicle setting's
// value 2 on.
bool excludedForVehicle(const map::RoadPoint& point);

// Valid time, position and speed.
bool isFixUsable(const app::GpsFix& fix);

class RoadMatcher : public app::Service, public app::FixListener {
public:
    // The atlas the application works with now; null for none.
    using AtlasSource = std::function<RoadQueries*()>;

    static constexpr float kDistanceCostFactor = 1.0f;
    static constexpr float kHeadingCost = 200.0f;
    static constexpr float kSearchMargin = 20.0f;
    static constexpr float kLargestSearchRadius = 500.0f;
    // A history spanning more than this keeps only the published chains.
    static constexpr float kPublishedSpan = 200.0f;
    static constexpr std::uint32_t kReachBudget = 1000;

    explicit RoadMatcher(AtlasSource atlas);
    ~RoadMatcher() override;
    RoadMatcher(const RoadMatcher&) = delete;
    RoadMatcher& operator=(const RoadMatcher&) = delete;

    void onFix(const app::GpsFix& fix) override;
    void reset();
    // Null when nothing is published.
    const RoadCandidate* bestCandidate() const;
    const std::vector<RoadCandidate>* candidates() const;
    void setRouteOptions(const app::RouteOptions& options) { options_ = options; }
    const app::RouteOptions& routeOptions() const { return options_; }
    bool currentDirection(float& degrees) const;
    // The atlas the last fix was matched on; null for none.
    RoadQueries* atlas() const { return atlas_; }

    // --- the steps of an update, public for tests ---
    bool expandReach(MatchRoad& road, float limit, std::uint32_t budget);
    bool linkCandidates(MatchNode& node);
    void forbidReverse(MatchNode& node);
    void scoreChains(MatchNode& node);
    void publish(MatchNode& node);

    const MatchHistory& history() const { return history_; }
    MatchHistory& history() { return history_; }
    std::uint32_t lastUpdateTick() const { return lastUpdateTick_; }
    std::int32_t lastUpdateDuration() const { return lastUpdateDuration_; }

    // The heading score of the segment for the node (0..1).
    static float headingScore(const MatchNode& node, const os::Point& start, const os::Point& end);

private:
    void searchCandidates(MatchNode& node);
    static void takeCosts(MatchCandidate& c, float minimumRadius);

    AtlasSource atlasSource_;
    RoadQueries* atlas_ = nullptr;
    MatchHistory history_;
    std::vector<RoadCandidate> published_;
    map::RoadPoint point_;
    std::uint32_t lastUpdateTick_ = 0;
    std::int32_t lastUpdateDuration_ = 0;
    std::vector<RoadLink> links_;
    app::RouteOptions options_;
    std::vector<RoadHit> hits_;
    std::vector<ReachedElement> queue_;
};

}  // namespace guidance
