// A road graph held in memory for the tests that need what the written
// maps do not carry: zone elements, shortcuts, turn tables given as a
// function, a range read that stops early.  Elements are kept ordered by
// start node, so a node's elements are consecutive.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "routing/search/RoadGraphSource.h"
#include "routing/testing/ReferenceSearch.h"

namespace routing::testing {

struct FakeElement {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    std::uint32_t cost = 1;
    std::uint32_t length = 1;
    bool along = true;
    bool against = true;
    std::uint8_t startClass = 0;
    std::uint8_t endClass = 0;
    bool zone = false;
    bool shortcut = false;
    bool closed = false;
    // Conditional attributes: the static-jam check applies.
    bool conditional = false;
};

class FakeRoadGraph final : public RoadGraphSource {
public:
    using Turn = std::function<std::uint32_t(std::uint32_t node, std::uint32_t from, std::uint32_t to)>;

    // Sorts the elements by start node (stable); elementAt gives their new
    // order.  positions: one per node.
    FakeRoadGraph(std::vector<os::Point> positions, std::vector<FakeElement> elements, Turn turn = {},
                  bool zoneSwitch = false);

    const FakeElement& elementAt(std::uint32_t i) const { return elements_[i]; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(elements_.size()); }
    // The same graph for the reference search (shortcuts marked).
    ReferenceGraph reference() const;
    // A range read of a node gives at most this many elements.
    void limitRangeReads(std::uint32_t limit) { rangeLimit_ = limit; }
    std::uint32_t nodeReads() const { return nodeReads_; }

    std::uint32_t nodeCount() override { return static_cast<std::uint32_t>(positions_.size()); }
    std::uint32_t elementCount() override { return size(); }
    void readNode(std::uint32_t id, GraphNode& out) override;
    void element(std::uint32_t index, GraphElement& out) override;
    void readElementRange(std::uint32_t first, std::uint32_t end, ElementRange& state) override;
    bool nextInRange(ElementRange& state, GraphElement& out) override;
    void incomingElements(const GraphNode& node, std::vector<GraphElement>& out) override;
    void forEachElement(const GraphNode& node, ElementVisitor& visitor) override;
    std::uint32_t startNode(const GraphElement& element) override { return element.startNode; }
    std::uint32_t maneuverTable(std::uint32_t junction, std::uint32_t arrivalClass, std::uint32_t direction,
                                std::vector<ManeuverEntry>& out) override;
    ManeuverEntry turnEntry(std::uint32_t junction, std::uint32_t fromClass, std::uint32_t toClass) override;
    os::Point nodePosition(std::uint32_t node) override { return positions_[node]; }
    bool zoneSwitch() override { return zoneSwitch_; }
    void readShape(const GraphElement& element, std::vector<os::Point3>& out) override;
    void relatedElements(std::uint32_t element, std::vector<std::uint32_t>& out) override {
        out.push_back(element);
    }
    RoutingGraphParams routingParams() override { return params_; }
    bool relatedKeys(std::uint32_t key, std::vector<std::uint32_t>& out) override;
    bool splitShortcut(std::uint32_t key, std::uint32_t& first, std::uint32_t& second) override;

    void setRoutingParams(const RoutingGraphParams& params) { params_ = params; }
    // What relatedKeys answers for each key; none by default.
    void setRelatedKeys(std::function<std::vector<std::uint32_t>(std::uint32_t key)> related) {
        related_ = std::move(related);
    }
    // The parts of a shortcut, given for the key that travels it along;
    // the key against it gives the parts reversed, last first.
    void setShortcutParts(std::uint32_t element, std::uint32_t firstKey, std::uint32_t secondKey);

private:
    std::uint32_t turn(std::uint32_t node, std::uint32_t from, std::uint32_t to) const {
        return turn_ && from != 0 && to != 0 ? turn_(node, from, to) : 0;
    }

    std::vector<os::Point> positions_;
    std::vector<FakeElement> elements_;
    std::vector<std::uint32_t> first_;
    std::vector<std::vector<std::uint32_t>> incoming_;
    std::uint8_t classes_ = 1;
    Turn turn_;
    bool zoneSwitch_;
    std::uint32_t rangeLimit_ = 0xFFFFFFFFu;
    std::uint32_t nodeReads_ = 0;
    RoutingGraphParams params_;
    std::function<std::vector<std::uint32_t>(std::uint32_t)> related_;
    std::vector<std::pair<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>>> shortcutParts_;
};

}  // namespace routing::testing
