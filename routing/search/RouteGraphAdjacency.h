// The adjacency the alternatives search walks over the route-building
// graph: a node's element items with the open flags of those that a
// restriction closes for the search direction cleared.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"

namespace routing {

class ClosureSource;

struct RouteBuildItem {
    static constexpr std::uint32_t kOpenAlong = 1u << 1;
    static constexpr std::uint32_t kOpenAgainst = 1u << 2;
    // A restricted road: a path may use such roads only before its first
    // unrestricted one, counted from its own end.
    static constexpr std::uint32_t kRestricted = 1u << 3;
    // The item runs against the element's stored direction.
    static constexpr std::uint32_t kReversed = 1u << 4;
    static constexpr std::uint32_t kExempt = 0x20;
    static constexpr std::uint32_t kDepartureShift = 6;
    static constexpr std::uint32_t kArrivalShift = 10;

    std::uint32_t element = 0;
    // Open flags, kRestricted, kReversed, kExempt; bits 6-9 the turn class
    // at the node the item leaves, bits 10-13 the class at its far node.
    std::uint32_t flags = 0;
    // Low 4 bits: the road class.
    std::uint8_t classByte = 0;
    std::uint32_t restrictions[2] = {0, 0};
    // Sixteenths of a second; -1 closed.
    std::uint32_t weight = 0xFFFFFFFFu;
    std::uint32_t target = 0;

    std::uint32_t departureClass() const { return (flags >> kDepartureShift) & 0xFu; }
    std::uint32_t arrivalClass() const { return (flags >> kArrivalShift) & 0xFu; }
};

// An element as travelled in one direction.
struct RouteBuildElement {
    std::uint32_t element = 0;
    std::uint32_t weight = 0xFFFFFFFFu;
    // The node travel leaves and the node it reaches, with the turn classes
    // there.
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    std::uint8_t fromClass = 0;
    std::uint8_t toClass = 0;
    // Open in the direction asked for.
    bool open = false;
};

// A record above the graph's elements, or a shortcut, standing for a chain
// of elements from its start to endNode.
struct RouteBuildChain {
    std::vector<std::uint32_t> elements;
    std::uint32_t endNode = 0;
};

// The route-building view of a routing graph: what the adjacency and the
// alternatives search need of it.
class RouteBuildGraph {
public:
    virtual ~RouteBuildGraph() = default;
    virtual std::uint32_t version() = 0;
    // Ids at or above it are records of the view's own.
    virtual std::uint32_t elementCount() = 0;
    // The node's element items: the newer query serves versions above 28.
    virtual void edgesOfNode(std::uint32_t node, std::vector<RouteBuildItem>& out) = 0;
    virtual void edgesOfNodeOlder(std::uint32_t node, std::vector<RouteBuildItem>& out) = 0;
    virtual bool restrictionAllows(std::uint32_t restriction, std::uint32_t value) = 0;
    // The two routing-parameter bytes whose signed difference (first minus
    // second) bounds the road classes the restrictions apply to.
    virtual std::uint8_t parameterByte(std::uint32_t index) = 0;
    virtual os::Point nodePosition(std::uint32_t node) = 0;
    // The turn from class fromClass into class toClass at the node, in
    // travel order; -1 forbidden, 0 when a class is 0 or the node is one of
    // the view's own.
    virtual std::uint32_t turnCost(std::uint32_t node, std::uint32_t fromClass, std::uint32_t toClass) = 0;
    // False when the view has no such element.
    virtual bool elementInfo(std::uint32_t element, bool along, RouteBuildElement& out) = 0;
    // The chain a record at or above elementCount stands for; false when it
    // stands for none (it is then a path item of its own).
    virtual bool overlay(std::uint32_t, RouteBuildChain&) { return false; }
    // The elements of a shortcut; false for any other element.
    virtual bool shortcut(std::uint32_t, RouteBuildChain&) { return false; }
    // Drops what one request added to the view.
    virtual void clearRequest() {}
};

class RouteGraphAdjacency {
public:
    // Three hours in sixteenths of a second: below it an exempt search
    // leaves every item as it is.
    static constexpr std::uint32_t kExemptWeight = 172800;

    RouteGraphAdjacency(RouteBuildGraph& graph, const os::Point& point, std::uint32_t forwardValue,
                        std::uint32_t backwardValue, bool exempt, std::uint32_t exemption);
    virtual ~RouteGraphAdjacency() = default;

    virtual void prepare();
    // The chained adjacency when one is set, else this one.
    virtual RouteGraphAdjacency* next() { return chained_ != nullptr ? chained_->next() : this; }
    virtual const std::vector<RouteBuildItem>& edgesOf(std::uint32_t direction, std::uint32_t node,
                                                       std::uint32_t labelWeight);

    void chain(RouteGraphAdjacency* other) { chained_ = other; }
    RouteBuildGraph& graph() const { return graph_; }
    // Not owned; null when none.
    void setClosureSource(ClosureSource* source) { closure_ = source; }
    ClosureSource* closureSource() const { return closure_; }

private:
    struct Expander {
        os::Point point;
        bool exempt = false;
        std::uint32_t exemption = 0;
        std::uint32_t direction = 0;
        std::uint32_t value = 0;

        void expand(RouteBuildGraph& graph, std::uint32_t node, std::uint32_t labelWeight,
                    std::vector<RouteBuildItem>& out) const;
    };

    RouteBuildGraph& graph_;
    std::vector<RouteBuildItem> buffer_;
    os::Point point_;
    std::uint32_t values_[2];
    bool exempt_;
    std::uint32_t exemption_;
    Expander expanders_[2];
    RouteGraphAdjacency* chained_ = nullptr;
    ClosureSource* closure_ = nullptr;
};

}  // namespace routing
