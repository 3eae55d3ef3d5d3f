/*
 * Writes small geometry streams with the map writer, feeds them through DrawConsumer and compares
 * what reaches a recording draw context, the row cache and the deferred list. The DrawPassTest
 * fixtures play the object decoder: they fill in the header, call wants, one geometry member and
 * then finish, all on shared cell, context and cache state that a test resets itself when it needs
 * a clean start. DrawPassCells instead reads whole written cells through the group readers, an
 * area pass followed by a line pass, to check that a later frame drawing from rows gives the same
 * result as the first.
 */
#include "map/decode/DrawConsumer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "map/formats/MapDrawParams.h"
#include "map/testing/GeometryCoderSet.h"
#include "map/testing/GroupSectionFixture.h"
#include "map/testing/LineQueueContext.h"
#include "mapwriter/GroupGeometryWriter.h"

namespace map {
namespace {

using testing::LineQueueContext;
using writer::GeometryPoint;
using writer::GroupGeometryWriter;
using Points = std::vector<os::Point>;
using Indices = std::vector<std::uint16_t>;

// Stage values assigned to currentStage: filled areas are expected under 2, road and line output
// under 1.
constexpr std::int32_t kAreaPass = 2;
constexpr std::int32_t kLinePass = 1;
// Offset of the cell the single objects pretend to live in. The object at position 0 has this very
// number as its cache key, which is why tests look rows up with findForDraw(kCell, ...).
constexpr std::uint32_t kCell = 4096;

// A writer stream with the coders it wrote.
struct Stream {
    // Members initialise in declaration order, so out must stay declared before the two inputs
    // built from it. The coders are loaded in the body, once the table bits can be read.
    explicit Stream(const GroupGeometryWriter& w) : out(w.finish()), tables(out.tables), data(out.data) {
        set.load(*tables.bits, false);
    }
    // True only when exactly the written number of data bits was consumed. In a real section the
    // next object follows in the same stream, so a geometry member that stops short or reads on
    // would spoil everything after it.
    bool atEnd() const { return bitPosition(*data.bits) == out.dataBits; }

    GroupGeometryWriter::Output out;
    testing::BitInput tables;
    testing::BitInput data;
    testing::GeometryCoderSet set;
};

// Writes one part's points in the order the decoder reads them: count, first point, then the
// deltas. The list must not be empty, since points[0] is read either way, and from has no effect
// when absolute is set.
void writeCoded(GroupGeometryWriter& w, const std::vector<GeometryPoint>& points, bool absolute,
                GeometryPoint from = {}) {
    w.pointCount(static_cast<std::uint16_t>(points.size()));
    if (absolute)
        w.absoluteFirst(points[0]);
    else
        w.relativeFirst(points[0], from);
    w.deltas(points);
}

// The object fields the tests vary. It is filled by position, so {50, 3} means type 50 and height
// 3, and reordering the members would silently change the test cases.
struct Header {
    std::uint16_t type = 50;
    std::uint8_t height = 0;
    std::uint8_t zRow = 2;
    bool oneWay = false;
};

// Holds everything one object needs to be decoded alone: frame, view, parameters, cache, cell and
// context. The members point at each other (params at frame and region, ctx at buffer and cell),
// so tests assign new values to them in place, which keeps those addresses valid.
class DrawPassTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshCache();
        params.ctx = &frame;
        params.visibilityMode = MapDrawParams::kTestEach;
        // Rows are keyed as coarse rings; the tests that merge refinements
        // say so.
        params.mergeRefinements = false;
        params.frustum = &region;
        frame.currentStage = kAreaPass;
        ctx.points = buffer.data();
        // Capacity counts points, not integers: the buffer holds 2 * 64 values, an x and a y for
        // each of 64 points.
        ctx.capacity = 64;
        ctx.cell = &cell;
    }

    // The consumer keeps the cache it is given here, so call this after freshCache and not before.
    // The 9 in the traits comes back as the variant of lines drawn at once. Without a cache the
    // deferred list is still passed, so only the missing row keeps an area from being deferred.
    DrawConsumer consumer(bool withCache = true) {
        return DrawConsumer(params, MapLineTraits{9, false}, withCache ? &cache() : nullptr, &deferred);
    }

    // One object as the object decoder hands it on: header, wants, the
    // geometry member, finish.  Returns whether the geometry was wanted.
    bool decode(DrawConsumer& c, const GroupGeometryWriter& w, const Header& h,
                const std::function<void(DrawConsumer&, GeometryCall&)>& geometry, std::uint32_t pos = 0) {
        // The stream lives on this frame's stack and the call refers to its coders and bits, so
        // nothing may hold on to the call after decode returns.
        Stream s(w);
        DecodedObject& o = c.object();
        o.typeCode = h.type;
        o.height = h.height;
        o.zRow = h.zRow;
        o.oneWay = h.oneWay;
        o.geometryClass = 0;
        ctx.pos = pos;
        // Only the object at position 0 is marked absolute, matching writers that begin with an
        // absolute first point. A stream for a later position would have to code its first point
        // relatively.
        GeometryCall call{ctx, s.set.coders, *s.data.bits, params, pos == 0, kCell};
        const bool wanted = c.wants(o, kCell, pos);
        if (wanted) geometry(c, call);
        // finish runs for unwanted objects too. When the geometry member throws, neither it nor
        // the next line is reached, and readToEnd keeps the value of the previous decode.
        c.finish(call, kCell, pos);
        readToEnd = s.atEnd();
        return wanted;
    }

    // A segment carries no point count, as it has just two points; the width follows the deltas.
    // The consumer makes four corners of it: (10, 10) to (50, 10) with width 5 becomes (10, 10),
    // (50, 10), (50, 5), (10, 5).
    static GroupGeometryWriter thickSegment(GeometryPoint p0, GeometryPoint p1, std::int16_t width) {
        GroupGeometryWriter w(0, 0, 0, false);
        w.absoluteFirst(p0);
        w.deltas({p0, p1});
        w.width(width);
        return w;
    }
    // Writes the corners from (x, y) along x first and then y, followed by the fan that
    // triangulates them. Expected rings in the tests start at the same corner and run the same
    // way.
    static GroupGeometryWriter fanSquare(std::int32_t x, std::int32_t y, std::int32_t side) {
        GroupGeometryWriter w(0, 0, 0, false);
        writeCoded(w, {{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}}, true);
        w.fan();
        return w;
    }
    // The false asks for the key of a coarse ring and has to agree with params.mergeRefinements
    // from SetUp; a key made for merged refinements would not fit the rows stored here.
    static std::uint32_t key(std::uint32_t pos) {
        return DecodedObjectCache::groupObjectKey(kCell, pos, false);
    }
    // The cell walk's drawing of a row it found.
    void fromRow(DrawConsumer& c, std::uint32_t pos) {
        // Drawing from a row needs no geometry bits, yet the call must refer to some input and
        // coders. An empty input and coders that were not loaded show that the row alone is
        // enough.
        testing::BitInput none({});
        GeometryCall call{ctx, coders, *none.bits, params, pos == 0, kCell};
        c.fromRow(call, pos);
    }
    static void thick(DrawConsumer& c, GeometryCall& call) { c.thickSegment(call); }
    static void area(DrawConsumer& c, GeometryCall& call) { c.area(call); }

    DecodedObjectCache& cache() { return *cache_; }
    // Destroys the previous cache, so consumers made earlier are left with a dangling pointer. The
    // loops therefore replace the cache first and build their consumer afterwards.
    void freshCache() {
        cache_ = std::make_unique<DecodedObjectCache>();
        ASSERT_TRUE(cache_->init());
    }

    LineQueueContext frame;
    // What the walk looks at: the view's rectangle.
    RectRegion region{os::Rect{0, 0, 100, 100}};
    MapDrawParams params;
    std::unique_ptr<DecodedObjectCache> cache_;
    os::Vector<std::uint32_t> deferred;
    GeometryCoders coders;
    std::vector<std::int32_t> buffer = std::vector<std::int32_t>(2 * 64, 0x5A5A5A5A);
    SectionDrawState cell;
    MapDecodeContext ctx;
    bool readToEnd = false;
};

// Runs the same segment through each outcome of the area pass: filled, dropped, or put on the
// deferred list. Whatever the outcome, the object must be fully read and its row, rectangle and
// cell box stored.
TEST_F(DrawPassTest, ThickSegmentsAreHandedOffOrCommitted) {
    struct Case {
        const char* name;
        std::int32_t stage;
        std::uint8_t height;
        bool drawState;
        std::uint32_t flags;
        std::int32_t y;  // 10 inside the view, 300 outside
        std::int32_t minimumSide;
        bool filled;
        bool withIndices;
        bool deferred;
    };
    const std::vector<Case> cases{
        {"visible flat area", kAreaPass, 0, false, 0, 10, 0, true, false, false},
        {"outside the view", kAreaPass, 0, false, 0, 300, 0, false, false, false},
        {"too small on screen", kAreaPass, 0, false, 0, 10, 100, false, false, false},
        {"line pass", kLinePass, 0, false, 0, 10, 0, false, false, false},
        {"raised, draw state without 0x2", kAreaPass, 3, true, 0x20, 10, 0, false, false, true},
        {"raised, draw state with 0x2", kAreaPass, 3, true, 0x22, 10, 0, true, true, false},
        {"raised without draw state", kAreaPass, 3, false, 0, 10, 0, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCache();
        // A fresh cell forgets the box learned in the previous case. Otherwise the segment at y =
        // 300 would be judged by the box of the one at y = 10 and pass as visible.
        cell = SectionDrawState();
        frame.fills.clear();
        deferred.resizeNoInit(0);
        frame.currentStage = c.stage;
        frame.drawState = c.drawState;
        frame.stateFlags = c.flags;
        frame.minimumSide = c.minimumSide;

        DrawConsumer draw = consumer();
        ASSERT_TRUE(decode(draw, thickSegment({10, c.y, 0}, {50, c.y, 0}, 5), {50, c.height}, thick));
        EXPECT_TRUE(readToEnd);
        const Points corners{{10, c.y}, {50, c.y}, {50, c.y - 5}, {10, c.y - 5}};
        ASSERT_EQ(frame.fills.size(), c.filled ? 1u : 0u);
        if (c.filled) {
            EXPECT_EQ(frame.fills[0].typeCode, 50);
            EXPECT_EQ(frame.fills[0].points, corners);
            EXPECT_EQ(frame.fills[0].parts, (Indices{4}));
            // Only raised areas come with triangles, here the quad split into 0, 1, 2 and 0, 2, 3.
            // A flat area hands over its ring and part sizes with an empty index list.
            EXPECT_EQ(frame.fills[0].indices, c.withIndices ? (Indices{0, 1, 2, 0, 2, 3}) : Indices{});
        }
        ASSERT_EQ(deferred.size(), c.deferred ? 1u : 0u);
        // Drawn or not, the row is in the cache for later frames, with its
        // rectangle, and the box in the cell.
        DecodedObject row;
        const std::int32_t n = cache().findForDraw(kCell, row);
        ASSERT_NE(n, DecodedObjectCache::kNoRow);
        if (c.deferred) {
            // The deferred list holds row numbers, not keys, so an entry has meaning only together
            // with the cache that produced it.
            EXPECT_EQ(deferred[0], static_cast<std::uint32_t>(n));
        }
        EXPECT_EQ(row.pointCount, 4u);
        EXPECT_EQ(Points(row.points, row.points + 4), corners);
        EXPECT_EQ(row.box, (os::Rect{10, c.y - 5, 50, c.y}));
        // The rectangle spans y - 5 to y because the width extends towards smaller y. The cell box
        // has the same extent with 0 for both z values.
        EXPECT_EQ(cell.boxes[0], (ObjectBox{10, c.y - 5, 0, 50, c.y, 0}));
        ASSERT_NE(row.partList, nullptr);
        EXPECT_EQ(row.partList[0], 4);
        // The list of part sizes ends with a 0, so one part of four points reads 4, 0.
        EXPECT_EQ(row.partList[1], 0);
        EXPECT_EQ(row.vertexList != nullptr, c.height != 0);
    }
}

// First fills a square by decoding it, then draws it again only through probe and fromRow. An area
// row has to stay silent in the line pass, and its rectangle must be enough to decide visibility
// when the cell knows no box.
TEST_F(DrawPassTest, CachedRowsAreDrawnInTheirOwnPass) {
    DrawConsumer first = consumer();
    ASSERT_TRUE(decode(first, fanSquare(10, 10, 20), {60}, area));
    ASSERT_EQ(frame.fills.size(), 1u);
    const Points square{{10, 10}, {30, 10}, {30, 30}, {10, 30}};
    EXPECT_EQ(frame.fills[0].points, square);

    // The next frames take the square from its row without reading a bit.
    for (const std::int32_t stage : {kAreaPass, kLinePass}) {
        frame.fills.clear();
        frame.currentStage = stage;
        DrawConsumer next = consumer();
        ASSERT_TRUE(next.probe(key(0)));
        fromRow(next, 0);
        ASSERT_EQ(frame.fills.size(), stage == kAreaPass ? 1u : 0u);
        if (stage == kAreaPass) {
            EXPECT_EQ(frame.fills[0].points, square);
            EXPECT_EQ(frame.fills[0].parts, (Indices{4}));
        }
        EXPECT_TRUE(frame.roads.empty());
        EXPECT_TRUE(frame.drawn.empty());
    }

    // A cell box not yet learned takes the row's rectangle; the row is drawn
    // only when that is visible.
    for (const bool visible : {true, false}) {
        cell = SectionDrawState();
        frame.fills.clear();
        frame.currentStage = kAreaPass;
        // The second view begins at 50 while the square ends at 30, so they do not meet. The box
        // is still expected in the cell, because learning it comes before the visibility decision.
        region = RectRegion(visible ? os::Rect{0, 0, 100, 100} : os::Rect{50, 50, 100, 100});
        DrawConsumer again = consumer();
        ASSERT_TRUE(again.probe(key(0)));
        fromRow(again, 0);
        EXPECT_EQ(cell.boxes[0], (ObjectBox{10, 10, 0, 30, 30, 0}));
        EXPECT_EQ(frame.fills.size(), visible ? 1u : 0u);
    }
    // Another key finds nothing.
    DrawConsumer other = consumer();
    EXPECT_FALSE(other.probe(key(1)));
}

// With a null cache, probe must simply fail and decoding must still fill the area, each time from
// the bits. The fixture's own cache exists but was not handed over, so its row count stays 0.
TEST_F(DrawPassTest, WithoutCacheEveryFrameDecodesAfresh) {
    for (int frameNumber = 0; frameNumber < 2; ++frameNumber) {
        DrawConsumer draw = consumer(false);
        EXPECT_FALSE(draw.probe(key(0)));
        ASSERT_TRUE(decode(draw, fanSquare(10, 10, 20), {60}, area));
        EXPECT_TRUE(readToEnd);
    }
    ASSERT_EQ(frame.fills.size(), 2u);
    EXPECT_EQ(frame.fills[1].points, (Points{{10, 10}, {30, 10}, {30, 30}, {10, 30}}));
    EXPECT_EQ(cache().rowCount(), 0u);
}

class DrawPassLines : public DrawPassTest {
protected:
    static GroupGeometryWriter polyline(const std::vector<GeometryPoint>& points) {
        GroupGeometryWriter w(0, 0, 0, false);
        writeCoded(w, points, true);
        return w;
    }
    // Returns what outline reported, not whether the object was wanted; decode's own result is
    // dropped. If wants refuses the object, the lambda does not run and the result is false.
    bool line(DrawConsumer& c, const GroupGeometryWriter& w, const Header& h, std::uint16_t rings = 1) {
        bool handed = false;
        decode(c, w, h, [&](DrawConsumer& d, GeometryCall& call) { handed = d.outline(call, rings); });
        return handed;
    }
};

// Type 3 is queued as a road and type 40 drawn immediately, with or without the row making a
// difference to the points. outline reports true in every case here, even for a hidden line or in
// the area pass, so its result does not tell whether anything was drawn.
TEST_F(DrawPassLines, LinesGoToTheRoadQueueOrAreDrawnAtOnce) {
    frame.currentStage = kLinePass;
    const auto w = polyline({{10, 10, 0}, {40, 10, 0}, {40, 50, 0}});
    const Points points{{10, 10}, {40, 10}, {40, 50}};
    struct Case {
        const char* name;
        bool withCache;
        std::uint16_t type;
        std::int32_t stage;
        bool hidden;
        bool road;
        bool drawn;
    };
    const std::vector<Case> cases{
        {"road with a row", true, 3, kLinePass, false, true, false},
        {"road without a row", false, 3, kLinePass, false, true, false},
        {"other line", true, 40, kLinePass, false, false, true},
        {"hidden at its z-row", true, 3, kLinePass, true, false, false},
        {"area pass", true, 3, kAreaPass, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCache();
        cell = SectionDrawState();
        // Assigning a new context clears the recorded output and pool use while the object keeps
        // its address, so params.ctx remains valid.
        frame = LineQueueContext();
        frame.currentStage = c.stage;
        if (c.hidden) frame.hiddenTypes = {c.type};
        DrawConsumer draw = consumer(c.withCache);
        EXPECT_TRUE(line(draw, w, {c.type, 0, 5, true}));
        EXPECT_TRUE(readToEnd);
        ASSERT_EQ(frame.roads.size(), c.road ? 1u : 0u);
        ASSERT_EQ(frame.drawn.size(), c.drawn ? 1u : 0u);
        if (c.road) {
            EXPECT_EQ(frame.roads[0].points, points);
            EXPECT_EQ(frame.roads[0].record.zRow, 5);
            EXPECT_EQ(frame.roads[0].record.flags, 0x40);
            // Without a row the decoded run itself was queued: nothing copied.
            EXPECT_EQ(frame.poolUsed, 3u);
        } else {
            // A run nobody took is given back.
            EXPECT_EQ(frame.poolUsed, 0u);
        }
        if (c.drawn) {
            EXPECT_EQ(frame.drawn[0].points, points);
            EXPECT_EQ(frame.drawn[0].variant, 9);
        }
        if (c.withCache) {
            DecodedObject row;
            ASSERT_NE(cache().findForDraw(kCell, row), DecodedObjectCache::kNoRow);
            // A line row does not keep the header's height, which is 0 here; a fixed height marks
            // it as a line. Code reading rows must not take this value for a real height.
            EXPECT_EQ(row.height, DecodedObjectCache::kLineRowHeight);
            EXPECT_EQ(row.zRow, 5);
            EXPECT_TRUE(row.oneWay);
            EXPECT_EQ(Points(row.points, row.points + row.pointCount), points);
        }
    }
}

// The line lies beyond x = 100, outside the view. Its bits must be read to the end all the same,
// and the points taken from the road pool given back, or each unseen line would use up pool space.
TEST_F(DrawPassLines, InvisibleLinesAreNotHandedOn) {
    frame.currentStage = kLinePass;
    DrawConsumer draw = consumer(false);
    EXPECT_FALSE(line(draw, polyline({{200, 200, 0}, {300, 200, 0}}), {3}));
    EXPECT_TRUE(readToEnd);
    EXPECT_TRUE(frame.roads.empty());
    EXPECT_EQ(frame.poolUsed, 0u);
}

TEST_F(DrawPassLines, MergedRefinementsFillTheRowAndGiveBackTheRest) {
    frame.currentStage = kLinePass;
    GroupGeometryWriter w(0, 0, 0, false);
    writeCoded(w, {{0, 0, 0}, {40, 0, 0}, {40, 40, 0}}, true);
    // Refines edge 0, from (0, 0) to (40, 0), with one extra point. Together with the outline this
    // makes the two rings passed to outline below.
    w.refinement(0, {0, 0, 0}, {40, 0, 0}, {{20, -10, 0}});
    for (const bool merge : {true, false}) {
        SCOPED_TRACE(merge);
        freshCache();
        cell = SectionDrawState();
        frame.drawn.clear();
        // The flag exists in both the context and the parameters, and the two must agree.
        // Unmerged, the refinement is still read past but its point is left out, giving three
        // points instead of four.
        ctx.mergeRefinements = merge;
        params.mergeRefinements = merge;
        DrawConsumer draw = consumer();
        EXPECT_TRUE(line(draw, w, {40}, 2));
        EXPECT_TRUE(readToEnd);
        const Points expected =
            merge ? Points{{0, 0}, {20, -10}, {40, 0}, {40, 40}} : Points{{0, 0}, {40, 0}, {40, 40}};
        ASSERT_EQ(frame.drawn.size(), 1u);
        EXPECT_EQ(frame.drawn[0].points, expected);
        // The row is the only one in a fresh cache, so the count shows that it keeps just the
        // points used: 4 when merged, 3 when not.
        EXPECT_EQ(cache().pointCount(), expected.size());
    }
}

class DrawPassParts : public DrawPassTest {
protected:
    // Two squares side by side; the first shares its edge 1 -> 2 with the
    // second, which takes it in front of its two coded points.
    bool decodeTwoSquares(DrawConsumer& c, const Header& h) {
        GroupGeometryWriter w(0, 0, 0, false);
        writeCoded(w, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true);
        w.fan();
        // Only two points are coded for the second square, the first of them relative to (0, 0).
        // Its other two corners come from the shared edge.
        writeCoded(w, {{20, 0, 0}, {20, 10, 0}}, false, {0, 0, 0});
        w.fan();
        return decode(c, w, h, [&](DrawConsumer& d, GeometryCall& call) {
            // An insertAt of -1 means no edge is taken over from an earlier part, and nextEdge 1
            // leaves the edge from vertex 1 to vertex 2 for the part that follows. These must be
            // set before each refinedPart call.
            ctx.partIndex = 0;
            ctx.insertAt = -1;
            ctx.nextEdge = 1;
            d.refinedPart(call, 1);
            // Only the cell's first part is absolute.
            call.absolute = false;
            ctx.partIndex = 1;
            // Puts the shared edge in front of the coded points. It is walked in reverse, so the
            // ring becomes (10, 10), (10, 0), (20, 0), (20, 10).
            ctx.insertAt = 0;
            ctx.nextEdge = -1;
            d.refinedPart(call, 1);
        });
    }
};

// A raised area ends up as one ring, with the second square inserted between the ends of the
// shared edge and all indices moved to match. The 0x2 state makes the area fill now rather than
// wait on the deferred list.
TEST_F(DrawPassParts, SharedEdgesJoinRaisedPartsIntoOneRing) {
    frame.drawState = true;
    frame.stateFlags = 0x2;
    DrawConsumer draw = consumer();
    ASSERT_TRUE(decodeTwoSquares(draw, {70, 4}));
    EXPECT_TRUE(readToEnd);
    ASSERT_EQ(frame.fills.size(), 1u);
    // The ends of the shared edge stand twice in a row where the second
    // square joins the first.
    EXPECT_EQ(frame.fills[0].points,
              (Points{{0, 0}, {10, 0}, {10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 10}, {0, 10}}));
    EXPECT_EQ(frame.fills[0].parts, (Indices{8}));
    // Each square's triangles are 0, 1, 3 and 1, 2, 3 in its own numbering. The first square's
    // vertices land at 0, 1, 6, 7, giving 0, 1, 7 and 1, 6, 7; the second's land at 5, 2, 3, 4,
    // giving 5, 2, 4 and 2, 3, 4.
    EXPECT_EQ(frame.fills[0].indices, (Indices{0, 1, 7, 1, 6, 7, 5, 2, 4, 2, 3, 4}));
    // The row keeps exactly that, the capacity it reserved given back.
    DecodedObject row;
    ASSERT_NE(cache().findForDraw(kCell, row), DecodedObjectCache::kNoRow);
    EXPECT_EQ(row.pointCount, 8u);
    ASSERT_NE(row.vertexList, nullptr);
    // The first entry is the number of indices, four triangles of three.
    EXPECT_EQ(row.vertexList[0], 12);
    EXPECT_EQ(row.partList[0], 8);
    EXPECT_EQ(row.partList[1], 0);
    EXPECT_EQ(cache().pointCount(), 9u);
    EXPECT_EQ(cell.boxes[0], (ObjectBox{0, 0, 0, 20, 10, 0}));
}

// For a flat area each part stays a ring of its own and no triangles are kept, so the shared edge
// appears in both rings. The outcome must be the same whether the points went into a row or into
// the context's buffer.
TEST_F(DrawPassParts, FlatPartsKeepTheirRingsOnly) {
    for (const bool withCache : {true, false}) {
        SCOPED_TRACE(withCache);
        frame.fills.clear();
        cell = SectionDrawState();
        DrawConsumer draw = consumer(withCache);
        ASSERT_TRUE(decodeTwoSquares(draw, {70, 0}));
        EXPECT_TRUE(readToEnd);
        ASSERT_EQ(frame.fills.size(), 1u);
        EXPECT_EQ(frame.fills[0].points,
                  (Points{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {10, 10}, {10, 0}, {20, 0}, {20, 10}}));
        EXPECT_EQ(frame.fills[0].parts, (Indices{4, 4}));
        EXPECT_TRUE(frame.fills[0].indices.empty());
    }
}

// Refines edge 0 of a raised square with two points and checks ring and triangles together.
// Without merging, the refinement and its fan must still be read so that the stream ends where it
// should.
TEST_F(DrawPassParts, RefinementsTakeTheirPlaceInTheRingAndTheirTriangles) {
    frame.drawState = true;
    frame.stateFlags = 0x2;
    GroupGeometryWriter w(0, 0, 0, false);
    writeCoded(w, {{0, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}}, true);
    w.fan();
    w.refinement(0, {0, 0, 0}, {64, 0, 0}, {{16, -16, 0}, {48, -16, 0}});
    w.refinementFan();
    const auto onePart = [&](DrawConsumer& d, GeometryCall& call) {
        ctx.partIndex = 0;
        ctx.insertAt = -1;
        ctx.nextEdge = -1;
        d.refinedPart(call, 2);
    };
    for (const bool merge : {true, false}) {
        SCOPED_TRACE(merge);
        freshCache();
        cell = SectionDrawState();
        frame.fills.clear();
        ctx.mergeRefinements = merge;
        params.mergeRefinements = merge;
        DrawConsumer draw = consumer();
        ASSERT_TRUE(decode(draw, w, {70, 4}, onePart));
        EXPECT_TRUE(readToEnd);
        ASSERT_EQ(frame.fills.size(), 1u);
        if (merge) {
            // The chain stands between the ends of the edge it refines; the
            // stitched triangles follow the vertices to their ring places.
            EXPECT_EQ(frame.fills[0].points,
                      (Points{{0, 0}, {16, -16}, {48, -16}, {64, 0}, {64, 64}, {0, 64}}));
            // The old corners 0, 1, 2, 3 move to 0, 3, 4, 5. Triangle 0, 1, 3 holds the refined
            // edge and is split along the chain into 0, 1, 5, then 1, 2, 5 and 2, 3, 5, the last
            // two added at the end; triangle 1, 2, 3 just becomes 3, 4, 5.
            EXPECT_EQ(frame.fills[0].indices, (Indices{0, 1, 5, 3, 4, 5, 1, 2, 5, 2, 3, 5}));
            EXPECT_EQ(frame.fills[0].parts, (Indices{6}));
        } else {
            EXPECT_EQ(frame.fills[0].points, (Points{{0, 0}, {64, 0}, {64, 64}, {0, 64}}));
            EXPECT_EQ(frame.fills[0].indices, (Indices{0, 1, 3, 1, 2, 3}));
        }
    }
}

TEST_F(DrawPassTest, FlatOnlyObjectsWaitForADrawStateWithFlatOption) {
    struct Case {
        bool flatOnly, drawState;
        std::uint32_t flags;
        bool wanted;
    };
    // A flat-only object is refused in just one combination: a draw state is present and lacks
    // 0x2. With no draw state at all it is wanted.
    for (const Case& c : {Case{true, false, 0, true}, Case{true, true, 0x20, false},
                          Case{true, true, 0x2, true}, Case{false, true, 0x20, true}}) {
        frame.drawState = c.drawState;
        frame.stateFlags = c.flags;
        DrawConsumer draw = consumer();
        draw.object().flatOnly = c.flatOnly;
        EXPECT_EQ(draw.wants(draw.object(), kCell, 3), c.wanted) << c.flatOnly << c.drawState << c.flags;
        // The mesh key is the cell offset plus the position, and it is set even when the object is
        // passed over.
        EXPECT_EQ(draw.object().meshKey, kCell + 3);
    }
}

// Once the cache refuses a row, areas must be drawn from the context's buffer and roads from the
// pool, with the same points as usual. The unchanged row count shows that nothing was added.
TEST_F(DrawPassTest, AFullCacheNeverStopsDrawing) {
    // Rows of ever fewer points until not one more point fits the budget.
    std::uint32_t filler = 1u << 20;
    for (const std::uint32_t points : {10000u, 100u, 1u}) {
        DecodedObject o;
        o.pointCount = points;
        // Keys start at 1 << 20, well away from kCell, so no filler can be mistaken for the object
        // decoded below. Shrinking sizes close the gap that a refused larger row leaves in the
        // budget.
        while (cache().insert(filler++, o, false) != DecodedObjectCache::kNoRow) {
        }
    }
    const std::uint32_t rows = cache().rowCount();
    DrawConsumer draw = consumer();
    ASSERT_TRUE(decode(draw, thickSegment({10, 10, 0}, {50, 10, 0}, 5), {50}, thick));
    ASSERT_EQ(frame.fills.size(), 1u);
    EXPECT_EQ(frame.fills[0].points, (Points{{10, 10}, {50, 10}, {50, 5}, {10, 5}}));
    EXPECT_EQ(cache().rowCount(), rows);

    frame.currentStage = kLinePass;
    GroupGeometryWriter road(0, 0, 0, false);
    writeCoded(road, {{10, 20, 0}, {60, 20, 0}}, true);
    DrawConsumer lines = consumer();
    bool handed = false;
    decode(lines, road, {3}, [&](DrawConsumer& d, GeometryCall& call) { handed = d.outline(call, 1); });
    EXPECT_TRUE(handed);
    ASSERT_EQ(frame.roads.size(), 1u);
    EXPECT_EQ(frame.roads[0].points, (Points{{10, 20}, {60, 20}}));
    EXPECT_EQ(cache().rowCount(), rows);
}

// Errors must be cleaned up by the time they reach the caller. finish is skipped on a throw and
// the consumer is still alive at the checks, so neither finish nor its destructor can be what
// removes the row.
TEST_F(DrawPassTest, DamagedAreasLeaveNoRowBehind) {
    // Two coded points make no triangle.
    GroupGeometryWriter w(0, 0, 0, false);
    writeCoded(w, {{0, 0, 0}, {10, 0, 0}}, true);
    DrawConsumer draw = consumer();
    try {
        decode(draw, w, {60}, area);
        ADD_FAILURE() << "no error";
    } catch (const os::IOException& e) {
        EXPECT_EQ(std::u16string(e.message()), u"IO Exception");
    }
    EXPECT_EQ(cache().rowCount(), 0u);

    // A part that runs past the reserved row is refused while decoding: the
    // half-written row is taken out again and the context gets its buffer back.
    GroupGeometryWriter big(0, 0, 0, false);
    std::vector<GeometryPoint> many;
    // Seventy points are more than the 64 set as the context's capacity; the zigzag in y keeps
    // them off a single straight line.
    for (std::int32_t i = 0; i < 70; ++i) many.push_back({i, i % 2, 0});
    writeCoded(big, many, true);
    big.fan();
    DrawConsumer more = consumer();
    EXPECT_THROW(decode(more, big, {60},
                        [](DrawConsumer& d, GeometryCall& call) {
                            call.ctx.partIndex = 0;
                            call.ctx.insertAt = -1;
                            call.ctx.nextEdge = -1;
                            d.refinedPart(call, 1);
                        }),
                 os::IOException);
    EXPECT_EQ(cache().rowCount(), 0u);
    // Checks that the context points at its own buffer again. If it were left aimed at the removed
    // row, the next object decoded through it would write into storage it no longer owns.
    EXPECT_EQ(ctx.points, buffer.data());
    EXPECT_EQ(ctx.capacity, 64);
}

// Cells written by the map writer, read by the group readers with the draw
// pass: the first frame decodes into rows, the next draws from them.
class DrawPassCells : public ::testing::Test {
protected:
    // One grid step, equal to 1 << 4 for the format's shift of 4. Every coordinate in the town is
    // a multiple of it, so expected points can be compared exactly.
    static constexpr std::int32_t g = 16;

    // One cell with an object for each path: a flat area, a raised area, a thick segment, a road
    // and another line. expectTown relies on this order, with the raised house between the two
    // flat fills.
    static std::vector<writer::GroupCell> town() {
        auto ring = [](std::vector<GeometryPoint> points) {
            writer::GroupPart part;
            part.points = std::move(points);
            return part;
        };
        writer::GroupCell c;
        c.styleBits = true;
        writer::GroupObject park;
        park.type = 60;
        park.parts = {ring({{0, 0, 0}, {8 * g, 0, 0}, {8 * g, 8 * g, 0}, {0, 8 * g, 0}})};
        // Copies the park, so the house differs only in type, height and ring. The stream is made
        // from the road in the same way and keeps its geometry class and z-row.
        writer::GroupObject house = park;
        house.type = 61;
        house.height = 12;
        house.parts = {ring({{10 * g, 0, 0}, {12 * g, 0, 0}, {12 * g, 2 * g, 0}, {10 * g, 2 * g, 0}})};
        writer::GroupObject wall;
        wall.type = 62;
        wall.geometryClass = 5;
        wall.segment = {GeometryPoint{0, 10 * g, 0}, GeometryPoint{8 * g, 10 * g, 0}};
        // The width is given in grid steps while the points are full coordinates: 1 here becomes
        // 16, so the wall reaches from 10 * g down to 9 * g.
        wall.width = 1;
        writer::GroupObject road;
        road.type = 3;
        road.geometryClass = 1;
        road.zRow = 2;
        road.parts = {ring({{0, 16 * g, 0}, {8 * g, 16 * g, 0}, {8 * g, 24 * g, 0}})};
        writer::GroupObject stream = road;
        stream.type = 40;
        stream.parts = {ring({{16 * g, 16 * g, 0}, {20 * g, 20 * g, 0}})};
        c.objects = {park, house, wall, road, stream};
        return {c};
    }

    // Copies of what one frame recorded. The context is local to drawFrame, and the map's deferred
    // list is emptied by the next frame, so neither could be referred to later.
    struct Frame {
        std::vector<LineQueueContext::Fill> fills;
        std::vector<LineQueueContext::Line> roads;
        std::vector<LineQueueContext::DrawnLine> drawn;
        std::vector<std::uint32_t> deferred;
    };

    // Both passes of one frame.
    Frame drawFrame(testing::GroupSectionMap& map, DecodedObjectCache* cache) {
        LineQueueContext frame;
        // The view covers the whole integer range, so nothing is dropped for being out of sight.
        // The state flags lack 0x2, which is what makes the raised house wait.
        frame.view.visible = os::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
        frame.drawState = true;
        frame.stateFlags = 0x20;
        map.params.ctx = &frame;
        map.deferred.resizeNoInit(0);
        for (const std::int32_t stage : {kAreaPass, kLinePass}) {
            frame.currentStage = stage;
            // Each pass gets a new consumer, while the cache and the deferred list carry over.
            // With a cache, the line pass can use the rows that the area pass stored for the
            // lines.
            DrawConsumer draw(map.params, MapLineTraits{9, false}, cache, &map.deferred);
            map.read(draw);
        }
        // The parameters outlive this function but the context does not, so the pointer is cleared
        // before returning.
        map.params.ctx = nullptr;
        return {frame.fills, frame.roads, frame.drawn,
                std::vector<std::uint32_t>(map.deferred.data(), map.deferred.data() + map.deferred.size())};
    }

    // houseFilled: the raised house is filled with the others rather than
    // deferred.
    static void expectTown(const Frame& f, bool houseFilled) {
        // The wall is the last fill in both variants, hence back() below; the house stands at
        // index 1 only when it was filled.
        ASSERT_EQ(f.fills.size(), houseFilled ? 3u : 2u);
        EXPECT_EQ(f.fills[0].typeCode, 60);
        EXPECT_EQ(f.fills[0].points, (Points{{0, 0}, {8 * g, 0}, {8 * g, 8 * g}, {0, 8 * g}}));
        if (houseFilled) {
            EXPECT_EQ(f.fills[1].typeCode, 61);
            EXPECT_EQ(f.fills[1].points,
                      (Points{{10 * g, 0}, {12 * g, 0}, {12 * g, 2 * g}, {10 * g, 2 * g}}));
        }
        EXPECT_EQ(f.fills.back().typeCode, 62);
        EXPECT_EQ(f.fills.back().points, (Points{{0, 10 * g}, {8 * g, 10 * g}, {8 * g, 9 * g}, {0, 9 * g}}));
        ASSERT_EQ(f.roads.size(), 1u);
        EXPECT_EQ(f.roads[0].record.typeCode, 3);
        EXPECT_EQ(f.roads[0].record.zRow, 2);
        EXPECT_EQ(f.roads[0].points, (Points{{0, 16 * g}, {8 * g, 16 * g}, {8 * g, 24 * g}}));
        ASSERT_EQ(f.drawn.size(), 1u);
        EXPECT_EQ(f.drawn[0].typeCode, 40);
        EXPECT_EQ(f.drawn[0].points, (Points{{16 * g, 16 * g}, {20 * g, 20 * g}}));
    }

    static writer::GroupSectionFormat format() {
        writer::GroupSectionFormat f;
        f.shift = 4;
        return f;
    }
};

TEST_F(DrawPassCells, LaterFramesDrawFromTheRowsTheFirstOneWrote) {
    testing::GroupSectionMap map(format(), town());
    ASSERT_TRUE(map.loaded);
    DecodedObjectCache cache;
    ASSERT_TRUE(cache.init());
    const Frame first = drawFrame(map, &cache);
    expectTown(first, false);
    // The raised house waits for the end of the map.
    ASSERT_EQ(first.deferred.size(), 1u);
    DecodedObject house;
    // A deferred entry must still lead to the full row after both passes, because the area is to
    // be drawn from it later.
    ASSERT_TRUE(cache.get(static_cast<std::int32_t>(first.deferred[0]), house));
    EXPECT_EQ(house.typeCode, 61);
    EXPECT_EQ(house.height, 12);
    // One row per object, although the cell was read twice in the frame: the line pass found the
    // rows and added none.
    EXPECT_EQ(cache.rowCount(), 5u);

    const Frame second = drawFrame(map, &cache);
    expectTown(second, false);
    EXPECT_EQ(second.deferred, first.deferred);
    EXPECT_EQ(cache.rowCount(), 5u);
}

TEST_F(DrawPassCells, WithoutCacheEveryFrameDecodesTheCell) {
    testing::GroupSectionMap map(format(), town());
    ASSERT_TRUE(map.loaded);
    for (int i = 0; i < 2; ++i) {
        // The draw state is the same as in the cached test, so the third fill is due to the null
        // cache alone.
        const Frame f = drawFrame(map, nullptr);
        expectTown(f, true);
        // Without a row a raised area cannot wait: it is filled at once.
        EXPECT_TRUE(f.deferred.empty());
    }
}

}  // namespace
}  // namespace map
