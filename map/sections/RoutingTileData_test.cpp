/*
 * Checks the tile reader by round trip: a description of a tile is written to bytes by the writer,
 * opened from memory, and what the reader returns is compared with the ids and offsets that the
 * writer reports. The descriptions name nodes by their index, while the reader names them by bit
 * offset, so expectations go through the writer's nodeIds and edgeIds. The broken tiles are made
 * by changing the description before it is written. Lookups by position run against a fake grid
 * that shares its entries and recorded queries with the tests through static members, so these
 * must be set before a lookup and cleared between cases.
 */
#include "map/sections/RoutingTileData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/geometry/FixedTrig.h"
#include "base/geometry/MapUnits.h"
#include "base/streams/Stream.h"
#include "base/system/IntMath.h"
#include "map/MapExceptions.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/RoutingTileWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

// Three nodes: 0 (key 5) with edges to 1 and 2, 1 (key 9) with an edge back
// to 0, 2 (key 12) with none.  Nodes 1 and 2 are inner nodes.
w::RoutingTileDescription smallTile(std::uint32_t version) {
    w::RoutingTileDescription d;
    d.version = version;
    d.stored[0] = 11;
    d.stored[1] = 22;
    d.stored[2] = 33;
    // An index into nodes, not an id; the opened tile reports nodeIds[1] for it.
    d.firstInnerNode = 1;
    // Only class 1 serves route type bit 28 (flag 25).
    d.classWords = {0u, 1u << 25};
    // A node is its key, its dictionary value and its edges. An edge is target index, length, cost
    // value, class index and the two version 5 values, so {2, 70, 7, 1, 2, 0} leads to node 2 over
    // length 70 at cost value 7 with class 1.
    d.nodes = {{5, 1, {{1, 300, 40, 0, 1, 2}, {2, 70, 7, 1, 2, 0}}},
               {9, 0, {{0, 300, 41, 0, 0, 0}}},
               {12, 1, {}}};
    d.dictionary.tables = {{1, 1, {0}, {}}, {1, 1, {3}, {}}};
    d.dictionary.slotValues = {0, 1, 2};
    return d;
}

// written must stay declared before source: members are initialised in declaration order, and
// source takes its pointer and size from written.bytes.
struct OpenTile {
    explicit OpenTile(const w::RoutingTileDescription& d)
        : written(w::writeRoutingTile(d)), source(written.bytes.data(), written.bytes.size()) {}
    // RoutingTile cannot be copied, so this relies on the result being constructed directly in the
    // caller's variable. Each call reads the header again.
    RoutingTile open() { return RoutingTile(source, 0); }
    w::WrittenRoutingTile written;
    testing::BorrowedSource source;
};

// Keeps order and duplicates, so comparing the result also checks that links come in list order
// and only once.
std::vector<std::uint32_t> nodesOf(const std::vector<TileLink>& links) {
    std::vector<std::uint32_t> out;
    for (const TileLink& l : links) out.push_back(l.node);
    return out;
}

TEST(RoutingTile, HeaderOfEachVersion) {
    for (const std::uint32_t version : {3u, 4u, 5u}) {
        SCOPED_TRACE(version);
        OpenTile t(smallTile(version));
        std::unique_ptr<RoutingTile> tile;
        // Held by pointer so that the tile outlives the statement inside the macro, and a throw is
        // reported together with the traced version.
        ASSERT_NO_THROW(tile = std::make_unique<RoutingTile>(t.source, 0));
        EXPECT_EQ(tile->version(), version);
        EXPECT_EQ(tile->nodeAreaEnd(), t.written.nodeAreaEnd);
        EXPECT_EQ(tile->firstInnerNode(), t.written.nodeIds[1]);
        EXPECT_EQ(tile->lastFileEdge(), t.written.lastEdgeId);
        // Node ids are bit offsets of up to nodeAreaEnd, so a stored id takes as many bits as that
        // number has.
        EXPECT_EQ(tile->nodeIdWidth(), os::bitLength(t.written.nodeAreaEnd));
        EXPECT_EQ(tile->storedValues(), (std::array<std::uint32_t, 3>{11, 22, 33}));
        ASSERT_EQ(tile->accessMasks().size(), 2u);
        // Bits 8 and 9 are in each mask whatever the class word holds, even for class 0 whose word
        // is 0. Bit 9 is kShortestBit.
        for (const std::uint32_t mask : tile->accessMasks()) EXPECT_EQ(mask & 0x300u, 0x300u);
        // Class word bits turn up three places higher in the access mask: bit 25 of class 1
        // becomes bit 28, which class 0 lacks.
        EXPECT_EQ(tile->accessMasks()[0] & (1u << 28), 0u);
        EXPECT_NE(tile->accessMasks()[1] & (1u << 28), 0u);
    }
}

TEST(RoutingTile, BrokenHeadersAreFormatErrors) {
    struct Case {
        const char* name;
        std::function<void(w::RoutingTileDescription&)> damage;
    };
    // Each case spoils one field of an otherwise readable version 4 tile. Versions 2 and 6 lie
    // just outside the accepted 3 to 5, and a width of 33 is one more than a 32-bit field can
    // hold.
    const Case cases[] = {
        {"magic", [](auto& d) { d.magic = "YRTX"; }},
        {"version 2", [](auto& d) { d.version = 2; }},
        {"version 6", [](auto& d) { d.version = 6; }},
        {"length width 33", [](auto& d) { d.lengthWidth = 33; }},
        {"key width 33", [](auto& d) { d.keyWidth = 33; }},
        {"node area past the end", [](auto& d) { d.nodeAreaEnd = 1u << 30; }},
        {"class count past the end", [](auto& d) { d.classCount = 0x10000000u; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w::RoutingTileDescription d = smallTile(4);
        c.damage(d);
        OpenTile t(d);
        EXPECT_THROW(t.open(), MapFormatException);
    }
    // The magic is right but the data ends after eight bytes, so the header itself is cut short.
    // This too has to surface as MapFormatException.
    const Bytes tooShort = {'Y', 'R', 'T', 'R', 4, 0, 0, 0};
    testing::BorrowedSource source(tooShort.data(), tooShort.size());
    EXPECT_THROW(RoutingTile(source, 0), MapFormatException);
}

TEST(RoutingTile, NodesAndEdgesByBitOffset) {
    for (const std::uint32_t version : {3u, 5u}) {
        SCOPED_TRACE(version);
        OpenTile t(smallTile(version));
        RoutingTile tile = t.open();
        const auto& ids = t.written.nodeIds;

        std::uint64_t firstEdge = 0;
        const TileNodeRecord node = tile.readNode(ids[1], firstEdge);
        EXPECT_EQ(node.key, 9u);
        EXPECT_EQ(node.value, 0u);
        // Node 2 is described with value 1, but only version 5 delivers it; in version 3 the field
        // stays 0.
        EXPECT_EQ(tile.readNode(ids[2], firstEdge).value, version == 5 ? 1u : 0u);

        std::vector<RawTileEdge> edges;
        // The returned id is that of the following record, so a caller can walk the file's nodes
        // from one to the next. The last node returns nodeAreaEnd, which ends the walk, and node 2
        // shows that a node without edges still advances it. The edges of the three calls pile up
        // in one vector, because nodeEdges appends.
        EXPECT_EQ(tile.nodeEdges(ids[0], edges), ids[1]);
        EXPECT_EQ(tile.nodeEdges(ids[1], edges), ids[2]);
        EXPECT_EQ(tile.nodeEdges(ids[2], edges), t.written.nodeAreaEnd);
        ASSERT_EQ(edges.size(), 3u);
        const std::uint32_t targets[] = {ids[1], ids[2], ids[0]};
        const std::uint32_t lengths[] = {300, 70, 300};
        const std::uint32_t edgeIds[] = {t.written.edgeIds[0][0], t.written.edgeIds[0][1],
                                         t.written.edgeIds[1][0]};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(edges[i].id, edgeIds[i]);
            EXPECT_EQ(edges[i].target, targets[i]);
            EXPECT_EQ(edges[i].length, lengths[i]);
            // Reading an edge by its own id must give the same record as reading it as part of its
            // node's list.
            const TileEdge single = tile.edge(edgeIds[i]);
            EXPECT_EQ(single.raw.target, targets[i]);
            EXPECT_EQ(single.raw.costValue, edges[i].costValue);
            EXPECT_EQ(single.tile, &tile);
        }
        EXPECT_EQ(edges[1].classWords[0], 1u << 25);
        if (version == 5) {
            EXPECT_EQ(edges[0].values, (std::array<std::uint8_t, 2>{1, 2}));
            EXPECT_EQ(edges[1].values, (std::array<std::uint8_t, 2>{2, 0}));
        }
        // nodeAreaEnd is the first offset past the records: valid as the end of a walk, but not as
        // a node to read.
        EXPECT_THROW(tile.readNode(t.written.nodeAreaEnd, firstEdge), MapFormatException);
    }
}

TEST(RoutingTile, EdgeCostFollowsTheRequest) {
    OpenTile t(smallTile(4));
    RoutingTile tile = t.open();
    const std::uint32_t plain = t.written.edgeIds[0][0];   // length 300, cost value 40, class 0
    const std::uint32_t type28 = t.written.edgeIds[0][1];  // length 70, cost value 7, class 1
    struct Case {
        std::uint32_t mask;
        std::int32_t plain;
        std::int32_t type28;
    };
    // Bit 9 in the mask selects the length as cost; without it the stored cost value is used.
    // Adding bit 28 forbids the class 0 edge with -1, since its access mask lacks that bit, while
    // the class 1 edge keeps its cost of 7.
    const Case cases[] = {
        {0x201u, 300, 70},             // shortest route: the length
        {0x101u, 40, 7},               // on foot: the cost value
        {0x101u | (1u << 28), -1, 7},  // a route type class 0 does not carry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // The same tile serves each mask, so a cost must follow the current mask and not one left
        // from an earlier read.
        tile.setCostMask(c.mask);
        EXPECT_EQ(tile.edge(plain).cost, c.plain);
        EXPECT_EQ(tile.edge(type28).cost, c.type28);
        std::vector<TileEdge> edges;
        tile.edgesOfNode(t.written.nodeIds[0], edges);
        // A forbidden edge stays in the list with cost -1, so callers have to test the cost
        // themselves.
        ASSERT_EQ(edges.size(), 2u);
        EXPECT_EQ(edges[0].cost, c.plain);
        EXPECT_EQ(edges[1].cost, c.type28);
    }
}

TEST(RoutingTile, AddedNodesAndEdgesBesideTheFile) {
    OpenTile t(smallTile(5));
    RoutingTile tile = t.open();
    const std::uint32_t last = tile.lastFileEdge();

    // Never added: a zeroed record that costs 1.
    const TileEdge unused = tile.edge(last + 1);
    EXPECT_EQ(unused.cost, 1);
    EXPECT_EQ(unused.raw.target, 0u);
    EXPECT_EQ(unused.raw.length, 0u);

    // Added edge ids count up from lastFileEdge + 1, which keeps them apart from the file's edges.
    const std::uint32_t a = tile.addEdge(t.written.nodeIds[2], 15, 9);
    const std::uint32_t b = tile.addEdge(t.written.nodeIds[0], 16, 10);
    EXPECT_EQ(a, last + 1);
    EXPECT_EQ(b, last + 2);
    tile.setAddedEdge(b, 50, 60);
    EXPECT_EQ(tile.edge(b).raw.length, 50u);
    EXPECT_EQ(tile.edge(b).cost, 60);
    EXPECT_EQ(tile.edge(a).raw.target, t.written.nodeIds[2]);

    // An added node may mix added edges with edges of the file, here the one from node 1 back to
    // node 0. The node keeps their ids, and edgesOfNode looks them up again.
    const std::uint32_t node = tile.addNode({tile.edge(a), tile.edge(b), tile.edge(t.written.edgeIds[1][0])});
    EXPECT_EQ(node, tile.nodeAreaEnd() + 1);
    EXPECT_EQ(tile.nodeInfo(node).edges, (std::vector<std::uint32_t>{a, b, t.written.edgeIds[1][0]}));
    std::vector<TileEdge> edges;
    tile.edgesOfNode(node, edges);
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[1].cost, 60);
    EXPECT_EQ(edges[2].raw.target, t.written.nodeIds[0]);
    // A node without edges is allowed and still uses up an id.
    EXPECT_EQ(tile.addNode({}), tile.nodeAreaEnd() + 2);

    // File nodes: the inner flag and the dictionary value.
    EXPECT_EQ(tile.nodeInfo(t.written.nodeIds[0]).flags, 1u << 1);
    EXPECT_EQ(tile.nodeInfo(t.written.nodeIds[1]).flags, 1u);
    // Inner node with value 1: 1 | (1 << 1) = 3. Node 0 has the value but not the inner bit and
    // gives 2; node 1 is inner with value 0 and gives 1.
    EXPECT_EQ(tile.nodeInfo(t.written.nodeIds[2]).flags, 1u | (1u << 1));
    EXPECT_EQ(tile.nodeInfo(t.written.nodeIds[2]).id, t.written.nodeIds[2]);
    // An id above the file's nodes that was never added yields empty info instead of an exception.
    const TileNodeInfo& none = tile.nodeInfo(tile.nodeAreaEnd() + 100);
    EXPECT_EQ(none.flags, 0u);
    EXPECT_TRUE(none.edges.empty());
}

// Adds a key table to the small tile. A list entry is node index, value, and whether it serves
// direction true and direction false. A key record is its first key and its list, and it reaches
// up to the next record: 10 to 19 use list 0, 20 to 39 list 1, and 40 upwards list 2.
w::RoutingTileDescription keyedTile(std::uint32_t version) {
    w::RoutingTileDescription d = smallTile(version);
    d.keyLists = {{{0, 70, true, true}, {1, 71, true, false}}, {{1, 72, false, true}}, {{2, 73, true, true}}};
    d.keys = {{10, 0}, {20, 1}, {40, 2}};
    return d;
}

TEST(RoutingTile, LinksByKey) {
    OpenTile t(keyedTile(5));
    RoutingTile tile = t.open();
    const auto& ids = t.written.nodeIds;
    struct Case {
        std::uint32_t key;
        bool direction;
        std::vector<std::uint32_t> nodes;
    };
    // Key 19 still falls under the record for 10, but node 1 is missing there because its entry
    // does not serve direction false. Key 20 finds nothing for direction true, as list 1 has only
    // an entry for the other way.
    const std::vector<Case> cases = {
        {10, true, {ids[0], ids[1]}},
        {19, false, {ids[0]}},
        {20, false, {ids[1]}},
        {20, true, {}},
        {39, true, {}},
        {40, true, {ids[2]}},
        {0xFFFFFFFFu, false, {ids[2]}},  // the last record has no upper end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::vector<TileLink> links;
        EXPECT_EQ(tile.linksAtKey(c.key, c.direction, links), !c.nodes.empty());
        EXPECT_EQ(nodesOf(links), c.nodes);
    }
    // Version 5 values stand for nodes below the first inner node only.
    std::vector<TileLink> links;
    tile.linksAtKey(10, true, links);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].value, 70);
    EXPECT_EQ(links[1].value, -1);
}

TEST(RoutingTile, KeysBelowTheTableAreLookedForAmongInnerNodes) {
    w::RoutingTileDescription d = keyedTile(4);
    // The table now starts at 30, so key 12 lies below its first record and is matched against the
    // inner nodes' own keys, where node 2 carries 12.
    d.keys = {{30, 0}, {40, 2}};
    OpenTile t(d);
    RoutingTile tile = t.open();
    std::vector<TileLink> links;
    EXPECT_TRUE(tile.linksAtKey(12, true, links));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].node, t.written.nodeIds[2]);
    EXPECT_EQ(links[0].value, -1);
    // Node 0 has key 5 but is not an inner node.
    links.clear();
    EXPECT_FALSE(tile.linksAtKey(5, true, links));
    EXPECT_TRUE(links.empty());
}

// A grid that answers every query with its entries and notes the queries.
class FakeGrid : public TileSpatialIndex {
public:
    // Static because the tile creates the grid itself through a plain function pointer, which
    // leaves the test no object to set up or inspect.
    static std::vector<Entry> entries;
    static std::vector<os::Rect> queries;
    static std::vector<std::uint8_t> window;
    void query(const os::Rect& cells, std::vector<Entry>& out) override {
        queries.push_back(cells);
        out.insert(out.end(), entries.begin(), entries.end());
    }
    // Reads the window to its end so that the test can compare the exact bytes handed to the
    // factory.
    static std::unique_ptr<TileSpatialIndex> make(os::InputStream& stream) {
        window.assign(static_cast<std::size_t>(stream.size()), 0);
        stream.read(window.data(), static_cast<std::uint32_t>(window.size()));
        return std::make_unique<FakeGrid>();
    }
};
std::vector<TileSpatialIndex::Entry> FakeGrid::entries;
std::vector<os::Rect> FakeGrid::queries;
std::vector<std::uint8_t> FakeGrid::window;

// The factory is program-wide. Resetting it in the destructor keeps the fake out of later tests,
// even when a failed ASSERT leaves the test early.
struct GridInstalled {
    GridInstalled() { TileSpatialIndex::setFactory(&FakeGrid::make); }
    ~GridInstalled() { TileSpatialIndex::setFactory(nullptr); }
};

TEST(RoutingTile, VersionThreeLinksThroughTheGrid) {
    w::RoutingTileDescription d = smallTile(3);
    d.gridBits = 15;  // points shift right by 16
    d.nodeLists = {{0, 2}, {1}};
    d.spatialIndex = {1, 2, 3, 4};
    OpenTile t(d);
    RoutingTile tile = t.open();
    const auto& ids = t.written.nodeIds;
    const std::uint32_t list0 = t.written.nodeListOffsets[0];

    // Without a key table nothing is found by key.
    std::vector<TileLink> links;
    EXPECT_FALSE(tile.linksAtKey(9, true, links));

    // Installed only after the tile was opened, so the tile must ask for the factory at lookup
    // time and not while reading its header.
    GridInstalled installed;
    struct Case {
        std::uint32_t word;
        bool direction;
        std::vector<std::uint32_t> nodes;
    };
    // A link word holds an offset above three flag bits: bit 2 serves direction true, bit 1
    // direction false, and bit 0 marks the offset as that of a node list instead of a node. So 7
    // is a list usable both ways.
    const std::vector<Case> cases = {
        {(ids[1] << 3) | 4u, true, {ids[1]}},  // one node
        {(ids[1] << 3) | 4u, false, {}},       // not this way
        {(ids[2] << 3) | 2u, false, {ids[2]}},
        {(list0 << 3) | 7u, true, {ids[0], ids[2]}},  // a list
    };
    // Shifted right by 16 this is cell (3, 5). The first query takes one cell more on each side: x
    // 2 to 4, y 4 to 6.
    const os::Point point{3 << 16, 5 << 16};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        FakeGrid::entries = {{c.word, os::Rect(2, 4, 3, 6)}};
        FakeGrid::queries.clear();
        links.clear();
        EXPECT_EQ(tile.linksAt(point, c.direction, links), !c.nodes.empty());
        EXPECT_EQ(nodesOf(links), c.nodes);
        for (const TileLink& l : links) EXPECT_EQ(l.value, -1);
        // A lookup asks twice: around the point, then over the grown box of what was found. The
        // fake returns its entry both times, yet the node may appear only once in the links.
        ASSERT_EQ(FakeGrid::queries.size(), 2u);
        EXPECT_EQ(FakeGrid::queries[0].x0, 2);
        EXPECT_EQ(FakeGrid::queries[0].y0, 4);
        EXPECT_EQ(FakeGrid::queries[0].x1, 4);
        EXPECT_EQ(FakeGrid::queries[0].y1, 6);
        // The found box grows by 5 km, wider in x by the latitude.
        const std::int32_t h = os::geo::metresToUnits(5000.0f);
        // Dividing by the cosine makes hx grow with the distance from the equator. The growth is
        // turned into cells before it is applied to the found box.
        const std::int32_t hx = os::mulDiv(h, 0x8000, os::fixedCos(point.y));
        EXPECT_EQ(FakeGrid::queries[1].x0, 2 - (hx >> 16));
        EXPECT_EQ(FakeGrid::queries[1].y1, 6 + (h >> 16));
    }
    EXPECT_EQ(FakeGrid::window, (std::vector<std::uint8_t>{1, 2, 3, 4}));

    // Nothing near: the box around the point.
    FakeGrid::entries.clear();
    FakeGrid::queries.clear();
    links.clear();
    EXPECT_FALSE(tile.linksAt(point, true, links));
    ASSERT_EQ(FakeGrid::queries.size(), 2u);
    os::Rect around;
    // With no entry from the first query there is no box to grow, so the second query covers the
    // area set around the point with 10000.0f, turned into cells.
    around.setAround(point, 10000.0f);
    EXPECT_EQ(FakeGrid::queries[1].x0, around.x0 >> 16);
    EXPECT_EQ(FakeGrid::queries[1].y1, around.y1 >> 16);
}

// These tiles have headers that open without complaint; the damage must be noticed when the record
// or list is used.
TEST(RoutingTile, DamagedRecordsAreFormatErrors) {
    struct Case {
        const char* name;
        std::function<void(w::RoutingTileDescription&)> damage;
        std::function<void(RoutingTile&, const w::WrittenRoutingTile&)> use;
    };
    const auto edgesOfFirst = [](RoutingTile& tile, const w::WrittenRoutingTile& w) {
        std::vector<RawTileEdge> edges;
        tile.nodeEdges(w.nodeIds[0], edges);
    };
    const auto lookUp = [](RoutingTile& tile, const w::WrittenRoutingTile&) {
        std::vector<TileLink> links;
        tile.linksAtKey(20, true, links);
    };
    const Case cases[] = {
        {"class index past the classes", [](auto& d) { d.nodes[0].edges[0].classIndex = 2; }, edgesOfFirst},
        // The list's end bit lies beyond the node area.
        {"edge list past the node area",
         [](auto& d) {
             // Only node 0 with a single edge remains, so the key lists that refer to nodes 1 and
             // 2 have to go and the edge must point back to node 0. The node area then ends after
             // 20 bits, before the edge list does.
             d.keys.clear();
             d.keyLists.clear();
             d.nodes.resize(1);
             d.nodes[0].edges.resize(1);
             d.nodes[0].edges[0].target = 0;
             d.nodeAreaEnd = 20;
         },
         edgesOfFirst},
        {"key count past the end", [](auto& d) { d.keyCount = 0x7FFFFFFFu; }, lookUp},
        {"link list past the end", [](auto& d) { d.linkArea = 0xFFFFFFF0u; }, lookUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w::RoutingTileDescription d = keyedTile(4);
        c.damage(d);
        OpenTile t(d);
        // Opened outside EXPECT_THROW on purpose: an exception from the header would fail the test
        // instead of passing for the expected one.
        RoutingTile tile = t.open();
        EXPECT_THROW(c.use(tile, t.written), MapFormatException);
    }
}

}  // namespace
}  // namespace map
