/*
 * Collects the objects found near the segments of a road walk and gives them out by their distance
 * along it, least first. setSegment stores a segment and its road element, then has the atlas
 * report nearby objects to onObject, which creates a candidate or updates the one it has.
 * Candidates live in records that stay in place, while a binary min-heap of record numbers and
 * keys orders them. popReady settles the least candidate and leaves it on the heap, where top
 * reads it until pop removes it.
 */
#include "guidance/corridor/CorridorQueue.h"

#include <cmath>
#include <limits>

#include "base/geometry/MapUnits.h"
#include "base/system/Geo.h"
#include "map/formats/objects/FoundObject.h"

namespace guidance {

namespace {

const std::int32_t kCorridorMargin = os::geo::metresToUnits(100);
const std::int64_t kCorridorMarginSquared = std::int64_t{kCorridorMargin} * kCorridorMargin;
const std::uint64_t kCorridorFarSquared = [] {
    const std::uint64_t far = static_cast<std::uint64_t>(os::geo::metresToUnits(20000));
    return far * far;
}();

std::int32_t unitsToWholeMetres(double units) {
    return static_cast<std::int32_t>(units * os::geo::metresPerUnit + 0.5);
}

std::int32_t squaredToMetres(std::int64_t squared) {
    return unitsToWholeMetres(std::sqrt(static_cast<double>(squared)));
}

// The point of a-b nearest p, and their squared distance.
std::int64_t nearestOnPiece(os::Point a, os::Point b, os::Point p, os::Point& out) {
    const double dx = double(b.x) - a.x;
    const double dy = double(b.y) - a.y;
    const double len = dx * dx + dy * dy;
    // A piece whose ends coincide has len 0, so t stays 0 and the foot is a, without a division by
    // zero. Otherwise t is cut to 0..1 to keep the foot on the piece.
    double t = len > 0 ? ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / len : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    out = {static_cast<std::int32_t>(std::lround(a.x + t * dx)),
           static_cast<std::int32_t>(std::lround(a.y + t * dy))};
    // The distance is measured to the rounded foot, not the exact one, which is why sameAcross
    // allows a small difference.
    const std::int64_t ex = std::int64_t{p.x} - out.x;
    const std::int64_t ey = std::int64_t{p.y} - out.y;
    return ex * ex + ey * ey;
}

// Nearest point of a polyline (a lone point counts as a piece of its own).
std::int64_t nearestOnPolyline(const std::vector<os::Point>& line, os::Point p, os::Point& out,
                               std::int32_t& piece) {
    // An empty line returns this maximum and leaves out unset, so callers pass at least one point.
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    piece = 0;
    if (line.size() == 1) return nearestOnPiece(line[0], line[0], p, out);
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        os::Point q;
        const std::int64_t d = nearestOnPiece(line[i], line[i + 1], p, q);
        if (d < best) {
            best = d;
            out = q;
            piece = static_cast<std::int32_t>(i);
        }
    }
    return best;
}

double pieceUnits(os::Point a, os::Point b) { return std::hypot(double(b.x) - a.x, double(b.y) - a.y); }

// Whole metres along the line from its first point to point, which lies on
// piece; each step is cut to whole metres.
std::int32_t metresTo(const std::vector<os::Point>& line, std::int32_t piece, os::Point point) {
    std::int32_t total = 0;
    for (std::int32_t i = 0; i < piece && std::size_t(i) + 1 < line.size(); ++i) {
        total += static_cast<std::int32_t>(pieceUnits(line[i], line[i + 1]) * os::geo::metresPerUnit);
    }
    if (!line.empty() && std::size_t(piece) < line.size()) {
        total += static_cast<std::int32_t>(pieceUnits(line[piece], point) * os::geo::metresPerUnit);
    }
    return total;
}

// Rounded metres from point (on piece) to the line's last point.
std::int32_t metresToEnd(const std::vector<os::Point>& line, std::int32_t piece, os::Point point) {
    double units = 0;
    os::Point from = point;
    for (std::size_t i = std::size_t(piece) + 1; i < line.size(); ++i) {
        units += pieceUnits(from, line[i]);
        from = line[i];
    }
    return unitsToWholeMetres(units);
}

std::uint64_t pairKey(std::uint32_t key, std::uint32_t index) { return (std::uint64_t{key} << 32) | index; }

// Tenths of metres from the walk's start to the object: to its road's
// element, along that to the object's foot, and across to the object.  The
// heap hands out the least first, so the key must be the whole way: keyed
// by the element's start alone, an object far along a long road came out
// before a nearer one on a road that starts a little later, and the
// distance across the verge did not count at all.
std::uint32_t walkKey(std::int32_t toElement, std::int32_t alongElement, std::int64_t squaredAcross) {
    const double metres = double(toElement) + double(alongElement) +
                          std::sqrt(static_cast<double>(squaredAcross)) * os::geo::metresPerUnit;
    // A negative sum, or one that is not a number, becomes 0 and a sum too big for 32 bits becomes
    // the largest key; casting either to unsigned would be undefined.
    if (!(metres > 0)) return 0;
    const double tenths = metres * 10 + 0.5;
    return tenths >= double(std::numeric_limits<std::uint32_t>::max())
               ? std::numeric_limits<std::uint32_t>::max()
               : static_cast<std::uint32_t>(tenths);
}

// Whether two squared distances of an object from a road differ by no more
// than the rounding of a foot point: the same road walked the other way.
bool sameAcross(std::int64_t a, std::int64_t b) {
    // Compares lengths, because the gap between squares grows with distance. Squares of 10000 and
    // 10404 are 100 and 102 units and count as equal; 10000 and 10609 do not.
    return std::fabs(std::sqrt(static_cast<double>(a)) - std::sqrt(static_cast<double>(b))) <= 2.0;
}

}  // namespace

std::int32_t CorridorQueue::roadMargin() { return kCorridorMargin; }
std::int64_t CorridorQueue::roadMarginSquared() { return kCorridorMarginSquared; }
std::uint64_t CorridorQueue::enumerationThresholdSquared() { return kCorridorFarSquared; }

CorridorQueue::CorridorQueue(CorridorAtlas& atlas, const app::RouteOptions& options,
                             const map::SearchRequest& request, const os::Rect& area, os::Point origin,
                             std::int32_t originElement)
    : atlas_(atlas),
      request_(request),
      options_(options),
      area_(area),
      candidates_(16),
      originElement_(originElement),
      origin_(origin) {
    allocate();  // the sentinel, record 0
    // Heap positions start at 1 and heapPos 0 means not in the heap, so slot 0 of this first page
    // stays empty.
    pages_.push_back(std::make_unique<HeapPair[]>(kHeapPage));
}

CorridorQueue::~CorridorQueue() = default;

// Number 40 is slot 6 of chunk 1. When chunks_ grows only the chunk pointers move, so Record
// references stay good.
CorridorQueue::Record& CorridorQueue::record(std::int32_t number) {
    const std::uint32_t n = static_cast<std::uint32_t>(number);
    return chunks_[n / kChunkRecords][n % kChunkRecords];
}

CorridorQueue::HeapPair& CorridorQueue::heapAt(std::uint32_t pos) {
    return pages_[pos / kHeapPage][pos % kHeapPage];
}
const CorridorQueue::HeapPair& CorridorQueue::heapAt(std::uint32_t pos) const {
    return pages_[pos / kHeapPage][pos % kHeapPage];
}

CorridorQueue::Record* CorridorQueue::allocate() {
    if (used_ % kChunkRecords == 0) chunks_.push_back(std::make_unique<Record[]>(kChunkRecords));
    Record& r = record(static_cast<std::int32_t>(used_));
    r.number = static_cast<std::int32_t>(used_);
    r.id = r.number;
    ++used_;
    return &r;
}

// Slot and heapPos are written together, so that onObject can find a candidate's slot from its
// record.
void CorridorQueue::place(std::uint32_t pos, const HeapPair& pair) {
    heapAt(pos) = pair;
    record(pair.number).heapPos = pos;
}

void CorridorQueue::siftUp(std::uint32_t pos) {
    const HeapPair pair = heapAt(pos);
    while (pos > 1 && heapAt(pos / 2).key > pair.key) {
        place(pos, heapAt(pos / 2));
        pos /= 2;
    }
    place(pos, pair);
}

void CorridorQueue::siftDown(std::uint32_t pos) {
    const HeapPair pair = heapAt(pos);
    for (;;) {
        std::uint32_t child = pos * 2;
        if (child > heapSize_) break;
        if (child + 1 <= heapSize_ && heapAt(child + 1).key < heapAt(child).key) ++child;
        if (heapAt(child).key >= pair.key) break;
        place(pos, heapAt(child));
        pos = child;
    }
    place(pos, pair);
}

void CorridorQueue::heapPush(std::int32_t number, std::uint32_t key) {
    ++heapSize_;
    // heapSize_ is already the new position here: position 512 needs page 1, which must exist
    // before place writes to it.
    if (heapSize_ / kHeapPage >= pages_.size()) pages_.push_back(std::make_unique<HeapPair[]>(kHeapPage));
    place(heapSize_, HeapPair{number, key});
    siftUp(heapSize_);
}

void CorridorQueue::heapRemoveTop() {
    if (heapSize_ == 0) return;
    record(heapAt(1).number).heapPos = 0;
    // Skipped for a single entry, because place would set heapPos back to 1 on the record just
    // taken out.
    if (heapSize_ > 1) place(1, heapAt(heapSize_));
    --heapSize_;
    if (heapSize_ > 0) siftDown(1);
}

// Gives the least candidate whether or not it is finished; route distance, bearing and path are
// filled in only by popReady.
const CorridorResult* CorridorQueue::top() const {
    if (heapSize_ == 0) return nullptr;
    const std::uint32_t n = static_cast<std::uint32_t>(heapAt(1).number);
    return &chunks_[n / kChunkRecords][n % kChunkRecords].result;
}

std::uint32_t CorridorQueue::topKey() const { return heapSize_ == 0 ? 0 : heapAt(1).key; }

void CorridorQueue::pop() { heapRemoveTop(); }

void CorridorQueue::discardAll() {
    while (heapSize_ > 0) heapRemoveTop();
}

bool CorridorQueue::setSegment(const CorridorSegment& segment, std::int32_t& remaining) {
    os::Rect rect;
    rect.extendByPoint(segment.end1());
    rect.extendByPoint(segment.end2());
    // The margin brings in objects beside the road. The corners reach farther than 100 m, and
    // popReady drops candidates from there.
    rect.x0 -= kCorridorMargin;
    rect.y0 -= kCorridorMargin;
    rect.x1 += kCorridorMargin;
    rect.y1 += kCorridorMargin;

    // Segment and element must be in place before enumerateObjects, which reports to onObject,
    // where nearest measures against them. Without a readable element, nearest uses the straight
    // line between the end points.
    element_ = CorridorElement();
    elementRead_ = segment.elementId() != -1 &&
                   atlas_.readElement(segment.elementId(), CorridorAtlas::kSummary, element_) &&
                   !element_.shape.empty();
    segment_ = segment;

    results_.clear();
    const std::uint64_t d = atlas_.enumerateObjects(rect, request_, *this);
    // kNoObject has all bits set, which is above this threshold, so it reaches the next branch. An
    // object 15 km off gives 0, one 25 km off gives 25000.
    if (d <= kCorridorFarSquared) {
        remaining = 0;
    } else if (d == CorridorAtlas::kNoObject) {
        remaining = -1;
    } else {
        remaining = unitsToWholeMetres(std::sqrt(static_cast<double>(d)));
    }
    return !results_.empty() && remaining == 0;
}

std::int64_t CorridorQueue::nearest(const std::vector<os::Point>& shape, os::Point position,
                                    os::Point& objectPoint, os::Point& roadPoint, std::int32_t& piece,
                                    std::uint32_t& key) const {
    const std::vector<os::Point> road =
        elementRead_ ? element_.shape : std::vector<os::Point>{segment_.end1(), segment_.end2()};
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    const std::vector<os::Point> points = shape.empty() ? std::vector<os::Point>{position} : shape;
    for (const os::Point& p : points) {
        os::Point q;
        std::int32_t i = 0;
        const std::int64_t d = nearestOnPolyline(road, p, q, i);
        if (d < best) {  // ties keep the first
            best = d;
            objectPoint = p;
            roadPoint = q;
            piece = i;
        }
    }
    const std::int32_t e = elementRead_ ? metresToEnd(road, piece, roadPoint)
                                        : unitsToWholeMetres(pieceUnits(segment_.end1(), roadPoint));
    // b cancels out, leaving a less e plus the distance across. With a 500, b 200, e 80 and 12 m
    // across: 300 + 120 + 12 = 432 m, key 4320.
    key = walkKey(segment_.a() - segment_.b(), segment_.b() - e, best);
    return best;
}

void CorridorQueue::onObject(std::uint32_t key, std::uint32_t index, CorridorObjectSource& source,
                             bool filter) {
    const std::uint64_t k = pairKey(key, index);
    auto found = candidates_.find(k);
    if (found != candidates_.end()) {
        if (found->second == -1) return;
        Record& r = record(found->second);
        // A candidate that has left the heap, handed out or dropped, is not put back, so an object
        // comes out at most once.
        if (r.heapPos == 0) return;
        os::Point objectPoint, roadPoint;
        std::int32_t piece = 0;
        std::uint32_t newKey = 0;
        const std::int64_t d =
            nearest(source.shape(), r.result.object->position, objectPoint, roadPoint, piece, newKey);
        // The same road the other way counts only when it is the shorter
        // way to the object.
        const bool same = sameAcross(d, r.squared);
        // The new road wins if the old one is outside the margin, where popReady would reject it
        // anyway, if it is clearly nearer, or if it is as near after a shorter walk: key 4900
        // beats 5200.
        if (r.squared > kCorridorMarginSquared || (!same && d < r.squared) ||
            (same && newKey < heapAt(r.heapPos).key)) {
            r.objectPoint = objectPoint;
            r.roadPoint = roadPoint;
            r.piece = piece;
            r.segment = segment_;
            r.squared = d;
            const std::uint32_t pos = r.heapPos;
            const std::uint32_t old = heapAt(pos).key;
            // The key changes in place and the pair then moves one way only: a smaller key can
            // break the order just towards the root, a larger one just towards the leaves.
            heapAt(pos).key = newKey;
            if (newKey < old) {
                siftUp(pos);
            } else {
                siftDown(pos);
            }
        }
        return;
    }
    map::FoundObject* object = source.fetch();
    if (object == nullptr || (filter && !source.matches(request_))) {
        // A rejected object goes back to the pool; it is never asked again.
        if (object != nullptr) map::FoundObject::release(object);
        candidates_[k] = -1;
        return;
    }
    Record* r = allocate();
    r->result.object = object;
    r->key[0] = key;
    r->key[1] = index;
    std::uint32_t heapKey = 0;
    r->squared = nearest(source.shape(), object->position, r->objectPoint, r->roadPoint, r->piece, heapKey);
    r->segment = segment_;
    r->distanceField = static_cast<float>(segment_.a() - segment_.b());
    object->setPriority(r->distanceField);
    candidates_[k] = r->number;
    heapPush(r->number, heapKey);
}

bool CorridorQueue::accessible(Record& r) {
    if (r.accessState == 0) {
        r.accessRaw = atlas_.isObjectAccessible(r.key[0], r.key[1], r.segment.elementId(), options_);
        r.accessState = r.accessRaw != 0 ? 1 : 2;
    }
    return r.accessState == 1;
}

bool CorridorQueue::popReady(CorridorWalker* walker, const CorridorSegment& current, std::int32_t limit) {
    while (heapSize_ > 0) {
        Record& r = record(heapAt(1).number);
        const std::int32_t d = squaredToMetres(r.squared);
        // The candidate waits until the walk is more than limit metres past it, as a later segment
        // may lie nearer. With d 40, a 1000 and limit 50 it is held until current.a() exceeds
        // 1090.
        if (limit >= 0 && std::int64_t{d} + r.segment.a() + limit >= current.a()) return false;
        if (r.squared > kCorridorMarginSquared || !accessible(r)) {
            heapRemoveTop();
            continue;
        }
        // Priority and route distance must be set before completePath, which adds its corrections
        // to them.
        r.result.object->setPriority(static_cast<float>(d + r.segment.a()));
        const std::int64_t along = std::int64_t{d} + r.segment.c();
        r.result.routeDistance = along > 0 ? static_cast<std::uint32_t>(along) : 0u;
        completePath(r, walker);
        return true;
    }
    return false;
}

// Builds the path back to front in a local and stores it only when whole. If an element cannot be
// read it returns early, with path and bearing unset and the distances as popReady left them.
void CorridorQueue::completePath(Record& r, CorridorWalker* walker) {
    map::FoundObject& object = *r.result.object;
    CorridorElement own;
    if (!atlas_.readElement(r.segment.elementId(), CorridorAtlas::kShape, own) || own.shape.empty()) return;
    os::Point onRoad;
    std::int32_t piece = 0;
    nearestOnPolyline(own.shape, object.position, onRoad, piece);

    std::vector<os::Point> path;
    // With piece 2 this takes points 0, 1 and 2, and the foot and the object follow. When b is 0
    // the path begins at the foot.
    if (r.segment.b() != 0) path.assign(own.shape.begin(), own.shape.begin() + piece + 1);
    path.push_back(onRoad);
    path.push_back(object.position);

    float fieldCorrection = 0;
    const CorridorLink* last = nullptr;
    // Follows previous from link to link towards the start, inserting each element in front. It
    // ends at an unknown link, at one that does not continue, or on the origin's element.
    std::int32_t index = r.segment.linkIndex();
    while (walker != nullptr) {
        const CorridorLink* link = walker->link(index);
        if (link == nullptr || link->elementId == -1 || !link->continues) break;
        last = link;
        CorridorElement linked;
        if (link->elementId == originElement_) {
            if (!atlas_.readElement(link->elementId, CorridorAtlas::kShape, linked) || linked.shape.empty())
                return;
            os::Point start;
            std::int32_t startPiece = 0;
            nearestOnPolyline(linked.shape, origin_, start, startPiece);
            std::vector<os::Point> front{origin_, start};
            front.insert(front.end(), linked.shape.begin() + startPiece + 1, linked.shape.end());
            path.insert(path.begin(), front.begin(), front.end());
            const std::int32_t total =
                metresTo(linked.shape, static_cast<std::int32_t>(linked.shape.size()) - 1,
                         linked.shape.back());
            // With length 300, 298 m measured in all and the foot at 100 m, 300 - 198 = 102 goes
            // to the distance field; the route distance is not touched.
            fieldCorrection +=
                static_cast<float>(linked.length - (total - metresTo(linked.shape, startPiece, start)));
            break;
        }
        if (!atlas_.readElement(link->elementId, CorridorAtlas::kLinkedShape, linked) || linked.shape.empty())
            return;
        path.insert(path.begin(), linked.shape.begin(), linked.shape.end() - 1);
        index = link->previous;
    }

    // last is the link farthest back, so the bearing is taken near the start of the way, not at
    // the object.
    if (last != nullptr) {
        r.result.bearing = static_cast<std::int16_t>(os::geo::bearing(last->from, last->to) + 0.5f);
    }
    r.result.path = std::move(path);
    r.distanceField += fieldCorrection;

    // The foot 120 m along an element of length 200 gives -80. A route distance of 1000 then
    // becomes 920, or 984 when the low seven bits of the class word are 7, as only a fifth counts.
    // When b is 0 the distance field takes the -80 instead.
    const std::int32_t c = metresTo(own.shape, piece, onRoad) - own.length;
    object.setPriority(object.priority() + static_cast<float>(c));
    if (r.segment.b() != 0) {
        std::int32_t toRoute = c;
        if ((own.classWord & 0x7F) == 7) toRoute = c / 5;
        const std::int64_t value = std::int64_t{r.result.routeDistance} + toRoute;
        r.result.routeDistance = value < 1 ? 0u : static_cast<std::uint32_t>(value);
    } else {
        r.distanceField += static_cast<float>(c);
    }
}

}  // namespace guidance
