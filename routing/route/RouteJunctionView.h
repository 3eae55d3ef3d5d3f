// The road graph around a junction of an engine route, as the junction
// analysis reads it: the elements at a node (a node widened by the nodes of
// neighbouring ids at the same place), their geometry, names and classes,
// and what the route's section says of passing from one element into the
// next (a maneuver type, a text, the entry into a marked zone).
//
// Shortcuts are left out: they stand for roads the view lists already, and
// would show up as forks that are not there.  The graph records no driving
// side; traffic is taken to keep right.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "map/sections/GraphRecords.h"
#include "routing/junction/JunctionManeuver.h"

namespace map {
class MapGraphSection;
}  // namespace map

namespace routing {

class RouteSection;

class RouteJunctionView final : public RouteGraphView {
public:
    // Transition attribute of a maneuver type the map gives.
    static constexpr std::uint16_t kManeuverTypeKey = 24576;
    // Attribute kind of a marked zone.
    static constexpr std::uint32_t kZoneKind = 9;

    // profile: the attribute variant the route reads.
    RouteJunctionView(map::MapGraphSection& graph, RouteSection& section, std::uint32_t profile);

    bool drivesOnLeft() const override { return false; }
    std::unique_ptr<GeometryCursor> openGeometry(std::int32_t element, bool forward, std::int32_t fromNode,
                                                 std::int32_t toNode) override;
    void edgesAtNode(std::int32_t node, os::Vector<NodeEdge>& leaving, os::Vector<NodeEdge>& arriving,
                     std::int32_t element) override;
    std::int32_t nodeEdges(std::int32_t node, NodeEdge* buffer) override;
    os::Point nodePosition(std::int32_t node) override;
    bool transitionDirection(std::int32_t fromNode, std::int32_t toNode, std::int32_t element,
                             bool& forward) override;
    bool elementInfo(std::int32_t key, bool start, ElementInfo& info) override;
    std::int32_t transitionCode(std::int32_t arrivingKey, std::int32_t leavingKey) override;
    bool transitionText(std::int32_t arrivingKey, std::int32_t leavingKey, os::String& text) override;
    // The entry into a marked zone: the arriving element has no zone
    // attribute and the leaving one has; extra's value is the zone's.
    bool transitionExtra(std::int32_t arrivingKey, std::int32_t leavingKey, TransitionExtra& extra) override;

    // The record of an element in the travel direction the key gives.
    static NodeEdge nodeEdgeOf(const map::EdgeRecord& edge, bool against);
    // The road kind the analysis calls the road class.
    static std::uint16_t roadClassOf(const map::EdgeRecord& edge);

private:
    bool readEdge(std::int32_t id, map::EdgeRecord& out);
    bool isNode(std::int32_t node) const;
    // The travel-direction records of the elements at one node.
    void elementsAt(std::int32_t node, std::vector<NodeEdge>& leaving, std::vector<NodeEdge>& arriving);
    bool zoneValue(std::int32_t key, std::uint32_t& value);

    map::MapGraphSection& graph_;
    RouteSection& section_;
    std::uint32_t profile_;
};

}  // namespace routing
