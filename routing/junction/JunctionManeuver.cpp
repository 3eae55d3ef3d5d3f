/*
 * Turns one step of a route into a turn angle, a side, an ordinal and the directions of the other
 * roads. describeManeuver looks up both elements and hands the junction to classifyTurn, or to
 * analyseRoundabout when the route enters a ring. Headings come from feeding an element's points
 * to a TurnAccumulator until it has enough, so a bend right at the node does not decide alone.
 * classifyTurn compares the angles of all branches, while analyseRoundabout walks the ring once
 * and then places its exits in driving order. No state is kept between calls, but
 * analyseRoundabout moves the caller's RouteCursor forward.
 */
#include "routing/junction/JunctionManeuver.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/system/Geo.h"

namespace routing {

namespace {

constexpr std::uint16_t kRingClass = 12;
// Walks around a ring give up at this many ring edges or exits.
constexpr std::uint32_t kMaxRingItems = 160;
// |angle| from here on is no candidate, and drops the ordinal.
constexpr float kNoCandidateTurn = 140.0f;
// A branch is straight on when no other comes within this many degrees.
constexpr float kStraightMargin = 10.0f;
constexpr float kStraightLimit = 45.0f;
// From this angle on, a turn keeps its side even when the route stays on the dominant road. A lone
// way out gets a side only when it is this sharp and the name changes too.
constexpr double kSharpTurn = 60.0;
// The speed a 3-bit speed class stands for, km/h.
constexpr std::uint8_t kSpeedOfClass[8] = {5, 20, 40, 60, 80, 90, 110, 140};

bool isLinkClass(std::uint32_t c) { return c == 8 || c == 9 || c == 11; }
// Roads whose heading is walked further: links, and the two main classes.
bool isLongWalkClass(std::uint32_t c) { return isLinkClass(c) || c == 1 || c == 4; }

// A heading turned to the opposite direction.
float oppositeAbove180(float h) { return h > 180.0f ? h - 180.0f : h + 180.0f; }
// Lands in [-180, 180) for a bearing in [0, 360), where oppositeAbove180 stays positive: 90
// becomes -90 here and 270 there.
float oppositeFromZero(float h) { return h >= 0.0f ? h - 180.0f : h + 180.0f; }

// The leaving walk (or a roundabout exit's) may go on into the element that
// follows when that element is the same road: same class and name.  Its
// first point is the shared node; exactly one further point is taken.
bool extendWalkIntoNext(GeometryCursor& cursor, std::uint16_t roadClass, const os::String& name,
                        os::geo::TurnAccumulator& walk, TurnCandidate* candidate) {
    std::unique_ptr<GeometryCursor> next = cursor.continuation();
    if (!next || next->roadClass() != roadClass || !(next->name() == name)) return false;
    os::Point p;
    if (!next->nextPoint(p) || !next->nextPoint(p)) return false;
    // The walk's answer is ignored: this one point is the last, even when the limit is still not
    // reached.
    walk.addPoint(p);
    if (candidate != nullptr) candidate->points.pushBack(p);
    return true;
}

// The heading an element leaves its start with, or (reverse) arrives with
// at its end turned round.
float elementHeading(RouteGraphView& graph, const NodeEdge& edge, bool reverse) {
    // Walking from the end and running against the stored direction each flip the sense, so the
    // walk is forward when neither or both hold.
    const bool forward = edge.againstStoredDirection() == reverse;
    std::unique_ptr<GeometryCursor> cursor =
        reverse ? graph.openGeometry(edge.elementId, forward, edge.toNode, edge.fromNode)
                : graph.openGeometry(edge.elementId, forward, edge.fromNode, edge.toNode);
    if (!cursor) return 0;
    const float limit = isLongWalkClass(cursor->roadClass()) ? 100.0f : 50.0f;
    os::geo::TurnAccumulator walk(limit, graph.drivesOnLeft(), true);
    os::Point p;
    while (cursor->nextPoint(p))
        if (!walk.addPoint(p)) break;
    const float heading = walk.finalHeading();
    return reverse ? oppositeFromZero(heading) : heading;
}

// The heading of a roundabout exit walked further along the road; false when
// the walk neither reached its limit nor went on into the next element.
bool roundaboutExitHeading(RouteGraphView& graph, const NodeEdge& edge, float& heading) {
    std::unique_ptr<GeometryCursor> cursor =
        graph.openGeometry(edge.elementId, !edge.againstStoredDirection(), edge.fromNode, edge.toNode);
    if (!cursor) return false;
    // Longer than the limits in elementHeading, to look past the curve where an exit bends away
    // from the ring. A short element that cannot go on into the next one gives false, and the
    // caller then falls back to another heading.
    const float limit = isLongWalkClass(cursor->roadClass()) ? 160.0f : 80.0f;
    os::geo::TurnAccumulator walk(limit, graph.drivesOnLeft(), true);
    os::Point p;
    bool wantsMore = true;
    while (wantsMore && cursor->nextPoint(p)) wantsMore = walk.addPoint(p);
    bool extended = false;
    if (wantsMore) extended = extendWalkIntoNext(*cursor, cursor->roadClass(), cursor->name(), walk, nullptr);
    heading = walk.finalHeading();
    return extended || walk.distance >= limit;
}

// A road leaving the ring, with the ring length driven from the entry node to the node where it
// leaves. Exits at the entry node itself have 0.
struct RingExit {
    NodeEdge edge;
    std::uint32_t ringLength;
};

// The direction of the road between the ring and the outside that the edge
// belongs to, from the edge and its twin running the other way.
bool roundaboutExitDirection(RouteGraphView& graph, const std::vector<RingExit>& exits,
                             const std::vector<NodeEdge>& ring, const NodeEdge& edge, bool entering,
                             float& direction) {
    // Nodes are matched by position and not by id, so two ids at the same place count as one node.
    const os::Point p = graph.nodePosition(edge.fromNode);
    NodeEdge q;
    bool found = false;
    if (entering) {
        // The twin of an entry is an exit leading back to where the entry starts. The search runs
        // backwards, so the match furthest round the ring wins.
        for (std::size_t i = exits.size(); i-- > 0 && !found;) {
            if (graph.nodePosition(exits[i].edge.toNode) == p) {
                q = exits[i].edge;
                found = true;
            }
        }
    } else {
        // The twin of an exit joins the ring one ring edge further on: it starts at the exit's
        // outer node and ends where the ring edge leaving p ends.
        const NodeEdge* ringEdge = nullptr;
        for (const NodeEdge& r : ring)
            if (graph.nodePosition(r.fromNode) == p) {
                ringEdge = &r;
                break;
            }
        if (ringEdge != nullptr) {
            const os::Point target = graph.nodePosition(ringEdge->toNode);
            NodeEdge buffer[RouteGraphView::kMaxNodeEdges];
            const std::int32_t n = std::min(graph.nodeEdges(edge.toNode, buffer),
                                            std::min(graph.maxNodeEdges(), RouteGraphView::kMaxNodeEdges));
            for (std::int32_t i = 0; i < n && !found; ++i) {
                if (graph.nodePosition(buffer[i].toNode) == target) {
                    q = buffer[i];
                    found = true;
                }
            }
        }
    }
    if (!found) return false;
    float heading = 0;
    if (roundaboutExitHeading(graph, q, heading)) {
        // The twin was walked in its own direction, which is opposite to that of the edge asked
        // about.
        direction = oppositeAbove180(heading);
        return true;
    }
    const float a = elementHeading(graph, edge, false);
    const float b = elementHeading(graph, q, false);
    // The twin's heading is turned round to whichever side lies within 180 degrees of a, so that
    // the mean is meaningful. With a = 10 and b = 170, c is -10 and the mean 0; turning b to 350
    // would give a mean of 180.
    const float c = b - a >= 0 ? b - 180.0f : b + 180.0f;
    const float sum = a + c;
    direction = static_cast<float>(static_cast<double>(sum) * 0.5);
    return true;
}

// [0, 360) of a whole-degree or float angle.
float intoTurn(float v) {
    while (v < 0) v += 360.0f;
    while (v >= 360.0f) v -= 360.0f;
    return v;
}

// The transition of a road at the junction: backwards when it is listed
// arriving at the junction against its stored direction.
JunctionTransition transitionInto(RouteGraphView& graph, const NodeEdge& arriving, const NodeEdge& edge,
                                  const os::Point& junction) {
    JunctionTransition t;
    t.arriving = arriving;
    t.element = edge.elementId;
    // Both tests must hold before the far end is fromNode. The reversed flag later keeps a leaving
    // road out of the candidates and stops transitionTurn from walking into the following element.
    if (graph.nodePosition(edge.toNode) == junction && edge.againstStoredDirection()) {
        t.farNode = edge.fromNode;
        t.reversed = true;
    } else {
        t.farNode = edge.toNode;
    }
    return t;
}

// Halves go up and not away from zero: 2.5 gives 3 and -2.5 gives -2.
std::int32_t roundToDegree(float angle) {
    return static_cast<std::int32_t>(std::floor(static_cast<double>(angle) + 0.5));
}

}  // namespace

// A point already held keeps its old value; the value passed in is stored only for a new point.
std::int32_t* PointHashMap::assign(const os::Point& point, std::int32_t value) {
    if (std::int32_t* found = map_.find(keyOf(point))) return found;
    return map_.insert(keyOf(point), value);
}

// The numbers matter only in comparison. Classes 8, 9 and 11 share one rank, so none of them
// outranks another, and a class with rank 0 cannot dominate any branch because classifyTurn also
// rejects equals.
std::int32_t roadClassPriority(std::uint32_t roadClass) {
    switch (roadClass) {
    case 1:
        return 17;
    case 2:
        return 16;
    case 3:
        return 15;
    case 12:
        return 14;
    case 4:
        return 13;
    case 67:
        return 12;
    case 5:
        return 11;
    case 8:
    case 9:
    case 11:
        return 10;
    case 6:
        return 9;
    case 0:
        return 8;
    case 73:
        return 7;
    case 7:
        return 6;
    case 66:
        return 5;
    case 10:
        return 4;
    case 22:
        return 3;
    case 72:
        return 2;
    case 26:
    case 27:
        return 1;
    default:
        return 0;
    }
}

// One fold is enough while a - b lies in [-540, 540). A heading of 10 against 350 gives -340 and
// then 20, a slight right; exactly 180 becomes -180.
float normalizeTurn(float a, float b) {
    float d = a - b;
    if (d < -180.0f)
        d += 360.0f;
    else if (d >= 180.0f)
        d -= 360.0f;
    return d;
}

void transitionTurn(RouteGraphView& graph, const JunctionTransition& t, TurnCandidate& candidate) {
    const bool left = graph.drivesOnLeft();
    const std::int32_t junction = t.arriving.toNode;
    // The arriving road, walked back from the junction until it has a
    // direction.
    bool seeded = false;
    // The first two points walked back from the junction. Passed to start() in reverse order, they
    // give the outgoing walk the last arriving segment in driving direction.
    os::Point first{0, 0}, second{0, 0};
    float arrivingHeading = 0;
    bool forward = true;
    if (graph.transitionDirection(junction, t.arriving.fromNode, t.arriving.elementId, forward)) {
        std::unique_ptr<GeometryCursor> back =
            graph.openGeometry(t.arriving.elementId, forward, junction, t.arriving.fromNode);
        if (back) {
            candidate.arrivingClass = back->roadClass();
            candidate.arrivingName = back->name();
            os::geo::TurnAccumulator walk(10.0f, left, false);
            std::int32_t taken = 0;
            os::Point p;
            while (back->nextPoint(p)) {
                if (taken == 0) first = p;
                if (taken == 1) second = p;
                ++taken;
                if (!walk.addPoint(p)) break;
            }
            // A direction needs two points; with fewer, the outgoing walk starts without an
            // arriving segment or reference heading.
            seeded = taken >= 2;
            arrivingHeading = oppositeAbove180(walk.finalHeading());
        }
    }

    if (!graph.transitionDirection(junction, t.farNode, t.element, forward)) {
        candidate.angle = 0;
        return;
    }
    std::unique_ptr<GeometryCursor> out = graph.openGeometry(t.element, forward, junction, t.farNode);
    if (!out) {
        candidate.angle = 0;
        return;
    }
    candidate.leavingClass = out->roadClass();
    candidate.leavingName = out->name();
    const std::uint32_t a = candidate.arrivingClass;
    const std::uint32_t l = candidate.leavingClass;
    // Needs arrivingClass filled in above. Link 8 into class 1 and class 5 into link 9 get the
    // long walk, but link 8 into link 9 the short one.
    const bool longWalk = (isLinkClass(a) && (l == 1 || l == 4)) || (!isLinkClass(a) && isLongWalkClass(l));
    os::geo::TurnAccumulator walk(longWalk ? 100.0f : 40.0f, left, false);
    if (seeded) {
        walk.start(second, first);
        walk.referenceOverride = arrivingHeading;
        walk.hasReferenceOverride = true;
    }
    os::Point p;
    bool wantsMore = true;
    while (wantsMore && out->nextPoint(p)) {
        candidate.points.pushBack(p);
        wantsMore = walk.addPoint(p);
    }
    // Taken only when the points ran out before the walk had enough, and not for a road listed
    // towards the junction.
    if (wantsMore && !t.reversed)
        extendWalkIntoNext(*out, candidate.leavingClass, candidate.leavingName, walk, &candidate);
    candidate.angle = walk.result();
}

// Measures each branch, sorts by angle, picks a straight branch and numbers the rest from the
// outside in; side and ordinal then follow from the route's position. The sort must come first,
// because the numbering relies on the order and best points into the vector.
bool classifyTurn(RouteGraphView& graph, std::int32_t arrivingFrom, std::int32_t junctionNode,
                  std::int32_t leavingFar, const NodeEdge& arriving, const NodeEdge& leaving,
                  const os::Vector<NodeEdge>& leavingEdges, const os::Vector<NodeEdge>& arrivingEdges,
                  std::int32_t routeIndex, std::uint8_t& side, std::uint8_t& ordinal, float& turnAngle,
                  os::Vector<OtherRoad>& otherRoads) {
    if (arrivingFrom == junctionNode || leavingFar == junctionNode) return false;
    const os::Point junction = graph.nodePosition(junctionNode);

    // The route's own way out.
    std::vector<TurnCandidate> candidates;
    {
        TurnCandidate route;
        JunctionTransition t;
        t.arriving = arriving;
        t.element = leaving.elementId;
        t.farNode = leavingFar;
        transitionTurn(graph, t, route);
        route.isRoute = true;
        candidates.push_back(std::move(route));
    }
    // Copied now because the sort below may move the route away from index 0.
    const float T = candidates[0].angle;
    turnAngle = T;

    for (std::uint32_t i = 0; i < leavingEdges.size(); ++i) {
        if (static_cast<std::int32_t>(i) == routeIndex) continue;
        const NodeEdge& e = leavingEdges[i];
        const JunctionTransition t = transitionInto(graph, arriving, e, junction);
        TurnCandidate c;
        transitionTurn(graph, t, c);
        // Recorded before the filter, so reversed and very sharp roads still appear among the
        // other roads though they are no candidates.
        otherRoads.pushBack(OtherRoad{roundToDegree(c.angle), e.key});
        if (t.reversed || std::fabs(c.angle) >= kNoCandidateTurn) continue;
        candidates.push_back(std::move(c));
    }
    const os::Point arrivingStart = graph.nodePosition(arrivingFrom);
    for (const NodeEdge& e : arrivingEdges) {
        if (graph.nodePosition(e.toNode) == junction && graph.nodePosition(e.fromNode) == arrivingStart)
            continue;
        // A two-way road is listed arriving too: the route's own road is no
        // other road of the junction's picture.
        if (e.elementId == leaving.elementId) continue;
        TurnCandidate c;
        transitionTurn(graph, transitionInto(graph, arriving, e, junction), c);
        otherRoads.pushBack(OtherRoad{roundToDegree(c.angle), e.key});
    }

    // Leftmost comes first. The sort is stable and the route was added first, so it precedes a
    // branch with an equal angle.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TurnCandidate& a, const TurnCandidate& b) { return a.angle < b.angle; });

    // The straight branch: clearly the least turn under 45 degrees.
    TurnCandidate* best = nullptr;
    // Stays 180 while no second branch is under 45 degrees, so a lone one passes the margin.
    // Angles 5 and -12 differ by 7 in size and give no straight branch; 5 and -20 do; 40 and 46
    // also do, as 46 is not compared.
    float second = 180.0f;
    for (TurnCandidate& c : candidates) {
        const float a = std::fabs(c.angle);
        if (a >= kStraightLimit) continue;
        if (best == nullptr || a < std::fabs(best->angle)) {
            if (best != nullptr) second = std::fabs(best->angle);
            best = &c;
        } else if (a < second) {
            second = a;
        }
    }
    bool anyStraight = false;
    if (best != nullptr && second - std::fabs(best->angle) >= kStraightMargin) {
        best->isStraight = true;
        best->position = 0;
        anyStraight = true;
    }

    std::int32_t h = 0;
    // Angles -80, -30, 5 and 60 with 5 as the straight branch get -1, -2, 0 and 1. Without a
    // straight branch, an angle of exactly 0 counts as left, so no other branch is left at 0.
    for (TurnCandidate& c : candidates) {
        if (c.isStraight || c.angle > 0) break;
        c.position = -(++h);
    }
    std::int32_t l = 0;
    for (std::size_t i = candidates.size(); i-- > 0;) {
        TurnCandidate& c = candidates[i];
        if (c.isStraight || c.angle <= 0) break;
        c.position = ++l;
    }

    const TurnCandidate* r = nullptr;
    for (const TurnCandidate& c : candidates)
        if (c.isRoute) r = &c;
    if (r == nullptr) return false;
    const bool nameChange = !(r->arrivingName == r->leavingName);
    const bool sharp = std::fabs(static_cast<double>(T)) >= kSharpTurn;

    if (candidates.size() == 1) {
        if (!nameChange || !sharp) {
            side = ManeuverInfo::kNoSide;
            ordinal = 0;
            return true;
        }
    } else if (!sharp && r->arrivingClass == r->leavingClass) {
        // Staying on the class with the strictly highest rank needs no side. Class 4 passing
        // classes 5 and 6 (13 against 11 and 9) ends here; a second class 4 branch makes it go on.
        const std::int32_t keep = roadClassPriority(r->leavingClass);
        bool dominant = true;
        for (const TurnCandidate& c : candidates)
            if (!c.isRoute && roadClassPriority(c.leavingClass) >= keep) dominant = false;
        if (dominant) {
            side = ManeuverInfo::kNoSide;
            ordinal = 0;
            return true;
        }
    }

    // A fork with both branches to the left is told apart by relative side. At -38 and -31 degrees
    // neither is straight, the first is left and the second is right although it bends left.
    if (h == 2 && l == 0 && !anyStraight) {
        ordinal = 0;
        side = r->position == -1 ? ManeuverInfo::kLeft : ManeuverInfo::kRight;
        return true;
    }
    if (l == 2 && h == 0 && !anyStraight) {
        ordinal = 0;
        side = r->position == 1 ? ManeuverInfo::kRight : ManeuverInfo::kLeft;
        return true;
    }
    const bool veryStrong = std::fabs(T) >= kNoCandidateTurn;
    if (r->position < 0) {
        side = ManeuverInfo::kLeft;
        // A count is of use only with several branches on the side. With -90 and -50 on the left,
        // a route at -50 gets ordinal 2.
        ordinal = static_cast<std::uint8_t>(h == 1 || veryStrong ? 0 : -r->position);
        return true;
    }
    if (r->position > 0) {
        side = ManeuverInfo::kRight;
        ordinal = static_cast<std::uint8_t>(l == 1 || veryStrong ? 0 : r->position);
        return true;
    }
    side = ManeuverInfo::kNoSide;
    ordinal = 0;
    // Branches must lie on exactly one side. If class 4 goes off to the right while the route runs
    // straight into class 5, the route is named left.
    if (r->isStraight && r->arrivingClass != r->leavingClass && ((h > 0) != (l > 0))) {
        bool continued = false;
        for (const TurnCandidate& c : candidates)
            if (!c.isRoute && c.leavingClass == r->arrivingClass) continued = true;
        // The road itself goes on to one side: name the route's side as the
        // one away from it.
        if (continued) side = l > 0 ? ManeuverInfo::kLeft : ManeuverInfo::kRight;
    }
    return true;
}

// Walks the ring, finds the entry heading, reads the route on to its exit and then numbers the
// exits. Every false return comes before the last loop, so angle, otherRoads and exitNumber are
// then untouched, though the cursor may have moved.
bool analyseRoundabout(RouteGraphView& graph, std::int32_t arrivingNode, std::int32_t ringNode,
                       RouteCursor& routeCursor, float& angle, os::Vector<OtherRoad>& otherRoads,
                       std::uint8_t& exitNumber) {
    const std::int32_t maxEdges = std::min(graph.maxNodeEdges(), RouteGraphView::kMaxNodeEdges);
    NodeEdge buffer[RouteGraphView::kMaxNodeEdges];
    std::vector<NodeEdge> ring;
    std::vector<RingExit> exits;
    std::uint32_t ringLength = 0;
    const os::Point startPosition = graph.nodePosition(ringNode);
    std::int32_t node = ringNode;
    do {
        const std::int32_t n = std::min(graph.nodeEdges(node, buffer), maxEdges);
        const NodeEdge* next = nullptr;
        std::vector<NodeEdge> here;
        for (std::int32_t i = 0; i < n; ++i) {
            ElementInfo info;
            if (!graph.elementInfo(buffer[i].key, true, info)) continue;
            if (info.roadClass == kRingClass) {
                // Two ways round: not a ring the exits can be counted on.
                if (next != nullptr) return false;
                next = &buffer[i];
            } else {
                here.push_back(buffer[i]);
            }
        }
        if (next == nullptr) return false;
        // Done before the ring edge's length is added, so each exit holds the length up to its own
        // node.
        for (const NodeEdge& e : here) exits.push_back(RingExit{e, ringLength});
        ringLength += next->length();
        // next points into buffer, which the following nodeEdges call overwrites, so the edge is
        // copied here.
        ring.push_back(*next);
        // Ends the walk on a ring that never comes back to its start position.
        if (ring.size() >= kMaxRingItems || exits.size() >= kMaxRingItems) return false;
        node = next->toNode;
    } while (!(graph.nodePosition(node) == startPosition));

    // The entry heading.
    float entry = 0;
    {
        const std::int32_t n = std::min(graph.nodeEdges(arrivingNode, buffer), maxEdges);
        const NodeEdge* in = nullptr;
        for (std::int32_t i = 0; i < n && in == nullptr; ++i)
            if (buffer[i].toNode == ringNode) in = &buffer[i];
        if (in == nullptr) return false;
        const NodeEdge arriving = *in;
        if (!roundaboutExitDirection(graph, exits, ring, arriving, true, entry))
            entry = elementHeading(graph, arriving, false);
    }

    // Where the route leaves the ring.
    std::int32_t exitKey = -1;
    os::Point exitPosition{0, 0};
    // Skips the ring elements still ahead on the route; the first element of another class is the
    // exit. A route ending on the ring gives false.
    for (;;) {
        NodeEdge element;
        if (!routeCursor.next(element)) return false;
        ElementInfo info;
        if (!graph.elementInfo(element.key, true, info)) return false;
        if (info.roadClass == kRingClass) continue;
        exitKey = element.key;
        exitPosition = os::Point{info.junction.x, info.junction.y};
        break;
    }

    const float s = graph.drivesOnLeft() ? -1.0f : 1.0f;
    // This start makes w below 0 for the first exit on either driving side. The sweep 180 - s *
    // angle grows in driving order: with right-hand traffic 90, 0 and -90 become 90, 180 and 270.
    float previous = 180.0f * s;
    PointHashMap seen(16);
    std::int32_t number = 1;
    for (std::size_t i = 0; i < exits.size(); ++i) {
        const NodeEdge& e = exits[i].edge;
        const os::Point far = graph.nodePosition(e.toNode);
        // Together with the increment at the end, an exit to a place already met adds nothing to
        // the count: exits to P, P and Q in a row get 1, 1 and 2.
        if (seen.find(far) != nullptr)
            --number;
        else
            seen.assign(far, number);
        if (e.key == exitKey) exitNumber = static_cast<std::uint8_t>(number);
        float heading = 0;
        if (!roundaboutExitDirection(graph, exits, ring, e, false, heading) &&
            !roundaboutExitHeading(graph, e, heading))
            heading = elementHeading(graph, e, false);
        float a = normalizeTurn(heading, entry);
        if (e.fromNode == ringNode && e.toNode == arrivingNode) {
            // The road the route came in on.
            a = 180.0f;
            --number;
        } else {
            // An exit must lie at least 4 degrees past the previous one and no earlier than its
            // share of the ring's length. With right-hand traffic, an exit at 100 of 400 units
            // after a start at 0 has lo 90 and hi 270; a measured 120 degrees sweeps only 60, so
            // the angle becomes 90.
            float w = intoTurn(180.0f - s * previous);
            const float share = ringLength > 0 ? static_cast<float>(exits[i].ringLength) * 360.0f /
                                                     static_cast<float>(ringLength)
                                               : 0;
            const float lo = std::max(share, w + 4.0f);
            const float hi = std::min(lo + 180.0f, 360.0f);
            const float v = intoTurn(180.0f - s * a);
            if (v < lo || v > hi) {
                const bool last = i + 1 == exits.size();
                // A last exit may sweep past the full circle and appear small again: lo 300 with v
                // 20 becomes 180, straight back, instead of -120.
                a = lo >= 271.0f && v <= 89.0f && last ? 180.0f : (180.0f - lo) * s;
            }
        }
        if (e.key == exitKey)
            angle = a;
        else
            otherRoads.pushBack(OtherRoad{static_cast<std::int32_t>(a), e.key});
        ++number;
        // The corrected angle is carried on, so one odd heading cannot put later exits out of
        // order.
        previous = a;
    }
    return true;
}

bool describeManeuver(RouteGraphView& graph, std::int32_t arrivingKey, std::int32_t leavingKey,
                      RouteCursor& routeCursor, ManeuverInfo& info) {
    ElementInfo leaving;
    ElementInfo arriving;
    const bool hasLeaving = graph.elementInfo(leavingKey, true, leaving);
    const bool hasArriving = graph.elementInfo(arrivingKey, false, arriving);
    if (!hasLeaving && !hasArriving) return true;

    info.junction = hasLeaving ? leaving.junction : arriving.junction;
    // A missing element keeps class 0, so a route starting on a ring counts as entering it and one
    // ending there as leaving it.
    const std::uint16_t a = arriving.roadClass;
    const std::uint16_t l = leaving.roadClass;
    info.leavingIsLink = isLinkClass(l);
    info.leavingIsClass67 = l == 67;
    info.entersRoundabout = l == kRingClass && a != kRingClass;
    info.inRoundabout = l == kRingClass && a == kRingClass;
    info.leavesRoundabout = a == kRingClass && l != kRingClass;

    const std::int32_t junctionNode = hasArriving ? arriving.edge.toNode : leaving.edge.fromNode;
    const os::Point junction{info.junction.x, info.junction.y};
    const os::Point arrivingStart = graph.nodePosition(arriving.edge.fromNode);
    const os::Point leavingFar = graph.nodePosition(leaving.edge.toNode);
    os::Vector<NodeEdge> leavingEdges;
    os::Vector<NodeEdge> arrivingEdges;
    graph.edgesAtNode(junctionNode, leavingEdges, arrivingEdges, leaving.edge.elementId);
    std::int32_t routeIndex = -1;
    for (std::uint32_t i = 0; i < leavingEdges.size(); ++i) {
        const NodeEdge& e = leavingEdges[i];
        if (e.key == arrivingKey) continue;
        const os::Point from = graph.nodePosition(e.fromNode);
        const os::Point to = graph.nodePosition(e.toNode);
        // A road joining the junction to the arriving start, in either direction, leads back and
        // is no alternative.
        if ((from == arrivingStart && to == junction) || (from == junction && to == arrivingStart)) continue;
        if (from == junction && to == leavingFar && routeIndex < 0) {
            info.exitKey = e.key;
            // A speed byte of 19 splits into class 3, which is 60 km/h, and subclass 2.
            info.speed = kSpeedOfClass[e.speed & 7];
            info.speedSubclass = static_cast<std::uint8_t>((e.speed >> 3) & 7);
            routeIndex = static_cast<std::int32_t>(i);
        } else {
            info.hasAlternatives = true;
        }
    }

    os::Vector<OtherRoad> others;
    float turn = 0;
    if (info.entersRoundabout) {
        // The result is not tested: on failure turn stays 0, others stays empty and the exit
        // number keeps its value.
        analyseRoundabout(graph, arriving.edge.fromNode, junctionNode, routeCursor, turn, others,
                          info.roundaboutExit);
        info.side = ManeuverInfo::kNoSide;
        info.ordinal = 0;
        info.classified = false;
    } else {
        // Set beforehand because classifyTurn leaves side alone when it returns false.
        info.side = ManeuverInfo::kNoSide;
        info.classified = classifyTurn(graph, arriving.edge.fromNode, junctionNode, leaving.edge.toNode,
                                       arriving.edge, leaving.edge, leavingEdges, arrivingEdges, routeIndex,
                                       info.side, info.ordinal, turn, others);
    }

    info.name = leaving.name;
    info.secondName = leaving.secondName;
    info.nameChanges = os::String::compareLocale(arriving.name, leaving.name) != 0;
    info.turnAngle = static_cast<std::int32_t>(turn);
    info.transitionCode = graph.transitionCode(arrivingKey, leavingKey);
    info.hasTransitionText = graph.transitionText(arrivingKey, leavingKey, info.transitionText);
    info.hasTransitionExtra = graph.transitionExtra(arrivingKey, leavingKey, info.transitionExtra);

    std::uint32_t packed = 0xFFFFFFFFu;
    std::int32_t stored = 0;
    std::int32_t values[4] = {};
    for (const OtherRoad& road : others) {
        if (stored == 4) break;
        // The remainder keeps its sign, so -90 becomes 270 and is stored as 135. Halves reach 179
        // at most and cannot be mistaken for the empty byte 255.
        std::int32_t v = road.angle % 360;
        if (v < 0) v += 360;
        v /= 2;
        // A road straight back is no other road.
        if (v == 90) continue;
        // Compared after halving, so 44 and 45 degrees both give 22 and take one place.
        if (std::find(values, values + stored, v) != values + stored) continue;
        values[stored] = v;
        // Only this road's byte is replaced. Angles 45 and -90 give 22 and 135, packed as
        // 0xFFFF8716.
        packed = (packed & ~(0xFFu << (8 * stored))) | (static_cast<std::uint32_t>(v) << (8 * stored));
        ++stored;
    }
    info.otherRoads = packed;
    return true;
}

}  // namespace routing
