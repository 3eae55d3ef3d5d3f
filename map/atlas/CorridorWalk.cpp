/*
 * Runs a Dijkstra search over directed road elements and hands the listener the pieces of each
 * element it can read. startAt or startOn puts the first elements in open_; each call of more then
 * takes the nearest one, reports it, records it in links_ and queues its successors through push.
 * best_ holds the shortest distance queued for an id and settled_ the ids already taken. A start
 * cut at a point lives in pieces_ under an id of its own, which readRoad and roadOf turn back into
 * a shape and a road.
 */
#include "map/atlas/CorridorWalk.h"

#include <cmath>
#include <limits>

#include "base/geometry/MapUnits.h"

namespace map {

namespace {

double pieceUnits(os::Point a, os::Point b) { return std::hypot(double(b.x) - a.x, double(b.y) - a.y); }

// The piece of shape whose points lie nearest p.
std::size_t nearestPiece(const std::vector<os::Point>& shape, os::Point p) {
    std::size_t best = 0;
    double bestSquared = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i + 1 < shape.size(); ++i) {
        const double dx = double(shape[i + 1].x) - shape[i].x;
        const double dy = double(shape[i + 1].y) - shape[i].y;
        const double len = dx * dx + dy * dy;
        double t = len > 0 ? ((double(p.x) - shape[i].x) * dx + (double(p.y) - shape[i].y) * dy) / len : 0;
        // Clamping keeps the nearest point on the piece itself: for a piece from x 0 to 10 and p
        // at x 14, t is 1.4 and becomes 1, so the distance is taken to the end at 10.
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const double ex = shape[i].x + t * dx - p.x;
        const double ey = shape[i].y + t * dy - p.y;
        if (ex * ex + ey * ey < bestSquared) {
            bestSquared = ex * ex + ey * ey;
            best = i;
        }
    }
    return best;
}

// Only the upper end is capped; without it a sum past 2147483647 would turn negative in the cast.
std::int32_t clampMetres(std::int64_t metres) {
    return metres > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                             : static_cast<std::int32_t>(metres);
}

}  // namespace

std::uint32_t CorridorWalk::shapeMetres(const std::vector<os::Point>& shape) {
    std::uint32_t total = 0;
    for (std::size_t i = 0; i + 1 < shape.size(); ++i) {
        // The cast drops the fraction of each piece before adding: pieces of 10.7 and 5.6 metres
        // give 15, not 16.
        total += static_cast<std::uint32_t>(pieceUnits(shape[i], shape[i + 1]) * os::geo::metresPerUnit);
    }
    return total;
}

CorridorWalk::CorridorWalk(CorridorRoadNetwork& roads, const app::RouteOptions& options,
                           CorridorWalkListener& listener, std::int32_t walked, std::uint32_t pieceId)
    : roads_(roads), options_(options), listener_(listener), walked_(walked), pieceId_(pieceId) {}

void CorridorWalk::cutStart(const CorridorRoadHit& hit, std::uint32_t element, std::size_t which) {
    Piece& piece = pieces_[which];
    CorridorRoad road;
    if (!roads_.road(element, road) || road.shape.empty()) return;
    const std::size_t at = nearestPiece(road.shape, hit.foot);
    piece.element = element;
    piece.road.classWord = road.classWord;
    piece.road.endNode = road.endNode;
    piece.road.shape.push_back(hit.foot);
    for (std::size_t i = at + 1; i < road.shape.size(); ++i) {
        // A foot that falls on a corner equals the next point, which is left out so that the cut
        // shape repeats no point.
        if (road.shape[i] != piece.road.shape.back()) piece.road.shape.push_back(road.shape[i]);
    }
    piece.road.length = shapeMetres(piece.road.shape);
    // Queued under the piece id, so the whole element, under its own id, can still be reached and
    // walked later, for instance around a loop.
    push(0, pieceId_ + static_cast<std::uint32_t>(which), -1, 0);
}

bool CorridorWalk::startAt(const os::Point& point) {
    CorridorRoadHit hit;
    if (!roads_.nearestRoad(point, kSnapRadius, options_, hit)) return false;
    cutStart(hit, hit.element, 0);
    if (hit.opposite != CorridorRoadNetwork::kNoRoad) cutStart(hit, hit.opposite, 1);
    return !open_.empty();
}

bool CorridorWalk::startOn(std::uint32_t element) {
    CorridorRoad road;
    if (!roads_.road(element, road)) return false;
    push(0, element, -1, 0);
    return true;
}

void CorridorWalk::push(std::int64_t distance, std::uint32_t element, std::int32_t previous,
                        std::int32_t off) {
    auto [at, fresh] = best_.emplace(element, distance);
    if (!fresh) {
        // A way that is no shorter is dropped. A shorter one is queued beside the old entry,
        // because a priority_queue cannot change an entry in place; more skips the old one once
        // the id is settled.
        if (at->second <= distance) return;
        at->second = distance;
    }
    open_.push(Open{distance, order_++, element, previous, off});
}

bool CorridorWalk::readRoad(std::uint32_t element, CorridorRoad& out) {
    if (piece(element, out)) return true;
    return roads_.road(element, out) && !out.shape.empty();
}

bool CorridorWalk::more() {
    while (!open_.empty()) {
        const Open item = open_.top();
        open_.pop();
        if (!settled_.emplace(item.element, true).second) continue;
        CorridorRoad road;
        if (!readRoad(item.element, road)) continue;

        // Taken before the push_back, this is the position of the new link; successors carry it as
        // previous.
        const std::int32_t index = static_cast<std::int32_t>(links_.size());
        const std::size_t n = road.shape.size();
        links_.push_back(CorridorLinkRecord{item.previous, item.element, true, road.shape[n >= 2 ? n - 2 : 0],
                                            road.shape[n - 1]});

        CorridorStep step;
        step.link = item.previous;
        step.element = item.element;
        step.b = clampMetres(road.length);
        // With walked_ 500, item.distance 1200 and a length of 300, a is 2000 and b is 300, so the
        // element starts at 1700.
        step.a = clampMetres(std::int64_t{walked_} + item.distance + road.length);
        step.c = step.a;
        // The i == 0 case lets a shape of one point report one step, with both ends the same.
        for (std::size_t i = 0; i + 1 < n || i == 0; ++i) {
            step.end1 = road.shape[i];
            step.end2 = road.shape[i + 1 < n ? i + 1 : i];
            listener_.onStep(step);
            if (i + 1 >= n) break;
        }

        const std::uint32_t real = roadOf(item.element);
        const std::int32_t width = listener_.width();
        // Metres off the route add up along side roads and return to 0 on the route. With a width
        // of 400, a side road of 250 leaves its successors at 250 and they are queued; after
        // another 200 they would be at 450 and are dropped.
        const std::int32_t offAtEnd =
            listener_.onRoute(real) ? 0 : clampMetres(std::int64_t{item.off} + road.length);
        const std::int64_t atEnd = item.distance + road.length;
        next_.clear();
        roads_.next(real, road.endNode, options_, next_);
        for (const CorridorNext& next : next_) {
            if (settled_.count(next.element) != 0) continue;
            const std::int32_t off = listener_.onRoute(next.element) ? 0 : offAtEnd;
            if (off >= width) continue;
            push(atEnd, next.element, index, off);
        }
        return true;
    }
    return false;
}

const CorridorLinkRecord* CorridorWalk::link(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= links_.size()) return nullptr;
    return &links_[static_cast<std::size_t>(index)];
}

bool CorridorWalk::piece(std::uint32_t id, CorridorRoad& out) const {
    // The unsigned subtraction in isPiece wraps for ids below pieceId_ to a large number, so one
    // comparison rejects both sides of the range.
    if (!isPiece(id)) return false;
    const Piece& p = pieces_[id - pieceId_];
    if (p.element == CorridorRoadNetwork::kNoRoad) return false;
    out = p.road;
    return true;
}

std::uint32_t CorridorWalk::roadOf(std::uint32_t id) const {
    if (!isPiece(id)) return id;
    return pieces_[id - pieceId_].element;
}

}  // namespace map
