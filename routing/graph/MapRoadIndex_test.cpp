/*
 * Checks the stored road index against a judge that walks every edge of the same road graph, on
 * seeded grid towns and on the demo town. The comparing tests put one query to both sides and sort
 * the answers first where their order is free. The last test sets two stored indexes side by side,
 * with and without the kept window, and there the order counts too. Seeds are fixed, so a failure
 * comes back on the next run. Tests that change the map area's factories put the earlier ones
 * back, because other tests in the process share them.
 */
#include "routing/graph/MapRoadIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/geometry/Geometry.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "map/MapExceptions.h"
#include "map/formats/Map.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/RoadEnumeration.h"
#include "map/sections/RoadGraphSection.h"
#include "map/sections/RoadSpatialIndex.h"
#include "map/sections/RoutingProfileSection.h"
#include "map/sections/RoutingQueryContext.h"
#include "map/testing/GraphSectionMaps.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/RoutingNetworks.h"
#include "map/testing/TestRingWalker.h"
#include "map/testing/TestRoadSpatialIndex.h"
#include "mapwriter/GraphRecordWriter.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace routing {
namespace {

namespace w = map::writer;
using Offsets = std::vector<std::uint64_t>;

// A grid town with bent roads, its stored road index, and the test index
// of the map area (which walks every edge) over the same section as the
// judge.
struct IndexedGrid {
    explicit IndexedGrid(std::uint32_t seed) : map(write(seed)) {
        stored = makeRoadSpatialIndex(map.data(), map.section());
        judge = std::make_unique<map::testing::TestRoadSpatialIndex>(map.data(), map.section());
        // Both indexes work over this one section, so the options applied here hold for either
        // side.
        map.section().apply(&params);
    }

    // The seed drives both the grid and the bends, so one number gives the whole map.
    static w::WrittenRoadGraph write(std::uint32_t seed) {
        map::testing::GridOptions options;
        options.seed = seed;
        options.rows = 7;
        options.columns = 8;
        w::RoadNetwork n = map::testing::gridNetwork(29, options);
        std::mt19937 random(seed);
        for (w::RoadNetworkEdge& e : n.edges) {
            // Roughly half the edges stay straight, which keeps both kinds of edge in each map.
            if (random() % 2 == 0) continue;
            const w::RoadNetworkNode& a = n.nodes[e.reversed ? e.to : e.from];
            const w::RoadNetworkNode& b = n.nodes[e.reversed ? e.from : e.to];
            // One shape point near the middle, moved by -15 to 14 along each axis: ends (100, 40)
            // and (200, 40) give a point between (135, 25) and (164, 54). The bend can push the
            // edge's box beyond its two ends, so an index built from the ends alone would miss
            // roads.
            e.shape = {{(a.x + b.x) / 2 + static_cast<std::int32_t>(random() % 30) - 15,
                        (a.y + b.y) / 2 + static_cast<std::int32_t>(random() % 30) - 15}};
        }
        n.spatialIndex = true;
        // Small leaves give even this little network a tree with levels above the leaves, so
        // queries have to descend.
        n.spatialIndexLeafItems = 3;
        return w::writeRoutingGraph(n);
    }

    // With 29 coordinate bits the shift is 2, and a cell is 4 map units wide.
    std::uint32_t shift() const { return 31 - map.data().header().coordinateBits; }
    // A rectangle of whole index cells, in map units.
    os::Rect cells(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) const {
        const std::uint32_t s = shift();
        // The far sides take in the whole last cell. With a shift of 2, cells 3 to 5 become units
        // 12 to 23, and shifting 12 and 23 right again gives 3 and 5.
        return os::Rect(x0 << s, y0 << s, (x1 << s) + (1 << s) - 1, (y1 << s) + (1 << s) - 1);
    }

    // Declared first so that it is destroyed last: the two indexes are built over its data and
    // section.
    map::testing::GraphSectionMap<map::RoadGraphSection> map;
    std::unique_ptr<map::RoadSpatialIndex> stored;
    std::unique_ptr<map::testing::TestRoadSpatialIndex> judge;
    app::RouteOptions params;
};

// Joins each edge to its offset before sorting, so an offset given to the wrong edge shows up as a
// difference. Duplicates stay in, so an edge reported twice by one side fails too. The offsets
// must be at least as many as the edges.
std::vector<std::pair<std::uint32_t, std::uint64_t>> sortedPairs(const std::vector<std::uint32_t>& edges,
                                                                 const Offsets& offsets) {
    std::vector<std::pair<std::uint32_t, std::uint64_t>> out;
    for (std::size_t i = 0; i < edges.size(); ++i) out.push_back({edges[i], offsets[i]});
    std::sort(out.begin(), out.end());
    return out;
}

// A tuple lets one EXPECT_EQ compare the whole projection. The distance is compared exactly,
// without a tolerance.
auto fields(const map::RoadSpatialIndex::Projection& p) {
    return std::make_tuple(p.edge, p.point.x, p.point.y, p.measures, p.distance);
}

TEST(MapRoadIndexTest, EdgesAndProjectionsAreThoseOfEveryEdgeWalked) {
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        IndexedGrid g(seed);
        ASSERT_TRUE(g.stored);
        std::mt19937 random(seed);
        for (int i = 0; i < 40; ++i) {
            // Starts run from -50 to 749 across and -50 to 649 down, so some rectangles begin at
            // negative cells.
            const std::int32_t x = static_cast<std::int32_t>(random() % 800) - 50;
            const std::int32_t y = static_cast<std::int32_t>(random() % 700) - 50;
            // A drawn size of 0 still covers one cell, since both end cells count.
            const os::Rect rect = g.cells(x, y, x + static_cast<std::int32_t>(random() % 200),
                                          y + static_cast<std::int32_t>(random() % 200));
            std::vector<std::uint32_t> a, b;
            Offsets oa, ob;
            g.stored->edgesIn(rect, a, oa);
            g.judge->edgesIn(rect, b, ob);
            // Stops the test here if the lists differ in length, because sortedPairs reads an
            // offset for each edge.
            ASSERT_EQ(a.size(), oa.size());
            EXPECT_EQ(sortedPairs(a, oa), sortedPairs(b, ob)) << seed << " " << x << "," << y;

            const os::Point p{x << g.shift(), y << g.shift()};
            // Every seventh edge is enough of a sample and keeps the 40 rounds quick.
            for (std::uint32_t edge = 0; edge < g.map.section().edgeCount(); edge += 7) {
                map::RoadSpatialIndex::Projection pa, pb;
                ASSERT_EQ(g.stored->projectOnEdge(p, edge, pa), g.judge->projectOnEdge(p, edge, pb));
                // Runs also when both calls returned false, so a failed projection must leave its
                // output alike on both sides.
                EXPECT_EQ(fields(pa), fields(pb));
            }
            // From 0 to 99 cells, so a radius of nothing can come up as well.
            const std::int32_t radius = static_cast<std::int32_t>(random() % 100) << g.shift();
            std::vector<map::RoadSpatialIndex::Projection> wa, wb;
            g.stored->projectWithin(p, radius, wa);
            g.judge->projectWithin(p, radius, wb);
            // Unlike the edges above, these are compared unsorted: both sides must give the
            // projections in the same order. The sizes are asserted first because the loop indexes
            // both lists.
            ASSERT_EQ(wa.size(), wb.size());
            for (std::size_t k = 0; k < wa.size(); ++k) EXPECT_EQ(fields(wa[k]), fields(wb[k]));
        }
        map::RoadSpatialIndex::Projection none;
        // The edge count is the first id past the last edge, and it must be refused rather than
        // read.
        EXPECT_FALSE(g.stored->projectOnEdge(os::Point{0, 0}, g.map.section().edgeCount(), none));
    }
}

// Cells a filter takes: the window's.
class WindowFilter final : public map::IndexAreaFilter {
public:
    // The window is in index cells, whereas edgesIn above takes its rectangle in map units.
    explicit WindowFilter(const os::Rect& cells) : cells_(cells) {}
    bool accepts(const os::Rect& box) override { return box.overlaps(cells_); }

private:
    os::Rect cells_;
};

TEST(MapRoadIndexTest, DetailOffsetsAreTheFiltersAreasEachOnce) {
    IndexedGrid g(4);
    for (const os::Rect& window :
         {os::Rect(0, 0, 50, 50), os::Rect(120, 90, 360, 260), os::Rect(-10, -10, 900, 900)}) {
        Offsets a, b;
        // Each side gets a filter of its own, so neither run can affect the other.
        WindowFilter fa(window), fb(window);
        g.stored->detailOffsets(fa, a);
        g.judge->detailOffsets(fb, b);
        // One details entry can serve several edges, so an index that reported per edge would
        // repeat offsets. This has to be checked apart from the comparison below, which would
        // accept repeats made by both sides.
        EXPECT_EQ(std::set<std::uint64_t>(a.begin(), a.end()).size(), a.size());
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b);
    }
}

TEST(MapRoadIndexTest, PathSearchesBetweenCandidatesCostWhatAPlainSearchFinds) {
    for (std::uint32_t seed = 5; seed <= 6; ++seed) {
        IndexedGrid g(seed);
        map::RoadGraphSection& section = g.map.section();
        // Each context is tied to the index that will search with it; the section and the options
        // are shared.
        map::RoutingQueryContextRef mine(
            map::RoutingQueryContext::create(&section, g.stored.get(), &g.params, nullptr));
        map::RoutingQueryContextRef theirs(
            map::RoutingQueryContext::create(&section, g.judge.get(), &g.params, nullptr));
        // Candidates at each node on the edges that leave it.
        auto candidates = [&](map::RoadSpatialIndex& index, std::uint32_t node) {
            std::vector<map::RouteCandidate> out;
            map::NodeRecord record;
            section.readNode(node, record);
            std::vector<map::EdgeRecord> edges;
            section.outgoingEdges(record, edges);
            for (const map::EdgeRecord& e : edges) {
                map::RouteCandidate c;
                os::Rect area;
                // Edges the index cannot make a candidate of are left out, so a node may end up
                // with an empty list.
                if (index.makeCandidate(e, record, c, area)) out.push_back(c);
            }
            return out;
        };
        int found = 0;
        std::mt19937 random(seed);
        for (int i = 0; i < 40; ++i) {
            // The two nodes may be the same, which tests a search that starts at its goal.
            const std::uint32_t a = random() % section.nodeCount(), b = random() % section.nodeCount();
            // The candidates come from the same index that runs the search, so the whole chain is
            // compared and not just the last step.
            const std::int32_t cost = g.stored->pathSearch(candidates(*g.stored, a), candidates(*g.stored, b),
                                                           *mine.get(), nullptr);
            EXPECT_EQ(cost, g.judge->pathSearch(candidates(*g.judge, a), candidates(*g.judge, b),
                                                *theirs.get(), nullptr))
                << a << " -> " << b;
            // A negative cost means no path was found.
            found += cost >= 0;
        }
        // Two sides that both find nothing would agree too. More than half of the 40 searches must
        // succeed for the comparison to mean something.
        EXPECT_GT(found, 20);
    }
}

// What the section's edges hold, as the test walker takes its entries.
std::vector<map::testing::TestRingWalker::Entry> entriesOf(IndexedGrid& g) {
    std::vector<map::testing::TestRingWalker::Entry> out;
    map::MapGraphSection& section = g.map.section();
    map::ScopedRawMode raw(section);
    const std::uint32_t s = g.shift();
    for (std::uint32_t e = 0; e < section.edgeCount(); ++e) {
        map::EdgeRecord record;
        section.readEdge(e, record);
        std::vector<os::Point> line;
        section.edgePolyline(record, line);
        // Bounds of the full line with its shape points, since a bend may reach beyond the end
        // nodes.
        os::Rect b;
        os::Rect::boundsOfPoints(b, line.data(), static_cast<std::uint32_t>(line.size()));
        // Shifts the corners to cells, both ends included: with a shift of 2, a line from x = 13
        // to 22 covers cells 3 to 5.
        out.push_back(
            {section.edgeGeometryOffset(record), os::Rect(b.x0 >> s, b.y0 >> s, b.x1 >> s, b.y1 >> s)});
    }
    return out;
}

// Opens a new stream at the index's offset for each caller, because the walker and the street grid
// take ownership of theirs.
std::unique_ptr<os::InputStream> indexStream(IndexedGrid& g) {
    return std::unique_ptr<os::InputStream>(
        g.map.source().openStream(g.map.data().header().roadSpatialIndex, 0));
}

TEST(MapRoadIndexTest, RingsWalkOutwardsLikeTheEntriesSay) {
    IndexedGrid g(7);
    const std::uint32_t bits = g.map.data().header().coordinateBits;
    for (const os::Point cell : {os::Point{0, 0}, os::Point{355, 290}, os::Point{700, 20}}) {
        const os::Point center{cell.x << g.shift(), cell.y << g.shift()};
        std::unique_ptr<map::RoadRingWalker> mine = makeRoadRingWalker(g.map.data(), indexStream(g), center);
        map::testing::TestRingWalker judge(entriesOf(g), center, bits);
        // Beyond the last entry the walker still hands out empty rings
        // until its rings cover the index's bounds.
        for (int ring = 0; ring < 2000 && !mine->isUnitSpan(); ++ring) {
            // The limit of 2000 rings keeps a walker that never finishes from hanging the test;
            // the check after the loop then fails.
            Offsets a, b;
            // Only the first call of a walk passes true.
            mine->nextRing(ring == 0, a);
            judge.nextRing(ring == 0, b);
            // Order within a ring is free, but each offset must come in the same ring on both
            // sides.
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            ASSERT_EQ(a, b) << "ring " << ring;
            // The judge is done once its entries run out, while the walker may still have empty
            // rings to give. Their radii can be compared only until then.
            if (!judge.isUnitSpan()) {
                ASSERT_EQ(mine->radius(), judge.radius());
            }
        }
        EXPECT_TRUE(mine->isUnitSpan());
        // After the walk the radius reads 2 to the power of 32, above any difference between two
        // 32-bit coordinates.
        EXPECT_EQ(mine->radius(), 4294967296.0f);
    }
    // From far outside the index the walk starts at its first ring that
    // reaches it.
    std::unique_ptr<map::RoadRingWalker> far =
        makeRoadRingWalker(g.map.data(), indexStream(g), os::Point{5000 << g.shift(), 0});
    Offsets first;
    far->nextRing(true, first);
    EXPECT_FALSE(first.empty());
    std::int32_t east = INT32_MIN;
    for (const auto& e : entriesOf(g)) east = std::max(east, e.cells.x1);
    // The radius is in cells, from the centre to the nearest side of the index: if the easternmost
    // entry ended at cell 700, it would be 4300.
    EXPECT_EQ(far->radius(), static_cast<float>(5000 - east));
}

TEST(MapRoadIndexTest, TheStreetGridAnswersTheEntriesAtAPoint) {
    IndexedGrid g(8);
    std::unique_ptr<map::StreetGridReader> grid = makeStreetGrid(g.map.data(), indexStream(g));
    const std::vector<map::testing::TestRingWalker::Entry> entries = entriesOf(g);
    // A node of the grid, in cells: every road that touches it is there.
    const os::Point at{300, 200};
    Offsets offsets;
    grid->query(at, 0x8000, offsets);
    std::set<std::uint64_t> got(offsets.begin(), offsets.end());
    // No offset may be reported twice.
    EXPECT_EQ(got.size(), offsets.size());
    int touching = 0;
    for (const auto& e : entries) {
        // Both sides of a box belong to it, so a road that ends in this very cell counts.
        if (!(e.cells.x0 <= at.x && at.x <= e.cells.x1 && e.cells.y0 <= at.y && at.y <= e.cells.y1)) continue;
        ++touching;
        // Checks one direction only: the grid may return further entries, but it must not leave
        // out one that touches the point.
        EXPECT_TRUE(got.count(e.detailsOffset)) << e.detailsOffset;
    }
    // Makes sure the loop above had something to check.
    EXPECT_GE(touching, 2);
    // Nothing is near a point far away.
    offsets.clear();
    grid->query(os::Point{90000, 90000}, 0x8000, offsets);
    EXPECT_TRUE(offsets.empty());
}

TEST(MapRoadIndexTest, InstallingSetsTheMapsFactoriesAndADamagedIndexIsRejected) {
    const auto index = map::RoadSpatialIndex::factory();
    const auto walker = map::RoadRingWalker::factory();
    const auto grid = map::StreetGridReader::factory();
    installRoadSpatialIndex();
    EXPECT_EQ(map::RoadSpatialIndex::factory(), &makeRoadSpatialIndex);
    EXPECT_EQ(map::RoadRingWalker::factory(), &makeRoadRingWalker);
    EXPECT_EQ(map::StreetGridReader::factory(), &makeStreetGrid);
    // Restored at once. The checks above are EXPECT and not ASSERT, so a failure there does not
    // skip this.
    map::RoadSpatialIndex::setFactory(index);
    map::RoadRingWalker::setFactory(walker);
    map::StreetGridReader::setFactory(grid);

    // The writer's placeholder where the index belongs: widths beyond 32.
    map::testing::GridOptions options;
    // The spatialIndex flag is left alone here, unlike in IndexedGrid.
    w::RoadNetwork n = map::testing::gridNetwork(29, options);
    map::testing::GraphSectionMap<map::RoadGraphSection> plain(w::writeRoutingGraph(n));
    EXPECT_THROW(makeRoadSpatialIndex(plain.data(), plain.section()), map::MapFormatException);
}

// The directed edges a drawing walk over a window reports.
class WindowRoads : public map::RoadVisitor {
public:
    explicit WindowRoads(const os::Rect& window) : window_(window) {}
    // A set, so an edge visited twice counts once and the order of the walk does not matter.
    void visit(const map::EdgeVisit& record, const os::Point*) override { edges.insert(record.directedId); }
    bool accepts(const os::Rect& area) override { return area.overlaps(window_); }
    std::uint32_t walkFlags() const override { return kBothDirections; }
    std::set<std::int32_t> edges;

protected:
    // Open to FixedAreaRoads, which hands out the same window as its fixed area.
    os::Rect window_;
};

// The demo atlas's town: its streets are drawn through the road index the
// atlas tool stores with its routing map, as they are through a walk of
// every edge.
TEST(MapRoadIndexTest, TheDemoTownsRoadsAreFoundThroughItsStoredIndex) {
    const map::demo::Model model = map::demo::generateTown(1);
    const std::vector<std::uint8_t> bytes =
        map::demo::writeTownRoutingMap(model, map::demo::buildRoadGraph(model), 0, true);
    const auto previous = map::RoadSpatialIndex::factory();
    // Needed only while the map opens, as that is when it makes its index through the factory.
    map::RoadSpatialIndex::setFactory(&makeRoadSpatialIndex);
    std::unique_ptr<map::Map> opened = map::testing::openRoutingMap(bytes, 0x01);
    map::RoadSpatialIndex::setFactory(previous);
    auto* routing = dynamic_cast<map::RoutingVectorMap*>(opened.get());
    ASSERT_NE(routing, nullptr);
    ASSERT_NE(routing->spatialIndex(), nullptr);
    map::RoadGraphSection& section = *routing->roadSection();
    map::testing::TestRoadSpatialIndex judge(*routing->graph(), section);
    os::Rect all;
    section.bounds(all);
    // Each side is halved before adding, so the sum cannot overflow 32 bits.
    const std::int32_t midX = all.x0 / 2 + all.x1 / 2, midY = all.y0 / 2 + all.y1 / 2;
    const std::int32_t quarter = (all.x1 - all.x0) / 4;
    // The whole town, a window a quarter of its width beside the middle, and a small one starting
    // at the middle.
    for (const os::Rect& window : {all, os::Rect(midX - quarter, midY - quarter, midX, midY),
                                   os::Rect(midX, midY, midX + 2000, midY + 1000)}) {
        WindowRoads mine(window), theirs(window);
        map::enumerateRoads(mine, section, *routing->spatialIndex());
        map::enumerateRoads(theirs, section, judge);
        // An empty judge would make the next check pass without proving anything.
        EXPECT_FALSE(theirs.edges.empty());
        EXPECT_EQ(mine.edges, theirs.edges);
    }
}

// A point query's walk: one fixed area, which the index may answer from the
// entries it keeps.
class FixedAreaRoads final : public WindowRoads {
public:
    using WindowRoads::WindowRoads;
    // Gives the very window that accepts tests, so the kept entries and the tree are asked about
    // the same area.
    bool fixedArea(os::Rect& out) const override {
        out = window_;
        return true;
    }
};

// The demo town's stored index keeps the entries around the latest small
// area: the offsets it gives, in their order, are those of the same index
// reading its tree for every area, along a walk across the town, through
// jumps beyond the kept entries, an area wrapped inside out and one too
// large to keep.
TEST(MapRoadIndexTest, KeptEntriesGiveTheOffsetsOfTheStoredTreeInItsOrder) {
    const map::demo::Model model = map::demo::generateTown(1);
    const std::vector<std::uint8_t> bytes =
        map::demo::writeTownRoutingMap(model, map::demo::buildRoadGraph(model), 0, true);
    std::unique_ptr<map::Map> opened = map::testing::openRoutingMap(bytes, 0x01);
    auto* routing = dynamic_cast<map::RoutingVectorMap*>(opened.get());
    ASSERT_NE(routing, nullptr);
    map::RoadGraphSection& section = *routing->roadSection();
    // Both are made directly over one graph and section, so the window is the only difference
    // between them.
    std::unique_ptr<map::RoadSpatialIndex> kept = makeRoadSpatialIndex(*routing->graph(), section);
    std::unique_ptr<map::RoadSpatialIndex> plain = makeUnwindowedRoadSpatialIndex(*routing->graph(), section);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(plain, nullptr);
    os::Rect all;
    section.bounds(all);

    struct Area {
        std::string what;
        os::Rect rect;
    };
    // The order of this list matters: what the index has kept depends on the areas asked before.
    std::vector<Area> areas;
    const float radii[] = {20.0f, 80.0f, 250.0f, 500.0f};
    const os::Point west{all.x0, all.y0 / 2 + all.y1 / 2};
    // Whole division may leave the last step up to 119 units short of the east side.
    const std::int32_t step = (all.x1 - all.x0) / 120;
    for (std::int32_t i = 0; i <= 120; ++i) {
        // The path also sways down in cycles of seven: with a step of 300, i = 5 lies 500 units
        // below the start line. Against the cycle of four radii, a pairing of sway and size
        // repeats only after 28 steps.
        const os::Point at{west.x + i * step, west.y + (i % 7) * step / 3};
        areas.push_back({"step " + std::to_string(i), os::Rect().setAround(at, radii[i % 4])});
        // Follows step 40, so step 41 is already a jump back to the walk, and the next area asks
        // again around that point.
        if (i == 40) areas.push_back({"far corner", os::Rect().setAround(os::Point{all.x1, all.y1}, 60.0f)});
        if (i == 41) areas.push_back({"back", os::Rect().setAround(at, 60.0f)});
        if (i == 60) {
            const os::Rect r = os::Rect().setAround(at, 100.0f);
            // Left and right are swapped, so x0 is greater than x1.
            areas.push_back({"inside out", os::Rect(r.x1, r.y0, r.x0, r.y1)});
            areas.push_back({"too large", os::Rect().setAround(at, 900.0f)});
        }
    }
    std::size_t found = 0;
    for (const Area& a : areas) {
        SCOPED_TRACE(a.what);
        const std::uint32_t bits = section.data().header().coordinateBits;
        FixedAreaRoads keptWalk(a.rect), plainWalk(a.rect);
        map::RoadAreaFilter keptFilter(keptWalk, bits), plainFilter(plainWalk, bits);
        Offsets fromKept, fromPlain;
        kept->detailOffsets(keptFilter, fromKept);
        plain->detailOffsets(plainFilter, fromPlain);
        // Compared without sorting, because the kept entries must come out in the tree's order.
        EXPECT_EQ(fromKept, fromPlain);
        if (!fromPlain.empty()) ++found;
    }
    // The list has 125 areas, so at least 93 must find something.
    EXPECT_GE(found, areas.size() * 3 / 4);
}

}  // namespace
}  // namespace routing
