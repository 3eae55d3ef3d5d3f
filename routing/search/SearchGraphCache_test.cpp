// The search graph keeps the edge lists it read for the request: a node
// expanded again gets the same list, and a new request reads the graph
// afresh (costs may have changed with the request's options).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "routing/search/SearchGraph.h"
#include "routing/testing/FakeRoadGraph.h"

namespace routing::search_graph_cache_test {
namespace {

using testing::FakeElement;
using testing::FakeRoadGraph;

// A graph whose element costs the test raises between requests.
class RaisedCosts final : public RoadGraphSource {
public:
    explicit RaisedCosts(FakeRoadGraph& inner) : inner_(inner) {}
    // Added to every cost handed out from now on; costs the search graph has already read stay as
    // they were, which is what lets the test tell a kept list from a fresh one.
    std::uint32_t raise = 0;
    std::uint32_t elementReads = 0;

    std::uint32_t nodeCount() override { return inner_.nodeCount(); }
    std::uint32_t elementCount() override { return inner_.elementCount(); }
    void readNode(std::uint32_t id, GraphNode& out) override { inner_.readNode(id, out); }
    void element(std::uint32_t index, GraphElement& out) override {
        inner_.element(index, out);
        raised(out);
    }
    void readElementRange(std::uint32_t first, std::uint32_t end, ElementRange& state) override {
        inner_.readElementRange(first, end, state);
    }
    bool nextInRange(ElementRange& state, GraphElement& out) override {
        if (!inner_.nextInRange(state, out)) return false;
        raised(out);
        return true;
    }
    void incomingElements(const GraphNode& node, std::vector<GraphElement>& out) override {
        // The list may already hold elements from earlier calls. Starting at the old size raises
        // only the appended ones, so none is raised twice.
        const std::size_t first = out.size();
        inner_.incomingElements(node, out);
        for (std::size_t i = first; i < out.size(); ++i) raised(out[i]);
    }
    void forEachElement(const GraphNode& node, ElementVisitor& visitor) override {
        // The visitor receives const elements, so this adapter raises a copy and passes that on.
        // It lives on the stack and holds references, which is enough because it is used only
        // within the call below.
        struct Raising final : ElementVisitor {
            Raising(RaisedCosts& g, ElementVisitor& v) : graph(g), inner(v) {}
            void count(std::uint32_t word) override { inner.count(word); }
            void visit(const GraphElement& element) override {
                GraphElement e = element;
                graph.raised(e);
                inner.visit(e);
            }
            RaisedCosts& graph;
            ElementVisitor& inner;
        } raising(*this, visitor);
        inner_.forEachElement(node, raising);
    }
    std::uint32_t startNode(const GraphElement& element) override { return inner_.startNode(element); }
    std::uint32_t maneuverTable(std::uint32_t junction, std::uint32_t arrivalClass, std::uint32_t direction,
                                std::vector<ManeuverEntry>& out) override {
        return inner_.maneuverTable(junction, arrivalClass, direction, out);
    }
    ManeuverEntry turnEntry(std::uint32_t junction, std::uint32_t fromClass, std::uint32_t toClass) override {
        return inner_.turnEntry(junction, fromClass, toClass);
    }
    os::Point nodePosition(std::uint32_t node) override { return inner_.nodePosition(node); }
    bool zoneSwitch() override { return false; }
    void readShape(const GraphElement& element, std::vector<os::Point3>& out) override {
        inner_.readShape(element, out);
    }
    void relatedElements(std::uint32_t element, std::vector<std::uint32_t>& out) override {
        inner_.relatedElements(element, out);
    }

private:
    // All four ways of reading an element, by index, by range, as incoming and by visitor, pass
    // through here, so an unchanged count means that no element was read by any of them.
    void raised(GraphElement& e) {
        ++elementReads;
        e.cost += raise;
    }
    FakeRoadGraph& inner_;
};

TEST(SearchGraphCacheTest, EdgeListsAreReadOnceARequestAndAfreshForTheNext) {
    // Node 1 starts the element of cost 20 and ends the one of cost 10.
    FakeRoadGraph fake({{0, 0}, {100, 0}, {200, 0}}, {{0, 1, 10, 1}, {1, 2, 20, 1}, {2, 0, 30, 1}});
    RaisedCosts costs(fake);
    SearchGraph graph(costs);
    for (const std::uint32_t mode : {0u, 1u}) {
        // Drops the lists that the previous mode left, so that each mode starts with a real read.
        graph.clearNodeCache();
        costs.raise = 0;
        std::vector<SearchEdge> first;
        graph.adjacentEdges(0, 1, mode, first);
        ASSERT_FALSE(first.empty());
        // The counter is never reset between modes, so the check compares against this snapshot
        // and not against a fixed number.
        const std::uint32_t reads = costs.elementReads;
        // Within the request: the same list, without reading the graph.
        costs.raise = 5;
        // The list starts with one default edge: a call that appended instead of replacing would
        // return one edge too many and fail the size check.
        std::vector<SearchEdge> again = {SearchEdge{}};
        // Asks in direction 1 after the first call used 0, so the kept list must serve both
        // directions.
        graph.adjacentEdges(1, 1, mode, again);
        EXPECT_EQ(costs.elementReads, reads) << mode;
        ASSERT_EQ(again.size(), first.size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            EXPECT_EQ(again[i].element, first[i].element);
            EXPECT_EQ(again[i].cost, first[i].cost);
            EXPECT_EQ(again[i].targetWord, first[i].targetWord);
        }
        // The next request reads the raised costs.
        graph.clearNodeCache();
        std::vector<SearchEdge> next;
        graph.adjacentEdges(0, 1, mode, next);
        ASSERT_EQ(next.size(), first.size());
        // The raise of 5 shows up exactly once in each edge, as in 20 becoming 25 for the element
        // that node 1 starts.
        for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(next[i].cost, first[i].cost + 5) << mode;
    }
}

}  // namespace
}  // namespace routing::search_graph_cache_test
