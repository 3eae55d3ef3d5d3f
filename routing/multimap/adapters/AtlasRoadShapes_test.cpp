// Road tracing over the atlas of the demo tool's region, judged by the
// tool's own road graph: from every way a car may drive in the first town,
// the traced road runs element after element in the way driven, each the
// straightest way on at its node and none turning by more than 45 degrees,
// for 3,000 m or until no way goes on within 45 degrees.
#include "routing/multimap/adapters/AtlasRoadShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/system/Geo.h"
#include "guidance/route/CompositeRoute.h"
#include "guidance/route/RoutePoint.h"
#include "map/formats/RoadPoint.h"
#include "routing/multimap/adapters/AtlasRoadQueries.h"
#include "routing/testing/RegionAtlasSuite.h"
#include "tools/demoatlas/RoutingMapOutput.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;

constexpr double kShapesPi = 3.14159265358979323846;

// A directed way of the tool's graph.
struct ToolWay {
    std::uint32_t town = 0;
    std::uint32_t edge = 0;
    bool against = false;
};

class AtlasRoadShapesTest : public testing::RegionAtlasSuite<true> {
protected:
    void SetUp() override {
        RegionAtlasSuite::SetUp();
        if (HasFatalFailure()) return;
        shapes_ = AtlasRoadShapes::forAtlas(*made_->atlas);
        ASSERT_NE(shapes_, nullptr);
    }
    void TearDown() override {
        shapes_.reset();
        RegionAtlasSuite::TearDown();
    }

    std::uint32_t townCount() const { return static_cast<std::uint32_t>(made_->region->roads.towns.size()); }
    const map::demo::GraphEdge& edgeOf(const ToolWay& w) const { return town(w.town).edges[w.edge]; }
    bool open(const ToolWay& w) const {
        const map::demo::GraphEdge& g = edgeOf(w);
        return (w.against ? g.backward : g.forward) && map::demo::carsMayUse(model().roads[g.road].kind);
    }
    std::int32_t idOf(const ToolWay& w) const {
        return static_cast<std::int32_t>(
            AtlasRoadQueries::globalDirectedId(static_cast<std::int32_t>(made_->number[w.town]),
                                               2 * w.edge + (w.against ? 1u : 0u)));
    }
    bool wayOf(std::int32_t element, ToolWay& out) const {
        std::int32_t mapNumber = -1;
        const std::uint32_t local =
            RoutingGraph::decodeElementId(static_cast<std::uint32_t>(element), mapNumber);
        for (std::uint32_t t = 0; t < townCount(); ++t) {
            if (static_cast<std::int32_t>(made_->number[t]) != mapNumber) continue;
            if ((local >> 1) >= town(t).edges.size()) return false;
            out = ToolWay{t, local >> 1, (local & 1u) != 0};
            return true;
        }
        return false;
    }
    // The way's model nodes in the way driven.
    std::vector<std::uint32_t> nodes(const ToolWay& w) const {
        std::vector<std::uint32_t> n = edgeOf(w).points;
        if (w.against) std::reverse(n.begin(), n.end());
        return n;
    }
    os::Point at(std::uint32_t modelNode) const {
        return os::Point{model().nodes[modelNode].x, model().nodes[modelNode].y};
    }
    // Degrees between arriving by a -> b and leaving by b -> c, the east
    // steps shortened by the latitude's cosine as the map's geometry does.
    double turn(std::uint32_t a, std::uint32_t b, std::uint32_t c) const {
        const os::Point pa = at(a);
        const os::Point pb = at(b);
        const os::Point pc = at(c);
        const double k = std::cos(os::geo::unitsToDegrees(pb.y) * kShapesPi / 180.0);
        const double ax = (pb.x - pa.x) * k;
        const double ay = pb.y - pa.y;
        const double bx = (pc.x - pb.x) * k;
        const double by = pc.y - pb.y;
        const double cosine = (ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by));
        return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / kShapesPi;
    }
    // The smallest turn onto a way open to cars that leaves the end of
    // arriving, the arriving road itself (either way) left out; 360 for none.
    double straightestOn(const ToolWay& arriving) {
        if (leaving_.empty()) {
            for (std::uint32_t t = 0; t < townCount(); ++t)
                for (std::uint32_t e = 0; e < town(t).edges.size(); ++e)
                    for (const bool against : {false, true}) {
                        const ToolWay w{t, e, against};
                        if (!open(w)) continue;
                        const std::vector<std::uint32_t> out = nodes(w);
                        leaving_[out.front()].push_back({w, out[1]});
                    }
        }
        const std::vector<std::uint32_t> in = nodes(arriving);
        double best = 360.0;
        const auto found = leaving_.find(in.back());
        if (found == leaving_.end()) return best;
        for (const auto& [way, second] : found->second) {
            if (way.town == arriving.town && way.edge == arriving.edge) continue;
            best = std::min(best, turn(in[in.size() - 2], in.back(), second));
        }
        return best;
    }

    std::unique_ptr<AtlasRoadShapes> shapes_;
    // Model node to the open ways that leave it, with their second node.
    std::unordered_map<std::uint32_t, std::vector<std::pair<ToolWay, std::uint32_t>>> leaving_;
};

// The path's points grouped by element; the joint of two elements carries
// the later one, and the end point, which names none, is left out.
std::vector<std::pair<std::int32_t, std::vector<os::Point>>> groups(guidance::CompositeRoute& path) {
    std::vector<std::pair<std::int32_t, std::vector<os::Point>>> out;
    for (guidance::RouteIteratorHolder it = path.createShapeIterator(0); it.isValid(); it->next()) {
        const guidance::RoutePoint& p = it->currentConst();
        if (p.elementId == -1) continue;
        if (out.empty() || out.back().first != p.elementId) out.push_back({p.elementId, {}});
        out.back().second.push_back(p.position.xy());
    }
    return out;
}

TEST_F(AtlasRoadShapesTest, TheRoadAheadOfEveryCarWayFollowsTheToolsGraphStraightestOnWithin45Degrees) {
    std::uint32_t traced = 0;
    std::uint32_t deadEnds = 0;
    std::uint32_t joints = 0;
    for (std::uint32_t e = 0; e < town(0).edges.size(); ++e) {
        for (const bool against : {false, true}) {
            const ToolWay start{0, e, against};
            if (!open(start)) continue;
            SCOPED_TRACE(::testing::Message() << "edge " << e << (against ? " against" : " along"));
            std::int32_t end = idOf(start);
            guidance::CompositeRoute path;
            const std::int32_t length =
                guidance::traceRoadAhead(shapes_.get(), end, path, guidance::kRoadAheadLimit);
            ++traced;
            const auto found = groups(path);
            ASSERT_FALSE(found.empty());
            EXPECT_EQ(found.front().first, idOf(start));

            double metres = 0.0;
            ToolWay previous{};
            for (std::size_t k = 0; k < found.size(); ++k) {
                ToolWay way;
                ASSERT_TRUE(wayOf(found[k].first, way)) << "element " << k;
                EXPECT_TRUE(open(way)) << "element " << k;
                std::vector<os::Point> shape = found[k].second;
                if (k + 1 < found.size()) shape.push_back(found[k + 1].second.front());
                std::vector<os::Point> expected;
                for (const std::uint32_t n : nodes(way)) expected.push_back(at(n));
                ASSERT_EQ(shape, expected) << "element " << k << ": its shape, in the way driven";
                metres += edgeOf(way).length;
                if (k > 0) {
                    const std::vector<std::uint32_t> in = nodes(previous);
                    const double taken = turn(in[in.size() - 2], in.back(), nodes(way)[1]);
                    EXPECT_LE(taken, 45.5) << "element " << k;
                    EXPECT_LE(taken, straightestOn(previous) + 0.5)
                        << "element " << k << " is the straightest";
                    ++joints;
                }
                previous = way;
            }
            EXPECT_NEAR(length, metres, static_cast<double>(found.size()));
            if (end == -1) {
                ++deadEnds;
                EXPECT_GT(straightestOn(previous), 44.5)
                    << "the road ends where nothing goes on within 45 degrees";
            } else {
                EXPECT_GE(length, guidance::kRoadAheadLimit);
                ToolWay next;
                ASSERT_TRUE(wayOf(end, next));
                EXPECT_EQ(nodes(next).front(), nodes(previous).back())
                    << "tracing stopped at a way that goes on";
            }
        }
    }
    // The town has roads of both endings and joints to judge.
    EXPECT_GT(traced, 20u);
    EXPECT_GT(deadEnds, 0u);
    EXPECT_GT(joints, 0u);
}

// What cannot be read gives nothing: an id that names no element, and an
// element without a map.
TEST_F(AtlasRoadShapesTest, ElementsThatNameNothingHaveNoShapeNoLinksAndNoTrace) {
    map::RoadPoint record;
    std::vector<guidance::RoadLink> links;
    for (const std::int32_t element :
         {std::int32_t{-1}, static_cast<std::int32_t>(RoutingGraph::makeElementId(150, 2))}) {
        SCOPED_TRACE(element);
        EXPECT_FALSE(shapes_->loadElement(element, record, guidance::RoadShapeQueries::kSummaryAndShape3D));
        EXPECT_EQ(shapes_->elementLinks(element, 0, links), 0u);
        std::int32_t end = element;
        guidance::CompositeRoute path;
        EXPECT_EQ(guidance::traceRoadAhead(shapes_.get(), end, path, guidance::kRoadAheadLimit), 0);
        EXPECT_EQ(end, -1);
    }
}

}  // namespace
}  // namespace routing::multimap
