// The edge descriptor's four builders word by word, the references' global
// ids, and seeding from edge positions.
#include "routing/multimap/mapgraphs/SearchEdge.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/modules/RoutingGraph.h"
#include "routing/testing/FakeMapRoadGraph.h"

namespace routing::multimap {
namespace {

using routing::testing::FakeMapRoadGraph;
using routing::testing::FakeRoadEdge;
using routing::testing::FakeRoadGraphDescription;

// Checks descriptors by building them from hand-made records and comparing raw words, so a field
// that moves by one bit fails here even when its accessor moves with it. Plain records and links
// feed the builders directly, while seeds need a graph, which the small fake road supplies. That
// same road then serves the seeding test, where a stub path search hands out fixed ids and costs.
// Several cases start from a descriptor with old contents, because some builders leave part of
// what they find in place.
constexpr std::uint32_t kEdgeNone = 0xFFFFFFFFu;

// Every word the builder reads carries a value of its own.
EdgeRecord descriptorSampleRecord(bool compound) {
    EdgeRecord r;
    // The values are distinct so that a word copied from the wrong index shows up as a wrong
    // number, not as a lucky match.
    r.words[0] = 7;
    r.words[1] = 3;                                     // end node
    r.words[2] = compound ? EdgeRecord::kCompound : 0;  // edge flags
    r.words[5] = 0x55u << 16 | 1u << 6;                 // road class, flag
    r.words[9] = 0x0A05;                                // slot 5 at the end, 10 at the start
    r.words[10] = 1234;
    r.words[11] = 111;
    r.words[12] = 112;
    r.words[13] = 113;
    r.words[14] = 114;
    r.words[15] = 2;  // start node
    r.words[16] = 116;
    r.words[17] = 117;
    // The two costs of a compound edge. A plain edge uses 500 whatever the direction or part.
    r.words[18] = 500;
    r.words[19] = 600;
    // Bit 27 is set and bit 26 is not, so the road may be driven from start to end but not back.
    // Bits 0-23 are the value that ends up in the low part of descriptor word 10.
    r.words[20] = 0x123456 | 1u << 27 | 1u << 30;  // along passage, flag
    return r;
}

TEST(SearchEdge, FromGraphEdgeInEachDirection) {
    const EdgeRecord r = descriptorSampleRecord(false);
    SearchEdge along;
    SearchEdge::fromGraphEdge(along, r, 1, 0);
    // Travel to the end node leaves at the start's slot 10 and arrives at slot 5. Words 6 to 8
    // take the record's words 11, 12 and 17, the set belonging to this direction.
    const SearchEdge::Words expectAlong = {7,
                                           500,
                                           3u << 6 | 1u << 5,
                                           1 | 1u << 1 | 1u << 3 | 1u << 4 | 10u << 6 | 5u << 10,
                                           1234,
                                           0,
                                           111,
                                           112,
                                           117,
                                           kEdgeNone,
                                           0x123456 | 0x55u << 24};
    EXPECT_EQ(along.words, expectAlong);

    SearchEdge against;
    SearchEdge::fromGraphEdge(against, r, 0, 0);
    // Here the reached node is 2, the slots swap, and words 6 to 8 come from the record's words
    // 13, 14 and 16. The start-to-end passage now stands at side 1: a backward search that steps
    // from end to start describes a drive from start to end.
    const SearchEdge::Words expectAgainst = {7,
                                             500,
                                             2u << 6 | 1u << 5,
                                             1u << 2 | 1u << 3 | 1u << 4 | 5u << 6 | 10u << 10,
                                             1234,
                                             0,
                                             113,
                                             114,
                                             116,
                                             kEdgeNone,
                                             0x123456 | 0x55u << 24};
    EXPECT_EQ(against.words, expectAgainst);
}

TEST(SearchEdge, CompoundEdgesChooseTheirCostByDirectionAndPart) {
    struct Case {
        bool compound;
        std::uint32_t direction;
        std::uint32_t part;
        std::uint32_t cost;
    };
    // A compound edge costs 600 when direction and part differ and 500 when they are equal; the
    // last two rows show that a plain edge ignores both.
    const Case cases[] = {
        {true, 1, 0, 600}, {true, 0, 1, 600},  {true, 0, 0, 500},
        {true, 1, 1, 500}, {false, 1, 0, 500}, {false, 0, 1, 500},
    };
    for (const Case& c : cases) {
        SearchEdge e;
        SearchEdge::fromGraphEdge(e, descriptorSampleRecord(c.compound), c.direction, c.part);
        EXPECT_EQ(e.cost(), c.cost) << c.compound << " d=" << c.direction << " p=" << c.part;
        // Compound edges carry the kNotNeighbour bit, so this also pins down how the descriptor
        // tells them from plain ones.
        EXPECT_EQ(e.isNeighbour(), !c.compound);
    }
}

// One road of 1000 length units made of two elements (100 and 900), and
// the compound edge over both; node 0 gives seeds the value 77.
struct EdgeSeedRoad {
    EdgeSeedRoad() : graph(description()) {}
    static FakeRoadGraphDescription description() {
        FakeRoadGraphDescription d;
        d.nodes.resize(3);
        d.nodes[0].seedValue = 77;
        FakeRoadEdge first;
        first.from = 0;
        first.to = 1;
        first.length = 100;
        FakeRoadEdge second;
        second.from = 1;
        second.to = 2;
        second.length = 900;
        FakeRoadEdge whole;
        whole.from = 0;
        whole.to = 2;
        whole.length = 1000;
        // One-way on purpose: with both directions open, the tests could not tell which passage
        // bit a seed took. The slots 3 and 4 differ for the same reason.
        whole.along = true;
        whole.against = false;
        whole.slotAtStart = 3;
        whole.slotAtEnd = 4;
        whole.roadClass = 9;
        whole.elements = {0, 1};
        d.edges = {first, second, whole};
        return d;
    }
    EdgePosition position(std::uint32_t offset, std::uint32_t further) const {
        EdgePosition p;
        // The position lies on the compound edge, not on one of its two elements, so its offset
        // runs over the whole 1000 units.
        p.record = graph.recordOf(graph.edgeIndex(2));
        p.offset = offset;
        p.further = further;
        return p;
    }
    FakeMapRoadGraph graph;
};

TEST(SearchEdge, FromEdgePositionTowardEachEnd) {
    EdgeSeedRoad road;
    // 1000 map units off the road weigh 18.66 metres.
    const EdgePosition p = road.position(50, 1000);
    const std::uint32_t compound = road.graph.edgeIndex(2);

    SearchEdge toEnd;
    SearchEdge::fromEdgePosition(toEnd, 40, road.graph, p, true, 1, 321);
    EXPECT_EQ(toEnd.edgeId(), 40u);
    EXPECT_EQ(toEnd.cost(), 321u);
    // 50 units from the start plus 18.66 metres off the road, with the fraction dropped, gives 68.
    // That is short of the first element's 100, hence node 1 below.
    EXPECT_EQ(toEnd.value24(), 68u);
    // The node the graph gives for that value: the end of the first element.
    EXPECT_EQ(toEnd.reachedNode(), 1u);
    EXPECT_EQ(toEnd.words[2] & 0x3F, SearchEdge::kSeed);
    // Only the slot at the reached end is filled in (4, the end slot); the leave slot stays zero
    // because a seed starts in the middle of the edge.
    EXPECT_EQ(toEnd.flags(), 1 | SearchEdge::kPassable0 | 1u << 4 | 4u << 10);
    EXPECT_EQ(toEnd.words[5], 77u);
    EXPECT_EQ(toEnd.words[6], kEdgeNone);
    EXPECT_EQ(toEnd.words[7], kEdgeNone);
    EXPECT_EQ(toEnd.words[8], kEdgeNone);
    // Word 0 holds the seed's own id, so the graph edge the position lies on is kept in word 9.
    EXPECT_EQ(toEnd.words[9], compound);
    EXPECT_EQ(toEnd.length(), 1000u);
    EXPECT_EQ(toEnd.roadClass(), 9u);

    SearchEdge toStart;
    SearchEdge::fromEdgePosition(toStart, 41, road.graph, p, true, 0, 5);
    // Measured from the other end: 1000 - 50 = 950, plus the same 18 off the road, gives 968.
    EXPECT_EQ(toStart.value24(), 968u);
    EXPECT_EQ(toStart.reachedNode(), 0u);
    // f set: side 0 takes the against bit, which this road lacks.
    EXPECT_EQ(toStart.flags(), 1u << 4 | 3u << 10);

    // f clear: the passage bits go to side 1, crosswise.
    SearchEdge::fromEdgePosition(toEnd, 40, road.graph, p, false, 1, 321);
    EXPECT_EQ(toEnd.flags() & 6, 0u);
    SearchEdge::fromEdgePosition(toStart, 41, road.graph, p, false, 0, 5);
    EXPECT_EQ(toStart.flags() & 6, SearchEdge::kPassable1);
}

TEST(SearchEdge, FromVirtualLinkLeavesEitherEnd) {
    VirtualLinkRecord link;
    link.words[1] = 0x0B00 | 1u << 16;  // 4-bit value 11; passage bit 16 only
    link.words[2] = 99;
    link.words[3] = 6u << 5;
    link.words[4] = 20;
    link.words[5] = 30;
    link.words[6] = 1000;
    link.words[7] = 2000;
    // Both slot words are wider than the descriptor's four-bit fields: 0x12 is cut to 2 and 0x34
    // to 4.
    link.words[8] = 0x12;
    link.words[9] = 0x34;

    struct Case {
        std::uint32_t node;
        std::uint32_t cost;
        std::uint32_t reached;
        std::uint32_t passage;
        std::uint32_t leave;
        std::uint32_t reach;
    };
    const Case cases[] = {
        {20, 1000, 30, SearchEdge::kPassable0, 2, 4},
        {30, 2000, 20, SearchEdge::kPassable1, 4, 2},
        // Neither end: cost and reached node as the slot had them.
        {25, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh, zeroed descriptor in each round is what makes the zeros expected for node 25
        // predictable, since that case leaves cost and reached node untouched.
        ExtendedSearchEdge e;
        // A null source is enough here: building the descriptor does not ask for the link's
        // element list.
        SearchEdge::fromVirtualLink(e, 500, c.node, link, nullptr);
        EXPECT_EQ(e.edge.edgeId(), 500u) << c.node;
        EXPECT_EQ(e.edge.cost(), c.cost) << c.node;
        EXPECT_EQ(e.edge.reachedNode(), c.reached) << c.node;
        EXPECT_EQ(e.edge.flags() & 6, c.passage) << c.node;
        EXPECT_EQ(e.edge.leaveSlot(), c.leave) << c.node;
        EXPECT_EQ(e.edge.reachSlot(), c.reach) << c.node;
        EXPECT_EQ(e.edge.kind(), SearchEdge::kKindVirtualLink) << c.node;
        EXPECT_FALSE(e.edge.isNeighbour()) << c.node;
        // The link's 4-bit value sits in the low bits of word 2, and the seed and passage bits
        // above it stay clear.
        EXPECT_EQ(e.edge.words[2] & 0x3F, 11u) << c.node;
        EXPECT_EQ(e.edge.words[4], 0u);
        EXPECT_EQ(e.edge.words[5], 99u);
        EXPECT_EQ(e.edge.words[6], kEdgeNone);
        EXPECT_EQ(e.edge.words[7], kEdgeNone);
        EXPECT_EQ(e.link.key(), 6u);
    }
}

TEST(SearchEdge, FromPackedEdgeOfTheGraphFile) {
    SearchEdge e;
    // Byte 7 is the top byte of the second word, so 0x80 there is bit 31, which becomes
    // kNotNeighbour. The first word is all ones to show that only its low 18 bits reach the edge
    // id.
    const std::uint8_t allSet[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80};
    SearchEdge::fromPackedEdge(e, allSet);
    EXPECT_EQ(e.edgeId(), 0x3FFFFu);
    EXPECT_EQ(e.reachedNode(), 0u);
    EXPECT_FALSE(e.isNeighbour());
    EXPECT_EQ(e.flags(), SearchEdge::kNotNeighbour | 1u << 4);
    EXPECT_EQ(e.words[9], kEdgeNone);

    // Bits above the fifteen flags are kept; every field lands in its place.
    SearchEdge mixed;
    mixed.words[3] = 0xFFFF8000u;
    // Stale cost and extra cost: the builder has to clear both, as the packed form supplies
    // neither.
    mixed.words[1] = 77;
    mixed.words[5] = 55;
    // The node is in the low bits, the leave slot 5 starts at bit 23 and the reach slot 9 at bit
    // 27. Bit 31 stays clear, so this edge is a neighbour.
    const std::uint32_t w1 = 0x1234 | 1u << 19 | 1u << 21 | 1u << 22 | 5u << 23 | 9u << 27;
    SearchEdge::fromPackedEdge(mixed, 0xABCDE | 3u << 18, w1);
    // Bits 18 and 19 are cut off: 0xABCDE becomes 0x2BCDE.
    EXPECT_EQ(mixed.edgeId(), 0xABCDEu & 0x3FFFF);
    EXPECT_EQ(mixed.cost(), 0u);
    EXPECT_EQ(mixed.reachedNode(), 0x1234u);
    EXPECT_EQ(mixed.flags(), 0xFFFF8000u | 1 | SearchEdge::kPassable1 | SearchEdge::kSourceFlag | 1u << 4 |
                                 5u << 6 | 9u << 10);
    EXPECT_EQ(mixed.words[5], 0u);
    EXPECT_EQ(mixed.words[10], 0u);
}

TEST(SearchEdge, ReferencesGiveGlobalIds) {
    SearchEdgeRef real;
    real.map = 40;
    real.edge.words[0] = 100;
    real.edge.setReachedNode(9);
    real.edge.words[3] = SearchEdge::kPassable1;
    // Local id 100 is 0x64 in the low bits. The map part is not one fixed shift for every map: map
    // 5 below gives 0x14000000, which is 5 << 26, while 40 << 26 would be 0xA0000000.
    EXPECT_EQ(real.edgeId(), 0x88000064u);
    EXPECT_EQ(real.reachedNodeId(), 0x88000009u);
    EXPECT_FALSE(real.isPassable(0));
    EXPECT_TRUE(real.isPassable(1));
    EXPECT_FALSE(real.isPassable(2));

    SearchEdgeRef link;
    link.isVirtual = 1;
    link.map = 40;
    link.firstId = 0xFE000003u;
    link.secondId = 0x14000064u;
    // The stored ids come back unchanged although a map is set; combining them with map 40 would
    // corrupt ids that are already global.
    EXPECT_EQ(link.edgeId(), 0xFE000003u);
    EXPECT_EQ(link.reachedNodeId(), 0x14000064u);
    EXPECT_TRUE(link.isPassable(0));
    // Virtual references pass on whatever side is asked, even with no passage bit in their
    // descriptor.
    EXPECT_TRUE(link.isPassable(7));

    TGraphEdgeRef overview;
    overview.map = 5;
    overview.record[1] = 100;
    overview.record[2] = kEdgeNone;
    EXPECT_EQ(overview.firstId(), 0x14000064u);
    // The "none" id must survive the conversion; merged with a map number it would look like a
    // real id.
    EXPECT_EQ(overview.secondId(), kEdgeNone);

    const TGraphEdgeRef v = TGraphEdgeRef::makeVirtual(0xFE000001u, 0x14000064u);
    EXPECT_EQ(v.isVirtual, 1);
    EXPECT_EQ(v.map, 0);
    EXPECT_EQ(v.firstId(), 0xFE000001u);
    EXPECT_EQ(v.secondId(), 0x14000064u);
    EXPECT_EQ(v.flagWord(), 1u);
    for (std::size_t i = 0; i + 1 < TGraphEdgeRef::kRecordWords; ++i) EXPECT_EQ(v.record[i], 0u) << i;

    const TGraphEdgeRef none = TGraphEdgeRef::none();
    EXPECT_EQ(none.isVirtual, 0);
    // The flag word is 1 for a virtual reference too, so only isVirtual separates the two.
    EXPECT_EQ(none.flagWord(), 1u);
}

// A path search whose leaving costs are given per position and direction.
class EdgeSeedingPathSearch final : public PathSearch {
public:
    EdgeSeedingPathSearch(MapRoadGraph& graph, std::vector<std::uint32_t> costs)
        : graph_(graph), costs_(costs) {}
    MapRoadGraph& seedGraph() override { return graph_; }
    std::uint32_t seedBaseId(const std::vector<EdgePosition>&) override { return 1000; }
    std::uint32_t leaveCost(const EdgePosition& position, std::uint32_t direction) override {
        // The offset doubles as an index: costs lie in pairs, toward the end node first. Offset 1
        // with direction 0 reads costs_[3], so the list needs two entries for each offset used.
        return costs_[position.offset * 2 + (direction == 1 ? 0 : 1)];
    }

private:
    MapRoadGraph& graph_;
    std::vector<std::uint32_t> costs_;
};

TEST(SearchEdge, SeedEdgesKeepTheListOnlyWhenOneIsPassable) {
    EdgeSeedRoad road;
    // Offsets 0 and 1 select the positions' cost pairs.
    const std::vector<EdgePosition> positions = {road.position(0, 0), road.position(1, 0)};
    // Three leftover entries show that the result replaces the list instead of being appended to
    // it.
    std::vector<SearchEdge> out(3);

    // Toward the end node (f set) the road is passable on side 0.
    EdgeSeedingPathSearch open(road.graph, {10, 11, kEdgeNone, 13});
    EXPECT_EQ(open.seedEdges(positions, true, out), 1000u);
    ASSERT_EQ(out.size(), 4u);
    const std::uint32_t ids[] = {1000, 1001, 1002, 1003};
    const std::uint32_t directions[] = {1, 0, 1, 0};
    // The closed descriptor 1002 stays in the list with its "none" cost. Dropping it would break
    // the rule that position i owns ids base + 2i and base + 2i + 1.
    const std::uint32_t costs[] = {10, 11, kEdgeNone, 13};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].edgeId(), ids[i]);
        EXPECT_EQ(out[i].direction(), directions[i]);
        EXPECT_EQ(out[i].cost(), costs[i]);
    }

    // Closed toward the end, and no passage bit toward the start: nothing.
    EdgeSeedingPathSearch closed(road.graph, {kEdgeNone, 11, kEdgeNone, 13});
    // The base id is returned even when the list is emptied, so callers must look at the list to
    // learn whether a seed exists.
    EXPECT_EQ(closed.seedEdges(positions, true, out), 1000u);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace routing::multimap
