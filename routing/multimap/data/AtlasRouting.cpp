/*
 * Answers routing questions over several maps by handing each one to the maps that can serve it
 * and merging the replies. Ids carry a map number and a local id: calls decode them, ask the map
 * for the local element and turn the ids in the answer back into global ones. Nodes shared by maps
 * go through a junction table, loaded at construction, whose ids use a reserved map number; a
 * junction's edges are gathered from its members in each map. Searches by position walk the maps
 * in index order, test coverage first, and let precision or routing priority decide between maps.
 * Coverage polygons are decoded from a bit stream as they are needed. Maps are opened through the
 * source at the moment of use, and failure to open one mostly means an empty answer.
 */
#include "routing/multimap/data/AtlasRouting.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "app/route/RouteOptions.h"
#include "base/geometry/FixedTrig.h"
#include "base/geometry/PolygonGeometry.h"
#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "map/formats/RoadPoint.h"

namespace routing::multimap {

namespace {

using app::RoutingGraph;

constexpr std::uint32_t kNone = RoutingGraph::kNoElement;
// Real maps have numbers below this one. An id with this number names a junction, and its local
// part is then the index into the junction table.
constexpr std::uint32_t kJunctionMap = static_cast<std::uint32_t>(RoutingGraph::junctionMapNumber);

// Feature bits that a map adds to the merge when any map has them, and
// the bit every merge carries.
constexpr std::uint32_t kFeaturesFromAny = 0x24;
constexpr std::uint32_t kFeatureMergeMark = 0x10;
// Feature bit of the maps that list named records.
constexpr std::uint32_t kNamedRecordsFeature = 0x20;
// The distance of a coverage polygon without points.
constexpr float kNoOutlineDistance = 1.0e15f;

// Splits a global id: the map number goes to mapNumber and the id within that map is returned.
// Callers test mapNumber before they use the local part.
std::uint32_t localOf(std::uint32_t id, std::int32_t& mapNumber) {
    return RoutingGraph::decodeElementId(id, mapNumber);
}

// Moves the records from `from` on to the front, dropping those before.
void keepOnlyFrom(std::vector<AdjacentEdgeRecord>& records, std::size_t from) {
    records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(from));
}

}  // namespace

// --- the junction table view ------------------------------------------------------

std::uint32_t JunctionTableView::junctionOf(std::int32_t mapNumber, std::uint32_t localId) const {
    // The table is keyed by global ids, so the local id is joined with its map number first. A
    // negative index from the table means the node belongs to no junction.
    if (table_ == nullptr || localId == kNone) return kNone;
    const std::int32_t k = table_->junctionOf(RoutingGraph::makeElementId(mapNumber, localId));
    return k < 0 ? kNone : RoutingGraph::junctionId(static_cast<std::uint32_t>(k));
}

// Replaces the contents of out with the global ids of the junction's members. False covers three
// cases: no table, an id that is not a junction's, and a junction without members; out is empty in
// each of them.
bool JunctionTableView::membersOf(std::uint32_t junctionId, std::vector<std::uint32_t>& out) const {
    out.clear();
    if (table_ == nullptr || !RoutingGraph::isJunctionId(junctionId)) return false;
    std::int32_t mapNumber = -1;
    std::vector<map::JunctionTable::Member> members;
    table_->members(static_cast<std::int32_t>(localOf(junctionId, mapNumber)), members);
    for (const map::JunctionTable::Member& m : members) out.push_back(m.elementId);
    return !out.empty();
}

std::uint32_t JunctionTableView::flags() const { return table_ == nullptr ? 0 : table_->flags(); }

// --- the merged record cursor ------------------------------------------------------

MergedRecordCursor::MergedRecordCursor(std::vector<std::unique_ptr<NamedRecordCursor>> cursors)
    : cursors_(std::move(cursors)) {
    sort();
}

MergedRecordCursor::~MergedRecordCursor() = default;

// Orders cursors by the name of their current record. An exhausted cursor sorts after those that
// still have a record, and two exhausted ones count as equal, which keeps this a strict ordering
// as the sort requires.
bool MergedRecordCursor::compareCursors(NamedRecordCursor* a, NamedRecordCursor* b) {
    const NamedRecord* ra = a->current();
    const NamedRecord* rb = b->current();
    if (ra == nullptr || rb == nullptr) return ra != nullptr && rb == nullptr;
    return os::String::compare(ra->name, rb->name) < 0;
}

// Brings the cursor with the smallest current name to the front, which current() relies on. It
// must run again after a cursor has moved. Exhausted cursors collect at the back, so a front
// cursor without a record means that the whole merge is at its end.
void MergedRecordCursor::sort() {
    std::stable_sort(cursors_.begin(), cursors_.end(),
                     [](const std::unique_ptr<NamedRecordCursor>& a,
                        const std::unique_ptr<NamedRecordCursor>& b) {
                         return compareCursors(a.get(), b.get());
                     });
}

const NamedRecord* MergedRecordCursor::current() {
    return cursors_.empty() ? nullptr : cursors_.front()->current();
}

// Steps past the current name in all cursors that stand on it, so a name listed by several maps
// comes out once. With cursors at "A", "A" and "B", the second moves first, then the front one,
// and "B" is next if neither of them has a smaller name to follow.
const NamedRecord* MergedRecordCursor::next() {
    const NamedRecord* first = current();
    if (first == nullptr) return nullptr;
    // The first cursor's record stays valid until that cursor moves: the
    // others step past the same name before it does.
    for (std::size_t i = 1; i < cursors_.size(); ++i) {
        const NamedRecord* r = cursors_[i]->current();
        if (r != nullptr && os::String::compare(r->name, first->name) == 0) cursors_[i]->next();
    }
    cursors_.front()->next();
    sort();
    return current();
}

// --- coverage polygons -----------------------------------------------------------------

CoveragePolygonReader::CoveragePolygonReader(os::InputStream& stream, const MapViewRecord& record)
    : stream_(stream), coverage_(record.coverage), precision_(record.precision) {
    // A record without coverage data is not damaged; there is simply nothing to set up.
    if (!coverage_.present()) return;
    // Fields are read into 32-bit values, so a wider one cannot be decoded and the data is given
    // up as a whole.
    if (coverage_.countWidth > 32 || coverage_.xWidth > 32 || coverage_.yWidth > 32) {
        damaged_ = true;
        return;
    }
    const std::uint64_t size = stream_.size();
    if (coverage_.position >= size) {
        damaged_ = true;
        return;
    }
    // The coverage position counts bytes, the reader's bookkeeping counts bits. The subtraction
    // cannot wrap because the position was just found to lie below the size.
    bitsLeft_ = (size - coverage_.position) * 8;
    bitPosition_ = std::uint64_t{coverage_.position} * 8;
}

// Widens a stored coordinate of precision bits to the full 32-bit range. With precision 24 the
// shift is 7, so origin 100 and value 28 give 128 << 7 = 16384. The sum and the shift are
// unsigned, so a wrap is well defined.
std::int32_t CoveragePolygonReader::coordinate(std::int32_t origin, std::uint32_t value,
                                               std::uint8_t precision) {
    const std::uint32_t shift = 31u - precision;
    // A precision above 31 makes the unsigned subtraction wrap to a huge shift, which would be
    // undefined behaviour; such coordinates become 0.
    if (shift >= 32) return 0;
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(origin) + value) << shift);
}

// Decodes the next polygon into out. False means the end or damage, and damage is final: later
// calls return false too. Polygons have no index and follow each other directly, so they can only
// be read in order, each from the bit position where the one before ended.
bool CoveragePolygonReader::next(std::vector<os::Point>& out) {
    out.clear();
    if (damaged_ || read_ >= coverage_.count) return false;
    // A polygon, too, takes at least one bit of what is left, so that a
    // count of polygons without width cannot walk beyond the data's size.
    const std::uint64_t countBits = std::max<std::uint64_t>(1, coverage_.countWidth);
    if (bitsLeft_ < countBits) {
        damaged_ = true;
        return false;
    }
    // The reader does not see the end of the data, so every count is held
    // against the bits left; a point takes at least one bit of them, also
    // with widths of 0, so the count cannot ask for more points than the
    // data has bits.
    const std::uint64_t pointBits =
        std::max<std::uint64_t>(1, std::uint64_t{coverage_.xWidth} + coverage_.yWidth);
    // The reader starts at a 4-byte word and a bit offset within it. Bit position 80 gives 80 / 32
    // * 4 = byte 8 and bit 16.
    os::BitReader bits =
        os::BitReader::BitReaderAt(stream_, static_cast<std::uint32_t>(bitPosition_ / 32 * 4),
                                   static_cast<std::uint32_t>(bitPosition_ % 32));
    const std::uint32_t count = bits.read(coverage_.countWidth);
    bitsLeft_ -= countBits;
    bitPosition_ += coverage_.countWidth;
    // The product is formed in 64 bits: a 32-bit count times at most 64 bits per point cannot
    // overflow. The check comes before the reserve, so a damaged count cannot trigger a huge
    // allocation.
    if (std::uint64_t{count} * pointBits > bitsLeft_) {
        damaged_ = true;
        return false;
    }
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t x = bits.read(coverage_.xWidth);
        const std::uint32_t y = bits.read(coverage_.yWidth);
        out.push_back(
            {coordinate(coverage_.xOrigin, x, precision_), coordinate(coverage_.yOrigin, y, precision_)});
    }
    // What is left is charged as checked, so that the points of all
    // polygons together stay within the data's bits.
    bitsLeft_ -= std::uint64_t{count} * pointBits;
    // The position moves by the true widths, while the budget above is charged at least one bit
    // per point. With widths of 0 the position stands still but the budget still shrinks.
    bitPosition_ += std::uint64_t{count} * (std::uint64_t{coverage_.xWidth} + coverage_.yWidth);
    ++read_;
    return true;
}

// --- the atlas routing -------------------------------------------------------------------

AtlasRouting::AtlasRouting(AtlasRoutingSource& source) : source_(source) { ensureJunctionTable(); }

AtlasRouting::~AtlasRouting() { destroyJunctionView(); }

// There is no single graph for the whole atlas; graphs are had per map from routingGraphOf.
MapRoadGraph* AtlasRouting::routingGraph(const app::RouteOptions*) { return nullptr; }

bool AtlasRouting::isRoutable() { return (source_.routingFlags() & 0x2u) != 0; }

// Merges the feature values of the fine routing maps. A bit normally survives only if all of them
// have it; the bits in kFeaturesFromAny need just one map. Values 0x23 and 0x05 share 0x01 and
// together hold 0x27, so the result is 0x01 | 0x24 | 0x10 = 0x35. Without a fine routing map the
// result is 0, without even the mark.
std::uint32_t AtlasRouting::routingFeatureMask(const app::RouteOptions& options) {
    std::uint32_t all = 0xFFFFFFFFu;
    std::uint32_t any = 0;
    bool found = false;
    const std::uint32_t count = source_.mapCount();
    for (std::uint32_t n = 0; n < count; ++n) {
        if (!source_.viewRecord(n).isFineRoutingMap()) continue;
        const std::uint32_t value = source_.featureValue(n, options);
        all &= value;
        any |= value;
        found = true;
    }
    if (!found) return 0;
    return (all & ~kFeaturesFromAny) | (any & kFeaturesFromAny) | kFeatureMergeMark;
}

// Answers 0 when the edge has no map or its map cannot be used for routing. An edge id with the
// junction map number ends there as well, since getRoutingMap turns that number down.
std::int32_t AtlasRouting::pointEdgeTest(const os::Point& point, std::uint32_t edge, std::int32_t value) {
    std::int32_t mapNumber = -1;
    const std::uint32_t local = localOf(edge, mapNumber);
    if (mapNumber < 0) return 0;
    RoutingMapOperations* map = getRoutingMap(static_cast<std::uint32_t>(mapNumber), false);
    return map == nullptr ? 0 : map->pointEdgeTest(point, local, value);
}

// Collects one cursor from each fine routing map that lists named records under default options
// and merges them by name. Returns null, not an empty cursor, when no map contributes one.
std::unique_ptr<NamedRecordCursor> AtlasRouting::namedRecordCursor() {
    const app::RouteOptions defaults;
    std::vector<std::unique_ptr<NamedRecordCursor>> cursors;
    const std::uint32_t count = source_.mapCount();
    for (std::uint32_t n = 0; n < count; ++n) {
        if (!source_.viewRecord(n).isFineRoutingMap()) continue;
        if ((source_.featureValue(n, defaults) & kNamedRecordsFeature) == 0) continue;
        RoutingMapOperations* map = nullptr;
        try {
            map = getRoutingMap(n, false);
        } catch (const os::Exception&) {
            // A map that fails to open is left out, so that the others can still be listed.
            continue;
        }
        if (map == nullptr) continue;
        if (std::unique_ptr<NamedRecordCursor> cursor = map->namedRecordCursor())
            cursors.push_back(std::move(cursor));
    }
    if (cursors.empty()) return nullptr;
    return std::make_unique<MergedRecordCursor>(std::move(cursors));
}

namespace {

// The walk of the nearest-road searches: maps in index order, a finer map
// beating a coarser one, of equal ones the later winning a tie.  ask fills
// the candidate and an extra word of the map; false when the map found no
// road.  extra receives the winner's.
template <class Ask>
std::int32_t nearestOverMaps(AtlasRouting& atlas, const os::Point& point, std::uint8_t lowestPrecision,
                             NearestRoadRecord& out, std::uint32_t& extra, Ask ask) {
    AtlasRoutingSource& source = atlas.source();
    bool held = false;
    std::uint8_t bestPrecision = 0;
    std::uint32_t bestMap = 0;
    const std::uint32_t count = source.mapCount();
    for (std::uint32_t n = 0; n < count; ++n) {
        const MapViewRecord record = source.viewRecord(n);
        // Skips maps that are too coarse for this search. The next test skips maps coarser than
        // the best so far before any coverage data is read or a map opened for them.
        if (!record.routing || record.precision < lowestPrecision) continue;
        if (held && record.precision < bestPrecision) continue;
        if (!atlas.coverageHasPoint(record, point, nullptr, nullptr)) continue;
        RoutingMapOperations* map = atlas.getRoutingMap(n, false);
        if (map == nullptr) continue;
        NearestRoadRecord candidate;
        std::uint32_t candidateExtra = 0;
        // A map that finds no road has no candidate to compare.
        if (!ask(*map, candidate, candidateExtra)) continue;
        // Distance only matters between maps of equal precision. If a map of precision 24 found a
        // road at 5 and one of precision 26 finds one at 40, the second wins; a further map of 26
        // that also finds 40 replaces it, because of the >=.
        if (!held || record.precision > bestPrecision || out.distance >= candidate.distance) {
            out = candidate;
            extra = candidateExtra;
            held = true;
            bestPrecision = record.precision;
            bestMap = n;
        }
    }
    // Without a winner, out and extra keep what the caller had in them.
    if (!held) return 0;
    const auto m = static_cast<std::int32_t>(bestMap);
    // The ids in out are still local to the winning map. They are made global once, after the
    // walk, when no later candidate can replace them.
    out.element = RoutingGraph::makeElementId(m, out.element);
    out.second = RoutingGraph::makeElementId(m, out.second);
    return 1;
}

}  // namespace

std::int32_t AtlasRouting::nearestRoadEx(std::uint32_t& extra, const os::Point& point, std::int32_t kind,
                                         std::int32_t argument, NearestRoadRecord& out) {
    // Takes maps of any precision, while nearestRoad leaves out those below 24.
    return nearestOverMaps(*this, point, 0, out, extra,
                           [&](RoutingMapOperations& map, NearestRoadRecord& candidate, std::uint32_t& e) {
                               return map.nearestRoadEx(e, point, kind, argument, candidate) != 0;
                           });
}

std::int32_t AtlasRouting::nearestRoad(const os::Point& point, const app::RouteOptions* options,
                                       NearestRoadRecord& out) {
    std::uint32_t unused = 0;
    return nearestOverMaps(*this, point, 24, out, unused,
                           [&](RoutingMapOperations& map, NearestRoadRecord& candidate, std::uint32_t&) {
                               return map.nearestRoad(point, options, candidate) != 0;
                           });
}

// Appends the roads within radius from the maps of the highest routing priority that found any.
// What the caller already had in out stays in front untouched, and the result tells only whether
// something was added.
bool AtlasRouting::roadsNear(const os::Point& point, float radius, std::vector<NearbyRoadRecord>& out,
                             std::int32_t value, const app::RouteOptions* options) {
    const std::size_t held = out.size();
    std::uint32_t best = 0;
    const std::uint32_t count = source_.mapCount();
    for (std::uint32_t n = 0; n < count; ++n) {
        const MapViewRecord record = source_.viewRecord(n);
        if (!record.routing || record.precision < 24) continue;
        const float d = coverageDistance(record, point, radius);
        // A negative distance means that the map is out of reach. The upper bound is exclusive, so
        // a radius of 0 finds nothing, even inside a map. Written as a negation, the test also
        // drops a distance that is not a number.
        if (!(d >= 0.0f && d < radius)) continue;
        RoutingMapOperations* map = getRoutingMap(n, false);
        if (map == nullptr) continue;
        const std::uint32_t priority = map->routingPriority();
        // Maps of equal priority add to each other; a lower one is not even asked.
        if (priority < best) continue;
        const std::size_t before = out.size();
        map->roadsNear(point, radius, out, value, options);
        const auto m = static_cast<std::int32_t>(n);
        for (std::size_t i = before; i < out.size(); ++i) {
            NearbyRoadRecord& r = out[i];
            r.element = RoutingGraph::makeElementId(m, r.element);
            // A record with its flag set has no second element, so it gets kNone and not a global
            // id built from whatever the field holds.
            r.second = r.flag != 0 ? kNone : RoutingGraph::makeElementId(m, r.second);
        }
        // A map that found nothing must not raise best, or it would shut out maps of lower
        // priority that do have roads.
        if (out.size() == before) continue;
        // Drops what the weaker maps added and keeps the caller's records. With 2 held, 3 from a
        // map of priority 1 and then 4 from one of priority 2, before is 5, entries 2 to 4 go and
        // 6 remain.
        if (best != 0 && priority > best)
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(held),
                      out.begin() + static_cast<std::ptrdiff_t>(before));
        best = priority;
    }
    return out.size() > held;
}

std::uint32_t AtlasRouting::routingParameter() { return source_.routingValue(); }

// Leaves out unchanged when the node has no map or the map cannot be used, so callers should give
// it a value beforehand.
void AtlasRouting::nodePoint(std::uint32_t node, os::Point& out) {
    std::int32_t mapNumber = -1;
    const std::uint32_t local = localOf(node, mapNumber);
    if (mapNumber < 0) return;
    if (mapNumber == RoutingGraph::junctionMapNumber) {
        out = junctionPoint(node);
        return;
    }
    if (RoutingMapOperations* map = getRoutingMap(static_cast<std::uint32_t>(mapNumber), false))
        map->nodePoint(local, out);
}

// Appends the edges at a node of one map to records, with global ids, and returns how many were
// added. Existing records are kept, which lets adjacentEdges collect several junction members in
// one list. When the node is kNone or its map cannot be used, priority is not written.
std::uint32_t AtlasRouting::forwardAdjacentEdges(std::uint32_t from, std::uint32_t node, AdjacencyHead& head,
                                                 std::vector<AdjacentEdgeRecord>& records, std::int32_t value,
                                                 std::uint32_t& priority, const app::RouteOptions* options) {
    if (node == kNone) return 0;
    head.junction = false;
    head.node = kNone;
    std::int32_t mapNumber = -1;
    const std::uint32_t local = localOf(node, mapNumber);
    // A negative map number becomes a huge unsigned value and is refused by getRoutingMap, as is
    // the junction number, so only a real map gets past here.
    RoutingMapOperations* map = getRoutingMap(static_cast<std::uint32_t>(mapNumber), true);
    if (map == nullptr) return 0;
    priority = map->routingPriority();
    const std::size_t before = records.size();
    map->adjacentEdges(from, local, head, records, value, options);
    // What the map appended counts, whatever number it answered.
    const std::size_t added = records.size() - before;
    for (std::size_t i = before; i < records.size(); ++i) {
        AdjacentEdgeRecord& r = records[i];
        r.edge = RoutingGraph::makeElementId(mapNumber, r.edge);
        r.third = RoutingGraph::makeElementId(mapNumber, r.third);
        r.farNode = RoutingGraph::makeElementId(mapNumber, r.farNode);
        // A border or junction node is looked up in the atlas's own table. If found, the far node
        // becomes the junction id, through which a search can pass into other maps. If not, it is
        // marked plain, since there is no junction to continue through.
        const std::uint32_t kind = r.nodeKind();
        if (kind != AdjacentEdgeRecord::kBorderNode && kind != AdjacentEdgeRecord::kJunction) continue;
        const std::uint32_t junction = toJunctionId(r.farNode);
        if (junction == kNone) {
            r.setNodeKind(AdjacentEdgeRecord::kPlainNode);
        } else {
            r.farNode = junction;
            r.setNodeKind(AdjacentEdgeRecord::kJunction);
        }
    }
    head.node = RoutingGraph::makeElementId(mapNumber, head.node);
    return static_cast<std::uint32_t>(added);
}

// Lists the edges leaving a node, replacing the contents of records. A plain node is answered by
// its map alone. For a junction, the member in the arriving edge's map goes first and sets the
// priority the other members are measured against; the count returned always equals the size of
// records.
std::uint32_t AtlasRouting::adjacentEdges(std::uint32_t from, std::uint32_t node, AdjacencyHead& head,
                                          std::vector<AdjacentEdgeRecord>& records, std::int32_t value,
                                          const app::RouteOptions* options) {
    records.clear();
    head.junction = false;
    head.node = kNone;
    if (RoutingGraph::mapOfElementId(node) != RoutingGraph::junctionMapNumber) {
        std::uint32_t priority = 0;
        return forwardAdjacentEdges(from, node, head, records, value, priority, options);
    }

    // A junction: the edges of its members in each map.  The members'
    // heads go to a scratch record, so that the head stays the junction's.
    AdjacencyHead memberHead;
    std::uint32_t count = 0;
    std::uint32_t best = 0;
    // No arriving edge means no map to leave out (map 0 is a map like any).
    std::int32_t fromMap = -1;
    std::int32_t junctionMap = -1;
    const std::uint32_t junction = localOf(node, junctionMap);
    if (from != kNone) {
        fromMap = RoutingGraph::mapOfElementId(from);
        const std::uint32_t member =
            junctions_ ? junctions_->memberIn(static_cast<std::int32_t>(junction), fromMap) : kNone;
        if (member != kNone)
            count = forwardAdjacentEdges(from, member, memberHead, records, value, best, options);
    }

    head.junction = true;
    head.node = kNone;
    head.point = junctionPoint(node);

    bool first = true;
    for (const map::JunctionTable::Member& member : junctionMembers(node)) {
        // This map's member was already handled above, and a second pass would list its edges
        // twice.
        if (RoutingGraph::mapOfElementId(member.elementId) == fromMap) continue;
        const std::size_t before = records.size();
        std::uint32_t priority = 0;
        const std::uint32_t n =
            forwardAdjacentEdges(from, member.elementId, memberHead, records, value, priority, options);
        if (n == 0) continue;
        if (first) {
            // Until a member exceeds the starting priority, the edges of all members stay, also
            // those of lower priority. The first to exceed it throws out everything before it, the
            // arriving map's edges included; from then on lower ones are dropped and equal ones
            // added. Starting at 2, members of 1 and 2 are both kept, while 3 followed by 1 leaves
            // only the edges of 3.
            if (priority > best) {
                keepOnlyFrom(records, before);
                count = n;
                best = priority;
                first = false;
            } else {
                count += n;
            }
        } else if (priority == best) {
            count += n;
        } else if (priority > best) {
            keepOnlyFrom(records, before);
            count = n;
            best = priority;
        } else {
            records.resize(before);
        }
    }
    return count;
}

// Loads the requested parts of an element from its map. Junction ids are refused, as a junction is
// not an element of any map.
bool AtlasRouting::loadElementParts(std::uint32_t element, map::RoadPoint& out, std::uint32_t parts,
                                    const app::RouteOptions* options) {
    std::int32_t mapNumber = -1;
    const std::uint32_t local = localOf(element, mapNumber);
    if (mapNumber < 0 || mapNumber >= RoutingGraph::junctionMapNumber) return false;
    RoutingMapOperations* map =
        source_.openMap(static_cast<std::uint32_t>(mapNumber), AtlasRoutingSource::kRecordUse,
                        AtlasRoutingSource::kRoutingMapsOnly, AtlasRoutingSource::kLoadRouting);
    if (map == nullptr || !map->loadElementParts(local, out, parts, options)) return false;
    // The map fills in local node ids, which are made global here, or junction ids where the node
    // belongs to one. Without the summary part the ids are left alone: a record filled by an
    // earlier call may already hold global ones.
    if ((parts & map::RoadPoint::kSummary) != 0) {
        out.startNode = globalNodeId(mapNumber, out.startNode);
        out.endNode = globalNodeId(mapNumber, out.endNode);
    }
    return true;
}

namespace {

// Opens the element's map for reading attributes. Unlike getRoutingMap it accepts any map,
// routable or not. The local id is set even when the result is null.
RoutingMapOperations* openForAttributes(AtlasRoutingSource& source, std::uint32_t element,
                                        std::uint32_t& local) {
    std::int32_t mapNumber = -1;
    local = localOf(element, mapNumber);
    if (mapNumber < 0) return nullptr;
    return source.openMap(static_cast<std::uint32_t>(mapNumber), AtlasRoutingSource::kRecordUse,
                          AtlasRoutingSource::kAnyMap, AtlasRoutingSource::kLoadAll);
}

}  // namespace

std::int32_t AtlasRouting::elementAttribute(std::uint32_t element) {
    std::uint32_t local = 0;
    RoutingMapOperations* map = openForAttributes(source_, element, local);
    return map == nullptr ? 0 : map->elementAttribute(local);
}

std::int32_t AtlasRouting::directionClass(std::uint32_t element) {
    std::uint32_t local = 0;
    RoutingMapOperations* map = nullptr;
    try {
        map = openForAttributes(source_, element, local);
    } catch (const os::Exception&) {
        // A map that throws while being opened counts as having no direction class, whereas
        // elementAttribute passes the exception on.
        return 0;
    }
    return map == nullptr ? 0 : map->directionClass(local);
}

namespace {

// The map that holds both edges of a turn, opened; null when either is -1,
// they lie in two maps or the map cannot be opened.
RoutingMapOperations* openForTurn(AtlasRoutingSource& source, std::uint32_t from, std::uint32_t to,
                                  std::uint32_t& fromLocal, std::uint32_t& toLocal) {
    std::int32_t fromMap = -1;
    std::int32_t toMap = -1;
    fromLocal = localOf(from, fromMap);
    toLocal = localOf(to, toMap);
    // Local ids mean something only within their own map, so a turn between edges of two maps has
    // no record to look up.
    if (fromMap < 0 || toMap < 0 || fromMap != toMap) return nullptr;
    try {
        return source.openMap(static_cast<std::uint32_t>(fromMap), AtlasRoutingSource::kRecordUse,
                              AtlasRoutingSource::kAnyMap, AtlasRoutingSource::kLoadAll);
    } catch (const os::Exception&) {
        return nullptr;
    }
}

}  // namespace

// Both output bytes are cleared first, so they are 0 whenever the turn's map cannot be had.
std::int32_t AtlasRouting::turnRule(std::uint32_t from, std::uint32_t to, std::uint8_t& first,
                                    std::uint8_t& second, std::int32_t value) {
    first = 0;
    second = 0;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    RoutingMapOperations* map = openForTurn(source_, from, to, a, b);
    return map == nullptr ? 0 : map->turnRule(a, b, first, second, value);
}

std::int32_t AtlasRouting::turnNames(std::uint32_t from, std::uint32_t to, std::int32_t value) {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    RoutingMapOperations* map = openForTurn(source_, from, to, a, b);
    return map == nullptr ? 0 : map->turnNames(a, b, value);
}

bool AtlasRouting::turnLanes(std::uint32_t from, std::uint32_t to, TurnLanes& out) {
    out = {};
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    RoutingMapOperations* map = openForTurn(source_, from, to, a, b);
    if (map == nullptr) return false;
    try {
        return map->turnLanes(a, b, out);
    } catch (const os::Exception&) {
        // The map may have filled part of the lanes before it threw; clearing them keeps a false
        // result free of half-read data.
        out = {};
        return false;
    }
}

// Returns the opened map, or null when the number is not a real map's, the source yields none or
// the map is not routable. Exceptions from opening reach the caller. The pointer is not the
// caller's to delete. With touch set, as when edges are expanded, the map is opened in the
// source's touch mode.
RoutingMapOperations* AtlasRouting::getRoutingMap(std::uint32_t n, bool touch) {
    if (n >= kJunctionMap) return nullptr;
    RoutingMapOperations* map =
        source_.openMap(n, AtlasRoutingSource::kRoutingUse, AtlasRoutingSource::kRoutingMapsOnly,
                        touch ? AtlasRoutingSource::kLoadTouch : AtlasRoutingSource::kLoadRouting);
    return map != nullptr && map->isRoutable() ? map : nullptr;
}

MapRoadGraph* AtlasRouting::routingGraphOf(std::uint32_t n, const app::RouteOptions* options) {
    if (n >= kJunctionMap) return nullptr;
    RoutingMapOperations* map =
        source_.openMap(n, AtlasRoutingSource::kRoutingUse, AtlasRoutingSource::kRoutingMapsOnly,
                        AtlasRoutingSource::kLoadRouting);
    return map == nullptr ? nullptr : map->routingGraph(options);
}

std::uint32_t AtlasRouting::toJunctionId(std::uint32_t id) {
    if (!junctions_ || id == kNone) return kNone;
    const std::int32_t k = junctions_->junctionOf(id);
    return k < 0 ? kNone : RoutingGraph::junctionId(static_cast<std::uint32_t>(k));
}

// Gives a node the id used across the atlas: the junction id if it belongs to a junction,
// otherwise its map number joined with the local id. Each junction member thus yields the same id,
// whichever map it came from. kNone passes through unchanged.
std::uint32_t AtlasRouting::globalNodeId(std::int32_t mapNumber, std::uint32_t localId) {
    if (localId == kNone) return kNone;
    const std::uint32_t global = RoutingGraph::makeElementId(mapNumber, localId);
    const std::uint32_t junction = toJunctionId(global);
    return junction != kNone ? junction : global;
}

std::vector<map::JunctionTable::Member> AtlasRouting::junctionMembers(std::uint32_t junctionId) {
    std::vector<map::JunctionTable::Member> members;
    if (junctions_ && RoutingGraph::isJunctionId(junctionId)) {
        std::int32_t mapNumber = -1;
        junctions_->members(static_cast<std::int32_t>(localOf(junctionId, mapNumber)), members);
    }
    return members;
}

// Without a table, or for an id that is not a junction's, the answer is the point 0, 0, which
// cannot be told apart from a junction lying there.
os::Point AtlasRouting::junctionPoint(std::uint32_t junctionId) {
    if (!junctions_ || !RoutingGraph::isJunctionId(junctionId)) return os::Point{0, 0};
    std::int32_t mapNumber = -1;
    return junctions_->point(static_cast<std::int32_t>(localOf(junctionId, mapNumber)));
}

// Creates the table once, if the source has a position for it. A later call tries again as long as
// there is no table. The result is 1 in either case, so it does not tell whether a table exists.
std::int32_t AtlasRouting::ensureJunctionTable() {
    if (!junctions_ && source_.junctionTablePosition() != 0) {
        junctions_ = source_.createJunctionTable();
        // A view made before the table saw none.
        if (junctions_) view_.reset();
    }
    return 1;
}

JunctionTableView& AtlasRouting::ensureJunctionView() {
    // The view holds a plain pointer to the table, or null when there is none, and must not
    // outlive it; the destructor therefore drops the view first. A reference returned here ends
    // with the next reset of the view.
    if (!view_) view_ = std::make_unique<JunctionTableView>(junctions_.get());
    return *view_;
}

void AtlasRouting::destroyJunctionView() { view_.reset(); }

// Finds how far the point lies from the nearest polygon edge on its side of lower x, measured
// along its own latitude. For an edge from (0, 0) to (100, 200) and the point (80, 100), t is 0.5,
// the edge is met at x 50, and the 30 between them becomes 15 with a cosine of 16384. With no such
// edge the result is the largest 64-bit value.
std::uint64_t AtlasRouting::coverageCrossing(const std::vector<os::Point>& polygon, const os::Point& point,
                                             std::int32_t cosine) {
    std::uint64_t nearest = std::numeric_limits<std::uint64_t>::max();
    const std::size_t count = polygon.size();
    for (std::size_t i = 0; i < count; ++i) {
        const os::Point& a = polygon[i];
        const os::Point& b = polygon[(i + 1) % count];
        // Skips edges that do not cross the latitude. Horizontal ones always fall out here, so the
        // division below never has a zero divisor. Counting only one end as above makes a corner
        // on the latitude belong to one of two rising edges, not both.
        if ((a.y > point.y) == (b.y > point.y)) continue;
        // Where the edge meets the point's latitude, in 64 bits.
        const double t = (static_cast<double>(point.y) - a.y) / (static_cast<double>(b.y) - a.y);
        const double x = static_cast<double>(a.x) + t * (static_cast<double>(b.x) - a.x);
        const double behind = static_cast<double>(point.x) - x;
        if (behind < 0) continue;
        // Latitudes beyond the poles (outside data) give negative cosines;
        // a distance stays a distance.
        const double scaled = behind * std::abs(static_cast<double>(cosine)) / 32768.0;
        nearest = std::min(nearest, static_cast<std::uint64_t>(scaled));
    }
    return nearest;
}

// Tests the cheap bounds first and then the polygons, stopping at the first that holds the point.
// polygon is written only on a hit. crossing gets the smallest value over the polygons read up to
// then, and is not written if the bounds or a missing coverage already decide.
bool AtlasRouting::coverageHasPoint(const MapViewRecord& record, const os::Point& point,
                                    std::uint32_t* polygon, std::uint64_t* crossing) {
    if (!record.routing || !record.bounds.containsPoint(point)) return false;
    if (!record.coverage.present()) return true;
    const std::int32_t cosine = os::fixedCos(point.y);
    if (crossing != nullptr) *crossing = std::numeric_limits<std::uint64_t>::max();
    std::unique_ptr<os::InputStream> data = source_.openCoverageData();
    // Polygons that cannot be read cover nothing.
    if (!data) return false;
    CoveragePolygonReader reader(*data, record);
    std::vector<os::Point> points;
    // Damaged data simply ends the walk, so polygons read before the damage still count.
    for (std::uint32_t index = 0; reader.next(points); ++index) {
        if (crossing != nullptr) *crossing = std::min(*crossing, coverageCrossing(points, point, cosine));
        if (os::geom::pointInPolygon(points.data(), static_cast<std::uint32_t>(points.size()), point)) {
            if (polygon != nullptr) *polygon = index;
            return true;
        }
    }
    return false;
}

namespace {

float polygonOutlineDistance(const std::vector<os::Point>& polygon, const os::Point& point,
                             std::int32_t cosine) {
    // Also keeps front() below from being called on an empty polygon.
    if (polygon.empty()) return kNoOutlineDistance;
    float best = std::numeric_limits<float>::infinity();
    os::Point nearest = polygon.front();
    const std::size_t count = polygon.size();
    for (std::size_t i = 0; i < count; ++i) {
        os::Point on;
        // Segments are compared by squared distance, and only the nearest point found is turned
        // into a real distance after the loop. The modulo joins the last point to the first, so
        // the closing edge counts too.
        const float d =
            os::geom::squaredDistanceToSegment(polygon[i], polygon[(i + 1) % count], point, cosine, on);
        if (d < best) {
            best = d;
            nearest = on;
        }
    }
    return os::geo::distanceWithCos(point, nearest, cosine);
}

}  // namespace

// Returns -1 for a map without routing or out of reach, 0 for a point in the coverage, and
// otherwise the distance to the bounds or, with polygons, to the nearest outline. If no polygon
// can be read, the result is the huge kNoOutlineDistance, which any ordinary radius rejects.
float AtlasRouting::coverageDistance(const MapViewRecord& record, const os::Point& point, float radius) {
    if (!record.routing) return -1.0f;
    const os::Rect& b = record.bounds;
    // The sum is formed in 64 bits, since two edges can exceed 32: 2000000000 and 2100000000 add
    // up to 4100000000, with the middle at 2050000000.
    const os::Point middle{static_cast<std::int32_t>((std::int64_t{b.x0} + b.x1) / 2),
                           static_cast<std::int32_t>((std::int64_t{b.y0} + b.y1) / 2)};
    os::Rect reach;
    reach.setAround(middle, radius);
    // Inflating by half the size turns the square around the middle into the map's bounds widened
    // by about the radius, a quick test that spares distant maps the polygon walk.
    reach.inflate(b.width() / 2, b.height() / 2);
    if (!reach.containsPoint(point)) return -1.0f;
    if (coverageHasPoint(record, point, nullptr, nullptr)) return 0.0f;
    if (!record.coverage.present()) return os::geo::distance(point, b);
    const std::int32_t cosine = os::fixedCos(point.y);
    float best = kNoOutlineDistance;
    // The walk in coverageHasPoint used a stream of its own, so the polygons are read again from
    // the start.
    std::unique_ptr<os::InputStream> data = source_.openCoverageData();
    if (!data) return best;
    CoveragePolygonReader reader(*data, record);
    std::vector<os::Point> points;
    while (reader.next(points)) best = std::min(best, polygonOutlineDistance(points, point, cosine));
    return best;
}

}  // namespace routing::multimap
