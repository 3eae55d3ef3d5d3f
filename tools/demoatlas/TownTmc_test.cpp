// The generated town's traffic location codes as the program reads them:
// chains and points from the atlas, the routing map's references of its
// road elements and back, and the replay of the town's broadcast.
#include "tools/demoatlas/TownTmc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/testing/TempFolder.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasMapTable.h"
#include "map/formats/MapTypes.h"
#include "map/formats/RoutingVectorMap.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/TownGenerator.h"

namespace map::demo {
namespace {

using Codes = std::vector<std::uint16_t>;

constexpr std::uint32_t kSeed = 1;
// The table key the atlas is asked with: the country code in the low byte, the extended country
// code in the next, the table number from bit 16. Here 0xD, 0xE0 << 8 and 1 << 16 give 0x1E00D.
constexpr std::uint32_t kKey =
    kTmcCountryCode | std::uint32_t{kTmcExtendedCountryCode} << 8 | std::uint32_t{kTmcTableNumber} << 16;

// The result refers into tmc.locations, so it holds only while that vector is neither changed nor
// destroyed.
const TownTmcLocation& locationOf(const TownTmc& tmc, std::uint16_t code) {
    const auto it = std::find_if(tmc.locations.begin(), tmc.locations.end(),
                                 [&](const TownTmcLocation& l) { return l.code == code; });
    EXPECT_NE(it, tmc.locations.end()) << code;
    return *it;
}

// The atlas is made once for the whole suite and the tests only read from it. The three tests that
// ask the atlas each open it anew from the folder.
class TownTmcTest : public ::testing::Test {
protected:
    // The order matters: the graph is built from the model and the codes from both. The atlas is
    // written from the same model and seed, so the values computed here are the ones to expect
    // when it is read.
    static void SetUpTestSuite() {
        model_ = new Model(generateTown(kSeed));
        graph_ = new RoadGraph(buildRoadGraph(*model_));
        tmc_ = new TownTmc(townTmc(*model_, *graph_));
        folder_ = new os::testing::TempFolder("towntmc");
        const AtlasReadBack report =
            makeDemoAtlas(*model_, demoAtlasMaps(*model_, kSeed), {}, folder_->hostOf("atlas"));
        routingMap_ = static_cast<std::uint32_t>(report.towns.at(0).routingMapNumber);
    }
    static void TearDownTestSuite() {
        delete folder_;
        delete tmc_;
        delete graph_;
        delete model_;
    }

    const TownGraph& town() const { return graph_->towns[0]; }
    // An element number of the routing map is an index into the town's edges; the edge names its
    // road by index in the whole model.
    const Road& roadOf(std::uint32_t element) const { return model_->roads[town().edges.at(element).road]; }
    // Edges name their ends by the town's own node numbers, which modelNodes turns into indices of
    // the model's nodes.
    const Node& nodeAt(std::uint32_t mapNode) const { return model_->nodes[town().modelNodes[mapNode]]; }
    // The ring's codes lie below kMotorwayFirstCode, so the highest of them is the location just
    // before the seam, followed in direction 0 by kRingFirstCode again. Without ring locations the
    // result is kRingFirstCode itself.
    std::uint16_t lastRingCode() const {
        std::uint16_t last = kRingFirstCode;
        for (const TownTmcLocation& l : tmc_->locations)
            if (l.code < kMotorwayFirstCode) last = std::max(last, l.code);
        return last;
    }

    static Model* model_;
    static RoadGraph* graph_;
    static TownTmc* tmc_;
    static os::testing::TempFolder* folder_;
    static std::uint32_t routingMap_;
};

Model* TownTmcTest::model_ = nullptr;
RoadGraph* TownTmcTest::graph_ = nullptr;
TownTmc* TownTmcTest::tmc_ = nullptr;
os::testing::TempFolder* TownTmcTest::folder_ = nullptr;
std::uint32_t TownTmcTest::routingMap_ = 0;

TEST_F(TownTmcTest, TheAtlasWalksChainsAlongTheRingAndTheMotorway) {
    const std::uint16_t last = lastRingCode();
    // With five ring locations or more, the codes around the seam (last - 1, last, 1000 and 1001)
    // all differ, so a chain cannot match by running into itself.
    ASSERT_GE(last - kRingFirstCode, 4);
    const std::uint16_t m = kMotorwayFirstCode;
    // The cast is needed because base + k is an int, which a braced list of 16-bit codes would
    // refuse as narrowing.
    auto at = [](int base, int k) { return static_cast<std::uint16_t>(base + k); };
    // The atlas takes a message to cover its location and extent further
    // ones; the walk's end comes after them.
    const struct {
        const char* what;
        std::uint16_t start;
        std::uint32_t direction, extent;
        // The start, then extent further codes, then the end: extent + 2 codes unless the road
        // stops first. Extent 2 from 2000 gives 2000 to 2003, while extent 5 from 2002 stops at
        // 2003. With no neighbour at all, as at 2000 in direction 1, the chain is empty.
        Codes chain;
    } cases[] = {
        {"motorway southbound, extent 2", m, 0, 2, {m, at(m, 1), at(m, 2), at(m, 3)}},
        {"motorway northbound, extent 1", at(m, 2), 1, 1, {at(m, 2), at(m, 1), m}},
        {"motorway past its southern end", at(m, 2), 0, 5, {at(m, 2), at(m, 3)}},
        {"motorway past its northern end", m, 1, 2, {}},
        {"ring road onwards", kRingFirstCode, 0, 0, {kRingFirstCode, at(kRingFirstCode, 1)}},
        {"ring road across its seam", last, 0, 1, {last, kRingFirstCode, at(kRingFirstCode, 1)}},
        {"ring road backwards", kRingFirstCode, 1, 1, {kRingFirstCode, last, at(last, -1)}},
    };
    OpenedDemoAtlas opened(folder_->hostOf("atlas"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Codes chain;
        // The location key has the code in its low 16 bits and the direction above them: 2002 in
        // direction 1 is 0x107D2. The return value has to agree with the chain, true just when
        // codes are expected.
        EXPECT_EQ(opened.atlas().findTmcLocationByKey(c.start | c.direction << 16, kKey, c.extent, chain,
                                                      true),
                  !c.chain.empty());
        EXPECT_EQ(chain, c.chain);
    }
    // It starts with an entry so that the check below shows a failed search emptying the caller's
    // vector. 999 lies just below the first ring code and belongs to no location.
    Codes none{1};
    EXPECT_FALSE(opened.atlas().findTmcLocationByKey(999, kKey, 1, none, true));
    EXPECT_TRUE(none.empty());
}

TEST_F(TownTmcTest, PointsOfTheLocationsLieOnTheirRoads) {
    OpenedDemoAtlas opened(folder_->hostOf("atlas"));
    // Points of a road kind: its graph nodes.
    auto onRoad = [&](const Node& p, RoadKind kind) {
        // The comparison is exact in both coordinates: a location's point has to be a node of the
        // graph, and one merely near the road does not count.
        for (const GraphEdge& e : town().edges) {
            if (model_->roads[e.road].kind != kind) continue;
            for (std::uint32_t n : {e.from, e.to})
                if (nodeAt(n).x == p.x && nodeAt(n).y == p.y) return true;
        }
        return false;
    };
    std::size_t ring = 0, motorway = 0;
    for (const TownTmcLocation& l : tmc_->locations) {
        SCOPED_TRACE(l.code);
        const RoadKind kind = l.code >= kMotorwayFirstCode ? RoadKind::Motorway : RoadKind::Primary;
        (kind == RoadKind::Motorway ? motorway : ring) += 1;
        for (std::uint32_t direction : {0u, 1u}) {
            map::TmcLocation point;
            // The pair takes the table key first and the packed code and direction second; the
            // point comes back as x, then y.
            opened.atlas().findTmcLocation({kKey, l.code | direction << 16}, point);
            const Node& expected = direction == 0 ? l.point0 : l.point1;
            EXPECT_EQ(point.first, expected.x);
            EXPECT_EQ(point.second, expected.y);
            EXPECT_TRUE(onRoad(expected, kind));
        }
    }
    // These minimums keep the loop above from passing on an almost empty table. Four on the
    // motorway are its two ends and two junctions.
    EXPECT_GE(ring, 8u);
    EXPECT_GE(motorway, 4u);
    // The two carriageways meet at the motorway's ends: one point there.
    const TownTmcLocation& north = locationOf(*tmc_, kMotorwayFirstCode);
    EXPECT_EQ(north.point0.x, north.point1.x);
    const TownTmcLocation& junction = locationOf(*tmc_, kMotorwayFirstCode + 1);
    // Between the ends the carriageways lie side by side. The motorway runs north to south, so a
    // junction's two points share y and differ in x.
    EXPECT_NE(junction.point0.x, junction.point1.x);
    EXPECT_EQ(junction.point0.y, junction.point1.y);
}

TEST_F(TownTmcTest, TheRoutingMapTellsTheElementsOfALocationAndBack) {
    OpenedDemoAtlas opened(folder_->hostOf("atlas"));
    Map* map = opened.atlas().getMapAll(routingMap_, AtlasMapTable::kUse);
    ASSERT_NE(map, nullptr);
    // Gives the map back on every way out, also when an ASSERT leaves the test early. It is made
    // after the null check, so there is a map to give back, and after opened, so it is destroyed
    // first, while the atlas is still open.
    struct GiveBack {
        Atlas& atlas;
        std::uint32_t n;
        ~GiveBack() { atlas.releaseMap(n, AtlasMapTable::kUse); }
    } giveBack{opened.atlas(), routingMap_};
    auto* routing = dynamic_cast<RoutingVectorMap*>(map);
    ASSERT_NE(routing, nullptr);
    RoutingTmcIndex* index = routing->tmcLocationIndex();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->service(), (TmcTableService{kTmcCountryCode, kTmcExtendedCountryCode, kTmcTableNumber}));

    // A closure of the ring at its first location, direction 0, blocks the
    // ring road from that location to the next one: one two-way ring edge
    // from the first location's point to the second's.
    std::vector<std::uint32_t> blocked;
    index->elementsOfLocation(kRingFirstCode, 0, blocked);
    // Fatal rather than EXPECT, since blocked[0] is read next.
    ASSERT_EQ(blocked.size(), 1u);
    const GraphEdge& edge = town().edges[blocked[0]];
    EXPECT_EQ(roadOf(blocked[0]).kind, RoadKind::Primary);
    EXPECT_TRUE(edge.forward && edge.backward);
    EXPECT_EQ(nodeAt(edge.from).x, locationOf(*tmc_, kRingFirstCode).point0.x);
    EXPECT_EQ(nodeAt(edge.from).y, locationOf(*tmc_, kRingFirstCode).point0.y);
    EXPECT_EQ(nodeAt(edge.to).y, locationOf(*tmc_, kRingFirstCode + 1).point0.y);
    EXPECT_EQ(nodeAt(edge.to).x, locationOf(*tmc_, kRingFirstCode + 1).point0.x);
    // The same stretch taken the other way is the next location's, in
    // direction 1.
    std::vector<std::uint32_t> back;
    index->elementsOfLocation(kRingFirstCode + 1, 1, back);
    EXPECT_EQ(back, blocked);

    // Every reference the town made reads back both ways; no element leads.
    std::set<std::uint32_t> withRefs;
    for (const TmcElementRef& r : tmc_->refs) {
        SCOPED_TRACE(std::to_string(r.code) + "/" + std::to_string(r.direction));
        std::vector<std::uint32_t> elements;
        index->elementsOfLocation(r.code, r.direction, elements);
        EXPECT_NE(std::find(elements.begin(), elements.end(), r.element), elements.end());
        EXPECT_TRUE(std::is_sorted(elements.begin(), elements.end()));
        std::vector<TmcCode> refs;
        EXPECT_EQ(index->locationsOfElement(r.element, refs), 0u);
        EXPECT_NE(std::find(refs.begin(), refs.end(), TmcCode{r.code, r.direction}), refs.end());
        // Kept for the loop over all edges below, which checks the converse: an element the town
        // gave no reference must have none in the map either.
        withRefs.insert(r.element);
        const RoadKind kind = roadOf(r.element).kind;
        EXPECT_EQ(kind, r.code >= kMotorwayFirstCode ? RoadKind::Motorway : RoadKind::Primary);
    }
    // A motorway element runs one way: its one reference has the
    // carriageway's direction.
    for (std::uint32_t e = 0; e < town().edges.size(); ++e) {
        std::vector<TmcCode> refs;
        index->locationsOfElement(e, refs);
        EXPECT_EQ(refs.empty(), withRefs.count(e) == 0) << e;
        if (roadOf(e).kind == RoadKind::Motorway && !refs.empty()) {
            EXPECT_EQ(refs.size(), 1u);
            // y grows to the north, so an edge that ends at a smaller y than it starts runs south,
            // which is direction 0.
            const bool south = nodeAt(town().edges[e].to).y < nodeAt(town().edges[e].from).y;
            EXPECT_EQ(refs[0].flag, south ? 0 : 1) << e;
        }
    }
    std::vector<std::uint32_t> nothing;
    index->elementsOfLocation(999, 0, nothing);
    EXPECT_TRUE(nothing.empty());
}

TEST_F(TownTmcTest, TheReplayClosesTheRingAtItsFirstLocation) {
    const std::string replay = townTmcReplay(*tmc_);
    std::istringstream lines(replay);
    std::string line;
    std::vector<std::vector<std::uint32_t>> groups;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream blocks(line);
        std::vector<std::uint32_t> g;
        std::string block;
        while (blocks >> block) {
            // Checked before the conversion because stoul would accept shorter and longer numbers
            // too.
            ASSERT_EQ(block.size(), 4u) << line;
            g.push_back(static_cast<std::uint32_t>(std::stoul(block, nullptr, 16)));
        }
        ASSERT_EQ(g.size(), 4u) << line;
        groups.push_back(g);
    }
    // One 1A group, two 3A groups and the closure twice. Fatal, as groups 0 to 4 are read by index
    // below.
    ASSERT_EQ(groups.size(), 5u);
    for (const auto& g : groups) EXPECT_EQ(g[0] >> 12, kTmcCountryCode);  // the PI names the country
    // The top five bits of the second block are the group type and a version bit, 0 for A: type 1
    // gives 2, type 3 gives 6 and type 8 gives 16.
    EXPECT_EQ(groups[0][1] >> 11, 1u << 1);                               // 1A
    EXPECT_EQ(groups[0][2], kTmcExtendedCountryCode);
    EXPECT_EQ(groups[1][1] >> 11, 3u << 1);  // 3A: table number, then service id
    EXPECT_EQ((groups[1][2] >> 6) & 0x3F, kTmcTableNumber);
    EXPECT_EQ((groups[2][2] >> 6) & 0x3F, kTmcServiceId);
    EXPECT_EQ(groups[2][2] >> 14, 1u);
    for (std::size_t i : {3u, 4u}) {
        EXPECT_EQ(groups[i][1] >> 11, 8u << 1);  // 8A, a single-group message
        EXPECT_NE(groups[i][1] & 0x08, 0u);
        // The third block packs the event in bits 0 to 10, the extent in bits 11 to 13 and the
        // direction in bit 14. Event 24 with extent 1 in direction 0 is 24 + 2048, or 0x0818 with
        // bit 15 clear.
        EXPECT_EQ(groups[i][2] & 0x7FF, 24u);  // closed
        EXPECT_EQ((groups[i][2] >> 11) & 7, 1u);
        EXPECT_EQ((groups[i][2] >> 14) & 1, 0u);
        EXPECT_EQ(groups[i][3], kRingFirstCode);
    }
    // Without locations there is nothing to broadcast, and make_demo_atlas leaves the replay file
    // out when the text is empty.
    EXPECT_TRUE(townTmcReplay(TownTmc{}).empty());
}

}  // namespace
}  // namespace map::demo
