// A route over several maps: its parts in route order, each normally a
// MapRoute of one map, answering the route interface by asking the parts
// and joining their answers.  Parts the driver has passed move to a second
// list; they still answer for the geometry already driven.
//
// The stream form is the number of parts as 4 bytes little-endian, then
// each part's own data (RouteReading.h reads it back).
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "base/geometry/Geometry.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"

namespace routing::multimap {

class MultiMapRoute final : public guidance::Route {
public:
    // Owned, in route order.
    using PartList = std::list<std::unique_ptr<guidance::Route>>;

    MultiMapRoute();
    ~MultiMapRoute() override;
    MultiMapRoute(const MultiMapRoute&) = delete;
    MultiMapRoute& operator=(const MultiMapRoute&) = delete;

    // Takes the part to the end of the route; the totals grow by it when
    // they are known.  False when memory runs out: the route is unchanged
    // and the part deleted.
    bool append(std::unique_ptr<guidance::Route> part);
    // Bounds, length and weight from the remaining parts.
    void recomputeTotals();

    // --- Sequences over the parts (MultiMapRouteIterators.cpp) -------------------------
    // The parts' maneuvers for the view, from the last part back; the view
    // must outlive the iterator.
    guidance::RouteIteratorHolder createManeuverIterator(const render::MapViewport& view) override;
    // Turns, points, shape points and marks from the first part on, after
    // skipping offset of them; distances to the end of the whole route.
    guidance::RouteIteratorHolder createTurnIterator(std::int32_t offset) override;
    guidance::RouteIteratorHolder createPointIterator(std::int32_t offset) override;
    guidance::RouteIteratorHolder createShapeIterator(std::int32_t offset) override;
    guidance::RouteIteratorHolder createMarkIterator(std::int32_t offset) override;
    // The parts' element items after skipping that many.
    guidance::RouteIteratorHolder createElementIterator(std::int32_t skip) override;
    // Backwards over the parts' element items: from the last part's last
    // element, or from the current position back through the passed parts.
    guidance::RouteIteratorHolder createContinuationIterator(bool fromCurrent) override;

    // --- Measures; bounds, length and weight cached until the parts change --------------
    const os::Rect& bounds() override;
    std::int32_t length() override;
    std::int32_t pathCost() override;
    // The parts' sum, cached until a jam source with a newer stamp asks; a
    // part without a time answers for the route and nothing is cached.
    guidance::TravelTime travelTime(app::JamSource* jams, float speedKmh) override;
    // -1 as soon as one part answers -1.
    std::int32_t jamTime(app::JamSource* jams) override;
    void trimCaches() override;

    bool hasPathCost() const override;
    bool coversElement(std::int32_t elementKey) override;
    // Asks part after part only for the features not found yet.
    std::uint32_t features(std::uint32_t mask) const override;
    bool atEnd() const override;
    bool hasPassedPoints() const override;
    // The parts' pieces in route order; from and status are the first
    // part's until a part that is not at its end has answered.
    std::int32_t remainingPart(const render::MapViewport& view, os::Point& from, os::Point& to,
                               os::Vector<render::PolylineHandle>& pieces, std::int32_t& status,
                               app::JamSource* jams) override;
    // The passed parts' pieces, then the first remaining part's.
    std::int32_t passedPart(const render::MapViewport& view, os::Point& from, os::Point& to,
                            os::Vector<render::PolylineHandle>& pieces) override;
    std::int32_t jamRuns(std::int32_t lengthLimit, os::Vector<guidance::JamRun>& runs,
                         app::JamSource* jams) override;
    // Parts finished move to the passed list; out's distance is measured to
    // the end of the whole route.  Answers whether a part remains.
    bool advance(std::uint32_t n, std::uint32_t& passed, guidance::RoutePoint* out) override;
    // Both lists cloned part by part, the caches copied; null when memory
    // runs out.
    std::unique_ptr<guidance::Route> clone() const override;
    void save(os::OutputStream& out) override;

    const PartList& parts() const { return parts_; }
    const PartList& passedParts() const { return passed_; }

private:
    void dropCaches();

    PartList parts_;
    PartList passed_;
    os::Rect bounds_;
    std::int32_t length_ = -1;
    std::int32_t weight_ = -1;
    std::uint32_t jamStamp_ = 0;
    guidance::TravelTime time_{-1, 0};
};

}  // namespace routing::multimap
