// What the search reads of one map's road graph: node and element records,
// the elements of a node, turn tables, positions and polylines.  The map's
// graph section answers through MapGraphSource; the routing graph file of a
// whole atlas will answer through its own implementation.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"

namespace routing {

struct GraphNode {
    std::uint32_t id = 0;
    std::uint32_t firstElement = 0;
    // Bits 0-11 the number of elements that start here, bit 16 a flag the
    // search's node record keeps.
    std::uint32_t countWord = 0;
    // Low 20 bits: the key of the node's turn table.
    std::uint32_t junction = 0;
    // The range of the elements that end here, where the source keeps one.
    std::uint32_t firstIncoming = 0;
    std::uint32_t incomingEnd = 0;

    std::uint32_t elementCount() const { return countWord & 0xFFFu; }
};

struct GraphElement {
    static constexpr std::uint32_t kLengthMask = 0x3FFFFFFu;
    static constexpr std::uint32_t kAlong = 1u << 26;
    static constexpr std::uint32_t kAgainst = 1u << 27;
    // A shortcut standing for two other elements: searched only in
    // adjacency mode 1.
    static constexpr std::uint32_t kModeOneOnly = 1u << 28;
    static constexpr std::uint32_t kCopiedFlag = 1u << 30;
    static constexpr std::uint32_t kConditional = 1u << 31;
    static constexpr std::uint32_t kZoneAttribute = 1u << 6;

    std::uint32_t index = 0;
    // Sixteenths of a second.
    std::uint32_t cost = 0;
    bool closed = false;
    std::uint32_t startNode = 0;
    std::uint32_t endNode = 0;
    std::uint32_t lengthFlags = 0;
    std::uint32_t attribute = 0;
    // Turn table classes at the element's start and at its end.
    std::uint8_t startClass = 0;
    std::uint8_t endClass = 0;

    std::uint32_t length() const { return lengthFlags & kLengthMask; }
    bool allowsAlong() const { return (lengthFlags & kAlong) != 0; }
    bool allowsAgainst() const { return (lengthFlags & kAgainst) != 0; }
};

// Cost -1 forbids the turn.
struct ManeuverEntry {
    std::uint32_t reserved = 0;
    std::uint32_t maneuverId = 0;
    std::uint32_t cost = 0;
};

// Reading a range of elements one by one; more is 0 once nothing is left.
struct ElementRange {
    std::uint32_t next = 0;
    std::uint32_t more = 0;
    std::uint32_t end = 0;
};

class ElementVisitor {
public:
    virtual ~ElementVisitor() = default;
    virtual void count(std::uint32_t countWord) = 0;
    virtual void visit(const GraphElement& element) = 0;
};

// The routing graph's parameter block, as far as the searches read it.
struct RoutingGraphParams {
    // Restricted roads are searched (adjacency mode 4 instead of 2).
    bool restrictedRoads = false;
    // Jams and static jams are taken into account.
    bool jams = false;
    // The spatial index works in coordinates shifted right by 31 - this.
    std::uint8_t coordinatePrecision = 0;
    std::uint32_t indexWords[2] = {0, 0};
};

class RoadGraphSource {
public:
    virtual ~RoadGraphSource() = default;

    virtual std::uint32_t nodeCount() = 0;
    virtual std::uint32_t elementCount() = 0;
    virtual void readNode(std::uint32_t id, GraphNode& out) = 0;
    virtual void element(std::uint32_t index, GraphElement& out) = 0;
    virtual void readElementRange(std::uint32_t first, std::uint32_t end, ElementRange& state) = 0;
    // False (and state.more 0) when the range holds nothing more.
    virtual bool nextInRange(ElementRange& state, GraphElement& out) = 0;
    // Appends the elements that end at the node.
    virtual void incomingElements(const GraphNode& node, std::vector<GraphElement>& out) = 0;
    // The elements that start at the node, in index order.
    virtual void forEachElement(const GraphNode& node, ElementVisitor& visitor) = 0;
    virtual std::uint32_t startNode(const GraphElement& element) = 0;
    // Direction 0: the turns out of the node after arriving in class
    // arrivalClass, indexed by the leaving class; direction 1: the turns
    // into class arrivalClass, indexed by the arriving class.  Returns the
    // number of entries (0 when the node's table has no such class).
    virtual std::uint32_t maneuverTable(std::uint32_t junction, std::uint32_t arrivalClass,
                                        std::uint32_t direction, std::vector<ManeuverEntry>& out) = 0;
    virtual ManeuverEntry turnEntry(std::uint32_t junction, std::uint32_t fromClass,
                                    std::uint32_t toClass) = 0;
    virtual os::Point nodePosition(std::uint32_t node) = 0;
    // The routing parameters' zone switch.
    virtual bool zoneSwitch() = 0;
    // The element's points {x, y, third value} from its start.
    virtual void readShape(const GraphElement& element, std::vector<os::Point3>& out) = 0;
    // Appends the elements that belong with the element.
    virtual void relatedElements(std::uint32_t element, std::vector<std::uint32_t>& out) = 0;

    // A graph without a parameter block of its own has every flag clear.
    virtual RoutingGraphParams routingParams() { return RoutingGraphParams{}; }
    // Directed element keys are element x 2 + 0 along its stored direction,
    // + 1 against it.  Appends the other directed elements that a weight
    // penalty on key also concerns (the key itself is not among them);
    // false when there are none.
    virtual bool relatedKeys(std::uint32_t, std::vector<std::uint32_t>&) { return false; }
    // The two directed elements a shortcut travelled as key stands for, in
    // travel order; false for an element that is no shortcut or cannot be
    // split.
    virtual bool splitShortcut(std::uint32_t, std::uint32_t&, std::uint32_t&) { return false; }
};

}  // namespace routing
