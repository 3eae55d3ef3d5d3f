// The fix history: the vehicle's position, heading and speed between fixes.
// It keeps the latest and the previous fix, extrapolates them to the
// present moment when GpsEnableExtrapolation is on (so that the map moves
// smoothly between fixes a second apart, without a jump when the next one
// comes), and answers the matched position: the position held on the road
// of the active route while the position tracker finds the vehicle there,
// moved along that road by a follower between the tracker's matches.
//
// onFix, the matched position and the route questions behind it run on the
// application thread; the present position may be read from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/core/Services.h"
#include "app/fixdispatch/FixListener.h"
#include "app/position/VehiclePosition.h"
#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"
#include "base/threads/Mutex.h"
#include "gps/pipeline/RouteFollowing.h"

namespace app {
class Application;
class GpsControllerSeam;
}  // namespace app

namespace gps {

// What a request for the matched position asks for, and what the answer
// filled.
struct MatchedPosition {
    static constexpr std::uint32_t kPosition = 0x01;
    static constexpr std::uint32_t kRouteValue = 0x02;
    static constexpr std::uint32_t kSpeed = 0x04;
    static constexpr std::uint32_t kHeading = 0x08;
    // The road candidate was looked at.
    static constexpr std::uint32_t kMapChecked = 0x10;
    static constexpr std::uint32_t kRouteHeading = 0x20;
    static constexpr std::uint32_t kAll = 0x3F;

    os::Point position;
    std::int32_t routeValue = 0;
    float speed = 0;
    float heading = 0;
    float routeHeading = 0;
    std::uint32_t flags = 0;
    bool onMatchedRoad = false;
    std::int32_t elementId = -1;
};

// What the history reaches outside itself; null members take the
// application's (the live one when application is null).
struct FixHistoryEnvironment {
    app::Application* application = nullptr;
    // Null: the history's own, over what setRouteManager and setTracker hand.
    RouteFollowing* route = nullptr;
    app::FixProcessorAccess* processor = nullptr;
    // Where the last known position is kept, and the GPS controller whose
    // hub tells whether GPS is on.
    app::LastPositionAccess* lastPosition = nullptr;
    app::GpsControllerSeam* gps = nullptr;
};

class FixHistory final : public app::FixHistory, public app::VehiclePosition, public app::Service {
public:
    // At or below this (km/h) the vehicle stands: its heading is kept and
    // nothing is extrapolated.
    static constexpr float kMovingKmh = 2.0f;
    // A correction older than this is dropped.
    static constexpr std::uint32_t kCorrectionLifeMs = 10000;
    // Before the next match is due, the follower's speed follows the trend
    // of the fixes.
    static constexpr std::uint32_t kTrendAfterMs = 3000;
    // The follower's polyline is trimmed beyond so many points, and its
    // storage shrunk beyond the second count.
    static constexpr std::size_t kTrimPoints = 63;
    static constexpr std::size_t kShrinkPoints = 170;

    explicit FixHistory(FixHistoryEnvironment environment = {});
    ~FixHistory() override;
    FixHistory(const FixHistory&) = delete;
    FixHistory& operator=(const FixHistory&) = delete;

    void onFix(const app::GpsFix& fix) override;
    // Both fix states and the follower cleared.
    void reset();
    // What the program's route following reads, where the environment gave
    // no route of its own: each handed once it is built, and taken back
    // (null) before it goes.
    void setRouteManager(guidance::RouteManager* routes) { ownRoute_.setRouteManager(routes); }
    void setTracker(guidance::RoadMatcher* tracker) { ownRoute_.setTracker(tracker); }

    // The present position (map units), heading and speed; true when a
    // position is held and the fix processor's published fix has one.
    bool getCurrent(os::Point& position, float& heading, float& speed, bool& speedValid, bool& headingValid);
    // bits: MatchedPosition's.  During a frame snapshot, the snapshot's.
    MatchedPosition getMatchedPosition(std::uint32_t bits);
    // Recomputed for every output; its heading becomes the current one.
    MatchedPosition refreshMatch();

    // --- app::FixHistory ----------------------------------------------------------------------
    bool matchFlag() override;
    app::RoutePrediction predictAlongRoute() override;

    // --- app::VehiclePosition -------------------------------------------------------------------
    // getMatchedPosition's record; none when it cannot be worked out.
    app::MatchedFix matchedFix(std::uint32_t fields) override;
    // The frame snapshot: taken when held, dropped when released.
    void holdSnapshot(bool hold) override;
    os::Point lastKnownPosition() override;
    std::int32_t fixProcessorMode() override;
    std::uint32_t currentFixFlags() override;
    bool gpsConnected() override;

    // --- For tests ------------------------------------------------------------------------------
    const ApplicationRouteFollowing& ownRoute() const { return ownRoute_; }
    const std::vector<RoutePolylinePoint>& followerPoints() const { return points_; }
    float followerCorrection() const { return followerCorrection_; }
    float followerSpeed() const { return followerSpeed_; }
    std::int32_t speedMultiplier() const { return speedMultiplier_; }

private:
    struct FixState {
        os::Point position;
        float heading = 0;
        float speed = 0;
        os::DateTime time;
        std::uint32_t tick = 0;
        bool speedValid = false;
        bool headingValid = false;
        bool timeValid = false;
    };

    void update(const os::Point& position, float heading, bool headingValid, float speed, bool speedValid,
                const os::DateTime& time, bool timeValid);
    bool processorHasPosition();
    // The environment's, else the application's.
    app::Application* application() const;
    app::FixProcessorAccess* processor() const;
    bool currentLocked(os::Point& position, float& heading, float& speed, bool& speedValid,
                       bool& headingValid);
    MatchedPosition computeMatch(std::uint32_t bits);
    void unsnapped(std::uint32_t bits);
    void snap(const RouteCandidate& candidate, std::uint32_t bits);
    void follow(const RouteCandidate& candidate, std::uint32_t bits);

    // The route follower.
    void clearFollower();
    void followerUpdate(const os::Point& a, const os::Point& p, const os::Point& b, std::uint32_t matchTick,
                        float speed, float heading);
    void renewCorrection(float measured, std::uint32_t matchTick);
    void setFollowerSpeed(float speed, float heading, const os::Point& p);
    void walk(std::uint32_t now, os::Point& position, std::int32_t& value);
    void appendPolyline(const std::vector<RoutePolylinePoint>& polyline, std::size_t from);
    float alongPolyline(std::int32_t segment, const os::Point& point) const;
    std::int32_t computeSpeedMultiplier() const;

    FixHistoryEnvironment environment_;
    ApplicationRouteFollowing ownRoute_;
    RouteFollowing& route_;
    mutable os::Mutex lock_;

    FixState current_;
    FixState previous_;
    bool hasPosition_ = false;
    os::Point correction_;
    std::uint32_t extrapolationTick_ = 0;
    bool extrapolated_ = false;

    MatchedPosition matched_;
    std::optional<MatchedPosition> cachedMatch_;

    std::vector<RoutePolylinePoint> points_;
    RoutePolylinePoint anchor_;
    std::int32_t segmentIndex_ = 0;
    std::int32_t walkIndex_ = 0;
    std::uint32_t anchorTick_ = 0;
    float followerSpeed_ = 0;
    std::int32_t speedMultiplier_ = 1;
    float followerCorrection_ = 0;
    bool following_ = false;
    bool atEnd_ = false;
};

// Route value interpolation on the segment a-b at p: the larger of the two
// coordinate differences decides, in whole numbers.
std::int32_t interpolateRouteValue(const RoutePolylinePoint& a, const RoutePolylinePoint& b,
                                   const os::Point& p);

}  // namespace gps
