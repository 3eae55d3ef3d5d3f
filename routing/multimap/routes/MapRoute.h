// A route that one map built with its own route operation speaks the map's
// local element ids.  MapRoute shows it to the whole atlas: element ids go
// out composed with the map number and come in checked against it, jam
// questions go to the jam source of that one map, and the stream form puts
// the map number in front of the map's own route data.
//
// Like every route, a map route and its iterators belong to one thread at a
// time; an iterator does not own its route.
#pragma once

#include <cstdint>
#include <memory>

#include "app/route/JamSource.h"
#include "base/memory/RefObject.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"

namespace routing::multimap {

// A jam source over the maps of an atlas hands out the source of one map,
// which speaks that map's local element references.
class MultiMapJamSource : public app::JamSource {
public:
    // What the per-map source is asked for.
    static constexpr std::int32_t kForWeights = 0;
    static constexpr std::int32_t kForDrawing = 1;
    static constexpr std::int32_t kForTimes = 2;

    // Null when there are no jams for the map; the caller owns the answer.
    virtual std::unique_ptr<app::JamSource> forMap(std::int32_t mapNumber, std::int32_t kind,
                                                   float speedKmh) = 0;
};

// The source of one map's jams behind jams: null when jams is null, is not
// a source over several maps, or has none for the map.
std::unique_ptr<app::JamSource> jamsOfMap(app::JamSource* jams, std::int32_t mapNumber, std::int32_t kind,
                                          float speedKmh);

// A map-local id composed with the map number; -1 stays -1.
std::int32_t globalElementId(std::int32_t mapNumber, std::int32_t localId);

// What the iterators of a map route share: the inner iterator, whose item
// is copied with its ids made global after every move.
class MapIdIterator : public guidance::RouteIterator {
public:
    ~MapIdIterator() override;

    guidance::RoutePoint& current() override { return current_; }
    const guidance::RoutePoint& currentConst() const override { return current_; }
    bool next() override;
    bool isValid() const override { return inner_.isValid(); }

protected:
    MapIdIterator(guidance::RouteIteratorHolder inner, std::int32_t mapNumber);
    // Copies the inner item and makes its ids global.
    virtual void take() = 0;
    // A copy of the inner iterator for a clone; false when it cannot be made.
    bool innerCopy(guidance::RouteIteratorHolder& out) const;

    guidance::RouteIteratorHolder inner_;
    std::int32_t mapNumber_;
    guidance::RoutePoint current_;
};

// Element items of a map route: the item's element and the two nodes it is
// travelled between (position.x and position.y) made global.
class MapRouteIterator final : public MapIdIterator {
public:
    MapRouteIterator(guidance::RouteIteratorHolder inner, std::int32_t mapNumber);

    // Null when the inner iterator or the wrapper cannot be copied.
    guidance::RouteIterator* clone() const override;
    // Copies the inner iterator's item and makes its three ids global.
    void takeIds();

private:
    void take() override { takeIds(); }
};

// Points of a map route: the inner point with its element made global, its
// distance to the end as the inner route gave it.
class MapRoutePointIterator final : public MapIdIterator {
public:
    MapRoutePointIterator(guidance::RouteIteratorHolder inner, std::int32_t mapNumber);

    guidance::RouteIterator* clone() const override;
    void refresh();

private:
    void take() override { refresh(); }
};

class MapRoute final : public guidance::Route {
public:
    // Takes the inner route.
    MapRoute(std::unique_ptr<guidance::Route> inner, std::int32_t mapNumber);
    // Over a route that stays its owner's (a map's build result): the
    // wrapper never deletes it.
    MapRoute(guidance::Route& borrowed, std::int32_t mapNumber);
    ~MapRoute() override;
    MapRoute(const MapRoute&) = delete;
    MapRoute& operator=(const MapRoute&) = delete;

    // --- Sequences: the inner route's, ids made global; empty without memory --------------
    guidance::RouteIteratorHolder createManeuverIterator(const render::MapViewport& view) override;
    guidance::RouteIteratorHolder createTurnIterator(std::int32_t offset) override;
    guidance::RouteIteratorHolder createPointIterator(std::int32_t offset) override;
    guidance::RouteIteratorHolder createShapeIterator(std::int32_t offset) override;
    guidance::RouteIteratorHolder createMarkIterator(std::int32_t offset) override;
    guidance::RouteIteratorHolder createElementIterator(std::int32_t skip) override;
    guidance::RouteIteratorHolder createContinuationIterator(bool fromCurrent) override;

    // --- Measures: forwarded; jams through the map's own source --------------------------
    const os::Rect& bounds() override;
    std::int32_t length() override;
    std::int32_t pathCost() override;
    guidance::TravelTime travelTime(app::JamSource* jams, float speedKmh) override;
    // The inner route's pathCost when there are no jams for the map.
    std::int32_t jamTime(app::JamSource* jams) override;
    void trimCaches() override;

    bool hasPathCost() const override;
    // False for an element of another map, without asking the inner route.
    bool coversElement(std::int32_t elementKey) override;
    std::uint32_t features(std::uint32_t mask) const override;
    bool atEnd() const override;
    bool hasPassedPoints() const override;
    std::int32_t remainingPart(const render::MapViewport& view, os::Point& from, os::Point& to,
                               os::Vector<render::PolylineHandle>& pieces, std::int32_t& status,
                               app::JamSource* jams) override;
    std::int32_t passedPart(const render::MapViewport& view, os::Point& from, os::Point& to,
                            os::Vector<render::PolylineHandle>& pieces) override;
    // One run without jam information over the length when there are no
    // jams for the map.
    std::int32_t jamRuns(std::int32_t lengthLimit, os::Vector<guidance::JamRun>& runs,
                         app::JamSource* jams) override;
    // out's element is made global.
    bool advance(std::uint32_t n, std::uint32_t& passed, guidance::RoutePoint* out) override;
    // Over the inner route's clone (owned by the copy); null when memory
    // runs out.
    std::unique_ptr<guidance::Route> clone() const override;
    // The map number as 4 bytes little-endian, then the inner route's data.
    void save(os::OutputStream& out) override;

    std::int32_t mapNumber() const { return mapNumber_; }
    guidance::Route& inner() const { return *inner_; }

private:
    std::unique_ptr<guidance::Route> owned_;
    guidance::Route* inner_;
    std::int32_t mapNumber_;
};

// A map's route-building result: the route it holds (its own) and the
// refresh that replaces it.
class MapBuildResult : public os::RefObject {
public:
    // Null when it holds none.
    virtual guidance::Route* route() = 0;
    virtual void refresh(std::int32_t a, std::int32_t b) = 0;
};

// A map's build result seen through a MapRoute.  The result owns the wrapper
// it made and deletes it when refresh replaces it or the result goes.
class MapRouteResult final : public os::RefObject {
public:
    // No route when the inner result holds none or memory runs out.
    MapRouteResult(os::RefPtr<MapBuildResult> inner, std::int32_t mapNumber);
    ~MapRouteResult() override;
    MapRouteResult(const MapRouteResult&) = delete;
    MapRouteResult& operator=(const MapRouteResult&) = delete;

    MapRoute* route() const { return route_.get(); }
    // The inner result's refresh, then a wrapper over its new route.
    void refresh(std::int32_t a, std::int32_t b);
    bool hasRoute() const { return route_ != nullptr; }

private:
    void wrap();

    std::unique_ptr<MapRoute> route_;
    os::RefPtr<MapBuildResult> inner_;
    std::int32_t mapNumber_;
};

}  // namespace routing::multimap
