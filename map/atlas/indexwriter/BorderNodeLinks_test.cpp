#include "map/atlas/indexwriter/BorderNodeLinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/threads/Progress.h"
#include "map/MapExceptions.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/RoutingNetworks.h"
#include "mapwriter/RoutingMapWriter.h"
#include "mapwriter/RoutingTileWriter.h"

namespace map {
namespace borderlinks {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

std::uint32_t elementId(std::int32_t mapNumber, std::int32_t local) {
    return static_cast<std::uint32_t>(app::RoutingGraph::makeElementId(mapNumber, local));
}

BorderNode borderNode(std::int32_t mapNumber, std::int32_t local, std::int32_t x, std::int32_t y,
                      std::uint8_t precision = 24, std::uint8_t flag = 0) {
    BorderNode node;
    node.id = elementId(mapNumber, local);
    node.flag = flag;
    node.precision = precision;
    node.x = x;
    node.y = y;
    return node;
}

// Records what linking reports, and says "cancelled" from the given
// question on.
class RecordingProgress : public os::ProgressBase {
public:
    explicit RecordingProgress(int cancelFromQuestion = -1)
        : os::ProgressBase(os::String(), 0, 1), cancelFrom_(cancelFromQuestion) {}

    void setValue(std::int32_t value, bool) override { values.push_back(value); }
    bool isCancelled() const override { return cancelFrom_ >= 0 && ++questions_ >= cancelFrom_; }

    std::vector<std::int32_t> values;

private:
    int cancelFrom_;
    mutable int questions_ = 0;
};

std::uint32_t linkAll(BorderNodeList& nodes) {
    RecordingProgress progress;
    return BorderNodeLinker::link(nodes, progress);
}

// The ring of the node at `start`, from its successor round to it.
std::vector<std::uint32_t> ringOf(const BorderNodeList& nodes, std::uint32_t start) {
    std::vector<std::uint32_t> ring;
    if (!nodes[start].inGroup()) return ring;
    std::uint32_t q = start;
    do {
        q = nodes[q].ring;
        ring.push_back(q);
    } while (q != start && ring.size() <= nodes.size());
    return ring;
}

Bytes bytesOf(const os::CBufferOutputStream& out) { return Bytes(out.bytes().begin(), out.bytes().end()); }

std::uint32_t u32At(const Bytes& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

TEST(BorderNodeLinker, NodesOfOtherMapsWithinTheSearchReachAreLinked) {
    // At precision 24 a node's box reaches 64 to each side and its search
    // 128, so two boxes meet up to 192 apart.
    struct Case {
        const char* what;
        BorderNode a;
        BorderNode b;
        bool linked;
    };
    const Case cases[] = {
        {"2^(31-p) apart on x", borderNode(0, 1, 1000, 500), borderNode(1, 1, 1128, 500), true},
        {"2^(31-p) apart on y", borderNode(0, 1, 1000, 500), borderNode(1, 1, 1000, 372), true},
        {"boxes touching", borderNode(0, 1, 1000, 500), borderNode(1, 1, 1192, 500), true},
        {"one unit beyond", borderNode(0, 1, 1000, 500), borderNode(1, 1, 1193, 500), false},
        {"same map, same place", borderNode(3, 1, 1000, 500), borderNode(3, 2, 1000, 500), false},
        {"the other's coarser box reaches", borderNode(0, 1, 1000, 500), borderNode(1, 1, 2100, 500, 20),
         true},
        {"long ids of maps 40 and 41", borderNode(40, 7, -5, -5), borderNode(41, 7, 5, 5), true},
        {"same long-id map", borderNode(40, 7, 0, 0), borderNode(40, 8, 0, 0), false},
        {"coordinates at the ends of the range", borderNode(0, 1, INT32_MAX, INT32_MIN),
         borderNode(1, 1, INT32_MAX - 100, INT32_MIN + 100), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BorderNodeList nodes = {c.a, c.b};
        EXPECT_EQ(linkAll(nodes), c.linked ? 2u : 0u);
        EXPECT_EQ(nodes[0].inGroup(), c.linked);
        EXPECT_EQ(nodes[1].inGroup(), c.linked);
        if (c.linked) {
            EXPECT_EQ(nodes[0].ring, 1u);
            EXPECT_EQ(nodes[1].ring, 0u);
        }
    }
}

TEST(BorderNodeLinker, GroupsFormOnlyAroundSearchingNodesAndFreeNodes) {
    // A takes B; C, near both but of A's map, finds only grouped nodes and
    // stays alone.
    BorderNodeList nodes = {borderNode(0, 1, 0, 0), borderNode(1, 1, 10, 0), borderNode(0, 2, 5, 0)};
    EXPECT_EQ(linkAll(nodes), 2u);
    EXPECT_EQ(ringOf(nodes, 0), (std::vector<std::uint32_t>{1, 0}));
    EXPECT_FALSE(nodes[2].inGroup());

    // Each node found goes right behind the searcher: A -> D -> C -> B.
    // E of A's map stays out of A's group, and is found by nobody else's
    // search, since only A searched near it.
    nodes = {borderNode(0, 1, 0, 0), borderNode(1, 1, 0, 0), borderNode(2, 1, 0, 0), borderNode(3, 1, 0, 0),
             borderNode(0, 2, 0, 0)};
    EXPECT_EQ(linkAll(nodes), 4u);
    EXPECT_EQ(ringOf(nodes, 0), (std::vector<std::uint32_t>{3, 2, 1, 0}));
    EXPECT_FALSE(nodes[4].inGroup());
}

TEST(BorderNodeLinker, GroupsAreThoseOfAPlainSearchOverEveryNode) {
    // Clusters of nodes of six maps at precisions 22 to 25, linked, against
    // the same rule applied by comparing every pair: who ends up with whom
    // does not depend on the order in which the index hands out its finds.
    std::mt19937 random(49);
    BorderNodeList nodes;
    for (int cluster = 0; cluster < 60; ++cluster) {
        const std::int32_t cx = static_cast<std::int32_t>(random() % 2000000) - 1000000;
        const std::int32_t cy = static_cast<std::int32_t>(random() % 2000000) - 1000000;
        const int size = 1 + static_cast<int>(random() % 6);
        for (int k = 0; k < size; ++k) {
            const auto map = static_cast<std::int32_t>(random() % 6);
            const auto precision = static_cast<std::uint8_t>(22 + random() % 4);
            nodes.push_back(borderNode(map, static_cast<std::int32_t>(nodes.size()),
                                       cx + static_cast<std::int32_t>(random() % 1200) - 600,
                                       cy + static_cast<std::int32_t>(random() % 1200) - 600, precision));
        }
    }
    const auto reach = [](const BorderNode& n, std::uint32_t base) {
        return std::int64_t{1} << (base - n.precision);
    };
    std::vector<std::int32_t> expected(nodes.size(), -1);  // the leader of each node's group
    std::uint32_t expectedCount = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (expected[i] < 0) {
            for (std::size_t j = 0; j < nodes.size(); ++j) {
                if (j == i || expected[j] >= 0 || nodes[j].mapNumber() == nodes[i].mapNumber()) continue;
                const std::int64_t limit = reach(nodes[i], 31) + reach(nodes[j], 30);
                if (std::abs(std::int64_t{nodes[i].x} - nodes[j].x) <= limit &&
                    std::abs(std::int64_t{nodes[i].y} - nodes[j].y) <= limit) {
                    expected[i] = static_cast<std::int32_t>(i);
                    expected[j] = static_cast<std::int32_t>(i);
                }
            }
        }
        if (expected[i] >= 0) ++expectedCount;
    }
    ASSERT_GT(expectedCount, 50u);
    ASSERT_LT(expectedCount, nodes.size());

    EXPECT_EQ(linkAll(nodes), expectedCount);
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(i);
        if (expected[i] < 0) {
            EXPECT_FALSE(nodes[i].inGroup());
            continue;
        }
        std::vector<std::uint32_t> ring = ringOf(nodes, i);
        std::vector<std::uint32_t> group;
        for (std::uint32_t j = 0; j < nodes.size(); ++j)
            if (expected[j] == expected[i]) group.push_back(j);
        std::sort(ring.begin(), ring.end());
        EXPECT_EQ(ring, group);
    }
}

TEST(BorderNodeLinker, ReportsProgressAndStopsWhenCancelled) {
    // 250 nodes far apart: progress after nodes 100 and 200 of 251.
    BorderNodeList nodes;
    for (std::int32_t i = 0; i < 250; ++i) nodes.push_back(borderNode(i % 2, i, i * 10000, 0));
    RecordingProgress progress;
    EXPECT_EQ(BorderNodeLinker::link(nodes, progress), 0u);
    EXPECT_EQ(progress.minimum(), 0);
    EXPECT_EQ(progress.maximum(), 100);
    EXPECT_EQ(progress.values, (std::vector<std::int32_t>{19, 39}));

    // Cancelled at the question before the second node's turn: the first
    // node has linked the second, but only the first is counted.
    struct Case {
        int cancelFrom;
        std::uint32_t count;
        bool firstInGroup;
    };
    for (const Case c : {Case{1, 0, false}, Case{3, 0, false}, Case{4, 1, true}, Case{-1, 2, true}}) {
        SCOPED_TRACE(c.cancelFrom);
        BorderNodeList pair = {borderNode(0, 1, 0, 0), borderNode(1, 1, 0, 0)};
        RecordingProgress cancelling(c.cancelFrom);
        EXPECT_EQ(BorderNodeLinker::link(pair, cancelling), c.count);
        EXPECT_EQ(pair[0].inGroup(), c.firstInGroup);
    }
}

TEST(BorderRingLinker, TakesOnlyFreeNodesOfOtherMaps) {
    BorderNodeList nodes = {borderNode(0, 1, 0, 0), borderNode(0, 2, 0, 0), borderNode(1, 1, 0, 0),
                            borderNode(2, 1, 0, 0), borderNode(3, 1, 0, 0), borderNode(4, 1, 0, 0)};
    // Node 4 and 5 are a group of their own already.
    nodes[4].ring = 5;
    nodes[5].ring = 4;
    BorderRingLinker linker(nodes, 0);
    const RTreeBox box;
    for (BorderNode& candidate : nodes) EXPECT_TRUE(linker(&candidate, box));
    EXPECT_EQ(ringOf(nodes, 0), (std::vector<std::uint32_t>{3, 2, 0}));
    EXPECT_FALSE(nodes[1].inGroup());
    EXPECT_EQ(ringOf(nodes, 4), (std::vector<std::uint32_t>{5, 4}));
}

// Two groups and a lone node, written behind three bytes:
//   0 map 0 id 5 flagged (1000, 2000)   leads group 0 with 1
//   1 map 2 id 7         (1000, 2000)
//   2 map 2 id 3 flagged (5000, 6000)   leads group 1 with 3
//   3 map 0 id 9         (5000, 6000)
//   4 map 1 id 4 flagged (9000, 9000)   alone
BorderNodeList twoGroups() {
    BorderNodeList nodes = {borderNode(0, 5, 1000, 2000, 24, 1), borderNode(2, 7, 1000, 2000),
                            borderNode(2, 3, 5000, 6000, 24, 1), borderNode(0, 9, 5000, 6000),
                            borderNode(1, 4, 9000, 9000, 24, 1)};
    EXPECT_EQ(linkAll(nodes), 4u);
    return nodes;
}

TEST(BorderNodeLinks, TheTablesOfTwoGroupsHoldWhatTheGroupsAre) {
    const BorderNodeList nodes = twoGroups();
    os::CBufferOutputStream out(64);
    out.write("abc", 3);
    const std::uint32_t directory = BorderNodeLinks::writeTables(out, nodes);

    // Sizes worked out by hand: A 4 x 34 bits = 17 bytes; B 2 x (3 + 2 +
    // 64) bits = 18; C 4 x (32 + 2 + 1) bits = 18; D 2 x (1 + 3 + 2) bits
    // = 2; E 3 x (2 + 1) bits = 2; the directory 7 x 32 + 7 x 5 bits = 33.
    EXPECT_EQ(directory, 60u);
    Bytes bytes = bytesOf(out);
    ASSERT_EQ(bytes.size(), 93u);
    bytes.resize(bytes.size() + 8, 0);
    os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));

    os::BitReader dir = os::BitReader::BitReaderAt(in, directory, 0);
    std::vector<std::uint32_t> words;
    for (int i = 0; i < 7; ++i) words.push_back(dir.read(32));
    // A, B, C, E, D, groups, maps.
    EXPECT_EQ(words, (std::vector<std::uint32_t>{3, 20, 38, 58, 56, 2, 3}));
    std::vector<std::uint32_t> widths;
    for (int i = 0; i < 7; ++i) widths.push_back(dir.read(5));
    // Members, group size, items, run length, run start, runs, map runs.
    EXPECT_EQ(widths, (std::vector<std::uint32_t>{3, 2, 3, 2, 1, 2, 1}));

    // Each table from its position, every row read field by field at the
    // widths the tables are written with.
    using Rows = std::vector<std::vector<std::uint32_t>>;
    struct Table {
        const char* what;
        std::uint32_t at;
        std::vector<std::uint32_t> widths;
        Rows rows;
    };
    const Table tables[] = {
        // A: the members of each group in map order, each with 0 and its flag.
        {"A",
         3,
         {32, 1, 1},
         {{elementId(0, 5), 0, 1},
          {elementId(2, 7), 0, 0},
          {elementId(0, 9), 0, 0},
          {elementId(2, 3), 0, 1}}},
        // B: first member, member count and the leader's place.
        {"B", 20, {3, 2, 32, 32}, {{0, 2, 1000, 2000}, {2, 2, 5000, 6000}}},
        // C: map 0's nodes, then map 2's, each by id; node 4 is in no table.
        {"C",
         38,
         {32, 2, 1},
         {{elementId(0, 5), 0, 1},
          {elementId(0, 9), 1, 0},
          {elementId(2, 3), 1, 1},
          {elementId(2, 7), 0, 0}}},
        // D: one run per map with entries.
        {"D", 56, {1, 3, 2}, {{0, 0, 2}, {0, 2, 2}}},
        // E: map 1 has its line with no runs, starting at the runs so far.
        {"E", 58, {2, 1}, {{0, 1}, {1, 0}, {1, 1}}},
    };
    for (const Table& table : tables) {
        SCOPED_TRACE(table.what);
        os::BitReader reader = os::BitReader::BitReaderAt(in, table.at, 0);
        Rows rows;
        for (std::size_t row = 0; row < table.rows.size(); ++row) {
            rows.emplace_back();
            for (std::uint32_t width : table.widths) rows.back().push_back(reader.read(width));
        }
        EXPECT_EQ(rows, table.rows);
    }
}

TEST(BorderNodeLinks, LongIdsKeepTheirBitsAndEveryMapUpToTheHighestIsCounted) {
    BorderNodeList nodes = {borderNode(40, 0xABCDEF, 0, 0, 24, 1), borderNode(41, 0x123456, 0, 0)};
    ASSERT_EQ(linkAll(nodes), 2u);
    os::CBufferOutputStream out(64);
    const std::uint32_t directory = BorderNodeLinks::writeTables(out, nodes);
    Bytes bytes = bytesOf(out);
    bytes.resize(bytes.size() + 8, 0);
    os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    os::BitReader a = os::BitReader::BitReaderAt(in, 0, 0);
    EXPECT_EQ(a.read(32), elementId(40, 0xABCDEF));
    os::BitReader dir = os::BitReader::BitReaderAt(in, directory, 0);
    const std::uint32_t positionE = (dir.skip(3 * 32), dir.read(32));
    dir.skip(32);
    EXPECT_EQ(dir.read(32), 1u);
    EXPECT_EQ(dir.read(32), 42u);
    // 42 lines of two bits (first run of two) and one (run count): maps 0
    // to 39 without runs, then 40 and 41 with one each.
    os::BitReader e = os::BitReader::BitReaderAt(in, positionE, 0);
    for (std::uint32_t map = 0; map < 42; ++map) {
        EXPECT_EQ(e.read(2), map < 41 ? 0u : 1u) << map;
        EXPECT_EQ(e.read(1), map < 40 ? 0u : 1u) << map;
    }
}

TEST(BorderNodeLinks, ValueListsHoldGroupsWithTwoOrMoreValues) {
    const BorderNodeList nodes = twoGroups();
    const std::uint32_t other = elementId(6, 1);
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> values;
        // The list bytes behind the two bytes written first; empty: nothing.
        std::vector<std::uint32_t> list;
        std::uint32_t left;  // entries left in the map afterwards
    };
    const Case cases[] = {
        {"nothing to write", {}, {}, 0},
        {"group 0 both, group 1 one",
         {{elementId(0, 5), 50},
          {elementId(2, 7), 70},
          {elementId(0, 9), 90},
          {elementId(1, 4), 40},
          {other, 1}},
         {2, 50, 70},
         1},
        {"one value a group", {{elementId(2, 7), 70}, {elementId(2, 3), 30}}, {}, 0},
        {"both groups, from the leader round its ring",
         {{elementId(2, 3), 30}, {elementId(0, 9), 90}, {elementId(0, 5), 50}, {elementId(2, 7), 70}},
         {2, 50, 70, 2, 30, 90},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ElementIdValues values;
        for (const auto& [key, value] : c.values) values.insert(key, value);
        os::CBufferOutputStream out(64);
        out.write("xy", 2);
        const std::uint32_t at = BorderNodeLinks::writeValues(out, nodes, values);
        const Bytes bytes = bytesOf(out);
        EXPECT_EQ(values.count(), c.left);
        if (c.list.empty()) {
            EXPECT_EQ(at, 0u);
            EXPECT_EQ(bytes.size(), 2u);
            continue;
        }
        EXPECT_EQ(at, 2u);
        std::vector<std::uint32_t> read;
        std::size_t i = 2;
        while (i < bytes.size() && bytes[i] != 0) {
            const std::uint8_t count = bytes[i++];
            read.push_back(count);
            for (std::uint8_t k = 0; k < count; ++k, i += 4) read.push_back(u32At(bytes, i));
        }
        EXPECT_EQ(read, c.list);
        EXPECT_EQ(i + 1, bytes.size()) << "one terminating zero byte";
    }
}

TEST(BorderNodeLinks, AGroupWithMoreThan255ValuesStopsTheIndex) {
    for (const std::uint32_t size : {255u, 256u}) {
        SCOPED_TRACE(size);
        BorderNodeList nodes;
        ElementIdValues values;
        for (std::uint32_t i = 0; i < size; ++i) {
            nodes.push_back(
                borderNode(static_cast<std::int32_t>(i % 100), static_cast<std::int32_t>(i), 0, 0));
            nodes.back().ring = (i + 1) % size;
            values.insert(nodes.back().id, i);
        }
        os::CBufferOutputStream out(2048);
        out.write("p", 1);
        if (size == 255) {
            EXPECT_EQ(BorderNodeLinks::writeValues(out, nodes, values), 1u);
            ASSERT_EQ(out.bytes().size(), 1u + 1u + 255u * 4u + 1u);
            EXPECT_EQ(out.bytes()[1], 255u);
        } else {
            EXPECT_THROW(BorderNodeLinks::writeValues(out, nodes, values), CreateAtlasException);
        }
    }
}

RoutingVectorMap& routingOf(const std::unique_ptr<Map>& map) { return dynamic_cast<RoutingVectorMap&>(*map); }

os::Point mapPoint(std::int32_t x, std::int32_t y) { return {x * 128, y * 128}; }

TEST(CollectBorderLinks, EveryBorderNodeOfTheMapBecomesABorderNode) {
    std::unique_ptr<Map> map =
        testing::openRoutingMap(w::writeRoutingMap(testing::borderNodeMap(0xB0D0)).bytes,
                                RoutingVectorMap::kGraphTables);
    ASSERT_TRUE(map);
    struct Case {
        std::int32_t mapNumber;
        std::uint32_t edgeSlots;
        std::vector<std::uint8_t> flags;  // nodes 0, 3, 2: the list is handed out last first
    };
    const Case cases[] = {
        {0, 4, {1, 1, 0}},
        {7, 1, {1, 1, 0}},
        {40, 2, {1, 1, 0}},
        // Without slots no edges can be read.
        {3, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapNumber);
        BorderNodeList nodes = {borderNode(9, 9, 9, 9)};
        EXPECT_EQ(collectBorderLinks(routingOf(map), c.mapNumber, c.edgeSlots, nodes), 3u);
        ASSERT_EQ(nodes.size(), 4u);
        const std::int32_t local[3] = {0, 3, 2};
        const os::Point points[3] = {mapPoint(100, 200), mapPoint(500, 200), mapPoint(300, 400)};
        for (int i = 0; i < 3; ++i) {
            const BorderNode& n = nodes[i + 1];
            EXPECT_EQ(n.id, elementId(c.mapNumber, local[i]));
            EXPECT_EQ(n.mapNumber(), c.mapNumber);
            EXPECT_EQ(n.flag, c.flags[i]);
            EXPECT_EQ(n.precision, 24u);
            EXPECT_EQ(n.x, points[i].x);
            EXPECT_EQ(n.y, points[i].y);
            EXPECT_FALSE(n.inGroup());
        }
    }
}

TEST(CollectBorderLinks, TheBorderNodesOfTwoMapsAtOnePlaceAreLinkedPairwise) {
    // The same network twice: each border node meets its twin in the other
    // map, and nodes 3 and 0 lie 400 units apart, far beyond the reach.
    std::unique_ptr<Map> first =
        testing::openRoutingMap(w::writeRoutingMap(testing::borderNodeMap(0xB0D1)).bytes,
                                RoutingVectorMap::kGraphTables);
    std::unique_ptr<Map> second =
        testing::openRoutingMap(w::writeRoutingMap(testing::borderNodeMap(0xB0D2)).bytes,
                                RoutingVectorMap::kGraphTables);
    ASSERT_TRUE(first && second);
    BorderNodeList nodes;
    collectBorderLinks(routingOf(first), 0, 4, nodes);
    collectBorderLinks(routingOf(second), 1, 4, nodes);
    ASSERT_EQ(nodes.size(), 6u);
    EXPECT_EQ(linkAll(nodes), 6u);
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ringOf(nodes, i), (std::vector<std::uint32_t>{i + 3, i}));
}

// borderMap with a routing tile in section 3 that the graph stamp points
// at; its nodes carry the map's node ids 2, 3 and 0 as keys.
struct TileMap {
    w::RoutingTileDescription tile;
    w::WrittenRoutingTile writtenTile;
    Bytes bytes;
    std::uint32_t tilePosition = 0;
};

TileMap tileMap(std::uint32_t stamp, const std::optional<std::uint32_t>& damagedAreaEnd = std::nullopt,
                const std::string& magic = "YRTR") {
    TileMap m;
    m.tile.magic = magic;
    m.tile.nodes = {{2, 0, {}}, {3, 0, {}}, {0, 0, {}}};
    m.writtenTile = w::writeRoutingTile(m.tile);
    if (damagedAreaEnd) {
        m.tile.nodeAreaEnd = *damagedAreaEnd;
        m.writtenTile = w::writeRoutingTile(m.tile);
    }
    w::RoutingMapDescription d = testing::borderNodeMap(stamp);
    d.sections[3].bytes = m.writtenTile.bytes;
    // The stamp is a back distance from the graph's header, which stays
    // where it is when the field changes.
    const w::WrittenRoutingMap first = w::writeRoutingMap(d);
    m.tilePosition = first.sectionPositions[3];
    d.network->graph.optionalTable = first.dataOffset - m.tilePosition;
    m.bytes = w::writeRoutingMap(d).bytes;
    return m;
}

TEST(CollectIdTranslations, TheTileTranslatesMapNodeIdsToTileNodeIds) {
    const TileMap m = tileMap(0xB0D3);
    std::unique_ptr<Map> map = testing::openRoutingMap(m.bytes, RoutingVectorMap::kGraphTables);
    ASSERT_TRUE(map);
    const std::vector<std::uint32_t>& tileIds = m.writtenTile.nodeIds;
    ASSERT_EQ(tileIds.size(), 3u);
    ASSERT_NE(tileIds[1], 0u);

    for (const std::int32_t mapNumber : {4, 40}) {
        SCOPED_TRACE(mapNumber);
        ElementIdValues values;
        // A key already there takes the new value; others stay.
        values.insert(elementId(mapNumber, 3), 12345);
        values.insert(elementId(mapNumber, 77), 777);
        os::CBufferOutputStream out(16);
        out.write("z", 1);
        EXPECT_TRUE(BorderNodeLinks::collectIdTranslations(*map, out, mapNumber, values));
        const Bytes bytes = bytesOf(out);
        ASSERT_EQ(bytes.size(), 5u);
        EXPECT_EQ(u32At(bytes, 1), m.tilePosition);
        EXPECT_EQ(values.count(), 4u);
        const std::int32_t keys[3] = {2, 3, 0};
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t* value = values.find(elementId(mapNumber, keys[i]));
            ASSERT_NE(value, nullptr) << keys[i];
            EXPECT_EQ(*value, elementId(mapNumber, static_cast<std::int32_t>(tileIds[i])));
        }
        EXPECT_EQ(*values.find(elementId(mapNumber, 77)), 777u);
    }
}

TEST(CollectIdTranslations, WithoutAStampNothingIsWrittenAndADamagedTileEndsTheWalk) {
    const TileMap plain = tileMap(0xB0D6);
    struct Case {
        const char* what;
        Bytes map;
        bool stamped;
        std::size_t written;
        std::size_t count;
        std::vector<std::uint32_t> found;
        std::vector<std::uint32_t> missing;
    };
    const Case cases[] = {
        // No stamp: false, nothing written.
        {"no stamp", w::writeRoutingMap(testing::borderNodeMap(0xB0D4)).bytes, false, 0, 0, {}, {}},
        // A tile that cannot be opened: the stamp is written, nothing read.
        {"tile not opened", tileMap(0xB0D5, std::nullopt, "YRTX").bytes, true, 4, 0, {}, {}},
        // A node area that ends inside the second node's edge list: the
        // first two nodes are read, then the walk stops.
        {"node area cut short",
         tileMap(0xB0D7, plain.writtenTile.nodeIds[1] + 16).bytes,
         true,
         4,
         2,
         {elementId(0, 3)},
         {elementId(0, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Map> map = testing::openRoutingMap(c.map, RoutingVectorMap::kGraphTables);
        ASSERT_TRUE(map);
        ElementIdValues values;
        os::CBufferOutputStream out(16);
        EXPECT_EQ(BorderNodeLinks::collectIdTranslations(*map, out, 0, values), c.stamped);
        EXPECT_EQ(out.bytes().size(), c.written);
        EXPECT_EQ(values.count(), c.count);
        for (std::uint32_t id : c.found) EXPECT_NE(values.find(id), nullptr) << id;
        for (std::uint32_t id : c.missing) EXPECT_EQ(values.find(id), nullptr) << id;
    }
}

}  // namespace borderlinks
}  // namespace map
