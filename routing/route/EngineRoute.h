// The route the routing engine makes of a path found on one road graph
// section.  Its path lives in a route element store; its geometry, times,
// jam delays and features are worked out from the section on first use and
// cached.  It is built on the calculation worker, then handed to the route
// manager, advanced point by point while the driver follows it, cloned,
// saved as a stream and rebuilt from one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"
#include "routing/route/RouteElementStore.h"

namespace app {
class LocationIndex;
}  // namespace app

namespace routing {

class LruIntMap;

// What the drawing of the route keeps between its calls.
struct EngineRouteDrawingState {
    os::Rect clip;
    const void* route = nullptr;
    // By jam status 0-5.
    std::uint32_t lengths[6] = {};
    std::uint32_t accumulated = 0;
    std::uint32_t threshold = 0;
    std::int32_t lastElement = -1;
};

class EngineRoute final : public guidance::Route {
public:
    // Walking and cycling speeds of the routing vehicles 0 and 1 (km/h).
    static constexpr float kPedestrianSpeed = 5.0f;
    static constexpr float kBicycleSpeed = 15.0f;
    static constexpr std::uint32_t kDelayCacheSize = 4096;
    // How many elements ahead coversElement looks.
    static constexpr std::uint32_t kCoverLookAhead = 100;
    // Flags of the points the route's attributes make.
    static constexpr std::uint32_t kZoneEntry = guidance::RoutePoint::kMarked;
    static constexpr std::uint32_t kTransitionPoint = guidance::RoutePoint::kTransition;

    // Null when memory runs out.  firstPoint: a zone that begins at the
    // first element gets its point too.
    static std::unique_ptr<EngineRoute> create(os::RefPtr<RouteSection> section, const RouteEnds& ends,
                                               const std::vector<RouteElementRef>& path,
                                               std::uint8_t modeFlag,
                                               std::shared_ptr<app::LocationIndex> locations,
                                               bool firstPoint);

    EngineRoute(os::RefPtr<RouteSection> section, const RouteEnds& ends,
                const std::vector<RouteElementRef>& path, std::uint8_t modeFlag,
                std::shared_ptr<app::LocationIndex> locations, bool firstPoint);
    ~EngineRoute() override;
    EngineRoute(const EngineRoute&) = delete;
    EngineRoute& operator=(const EngineRoute&) = delete;

    // --- Route interface: iterators and drawing (EngineRouteViews.cpp) ------------------
    guidance::RouteIteratorHolder createManeuverIterator(const render::MapViewport& view) override;
    guidance::RouteIteratorHolder createTurnIterator(std::int32_t offset) override;
    guidance::RouteIteratorHolder createPointIterator(std::int32_t offset) override;
    guidance::RouteIteratorHolder createShapeIterator(std::int32_t offset) override;
    guidance::RouteIteratorHolder createMarkIterator(std::int32_t offset) override;
    guidance::RouteIteratorHolder createElementIterator(std::int32_t skip) override;
    guidance::RouteIteratorHolder createContinuationIterator(bool fromCurrent) override;
    std::int32_t remainingPart(const render::MapViewport& view, os::Point& from, os::Point& to,
                               os::Vector<render::PolylineHandle>& pieces, std::int32_t& status,
                               app::JamSource* jams) override;
    std::int32_t passedPart(const render::MapViewport& view, os::Point& from, os::Point& to,
                            os::Vector<render::PolylineHandle>& pieces) override;

    // --- Route interface: measures and state ----------------------------------------------
    const os::Rect& bounds() override;
    std::int32_t length() override { return static_cast<std::int32_t>(length_); }
    std::int32_t pathCost() override { return static_cast<std::int32_t>(store_->ends().weight); }
    guidance::TravelTime travelTime(app::JamSource* jams, float speedKmh) override;
    std::int32_t jamTime(app::JamSource* jams) override;
    void trimCaches() override;
    bool hasPathCost() const override { return store_->ends().weight != 0; }
    bool coversElement(std::int32_t elementKey) override;
    std::uint32_t features(std::uint32_t mask) const override;
    bool atEnd() const override;
    bool hasPassedPoints() const override;
    std::int32_t jamRuns(std::int32_t lengthLimit, os::Vector<guidance::JamRun>& runs,
                         app::JamSource* jams) override;
    bool advance(std::uint32_t n, std::uint32_t& passed, guidance::RoutePoint* out) override;
    std::unique_ptr<guidance::Route> clone() const override;
    void save(os::OutputStream& out) override;

    // --- What the iterators, maneuvers and drawing read ------------------------------------
    RouteElementStore& store() const { return *store_; }
    RouteSection& section() const { return store_->section(); }
    std::uint32_t profileIndex() const { return profileIndex_; }
    std::uint8_t modeFlag() const { return modeFlag_; }
    std::uint32_t passedPoints() const { return passedPoints_; }
    const guidance::RoutePoint& currentPoint() const { return currentPoint_; }
    os::Vector<guidance::RoutePoint>& routePoints() { return routePoints_; }
    const os::Vector<guidance::RoutePoint>& routePoints() const { return routePoints_; }
    app::LocationIndex* locations() const { return locations_.get(); }
    EngineRouteDrawingState& drawingState() { return drawing_; }

    // -1 when speed is below 0.5 km/h; otherwise the rounded seconds, at
    // least 1.
    static std::int32_t timeForLength(std::uint32_t metres, float speedKmh);
    // Seconds of the timed waits (attributes of kind 6) that hold now.
    std::int32_t waitingTime(RouteElement& element);
    // Seconds to travel the element, jam-adjusted when jams is given;
    // delay receives the seconds of jam delay in it.
    std::int32_t elementTime(app::JamSource* jams, RouteElement& element, std::int32_t& delay);
    // The jam delay of a directed element (shortcuts included), in 1/16 s.
    std::uint32_t jamDelay(app::JamSource& jams, std::uint32_t directed, RouteElement* element);
    // The jam status under a cursor (JamSource::kNoInfo for none).
    std::int32_t jamStatus(const RouteElementCursor& cursor, app::JamSource& jams);
    // A base time scaled by the jam ratio of the directed element.
    static std::int32_t jamAdjusted(app::JamSource& jams, std::uint32_t directed, std::int32_t time);

private:
    EngineRoute(const EngineRoute& source, std::unique_ptr<RouteElementStore> store);

    std::uint32_t emitRoutePoints(RouteElement& element, std::uint32_t previousMask,
                                  std::uint32_t lengthSoFar);
    void addZonePoint(RouteElement& element, const RouteAttribute& attribute, std::uint32_t previousMask,
                      std::uint32_t lengthSoFar);
    void addTransitionPoint(RouteElement& element, std::uint32_t lengthSoFar);
    void scanFeatures(RouteElement& element, std::uint32_t& pending, std::uint32_t& found) const;
    static bool shortcutMayHave(std::uint32_t summary, std::uint32_t kind);
    // The routing vehicle of the settings.
    static std::uint32_t vehicle();
    void attachJams(app::JamSource& jams);

    std::uint32_t profileIndex_ = 0;
    os::Rect bounds_;
    std::uint32_t length_ = 0;
    std::uint32_t jamStamp_ = 0;
    std::int32_t time_ = -1;
    std::int32_t delay_ = 0;
    std::uint32_t passedPoints_ = 0;
    guidance::RoutePoint currentPoint_;
    std::uint8_t modeFlag_ = 0;
    std::unique_ptr<LruIntMap> delayCache_;
    std::unique_ptr<RouteElementStore> store_;
    std::shared_ptr<app::LocationIndex> locations_;
    os::Vector<guidance::RoutePoint> routePoints_;
    EngineRouteDrawingState drawing_;
};

}  // namespace routing
