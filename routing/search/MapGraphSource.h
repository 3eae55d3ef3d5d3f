// The road graph of one map's graph section as the search reads it.  The
// section's records carry no zone attribute, so no element of a map is a
// zone element.
#pragma once

#include <cstdint>
#include <vector>

#include "map/sections/GraphRecords.h"
#include "routing/search/RoadGraphSource.h"

namespace map {
class MapGraphSection;
}

namespace routing {

class MapGraphSource final : public RoadGraphSource {
public:
    // Does not own section, which outlives the source.
    explicit MapGraphSource(map::MapGraphSection& section);

    std::uint32_t nodeCount() override;
    std::uint32_t elementCount() override;
    void readNode(std::uint32_t id, GraphNode& out) override;
    void element(std::uint32_t index, GraphElement& out) override;
    void readElementRange(std::uint32_t first, std::uint32_t end, ElementRange& state) override;
    bool nextInRange(ElementRange& state, GraphElement& out) override;
    void incomingElements(const GraphNode& node, std::vector<GraphElement>& out) override;
    void forEachElement(const GraphNode& node, ElementVisitor& visitor) override;
    std::uint32_t startNode(const GraphElement& element) override;
    std::uint32_t maneuverTable(std::uint32_t junction, std::uint32_t arrivalClass, std::uint32_t direction,
                                std::vector<ManeuverEntry>& out) override;
    ManeuverEntry turnEntry(std::uint32_t junction, std::uint32_t fromClass, std::uint32_t toClass) override;
    os::Point nodePosition(std::uint32_t node) override;
    bool zoneSwitch() override { return false; }
    void readShape(const GraphElement& element, std::vector<os::Point3>& out) override;
    // The element itself, then the elements the section links it with.
    void relatedElements(std::uint32_t element, std::vector<std::uint32_t>& out) override;
    // The routing map's parameter block, which the map's routing context
    // hands over; every flag clear until it does.
    RoutingGraphParams routingParams() override { return params_; }
    void setRoutingParams(const RoutingGraphParams& params) { params_ = params; }
    // The directed edges the section links with the key.
    bool relatedKeys(std::uint32_t key, std::vector<std::uint32_t>& out) override;
    bool splitShortcut(std::uint32_t key, std::uint32_t& first, std::uint32_t& second) override;

    static void convert(std::uint32_t index, const map::EdgeRecord& edge, GraphElement& out);

private:
    map::MapGraphSection& section_;
    map::NodeRecord node_;
    map::EdgeRecord edge_;
    std::vector<map::EdgeRecord> edges_;
    std::vector<os::Point3> turns_;
    std::vector<std::uint32_t> linked_;
    RoutingGraphParams params_;
};

}  // namespace routing
