// The lane search's queries over the atlas of the demo tool's region,
// judged by the tool's own road graph and lane plan: each way of a road has
// the road's points in the order it is driven, and the junction at its end
// has the lanes the tool gave its turns, leading into the ways the plan
// names.
#include "routing/multimap/adapters/AtlasLaneQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/system/Geo.h"
#include "guidance/route/LaneInfo.h"
#include "routing/multimap/adapters/AtlasRoadQueries.h"
#include "routing/testing/RegionAtlasSuite.h"
#include "settings/Settings.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownLanes.h"

namespace routing::multimap {
namespace {

class AtlasLaneQueriesTest : public testing::RegionAtlasSuite<false> {
protected:
    void SetUp() override {
        RegionAtlasSuite::SetUp();
        if (HasFatalFailure()) return;
        roads_ = AtlasRoadQueries::forAtlas(*made_->atlas);
        ASSERT_NE(roads_, nullptr);
        lanes_ = std::make_unique<AtlasLaneQueries>(*roads_);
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
    // The tool's turns with lanes of town 0, by the directed edge they
    // arrive by.
    std::map<std::int32_t, std::vector<map::demo::TurnLaneRecord>> plannedTurns() const {
        std::map<std::int32_t, std::vector<map::demo::TurnLaneRecord>> out;
        for (const map::demo::TurnLaneRecord& r : map::demo::townTurnLanes(model(), made_->region->roads, 0))
            out[directed(0, r.fromEdge, !r.fromAlong)].push_back(r);
        return out;
    }

    std::unique_ptr<AtlasRoadQueries> roads_;
    std::unique_ptr<AtlasLaneQueries> lanes_;
};

// Each road's stored way has the road's points from its first node, the
// way against it the same points backwards.
TEST_F(AtlasLaneQueriesTest, ShapesRunTheWayTheyAreDriven) {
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

// The junction at the end of a way has the lanes the tool planned for its
// turns: the lane count of the road, a link into each way the plan names
// with the lanes that lead there, every lane of the road it leads into
// reached, and the link's turn on the side the plan measured.  A way
// without planned lanes, and -1, read as no lane data.
TEST_F(AtlasLaneQueriesTest, JunctionsHaveTheLanesOfTheirTurns) {
    const auto planned = plannedTurns();
    std::uint32_t withLanes = 0;
    std::uint32_t without = 0;
    for (std::uint32_t e = 0; e < town(0).edges.size(); ++e) {
        for (const bool against : {false, true}) {
            const map::demo::GraphEdge& edge = town(0).edges[e];
            if (!(against ? edge.backward : edge.forward)) continue;
            SCOPED_TRACE("edge " + std::to_string(e) + (against ? " against" : " along"));
            const std::int32_t id = directed(0, e, against);
            const guidance::JunctionLanes j = lanes_->readJunction(id);
            EXPECT_EQ(j.element, id);
            const auto turns = planned.find(id);
            if (turns == planned.end()) {
                EXPECT_EQ(j.laneCount, 0);
                EXPECT_TRUE(j.links.empty());
                ++without;
                continue;
            }
            ++withLanes;
            ASSERT_EQ(j.laneCount, turns->second.front().fromCount);
            ASSERT_EQ(j.links.size(), turns->second.size());
            EXPECT_EQ(j.count, static_cast<std::int32_t>(j.links.size()));
            for (const map::demo::TurnLaneRecord& r : turns->second) {
                const std::int32_t to = directed(0, r.toEdge, !r.toAlong);
                const auto link = std::find_if(j.links.begin(), j.links.end(),
                                               [to](const guidance::LaneLink& l) { return l.element == to; });
                ASSERT_NE(link, j.links.end()) << "no link into edge " << r.toEdge;
                EXPECT_EQ(link->fromLanes, r.fromLanes);
                EXPECT_EQ(link->toLanes, r.toCount == 0 ? 0 : (1 << r.toCount) - 1);
                if (std::abs(r.angle) > 30.0) {
                    EXPECT_EQ(link->angle > 0, r.angle > 0) << r.angle;
                }
            }
        }
    }
    EXPECT_GT(withLanes, 20u);
    EXPECT_GT(without, 20u);
    EXPECT_EQ(lanes_->readJunction(-1).laneCount, 0);
}

// Driving along a main road towards a junction where roads leave to both
// sides, the lane search shows its two lanes: the left one leads left and
// straight on, the right one straight on and right.  Along a road without
// lanes it shows nothing.
TEST_F(AtlasLaneQueriesTest, TheLaneSearchShowsTheLanesOfAMainRoadsJunction) {
    settings::Settings::instance().ShowLanesGauge.set(true);
    const auto planned = plannedTurns();
    const auto isCrossing = [](const std::vector<map::demo::TurnLaneRecord>& turns) {
        bool left = false, straight = false, right = false;
        for (const map::demo::TurnLaneRecord& r : turns) {
            left = left || r.angle < -60.0;
            right = right || r.angle > 60.0;
            straight = straight || std::abs(r.angle) < 20.0;
        }
        return turns.front().fromCount == 2 && left && right && straight;
    };
    // The vehicle as the road queries find it halfway along the way's last
    // segment.
    const auto searched = [this](std::int32_t element, guidance::LaneInfo& info) {
        os::Vector<os::Point> shape;
        EXPECT_TRUE(lanes_->elementShape(element, shape));
        if (shape.size() < 2) return;
        const os::Point& a = shape[shape.size() - 2];
        const os::Point& b = shape[shape.size() - 1];
        const os::Point middle{a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2};
        std::vector<guidance::RoadHit> hits;
        roads_->findRoadElements(middle, 10.0f, app::RouteOptions(), hits);
        const auto hit = std::find_if(hits.begin(), hits.end(), [element](const guidance::RoadHit& h) {
            return h.element == static_cast<std::uint32_t>(element);
        });
        ASSERT_NE(hit, hits.end());
        guidance::LanesAhead lanes(*lanes_, info);
        guidance::LanesInputs in;
        in.candidate.found = true;
        in.candidate.element = element;
        in.candidate.matched = hit->closest;
        in.candidate.segment = guidance::LaneCandidate::kSegmentByEnds;
        in.candidate.segmentStart = hit->segmentStart;
        in.candidate.segmentEnd = hit->segmentEnd;
        in.speedKmh = 50.0f;
        lanes.updateLanes(in);
    };
    std::uint32_t crossings = 0;
    for (const auto& [element, turns] : planned) {
        if (!isCrossing(turns)) continue;
        SCOPED_TRACE("element " + std::to_string(element));
        ++crossings;
        guidance::LaneInfo shown;
        searched(element, shown);
        ASSERT_EQ(shown.laneCount, 2);
        EXPECT_NE(shown.lanes[0].mask & app::LaneDescriptor::kLeftSide, 0);
        EXPECT_NE(shown.lanes[0].mask & app::LaneDescriptor::kStraight, 0);
        EXPECT_EQ(shown.lanes[0].mask & app::LaneDescriptor::kRightSide, 0);
        EXPECT_NE(shown.lanes[1].mask & app::LaneDescriptor::kRightSide, 0);
        EXPECT_NE(shown.lanes[1].mask & app::LaneDescriptor::kStraight, 0);
        EXPECT_EQ(shown.lanes[1].mask & app::LaneDescriptor::kLeftSide, 0);
        // Without a route every lane says so.
        EXPECT_NE(shown.lanes[0].ours & 0x80, 0);
    }
    EXPECT_GE(crossings, 4u);

    std::uint32_t e = 0;
    while (e < town(0).edges.size() && (!openAlong(0, e) || planned.count(directed(0, e, false)) != 0 ||
                                        map::demo::laneCount(model().roads[town(0).edges[e].road].kind) != 0))
        ++e;
    ASSERT_LT(e, town(0).edges.size());
    guidance::LaneInfo none;
    searched(directed(0, e, false), none);
    EXPECT_EQ(none.laneCount, 0);
}

}  // namespace
}  // namespace routing::multimap
