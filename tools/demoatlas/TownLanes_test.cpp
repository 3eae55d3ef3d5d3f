// The lanes of the generated town's turns, judged road by road: every lane
// of a road with lanes leads on, the ways out of a crossing share the lanes
// from the left, and a motorway exit takes the rightmost lane only.
#include "tools/demoatlas/TownLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/TownGenerator.h"

namespace map::demo {
namespace {

// Each test gets a freshly generated town with its turns grouped by arrival, that is by edge and
// fromAlong together, so arrivals that differ only in fromAlong are judged apart.
class TownLanesTest : public ::testing::Test {
protected:
    void SetUp() override {
        model_ = generateTown(1);
        graph_ = buildRoadGraph(model_);
        for (const TurnLaneRecord& r : townTurnLanes(model_, graph_, 0))
            byArrival_[{r.fromEdge, r.fromAlong}].push_back(r);
    }
    RoadKind kindOf(std::uint32_t edge) const { return model_.roads[graph_.towns[0].edges[edge].road].kind; }

    Model model_;
    RoadGraph graph_;
    std::map<std::pair<std::uint32_t, bool>, std::vector<TurnLaneRecord>> byArrival_;
};

TEST_F(TownLanesTest, EveryLaneOfARoadWithLanesLeadsOn) {
    ASSERT_FALSE(byArrival_.empty());
    for (const auto& [arrival, turns] : byArrival_) {
        const std::uint8_t n = laneCount(kindOf(arrival.first));
        ASSERT_GT(n, 0) << "edge " << arrival.first;
        // Gathers the lanes of all turns of this arrival; the check after the loop wants no lane
        // left without a way on.
        std::uint32_t reached = 0;
        for (const TurnLaneRecord& r : turns) {
            EXPECT_EQ(r.fromCount, n);
            EXPECT_EQ(r.toCount, laneCount(kindOf(r.toEdge)));
            EXPECT_NE(r.fromLanes, 0);
            // Lane masks hold one bit a lane: with n = 2 the mask is 0x3, so a turn naming a third
            // lane (0x4) fails here.
            EXPECT_EQ(r.fromLanes & ~((1u << n) - 1), 0u);
            EXPECT_EQ(r.toLanes, (1u << r.toCount) - 1);
            reached |= r.fromLanes;
        }
        EXPECT_EQ(reached, (1u << n) - 1) << "edge " << arrival.first;
    }
}

TEST_F(TownLanesTest, CrossingsAndExitsShareTheLanesFromTheLeft) {
    std::uint32_t crossings = 0;
    std::uint32_t exits = 0;
    for (const auto& [arrival, turns] : byArrival_) {
        const RoadKind from = kindOf(arrival.first);
        bool left = false, right = false, straight = false;
        for (const TurnLaneRecord& r : turns) {
            // Negative angles turn left. Angles from 20 to 60 degrees either way count as none of
            // the three.
            left = left || r.angle < -60.0;
            right = right || r.angle > 60.0;
            straight = straight || std::abs(r.angle) < 20.0;
        }
        // The masks below hold for two lanes only: 0x1 is the left one, 0x2 the right one, 0x3
        // both.
        if (turns.front().fromCount == 2 && left && right && straight) {
            ++crossings;
            for (const TurnLaneRecord& r : turns)
                EXPECT_EQ(r.fromLanes, r.angle < -60.0 ? 0x1 : r.angle > 60.0 ? 0x2 : 0x3) << r.angle;
        }
        if (from == RoadKind::Motorway && turns.size() == 2) {
            for (const TurnLaneRecord& r : turns) {
                if (kindOf(r.toEdge) != RoadKind::MotorwayLink) continue;
                ++exits;
                // The exit gets the right lane alone, while going on along the motorway keeps
                // both.
                EXPECT_EQ(r.fromLanes, 0x2);
                for (const TurnLaneRecord& on : turns)
                    if (kindOf(on.toEdge) == RoadKind::Motorway) {
                        EXPECT_EQ(on.fromLanes, 0x3);
                    }
            }
        }
    }
    // Without these counts the test would also pass on a town where neither case occurs.
    EXPECT_GE(crossings, 4u);
    EXPECT_EQ(exits, 2u);
}

}  // namespace
}  // namespace map::demo
