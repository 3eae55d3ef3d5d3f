/*
 * Checks the part, triangulation, refinement, anchor and trailer decoders against streams made by
 * the geometry writer. A test codes its fields into a GroupGeometryWriter, builds a Decoding from
 * it, which loads the coders from the written tables, and then calls the decoders in the order the
 * fields were written. The stream is one run of bits, so a decoder that takes a bit too many or
 * too few spoils what follows; many tests therefore end by asking whether the reader stands
 * exactly behind the last coded bit. State that passes between parts (running point, partAnchor,
 * shared edge, insertAt, partIndex) lives in the context and its cell, and the tests set it by
 * hand between calls. Damaged input has to end in the one data error that expectDataError accepts.
 */
#include "map/formats/geometry/GroupGeometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "map/testing/GeometryCoderSet.h"
#include "mapwriter/GroupGeometryWriter.h"

namespace map::writer {
// Stands in the namespace of GeometryPoint because gtest finds PrintTo by argument-dependent
// lookup; elsewhere a failed comparison would not print the coordinates this way.
void PrintTo(const GeometryPoint& p, std::ostream* o) { *o << "(" << p.x << "," << p.y << "," << p.z << ")"; }
}  // namespace map::writer

namespace map {
namespace {

using writer::GeometryField;
using writer::GeometryPoint;
using writer::GroupGeometryWriter;
using P = GeometryPoint;

// A writer stream decoded with the coders it wrote.
struct Decoding {
    // Calls finish() on the writer, so code every field before building a Decoding. The context
    // receives pointers to this object's own buffer and cell, so a copied Decoding would go on
    // decoding into the storage of the one it was copied from.
    Decoding(const GroupGeometryWriter& w, bool withHeights, std::uint8_t shift, std::int32_t baseX = 0,
             std::int32_t baseY = 0, std::uint16_t capacity = 64)
        : out(w.finish()),
          tables(out.tables),
          data(out.data),
          heights(withHeights),
          buffer(std::size_t(capacity) * 3, 0x5A5A5A5A) {
        // The coders come from the table stream and must be loaded before a data bit is read. A
        // field the writer never coded stays undefined here, which the tests for missing fields
        // rely on.
        set.load(*tables.bits, heights);
        ctx.shift = shift;
        ctx.baseX = baseX;
        ctx.baseY = baseY;
        ctx.points = buffer.data();
        // Capacity counts points, not integers. The buffer has three integers per point for either
        // kind, so with planar points a third of it lies beyond the capacity and keeps the fill
        // pattern unless a decoder writes too far.
        ctx.capacity = capacity;
        ctx.cell = &cell;
    }
    os::BitReader& bits() { return *data.bits; }
    std::uint64_t at() const { return bitPosition(*data.bits); }
    // Compares with the exact number of coded bits, so both an unread rest and an overrun show up,
    // even inside the last byte.
    bool atEnd() const { return at() == out.dataBits; }
    // Steps by 3 integers with heights and by 2 without, as the decoders pack the points. A planar
    // vertex gets z = 0, so expected points need 0 there too.
    P vertex(std::uint32_t i) const {
        const std::size_t stride = heights ? 3 : 2;
        return {buffer[i * stride], buffer[i * stride + 1], heights ? buffer[i * stride + 2] : 0};
    }
    std::vector<P> vertices(std::uint32_t n) const {
        std::vector<P> v;
        for (std::uint32_t i = 0; i < n; ++i) v.push_back(vertex(i));
        return v;
    }
    std::vector<std::uint16_t> indexList() const {
        return {ctx.indices.data(), ctx.indices.data() + ctx.indices.size()};
    }
    const GeometryCoders& coders() const { return set.coders; }

    // Members are initialized in the order of their declaration: out has to stay ahead of tables
    // and data, which are built from it.
    GroupGeometryWriter::Output out;
    testing::BitInput tables;
    testing::BitInput data;
    testing::GeometryCoderSet set;
    bool heights;
    std::vector<std::int32_t> buffer;
    SectionDrawState cell{};
    MapDecodeContext ctx;
};

P toP(const os::Point3& p) { return {p.x, p.y, p.z}; }

// Fails when f returns normally. An exception of another type is not caught here and reaches
// gtest, which fails the test as well, so a refusal by some other error does not pass.
template <class F>
void expectDataError(F&& f) {
    try {
        f();
        ADD_FAILURE() << "no error";
    } catch (const os::IOException& e) {
        EXPECT_EQ(std::u16string(e.message()), u"IO Exception");
        EXPECT_EQ(e.errorCode(), -1);
    }
}

// One coded part: count, first point, deltas.
void writePart(GroupGeometryWriter& w, const std::vector<P>& pts, bool absolute, P from = {}) {
    // The count is that of the coded points; the two vertices of a shared edge are never included.
    // pts must hold at least one point, since pts[0] is read below.
    w.pointCount(static_cast<std::uint16_t>(pts.size()));
    if (absolute)
        w.absoluteFirst(pts[0]);
    else
        w.relativeFirst(pts[0], from);
    // Takes the whole list, first point included, because the first delta starts from it. A list
    // of one point leaves no delta to read.
    w.deltas(pts);
}

// Each case goes through the writer and decodePart and must come back unchanged. The points lie on
// the grid of their shift: with shift 4, 160 and -32 are multiples of 16. Heights such as 7, 3 and
// -5 are off the grid of shift 10 and still survive, since z is not shifted.
TEST(GroupGeometryCoordinates, PartsRebuildWhatTheWriterCoded) {
    struct Case {
        const char* name;
        std::uint8_t shift;
        std::int32_t origin;
        bool heights;
        std::vector<P> points;
    };
    const std::vector<Case> cases = {
        {"one point reads no delta", 4, 0, false, {{160, -32, 0}}},
        {"shift 0 keeps values", 0, 0, false, {{5, 7, 0}, {-3, 9, 0}, {100000, -1, 0}}},
        {"base clears the origin's low bits",
         8,
         0x12345,
         false,
         {{0x12300, 0x12300, 0}, {0x12400, 0x12200, 0}}},
        {"heights accumulate unshifted", 10, 0, true, {{1024, 2048, 7}, {2048, 2048, 3}, {0, 0, -5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapDecodeContext probe;
        // Precision and shift add up to 32. The case with shift 8 thus passes precision 24, and
        // its origin 0x12345 becomes the base 0x12300, a multiple of 0x100 like its points. Writer
        // and decoder must be given this same base.
        probe.setOrigin(c.origin, c.origin, 32 - c.shift);
        GroupGeometryWriter w(c.shift, probe.baseX, probe.baseY, c.heights);
        writePart(w, c.points, true);
        Decoding d(w, c.heights, c.shift, probe.baseX, probe.baseY);
        const auto n = decodePart(d.ctx, d.coders(), d.bits(), {true, c.heights});
        ASSERT_EQ(n, c.points.size());
        EXPECT_EQ(d.vertices(n), c.points);
        EXPECT_TRUE(d.atEnd());
        // An absolute first point becomes the cell's running point, from which later relative
        // objects start. The deltas behind it must not move it.
        EXPECT_EQ(toP(d.cell.runningPoint()), c.points[0]);
        EXPECT_EQ(toP(d.ctx.partAnchor), c.points[0]);
    }
}

TEST(GroupGeometryCoordinates, OriginAndScaleFactors) {
    MapDecodeContext ctx;
    // The low 8 bits are cleared towards minus infinity: -0x12345 becomes -0x12400, not -0x12300.
    ctx.setOrigin(-0x12345, 0x7FFFFFFF, 24);
    EXPECT_EQ(ctx.shift, 8);
    EXPECT_EQ(ctx.baseX, -0x12400);
    EXPECT_EQ(ctx.baseY, 0x7FFFFF00);
    // Precision 0 means a shift of 32, which leaves no bit of the origin.
    ctx.setOrigin(5, 5, 0);
    EXPECT_EQ(ctx.baseX, 0);
    EXPECT_EQ(shiftCoordinate(3, 32), 0);
    // The shift wraps: 3 << 31 is 0x180000000, whose low 32 bits are 0x80000000.
    EXPECT_EQ(shiftCoordinate(3, 31), INT32_MIN);
    // 32768 is 0.5 in Q16. Its square 0.25 is 16384, and the inverse 4 is 262144.
    ctx.setScaleFactor(32768);
    EXPECT_EQ(ctx.offsetFactorY, 16384);
    EXPECT_EQ(ctx.offsetFactorX, 262144);
}

// Each call decodes to slot 0 and overwrites the part before, so the vertices are compared before
// the next call.
TEST(GroupGeometryCoordinates, LaterPartsStartAtTheFirstPartsFirstPoint) {
    // Object 0 absolute; object 1 relative to the running point; its second
    // part relative to its own first part's first point.
    const std::vector<P> a = {{16, 16, 0}, {32, 16, 0}};
    const std::vector<P> b1 = {{48, 64, 0}, {64, 64, 0}, {64, 80, 0}};
    const std::vector<P> b2 = {{96, 96, 0}, {112, 96, 0}};
    GroupGeometryWriter w(4, 0, 0, false);
    writePart(w, a, true);
    writePart(w, b1, false, a[0]);
    writePart(w, b2, false, b1[0]);
    Decoding d(w, false, 4);
    EXPECT_EQ(decodePart(d.ctx, d.coders(), d.bits(), {true, false}), 2);
    d.ctx.partIndex = 0;
    // pos and partIndex choose where a relative first point starts: a part 0 of a later object
    // starts at the running point, a later part at partAnchor. Leaving partIndex at 0 for b2 would
    // start it from a[0] instead of b1[0].
    d.ctx.pos = 1;
    EXPECT_EQ(decodePart(d.ctx, d.coders(), d.bits(), {false, false}), 3);
    EXPECT_EQ(d.vertices(3), b1);
    d.ctx.partIndex = 1;
    EXPECT_EQ(decodePart(d.ctx, d.coders(), d.bits(), {false, false}), 2);
    EXPECT_EQ(d.vertices(2), b2);
    EXPECT_EQ(toP(d.ctx.partAnchor), b1[0]);
    // Relative first points start from the running point without moving it, so it is still where
    // the absolute part put it.
    EXPECT_EQ(toP(d.cell.runningPoint()), a[0]);
    EXPECT_TRUE(d.atEnd());
}

// The preset partAnchor and part index 3 would mislead an anchored part. A cell-relative one
// neither starts from partAnchor nor replaces it.
TEST(GroupGeometryCoordinates, OutlinePointsAlwaysStartAtTheRunningPoint) {
    const std::vector<P> a = {{10, 20, 0}};
    const std::vector<P> b = {{30, 50, 0}};
    GroupGeometryWriter w(0, 0, 0, false);
    writePart(w, a, true);
    writePart(w, b, false, a[0]);
    Decoding d(w, false, 0);
    d.ctx.partAnchor = {999, 999, 0};
    decodePart(d.ctx, d.coders(), d.bits(), {true, false, FirstPoint::CellRelative});
    d.ctx.partIndex = 3;
    decodePart(d.ctx, d.coders(), d.bits(), {false, false, FirstPoint::CellRelative});
    EXPECT_EQ(d.vertex(0), b[0]);
    EXPECT_EQ(toP(d.ctx.partAnchor), (P{999, 999, 0}));
}

// The pair goes in as S1, S0 ahead of coded point k, so k = 3 puts it behind three points. One
// more, k = 4, makes it the closing edge: S0 becomes the first vertex and S1 the last, and the
// ring still runs from S1 to S0.
TEST(GroupGeometryCoordinates, SharedEdgeGoesInAtItsPlace) {
    const P s0{100, 0, 0}, s1{200, 0, 0};
    const std::vector<P> pts = {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}};
    struct Case {
        std::int16_t k;
        std::vector<P> order;
    };
    const std::vector<Case> cases = {
        {0, {s1, s0, pts[0], pts[1], pts[2]}},
        {1, {pts[0], s1, s0, pts[1], pts[2]}},
        {3, {pts[0], pts[1], pts[2], s1, s0}},
        {4, {s0, pts[0], pts[1], pts[2], s1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        GroupGeometryWriter w(0, 0, 0, false);
        writePart(w, pts, true);
        Decoding d(w, false, 0);
        d.ctx.edgeS0 = {s0.x, s0.y, 0};
        d.ctx.edgeS1 = {s1.x, s1.y, 0};
        d.ctx.insertAt = c.k;
        // The edge to share next starts at the last vertex: it wraps.
        d.ctx.nextEdge = 4;
        // Three coded points and the two shared vertices.
        ASSERT_EQ(decodePart(d.ctx, d.coders(), d.bits(), {true, false}), 5);
        EXPECT_EQ(d.vertices(5), c.order);
        // Edge 4 runs from vertex 4 to vertex 0, and its start is kept as S0, its end as S1. As
        // the next part puts in S1 before S0, it runs through the edge in the opposite direction.
        EXPECT_EQ(toP(d.ctx.edgeS0), c.order[4]);
        EXPECT_EQ(toP(d.ctx.edgeS1), c.order[0]);
        EXPECT_TRUE(d.atEnd());
    }
}

// Variant 0 starts with an unknown box, variant 1 with a known one, variant 2 decodes standalone.
// Only the first may change the box at index pos.
TEST(GroupGeometryCoordinates, ObjectBoxesAreLearnedOnce) {
    const std::vector<P> pts = {{16, 32, 0}, {-16, 48, 0}};
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        GroupGeometryWriter w(0, 0, 0, false);
        writePart(w, pts, true);
        Decoding d(w, false, 0);
        d.ctx.pos = 2;
        d.ctx.insertAt = 2;
        d.ctx.edgeS0 = {0, 100, 0};
        d.ctx.edgeS1 = {5, -100, 0};
        const ObjectBox known{1, 2, 3, 4, 5, 6};
        if (variant == 1) d.cell.boxes[2] = known;
        if (variant == 2) d.ctx.standalone = true;
        decodePart(d.ctx, d.coders(), d.bits(), {true, false});
        // The shared vertices count too: the coded points give x from -16 to 16, while y from -100
        // to 100 comes from S0 and S1 alone.
        const ObjectBox expected = variant == 0   ? ObjectBox{-16, -100, 0, 16, 100, 0}
                                   : variant == 1 ? known
                                                  : ObjectBox{};
        EXPECT_EQ(d.cell.boxes[2], expected);
    }
    ObjectBox a{0, 0, 0, 1, 1, 1};
    EXPECT_EQ(uniteBoxes(a, ObjectBox{-1, 2, -3, 0, 5, 0}), (ObjectBox{-1, 0, -3, 1, 5, 1}));
    // A default box is unknown rather than a box at the origin: the first point sets both corners,
    // and 0 is not taken in.
    ObjectBox b;
    EXPECT_EQ(extendBox3(b, os::Point3{1, 2, 3}), (ObjectBox{1, 2, 3, 1, 2, 3}));
}

// Each block decodes a sound stream with a context or request that does not fit it, so the refusal
// comes from the decoder's own checks.
TEST(GroupGeometryCoordinates, DamageIsRefused) {
    const std::vector<P> pts = {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}};
    {
        SCOPED_TRACE("a field the map does not define");
        GroupGeometryWriter w(0, 0, 0, false);
        writePart(w, pts, true);
        Decoding d(w, false, 0);
        // The writer coded an absolute first point, so the relative coder has no code to read
        // with.
        expectDataError([&] { decodePart(d.ctx, d.coders(), d.bits(), {false, false}); });
    }
    {
        SCOPED_TRACE("more vertices than the buffer holds");
        GroupGeometryWriter w(0, 0, 0, false);
        writePart(w, pts, true);
        Decoding d(w, false, 0, 0, 0, 4);
        // The shared pair brings the part to 5 vertices against a capacity of 4. A check of the 3
        // coded points alone would let it through.
        d.ctx.insertAt = 0;
        expectDataError([&] { decodePart(d.ctx, d.coders(), d.bits(), {true, false}); });
        // Index 8 is the x of a fifth planar point, the first integer past the capacity; it must
        // still hold the fill pattern.
        EXPECT_EQ(d.buffer[8], 0x5A5A5A5A);
    }
    {
        SCOPED_TRACE("a shared edge beyond the part");
        GroupGeometryWriter w(0, 0, 0, false);
        writePart(w, pts, true);
        Decoding d(w, false, 0);
        // Three coded points take insert positions 0 to 4, where 4 is the closing edge.
        d.ctx.insertAt = 5;
        expectDataError([&] { decodePart(d.ctx, d.coders(), d.bits(), {true, false}); });
    }
}

TEST(GroupGeometryFields, ReadsOfTheCodedFields) {
    GroupGeometryWriter w(0, 0, 0, true);
    w.point(GeometryField::Delta, {-7, 9, 3});
    w.point(GeometryField::Delta, {1, 2, 4});
    w.value(GeometryField::Width, -2);
    w.value(GeometryField::IndexDelta, 4);  // the only value: no bits
    w.value(GeometryField::Width, 5);
    Decoding d(w, true, 0);
    os::Point p;
    // Leaves the height of the three-component point unread, so d now stands in the middle of a
    // point and is not read further. The same stream is decoded afresh as e.
    readPoint2(d.coders().delta, d.bits(), p);
    EXPECT_EQ(p, (os::Point{-7, 9}));
    const auto twoComponents = d.at();
    Decoding e(w, true, 0);
    EXPECT_EQ(toP(readPoint(e.coders().delta, e.bits())), (P{-7, 9, 3}));
    EXPECT_GT(e.at(), twoComponents);
    skipPoint(e.coders().delta, e.bits());
    EXPECT_EQ(readValue(e.coders().width, e.bits()), -2);
    // The reader must not move for a code without bits; the width behind it would otherwise be
    // read from the wrong place.
    const auto before = e.at();
    skipValueUnlessEmpty(e.coders().indexDelta, e.bits());
    EXPECT_EQ(e.at(), before);
    EXPECT_EQ(readValue(e.coders().width, e.bits()), 5);
    EXPECT_TRUE(e.atEnd());
    // Nothing was written for this field, so its coder is undefined and the read must throw
    // instead of returning a default.
    expectDataError([&] { readValue(e.coders().refinementEdge, e.bits()); });
}

using Triangles = std::vector<std::uint16_t>;

// A triangulation of v vertices has 3v - 6 entries, so 5 vertices give 9. A fan turns around the
// last vertex. A strip gives one triangle per index from the third on, and every second one swaps
// its first two numbers to keep the winding: 0, 1, 2, 3 becomes (0,1,2), (2,1,3).
TEST(GroupGeometryTriangles, FansStripsAndListsRoundTrip) {
    struct Case {
        const char* name;
        std::uint16_t v;
        bool fan;
        std::vector<std::vector<std::int32_t>> strips;
        std::vector<std::int32_t> tail;
        Triangles expected;
    };
    const std::vector<Case> cases = {
        {"fan of 3", 3, true, {}, {}, {0, 1, 2}},
        {"fan of 5", 5, true, {}, {}, {0, 1, 4, 1, 2, 4, 2, 3, 4}},
        {"strip of 4", 4, false, {{0, 1, 2, 3}}, {}, {0, 1, 2, 2, 1, 3}},
        {"plain list", 4, false, {}, {3, 1, 0, 1, 2, 3}, {3, 1, 0, 1, 2, 3}},
        // A short strip moves the running index into the next one, which
        // also steps backwards.
        {"strips carry the running index",
         6,
         false,
         {{4, 5}, {3, 2, 1, 0}, {0, 5, 4}, {2, 3}},
         {0, 3, 4},
         {3, 2, 1, 1, 2, 0, 0, 5, 4, 0, 3, 4}},
    };
    // The same stream goes through three readers: into the context's vector, skipped, and in the
    // batch form. Skipping has to use up exactly the bits that reading does.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupGeometryWriter w(0, 0, 0, false);
        if (c.fan)
            w.fan();
        else
            w.strips(c.strips, c.tail);
        Decoding d(w, false, 0);
        EXPECT_EQ(readTriangulation(d.ctx, d.coders(), d.bits(), c.v), c.expected.size());
        EXPECT_EQ(d.indexList(), c.expected);
        EXPECT_TRUE(d.atEnd());
        Decoding skip(w, false, 0);
        skipTriangulation(skip.coders(), skip.bits(), c.v);
        EXPECT_TRUE(skip.atEnd());
        // The batch form numbers from the part's first vertex.
        Decoding batch(w, false, 0);
        std::vector<std::uint16_t> out(c.expected.size());
        // Starting at 10 must shift each number by 10 and change nothing else; the coded
        // differences do not depend on where the part starts.
        readTriangulation(batch.coders(), batch.bits(), c.v, 10, out.data(), std::uint32_t(out.size()),
                          nullptr);
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], c.expected[i] + 10);
    }
}

// With c coded points and a shared pair there are c + 2 vertices, and 3(c + 2) - 6 is 3c, here 9.
// The vertex count to pass on is therefore the one decodePart returns, not the coded count.
TEST(GroupGeometryTriangles, SharedEdgePartsReadThreeIndicesPerCodedPoint) {
    const std::vector<P> pts = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}};
    GroupGeometryWriter w(0, 0, 0, false);
    writePart(w, pts, true);
    w.strips({}, {0, 1, 2, 0, 2, 3, 0, 3, 4});
    Decoding d(w, false, 0);
    d.ctx.insertAt = 3;
    const auto v = decodePart(d.ctx, d.coders(), d.bits(), {true, false});
    EXPECT_EQ(readTriangulation(d.ctx, d.coders(), d.bits(), v), 9u);
    EXPECT_TRUE(d.atEnd());
}

// Entry i is the position in the index list of a triangle that holds the edge from vertex i to the
// next; the last entry is for the closing edge. Appending refinements looks up there which
// triangle to replace.
TEST(GroupGeometryTriangles, EdgeTableFindsEachRingEdge) {
    {
        GroupGeometryWriter w(0, 0, 0, false);
        w.fan();
        Decoding d(w, false, 0);
        // The fan (0,1,4), (1,2,4), (2,3,4) starts at positions 0, 3 and 6. The last triangle
        // holds both 2->3 and 3->4, hence 6 twice, and the closing 4->0 is in the first.
        readTriangulation(d.ctx, d.coders(), d.bits(), 5, true);
        EXPECT_EQ(std::vector<std::uint32_t>(d.ctx.edgeTable.data(), d.ctx.edgeTable.data() + 5),
                  (std::vector<std::uint32_t>{0, 3, 6, 6, 0}));
    }
    {
        // The strip's (0,1,2) holds 0->1 and 1->2, its (2,1,3) no ring
        // edge; in the list only the first edge counts: 2->3 of (2,3,4)
        // and the closing 5->0 of (5,0,3), but not 3->4 of (2,3,4).
        GroupGeometryWriter w(0, 0, 0, false);
        w.strips({{0, 1, 2, 3}}, {2, 3, 4, 5, 0, 3});
        Decoding d(w, false, 0);
        readTriangulation(d.ctx, d.coders(), d.bits(), 6, true);
        // Entries 3 and 4 stay 0 as their edges were not recorded. A 0 is also the position of the
        // first triangle, so the value alone does not tell the two apart.
        EXPECT_EQ(std::vector<std::uint32_t>(d.ctx.edgeTable.data(), d.ctx.edgeTable.data() + 6),
                  (std::vector<std::uint32_t>{0, 0, 6, 0, 0, 9}));
    }
}

TEST(GroupGeometryTriangles, DamagedTriangulationsAreRefused) {
    {
        SCOPED_TRACE("under three vertices");
        GroupGeometryWriter w(0, 0, 0, false);
        w.fan();
        Decoding d(w, false, 0);
        // Two vertices would give 3 * 2 - 6 = 0 entries, and fewer would make the count negative;
        // the check has to come before the size is used.
        expectDataError([&] { readTriangulation(d.ctx, d.coders(), d.bits(), 2); });
    }
    {
        SCOPED_TRACE("a strip past its list");
        GroupGeometryWriter w(0, 0, 0, false);
        // Five indices make three triangles, 9 entries, while 4 vertices allow 6. The skipping
        // form must notice this too, though it stores nothing.
        w.strips({{0, 1, 2, 3, 4}});
        Decoding d(w, false, 0);
        expectDataError([&] { readTriangulation(d.ctx, d.coders(), d.bits(), 4); });
        Decoding skip(w, false, 0);
        expectDataError([&] { skipTriangulation(skip.coders(), skip.bits(), 4); });
    }
    {
        SCOPED_TRACE("a vertex number past the part");
        GroupGeometryWriter w(0, 0, 0, false);
        // Three vertices are numbered 0 to 2, so the 3 would refer to a point outside the part.
        w.strips({}, {0, 1, 3});
        Decoding d(w, false, 0);
        expectDataError([&] { readTriangulation(d.ctx, d.coders(), d.bits(), 3); });
    }
    {
        SCOPED_TRACE("short strips without end");
        GroupGeometryWriter w(0, 0, 0, false);
        // A strip of two indices gives no triangle, so the list of 3 entries never fills up and
        // cannot end the loop. Reading and skipping both have to refuse such a run.
        w.strips(std::vector<std::vector<std::int32_t>>(40, {0, 1}));
        Decoding d(w, false, 0);
        expectDataError([&] { readTriangulation(d.ctx, d.coders(), d.bits(), 3); });
        Decoding skip(w, false, 0);
        expectDataError([&] { skipTriangulation(skip.coders(), skip.bits(), 3); });
    }
}

// The corners are p0, p1, p1 + offset, p0 + offset. The larger component of the direction gets the
// full width on the other axis, the smaller one the share q. For (64,32) and width 3 << 2 = 12 the
// unscaled offset is (6,-12): at right angles to the segment, but longer than 12.
TEST(GroupGeometryTriangles, ThickSegmentsStandOnTheRightOfTheirDirection) {
    struct Case {
        const char* name;
        P p0, p1;
        std::int16_t w;
        std::uint8_t shift;
        std::int32_t factor;  // Q16 horizontal scale
        P offset;
    };
    // The width is shifted within 16 bits. 3 << 16 leaves nothing, so the four corners collapse
    // onto the segment, and 0x1001 << 4 = 0x10010 keeps 0x10 = 16.
    const std::vector<Case> cases = {
        {"along +x", {0, 0, 0}, {64, 0, 0}, 3, 2, 65536, {0, -12, 0}},
        {"along -x", {64, 0, 0}, {0, 0, 0}, 3, 2, 65536, {0, 12, 0}},
        {"along +y", {0, 0, 0}, {0, 64, 0}, 3, 2, 65536, {12, 0, 0}},
        {"along -y", {0, 64, 0}, {0, 0, 0}, 3, 2, 65536, {-12, 0, 0}},
        // q = 12*32/64 = 6 across, scaled by 4 (the inverse of 1/2 squared).
        {"mostly x, scaled", {0, 0, 0}, {64, 32, 0}, 3, 2, 32768, {24, -12, 0}},
        // -6 * 1/4 shifted arithmetically rounds down.
        {"mostly y, scaled", {0, 0, 0}, {32, 64, 0}, 3, 2, 32768, {12, -2, 0}},
        {"wide shift gives no width", {0, 0, 0}, {1 << 16, 0, 0}, 3, 16, 65536, {0, 0, 0}},
        {"width wraps at 16 bits", {0, 0, 0}, {1 << 12, 0, 0}, 0x1001, 4, 65536, {0, -16, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupGeometryWriter w(c.shift, 0, 0, false);
        w.absoluteFirst(c.p0);
        w.deltas({c.p0, c.p1});
        w.width(c.w);
        Decoding d(w, false, c.shift);
        // Must be set before decoding, as the share q of a slanted segment is scaled by these
        // factors; segments along an axis have q = 0 and do not depend on them.
        d.ctx.setScaleFactor(c.factor);
        decodeThickSegment(d.ctx, d.coders(), d.bits(), true, false, 0);
        const P c2{c.p1.x + c.offset.x, c.p1.y + c.offset.y, 0};
        const P c3{c.p0.x + c.offset.x, c.p0.y + c.offset.y, 0};
        EXPECT_EQ(d.vertices(4), (std::vector<P>{c.p0, c.p1, c2, c3}));
        EXPECT_EQ(d.indexList(), (Triangles{0, 1, 2, 0, 2, 3}));
        EXPECT_TRUE(d.atEnd());
    }
}

// The halving is done in units of the grid and the result shifted back: 48 is 3 units at shift 4,
// half is 1, giving 16 and not 24. Negative values round towards zero, so -3 units give -1. The
// sum must not overflow, as the INT32_MAX case shows, and a shift of 32 leaves 0.
TEST(GroupGeometryRefinements, MidpointsStayOnTheCodingGrid) {
    struct Case {
        os::Point p, q;
        std::uint32_t shift;
        os::Point mid;
    };
    const std::vector<Case> cases = {
        {{0, 0}, {3 << 4, 3 << 4}, 4, {1 << 4, 1 << 4}},
        {{0, 0}, {-3 << 4, 5}, 4, {-1 << 4, 0}},
        {{10, -10}, {20, 30}, 0, {15, 10}},
        {{INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MIN}, 0, {INT32_MAX, INT32_MIN}},
        {{123, 456}, {789, 1}, 32, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(refinementMidpoint(c.p, c.q, c.shift), c.mid);
}

// A square ring and the refinements of its closing edge and of edge 1.
struct RefinedSquare {
    std::vector<P> ring = {{0, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}};
    std::vector<P> west = {{-16, 48, 0}, {-16, 16, 0}};
    std::vector<P> east = {{80, 32, 0}};

    // Edges are written from the highest down, the order the decoders demand. Edge 3 closes the
    // ring from its last vertex to its first. Its chain follows that direction, from y = 48 to y =
    // 16.
    void write(GroupGeometryWriter& w, bool triangulated) const {
        writePart(w, ring, true);
        if (triangulated) w.fan();
        w.refinement(3, ring[3], ring[0], west);
        if (triangulated) w.refinementSplit(0);
        w.refinement(1, ring[1], ring[2], east);
        // One chain point takes five numbers here: two to complete the replaced triangle and three
        // for the added one.
        if (triangulated) w.refinementExplicit(1, {4, 2, 4, 2, 3});
    }
};

// Inserting a chain moves the vertices behind its edge. Because edge 3 is done first, edge 1 still
// names the same coarse vertices. The closing edge's chain goes to the end, and 4 + 2 + 1 points
// make 7.
TEST(GroupGeometryRefinements, InsertedChainsReplaceTheirEdges) {
    for (bool triangulated : {false, true}) {
        SCOPED_TRACE(triangulated);
        const RefinedSquare sq;
        GroupGeometryWriter w(4, 0, 0, false);
        sq.write(w, triangulated);
        Decoding d(w, false, 4, 0, 0, 16);
        const auto n = decodePart(d.ctx, d.coders(), d.bits(), {true, false});
        // The triangles lie between the points and the refinements and have to be passed over, or
        // the first refinement would be read from triangle bits.
        if (triangulated) skipTriangulation(d.coders(), d.bits(), n);
        const auto total = insertRefinements(d.ctx, d.coders(), d.bits(), 0, n, 2, false, triangulated);
        ASSERT_EQ(total, 7);
        EXPECT_EQ(d.vertices(7), (std::vector<P>{sq.ring[0], sq.ring[1], sq.east[0], sq.ring[2], sq.ring[3],
                                                 sq.west[0], sq.west[1]}));
        EXPECT_TRUE(d.atEnd());
    }
}

TEST(GroupGeometryRefinements, SkippingEndsWhereApplyingEnds) {
    for (bool triangulated : {false, true}) {
        SCOPED_TRACE(triangulated);
        const RefinedSquare sq;
        GroupGeometryWriter w(4, 0, 0, false);
        sq.write(w, triangulated);
        Decoding d(w, false, 4);
        const auto n = decodePart(d.ctx, d.coders(), d.bits(), {true, false});
        if (triangulated) skipTriangulation(d.coders(), d.bits(), n);
        // Works from the coders and the reader alone, without point storage. The triangulated flag
        // must match the stream, since it decides whether triangle forms are read behind the
        // chains.
        skipRefinements(d.coders(), d.bits(), 2, triangulated);
        EXPECT_TRUE(d.atEnd());
    }
}

// The chain 4, 5 lies on edge 0->1, whose triangle is (0,1,3). A fan or explicit form replaces
// that triangle in place and adds one per chain point. Split 0 turns around the edge's start and
// split 3 around its end, both leaving (0,1,3) as it is; split 1 turns around chain point 4 and
// replaces it.
TEST(GroupGeometryRefinements, AppendedChainsStitchTheirTriangles) {
    const std::vector<P> ring = {{0, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}};
    const std::vector<P> two = {{16, -16, 0}, {48, -16, 0}};
    struct Case {
        const char* name;
        std::function<void(GroupGeometryWriter&)> form;
        Triangles expected;  // after the coarse fan (0,1,3), (1,2,3)
    };
    const std::vector<Case> cases = {
        {"fan from the opposite vertex",
         [](GroupGeometryWriter& w) { w.refinementFan(); },
         {0, 4, 3, 1, 2, 3, 4, 5, 3, 5, 1, 3}},
        {"split at B leaves T",
         [](GroupGeometryWriter& w) { w.refinementSplit(0); },
         {0, 1, 3, 1, 2, 3, 5, 1, 0, 4, 5, 0}},
        {"split at Q",
         [](GroupGeometryWriter& w) { w.refinementSplit(3); },
         {0, 1, 3, 1, 2, 3, 0, 4, 1, 4, 5, 1}},
        {"split inside the chain",
         [](GroupGeometryWriter& w) { w.refinementSplit(1); },
         {0, 4, 3, 1, 2, 3, 5, 1, 4, 1, 3, 4}},
        {"explicit",
         [](GroupGeometryWriter& w) {
             // The first two numbers complete the replaced triangle to (0,4,3); the other six are
             // the added ones (4,5,3) and (5,1,3). They count from the part's first vertex, so the
             // same numbers serve for both values of first.
             w.refinementExplicit(0, {4, 3, 4, 5, 3, 5, 1, 3});
         },
         {0, 4, 3, 1, 2, 3, 4, 5, 3, 5, 1, 3}},
    };
    // first: vertices of earlier parts in the same batch.
    for (std::uint16_t first : {0, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(first));
            GroupGeometryWriter w(0, 0, 0, false);
            writePart(w, ring, true);
            w.fan();
            w.refinement(0, ring[0], ring[1], two);
            c.form(w);
            Decoding d(w, false, 0);
            PartRequest part{true, false};
            // The slot and the first vertex number must agree, as the indices refer to points by
            // their place in the buffer.
            part.slot = first;
            std::uint16_t v = decodePart(d.ctx, d.coders(), d.bits(), part);
            // The table needs one entry per vertex before the triangulation is read, since the
            // reader fills it through a plain pointer.
            ASSERT_TRUE(d.ctx.edgeTable.resize(v));
            // Exactly the final size: 6 entries for the coarse fan and 3 for each of the two chain
            // points. A triangle too many would have no room.
            std::vector<std::uint16_t> indices(12);
            std::uint32_t count =
                readTriangulation(d.coders(), d.bits(), v, first, indices.data(), 12, d.ctx.edgeTable.data());
            // Counts the vertices of the whole batch, not of this part. The new points go in at
            // this number, and the call moves it on by 2.
            std::uint16_t vertices = static_cast<std::uint16_t>(first + v);
            appendRefinements(d.ctx, d.coders(), d.bits(), first, 4, first, 1, false, indices.data(), 12,
                              count, vertices);
            EXPECT_EQ(vertices, first + 6);
            EXPECT_EQ(count, 12u);
            Triangles expected = c.expected;
            for (auto& e : expected) e = static_cast<std::uint16_t>(e + first);
            EXPECT_EQ(indices, expected);
            EXPECT_EQ(d.vertex(first + 4), two[0]);
            EXPECT_EQ(d.vertex(first + 5), two[1]);
            EXPECT_TRUE(d.atEnd());
        }
    }
}

// Edges must fall strictly, so a repeat is refused like a rising order. A ring of 4 has edges 0 to
// 3, which rules out 4. The last case needs 4 + 2 = 6 points in a buffer of 5.
TEST(GroupGeometryRefinements, DamagedRefinementsAreRefused) {
    const std::vector<P> ring = {{0, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}};
    struct Case {
        const char* name;
        std::vector<std::uint16_t> edges;
        std::uint16_t capacity;
    };
    const std::vector<Case> cases = {
        {"ascending", {1, 2}, 32},
        {"the same edge twice", {2, 2}, 32},
        {"outside the ring", {4}, 32},
        {"past the buffer", {2}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupGeometryWriter w(0, 0, 0, false);
        writePart(w, ring, true);
        for (auto e : c.edges) w.refinement(e, ring[0], ring[1], {{1, 1, 0}, {2, 2, 0}});
        Decoding d(w, false, 0, 0, 0, c.capacity);
        const auto n = decodePart(d.ctx, d.coders(), d.bits(), {true, false});
        expectDataError([&] {
            insertRefinements(d.ctx, d.coders(), d.bits(), 0, n, std::uint16_t(c.edges.size()), false, false);
        });
    }
}

// The winding must not change the result. A ring without area would divide by zero and falls back
// to its first vertex, with the height 9 dropped to 0. Near 2^30 a product of three raw
// coordinates needs about 90 bits, so the far triangle checks that the sums survive such
// distances.
TEST(GroupGeometryAnchors, CentroidsOfRings) {
    struct Case {
        const char* name;
        std::vector<P> ring;
        P anchor;
    };
    const std::vector<Case> cases = {
        {"square", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {2, 2, 0}},
        {"square clockwise", {{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}}, {2, 2, 0}},
        {"collinear", {{5, 5, 9}, {6, 6, 0}, {7, 7, 0}}, {5, 5, 0}},
        {"far out",
         {{1 << 30, 1 << 30, 0}, {(1 << 30) + 30, 1 << 30, 0}, {1 << 30, (1 << 30) + 30, 0}},
         {(1 << 30) + 10, (1 << 30) + 10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupGeometryWriter w(0, 0, 0, true);
        writePart(w, c.ring, true);
        w.fan();
        // A chain without points still has its edge, count and triangle form in the stream, which
        // measurePart has to read past.
        w.refinement(0, c.ring[0], c.ring[1], {});
        w.refinementSplit(0);
        Decoding d(w, true, 0);
        os::Point3 anchor{-1, -1, -1};
        // The 2 counts the coarse ring and one refinement; the count of 0 means that the number of
        // points is read from the stream.
        measurePart(d.ctx, d.coders(), d.bits(), {2, true, true, 0, false}, anchor);
        EXPECT_EQ(toP(anchor), c.anchor);
        EXPECT_TRUE(d.atEnd());
    }
}

// Passing on the edge matters even when a part is only measured, because the next part may share
// it. Edge 3 closes the ring, so S0 is vertex 3, the coded (0,4), and S1 wraps to vertex 0.
TEST(GroupGeometryAnchors, CentroidCountsTheSharedEdgeAndPassesItOn) {
    // The coded points (4,4), (0,4) with the shared pair S1 = (0,0),
    // S0 = (4,0) in front: the square again.
    const std::vector<P> coded = {{4, 4, 0}, {0, 4, 0}};
    GroupGeometryWriter w(0, 0, 0, true);
    writePart(w, coded, true);
    w.fan();
    Decoding d(w, true, 0);
    d.ctx.insertAt = 0;
    d.ctx.edgeS1 = {0, 0, 0};
    d.ctx.edgeS0 = {4, 0, 0};
    d.ctx.nextEdge = 3;
    os::Point3 anchor;
    measurePart(d.ctx, d.coders(), d.bits(), {1, true, true, 0, false}, anchor);
    EXPECT_EQ(toP(anchor), (P{2, 2, 0}));
    EXPECT_EQ(toP(d.ctx.edgeS0), (P{0, 4, 0}));
    EXPECT_EQ(toP(d.ctx.edgeS1), (P{0, 0, 0}));
    EXPECT_TRUE(d.atEnd());
}

// The three cases are an absolute part, a relative one with a shared pair and an outline without
// triangles. The anchor must be left as it was.
TEST(GroupGeometryAnchors, WithoutCentroidTheReaderStillEndsBehindThePart) {
    struct Case {
        bool absolute, outlineOnly;
        std::int16_t insertAt;
    };
    for (const Case& c : {Case{true, false, -1}, Case{false, false, 1}, Case{true, true, -1}}) {
        GroupGeometryWriter w(2, 0, 0, false);
        const std::vector<P> ring = {{8, 8, 0}, {16, 8, 0}, {16, 16, 0}};
        writePart(w, ring, c.absolute);
        // A shared pair raises the vertices from 3 to 5 and the entries from 3 to 9, although
        // insertAt is not in the stream. Skipping has to take it into account to end at the right
        // bit.
        if (!c.outlineOnly) w.strips({}, std::vector<std::int32_t>(c.insertAt == -1 ? 3 : 9, 0));
        w.refinement(0, ring[0], ring[1], {{12, 4, 0}});
        if (!c.outlineOnly) w.refinementFan();
        Decoding d(w, false, 2);
        d.ctx.insertAt = c.insertAt;
        os::Point3 anchor{7, 7, 7};
        measurePart(d.ctx, d.coders(), d.bits(), {2, c.absolute, false, 0, c.outlineOnly}, anchor);
        EXPECT_EQ(toP(anchor), (P{7, 7, 7}));
        EXPECT_TRUE(d.atEnd());
        // A relative part does not move the running point, so the check holds for absolute ones
        // alone. Later objects start from that point, hence it is kept current without a centroid
        // too.
        if (c.absolute) {
            EXPECT_EQ(toP(d.cell.runningPoint()), ring[0]);
        }
    }
}

// The width 10 puts the other two corners at y = -10, so the box runs from (0,-10) to (100,0) with
// the center (50,-5). The anchor's height is 0 although the points have 5, while the running point
// keeps it. Not computing must leave the same running point and reader position.
TEST(GroupGeometryAnchors, ThickSegmentAnchorIsTheCenterOfItsCorners) {
    for (bool compute : {true, false}) {
        GroupGeometryWriter w(0, 0, 0, true);
        w.absoluteFirst({0, 0, 5});
        w.deltas({{0, 0, 5}, {100, 0, 5}});
        w.width(10);
        Decoding d(w, true, 0);
        const os::Point3 a = thickSegmentAnchor(d.ctx, d.coders(), d.bits(), true, compute);
        EXPECT_EQ(toP(a), compute ? (P{50, -5, 0}) : (P{0, 0, 0}));
        EXPECT_EQ(toP(d.cell.runningPoint()), (P{0, 0, 5}));
        EXPECT_TRUE(d.atEnd());
    }
}

// The one TrailerRecord r is used for all three reads, so values left from an earlier record would
// show up in a later one.
TEST(GroupGeometryTrailers, RecordsRoundTrip) {
    GroupGeometryWriter w(0, 0, 0, false);
    // The text is 45 bits, not whole bytes, so what follows it starts inside a byte. That is why
    // positions are kept as a byte and a bit.
    w.trailerRecord(std::array<std::uint32_t, 4>{7, 8, 9, 10}, false, 45,
                    {{std::nullopt, {1, 2, 0}}, {5u, {3, 4, 0}}}, 4);
    w.trailerRecord(std::array<std::uint32_t, 4>{0, 0, 11, 12}, true, 0, {}, 4);
    w.trailerRecord(std::nullopt, false, 3, {{6u, {0, 0, 0}}}, 4);
    Decoding d(w, false, 0);
    // Has to equal the 4 given to the writer. It is the bit count plus one, so values have 3 bits
    // and the 5 and 6 used here fit.
    d.set.coders.trailerValueWidth = 4;
    const auto& coders = d.coders();
    TrailerRecord r;
    readTrailerRecord(coders, d.bits(), {}, r);
    EXPECT_TRUE(r.hasBox);
    EXPECT_EQ(r.box, (std::array<std::int32_t, 4>{7, 8, 9, 10}));
    EXPECT_EQ(r.textBits, 45u);
    EXPECT_EQ(r.entryCount, 2u);
    // The blob starts behind the box; the entries behind the blob and count.
    const std::uint64_t text = std::uint64_t(r.textByte) * 8 + r.textBit;
    EXPECT_EQ(std::uint64_t(r.entriesByte) * 8 + r.entriesBit, d.at());
    EXPECT_GT(text, 1u);
    // The entry count is coded between the text and the entries, so the reader stands more than 45
    // bits behind the start of the text.
    EXPECT_GT(d.at(), text + 45);
    // Reading a record stops in front of its entries; without this call the next record would be
    // read from them.
    skipTrailerEntries(coders, d.bits(), r.entryCount);
    readTrailerRecord(coders, d.bits(), {true, -3, -4}, r);
    // The base replaces the first two values, so the zeros given to the writer do not appear; the
    // other two come from the record.
    EXPECT_EQ(r.box, (std::array<std::int32_t, 4>{-3, -4, 11, 12}));
    // With no entries the next record follows directly and there is nothing to skip.
    EXPECT_EQ(r.entryCount, 0u);
    readTrailerRecord(coders, d.bits(), {}, r);
    EXPECT_FALSE(r.hasBox);
    // Without a box the four values are cleared, not left at those of the record before.
    EXPECT_EQ(r.box, (std::array<std::int32_t, 4>{}));
    EXPECT_EQ(r.textBits, 3u);
    skipTrailerEntries(coders, d.bits(), r.entryCount);
    EXPECT_TRUE(d.atEnd());
}

}  // namespace
}  // namespace map
