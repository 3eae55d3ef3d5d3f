/*
 * Wraps one map's route, its iterators and its build result so that element ids leave with the map
 * number added and arrive with it stripped. The iterator factories go through wrappedIterator;
 * each move then copies the inner item into current_ and rewrites the ids in that copy, leaving
 * the inner item as it was. Jam questions first pass through jamsOfMap, whose answer lives for
 * that one call. MapRouteResult has to drop its wrapper before it refreshes the inner result,
 * since the wrapper only borrows its route.
 */
#include "routing/multimap/routes/MapRoute.h"

#include <new>
#include <utility>

#include "app/modules/RoutingGraph.h"
#include "base/collections/Vector.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"

namespace routing::multimap {

namespace {

// Wrapper is one of the two iterator classes below. A failed allocation gives an empty holder,
// just as an empty inner iterator does, and inner is then freed with the parameter.
template <class Wrapper>
guidance::RouteIteratorHolder wrappedIterator(guidance::RouteIteratorHolder inner, std::int32_t mapNumber) {
    if (!inner) return {};
    return guidance::RouteIteratorHolder(new (std::nothrow) Wrapper(std::move(inner), mapNumber));
}

}  // namespace

std::unique_ptr<app::JamSource> jamsOfMap(app::JamSource* jams, std::int32_t mapNumber, std::int32_t kind,
                                          float speedKmh) {
    auto* multi = dynamic_cast<MultiMapJamSource*>(jams);
    if (multi == nullptr) return nullptr;
    return multi->forMap(mapNumber, kind, speedKmh);
}

std::int32_t globalElementId(std::int32_t mapNumber, std::int32_t localId) {
    if (localId == -1) return -1;
    return static_cast<std::int32_t>(
        app::RoutingGraph::makeElementId(mapNumber, static_cast<std::uint32_t>(localId)));
}

// --- The iterators ----------------------------------------------------------------------

MapIdIterator::MapIdIterator(guidance::RouteIteratorHolder inner, std::int32_t mapNumber)
    : inner_(std::move(inner)), mapNumber_(mapNumber) {}

MapIdIterator::~MapIdIterator() = default;

bool MapIdIterator::next() {
    if (!inner_) return false;
    // The inner answer goes back unchanged. take runs whatever it is; at the end it finds nothing
    // valid to copy, so current_ keeps the last item.
    const bool wasValid = inner_->next();
    take();
    return wasValid;
}

// Assigning the holder clones the iterator, so a failure shows only as out being empty while
// inner_ is not. An empty inner_ gives an empty out and counts as success.
bool MapIdIterator::innerCopy(guidance::RouteIteratorHolder& out) const {
    out = inner_;
    // A wrapper without its inner iterator would end where the original
    // goes on.
    return static_cast<bool>(out) == static_cast<bool>(inner_);
}

MapRouteIterator::MapRouteIterator(guidance::RouteIteratorHolder inner, std::int32_t mapNumber)
    : MapIdIterator(std::move(inner), mapNumber) {
    // Called directly: while the base constructor runs, the virtual take is still pure and cannot
    // reach this class, so each derived constructor loads its first item itself.
    takeIds();
}

// Starts from a new copy of the inner item, so a repeated call never composes an id twice. On map
// 40, element 9 between nodes 2 and -1 becomes 9 and 2 of map 40, with -1 kept.
void MapRouteIterator::takeIds() {
    if (!inner_.isValid()) return;
    current_ = inner_->currentConst();
    current_.elementId = globalElementId(mapNumber_, current_.elementId);
    current_.position.x = globalElementId(mapNumber_, current_.position.x);
    current_.position.y = globalElementId(mapNumber_, current_.position.y);
}

guidance::RouteIterator* MapRouteIterator::clone() const {
    guidance::RouteIteratorHolder copy;
    if (!innerCopy(copy)) return nullptr;
    return new (std::nothrow) MapRouteIterator(std::move(copy), mapNumber_);
}

MapRoutePointIterator::MapRoutePointIterator(guidance::RouteIteratorHolder inner, std::int32_t mapNumber)
    : MapIdIterator(std::move(inner), mapNumber) {
    refresh();
}

// Leaves position alone: for points it holds coordinates, and composing those with a map number
// would move the point.
void MapRoutePointIterator::refresh() {
    if (!inner_.isValid()) return;
    current_ = inner_->currentConst();
    current_.elementId = globalElementId(mapNumber_, current_.elementId);
}

guidance::RouteIterator* MapRoutePointIterator::clone() const {
    guidance::RouteIteratorHolder copy;
    if (!innerCopy(copy)) return nullptr;
    return new (std::nothrow) MapRoutePointIterator(std::move(copy), mapNumber_);
}

// --- MapRoute ----------------------------------------------------------------------------

MapRoute::MapRoute(std::unique_ptr<guidance::Route> inner, std::int32_t mapNumber)
    : owned_(std::move(inner)), inner_(owned_.get()), mapNumber_(mapNumber) {}

// owned_ stays null here, so the destructor frees nothing and the route must outlive the wrapper.
MapRoute::MapRoute(guidance::Route& borrowed, std::int32_t mapNumber)
    : inner_(&borrowed), mapNumber_(mapNumber) {}

MapRoute::~MapRoute() = default;

guidance::RouteIteratorHolder MapRoute::createManeuverIterator(const render::MapViewport& view) {
    return wrappedIterator<MapRoutePointIterator>(inner_->createManeuverIterator(view), mapNumber_);
}

guidance::RouteIteratorHolder MapRoute::createTurnIterator(std::int32_t offset) {
    return wrappedIterator<MapRoutePointIterator>(inner_->createTurnIterator(offset), mapNumber_);
}

guidance::RouteIteratorHolder MapRoute::createPointIterator(std::int32_t offset) {
    return wrappedIterator<MapRoutePointIterator>(inner_->createPointIterator(offset), mapNumber_);
}

guidance::RouteIteratorHolder MapRoute::createShapeIterator(std::int32_t offset) {
    return wrappedIterator<MapRoutePointIterator>(inner_->createShapeIterator(offset), mapNumber_);
}

guidance::RouteIteratorHolder MapRoute::createMarkIterator(std::int32_t offset) {
    return wrappedIterator<MapRoutePointIterator>(inner_->createMarkIterator(offset), mapNumber_);
}

// Element and continuation items carry node ids in position, so these two use MapRouteIterator;
// the five factories above use the point wrapper.
guidance::RouteIteratorHolder MapRoute::createElementIterator(std::int32_t skip) {
    return wrappedIterator<MapRouteIterator>(inner_->createElementIterator(skip), mapNumber_);
}

guidance::RouteIteratorHolder MapRoute::createContinuationIterator(bool fromCurrent) {
    return wrappedIterator<MapRouteIterator>(inner_->createContinuationIterator(fromCurrent), mapNumber_);
}

const os::Rect& MapRoute::bounds() { return inner_->bounds(); }

std::int32_t MapRoute::length() { return inner_->length(); }

std::int32_t MapRoute::pathCost() { return inner_->pathCost(); }

guidance::TravelTime MapRoute::travelTime(app::JamSource* jams, float speedKmh) {
    // own has to outlive the inner call, which sees only a bare pointer. It is null when the map
    // has no jams, and that null is passed on.
    const std::unique_ptr<app::JamSource> own =
        jamsOfMap(jams, mapNumber_, MultiMapJamSource::kForTimes, speedKmh);
    return inner_->travelTime(own.get(), speedKmh);
}

std::int32_t MapRoute::jamTime(app::JamSource* jams) {
    const std::unique_ptr<app::JamSource> own =
        jamsOfMap(jams, mapNumber_, MultiMapJamSource::kForWeights, 0);
    if (!own) return inner_->pathCost();
    return inner_->jamTime(own.get());
}

void MapRoute::trimCaches() { inner_->trimCaches(); }

bool MapRoute::hasPathCost() const { return inner_->hasPathCost(); }

bool MapRoute::coversElement(std::int32_t elementKey) {
    // Element 12 of map 3, asked of a route of map 40, stops at the map test; without it the inner
    // route would look up its own element 12 and could say yes.
    std::int32_t map = -1;
    const std::uint32_t local =
        app::RoutingGraph::decodeElementId(static_cast<std::uint32_t>(elementKey), map);
    if (map != mapNumber_) return false;
    return inner_->coversElement(static_cast<std::int32_t>(local));
}

std::uint32_t MapRoute::features(std::uint32_t mask) const { return inner_->features(mask); }

bool MapRoute::atEnd() const { return inner_->atEnd(); }

bool MapRoute::hasPassedPoints() const { return inner_->hasPassedPoints(); }

std::int32_t MapRoute::remainingPart(const render::MapViewport& view, os::Point& from, os::Point& to,
                                     os::Vector<render::PolylineHandle>& pieces, std::int32_t& status,
                                     app::JamSource* jams) {
    const std::unique_ptr<app::JamSource> own =
        jamsOfMap(jams, mapNumber_, MultiMapJamSource::kForDrawing, 0);
    return inner_->remainingPart(view, from, to, pieces, status, own.get());
}

std::int32_t MapRoute::passedPart(const render::MapViewport& view, os::Point& from, os::Point& to,
                                  os::Vector<render::PolylineHandle>& pieces) {
    return inner_->passedPart(view, from, to, pieces);
}

std::int32_t MapRoute::jamRuns(std::int32_t lengthLimit, os::Vector<guidance::JamRun>& runs,
                               app::JamSource* jams) {
    const std::unique_ptr<app::JamSource> own = jamsOfMap(jams, mapNumber_, MultiMapJamSource::kForTimes, 0);
    // The qualified name calls the base class version; unqualified, the call would land in this
    // function again without end.
    if (!own) return Route::jamRuns(lengthLimit, runs, nullptr);
    return inner_->jamRuns(lengthLimit, runs, own.get());
}

bool MapRoute::advance(std::uint32_t n, std::uint32_t& passed, guidance::RoutePoint* out) {
    const bool pointsLeft = inner_->advance(n, passed, out);
    // Without a passed point out still holds what the caller put there,
    // perhaps an id of another map already made global.
    if (out != nullptr && passed > 0) out->elementId = globalElementId(mapNumber_, out->elementId);
    return pointsLeft;
}

// The copy owns its inner clone even when this route only borrows one, so it may outlive the build
// result.
std::unique_ptr<guidance::Route> MapRoute::clone() const {
    std::unique_ptr<guidance::Route> inner = inner_->clone();
    if (!inner) return nullptr;
    return std::unique_ptr<guidance::Route>(new (std::nothrow) MapRoute(std::move(inner), mapNumber_));
}

void MapRoute::save(os::OutputStream& out) {
    os::DataWriter(out).writeU32(static_cast<std::uint32_t>(mapNumber_));
    inner_->save(out);
}

// --- MapRouteResult ----------------------------------------------------------------------

MapRouteResult::MapRouteResult(os::RefPtr<MapBuildResult> inner, std::int32_t mapNumber)
    : inner_(std::move(inner)), mapNumber_(mapNumber) {
    wrap();
}

// Members go in reverse order of declaration, so inner_ may release the route before route_ is
// destroyed. This works because a borrowing MapRoute does not touch its route while being
// destroyed.
MapRouteResult::~MapRouteResult() = default;

void MapRouteResult::refresh(std::int32_t a, std::int32_t b) {
    // The wrapper refers to the route the refresh may replace.
    route_.reset();
    if (inner_) inner_->refresh(a, b);
    wrap();
}

// Sets route_ only when there is a route and never clears it, so the caller must have left it
// empty; otherwise an old wrapper would survive a refresh that yields no route.
void MapRouteResult::wrap() {
    guidance::Route* route = inner_ ? inner_->route() : nullptr;
    if (route != nullptr) route_.reset(new (std::nothrow) MapRoute(*route, mapNumber_));
}

}  // namespace routing::multimap
