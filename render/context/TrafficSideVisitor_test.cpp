#include "render/context/TrafficSideVisitor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "map/sections/GraphRecords.h"
#include "map/testing/GraphSectionMaps.h"
#include "map/testing/LineQueueContext.h"
#include "map/testing/TrafficClasses.h"
#include "mapwriter/RoadGraphWriter.h"

namespace render {
namespace {

// A graph section whose edges are passable as the test says (both ways
// when it says nothing).
class PassageSection final : public map::MapGraphSection {
public:
    using MapGraphSection::MapGraphSection;
    map::EdgeRecord& readEdge(std::uint32_t edge, map::EdgeRecord& out, const map::EdgeLocation*) override {
        out = map::EdgeRecord{};
        out.edgeId = edge;
        const auto found = passage.find(edge);
        out.flags =
            found != passage.end() ? found->second : map::EdgeRecord::kForward | map::EdgeRecord::kBackward;
        return out;
    }
    std::map<std::uint32_t, std::uint32_t> passage;
};

struct Graph : map::testing::GraphSectionMap<PassageSection> {
    Graph() : GraphSectionMap(map::writer::writeRoadGraph(description())) {}
    static map::writer::RoadGraphDescription description() {
        map::writer::RoadGraphDescription d;
        d.nodeCount = 4;
        d.edgeCount = 8;
        return d;
    }
};

// The roads' own drawing: what it was handed.
class RoadsDrawn final : public map::RoadVisitor {
public:
    void visit(const map::EdgeVisit& edge, const os::Point*) override { seen.push_back(edge.directedId); }
    void visit3D(const map::EdgeVisit& edge, const os::Point3*) override { seen.push_back(edge.directedId); }
    bool accepts(const os::Rect&) override { return true; }
    std::uint32_t walkFlags() const override { return kFirstEdgeOnly; }
    std::vector<std::int32_t> seen;
};

map::EdgeVisit edgeVisit(std::int32_t directedId, std::uint32_t points) {
    map::EdgeVisit edge;
    edge.directedId = directedId;
    edge.roadCategory = 6;
    edge.pointCount = points;
    return edge;
}

// Side lines as "type:y of the first point" (the road runs east along y 0).
std::vector<std::string> sides(const map::testing::LineQueueContext& ctx) {
    std::vector<std::string> out;
    for (const auto& line : ctx.sideLines)
        out.push_back(std::to_string(line.record.typeCode) + ":" + std::to_string(line.points.front().y));
    return out;
}

TEST(TrafficSideVisitorTest, EachDirectionWithTrafficGetsItsSideAndOneWayRoadsOnlyTheirOwn) {
    Graph graph;
    graph.section().passage[6] = map::EdgeRecord::kForward;  // edge 6 one-way along
    map::testing::TrafficClasses traffic;
    // Edge 5 both ways, edge 6 along (12) and, were it two-way, against (13).
    traffic.classes = {{10, 1}, {11, 3}, {12, 0}, {13, 4}, {14, 5}};
    const os::Point road[] = {{0, 0}, {100, 0}};
    const os::Point3 road3[] = {{0, 0, 7}, {100, 0, 9}};

    struct Case {
        const char* name;
        std::int32_t directedId;
        bool mirrored;
        bool threeD;
        std::vector<std::string> drawn;
    };
    // A side line along the points lies on their right (south, y < 0), the
    // one against them on the other side; (4 + 1) / 2 pixels off at width 4
    // in the Mercator projection.
    const Case cases[] = {
        {"two-way: both sides in their classes", 10, false, false, {"257:-2", "259:2"}},
        {"left-hand traffic: the sides swap", 10, true, false, {"257:2", "259:-2"}},
        {"one-way: only its own direction", 12, false, false, {"256:-2"}},
        {"heights are left off", 10, false, true, {"257:-2", "259:2"}},
        {"no traffic along, none known against", 14, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map::testing::LineQueueContext ctx;
        for (std::uint16_t type = 256; type <= 260; ++type) ctx.widths[{type, 0}] = 4;
        RoadsDrawn roads;
        TrafficSideVisitor visitor(ctx, roads);
        visitor.setTraffic(traffic, graph.section(), c.mirrored);
        if (c.threeD)
            visitor.visit3D(edgeVisit(c.directedId, 2), road3);
        else
            visitor.visit(edgeVisit(c.directedId, 2), road);
        EXPECT_EQ(roads.seen, std::vector<std::int32_t>{c.directedId}) << "the road itself is drawn first";
        EXPECT_EQ(sides(ctx), c.drawn);
    }

    // A road of one point has no sides, but is drawn; the walk is the
    // roads' own.
    map::testing::LineQueueContext ctx;
    for (std::uint16_t type = 256; type <= 260; ++type) ctx.widths[{type, 0}] = 4;
    RoadsDrawn roads;
    TrafficSideVisitor visitor(ctx, roads);
    visitor.setTraffic(traffic, graph.section());
    visitor.visit(edgeVisit(10, 1), road);
    EXPECT_EQ(roads.seen, std::vector<std::int32_t>{10});
    EXPECT_TRUE(ctx.sideLines.empty());
    EXPECT_EQ(visitor.walkFlags(), map::RoadVisitor::kFirstEdgeOnly);
}

}  // namespace
}  // namespace render
