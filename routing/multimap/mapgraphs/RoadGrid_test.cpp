/*
 * Compares the grid's answers with a direct scan over the roads, on random road graphs of three
 * very different sizes, and checks the graph without roads. The generator and the scan are shared
 * helpers: one describes a graph, the other recomputes each road's box from its polyline without
 * using the grid. Both sides must agree in order as well as in content.
 */
#include "routing/multimap/mapgraphs/RoadGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "routing/testing/FakeMapRoadGraph.h"

namespace routing::multimap {
namespace {

using routing::testing::FakeMapRoadGraph;
using routing::testing::FakeRoadEdge;
using routing::testing::FakeRoadGraphDescription;

// All four bounds are inclusive, as in roadsIn.
struct GridRect {
    std::int64_t minX, minY, maxX, maxY;
};

// The roads whose polyline's box meets the rectangle, worked out road by
// road.
std::vector<std::uint32_t> roadGridBruteForce(FakeMapRoadGraph& graph, const GridRect& r) {
    std::vector<std::uint32_t> out;
    std::vector<os::Point3> points;
    // Going through the ids in ascending order gives a sorted list without repeats, so it can be
    // compared directly with the grid's.
    for (std::uint32_t e = 0; e < graph.edgeCount(); ++e) {
        graph.polyline(e, points);
        if (points.empty()) continue;
        std::int64_t minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
        for (const os::Point3& p : points) {
            minX = std::min<std::int64_t>(minX, p.x);
            maxX = std::max<std::int64_t>(maxX, p.x);
            minY = std::min<std::int64_t>(minY, p.y);
            maxY = std::max<std::int64_t>(maxY, p.y);
        }
        const bool meets = maxX >= r.minX && minX <= r.maxX && maxY >= r.minY && minY <= r.maxY;
        if (meets) out.push_back(e);
    }
    return out;
}

// Short roads between random nodes, a few long ones across the region and
// loops on one node.
FakeRoadGraphDescription roadGridRegion(std::mt19937& random, std::int32_t extent, std::uint32_t nodes,
                                        std::uint32_t edges) {
    FakeRoadGraphDescription d;
    std::uniform_int_distribution<std::int32_t> coordinate(-extent, extent);
    d.nodes.resize(nodes);
    // Dividing y by 8 makes the region much wider than high; with an extent of 1 every y becomes 0
    // and the nodes lie on one line.
    for (auto& node : d.nodes) node.point = os::Point{coordinate(random), coordinate(random) / 8};
    // Needs at least one node, as nodes - 1 would wrap around for zero.
    std::uniform_int_distribution<std::uint32_t> pick(0, nodes - 1);
    for (std::uint32_t i = 0; i < edges; ++i) {
        FakeRoadEdge e;
        e.from = pick(random);
        // Mostly a near neighbour in the list, now and then any node.
        e.to = i % 7 == 0 ? pick(random) : (e.from + 1 + pick(random) % 3) % nodes;
        // Comes last so that a loop wins over the choice above, as for i = 77, a multiple of both
        // 7 and 11.
        if (i % 11 == 0) e.to = e.from;
        d.edges.push_back(e);
    }
    return d;
}

TEST(RoadGridTest, ListsExactlyTheRoadsWhoseBoxMeetsTheRectangleInIdOrder) {
    std::mt19937 random(7);
    // An extent of 2000000000 still fits in 32 signed bits, but a width of up to 4000000001 does
    // not, so this size exercises the 64-bit arithmetic.
    for (const std::int32_t extent : {1, 1000, 2000000000}) {
        const FakeRoadGraphDescription d = roadGridRegion(random, extent, 60, 200);
        FakeMapRoadGraph graph(d);
        const RoadGrid grid(graph);
        EXPECT_GT(grid.cellCount(), 0u);
        // About a cell per road, however the roads lie.
        EXPECT_LE(grid.cellCount(), 3 * d.edges.size() + 3);
        // The long roads across the region are kept aside.
        if (extent > 1) {
            EXPECT_GT(grid.wideCount(), 0u);
        }
        // Twice the extent, so that some rectangles lie partly or wholly outside the roads.
        std::uniform_int_distribution<std::int64_t> coordinate(-2 * std::int64_t{extent},
                                                               2 * std::int64_t{extent});
        std::vector<std::uint32_t> listed;
        for (int q = 0; q < 300; ++q) {
            GridRect r{coordinate(random), coordinate(random), 0, 0};
            // Widths reach half the extent and heights an eighth of it. For an extent of 1 both
            // divisions give 0, so the queries are single points.
            r.maxX = r.minX + std::abs(coordinate(random)) / 4;
            r.maxY = r.minY + std::abs(coordinate(random)) / 16;
            grid.roadsIn(r.minX, r.minY, r.maxX, r.maxY, listed);
            ASSERT_EQ(listed, roadGridBruteForce(graph, r))
                << extent << " " << r.minX << " " << r.minY << " " << r.maxX << " " << r.maxY;
        }
        // The whole plane and a rectangle beyond every road.
        const GridRect everything{-(std::int64_t{1} << 40), -(std::int64_t{1} << 40), std::int64_t{1} << 40,
                                  std::int64_t{1} << 40};
        grid.roadsIn(everything.minX, everything.minY, everything.maxX, everything.maxY, listed);
        EXPECT_EQ(listed.size(), d.edges.size());
        // Begins beyond three times the extent, while nodes stay within one. The list still holds
        // all the roads from the query before, so the clearing is checked as well.
        grid.roadsIn(3 * std::int64_t{extent} + 1, 0, 4 * std::int64_t{extent} + 2, 1, listed);
        EXPECT_TRUE(listed.empty());
    }
}

TEST(RoadGridTest, AGraphWithoutRoadsListsNone) {
    FakeRoadGraphDescription d;
    d.nodes.resize(2);
    FakeMapRoadGraph graph(d);
    const RoadGrid grid(graph);
    // The leftover 5 shows that a query on an empty grid still clears its output.
    std::vector<std::uint32_t> listed{5};
    grid.roadsIn(-10, -10, 10, 10, listed);
    EXPECT_TRUE(listed.empty());
    EXPECT_EQ(grid.cellCount(), 0u);
}

}  // namespace
}  // namespace routing::multimap
