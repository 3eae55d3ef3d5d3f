// The adjacency the alternatives search walks over the route-building
// graph: a node's element items with the open flags of those that a
// restriction closes for the search direction cleared.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"

namespace routing {

struct RouteBuildItem {
    static constexpr std::uint32_t kOpenAlong = 1u << 1;
    static constexpr std::uint32_t kOpenAgainst = 1u << 2;
    static constexpr std::uint32_t kExempt = 0x20;

    std::uint32_t element = 0;
    std::uint32_t flags = 0;
    // Low 4 bits: the road class.
    std::uint8_t classByte = 0;
    std::uint32_t restrictions[2] = {0, 0};
};

// What the adjacency needs of the route-building graph.
class RouteBuildGraph {
public:
    virtual ~RouteBuildGraph() = default;
    virtual std::uint32_t version() = 0;
    virtual std::uint32_t elementCount() = 0;
    // The node's element items: the newer query serves versions above 28.
    virtual void edgesOfNode(std::uint32_t node, std::vector<RouteBuildItem>& out) = 0;
    virtual void edgesOfNodeOlder(std::uint32_t node, std::vector<RouteBuildItem>& out) = 0;
    virtual bool restrictionAllows(std::uint32_t restriction, std::uint32_t value) = 0;
    // The two routing-parameter bytes whose signed difference (first minus
    // second) bounds the road classes the restrictions apply to.
    virtual std::uint8_t parameterByte(std::uint32_t index) = 0;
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
};

}  // namespace routing
