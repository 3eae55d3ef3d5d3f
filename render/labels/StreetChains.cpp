/*
 * Gathers the pieces of each street name and turns them into one pixel path for the label. The
 * registry simplifies an incoming polyline and hands it to the set of its name, which cuts it at
 * sharp turns and enters the resulting pieces at the nodes of their two ends. A path request first
 * merges pieces at two-piece nodes, then grows a path both ways from the piece with the longest
 * visible stretch. The frame has to be set before pieces are added, because their lengths and
 * directions are stored with the cosines of that moment.
 */
#include "render/labels/StreetChains.h"

#include <algorithm>
#include <limits>
#include <new>

#include "base/geometry/FixedTrig.h"
#include "base/geometry/PolygonGeometry.h"
#include "base/system/IntMath.h"
#include "render/draw/MapDrawingConstants.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Saturates instead of wrapping, so that an oversized length or direction component stays at the
// limit with its sign intact.
std::int32_t clampTo32(std::int64_t v) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), kInt32Max));
}

std::int32_t addLengths(std::int32_t a, std::int32_t b) { return clampTo32(std::int64_t{a} + b); }

// The coordinates are widened before the subtraction, as the difference of two 32-bit values may
// not fit in 32 bits.
std::int32_t segmentLength(const os::Point& a, const os::Point& b, std::int32_t cosSquared) {
    return scaledLength(std::int64_t{b.x} - a.x, std::int64_t{b.y} - a.y, cosSquared);
}

UnitDirection segmentDirection(const os::Point& a, const os::Point& b, std::int32_t cosLat,
                               std::int32_t cosSquared) {
    const std::int64_t dx = std::int64_t{b.x} - a.x;
    const std::int64_t dy = std::int64_t{b.y} - a.y;
    return unitDirection(dx, dy, cosLat, scaledLength(dx, dy, cosSquared));
}

// Turns the direction round. The fields are listed y first, the order in which UnitDirection
// declares them.
UnitDirection negated(const UnitDirection& d) { return {-d.y, -d.x}; }

// The Q15 product of two unit directions.
std::int32_t dotQ15(const UnitDirection& a, const UnitDirection& b) {
    return static_cast<std::int32_t>((std::int64_t{a.x} * b.x + std::int64_t{a.y} * b.y) >> 15);
}

std::int16_t clampHeight(std::int32_t z) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(z, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

// Removes the entries [from, to) of the list.
void eraseRange(os::Vector<StreetPolyline*>& list, std::uint32_t from, std::uint32_t to) {
    if (to <= from) return;
    const std::uint32_t n = list.size();
    const std::uint32_t gap = to - from;
    for (std::uint32_t i = to; i < n; ++i) list[i - gap] = list[i];
    list.resize(n - gap);
}

// indexOf takes a non-const pointer, hence the cast; the piece itself is not modified. The
// position found is dropped.
bool listHolds(const os::Vector<StreetPolyline*>& list, const StreetPolyline* line) {
    std::uint32_t at = 0;
    return list.indexOf(const_cast<StreetPolyline*>(line), at);
}

// The index stays put after an erase, because the next entry has moved into that slot.
void removeLine(os::Vector<StreetPolyline*>& lines, const StreetPolyline* line) {
    for (std::uint32_t i = 0; i < lines.size();) {
        if (lines[i] == line)
            lines.eraseAt(i);
        else
            ++i;
    }
}

void replaceLine(os::Vector<StreetPolyline*>& lines, const StreetPolyline* from, StreetPolyline* to) {
    for (StreetPolyline*& line : lines) {
        if (line == from) line = to;
    }
}

}  // namespace

std::int32_t scaledLength(std::int64_t dx, std::int64_t dy, std::int32_t cosSquared) {
    // Differences of two map coordinates may need 33 bits: halve them and
    // double the result.
    std::uint32_t shift = 0;
    // The bounds are symmetric so that INT32_MIN is halved too, as its magnitude does not fit in
    // 32 bits. A dx of 4294967295 becomes 2147483647 after one round, with shift 1.
    while (dx > kInt32Max || dx < -kInt32Max || dy > kInt32Max || dy < -kInt32Max) {
        dx /= 2;
        dy /= 2;
        ++shift;
    }
    // A negative factor counts as 0, which leaves only the y difference in the length.
    const std::uint32_t c = cosSquared > 0 ? static_cast<std::uint32_t>(cosSquared) : 0;
    const std::uint64_t length =
        std::uint64_t{os::scaledHypot(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy), c)}
        << shift;
    return static_cast<std::int32_t>(std::min<std::uint64_t>(length, kInt32Max));
}

// With dx 600, dy 400, cosLat 0x4000 and length 500, dx shrinks to 300 and the result is y = 400 *
// 32768 / 500 = 26214, x = 300 * 32768 / 500 = 19660. The length comes from the coarser
// cosSquared, so a component can come out slightly above 32768. A zero direction has a dot product
// of 0 with any other, which the 60 degree tests treat as a sharp turn.
UnitDirection unitDirection(std::int64_t dx, std::int64_t dy, std::int32_t cosLat, std::int32_t length) {
    if (length <= 0) return {};
    const std::int64_t scaledDx = dx * cosLat / 0x8000;
    return {clampTo32(dy * 0x8000 / length), clampTo32(scaledDx * 0x8000 / length)};
}

// --- Building the set ------------------------------------------------------------------------

ChainNode* StreetChainSet::nodeAt(const os::Point& p) const {
    // Points have to be equal in both coordinates: pieces whose ends differ by a single unit land
    // in different nodes and are never joined. The search is linear in the number of nodes.
    for (std::uint32_t i = 0; i < nodes_.count(); ++i) {
        if (nodes_[i]->point == p) return nodes_[i];
    }
    return nullptr;
}

// Finds or creates the node at p. If only the last step fails, a new node stays behind without
// lines; joinPieces passes over it because it does not hold exactly two.
bool StreetChainSet::enterAtNode(StreetPolyline* line, const os::Point& p) {
    ChainNode* node = nodeAt(p);
    if (node == nullptr) {
        node = new (std::nothrow) ChainNode;
        if (node == nullptr) return false;
        node->point = p;
        if (!nodes_.append(node)) {
            delete node;
            return false;
        }
    }
    return node->lines.pushBack(line);
}

void StreetChainSet::removePiece(StreetPolyline* line) {
    // The nodes keep plain pointers to pieces, so every node drops the piece before the piece
    // array does. Nodes left empty by this stay in the set.
    for (std::uint32_t i = 0; i < nodes_.count(); ++i) removeLine(nodes_[i]->lines, line);
    const std::int32_t at = pieces_.indexOf(line);
    if (at >= 0) pieces_.removeAt(static_cast<std::uint32_t>(at));
}

bool StreetChainSet::addPolyline(const os::Point* points, std::uint32_t count, std::int32_t cosLat,
                                 std::int32_t cosSquared, std::int32_t pieceKey, std::int32_t elementKey,
                                 const std::int16_t* heights) {
    if (points == nullptr || count < 2) return false;
    // A repeated point would make a segment without a direction.
    os::Vector<os::Point> kept;
    os::Vector<std::int16_t> keptHeights;
    // Reserving for all points up front means the pushes below need no further memory, and keeps
    // points and heights in step.
    if (!kept.reserve(count)) return false;
    if (heights != nullptr && !keptHeights.reserve(count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i > 0 && points[i] == kept.back()) continue;
        kept.pushBack(points[i]);
        if (heights != nullptr) keptHeights.pushBack(heights[i]);
    }
    if (kept.size() < 2 || kept.back() == kept[0]) return false;
    // The keys are checked once for the whole polyline and not in addPiece, because all stretches
    // cut from one polyline carry the same keys and would otherwise reject each other.
    for (std::uint32_t i = 0; i < pieces_.count(); ++i) {
        if (pieces_[i]->pieceKey == pieceKey && pieces_[i]->elementKey == elementKey) return false;
    }
    // New pieces can form new two-piece nodes, so the next joinPieces has to run again.
    joined_ = 0;
    const std::int16_t* h = heights != nullptr ? keptHeights.data() : nullptr;
    const std::uint32_t n = kept.size();
    std::uint32_t start = 0;
    for (std::uint32_t i = 1; i + 1 < n; ++i) {
        const UnitDirection before = segmentDirection(kept[i - 1], kept[i], cosLat, cosSquared);
        const UnitDirection after = segmentDirection(kept[i], kept[i + 1], cosLat, cosSquared);
        // Going straight on gives about 32768, and the value falls as the turn grows; below the
        // cosine of 60 degrees the line is cut at point i.
        if (dotQ15(before, after) >= kCos60Q15) continue;
        // The cut point belongs to both stretches, which is how they meet at a common node. With
        // five points and a cut at index 2, the first stretch takes points 0 to 2 and the last one
        // points 2 to 4. If a later stretch fails, the earlier ones stay stored.
        if (!addPiece(kept.data() + start, h ? h + start : nullptr, i - start + 1, cosLat, cosSquared,
                      pieceKey, elementKey))
            return false;
        start = i;
    }
    return addPiece(kept.data() + start, h ? h + start : nullptr, n - start, cosLat, cosSquared, pieceKey,
                    elementKey);
}

bool StreetChainSet::addPiece(const os::Point* points, const std::int16_t* heights, std::uint32_t count,
                              std::int32_t cosLat, std::int32_t cosSquared, std::int32_t pieceKey,
                              std::int32_t elementKey) {
    // A stretch between two cuts at the same point closes on itself, as a
    // whole piece that does is never taken.
    if (points[0] == points[count - 1]) return true;
    // Until the append to pieces_ succeeds the new piece has no other owner, so the failure paths
    // up to there delete it themselves.
    auto* line = new (std::nothrow) StreetPolyline;
    if (line == nullptr) return false;
    if (!line->points.append(points, count) ||
        (heights != nullptr && !line->heights.append(heights, count))) {
        delete line;
        return false;
    }
    line->pieceKey = pieceKey;
    line->elementKey = elementKey;
    for (std::uint32_t i = 1; i < count; ++i)
        line->length = addLengths(line->length, segmentLength(points[i - 1], points[i], cosSquared));
    line->startDir = segmentDirection(points[0], points[1], cosLat, cosSquared);
    // The last segment is measured towards the end and then negated, so that both stored
    // directions point into the line. canJoin and appendThrough rely on that.
    line->endDir = negated(segmentDirection(points[count - 2], points[count - 1], cosLat, cosSquared));
    if (!pieces_.append(line)) {
        delete line;
        return false;
    }
    // From here the set holds the piece, so a failure goes through removePiece, which also takes
    // back the entry at the first node if that one was already made.
    if (!enterAtNode(line, line->first()) || !enterAtNode(line, line->last())) {
        removePiece(line);
        return false;
    }
    return true;
}

void StreetChainSet::clear() {
    // The nodes go first, as their lists point at the pieces.
    nodes_.clear();
    pieces_.clear();
    joined_ = 0;
}

std::uint32_t StreetChainSet::byteSize() const {
    // Depends on array capacities and on the numbers of nodes and pieces, not on how many points a
    // piece has.
    return 4 * (pieces_.capacity() + nodes_.capacity()) + 12 * nodes_.count() + 48 * pieces_.count();
}

// --- Joining -----------------------------------------------------------------------------------

bool StreetChainSet::canJoin(const StreetPolyline& a, const ChainNode& node, const StreetPolyline& b,
                             std::int32_t& straightness) {
    // Both directions point away from the node into their lines, so a straight continuation has
    // opposite directions and a dot product near -32768. The sign is flipped to make that +32768,
    // and a turn of more than 60 degrees falls below the limit.
    straightness = -dotQ15(a.directionAt(node.point), b.directionAt(node.point));
    return straightness >= kCos60Q15;
}

// Builds the merged line in local vectors and moves them into a at the end, after the last step
// that can fail; this is what leaves a untouched on failure.
bool appendThrough(StreetPolyline& a, const StreetPolyline& b, const os::Point& at) {
    if (a.count() < 2 || b.count() < 2) return false;
    // When a ends at the shared point, b goes behind it; when a starts there, b goes in front.
    // Either way a's points keep their order and b is reversed if needed.
    const bool aForward = a.last() == at;
    if (!aForward && a.first() != at) return false;
    const bool bForward = b.first() == at;
    if (!bForward && b.last() != at) return false;
    const std::uint32_t na = a.count();
    const std::uint32_t nb = b.count();
    const bool withHeights = a.hasHeights() || b.hasHeights();
    os::Vector<os::Point> points;
    os::Vector<std::int16_t> heights;
    if (!points.reserve(na + nb - 1)) return false;
    if (withHeights && !heights.reserve(na + nb - 1)) return false;
    auto take = [&](const StreetPolyline& line, std::uint32_t i) {
        points.pushBack(line.points[i]);
        if (withHeights) heights.pushBack(line.hasHeights() ? line.heights[i] : std::int16_t{0});
    };
    // b's points in the order that leads to at (toAt) or away from it,
    // without the shared point.
    auto takeB = [&](bool toAt) {
        // With nb = 4 and b starting at the shared point, leading away takes indices 1, 2, 3 and
        // leading towards it takes 3, 2, 1. With b ending there, the two runs are 2, 1, 0 and 0,
        // 1, 2.
        for (std::uint32_t k = 0; k + 1 < nb; ++k) {
            const std::uint32_t awayIndex = bForward ? k + 1 : nb - 2 - k;
            const std::uint32_t towardIndex = bForward ? nb - 1 - k : k;
            take(b, toAt ? towardIndex : awayIndex);
        }
    };
    UnitDirection startDir;
    UnitDirection endDir;
    if (aForward) {
        for (std::uint32_t i = 0; i < na; ++i) take(a, i);
        takeB(false);
        startDir = a.startDir;
        // The new outer end is b's far end. Its stored direction already points into the line, so
        // reversing b means choosing the other end's direction, with no negation.
        endDir = bForward ? b.endDir : b.startDir;
    } else {
        takeB(true);
        for (std::uint32_t i = 0; i < na; ++i) take(a, i);
        startDir = bForward ? b.endDir : b.startDir;
        endDir = a.endDir;
    }
    a.points = std::move(points);
    a.heights = std::move(heights);
    a.length = addLengths(a.length, b.length);
    a.startDir = startDir;
    a.endDir = endDir;
    return true;
}

void StreetChainSet::joinPieces() {
    if (joined_ != 0) return;
    joined_ = 1;
    // The index advances only when a node is left alone. After a removal another node has taken
    // slot i and has to be looked at in turn, which lets a chain of three pieces collapse in a
    // single pass.
    for (std::uint32_t i = 0; i < nodes_.count();) {
        ChainNode* node = nodes_[i];
        if (node->lines.size() != 2 || node->lines[0] == node->lines[1]) {
            ++i;
            continue;
        }
        StreetPolyline* a = node->lines[0];
        StreetPolyline* b = node->lines[1];
        const os::Point farA = a->farEnd(node->point);
        const os::Point farB = b->farEnd(node->point);
        if (farA == farB) {
            // A closed loop of two pieces carries no name worth a path.
            nodes_.removeAt(i);
            removePiece(a);
            removePiece(b);
            continue;
        }
        std::int32_t straightness = 0;
        // The angle is tested first, because appendThrough changes a as soon as it succeeds.
        if (!canJoin(*a, *node, *b, straightness) || !appendThrough(*a, *b, node->point)) {
            ++i;
            continue;
        }
        ChainNode* far = nodeAt(farB);
        // The node at b's far end must name a before b is removed: removePiece strips b from every
        // node, and that node would lose its link to the merged line. The node at a's far end
        // already lists a, which stays the same object.
        if (far != nullptr) replaceLine(far->lines, b, a);
        nodes_.removeAt(i);
        removePiece(b);
    }
}

// --- Paths -------------------------------------------------------------------------------------

std::int32_t StreetChainSet::visibleLength(const StreetPolyline& line, const os::Rect& rect,
                                           std::int32_t cosSquared) {
    std::int32_t longest = 0;
    std::int32_t stretch = 0;
    for (std::uint32_t i = 1; i < line.count(); ++i) {
        const os::Point& a = line.points[i - 1];
        const os::Point& b = line.points[i];
        // A rectangle is convex, so a segment with both ends inside lies inside as a whole and
        // needs no clipping.
        if (rect.containsPoint(a) && rect.containsPoint(b)) {
            stretch = addLengths(stretch, segmentLength(a, b, cosSquared));
            continue;
        }
        os::Point from;
        os::Point to;
        // A segment that crosses the edge adds its inside part to the current stretch and then
        // closes it. For points at 0, 100, 200, 300 and 400 and a rectangle from 150 to 320, the
        // first stretch is 50, the second 100 + 20 = 120, and 120 is returned.
        if (os::geom::clipSegment(rect, a, b, &from, &to))
            stretch = addLengths(stretch, segmentLength(from, to, cosSquared));
        longest = std::max(longest, stretch);
        stretch = 0;
    }
    return std::max(longest, stretch);
}

// Depth-first search that appends piece and the best continuation beyond node to list, and returns
// their total length. Entries added by one call sit together at the end of list, so a rejected
// branch can be cut off as a range. A piece already in list, or a spent budget, yields 0 and adds
// nothing.
std::int32_t StreetChainSet::extend(StreetPolyline* piece, ChainNode* node, os::Vector<StreetPolyline*>& list,
                                    const os::Rect* rect) {
    if (extendBudget_ <= 0 || listHolds(list, piece)) return 0;
    --extendBudget_;
    if (!list.pushBack(piece)) return 0;
    // Without a node, or with one outside the confining rectangle, the path ends with this piece,
    // which still counts in full.
    if (node == nullptr || (rect != nullptr && !rect->containsPoint(node->point))) return piece->length;
    // Marks the pieces on the current way down, so that a branch cannot run back through them. The
    // mark is taken off again on return, leaving the piece open to other branches and later
    // searches.
    piece->visited = 1;
    // The branch kept so far: its entries in list, length and straightness.
    bool kept = false;
    std::uint32_t keptFrom = 0;
    std::uint32_t keptTo = 0;
    std::int32_t keptLength = 0;
    std::int32_t keptStraightness = 0;
    for (std::uint32_t i = 0; i < node->lines.size(); ++i) {
        StreetPolyline* other = node->lines[i];
        std::int32_t straightness = 0;
        if (other == piece || other->visited != 0 || !canJoin(*piece, *node, *other, straightness)) continue;
        ChainNode* far = nodeAt(other->farEnd(node->point));
        // A confined path skips a continuation whose far end lies outside the rectangle, so no
        // piece is added that would leave through it.
        if (far == nullptr || (rect != nullptr && !rect->containsPoint(far->point))) continue;
        const std::uint32_t from = list.size();
        const std::int32_t length = extend(other, far, list, rect);
        const std::uint32_t to = list.size();
        bool replace;
        if (!kept) {
            replace = true;
        } else if (keptLength < wantedLength_) {
            if (length >= wantedLength_) {
                replace = true;
            } else if ((straightness < 0) != (keptStraightness < 0)) {
                replace = false;
            } else {
                // While neither branch reaches the wanted length, length is weighed against
                // straightness. A straight branch of 9000 scores 9000 * 32768 = 294912000 and
                // beats one of 10000 turning by 40 degrees, about 251 million; a straight one of
                // 5000 loses to it. The products need 64 bits.
                replace = std::int64_t{length} * straightness > std::int64_t{keptLength} * keptStraightness;
            }
        } else {
            // Once the kept branch is long enough, extra length no longer counts: another one wins
            // only if it is long enough too and straighter.
            replace = length >= wantedLength_ && straightness > keptStraightness;
        }
        if (!replace) {
            eraseRange(list, from, to);
            continue;
        }
        if (kept) {
            eraseRange(list, keptFrom, keptTo);
            // The old branch lay directly before the new one, so erasing it moves the new one down
            // by the old one's size. With the old at [1, 3) and the new at [3, 4), the new range
            // is [1, 2).
            keptFrom = from - (keptTo - keptFrom);
            keptTo = keptFrom + (to - from);
        } else {
            keptFrom = from;
            keptTo = to;
        }
        kept = true;
        keptLength = length;
        keptStraightness = straightness;
    }
    piece->visited = 0;
    return addLengths(piece->length, kept ? keptLength : 0);
}

bool StreetChainSet::buildPath(const os::Rect& tileRect, std::int32_t cosSquared, std::int32_t wantedLength,
                               const StreetPathTile& tile, os::Vector<StreetPolyline*>& list, Path& outPath) {
    outPath.resize(0);
    StreetPolyline* seed = nullptr;
    std::int32_t seedLength = 0;
    for (std::uint32_t i = 0; i < pieces_.count(); ++i) {
        const std::int32_t visible = visibleLength(*pieces_[i], tileRect, cosSquared);
        // The strict comparison keeps the earlier piece on a tie and rules out pieces with nothing
        // in view.
        if (visible > seedLength) {
            seed = pieces_[i];
            seedLength = visible;
        }
    }
    if (seed == nullptr) return false;
    ChainNode* firstNode = nodeAt(seed->first());
    ChainNode* lastNode = nodeAt(seed->last());
    if (firstNode == nullptr || lastNode == nullptr) return false;

    wantedLength_ = wantedLength;
    list.resize(0);
    const os::Rect* rect = tile.confined() ? &tileRect : nullptr;
    extendBudget_ = kExtendBudget;
    extend(seed, firstNode, list, rect);
    // The first search leaves the seed followed by the pieces leading away from its first point.
    // Reversed, they lead up to the seed, which is then popped because extend refuses a piece
    // already in list and the second search adds it again. The remaining entries stay there during
    // that search, so no piece is used on both sides.
    list.reverse();
    list.popBack();
    extendBudget_ = kExtendBudget;
    extend(seed, lastNode, list, rect);
    if (list.isEmpty()) return false;

    StreetPolyline& path = assembled_;
    if (!path.points.assign(list[0]->points) || !path.heights.assign(list[0]->heights)) return false;
    path.startDir = list[0]->startDir;
    path.endDir = list[0]->endDir;
    path.length = list[0]->length;
    // The pieces may be stored in either direction, so the shared point is looked for at both ends
    // of the path. The path keeps the direction of list[0], whichever end it grows at.
    for (std::uint32_t i = 1; i < list.size(); ++i) {
        const StreetPolyline& next = *list[i];
        os::Point at;
        if (path.first() == next.first() || path.first() == next.last())
            at = path.first();
        else if (path.last() == next.last() || path.last() == next.first())
            at = path.last();
        else
            continue;
        appendThrough(path, next, at);
    }
    if (!outPath.reserve(path.count())) return false;
    for (std::uint32_t i = 0; i < path.count(); ++i) {
        // A 16-bit height times 65536 still fits in 32 bits, down to -32768 * 65536 = INT32_MIN.
        const std::int32_t z = path.hasHeights() ? std::int32_t{path.heights[i]} * 65536 : 0;
        outPath.pushBack(tile.mapToPixelZ(os::Point3{path.points[i].x, path.points[i].y, z}));
    }
    return true;
}

// --- The registry ------------------------------------------------------------------------------

void StreetRegistry::prepare(const MapViewport& view, std::int32_t scaleFactor) {
    std::int32_t tolerance = 0;
    if (!ProjectionMode::isMercator() && view.ratioNum > 0) {
        // With ratioDen 1000, ratioNum 4 and a scale factor of 2 the tolerance is 1000 * 10 * 2 /
        // 4 = 5000 map units. A ratioNum of 0 or less skips the division and leaves the tolerance
        // at 0, which turns simplification off.
        tolerance = clampTo32(std::int64_t{view.ratioDen} * 10 * scaleFactor / view.ratioNum);
        tolerance = std::max(tolerance, 0);
    }
    setFrame(tolerance, os::fixedCos(view.center.y));
}

void StreetRegistry::setFrame(std::int32_t tolerance, std::int32_t cosLat) {
    tolerance_ = std::max(tolerance, 0);
    cosLat_ = std::clamp(cosLat, 0, 0x8000);
    // Squaring a Q15 value gives 30 fraction bits; dropping 22 leaves 8. So 0x8000 becomes 256 and
    // 0x4000 becomes 64.
    cosSquared_ = static_cast<std::int32_t>((std::int64_t{cosLat_} * cosLat_) >> 22);
}

StreetChainSet* StreetRegistry::find(const os::String& name) const {
    std::uint32_t index = 0;
    if (!names_.get(name, index) || index >= sets_.count()) return nullptr;
    return sets_[index];
}

StreetChainSet* StreetRegistry::setFor(std::int32_t id, const os::String& name) {
    if (StreetChainSet* set = find(name)) return set;
    auto* set = new (std::nothrow) StreetChainSet(id, name);
    if (set == nullptr) return nullptr;
    const std::uint32_t index = sets_.count();
    if (!sets_.append(set)) {
        delete set;
        return nullptr;
    }
    names_.set(name, index);
    // The outcome of names_.set is checked by looking the name up again. If the entry did not
    // take, the set just appended is the last one, and removing it leaves the indices of the
    // others valid.
    if (find(name) != set) {
        sets_.removeAt(index);
        return nullptr;
    }
    return set;
}

StreetChainSet* StreetRegistry::addPiece(const os::Point* points, std::uint32_t count, std::int32_t id,
                                         const os::String& name, std::int32_t pieceKey,
                                         std::int32_t elementKey) {
    if (points == nullptr || count < 2) return nullptr;
    points_.resize(0);
    // Simplification works in place, so it runs on a scratch copy and the caller's points stay as
    // they are.
    if (!points_.append(points, count)) return nullptr;
    std::uint32_t n = count;
    if (tolerance_ != 0)
        n -= os::geom::simplifyPolyline(points_.data(), n, static_cast<std::uint32_t>(tolerance_));
    StreetChainSet* set = setFor(id, name);
    if (set == nullptr) return nullptr;
    // Whether the piece was stored is not passed on: a piece with keys already held still returns
    // the set of its name.
    set->addPolyline(points_.data(), n, cosLat_, cosSquared_, pieceKey, elementKey, nullptr);
    return set;
}

StreetChainSet* StreetRegistry::addPieceWithHeights(const os::Point3* points, std::uint32_t count,
                                                    std::int32_t id, const os::String& name,
                                                    std::int32_t pieceKey, std::int32_t elementKey) {
    if (points == nullptr || count < 2) return nullptr;
    points3_.resize(0);
    if (!points3_.append(points, count)) return nullptr;
    std::uint32_t n = count;
    // Simplified as 3D points before the split, so that a dropped point takes its height with it
    // and both arrays stay parallel.
    if (tolerance_ != 0)
        n -= os::geom::simplifyPolyline3(points3_.data(), n, static_cast<std::uint32_t>(tolerance_));
    points_.resize(0);
    heights_.resize(0);
    if (!points_.reserve(n) || !heights_.reserve(n)) return nullptr;
    for (std::uint32_t i = 0; i < n; ++i) {
        points_.pushBack(points3_[i].xy());
        heights_.pushBack(clampHeight(points3_[i].z));
    }
    StreetChainSet* set = setFor(id, name);
    if (set == nullptr) return nullptr;
    set->addPolyline(points_.data(), n, cosLat_, cosSquared_, pieceKey, elementKey, heights_.data());
    return set;
}

bool StreetRegistry::pathFor(const os::Rect& tileRect, StreetChainSet* set, std::int32_t wantedLength,
                             Path& outPath, const StreetPathTile& tile) {
    outPath.resize(0);
    if (set == nullptr) return false;
    // Joining comes first because buildPath picks its seed among the pieces as they stand. It
    // costs nothing when no piece was added since the last request.
    set->joinPieces();
    return set->buildPath(tileRect, cosSquared_, wantedLength, tile, list_, outPath);
}

void StreetRegistry::clear() {
    sets_.clear();
    // The map holds indices into sets_ and list_ holds pointers to pieces, so both have to be
    // emptied together with the sets.
    names_ = os::StringUIntMap();
    list_.resize(0);
}

std::uint32_t StreetRegistry::byteSize() const {
    std::uint32_t total = 0;
    for (std::uint32_t i = 0; i < sets_.count(); ++i) total += sets_[i]->byteSize();
    return total;
}

}  // namespace render
