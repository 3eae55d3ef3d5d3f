// What the driver does where a route passes from one road element to the
// next: the turn angle, the side and which turn on that side, entering,
// staying in or leaving a roundabout and at which exit, the names and speed
// of the road taken and the directions of the other roads at the junction.
// Route builders describe each transition once through describeManeuver and
// cache the result on the later element; they reach their road graph through
// the small RouteGraphView interface declared here.
//
// Angles are single-precision degrees, positive to the right; headings are
// compass bearings as the turn accumulator gives them.  One thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/HashMap.h"
#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace routing {

// One road element at a node, as the road graph lists it.
struct NodeEdge {
    // Bits of flags.
    static constexpr std::uint32_t kAgainstStoredDirection = 0x1;
    static constexpr std::uint32_t kLowBits = 0x7FF;

    std::int32_t elementId = -1;
    std::int32_t fromNode = -1;
    std::int32_t toNode = -1;
    std::int32_t reserved = 0;
    // Bit 0: the element runs against its stored direction; bits 11 and up:
    // its length in the graph's units.
    std::uint32_t flags = 0x401;
    // Bits 0-2 the speed class, bits 3-5 its subclass.
    std::uint8_t speed = 0;
    std::uint8_t extra[3] = {};
    // The directed key; the route builder forms it as element id times 2,
    // plus 1 when the route part's direction flag is clear.
    std::int32_t key = -1;

    bool againstStoredDirection() const { return (flags & kAgainstStoredDirection) != 0; }
    std::uint32_t length() const { return flags >> 11; }
};

// The road graph's extra record of a transition (arriving key, leaving key).
struct TransitionExtra {
    std::int32_t kind = 0;
    std::int32_t value = 0;
};

// What the road graph knows of one element.
struct ElementInfo {
    std::uint16_t roadClass = 0;
    // The node between the element and its neighbour on the route: its start
    // when asked with the start flag, its end otherwise (z is 0).
    os::Point3 junction{0, 0, 0};
    os::String name;
    os::String secondName;
    NodeEdge edge;
};

// The points of one element in the direction it was opened in.
class GeometryCursor {
public:
    virtual ~GeometryCursor() = default;
    virtual os::String name() const = 0;
    virtual std::uint16_t roadClass() const = 0;
    // False at the end.
    virtual bool nextPoint(os::Point& point) = 0;
    // A cursor over the element that follows on, or null.
    virtual std::unique_ptr<GeometryCursor> continuation() = 0;
};

// The road graph as route building sees it around a junction.
class RouteGraphView {
public:
    static constexpr std::int32_t kMaxNodeEdges = 64;

    virtual ~RouteGraphView() = default;
    // The map's driving side: the sign of U-turns and of roundabout exits.
    virtual bool drivesOnLeft() const = 0;
    // The element's points from fromNode to toNode; forward is along its
    // stored direction.  Null when it cannot be opened.
    virtual std::unique_ptr<GeometryCursor> openGeometry(std::int32_t element, bool forward,
                                                         std::int32_t fromNode, std::int32_t toNode) = 0;
    // The roads leaving and arriving at the node.
    virtual void edgesAtNode(std::int32_t node, os::Vector<NodeEdge>& leaving, os::Vector<NodeEdge>& arriving,
                             std::int32_t element) = 0;
    // The roads one can take from the node, at most maxNodeEdges of them;
    // their number.
    virtual std::int32_t nodeEdges(std::int32_t node, NodeEdge* buffer) = 0;
    // (0, 0) for a missing node.
    virtual os::Point nodePosition(std::int32_t node) = 0;
    // Whether the element joins the two nodes, and whether it runs from the
    // first to the second along its stored direction.
    virtual bool transitionDirection(std::int32_t fromNode, std::int32_t toNode, std::int32_t element,
                                     bool& forward) = 0;
    // False when the key names no element.
    virtual bool elementInfo(std::int32_t key, bool start, ElementInfo& info) = 0;
    virtual std::int32_t maxNodeEdges() const { return kMaxNodeEdges; }
    virtual std::int32_t transitionCode(std::int32_t arrivingKey, std::int32_t leavingKey) = 0;
    virtual bool transitionText(std::int32_t arrivingKey, std::int32_t leavingKey, os::String& text) = 0;
    virtual bool transitionExtra(std::int32_t arrivingKey, std::int32_t leavingKey,
                                 TransitionExtra& extra) = 0;
};

// The route's elements after the leaving one.
class RouteCursor {
public:
    virtual ~RouteCursor() = default;
    // Moves to the next element and fills its record; false at the route's end.
    virtual bool next(NodeEdge& element) = 0;
};

// The description of one route transition.
struct ManeuverInfo {
    // Side.
    static constexpr std::uint8_t kLeft = 0;
    static constexpr std::uint8_t kRight = 1;
    static constexpr std::uint8_t kNoSide = 2;

    os::Point3 junction{0, 0, 0};
    std::int32_t exitKey = -1;
    os::String name;
    os::String secondName;
    os::String transitionText;
    // Whole degrees, truncated toward zero.
    std::int32_t turnAngle = 0;
    // Up to four directions of other roads, one per byte: whole degrees in
    // [0, 360) halved; 255 an empty byte.
    std::uint32_t otherRoads = 0xFFFFFFFFu;
    std::int32_t transitionCode = 0;
    bool leavingIsLink = false;
    bool leavingIsClass67 = false;
    bool entersRoundabout = false;
    bool inRoundabout = false;
    bool leavesRoundabout = false;
    // side and ordinal came from the junction's classification.
    bool classified = false;
    bool hasAlternatives = false;
    bool hasTransitionText = false;
    bool hasTransitionExtra = false;
    bool nameChanges = false;
    std::uint8_t speed = 0;
    std::uint8_t speedSubclass = 0;
    std::uint8_t side = 0;
    // Which turn on that side counted from the sharpest (1); 0 when not to be
    // announced.
    std::uint8_t ordinal = 0;
    std::uint8_t roundaboutExit = 0;
    TransitionExtra transitionExtra;
};

// One way out of a junction.
struct TurnCandidate {
    bool isRoute = false;
    bool isStraight = false;
    float angle = 0;
    std::uint16_t arrivingClass = 0;
    std::uint16_t leavingClass = 0;
    os::String arrivingName;
    os::String leavingName;
    os::Vector<os::Point> points;
    // -1, -2 ... on the left from the outermost, 1, 2 ... on the right, 0 the
    // straight one (and those between).
    std::int32_t position = 0;
};

// A road leaving or arriving at a junction with its direction (a rounded
// angle) and key.
struct OtherRoad {
    std::int32_t angle;
    std::int32_t key;
};

// A transition from the arriving element into an element towards farNode.
struct JunctionTransition {
    NodeEdge arriving;
    std::int32_t element = -1;
    std::int32_t farNode = -1;
    // The element is taken against the direction it is listed in.
    bool reversed = false;
};

// A hash map keyed by a point: bucket (x XOR y) AND mask, at least 16
// buckets, nodes from a chunked pool.
class PointHashMap {
public:
    explicit PointHashMap(std::uint32_t hint) : map_(hint) {}
    std::int32_t* find(const os::Point& point) const { return map_.find(keyOf(point)); }
    // The value slot of the point, inserted as 0 when absent; null when out
    // of memory.
    std::int32_t* assign(const os::Point& point, std::int32_t value = 0);
    std::uint32_t count() const { return map_.count(); }
    std::uint32_t bucketCount() const { return map_.bucketCount(); }

private:
    static os::PairKey keyOf(const os::Point& p) {
        return {static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y)};
    }
    os::HashMap<os::PairKey, std::int32_t> map_;
};

// The priority of a road class when branches are compared; 0 for classes
// without one.
std::int32_t roadClassPriority(std::uint32_t roadClass);
// a - b folded once into [-180, 180).
float normalizeTurn(float a, float b);

// The turn into the candidate's element; fills its classes, names and
// points.
void transitionTurn(RouteGraphView& graph, const JunctionTransition& transition, TurnCandidate& candidate);

// Side, ordinal and turn angle of the route's way out of the junction;
// false when the junction cannot be classified.
bool classifyTurn(RouteGraphView& graph, std::int32_t arrivingFrom, std::int32_t junctionNode,
                  std::int32_t leavingFar, const NodeEdge& arriving, const NodeEdge& leaving,
                  const os::Vector<NodeEdge>& leavingEdges, const os::Vector<NodeEdge>& arrivingEdges,
                  std::int32_t routeIndex, std::uint8_t& side, std::uint8_t& ordinal, float& turnAngle,
                  os::Vector<OtherRoad>& otherRoads);

// The exit number, exit angle and other roads of a roundabout entered from
// arrivingNode at ringNode; false when the ring cannot be walked.
bool analyseRoundabout(RouteGraphView& graph, std::int32_t arrivingNode, std::int32_t ringNode,
                       RouteCursor& routeCursor, float& angle, os::Vector<OtherRoad>& otherRoads,
                       std::uint8_t& exitNumber);

// Fills info for the transition from the arriving to the leaving element
// (directed keys; -1 for none).  Always true.
bool describeManeuver(RouteGraphView& graph, std::int32_t arrivingKey, std::int32_t leavingKey,
                      RouteCursor& routeCursor, ManeuverInfo& info);

}  // namespace routing
