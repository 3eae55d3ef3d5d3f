/*
 * Answers a corridor search's questions from an atlas's routing maps and object search, turning an
 * os::Exception raised while reading them into an answer of nothing found. createCorridorWalker
 * makes a walk that enters itself in walkers_, and the walk's steps pass through Walker to the
 * search's callbacks. enumerateObjects hands objects to the sink through Forward and Source, and
 * fetching one notes its position in positions_. isObjectAccessible later answers from positions_,
 * and readElement looks in walkers_ for the ids of start pieces, so both depend on earlier calls
 * and on walks still being alive. The corridor must outlive its walkers, because their destructors
 * change both tables.
 */
#include "routing/multimap/adapters/AtlasCorridor.h"

#include <utility>
#include <vector>

#include "base/system/Exception.h"
#include "guidance/matching/RoadQueries.h"
#include "map/atlas/Atlas.h"
#include "map/formats/RoadPoint.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/formats/objects/FoundObject.h"
#include "routing/multimap/adapters/AtlasRoadQueries.h"

namespace routing::multimap {

namespace {

// Key in the high half, index in the low, so different pairs can't collide: key 7 with index 3
// gives 0x700000003. The widening has to come before the shift, as shifting a 32-bit value by 32
// is undefined.
std::uint64_t pairKey(std::uint32_t key, std::uint32_t index) { return (std::uint64_t{key} << 32) | index; }

}  // namespace

bool AtlasCorridorRoads::nearestRoad(const os::Point& point, float radius, const app::RouteOptions& options,
                                     map::CorridorRoadHit& out) {
    std::vector<guidance::RoadHit> hits;
    try {
        queries_.findRoadElements(point, radius, options, hits);
    } catch (const os::Exception&) {
        return false;
    }
    const guidance::RoadHit* best = nullptr;
    for (const guidance::RoadHit& hit : hits) {
        // The radius itself still counts, and the strict comparison keeps the first of equally
        // near hits. With radius 100 and hits at 120, 80 and 80, the first one at 80 wins.
        if (hit.distance <= radius && (best == nullptr || hit.distance < best->distance)) best = &hit;
    }
    if (best == nullptr) return false;
    out.element = best->element;
    // A one-way road reports no opposite element, whatever id the hit carries.
    out.opposite = best->oneWay ? kNoRoad : best->oppositeId;
    out.foot = best->closest;
    out.metres = best->distance;
    return true;
}

bool AtlasCorridorRoads::road(std::uint32_t element, map::CorridorRoad& out) {
    map::RoadPoint point;
    try {
        if (!queries_.routing().loadElementParts(element, point,
                                                 map::RoadPoint::kSummary | map::RoadPoint::kPolyline,
                                                 nullptr))
            return false;
    } catch (const os::Exception&) {
        return false;
    }
    // Without a polyline the count is taken as 0, so the shape comes out empty and the final check
    // reports failure. By then out has been overwritten, so callers must go by the result.
    out.shape.assign(point.polyline.get(), point.polyline.get() + (point.polyline ? point.pointCount : 0));
    // The map's length word is metres on the ground; the corridor measures
    // along and beside its roads in map units, which run longer east-west
    // away from the equator.  Mixing the two put objects out of order.
    out.length = map::CorridorWalk::shapeMetres(out.shape);
    out.classWord = point.roadCategory;
    out.endNode = point.endNode;
    return !out.shape.empty();
}

void AtlasCorridorRoads::next(std::uint32_t element, std::uint32_t node, const app::RouteOptions& options,
                              std::vector<map::CorridorNext>& out) {
    // Cleared before the query, so that a failed one leaves an empty list, which reads as a road
    // with no way on, and not the entries of the caller's last call.
    out.clear();
    std::vector<guidance::RoadLink> links;
    try {
        queries_.elementLinks(element, node, options, links);
    } catch (const os::Exception&) {
        return;
    }
    for (const guidance::RoadLink& link : links) out.push_back({link.element, link.farNode});
}

// The atlas's walk under the search's callbacks.
class AtlasCorridor::Walker final : public guidance::CorridorWalker, private map::CorridorWalkListener {
public:
    // The walk receives this object as its listener while it is still being built. callbacks_ is
    // declared ahead of walk_ and so is already bound by then; keep that order.
    Walker(AtlasCorridor& owner, map::CorridorRoadNetwork& roads, const app::RouteOptions& options,
           guidance::CorridorCallbacks& callbacks, std::int32_t walked, std::uint32_t pieceId)
        : owner_(owner),
          callbacks_(callbacks),
          walk_(roads, options, *this, walked, pieceId),
          pieceId_(pieceId) {
        // Registered from construction, before the walk is started, so a walk that fails to start
        // must still be destroyed to leave the table.
        owner_.walkers_[pieceId_] = this;
    }
    ~Walker() override {
        owner_.walkers_.erase(pieceId_);
        // The searches drop their candidates before their walks: with no
        // walk left no object will be asked about.
        if (owner_.walkers_.empty()) owner_.positions_.clear();
    }

    map::CorridorWalk& walk() { return walk_; }

    bool more() override { return walk_.more(); }
    // The result points into link_, which the next call overwrites; copy what has to last. It is
    // null when the walk has no such record.
    const guidance::CorridorLink* link(std::int32_t index) override {
        const map::CorridorLinkRecord* record = walk_.link(index);
        if (record == nullptr) return nullptr;
        link_.previous = record->previous;
        link_.elementId = static_cast<std::int32_t>(record->element);
        link_.continues = record->continues;
        link_.from = record->from;
        link_.to = record->to;
        return &link_;
    }

private:
    bool onStep(const map::CorridorStep& step) override {
        guidance::CorridorSegment segment;
        // The word positions are what the search reads a segment by, so they must match its
        // accessors. a counts the distance to the element's end and b its length: a 500 m road
        // begun after 100 m has a = 600 and b = 500, and a - b gives its start.
        segment.words[1] = step.link;
        segment.words[4] = static_cast<std::int32_t>(step.element);
        segment.words[5] = step.a;
        segment.words[6] = step.b;
        segment.words[7] = step.c;
        segment.words[8] = step.end1.x;
        segment.words[9] = step.end1.y;
        segment.words[10] = step.end2.x;
        segment.words[11] = step.end2.y;
        return callbacks_.onSegment(segment);
    }
    bool onRoute(std::uint32_t element) override {
        return callbacks_.isRouteElement(static_cast<std::int32_t>(element));
    }
    std::int32_t width() override { return callbacks_.width(); }

    AtlasCorridor& owner_;
    guidance::CorridorCallbacks& callbacks_;
    map::CorridorWalk walk_;
    std::uint32_t pieceId_;
    guidance::CorridorLink link_;
};

// Members are destroyed in reverse order, so queries, which roads refers to, goes last.
struct AtlasCorridor::Owned {
    std::unique_ptr<AtlasRoadQueries> queries;
    std::unique_ptr<AtlasCorridorRoads> roads;
    std::unique_ptr<map::AtlasCorridorObjects> objects;
};

AtlasCorridor::AtlasCorridor(map::CorridorRoadNetwork& roads, map::CorridorObjectFinder& objects)
    : roads_(roads), objects_(objects) {}

// Defaulted here and not in the header, because destroying owned_ needs the complete Owned.
AtlasCorridor::~AtlasCorridor() = default;

std::unique_ptr<AtlasCorridor> AtlasCorridor::forAtlas(map::Atlas& atlas) {
    auto owned = std::make_unique<Owned>();
    owned->queries = AtlasRoadQueries::forAtlas(atlas);
    if (owned->queries == nullptr) return nullptr;
    owned->roads = std::make_unique<AtlasCorridorRoads>(*owned->queries);
    owned->objects = std::make_unique<map::AtlasCorridorObjects>(atlas);
    auto corridor = std::make_unique<AtlasCorridor>(*owned->roads, *owned->objects);
    // The corridor already refers to the roads and objects inside owned. Moving the pointer leaves
    // them where they are on the heap, so those references stay good.
    corridor->owned_ = std::move(owned);
    return corridor;
}

std::unique_ptr<guidance::CorridorWalker> AtlasCorridor::createCorridorWalker(
    os::Point start, const app::RouteOptions& options, guidance::CorridorCallbacks& callbacks,
    std::int32_t walked, std::int32_t elementId) {
    const std::uint32_t pieceId = nextPieceId_;
    // Ids advance by two because each walk takes a pair, the even one being its key in walkers_;
    // this relies on kFirstPieceId being even. The counter moves on even if the start fails, and
    // returns to the first id after the last.
    nextPieceId_ =
        nextPieceId_ >= map::CorridorWalk::kLastPieceId ? map::CorridorWalk::kFirstPieceId : nextPieceId_ + 2;
    // After the ids have come round, one may still belong to a live walk. Taking it would replace
    // that walk's entry, and the first of the two to end would erase the other's.
    if (walkers_.count(pieceId) != 0) return nullptr;
    auto walker = std::make_unique<Walker>(*this, roads_, options, callbacks, walked, pieceId);
    // An elementId of -1 starts from the point; with any other id the walk starts on that element
    // and the point is not used.
    const bool started = elementId == -1 ? walker->walk().startAt(start)
                                         : walker->walk().startOn(static_cast<std::uint32_t>(elementId));
    if (!started) return nullptr;
    return walker;
}

namespace {

// An object of the atlas as the queue takes it; its position is noted for
// the accessibility question.
class Source final : public guidance::CorridorObjectSource {
public:
    Source(map::CorridorObjectRecord& record, std::unordered_map<std::uint64_t, os::Point>& positions,
           std::uint64_t key)
        : record_(record), positions_(positions), key_(key) {}
    // Only a fetched object gets a position, so one the sink passes over without fetching stays
    // unknown to isObjectAccessible.
    map::FoundObject* fetch() override {
        object_ = record_.fetch();
        if (object_ != nullptr) positions_[key_] = object_->position;
        return object_;
    }
    std::vector<os::Point> shape() override { return record_.shape(); }
    // The atlas's search judged the text, but its index only the cells the
    // types lie in: a cell holds records of other types beside them.
    bool matches(const map::SearchRequest& request) override {
        if (request.types == nullptr || request.types->isAll()) return true;
        // With a narrowed request the types are judged on the fetched object, so fetch must come
        // before matches; otherwise the record is refused.
        if (object_ == nullptr) return false;
        const map::ObjectInfo& info = map::FoundObject::info(*object_);
        return request.types->contains(info.kind, info.typeCode);
    }

private:
    map::CorridorObjectRecord& record_;
    std::unordered_map<std::uint64_t, os::Point>& positions_;
    std::uint64_t key_;
    map::FoundObject* object_ = nullptr;
};

class Forward final : public map::CorridorObjectListener {
public:
    Forward(guidance::CorridorObjectSink& sink, std::unordered_map<std::uint64_t, os::Point>& positions)
        : sink_(sink), positions_(positions) {}
    void onObject(std::uint32_t key, std::uint32_t index, map::CorridorObjectRecord& record) override {
        // The source lives on the stack for this one call, so the sink must take what it needs
        // before returning.
        Source source(record, positions_, pairKey(key, index));
        sink_.onObject(key, index, source, true);
    }

private:
    guidance::CorridorObjectSink& sink_;
    std::unordered_map<std::uint64_t, os::Point>& positions_;
};

}  // namespace

std::uint64_t AtlasCorridor::enumerateObjects(const os::Rect& area, const map::SearchRequest& request,
                                              guidance::CorridorObjectSink& sink) {
    Forward forward(sink, positions_);
    try {
        // Objects delivered before an exception stay with the sink, and their positions stay
        // noted, although the call then returns kNoObject.
        return objects_.enumerate(area, request, forward);
    } catch (const os::Exception&) {
        return kNoObject;
    }
}

std::int32_t AtlasCorridor::isObjectAccessible(std::uint32_t key, std::uint32_t index, std::int32_t,
                                               const app::RouteOptions& options) {
    const auto at = positions_.find(pairKey(key, index));
    // An object that was not fetched, or whose position went with the last walk, counts as not
    // accessible.
    if (at == positions_.end()) return 0;
    map::CorridorRoadHit hit;
    // Any road usable under the options will do, not just the one the object was found beside.
    // With the atlas's roads, an object 99 m from the nearest is accessible and one 120 m away is
    // not.
    return roads_.nearestRoad(at->second, kAccessRadius, options, hit) ? 1 : 0;
}

bool AtlasCorridor::readElement(std::int32_t elementId, std::int32_t, guidance::CorridorElement& out) {
    // Must come before the cast: as unsigned, -1 is the largest id and would be taken for a walk's
    // piece.
    if (elementId == -1) return false;
    const auto id = static_cast<std::uint32_t>(elementId);
    map::CorridorRoad road;
    bool read = false;
    if (id >= map::CorridorWalk::kFirstPieceId) {
        // Clearing the lowest bit leads both ids of a pair to the walk's key: kFirstPieceId + 1
        // finds the walk under kFirstPieceId. The full id goes to piece, which tells the two
        // apart. Once the walk has ended, the lookup fails and so does the read.
        const auto walker = walkers_.find(id & ~1u);
        read = walker != walkers_.end() && walker->second->walk().piece(id, road);
    } else {
        read = roads_.road(id, road);
    }
    if (!read) return false;
    // out is written only after a successful read, so a failed call leaves the caller's element as
    // it was.
    out.shape = std::move(road.shape);
    out.length = static_cast<std::int32_t>(road.length);
    out.classWord = road.classWord;
    return true;
}

}  // namespace routing::multimap
