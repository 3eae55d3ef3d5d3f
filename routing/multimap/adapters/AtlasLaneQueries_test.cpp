// The lane search's queries over the atlas of the demo tool's region,
// judged by the tool's own road graph: each way of a road has the road's
// points in the order it is driven, and no junction has lane data, so the
// search shows no lanes anywhere.
#include "routing/multimap/adapters/AtlasLaneQueries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/system/Geo.h"
#include "guidance/route/LaneInfo.h"
#include "routing/multimap/adapters/AtlasRoadQueries.h"
#include "routing/testing/RegionAtlasSuite.h"
#include "settings/Settings.h"
#include "tools/demoatlas/RoutingMapOutput.h"

namespace routing::multimap {
namespace {

class AtlasLaneQueriesTest : public testing::RegionAtlasSuite<false> {
protected:
    void SetUp() override {
        RegionAtlasSuite::SetUp();
        if (HasFatalFailure()) return;
        roads_ = AtlasRoadQueries::forAtlas(*made_->atlas);
        ASSERT_NE(roads_, nullptr);
        lanes_ = std::make_unique<AtlasLaneQueries>(roads_->routing());
    }
    void TearDown() override {
        lanes_.reset();
        roads_.reset();
        RegionAtlasSuite::TearDown();
    }

    std::int32_t directed(std::uint32_t t, std::uint32_t e, bool against) const {
        return static_cast<std::int32_t>(
            AtlasRoadQueries::globalDirectedId(static_cast<std::int32_t>(made_->number[t]),
                                               2 * e + (against ? 1u : 0u)));
    }
    os::Point modelPoint(std::uint32_t node) const {
        const map::demo::Node& n = model().nodes[node];
        return os::Point{n.x, n.y};
    }
    bool openAlong(std::uint32_t t, std::uint32_t e) const {
        const map::demo::GraphEdge& g = town(t).edges[e];
        return g.forward && map::demo::carsMayUse(model().roads[g.road].kind);
    }

    std::unique_ptr<AtlasRoadQueries> roads_;
    std::unique_ptr<AtlasLaneQueries> lanes_;
};

// Each road's stored way has the road's points from its first node, the
// way against it the same points backwards; the junction at its end has
// no lane count and so no links to follow.
TEST_F(AtlasLaneQueriesTest, ShapesRunTheWayTheyAreDrivenAndJunctionsHaveNoLaneData) {
    std::uint32_t checked = 0;
    for (std::uint32_t e = 0; e < town(0).edges.size(); e += 5) {
        const map::demo::GraphEdge& edge = town(0).edges[e];
        SCOPED_TRACE("edge " + std::to_string(e));
        std::vector<os::Point> expected;
        for (std::uint32_t node : edge.points) expected.push_back(modelPoint(node));
        for (const bool against : {false, true}) {
            os::Vector<os::Point> shape;
            ASSERT_TRUE(lanes_->elementShape(directed(0, e, against), shape));
            std::vector<os::Point> got(shape.begin(), shape.end());
            EXPECT_EQ(got, against ? std::vector<os::Point>(expected.rbegin(), expected.rend()) : expected);
            const guidance::JunctionLanes j = lanes_->readJunction(directed(0, e, against));
            EXPECT_EQ(j.element, directed(0, e, against));
            EXPECT_EQ(j.laneCount, 0);
            EXPECT_EQ(j.count, 0);
            EXPECT_TRUE(j.links.empty());
        }
        ++checked;
    }
    EXPECT_GT(checked, 3u);

    os::Vector<os::Point> shape;
    EXPECT_FALSE(lanes_->elementShape(-1, shape));
    const auto beyond = static_cast<std::uint32_t>(2 * town(0).edges.size() + 10);
    EXPECT_FALSE(lanes_->elementShape(static_cast<std::int32_t>(AtlasRoadQueries::globalDirectedId(
                                          static_cast<std::int32_t>(made_->number[0]), beyond)),
                                      shape));
}

// Driving towards a junction of the town, with or without a route, the
// lane search reads the approach and finds nothing to show: no gauge.
TEST_F(AtlasLaneQueriesTest, TheLaneSearchShowsNoLanesOverTheAtlas) {
    settings::Settings::instance().ShowLanesGauge.set(true);
    std::uint32_t e = 0;
    while (e < town(0).edges.size() && !openAlong(0, e)) ++e;
    ASSERT_LT(e, town(0).edges.size());
    os::Vector<os::Point> shape;
    ASSERT_TRUE(lanes_->elementShape(directed(0, e, false), shape));
    ASSERT_GE(shape.size(), 2u);

    guidance::LaneInfo info;
    guidance::LanesAhead lanes(*lanes_, info);
    guidance::LanesInputs in;
    in.candidate.found = true;
    in.candidate.element = directed(0, e, false);
    in.candidate.matched = shape[0];
    in.candidate.segment = guidance::LaneCandidate::kSegmentByEnds;
    in.candidate.segmentStart = shape[0];
    in.candidate.segmentEnd = shape[1];
    in.speedKmh = 200.0f;
    lanes.updateLanes(in);
    EXPECT_EQ(info.laneCount, 0);
    EXPECT_EQ(lanes.laneElements().size(), 0u);
}

}  // namespace
}  // namespace routing::multimap
