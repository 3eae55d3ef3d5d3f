/*
 * Finds the next junction ahead whose lanes are worth showing and records which lanes lead to
 * which roads. updateLanes() starts at the matched position, tries the end of that element and
 * then the elements along the route, until junctionLanes() accepts one or the look-ahead is used
 * up. junctionLanes() either follows the route through short connectors or explores each lane by
 * itself, and then drops junctions whose lanes tell the driver nothing. The list of lane elements
 * ties the calls together: while the position stays on one of them, only the remaining distance is
 * refreshed. continuationOf() stands apart and picks the road that goes straightest on.
 */
#include "guidance/guide/LanesAhead.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/geometry/FixedTrig.h"
#include "base/system/Geo.h"
#include "guidance/route/LaneInfo.h"
#include "guidance/route/Maneuver.h"
#include "guidance/route/RoutePoint.h"
#include "settings/Settings.h"

namespace guidance {

namespace {

constexpr std::int32_t kMinimumLookAhead = 500;
constexpr float kSideTurn = 45.0f;
constexpr float kHalfTurn = 180.0f;
constexpr std::int32_t kLaneReachMetres = 50;
// The road class of the short connectors inside a complex junction.
constexpr std::int16_t kConnectorClass = 12;
// Links of length 0 that lead round in a circle would never use up the
// reach; no real junction chains this many connectors.
constexpr std::uint32_t kMaxConnectorDepth = 32;

// The limits are not symmetrical: exactly -45 still counts as straight on, exactly 45 as a turn to
// the right.
std::int32_t sideOf(float angle) {
    if (angle < -kSideTurn) return -1;
    if (angle >= kSideTurn) return 1;
    return 0;
}

// A mask of 0 would give -1. mapLanes() calls this only once both masks are known to have a bit
// set.
std::int32_t highestBit(std::uint8_t v) { return 31 - std::countl_zero(static_cast<std::uint32_t>(v)); }

// Follows the lanes in m through the links that accept them and answers whether there was one.
// False tells the caller that the road it came by is itself the end, which is then recorded
// instead of being passed through as a connector.
bool explore(std::uint32_t lane, const JunctionLanes& j, std::uint8_t m, std::int32_t travelled,
             float accumulated, JunctionSource& source, LaneInfo& info, os::Vector<std::int32_t>& connectors,
             std::uint32_t depth) {
    // The reach is inclusive: 30 m and then 20 m of connectors may still be explored, 30 m and
    // then 25 m may not.
    if (travelled > kLaneReachMetres || depth > kMaxConnectorDepth) return false;
    bool taken = false;
    for (const LaneLink& k : j.links) {
        // A fresh copy for each link, because turnCompatible() adds the link's angle to it and the
        // links beside it must start from the same sum.
        float turned = accumulated;
        if ((k.fromLanes & m) == 0 || !turnCompatible(k.angle, turned)) continue;
        taken = true;
        const JunctionLanes next = source.readJunction(k.element);
        // Without lane links at its far end the road cannot be followed further, so it is the
        // lane's destination.
        if (next.links.empty()) {
            info.addLaneRoad(static_cast<std::int32_t>(lane), static_cast<std::uint32_t>(k.element), turned);
            continue;
        }
        // The next junction numbers its lanes anew, so the mask is translated before going on.
        const std::uint8_t reached = mapLanes(m, j.laneCount, next.laneCount, k.fromLanes, k.toLanes);
        if (explore(lane, next, reached, travelled + k.length, turned, source, info, connectors, depth + 1))
            connectors.pushBack(k.element);
        else
            info.addLaneRoad(static_cast<std::int32_t>(lane), static_cast<std::uint32_t>(k.element), turned);
    }
    return taken;
}

std::int64_t lengthOf(std::int64_t dx, std::int64_t dy) {
    return static_cast<std::int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

}  // namespace

std::int32_t laneLookAhead(float speedKmh, bool hasRoute, std::uint32_t nextTargetDistance) {
    // Metres covered in thirty seconds: 120 km/h gives 999 after the cut to whole metres, and with
    // the setting at 0 the look-ahead is 999 + 200 = 1199. Each step of the setting takes off 100.
    // Below about 60 km/h the minimum of 500 applies.
    const auto thirtySeconds = static_cast<std::int32_t>(static_cast<double>(speedKmh) * 8.333333);
    std::int32_t h = std::max(thirtySeconds, kMinimumLookAhead) + 200 -
                     100 * settings::Settings::instance().RoutingAMN.get();
    // Lanes beyond the next target are of no use yet. A distance of 0 means that there is no limit
    // from a target; the comparison is made in 64 bits because one side is unsigned.
    if (hasRoute && nextTargetDistance != 0 && static_cast<std::int64_t>(h) > nextTargetDistance)
        h = static_cast<std::int32_t>(nextTargetDistance);
    return h;
}

bool turnCompatible(float angle, float& accumulated) {
    // A clear turn to one side may not follow a clear turn to the other: 50 and then -50 is
    // refused. After 30, which counts as straight, -50 is accepted and leaves -20.
    if (sideOf(angle) * sideOf(accumulated) < 0) return false;
    // The sum is written even when the range check below then refuses it, so callers pass a copy
    // they can discard.
    accumulated = angle + accumulated;
    return accumulated > -kHalfTurn - kSideTurn && accumulated < kHalfTurn + kSideTurn;
}

std::uint8_t mapLanes(std::uint8_t m, std::uint32_t p, std::uint32_t q, std::uint8_t fromLanes,
                      std::uint8_t toLanes) {
    // With equal lane counts the numbering is taken to carry over unchanged, whatever the link's
    // masks say.
    if (p == q) return m;
    // When the masks differ in width, each lane is stretched in proportion. From 2 lanes to 3,
    // lane 0 covers 0 to 1.5 and reaches lanes 0 and 1; lane 1 covers 1.5 to 3 and reaches 1 and
    // 2. The link's own target lanes then limit the outcome.
    if (std::popcount(fromLanes) != std::popcount(toLanes)) {
        std::uint32_t reached = 0;
        for (std::uint32_t i = 0; i < 8 && i < p; ++i) {
            if ((m & (1u << i)) == 0) continue;
            const float from = static_cast<float>(i) * static_cast<float>(q) / static_cast<float>(p);
            const float to = static_cast<float>(i + 1) * static_cast<float>(q) / static_cast<float>(p);
            auto lane = static_cast<std::uint32_t>(std::floor(from));
            // Testing at the end gives even a narrow lane at least one target when many lanes
            // shrink to few.
            do {
                if (lane < 8) reached |= 1u << lane;
                ++lane;
            } while (static_cast<float>(lane) < to);
        }
        return static_cast<std::uint8_t>(reached & toLanes);
    }
    const std::uint32_t used = m & fromLanes;
    if (used == 0 || fromLanes == 0) return 0;
    // Masks of equal width are lined up by their highest lanes. From 0b0110 to 0b0011 the shift is
    // 1, so lane 2 becomes lane 1.
    const std::int32_t shift = highestBit(fromLanes) - highestBit(toLanes);
    return static_cast<std::uint8_t>(shift > 0 ? used >> shift : used << -shift);
}

bool exploreLane(std::uint32_t lane, const JunctionLanes& j, std::uint8_t m, std::int32_t travelled,
                 float accumulated, JunctionSource& source, LaneInfo& info,
                 os::Vector<std::int32_t>& connectors) {
    return explore(lane, j, m, travelled, accumulated, source, info, connectors, 0);
}

bool followClass12Junction(const JunctionLanes& j, RouteIteratorHolder elements, std::uint32_t bound,
                           JunctionSource& source, LaneInfo& info, os::Vector<std::int32_t>& connectors) {
    // Away from a connector, a single link leaves nothing to choose. True with nothing recorded
    // keeps junctionLanes() from exploring the lanes one by one.
    if (j.roadClass != kConnectorClass) return j.links.size() == 1;
    JunctionLanes current = j;
    for (std::uint32_t depth = 0; depth <= kMaxConnectorDepth; ++depth) {
        const LaneLink* taken = nullptr;
        // The items passed already and the one after them.
        const std::uint32_t limit = bound + connectors.size() + 1;
        // The iterator steps past the matching item before the loop ends, and it is not rewound
        // for the next connector, so the search always goes forward along the route.
        for (std::uint32_t seen = 0; taken == nullptr && seen < limit && elements.isValid();
             ++seen, elements->next()) {
            const std::int32_t element = elements->currentConst().elementId;
            for (const LaneLink& link : current.links)
                if (link.element == element) {
                    taken = &link;
                    break;
                }
        }
        // The route takes none of these links within the allowed items, so its lanes cannot be
        // told this way.
        if (taken == nullptr) return false;
        if (taken->roadClass == kConnectorClass) {
            connectors.pushBack(taken->element);
            JunctionLanes next = source.readJunction(taken->element);
            if (next.links.empty()) return false;
            // The assignment replaces the links that taken points into, so taken must not be used
            // after it.
            current = std::move(next);
            continue;
        }
        info.laneCount = current.laneCount;
        for (const LaneLink& link : current.links) {
            // Just the side relative to the route's road is kept: 0 for that road, -90 for links
            // with a smaller angle, 90 for the rest, including one with the same angle.
            const float angle = &link == taken ? 0.0f : (link.angle < taken->angle ? -90.0f : 90.0f);
            for (std::uint32_t lane = 0; lane < 8; ++lane)
                if ((link.fromLanes & (1u << lane)) != 0)
                    info.addLaneRoad(static_cast<std::int32_t>(lane),
                                     static_cast<std::uint32_t>(link.element), angle);
        }
        return true;
    }
    return false;
}

bool junctionLanes(std::int32_t element, JunctionSource& source, RouteIteratorHolder elements,
                   const os::Vector<std::int32_t>& laneElements, LaneInfo& info,
                   os::Vector<std::int32_t>& connectors) {
    info.clear();
    connectors.resize(0);
    const JunctionLanes j = source.readJunction(element);
    if (j.links.empty()) return false;
    bool connector = j.roadClass == kConnectorClass;
    for (const LaneLink& link : j.links) connector = connector || link.roadClass == kConnectorClass;
    // The number of elements already on the approach bounds how far into the route the first link
    // may be sought.
    const bool followed =
        connector && followClass12Junction(j, elements, laneElements.size(), source, info, connectors);
    if (!followed) {
        info.laneCount = j.laneCount;
        for (std::uint32_t lane = 0; lane < j.laneCount && lane < 8; ++lane) {
            // Each lane starts alone with a mask of one bit. If one lane has no way on, the lane
            // data does not fit together and the whole junction is given up.
            if (!exploreLane(lane, j, static_cast<std::uint8_t>(1u << lane), 0, 0.0f, source, info,
                             connectors)) {
                info.clear();
                return false;
            }
        }
        // Several lanes can pass the same connector and add it once each; sorting puts the copies
        // side by side for unique().
        connectors.sort();
        connectors.unique();
    }
    auto contains = [](const os::Vector<std::int32_t>& list, std::int32_t value) {
        for (std::uint32_t i = 0; i < list.size(); ++i)
            if (list[i] == value) return true;
        return false;
    };
    // Taken before the loop, which may move the iterator to its end.
    const bool hasRoute = elements.isValid();
    // Past the approach and the connectors to the road after them.
    const std::uint32_t limit = laneElements.size() + connectors.size() + 1;
    for (std::uint32_t seen = 0; seen < limit && elements.isValid(); ++seen, elements->next()) {
        const std::int32_t item = elements->currentConst().elementId;
        // Items of the approach and the connectors are skipped; the first other item is the road
        // the route leaves by. With two approach elements and one connector, at most four items
        // are looked at.
        if (contains(laneElements, item)) continue;
        if (!contains(connectors, item)) {
            info.markRouteRoad(static_cast<std::uint32_t>(item));
            break;
        }
    }
    info.compute(!hasRoute);
    if (lanesUninformative(info, j.drivingSide)) {
        info.clear();
        return false;
    }
    return true;
}

bool lanesUninformative(const app::RouteLanes& lanes, std::uint8_t drivingSide) {
    const std::uint32_t n = lanes.laneCount;
    if (n < 2) return true;
    const app::LaneDescriptor& first = lanes.lanes[0];
    const app::LaneDescriptor& last = lanes.lanes[n - 1];
    // If the route may use one outer lane in a different way from the other, the choice of lane
    // matters and the lanes are shown.
    if (((first.ours ^ last.ours) & app::LaneDescriptor::kDirections) != 0) return false;
    // The lane by the kerb may add the turn off to its own side.
    const app::LaneDescriptor& single = drivingSide == 0 ? first : last;
    const app::LaneDescriptor& outer = drivingSide == 0 ? last : first;
    const std::uint8_t own =
        drivingSide == 0 ? app::LaneDescriptor::kRightSide : app::LaneDescriptor::kLeftSide;
    const std::uint8_t way = single.mask;
    // From here on the lanes say nothing new only if they all point the same single way, with the
    // one exception for the kerb lane below.
    if (std::popcount(way) != 1 || (way & app::LaneDescriptor::kDirections) == 0) return false;
    for (std::uint32_t i = 1; i + 1 < n; ++i)
        if (lanes.lanes[i].mask != way) return false;
    const std::uint8_t differ = outer.mask ^ way;
    if (differ == 0) return true;
    // With drivingSide 0 and every lane straight on, a last lane that adds a right turn is still
    // uninformative, unless the route takes that right turn.
    return (differ & ~own) == 0 && (outer.ours & differ) == 0;
}

std::int32_t continuationOf(const os::Point& a, const os::Point& b, const ContinuationLink* links,
                            std::uint32_t count, bool hasRoute) {
    const std::int64_t cosine = os::fixedCos(b.y);
    // East-west differences shrink with latitude, so x is scaled by the cosine at the junction;
    // 0x8000 stands for 1.
    const std::int64_t dx = (static_cast<std::int64_t>(b.x) - a.x) * cosine / 0x8000;
    const std::int64_t dy = static_cast<std::int64_t>(b.y) - a.y;
    const std::int64_t l = lengthOf(dx, dy);
    // The approach length times the cosine of 45 degrees: a link that bends further than that
    // cannot win. For a length of 1000 the bar is 707, so 30 degrees off, at 866, passes and 60
    // degrees off, at 500, fails.
    std::int64_t best = static_cast<std::int64_t>(std::floor(static_cast<double>(l) * 0.70711));
    std::int32_t chosen = -1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const ContinuationLink& u = links[i];
        // Tested before the exclusion, so the route's own road is taken even when it is marked
        // excluded.
        if (hasRoute && u.coveredByRoute) return u.element;
        if (u.excluded) continue;
        const std::int64_t ux = (static_cast<std::int64_t>(u.second.x) - b.x) * cosine / 0x8000;
        const std::int64_t uy = static_cast<std::int64_t>(u.second.y) - b.y;
        const std::int64_t dot = dx * ux + dy * uy;
        const std::int64_t ul = lengthOf(ux, uy);
        // Links at a right angle or pointing back are dropped, and a link of no length would
        // divide by zero.
        if (dot <= 0 || ul == 0) continue;
        const std::int64_t p = dot / ul;
        // Without a route, nothing can be straighter than a projection of the full length, so the
        // search ends early.
        if (!hasRoute && p == l) return u.element;
        // On equal projections the later link wins.
        if (p >= best) {
            best = p;
            chosen = u.element;
        }
    }
    return chosen;
}

namespace {

bool listed(const os::Vector<std::int32_t>& list, std::int32_t value) {
    for (std::uint32_t i = 0; i < list.size(); ++i)
        if (list[i] == value) return true;
    return false;
}

bool hasAnnounceableManeuver(const RoutePoint& point) {
    return point.maneuver() != nullptr && point.maneuver()->turnCode() != kNoTurn;
}

// The road matcher names a segment by its ends; an element that passes the
// same point twice has the first such segment taken.
std::uint32_t segmentOf(const os::Vector<os::Point>& shape, const LaneCandidate& c) {
    for (std::uint32_t i = 0; i + 1 < shape.size(); ++i)
        if (shape[i] == c.segmentStart && shape[i + 1] == c.segmentEnd) return i;
    return LaneCandidate::kSegmentByEnds;
}

}  // namespace

void LanesAhead::clear() {
    laneElements_.resize(0);
    info_.clear();
}

bool LanesAhead::tryJunction(std::int32_t element, const LanesInputs& in) {
    return junctionLanes(element, atlas_, in.elements, laneElements_, info_, connectors_);
}

void LanesAhead::updateLanes(const LanesInputs& in) {
    const LaneCandidate& c = in.candidate;
    if (!settings::Settings::instance().ShowLanesGauge.get() || !c.found) {
        laneElements_.resize(0);
        info_.clear();
        return;
    }
    // Connectors are listed as well, so the lanes stay up while the car crosses the junction.
    if (listed(laneElements_, c.element)) {
        info_.updateRemaining(c.matched, c.segmentEnd);
        return;
    }
    laneElements_.resize(0);
    info_.clear();
    const std::int32_t h = laneLookAhead(in.speedKmh, in.hasRoute, in.nextTargetDistance);

    // Each entry holds the metres to the next; turned into metres to the
    // junction once it is found.
    os::Vector<LanePathPoint> path;
    os::Vector<os::Point> shape;
    if (!atlas_.elementShape(c.element, shape)) return;
    const std::uint32_t segment =
        c.segment != LaneCandidate::kSegmentByEnds ? c.segment : segmentOf(shape, c);
    if (segment == LaneCandidate::kSegmentByEnds || segment + 1 >= shape.size()) return;
    float rest = os::geo::distance(c.matched, shape[segment + 1]);
    path.pushBack({c.matched.x, c.matched.y, rest});
    for (std::uint32_t i = segment + 1; i + 1 < shape.size(); ++i) {
        const float d = os::geo::distance(shape[i], shape[i + 1]);
        path.pushBack({shape[i].x, shape[i].y, d});
        rest += d;
    }
    // The junction at the element's end is too far away. The element list is still empty here, so
    // the next call looks again.
    if (rest >= static_cast<float>(h)) return;

    // Listed before the junction is tried, because junctionLanes() skips the listed elements when
    // it looks for the road the route leaves by.
    laneElements_.pushBack(c.element);
    bool found = tryJunction(c.element, in);
    if (found) {
        path.pushBack({shape[shape.size() - 1].x, shape[shape.size() - 1].y, 0.0f});
    } else if (in.hasRoute && in.points.isValid()) {
        RouteIteratorHolder it = in.points;
        // The shape points are thrown away and the path is built again from the route's points,
        // starting with the straight line from the matched position to the first of them.
        path.resize(0);
        const os::Point first = it->currentConst().position.xy();
        path.pushBack({c.matched.x, c.matched.y, os::geo::distance(c.matched, first)});
        std::int32_t last = c.element;
        std::int64_t summed = 0;
        for (; it.isValid() && summed < h; it->next()) {
            const RoutePoint& p = it->currentConst();
            if (p.hasFlags(RoutePoint::kPlanTarget)) break;
            // A junction is tried once on entering an element, not at each of its points.
            if (p.elementId != last) {
                last = p.elementId;
                laneElements_.pushBack(p.elementId);
                if (tryJunction(p.elementId, in)) {
                    path.pushBack({p.position.x, p.position.y, 0.0f});
                    found = true;
                    break;
                }
            }
            // Comes after the junction test, so lanes at the manoeuvre itself are still found, but
            // none beyond it are shown.
            if (hasAnnounceableManeuver(p)) break;
            path.pushBack({p.position.x, p.position.y, static_cast<float>(p.value32)});
            summed += p.value32;
        }
    }
    if (!found) {
        // Leaving the elements listed would make the next call take the early way out above and
        // never search again.
        laneElements_.resize(0);
        return;
    }
    for (std::uint32_t i = 0; i < connectors_.size(); ++i) laneElements_.pushBack(connectors_[i]);
    float remaining = 0.0f;
    // Summing from the back turns the legs into distances to the junction: 100, 250, 0 becomes
    // 350, 250, 0.
    for (std::uint32_t i = path.size(); i-- > 0;) {
        remaining += path[i].remaining;
        path[i].remaining = remaining;
    }
    info_.setPath(path);
}

}  // namespace guidance
