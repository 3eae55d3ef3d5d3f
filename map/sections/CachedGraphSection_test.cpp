#include "map/sections/CachedGraphSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "base/memory/MemoryPressure.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/testing/GraphSectionMaps.h"
#include "map/testing/LegacyEdges.h"
#include "map/testing/RoutingNetworks.h"
#include "mapwriter/GraphRecordWriter.h"
#include "mapwriter/GraphTablesWriter.h"
#include "mapwriter/LegacyGraphRecordWriter.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CACHED_SECTION_COUNTS_ALLOCATIONS 1
#endif
#endif
#if !defined(CACHED_SECTION_COUNTS_ALLOCATIONS) && defined(__SANITIZE_ADDRESS__)
#define CACHED_SECTION_COUNTS_ALLOCATIONS 1
#endif

#ifdef CACHED_SECTION_COUNTS_ALLOCATIONS
#include <sanitizer/allocator_interface.h>
#endif

namespace map {
namespace {

namespace w = writer;

// Raw mode as the sections that evaluate edges keep it.  Most tests here
// look at the record caches themselves, so the decoded store, which would
// take the plain nodes and edges before them, starts without a budget; the
// tests of the store give it one.
class SwitchedSection : public CachedGraphSection {
public:
    SwitchedSection(RoadGraphData& data, GraphStreamSet& streams, MapSectionContext& context)
        : CachedGraphSection(data, streams, context) {
        caches().decoded.setBudget(0);
    }
    void setRawMode(bool raw) override { raw_ = raw; }
    bool isRawMode() const override { return raw_; }

private:
    bool raw_ = false;
};

using Cached = testing::GraphSectionMap<SwitchedSection>;
using Plain = testing::GraphSectionMap<>;

// Three nodes in grid units of 128 map units: 0 at (0, 0), 1 at (1000, 0),
// 2 at (1000, 1000); heights 1, 3, 3.  Edge 0 runs 0 -> 1 with two shape
// points and lists edge 2 in its details; edge 1 runs 1 -> 2 stored against its
// direction of travel; edge 2 runs 2 -> 0 and is one-way.  One turn table
// of 2 x 3 slots; the directed edges 0 and 5 have node links.  The map has
// no text tables, so names are planted in the text cache where needed.
w::WrittenRoadGraph writtenGraph() {
    w::RoadGraphDescription d;
    d.version = 29;
    d.viaTables = true;
    d.classes = {w::RoadClassRecord{}, w::RoadClassRecord{}};
    d.dictionary.tables.push_back({2, 3, {0, 1, 2, 3, 4, 6}, {}});
    d.dictionary.slotValues = {1, 2, 3};
    d.profile0.turnCosts = {0, 5, 10, 20, -1, 7, 99};
    d.maskC = 0x0000FFFFu;
    w::RoadNetwork net = testing::triangleNetwork(d, 2387);
    net.edges[0].attribute = 3;
    net.edges[0].detailEdges = std::vector<std::uint32_t>{0, 2};
    net.edges[2].backward = false;

    w::GraphTables t;
    t.nodeLinks = std::vector<std::vector<std::uint32_t>>{{4, 3}, {}, {1}};
    describeGraphTables(net.graph, t);
    const w::RoadGraphDescription described = w::describeRoadNetwork(net);
    return w::writeGraphWithTables(described, t,
                                   [&](const std::string& name, const w::WrittenRoadGraph& written) {
                                       return w::graphRecordContent(net, described, name, written);
                                   });
}

EdgeRecord edgeOf(MapGraphSection& s, std::uint32_t id) {
    EdgeRecord r;
    s.readEdge(id, r);
    return r;
}

bool sameEdge(const EdgeRecord& a, const EdgeRecord& b) {
    return a.edgeId == b.edgeId && a.nodeA == b.nodeA && a.nodeB == b.nodeB && a.nodeWord == b.nodeWord &&
           a.flags == b.flags && a.cost == b.cost && a.classWords == b.classWords && a.slots == b.slots &&
           a.detailPosition == b.detailPosition && a.accessMask == b.accessMask;
}

TEST(CachedGraphSection, ReadsMatchTheDecodedOnesAndComeBackFromTheCaches) {
    for (const bool withStore : {false, true}) {
        SCOPED_TRACE(withStore ? "with the decoded store" : "record caches only");
        Cached cached(writtenGraph());
        Plain plain(writtenGraph());
        SwitchedSection& c = cached.section();
        MapGraphSection& p = plain.section();
        if (withStore) c.caches().decoded.setBudget(DecodedGraphRecords::budgetOf(1));
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "cold" : "warm");
            for (std::uint32_t n = 0; n < 3; ++n) {
                NodeRecord a;
                NodeRecord b;
                c.readNode(n, a);
                p.readNode(n, b);
                EXPECT_EQ(a.firstOutgoing, b.firstOutgoing);
                EXPECT_EQ(a.outgoingEnd, b.outgoingEnd);
                EXPECT_EQ(a.id, b.id);
                std::vector<EdgeRecord> ca;
                std::vector<EdgeRecord> pa;
                ASSERT_EQ(c.outgoingEdges(a, ca), p.outgoingEdges(b, pa));
                ASSERT_EQ(ca.size(), pa.size());
                for (std::size_t i = 0; i < ca.size(); ++i) EXPECT_TRUE(sameEdge(ca[i], pa[i]));
            }
            for (std::uint32_t e = 0; e < 3; ++e) {
                const EdgeRecord ce = edgeOf(c, e);
                const EdgeRecord pe = edgeOf(p, e);
                EXPECT_TRUE(sameEdge(ce, pe)) << e;
                std::vector<os::Point> cl;
                std::vector<os::Point> pl;
                EXPECT_EQ(c.edgePolyline(ce, cl), p.edgePolyline(pe, pl));
                EXPECT_EQ(cl, pl);
                EdgeInfo ci;
                EdgeInfo pi;
                c.edgeInfo(ce, ci);
                p.edgeInfo(pe, pi);
                EXPECT_EQ(ci.attribute, pi.attribute);
                EXPECT_EQ(ci.classValue, pi.classValue);
                EXPECT_EQ(ci.packed, pi.packed);
                EXPECT_EQ(ci.nameA, pi.nameA);
                EXPECT_EQ(ci.nameB, pi.nameB);
                for (std::uint32_t mask : {0u, 1u, 2u, 3u}) {
                    EdgeDetails cd;
                    EdgeDetails pd;
                    EXPECT_EQ(c.readEdgeDetails(c.edgeGeometryOffset(ce), cd, mask),
                              p.readEdgeDetails(p.edgeGeometryOffset(pe), pd, mask));
                    EXPECT_EQ(cd.edges, pd.edges) << e << " mask " << mask;
                    EXPECT_EQ(cd.extra, pd.extra) << e << " mask " << mask;
                    EXPECT_EQ(cd.classWords, pd.classWords) << e << " mask " << mask;
                    EXPECT_EQ(cd.attribute, pd.attribute);
                    EXPECT_EQ(cd.flags, pd.flags);
                    EXPECT_EQ(cd.nameA, pd.nameA);
                    EXPECT_EQ(cd.nameB, pd.nameB);
                    EXPECT_EQ(cd.secondAttribute, pd.secondAttribute);
                }
            }
            for (std::uint32_t directed = 0; directed < 6; ++directed) {
                std::vector<std::uint32_t> cl{42};
                std::vector<std::uint32_t> pl{42};
                EXPECT_EQ(c.linkedEdges(directed, cl), p.linkedEdges(directed, pl));
                EXPECT_EQ(cl, pl) << directed;
            }
            for (std::uint32_t n : {1u, 2u, 3u, 4u}) {
                for (bool byRow : {false, true}) {
                    std::vector<os::Point3> cl;
                    std::vector<os::Point3> pl;
                    EXPECT_EQ(c.turnCosts(0, n, byRow, cl), p.turnCosts(0, n, byRow, pl));
                    EXPECT_EQ(cl, pl);
                }
            }
            std::vector<EdgeSummary> cs{EdgeSummary{}};
            std::vector<EdgeSummary> ps{EdgeSummary{}};
            EXPECT_EQ(c.readEdgeRange(0, 3, cs), p.readEdgeRange(0, 3, ps));
            ASSERT_EQ(cs.size(), ps.size());
            for (std::size_t i = 0; i < cs.size(); ++i) {
                EXPECT_EQ(cs[i].accessMask, ps[i].accessMask);
                EXPECT_EQ(cs[i].classWords, ps[i].classWords);
            }
        }
        SectionCaches& k = c.caches();
        if (withStore) {
            // The plain nodes and edges went to the store, and only there.
            EXPECT_EQ(k.decoded.nodeCount(), 3u);
            EXPECT_EQ(k.decoded.edgeCount(), 3u);
            EXPECT_EQ(k.nodes.count(), 0u);
            EXPECT_EQ(k.edges.count(), 0u);
            continue;
        }
        EXPECT_EQ(k.nodes.count(), 3u);
        EXPECT_EQ(k.edges.count(), 3u);
        EXPECT_EQ(k.outgoing.count(), 3u);
        EXPECT_EQ(k.polylines.count(), 3u);
        EXPECT_EQ(k.edgeInfos.count(), 3u);
        EXPECT_EQ(k.links.count(), 6u);
        // Lines 1 and 2 of the rows, 1 to 3 of the columns; line 4 is in neither.
        EXPECT_EQ(k.turnCosts.count(), 8u);

        // A hit hands out what the cache holds.
        EdgeRecord planted = edgeOf(c, 1);
        planted.cost = 123456;
        k.edges.insert(2, planted);
        EXPECT_EQ(edgeOf(c, 1).cost, 123456);
    }
}

TEST(CachedGraphSection, SummariesReadOnAMissKeepTheirEdgesForTheNextRead) {
    Cached map(writtenGraph());
    SwitchedSection& s = map.section();
    SectionCaches& k = s.caches();
    std::vector<EdgeSummary> summaries;
    EXPECT_EQ(s.readEdgeRange(0, 3, summaries), 3u);
    EXPECT_EQ(k.edges.count(), 3u);
    // The next read hands out the kept entry instead of decoding again.
    EdgeRecord kept = *k.edges.find(2 * 2);
    kept.cost = 4242;
    k.edges.insert(2 * 2, kept);
    EXPECT_EQ(edgeOf(s, 2).cost, 4242);

    // A range past the last edge is damage, cached or not, and keeps nothing.
    Cached fresh(writtenGraph());
    std::vector<EdgeSummary> none;
    EXPECT_THROW(fresh.section().readEdgeRange(0, fresh.section().edgeCount() + 1, none), MapFormatException);
    EXPECT_EQ(fresh.section().caches().edges.count(), 0u);
}

TEST(CachedGraphSection, RawAndEvaluatedReadsAreTwoEntries) {
    Cached map(writtenGraph());
    SwitchedSection& s = map.section();
    SectionCaches& k = s.caches();
    edgeOf(s, 2);
    s.setRawMode(true);
    edgeOf(s, 2);
    edgeOf(s, 2);
    s.setRawMode(false);
    EXPECT_EQ(k.edges.count(), 2u);
    EXPECT_NE(k.edges.find(4), nullptr);
    EXPECT_NE(k.edges.find(5), nullptr);

    // Each mode reads its own entry.
    EdgeRecord raw = *k.edges.find(5);
    raw.cost = 77;
    k.edges.insert(5, raw);
    EXPECT_NE(edgeOf(s, 2).cost, 77);
    s.setRawMode(true);
    EXPECT_EQ(edgeOf(s, 2).cost, 77);
    EdgeRecord buffer;
    EXPECT_EQ(&s.readEdgeVirtual(2, buffer, nullptr), k.edges.find(5));
}

TEST(CachedGraphSection, ThreeDimensionalPointsAfterTwoDimensionalOnesReuseThem) {
    Cached cached(writtenGraph());
    Plain plain(writtenGraph());
    SwitchedSection& s = cached.section();
    SectionCaches& k = s.caches();
    for (std::uint32_t e = 0; e < 3; ++e) {
        const EdgeRecord edge = edgeOf(s, e);
        std::vector<os::Point> line;
        s.edgePolyline(edge, line);
        ASSERT_NE(k.polylines.lookup(e), nullptr);

        std::vector<os::Point3> lifted;
        std::vector<os::Point3> decoded;
        EXPECT_EQ(s.edgePolyline3D(edge, lifted),
                  plain.section().edgePolyline3D(edgeOf(plain.section(), e), decoded));
        EXPECT_EQ(lifted, decoded) << e;
        EXPECT_EQ(k.polylines.lookup(e), nullptr);
        ASSERT_NE(k.polylines3D.lookup(e), nullptr);

        // The 2D read now takes x and y of the 3D entry.
        std::vector<os::Point> again;
        EXPECT_EQ(s.edgePolyline(edge, again), line.size());
        EXPECT_EQ(again, line);
        EXPECT_EQ(k.polylines.lookup(e), nullptr);
    }
    // Heights 512 and 1536 at the ends of edge 0, spread by distance.
    std::vector<os::Point3> line3;
    s.edgePolyline3D(edgeOf(s, 0), line3);
    ASSERT_EQ(line3.size(), 4u);
    EXPECT_EQ(line3[0].z, 512);
    EXPECT_NEAR(line3[1].z, 768, 2);
    EXPECT_EQ(line3[3].z, 1536);
}

// Version 26: edge 1 is a composite edge from node 0 over its middle node
// 1 to node 2, made of edges 2 (stored 1 -> 0, travelled backwards) and 3.
w::LegacyRoadNetwork legacyNetwork() {
    w::LegacyRoadNetwork n;
    n.nodes = {{-100, 0, 0, 1}, {100, 40, 5, 2}, {250, 10, 20, 0}};
    n.classes = {w::RoadClassRecord{}};
    w::LegacyEdge back = testing::simpleLegacyEdge(1, 0, 120);
    back.reversed = true;
    n.edges = {testing::simpleLegacyEdge(0, 1, 120), testing::compositeLegacyEdge(0, 1, 2, 420, 0, 1), back,
               testing::simpleLegacyEdge(1, 2, 300)};
    return n;
}

TEST(CachedGraphSection, CompositeEdgesOfTheOlderLayoutBypassThePolylineCaches) {
    const w::WrittenLegacyGraph written = w::writeLegacyRoadGraph(legacyNetwork());
    Cached cached(written.graph);
    Plain plain(written.graph);
    SwitchedSection& s = cached.section();
    const EdgeRecord composite = edgeOf(s, 1);
    ASSERT_TRUE(composite.isOlderComposite());
    for (int round = 0; round < 2; ++round) {
        std::vector<os::Point> line;
        std::vector<os::Point> expected;
        std::vector<os::Point3> line3;
        std::vector<os::Point3> expected3;
        s.edgePolyline(composite, line);
        plain.section().edgePolyline(edgeOf(plain.section(), 1), expected);
        EXPECT_EQ(line, expected);
        ASSERT_FALSE(line.empty());
        s.edgePolyline3D(composite, line3);
        plain.section().edgePolyline3D(edgeOf(plain.section(), 1), expected3);
        EXPECT_EQ(line3, expected3);
    }
    // Its parts are simple edges and are kept; the composite edge is not.
    EXPECT_EQ(s.caches().polylines.lookup(1), nullptr);
    EXPECT_EQ(s.caches().polylines3D.lookup(1), nullptr);
    EXPECT_NE(s.caches().polylines3D.lookup(3), nullptr);
}

TEST(CachedGraphSection, TextsAreCachedPerLanguageAndResolvedInOrder) {
    Cached map(writtenGraph());
    SwitchedSection& s = map.section();
    SectionCaches& k = s.caches();
    os::String out(u"old");
    EXPECT_TRUE(s.text(-1, 1033, out));
    EXPECT_TRUE(out.isEmpty());
    // No texts in this map: a miss is false and keeps nothing.
    EXPECT_FALSE(s.text(7, 1033, out));
    EXPECT_EQ(k.texts.count(), 0u);
    // No language: nothing to read and nothing kept.
    out = os::String(u"kept");
    EXPECT_TRUE(s.text(7, 0xFFFF, out));
    EXPECT_EQ(out, os::String(u"kept"));
    EXPECT_EQ(k.texts.count(), 0u);

    // Names resolve in US English before the graph's own language (1049).
    k.texts.insert(os::PairKey{7, 1049}, CachedText{7, 1049, os::String(u"Koltsevaya")});
    k.texts.insert(os::PairKey{9, 1049}, CachedText{9, 1049, os::String(u"Sadovaya")});
    k.texts.insert(os::PairKey{9, 1033}, CachedText{9, 1033, os::String(u"Garden ring")});
    const EdgeRecord edge = edgeOf(s, 0);
    EdgeInfo info;
    s.edgeInfo(edge, info);
    CachedEdgeInfo words = *k.edgeInfos.find(0);
    EXPECT_EQ(words.attribute, 3);
    words.nameA = 7;
    words.nameB = 9;
    k.edgeInfos.insert(0, words);
    // The details' names the same way.
    const std::uint64_t at = s.edgeGeometryOffset(edge);
    EdgeDetails details;
    s.readEdgeDetails(at, details, 2);
    CachedDetails fixed = *k.details.find(static_cast<std::uint32_t>(at));
    fixed.nameA = 7;
    fixed.nameB = 9;
    k.details.insert(static_cast<std::uint32_t>(at), fixed);
    for (int round = 0; round < 2; ++round) {
        s.edgeInfo(edge, info);
        EXPECT_EQ(info.attribute, 3);
        EXPECT_EQ(info.nameA, 7);
        EXPECT_EQ(info.nameAText, os::String(u"Koltsevaya"));
        EXPECT_EQ(info.nameBText, os::String(u"Garden ring"));
        s.readEdgeDetails(at, details, 2);
        EXPECT_EQ(details.nameAText, os::String(u"Koltsevaya"));
        EXPECT_EQ(details.nameBText, os::String(u"Garden ring"));
    }
    // The language of the moment counts, not the one of the first read.
    k.texts.remove(os::PairKey{9, 1033});
    s.edgeInfo(edge, info);
    EXPECT_EQ(info.nameBText, os::String(u"Sadovaya"));
}

TEST(CachedGraphSection, DetailsReadsKeepEachPartOnce) {
    Cached map(writtenGraph());
    SwitchedSection& s = map.section();
    SectionCaches& k = s.caches();
    const std::uint64_t at0 = s.edgeGeometryOffset(edgeOf(s, 0));
    const std::uint64_t at1 = s.edgeGeometryOffset(edgeOf(s, 1));
    const std::uint64_t at2 = s.edgeGeometryOffset(edgeOf(s, 2));
    const auto key0 = static_cast<std::uint32_t>(at0);
    const auto key1 = static_cast<std::uint32_t>(at1);

    EdgeDetails d;
    s.readEdgeDetails(at0, d, 0);
    EXPECT_NE(k.details.find(key0), nullptr);
    EXPECT_NE(k.detailIds.lookup(key0), nullptr);
    EXPECT_EQ(k.detailExtras.lookup(key0), nullptr);

    // A forced read with the extra list: fresh from the map, and only the
    // cache that lacked the entry is filled (with the marker of no list).
    CachedDetails stale = *k.details.find(key0);
    stale.attribute = 99;
    k.details.insert(key0, stale);
    d.extra = {1, 2, 3};
    s.readEdgeDetails(at0, d, 2 | 4);
    EXPECT_EQ(d.attribute, 3);
    EXPECT_EQ(d.edges, (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(k.details.find(key0)->attribute, 99);
    const IdBlockCache::Block* extras = k.detailExtras.lookup(key0);
    ASSERT_NE(extras, nullptr);
    EXPECT_EQ(std::vector<std::uint32_t>(extras->block, extras->block + extras->count),
              std::vector<std::uint32_t>{0xFFFFFFFFu});
    // Unforced, the stale entry answers, with an empty extra list.
    d.extra = {1, 2, 3};
    EXPECT_EQ(s.readEdgeDetails(at0, d, 2), at1);
    EXPECT_EQ(d.attribute, 99);
    EXPECT_EQ(d.edges, (std::vector<std::uint32_t>{0, 2}));
    EXPECT_TRUE(d.extra.empty());
    // Class words that the first read did not fill are read when asked for.
    EXPECT_TRUE(k.details.find(key1) == nullptr);
    EdgeDetails d1;
    s.readEdgeDetails(at1, d1, 2);
    EXPECT_FALSE(k.details.find(key1)->classWordsRead);
    s.readEdgeDetails(at1, d1, 1);
    EXPECT_TRUE(k.details.find(key1)->classWordsRead);

    // A read that may stop without name B keeps nothing.
    EdgeDetails d2;
    s.readEdgeDetails(at2, d2, 16);
    EXPECT_EQ(d2.nameB, -1);
    EXPECT_EQ(k.details.find(static_cast<std::uint32_t>(at2)), nullptr);
    EXPECT_NE(k.details.find(key1), nullptr);
}

TEST(CachedGraphSection, TurnCostsOfNoLineOrOfKeysBeyondThePackingAreNotKept) {
    Cached map(writtenGraph());
    SwitchedSection& s = map.section();
    std::vector<os::Point3> line{{1, 2, 3}};
    EXPECT_EQ(s.turnCosts(0, 0, true, line), 0u);
    EXPECT_EQ(line, (std::vector<os::Point3>{{1, 2, 3}}));
    EXPECT_EQ(s.caches().turnCosts.count(), 0u);
    EXPECT_EQ(s.turnCosts(0, 300, true, line), 0u);
    EXPECT_EQ(s.caches().turnCosts.count(), 0u);
    s.turnCosts(0, 2, false, line);
    EXPECT_NE(s.caches().turnCosts.lookup(2 * 2), nullptr);
    EXPECT_EQ(line, (std::vector<os::Point3>{{0, 0, 0}, {3, 0, 20}, {4, 0, -1}, {6, 0, 99}}));
}

TEST(CachedGraphSection, FlushForgetsEvaluatedCompositeEdgesOrEverything) {
    Cached map(writtenGraph());
    SwitchedSection& s = map.section();
    SectionCaches& k = s.caches();
    const auto fill = [&] {
        for (std::uint32_t e = 0; e < 3; ++e) {
            edgeOf(s, e);
            s.setRawMode(true);
            edgeOf(s, e);
            s.setRawMode(false);
        }
        // Edge 1 as a composite edge of the newer layout, both ways.
        for (std::uint32_t key : {2u, 3u}) {
            EdgeRecord composite = *k.edges.find(key);
            composite.nodeWord |= EdgeRecord::kNewerComposite;
            k.edges.insert(key, composite);
        }
        NodeRecord node;
        std::vector<EdgeRecord> edges;
        s.outgoingEdges(s.readNode(0, node), edges);
        std::vector<os::Point3> line;
        s.turnCosts(0, 1, true, line);
        std::vector<os::Point> points;
        s.edgePolyline(edgeOf(s, 0), points);
    };
    fill();
    s.flush(false);
    EXPECT_EQ(k.edges.count(), 5u);
    EXPECT_EQ(k.edges.find(2), nullptr);
    for (std::uint32_t key : {0u, 1u, 3u, 4u, 5u}) EXPECT_NE(k.edges.find(key), nullptr) << key;
    EXPECT_EQ(k.outgoing.count(), 1u);
    EXPECT_EQ(k.turnCosts.count(), 1u);

    fill();
    s.flush(true);
    EXPECT_EQ(k.edges.count(), 0u);
    EXPECT_EQ(k.outgoing.count(), 0u);
    EXPECT_EQ(k.turnCosts.count(), 0u);
    EXPECT_EQ(k.nodes.count(), 1u);
    EXPECT_EQ(k.polylines.count(), 1u);
}

// With the decoded store, plain evaluated edges and nodes go there; raw
// reads and composite edges stay in the record caches.  The store gives
// its nodes back with the nodes, its edges with the edges (not while the
// section is pinned), and a flush of everything forgets its edges.
TEST(CachedGraphSection, TheDecodedStoreTakesPlainRecordsAndGivesThemBackInTurn) {
    Cached map(writtenGraph());
    SwitchedSection& s = map.section();
    SectionCaches& k = s.caches();
    k.decoded.setBudget(DecodedGraphRecords::budgetOf(1));
    const auto fill = [&] {
        NodeRecord node;
        for (std::uint32_t n = 0; n < 3; ++n) s.readNode(n, node);
        for (std::uint32_t e = 0; e < 3; ++e) {
            edgeOf(s, e);
            s.setRawMode(true);
            edgeOf(s, e);
            s.setRawMode(false);
        }
    };
    fill();
    EXPECT_EQ(k.decoded.nodeCount(), 3u);
    EXPECT_EQ(k.decoded.edgeCount(), 3u);
    EXPECT_EQ(k.nodes.count(), 0u);
    EXPECT_EQ(k.edges.count(), 3u);
    for (const std::uint32_t key : {1u, 3u, 5u}) EXPECT_NE(k.edges.find(key), nullptr) << key;
    // A read of a raw record does not come from the store.
    EdgeRecord planted = *k.edges.find(3);
    planted.cost = 777;
    k.edges.insert(3, planted);
    s.setRawMode(true);
    EXPECT_EQ(edgeOf(s, 1).cost, 777);
    s.setRawMode(false);
    EXPECT_NE(edgeOf(s, 1).cost, 777);

    s.flush(false);
    EXPECT_EQ(k.decoded.edgeCount(), 3u);
    s.flush(true);
    EXPECT_EQ(k.decoded.edgeCount(), 0u);
    EXPECT_EQ(k.decoded.nodeCount(), 3u);

    fill();
    s.pin();
    s.releaseCaches(os::MemoryPressure::Everything);
    EXPECT_EQ(k.decoded.nodeCount(), 0u);
    EXPECT_EQ(k.decoded.edgeCount(), 3u);
    s.unpin();
    // The store's nodes go before the edge names.
    fill();
    EdgeInfo info;
    s.edgeInfo(edgeOf(s, 1), info);
    EXPECT_GT(s.releaseCaches(1), 0u);
    EXPECT_EQ(k.decoded.nodeCount(), 0u);
    EXPECT_EQ(k.edgeInfos.count(), 1u);
    s.releaseCaches(os::MemoryPressure::Everything);
    EXPECT_EQ(k.decoded.edgeCount(), 0u);
    EXPECT_EQ(k.decoded.memoryUsage(), 0u);
    // And the reads still match after all that.
    Plain plain(writtenGraph());
    for (std::uint32_t e = 0; e < 3; ++e)
        EXPECT_TRUE(sameEdge(edgeOf(s, e), edgeOf(plain.section(), e))) << e;
}

// Counts what it is shown; visits the edges of another node from inside
// its visit when asked to.
class NestingVisitor : public EdgeVisitor {
public:
    NestingVisitor(MapGraphSection& section, const NodeRecord* inner) : section_(section), inner_(inner) {}
    void count(std::uint32_t n) override { counts.push_back(n); }
    void visit(const EdgeRecord& edge) override {
        ids.push_back(edge.edgeId);
        if (inner_ != nullptr) {
            NestingVisitor nested(section_, nullptr);
            EdgeRecord buffer;
            section_.visitOutgoingEdges(*inner_, nested, buffer);
            for (std::uint32_t id : nested.ids) innerIds.push_back(id);
        }
    }
    std::vector<std::uint32_t> counts;
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> innerIds;

private:
    MapGraphSection& section_;
    const NodeRecord* inner_;
};

TEST(CachedGraphSection, VisitorsSeeTheOutgoingEdgesAlsoWhenTheyVisitThemselves) {
    Cached map(writtenGraph());
    SwitchedSection& s = map.section();
    NodeRecord n0;
    NodeRecord n1;
    s.readNode(0, n0);
    s.readNode(1, n1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "cold" : "warm");
        NestingVisitor visitor(s, &n1);
        EdgeRecord buffer;
        s.visitOutgoingEdges(n0, visitor, buffer);
        EXPECT_EQ(visitor.counts, std::vector<std::uint32_t>{1});
        EXPECT_EQ(visitor.ids, std::vector<std::uint32_t>{0});
        EXPECT_EQ(visitor.innerIds, std::vector<std::uint32_t>{1});
    }
    EXPECT_EQ(s.caches().outgoing.count(), 2u);
}

TEST(CachedGraphSection, PinningSparesEdgesAndTurnCostsAndAOneByteReleaseStopsEarly) {
    Cached map(writtenGraph());
    SwitchedSection& s = map.section();
    SectionCaches& k = s.caches();
    const auto fill = [&] {
        NodeRecord node;
        s.readNode(0, node);
        s.readNode(1, node);
        edgeOf(s, 0);
        std::vector<os::Point3> line;
        s.turnCosts(0, 1, true, line);
        EdgeInfo info;
        s.edgeInfo(edgeOf(s, 1), info);
    };
    fill();
    const std::uint32_t edgeCount = k.edges.count();
    EXPECT_GT(s.releaseCaches(1), 0u);
    EXPECT_EQ(k.nodes.count(), 0u);
    EXPECT_EQ(k.edgeInfos.count(), 1u);
    EXPECT_EQ(k.edges.count(), edgeCount);

    s.pin();
    s.pin();
    s.unpin();
    EXPECT_EQ(s.pinCount(), 1u);
    fill();
    s.releaseCaches(os::MemoryPressure::Everything);
    EXPECT_EQ(k.nodes.count(), 0u);
    EXPECT_EQ(k.edgeInfos.count(), 0u);
    EXPECT_EQ(k.edges.count(), edgeCount);
    EXPECT_EQ(k.turnCosts.count(), 1u);

    s.unpin();
    s.unpin();
    EXPECT_EQ(s.pinCount(), 0u);
    s.releaseCaches(os::MemoryPressure::Everything);
    EXPECT_EQ(k.edges.count(), 0u);
    EXPECT_EQ(k.turnCosts.count(), 0u);
}

TEST(CachedGraphSection, ReleasesFromAnotherThreadWaitForTheReadsInProgress) {
    Cached cached(writtenGraph());
    Plain plain(writtenGraph());
    SwitchedSection& s = cached.section();
    std::vector<std::vector<os::Point3>> expected(3);
    for (std::uint32_t e = 0; e < 3; ++e)
        plain.section().edgePolyline3D(edgeOf(plain.section(), e), expected[e]);

    std::atomic<bool> done{false};
    std::atomic<std::uint32_t> releases{0};
    std::thread releaser([&] {
        while (!done.load()) {
            s.releaseCaches(os::MemoryPressure::Everything);
            releases.fetch_add(1);
        }
    });
    std::vector<os::Point3> line;
    std::vector<EdgeRecord> edges;
    bool same = true;
    // Until the releaser has run a while (it may start late), within a bound.
    for (int round = 0; same && round < 1000000 && (round < 300 || releases.load() < 50); ++round) {
        for (std::uint32_t e = 0; e < 3; ++e) {
            s.edgePolyline3D(edgeOf(s, e), line);
            same = same && line == expected[e];
        }
        NodeRecord node;
        edges.clear();
        s.outgoingEdges(s.readNode(round % 3, node), edges);
        same = same && edges.size() == 1;
    }
    done = true;
    releaser.join();
    EXPECT_TRUE(same);
    EXPECT_GE(releases.load(), 50u);
}

TEST(CachedGraphSection, AFailedReadKeepsNothingAndLeavesTheSectionUsable) {
    Cached map(writtenGraph());
    SwitchedSection& s = map.section();
    EdgeDetails details;
    EXPECT_THROW(s.readEdgeDetails(0xFFFFFF00u, details, 3), MapFormatException);
    EXPECT_EQ(s.caches().details.count(), 0u);
    EXPECT_EQ(s.caches().detailIds.count(), 0u);
    // The lock was let go: another thread's release gets through.
    edgeOf(s, 0);
    std::thread releaser([&] { s.releaseCaches(os::MemoryPressure::Everything); });
    releaser.join();
    EXPECT_EQ(s.caches().edges.count(), 0u);
}

TEST(CachedGraphSection, RegistersWithTheMemoryHoldersForItsLifetime) {
    os::MemoryPressure& registry = os::MemoryPressure::instance();
    const std::uint32_t before = registry.holderCount();
    std::uint32_t plainHolders = 0;
    {
        Plain map(writtenGraph());
        plainHolders = registry.holderCount() - before;
    }
    {
        Cached map(writtenGraph());
        // One more than the same map under a plain section: the section's.
        EXPECT_EQ(registry.holderCount() - before, plainHolders + 1);
        EXPECT_EQ(static_cast<std::uint32_t>(map.section().caches().edges.capacity()),
                  sectionCacheSize(static_cast<std::int32_t>(map.context().cacheProfile()), kEdgeCache));
    }
    EXPECT_EQ(registry.holderCount(), before);
}

#ifdef CACHED_SECTION_COUNTS_ALLOCATIONS
std::atomic<bool> countingAllocations{false};
std::atomic<std::uint32_t> allocations{0};

void onMalloc(const volatile void*, std::size_t) {
    if (countingAllocations.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
}
void onFree(const volatile void*) {}

// Every allocation, the standard library's included, is seen only through the
// address sanitizer's allocator hooks: the test exists in the sanitized build,
// which the test command always runs, and not in builds without them.
TEST(CachedGraphSection, WarmReadsAllocateNothing) {
    Cached map(writtenGraph());
    SwitchedSection& s = map.section();
    s.caches().texts.insert(os::PairKey{7, 1033}, CachedText{7, 1033, os::String(u"Ring road")});
    s.caches().edgeInfos.insert(0, CachedEdgeInfo{3, 0, 0, -1, 7});
    NodeRecord node;
    EdgeRecord edge;
    EdgeRecord buffer;
    EdgeInfo infos[3];
    EdgeDetails details;
    std::vector<EdgeRecord> edges;
    std::vector<EdgeSummary> summaries;
    std::vector<os::Point> line;
    std::vector<os::Point3> line3;
    std::vector<std::uint32_t> links;
    std::vector<os::Point3> costs;
    NestingVisitor visitor(s, nullptr);
    visitor.counts.reserve(64);
    visitor.ids.reserve(64);
    const auto readAll = [&] {
        for (std::uint32_t n = 0; n < 3; ++n) {
            s.readNode(n, node);
            edges.clear();
            s.outgoingEdges(node, edges);
            s.visitOutgoingEdges(node, visitor, buffer);
        }
        for (std::uint32_t e = 0; e < 3; ++e) {
            s.readEdge(e, edge);
            s.readEdgeVirtual(e, buffer, nullptr);
            s.edgePolyline(edge, line);
            s.edgePolyline3D(edge, line3);
            s.edgeInfo(edge, infos[e]);
            s.readEdgeDetails(s.edgeGeometryOffset(edge), details, 3);
            links.clear();
            s.linkedEdges(e * 2, links);
            s.turnCosts(0, e + 1, true, costs);
        }
        summaries.clear();
        s.readEdgeRange(0, 3, summaries);
    };
    readAll();
    readAll();
    visitor.counts.clear();
    visitor.ids.clear();
    ASSERT_EQ(infos[0].nameAText, os::String(u"Ring road"));

    // The allocator keeps hooks for the life of the process.
    static const int installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    ASSERT_NE(installed, 0);
    allocations = 0;
    countingAllocations = true;
    readAll();
    countingAllocations = false;
    EXPECT_EQ(allocations.load(), 0u);
    EXPECT_EQ(visitor.ids.size(), 3u);
}
#endif

}  // namespace
}  // namespace map
