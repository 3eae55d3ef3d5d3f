/*
 * Writes small road networks with the map writer, opens them as a RoadGraphSection and compares
 * what DirectedEdgeView gives with the stored graph. The four-edge network has a one-way edge in
 * each sense and two two-way edges, so both directions, the neighbour lists and the polylines can
 * be checked by hand against it. A chain of a thousand edges then checks the ids at the far end of
 * a longer graph.
 */
#include "map/sections/DirectedEdgeView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "map/sections/RoadGraphSection.h"
#include "map/testing/GraphSectionMaps.h"
#include "map/testing/RoutingNetworks.h"

namespace map {
namespace {

namespace w = writer;
using testing::GraphSectionMap;

constexpr std::uint32_t kForward = EdgeRecord::kForward;
constexpr std::uint32_t kBackward = EdgeRecord::kBackward;

// Node 1 in the middle: e0 0→1 one-way, e1 1→2 two-way with a shape, e2
// 1→3 stored against the way it is driven (one-way 3→1), e3 3→0 two-way.
w::RoadNetwork smallNetwork() {
    w::RoadNetwork n;
    n.graph = testing::routingGraph(29);
    n.nodes = {{0, 0}, {100, 0}, {200, 0}, {100, 100}};
    w::RoadNetworkEdge e0;
    e0.from = 0;
    e0.to = 1;
    e0.length = 100;
    // Forward is left at its default, so the edge may be driven from 0 to 1 only.
    e0.backward = false;
    w::RoadNetworkEdge e1;
    e1.from = 1;
    e1.to = 2;
    e1.length = 110;
    // Two points between the end nodes, which makes a polyline of four. They lie on different
    // sides of the straight line, so a polyline in the wrong order cannot match by symmetry.
    e1.shape = {{130, 10}, {170, -10}};
    w::RoadNetworkEdge e2;
    e2.from = 1;
    e2.to = 3;
    e2.length = 100;
    e2.forward = false;
    w::RoadNetworkEdge e3;
    e3.from = 3;
    e3.to = 0;
    e3.length = 120;
    // The tests take an edge's place in this list as its stored id. The list is in order of start
    // node, so the edges leaving a node also stand together.
    n.edges = {e0, e1, e2, e3};
    return n;
}

std::vector<std::uint32_t> ids(const std::vector<EdgeRecord>& edges) {
    std::vector<std::uint32_t> out;
    // Keeps the order of the list, so comparing the ids checks the order of the neighbours too.
    for (const EdgeRecord& e : edges) out.push_back(e.edgeId);
    return out;
}

TEST(DirectedEdgeViewTest, EveryStoredEdgeIsTwoDirectedEdges) {
    GraphSectionMap<RoadGraphSection> map(w::writeRoutingGraph(smallNetwork()));
    DirectedEdgeView view(map.section());
    EXPECT_EQ(view.edgeCount(), 8u);

    // Edge e2 shows the swap of direction bits: as 4 it runs 1→3 and has only kBackward, as 5 it
    // runs 3→1 and has only kForward.
    const struct Case {
        std::uint32_t id;
        std::uint32_t start, end;
        std::uint32_t directions;
    } cases[] = {
        {0, 0, 1, kForward},
        {1, 1, 0, kBackward},
        {2, 1, 2, kForward | kBackward},
        {3, 2, 1, kForward | kBackward},
        {4, 1, 3, kBackward},
        {5, 3, 1, kForward},
        {6, 3, 0, kForward | kBackward},
        {7, 0, 3, kForward | kBackward},
    };
    for (const Case& c : cases) {
        EdgeRecord edge;
        view.readEdge(c.id, edge);
        EXPECT_EQ(edge.edgeId, c.id);
        EXPECT_EQ(view.edgeStartNode(edge), c.start) << c.id;
        EXPECT_EQ(edge.nodeB, c.end) << c.id;
        EXPECT_EQ(edge.flags & (kForward | kBackward), c.directions) << c.id;
        // Both directions of a stored edge have its length; ids 2 and 3 are both compared with e1.
        EXPECT_EQ(edge.length(), smallNetwork().edges[c.id / 2].length);
    }

    NodeRecord stored;
    NodeRecord node;
    map.section().readNode(1, stored);
    view.readNode(1, node);
    EXPECT_EQ(node.firstOutgoing, stored.firstOutgoing * 2);
    EXPECT_EQ(node.outgoingEnd, stored.outgoingEnd * 2);
    // Only the outgoing range is in directed ids.
    EXPECT_EQ(node.firstIncoming, stored.firstIncoming);
}

// Those that end at the node come first, then those that start there; a
// way an edge may not be driven is listed nowhere.
TEST(DirectedEdgeViewTest, NeighboursAreTheDirectionsThatMayBeDriven) {
    GraphSectionMap<RoadGraphSection> map(w::writeRoutingGraph(smallNetwork()));
    DirectedEdgeView view(map.section());
    // At node 1, e0 ends and gives incoming 0. Edges e1 and e2 start there: e1 gives outgoing 2
    // and incoming 3, while e2, driven only from 3 to 1, gives incoming 5 and nothing outgoing. At
    // node 3 the outgoing 5 stands before 6 because e2 ends there and e3 starts there.
    const struct Case {
        std::uint32_t node;
        std::vector<std::uint32_t> outgoing;
        std::vector<std::uint32_t> incoming;
    } cases[] = {
        {0, {7, 0}, {6}},
        {1, {2}, {0, 3, 5}},
        {2, {3}, {2}},
        {3, {5, 6}, {7}},
    };
    for (const Case& c : cases) {
        NodeRecord node;
        view.readNode(c.node, node);
        std::vector<EdgeRecord> out;
        std::vector<EdgeRecord> in;
        // The call returns the size of the whole vector, which equals the number of neighbours
        // here because the vector starts empty.
        EXPECT_EQ(view.outgoingEdges(node, out), c.outgoing.size());
        EXPECT_EQ(view.incomingEdges(node, in), c.incoming.size());
        EXPECT_EQ(ids(out), c.outgoing) << c.node;
        EXPECT_EQ(ids(in), c.incoming) << c.node;
        // Whichever way an edge is stored, an outgoing one must start at the node and an incoming
        // one must end there.
        for (const EdgeRecord& e : out) EXPECT_EQ(view.edgeStartNode(e), c.node) << e.edgeId;
        for (const EdgeRecord& e : in) EXPECT_EQ(e.nodeB, c.node) << e.edgeId;
    }
}

TEST(DirectedEdgeViewTest, TheOtherDirectionHasTheStoredPolylineReversed) {
    GraphSectionMap<RoadGraphSection> map(w::writeRoutingGraph(smallNetwork()));
    DirectedEdgeView view(map.section());
    EdgeRecord stored;
    std::vector<os::Point> storedPoints;
    map.section().edgePolyline(map.section().readEdge(1, stored), storedPoints);
    ASSERT_EQ(storedPoints.size(), 4u);

    EdgeRecord forward;
    EdgeRecord backward;
    std::vector<os::Point> forwardPoints;
    std::vector<os::Point> backwardPoints;
    // readEdge returns the record it fills, so forward and backward are also ready for the 3D
    // calls below.
    EXPECT_EQ(view.edgePolyline(view.readEdge(2, forward), forwardPoints), 4u);
    EXPECT_EQ(view.edgePolyline(view.readEdge(3, backward), backwardPoints), 4u);
    EXPECT_EQ(forwardPoints, storedPoints);
    // Reversed in place, so the comparison with the forward points has to come first.
    std::reverse(storedPoints.begin(), storedPoints.end());
    EXPECT_EQ(backwardPoints, storedPoints);

    std::vector<os::Point3> forward3D;
    std::vector<os::Point3> backward3D;
    view.edgePolyline3D(forward, forward3D);
    view.edgePolyline3D(backward, backward3D);
    // The two directions are compared with each other; the stored 3D points are not read here.
    std::reverse(backward3D.begin(), backward3D.end());
    EXPECT_EQ(forward3D, backward3D);
}

TEST(DirectedEdgeViewTest, AThousandStoredEdgesAreTwoThousandDirectedOnes) {
    w::RoadNetwork n;
    n.graph = testing::routingGraph(29);
    // One node more than there are edges, 1001 in all. The y values repeat every seven nodes, so
    // the chain is not a straight line.
    for (std::int32_t i = 0; i <= 1000; ++i) n.nodes.push_back({i * 10, (i % 7) * 10});
    for (std::uint32_t i = 0; i < 1000; ++i) {
        w::RoadNetworkEdge e;
        e.from = i;
        e.to = i + 1;
        // Lengths run from 1 to 100 and start over; the last edge, i = 999, has 1 + 99 = 100.
        e.length = 1 + i % 100;
        n.edges.push_back(e);
    }
    GraphSectionMap<RoadGraphSection> map(w::writeRoutingGraph(n));
    DirectedEdgeView view(map.section());
    EXPECT_EQ(map.section().edgeCount(), 1000u);
    EXPECT_EQ(view.edgeCount(), 2000u);
    EdgeRecord last;
    // 1999 is stored edge 999 (from node 999 to node 1000) driven backwards, so it starts at 1000.
    view.readEdge(1999, last);
    EXPECT_EQ(last.edgeId, 1999u);
    EXPECT_EQ(view.edgeStartNode(last), 1000u);
    EXPECT_EQ(last.nodeB, 999u);
    EXPECT_EQ(last.length(), 100u);
    EdgeRecord first;
    // The same stored edge in its own direction: 1998 / 2 = 999, with the end nodes the other way
    // round.
    view.readEdge(1998, first);
    EXPECT_EQ(view.edgeStartNode(first), 999u);
    EXPECT_EQ(first.nodeB, 1000u);
}

}  // namespace
}  // namespace map
