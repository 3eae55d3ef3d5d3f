#include "routing/multimap/data/OverviewGraphData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "app/route/RouteOptions.h"
#include "map/MapExceptions.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/OverviewDataWriter.h"
#include "mapwriter/OverviewTileWriter.h"
#include "mapwriter/RoutingTileWriter.h"
#include "routing/multimap/data/OverviewTileKeys.h"
#include "routing/testing/ListedJunctions.h"

namespace routing::multimap {
namespace {

namespace w = map::writer;
using Bytes = std::vector<std::uint8_t>;

// The writer keeps its own copy of the tile's key layout; it must be the
// one read here.
static_assert(w::OverviewTileKeyLayout::kWidth == OverviewTileKeys::kWidth);
static_assert(w::OverviewTileKeyLayout::kElementBit == OverviewTileKeys::kElementBit);
static_assert(w::OverviewTileKeyLayout::kLocalLimit == OverviewTileKeys::kLocalLimit);
static_assert(w::OverviewTileKeyLayout::kBeyond == OverviewTileKeys::kBeyond);
static_assert(w::OverviewTileKeyLayout::elementKey(77) == OverviewTileKeys::elementKey(77));
static_assert(w::OverviewTileKeyLayout::memberKey(77) == OverviewTileKeys::memberKey(77));

// Three junction members, nodes 5 (or `first`), 9 and 12: the first with
// ways to 9 and 12, 9 with a way back to the first; the first way is
// `length` long, so that tiles tell apart.  Element 3 reaches 9 and is
// reached from the first; element 4 reaches 12.
w::WrittenRoutingTile overviewTile(std::uint32_t length, std::uint32_t first = 5) {
    w::OverviewTilePlan plan;
    plan.members = {first, 9, 12};
    plan.crossings = {{0, 1, length, 40}, {0, 2, 70, 7}, {1, 0, 300, 41}};
    plan.elements = {{3, {1}, {0}}, {4, {2}, {}}};
    return w::writeRoutingTile(w::overviewTileDescription(plan));
}

void appendOverviewBytes(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

class MemoryOverviewFiles final : public OverviewFiles {
public:
    explicit MemoryOverviewFiles(Bytes atlas)
        : atlas_(std::move(atlas)), source_(atlas_.data(), atlas_.size()) {}
    os::StreamSource& atlasFile() override { return source_; }
    std::unique_ptr<os::StreamSource> mapFile(std::int32_t mapNumber, std::uint64_t& baseOffset) override {
        const auto found = maps.find(mapNumber);
        if (found == maps.end()) return nullptr;
        baseOffset = mapBase;
        return std::make_unique<map::testing::BorrowedSource>(found->second.data(), found->second.size());
    }

    std::map<std::int32_t, Bytes> maps;
    std::uint64_t mapBase = 0;

private:
    Bytes atlas_;
    map::testing::BorrowedSource source_;
};

constexpr std::uint32_t kOverviewDirectory = 16;
constexpr std::uint32_t kOverviewBase = 0x100;

// An atlas file below format 70: the directory at 16, then tiles A (first
// edge 300 long) and B (500, its first member node 7) for maps 0 and 1; map 2's entry points beyond
// the file.
struct TilesInTheAtlas {
    TilesInTheAtlas() : a(overviewTile(300)), b(overviewTile(500, 7)) {
        const std::uint32_t tileA = kOverviewDirectory + 4 + 3 * 8;
        const std::uint32_t tileB = tileA + static_cast<std::uint32_t>(a.bytes.size());
        Bytes file(kOverviewDirectory, 0);
        appendOverviewBytes(file, w::writeRoutingDirectory({kOverviewBase, {tileA, tileB, 1u << 20}},
                                                           kOverviewDirectory));
        appendOverviewBytes(file, a.bytes);
        appendOverviewBytes(file, b.bytes);
        files = std::make_unique<MemoryOverviewFiles>(file);
    }
    w::WrittenRoutingTile a, b;
    std::unique_ptr<MemoryOverviewFiles> files;
};

TEST(OverviewGraphData, BelowFormat70TheTilesLieInTheAtlasFile) {
    TilesInTheAtlas atlas;
    AtlasOverview overview(*atlas.files, {68, kOverviewDirectory, 0});
    const app::RouteOptions options;
    OverviewGraphData* first = overview.overviewGraphData(0, options);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->tile().nodeAreaEnd(), atlas.a.nodeAreaEnd);
    EXPECT_EQ(first->tile().edge(atlas.a.edgeIds[0][0]).raw.length, 300u);
    OverviewGraphData* second = overview.overviewGraphData(1, options);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->tile().edge(atlas.b.edgeIds[0][0]).raw.length, 500u);
    // Kept, not read again.
    EXPECT_EQ(overview.overviewGraphData(0, options), first);
    EXPECT_EQ(overview.graphDataCount(), 2u);

    EXPECT_THROW(overview.overviewGraphData(2, options), map::MapFormatException);
    EXPECT_EQ(overview.overviewGraphData(158, options), nullptr);
    EXPECT_EQ(overview.overviewGraphData(-1, options), nullptr);
    EXPECT_EQ(overview.graphDataCount(), 2u);
    overview.clearGraphData();
    EXPECT_EQ(overview.graphDataCount(), 0u);
    ASSERT_NE(overview.overviewGraphData(1, options), nullptr);
    EXPECT_EQ(overview.graphDataCount(), 1u);

    // Without a directory there is nothing to read.
    AtlasOverview none(*atlas.files, {68, 0, 0});
    EXPECT_EQ(none.overviewGraphData(0, options), nullptr);
}

TEST(OverviewGraphData, FromFormat70TheTilesLieInTheMapFiles) {
    // The directory's entries point at words that place each tile in its
    // map's own file; map 0's tile lies 6 bytes into its map, which starts
    // 10 bytes into the file.
    const w::WrittenRoutingTile tile = overviewTile(300);
    const std::uint32_t words = kOverviewDirectory + 4 + 3 * 8;
    Bytes file(kOverviewDirectory, 0);
    appendOverviewBytes(file, w::writeRoutingDirectory({kOverviewBase, {words, words + 4, words + 8}},
                                                       kOverviewDirectory));
    appendOverviewBytes(file, {6, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F});
    MemoryOverviewFiles files(file);
    Bytes mapFile(16, 0xEE);
    appendOverviewBytes(mapFile, tile.bytes);
    files.maps[0] = mapFile;
    files.maps[2] = mapFile;
    files.mapBase = 10;

    AtlasOverview overview(files, {OverviewLocation::kTilesInMapFiles, kOverviewDirectory, 0});
    const app::RouteOptions options;
    OverviewGraphData* data = overview.overviewGraphData(0, options);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->tile().edge(tile.edgeIds[0][0]).raw.length, 300u);
    // Map 1 has no file; map 2's word places its tile beyond its file.
    EXPECT_EQ(overview.overviewGraphData(1, options), nullptr);
    EXPECT_THROW(overview.overviewGraphData(2, options), map::MapFormatException);
}

// Records the cost queries and answers them with `answer`.
class RecordingCostMaps final : public OverviewCostMaps {
public:
    struct Query {
        std::int32_t map;
        OverviewCostEntry from, to;
        std::uint32_t toNode;
        std::uint32_t toKey;
        bool withJams;
    };
    bool openRoutingMap(std::int32_t mapNumber) override {
        opened.push_back(mapNumber);
        return mapNumber != closedMap;
    }
    std::int32_t entryCost(std::int32_t mapNumber, const OverviewCostEntry& from, const OverviewCostEntry& to,
                           bool withJams) override {
        queries.push_back(
            {mapNumber, from, to, to.record ? to.record->id : 0u, to.record ? to.record->key : 0u, withJams});
        return answer;
    }

    std::int32_t answer = 0;
    std::int32_t closedMap = -1;
    std::vector<std::int32_t> opened;
    std::vector<Query> queries;
};

TEST(OverviewGraphData, AnEdgeCostIsAskedOfTheMapAndKept) {
    TilesInTheAtlas atlas;
    AtlasOverview overview(*atlas.files, {68, kOverviewDirectory, 0});
    const app::RouteOptions options;
    RecordingCostMaps maps;
    // Member 7 has a tile node in map 1's tile only.
    const auto reached = app::RoutingGraph::makeElementId(1, 7);
    const auto element = app::RoutingGraph::makeElementId(1, 77);
    const OverviewEndPlace place{21, os::Point{300, 400}};

    maps.answer = 1234;
    OverviewEdge forward{element, 9, -1, false};
    EXPECT_EQ(overview.overviewEdgeCost(maps, reached, forward, 600, true, true, options, place), 1234);
    EXPECT_EQ(forward.cost, 1234);
    EXPECT_TRUE(forward.computed);
    ASSERT_EQ(maps.queries.size(), 1u);
    const RecordingCostMaps::Query& q = maps.queries[0];
    EXPECT_EQ(q.map, 1);
    EXPECT_EQ(q.from.kind, 1);
    EXPECT_EQ(q.from.cost, 600);
    EXPECT_EQ(q.to.kind, 0);
    // The reached member's record: its tile node in map 1's tile.
    EXPECT_EQ(q.toNode, atlas.b.nodeIds[0]);
    EXPECT_EQ(q.toKey, 7u);
    // The end's place travels with the search's entry.
    EXPECT_EQ(q.from.place.element, 21u);
    EXPECT_EQ(q.from.place.point, (os::Point{300, 400}));
    EXPECT_EQ(q.to.word, 9);
    EXPECT_TRUE(q.withJams);
    std::int32_t kept = 0;
    ASSERT_TRUE(overview.overviewGraphData(1, options)->storedCost(element, kept));
    EXPECT_EQ(kept, 1234);

    maps.answer = -1;
    OverviewEdge backward{element, 3, 5, false};
    EXPECT_EQ(overview.overviewEdgeCost(maps, reached, backward, 600, false, false, options, place), -1);
    ASSERT_EQ(maps.queries.size(), 2u);
    EXPECT_EQ(maps.queries[1].from.kind, 2);
    EXPECT_EQ(maps.queries[1].from.cost, -1);
    EXPECT_FALSE(maps.queries[1].withJams);
    EXPECT_EQ(backward.cost, -1);
    EXPECT_TRUE(backward.computed);
    ASSERT_TRUE(overview.overviewGraphData(1, options)->storedCost(element, kept));
    EXPECT_EQ(kept, -1);

    // A member the tile has no node for (5 lies in map 0's tile only), a
    // map that cannot be opened, or one without graph data, answers -1 and
    // leaves the edge as it was.
    OverviewEdge untouched{element, 3, 5, false};
    EXPECT_EQ(overview.overviewEdgeCost(maps, app::RoutingGraph::makeElementId(1, 5), untouched, 600, true,
                                        false, options, place),
              -1);
    EXPECT_FALSE(untouched.computed);
    maps.closedMap = 1;
    EXPECT_EQ(overview.overviewEdgeCost(maps, reached, untouched, 600, true, false, options, place), -1);
    EXPECT_FALSE(untouched.computed);
    EXPECT_EQ(untouched.cost, 5);
    AtlasOverview none(*atlas.files, {68, 0, 0});
    maps.opened.clear();
    EXPECT_EQ(none.overviewEdgeCost(maps, reached, untouched, 600, true, false, options, place), -1);
    EXPECT_TRUE(maps.opened.empty());
    EXPECT_EQ(maps.queries.size(), 2u);
}

TEST(OverviewGraphData, TheTileAnswersForMembersAndElementsByTheirKeysOnly) {
    const w::WrittenRoutingTile tile = overviewTile(300);
    map::testing::BorrowedSource source(tile.bytes.data(), tile.bytes.size());
    OverviewGraphData data(std::unique_ptr<os::StreamSource>(source.clone()), 0, app::RouteOptions());
    // Members by their node ids; keys between or beyond them, or beyond
    // the key space, find nothing although the table finds keys by range.
    const std::uint32_t members[] = {5, 9, 12};
    for (std::size_t i = 0; i < 3; ++i) {
        map::TileNodeRecord record;
        ASSERT_TRUE(data.elementRecord(members[i], record)) << members[i];
        EXPECT_EQ(record.key, members[i]);
        EXPECT_EQ(record.id, tile.nodeIds[i]);
    }
    for (const std::uint32_t other : {0u, 4u, 6u, 10u, 13u, 1000u, 1u << 23, 0xFFFFFFFFu}) {
        map::TileNodeRecord record;
        EXPECT_FALSE(data.elementRecord(other, record)) << other;
    }

    struct Case {
        std::uint32_t element;
        bool fromElement;
        std::vector<std::uint32_t> members;
    };
    for (const Case& c :
         {Case{3, true, {9}}, Case{3, false, {5}}, Case{4, true, {12}}, Case{4, false, {}}, Case{2, true, {}},
          Case{5, true, {}}, Case{9, true, {}}, Case{1u << 23, true, {}}}) {
        std::vector<std::uint32_t> members;
        data.membersReached(c.element, c.fromElement, members);
        EXPECT_EQ(members, c.members) << c.element << " " << c.fromElement;
    }

    std::vector<OverviewGraphData::Crossing> crossings;
    data.crossings(5, crossings);
    ASSERT_EQ(crossings.size(), 2u);
    EXPECT_EQ(crossings[0].member, 9u);
    EXPECT_EQ(crossings[0].cost, 40);
    EXPECT_EQ(crossings[0].edge, tile.edgeIds[0][0]);
    EXPECT_EQ(crossings[1].member, 12u);
    EXPECT_EQ(crossings[1].cost, 7);
    data.crossings(9, crossings);
    ASSERT_EQ(crossings.size(), 1u);
    EXPECT_EQ(crossings[0].member, 5u);
    data.crossings(12, crossings);
    EXPECT_TRUE(crossings.empty());
    data.crossings(6, crossings);
    EXPECT_TRUE(crossings.empty());
}

TEST(OverviewGraphData, TheAtlasKeepsItsNodesAndComponents) {
    w::OverviewNodeDescription nodes;
    nodes.groups = {{{app::RoutingGraph::makeElementId(2, 4)}, {}}};
    Bytes file(8, 0);
    appendOverviewBytes(file, w::writeOverviewNodes(nodes));
    MemoryOverviewFiles files(file);

    AtlasOverview without(files, {68, 0, 8});
    EXPECT_EQ(without.loadOverviewNodes(), 0);
    EXPECT_EQ(without.overviewNodes(), nullptr);
    AtlasOverview overview(files, {68, 4, 8});
    EXPECT_EQ(overview.loadOverviewNodes(), 1);
    ASSERT_NE(overview.overviewNodes(), nullptr);
    EXPECT_EQ(overview.overviewNodes()->nodeOf(2, 4), 0);

    testing::ListedJunctions first, second;
    first.add({app::RoutingGraph::makeElementId(3, 1), app::RoutingGraph::makeElementId(7, 1)});
    second.add({app::RoutingGraph::makeElementId(3, 1), app::RoutingGraph::makeElementId(9, 1)});
    EXPECT_FALSE(overview.hasComponents());
    EXPECT_TRUE(overview.components(first).connected(3, 7));
    // Built once: a later table changes nothing until the table is dropped.
    EXPECT_FALSE(overview.components(second).connected(3, 9));
    overview.dropComponents();
    EXPECT_FALSE(overview.hasComponents());
    EXPECT_TRUE(overview.components(second).connected(3, 9));
    EXPECT_FALSE(overview.components(second).connected(3, 7));
}

}  // namespace
}  // namespace routing::multimap
