#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "map/formats/RoutingVectorMap.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/RoutingNetworks.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/RoutingMapWriter.h"

namespace map {
namespace {

namespace w = writer;
using Signposts = std::vector<RoutingVectorMap::SignpostItem>;

// A square of four nodes and four roads, edge i from node i to node i + 1
// (edge 3 back to node 0), each leaving its start by slot 1 and reaching its
// end by slot 2.  Every turn at node 1 is forbidden.  Junction data, with
// directed ids (2e stored way, 2e + 1 against it):
//   6 -> 0: values 3, 5 and three signpost groups;
//   7 -> 1: values 9, 0;
//   4 -> 6: values 0, 4;
//   2 -> 4: signposts only, both groups without anything shown.
w::RoutingMapDescription junctionMap() {
    w::RoutingMapDescription d = testing::smallRoutingMap();
    d.header.stamp = 0x4A11C7;
    w::RoadNetwork n;
    n.graph = testing::routingGraph(31);
    n.graph.language = 1049;
    n.graph.maskC = 0x0000FFFFu;  // lane distances of 16 to 31 bits
    n.textIdWidth = 1;
    n.nodes = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        n.nodes[i].turnTable = i == 1 ? 1 : 0;
        w::RoadNetworkEdge e;
        e.from = i;
        e.to = (i + 1) % 4;
        e.length = 50;
        e.slots = {1, 2};
        n.edges.push_back(e);
    }
    n.graph.dictionary.tables = {{3, 3, std::vector<std::uint32_t>(9, 0), {}},
                                 {3, 3, std::vector<std::uint32_t>(9, 4), {}}};
    d.network = n;

    w::GraphTables t;
    t.textIdWidth = 1;
    w::JunctionRecord signposted{3, true, 0, true, std::array<std::uint32_t, 2>{3, 5}, {}};
    w::JunctionSignpostRecord shown;
    shown.texts = {0u};
    shown.lanes = {{std::nullopt, 0x1A3, 0x3006, 1000}, {1u, 2, 0x0200, 70000}};
    w::JunctionSignpostRecord onlyHidden;
    onlyHidden.lanes = {{std::nullopt, 1, 0x6000, 0}};
    w::JunctionSignpostRecord textOnly;
    textOnly.texts = {1u};
    textOnly.lanes = {{std::nullopt, 1, 0x3006, 0}};
    signposted.groups = {shown, onlyHidden, textOnly};
    w::JunctionRecord against{3, false, 0, false, std::array<std::uint32_t, 2>{9, 0}, {}};
    w::JunctionRecord zeroFirst{2, true, 3, true, std::array<std::uint32_t, 2>{0, 4}, {}};
    w::JunctionRecord nothingShown{1, true, 2, true, std::nullopt, {onlyHidden, w::JunctionSignpostRecord{}}};
    t.junctions = {signposted, against, zeroFirst, nothingShown};
    d.tables = t;
    return d;
}

class RoutingJunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        map_ = testing::openRoutingMap(w::writeRoutingMap(junctionMap()).bytes, 0x01);
        ASSERT_TRUE(map_);
        routing_ = dynamic_cast<RoutingVectorMap*>(map_.get());
    }

    std::unique_ptr<Map> map_;
    RoutingVectorMap* routing_ = nullptr;
};

TEST_F(RoutingJunctionsTest, TurnsAreAllowedUnlessForbidden) {
    const struct {
        std::uint32_t from, to;
        bool allowed;
        std::uint8_t first, second;
    } cases[] = {
        {0, 2, false, 0, 0},                       // through node 1: a forbidden turn of the version-31 graph
        {6, 0, true, 3, 5},                        // edge 3 the stored way
        {7, 1, true, 9, 0},                        // edge 3 against it
        {7, 0, true, 0, 0},                        // no junction data for this pair
        {6, 1, true, 0, 0},  {4, 6, false, 0, 4},  // stored values with a first value of 0 count as forbidden
        {2, 4, true, 0, 0},                        // signposts without values
    };
    const app::RouteOptions car;
    for (const auto& c : cases) {
        std::uint8_t first = 0xEE;
        std::uint8_t second = 0xEE;
        EXPECT_EQ(routing_->turnInfo(c.from, c.to, first, second, &car), c.allowed) << c.from << "->" << c.to;
        EXPECT_EQ(first, c.first) << c.from << "->" << c.to;
        EXPECT_EQ(second, c.second) << c.from << "->" << c.to;
        first = second = 0xEE;
        EXPECT_EQ(map_->getEdgePair(static_cast<std::int32_t>(c.from), static_cast<std::int32_t>(c.to), first,
                                    second, 0),
                  c.allowed ? 1 : 0)
            << c.from << "->" << c.to;
        EXPECT_EQ(first, c.first) << c.from << "->" << c.to;
    }
}

TEST_F(RoutingJunctionsTest, SignpostsLeaveOutLanesWithoutGuidanceAndEmptyItems) {
    Signposts list(1);
    list[0].texts = {os::String(u"kept")};
    EXPECT_EQ(routing_->junctionSignposts(6, 0, list), 3u);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(testing::ascii(list[0].texts.at(0)), "kept");

    const RoutingVectorMap::SignpostItem& shown = list[1];
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_EQ(testing::ascii(shown.texts[0]), "Main Street");
    ASSERT_EQ(shown.lanes.size(), 1u);
    EXPECT_EQ(shown.lanes[0].kind, 2);
    EXPECT_EQ(shown.lanes[0].value, 0x0200);
    EXPECT_EQ(shown.lanes[0].distance, 70000 & 0xFFFF);
    EXPECT_EQ(testing::ascii(shown.lanes[0].text), "River Road");

    // The group of 0x6000 lanes alone is gone; the text-only one stays.
    const RoutingVectorMap::SignpostItem& textOnly = list[2];
    ASSERT_EQ(textOnly.texts.size(), 1u);
    EXPECT_EQ(testing::ascii(textOnly.texts[0]), "River Road");
    EXPECT_TRUE(textOnly.lanes.empty());

    // Edge 3 against its direction has values but no signposts; pairs
    // without data, forbidden turns and groups with nothing shown leave the
    // list as it was.
    for (const auto& [from, to] : {std::pair{7u, 1u}, {7u, 0u}, {0u, 2u}, {2u, 4u}}) {
        Signposts unchanged(1);
        EXPECT_EQ(routing_->junctionSignposts(from, to, unchanged), 1u) << from << "->" << to;
        EXPECT_TRUE(unchanged[0].texts.empty() && unchanged[0].lanes.empty()) << from << "->" << to;
    }
    EXPECT_EQ(map_->connectElements(6, 0, 0), 2);
    EXPECT_EQ(map_->connectElements(6, 1, 0), 0);
}

}  // namespace
}  // namespace map
