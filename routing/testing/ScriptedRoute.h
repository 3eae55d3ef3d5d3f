// A route whose answers a test sets field by field and whose calls it
// records: the jam source each jam question was given, how often each
// measure was asked.  Its point sequences walk one list of points from the
// cursor on (the maneuver sequence the whole list); its element sequences
// walk a list of element items, forwards from the cursor or backwards.
// advance passes points of the list.  A continuation sequence made anew
// ends the ones made before it.
//
// Beside it, jam sources with a stamp a test sets: one of a single map, and
// one over the maps of an atlas that hands out sources for the maps listed.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"
#include "routing/multimap/routes/MapRoute.h"

namespace routing::testing {

class ScriptedRoute final : public guidance::Route {
public:
    struct Calls {
        std::uint32_t length = 0;
        std::uint32_t pathCost = 0;
        std::uint32_t travelTime = 0;
        std::uint32_t coversElement = 0;
        std::uint32_t trimCaches = 0;
        // The jam source of the last question of each kind.
        app::JamSource* travelJams = nullptr;
        app::JamSource* jamTimeJams = nullptr;
        app::JamSource* drawingJams = nullptr;
        app::JamSource* jamRunJams = nullptr;
        std::int32_t lastCovered = 0;
    };

    // --- Answers ------------------------------------------------------------------------
    os::Rect box;
    std::int32_t metres = 0;
    std::int32_t cost = 0;
    guidance::TravelTime time{0, 0};
    std::int32_t jamCost = 0;
    std::uint32_t featureBits = 0;
    bool end = false;
    bool passedAny = false;
    bool costs = true;
    std::set<std::int32_t> covered;
    // What remainingPart and passedPart write and how many pieces they add.
    os::Point from{0, 0};
    os::Point to{0, 0};
    std::int32_t status = 0;
    std::uint32_t pieces = 0;
    // One run of this status over the length in jamRuns.
    std::int32_t runStatus = 0;
    // What save writes.
    std::vector<std::uint8_t> data;
    // The point list and the element items.
    os::Vector<guidance::RoutePoint> points;
    os::Vector<guidance::RoutePoint> elements;
    // clone answers null.
    bool failClone = false;

    Calls calls;
    // Points passed so far.
    std::uint32_t cursor = 0;

    ScriptedRoute() = default;
    // Answers, points and cursor; the copy's calls start at none.
    ScriptedRoute(const ScriptedRoute&) = default;
    ~ScriptedRoute() override;

    // A point at (x, 0) of element id, distance metres to the route's end.
    static guidance::RoutePoint point(std::int32_t id, std::int32_t distance, std::int32_t x = 0);
    // An element item: element id between nodes a and b.
    static guidance::RoutePoint item(std::int32_t id, std::int32_t a, std::int32_t b);

    guidance::RouteIteratorHolder createManeuverIterator(const render::MapViewport& view) override;
    guidance::RouteIteratorHolder createTurnIterator(std::int32_t offset) override;
    guidance::RouteIteratorHolder createPointIterator(std::int32_t offset) override;
    guidance::RouteIteratorHolder createShapeIterator(std::int32_t offset) override;
    guidance::RouteIteratorHolder createMarkIterator(std::int32_t offset) override;
    guidance::RouteIteratorHolder createElementIterator(std::int32_t skip) override;
    // Backwards from the last item, or from the item before the cursor.
    guidance::RouteIteratorHolder createContinuationIterator(bool fromCurrent) override;

    const os::Rect& bounds() override { return box; }
    std::int32_t length() override;
    std::int32_t pathCost() override;
    guidance::TravelTime travelTime(app::JamSource* jams, float speedKmh) override;
    std::int32_t jamTime(app::JamSource* jams) override;
    void trimCaches() override { ++calls.trimCaches; }
    bool hasPathCost() const override { return costs; }
    bool coversElement(std::int32_t elementKey) override;
    std::uint32_t features(std::uint32_t mask) const override;
    bool atEnd() const override { return end; }
    bool hasPassedPoints() const override { return passedAny; }
    std::int32_t remainingPart(const render::MapViewport& view, os::Point& outFrom, os::Point& outTo,
                               os::Vector<render::PolylineHandle>& outPieces, std::int32_t& outStatus,
                               app::JamSource* jams) override;
    std::int32_t passedPart(const render::MapViewport& view, os::Point& outFrom, os::Point& outTo,
                            os::Vector<render::PolylineHandle>& outPieces) override;
    std::int32_t jamRuns(std::int32_t lengthLimit, os::Vector<guidance::JamRun>& runs,
                         app::JamSource* jams) override;
    // Passes up to n of the points after the cursor; out gets the last one.
    // Answers whether points remain; end follows.
    bool advance(std::uint32_t n, std::uint32_t& passed, guidance::RoutePoint* out) override;
    std::unique_ptr<guidance::Route> clone() const override;
    void save(os::OutputStream& out) override;

    // features is a const operation.
    std::uint32_t featureCalls() const { return featureCalls_; }
    std::uint32_t lastFeatureMask() const { return featureMask_; }

private:
    mutable std::uint32_t featureCalls_ = 0;
    mutable std::uint32_t featureMask_ = 0;
    os::Vector<guidance::RoutePoint> reversed_;
};

// No jam information anywhere; counts the sources alive in *alive.
class ScriptedJams : public app::JamSource {
public:
    explicit ScriptedJams(std::int32_t* alive = nullptr);
    ~ScriptedJams() override;
    ScriptedJams(const ScriptedJams&) = delete;
    ScriptedJams& operator=(const ScriptedJams&) = delete;

    std::uint32_t changeStamp = 1;

    std::int32_t status(std::uint32_t ref, std::int32_t& a, std::int32_t& b) override;
    bool hasInfo(std::uint32_t) override { return false; }
    std::int32_t statusForDelay(std::uint32_t, std::uint32_t) override { return kNoInfo; }
    void attach(app::LocationIndex*, const os::Rect&) override {}
    bool coverage(os::Rect&) override { return false; }
    std::uint32_t stamp() override { return changeStamp; }
    bool isActive(std::int32_t) override { return true; }

private:
    std::int32_t* alive_;
};

// Hands out a ScriptedJams for each map listed, and records each request.
class ScriptedAtlasJams final : public multimap::MultiMapJamSource {
public:
    struct Request {
        std::int32_t map;
        std::int32_t kind;
    };

    std::vector<std::int32_t> mapsWithJams;
    std::vector<Request> requests;
    // The last source handed out.
    app::JamSource* handedOut = nullptr;
    // Sources handed out and not yet deleted.
    std::int32_t alive = 0;
    std::uint32_t changeStamp = 1;

    std::unique_ptr<app::JamSource> forMap(std::int32_t mapNumber, std::int32_t kind,
                                           float speedKmh) override;
    std::int32_t status(std::uint32_t ref, std::int32_t& a, std::int32_t& b) override;
    bool hasInfo(std::uint32_t) override { return false; }
    std::int32_t statusForDelay(std::uint32_t, std::uint32_t) override { return kNoInfo; }
    void attach(app::LocationIndex*, const os::Rect&) override {}
    bool coverage(os::Rect&) override { return false; }
    std::uint32_t stamp() override { return changeStamp; }
    bool isActive(std::int32_t) override { return true; }
};

}  // namespace routing::testing
