/*
 * Exercises vector images end to end: output sizes, matrices and projection, solid colours, the
 * binary reader, the fallback to SVG text, and rendered pixels. Binary inputs are assembled in
 * memory by a small builder that takes record bodies from the shapes' own write and emits the
 * header, counts and kind bytes itself, so a test can make those disagree with the data. The bytes
 * then go through VectorImage::load or readHeader, and the tests look at the shapes that were
 * kept. Render tests mostly build the shape list by hand and compare single pixels with values
 * worked out from the nine samples of a pixel. A gradient has to enter the list before the paths
 * that name it, both in the files and in the hand-built images.
 */
#include "graphics/codecs/VectorImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace {

using testing::changedPixels;
using testing::nativeAt;

// Colours hold alpha in the top byte, then blue, green and red, with red lowest. The SVG test
// relies on this when it expects #ff0000 to load as kRed.
constexpr Color kRed = 0xFF0000FFu;
constexpr Color kBlue = 0xFFFF0000u;

// A tiny writer of binary vector images: header, count, then records whose
// bodies come from VectorShape::write.
class VgpbBuilder {
public:
    // The ten header floats are width, height, then x, y, w, h of the NIA rectangle and the same
    // four of the NCA rectangle. The default is a 20 x 10 image whose two rectangles have no area
    // and so count as absent.
    explicit VgpbBuilder(std::int32_t version = 1,
                         std::vector<float> header = {20, 10, 0, 0, 0, 0, 0, 0, 0, 0}) {
        // The reader compares the first four bytes with kMagic as a little-endian number, so 'V'
        // (0x56), the lowest byte of 0x42504756, comes first.
        bytes_ = {'V', 'G', 'P', 'B'};
        u32(static_cast<std::uint32_t>(version));
        for (float f : header) floatBytes(f);
    }
    // Announces n records without checking how many are appended. Tests use the gap to claim far
    // more records than the file holds.
    VgpbBuilder& count(std::uint32_t n) {
        varuint(n);
        return *this;
    }
    // Appends a whole record. VectorShape::write leaves out the kind byte, so it is added here
    // first; a path's gradient reference comes from its gradient pointer and gradientIndex.
    VgpbBuilder& shape(const VectorShape& s) {
        bytes_.push_back(static_cast<std::uint8_t>(s.kind));
        os::CBufferOutputStream out(64);
        os::DataWriter writer(out);
        s.write(writer);
        bytes_.insert(bytes_.end(), out.bytes().begin(), out.bytes().end());
        return *this;
    }
    VgpbBuilder& raw(std::initializer_list<std::uint8_t> b) {
        bytes_.insert(bytes_.end(), b);
        return *this;
    }
    // Copies the bits of the float unchanged, so NaN and infinities reach the file as they are;
    // the reader copies them back the same way.
    VgpbBuilder& floatBytes(float f) {
        std::uint8_t b[4];
        std::memcpy(b, &f, 4);
        bytes_.insert(bytes_.end(), b, b + 4);
        return *this;
    }
    // Low byte first, whatever the host's order. A version of -1 therefore becomes four 0xFF
    // bytes.
    VgpbBuilder& u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    // Seven bits per byte, lowest group first, with the top bit set while more follow. 150 gives
    // 0x96 (its low seven bits, 0x16, plus the mark) and then 0x01; the largest 32-bit value takes
    // five bytes.
    VgpbBuilder& varuint(std::uint32_t v) {
        while (v >= 0x80) {
            bytes_.push_back(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        bytes_.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Exceptions of the stream pass to the caller. The image keeps whatever was stored before one,
// which the truncation test depends on.
void loadBytes(VectorImage& image, const std::vector<std::uint8_t>& bytes) {
    os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    VectorImage::load(image, stream);
}

// The record body without its kind byte, for comparing a shape that was read with the one that was
// written.
std::vector<std::uint8_t> bodyOf(const VectorShape& s) {
    os::CBufferOutputStream out(64);
    os::DataWriter writer(out);
    s.write(writer);
    return std::vector<std::uint8_t>(out.bytes().begin(), out.bytes().end());
}

// A closed square x0..x1 by y0..y1 of lines.
std::unique_ptr<VectorPathShape> square(float x0, float y0, float x1, float y1, Color fill) {
    // Only three lines are stored: to (x1, y0), (x1, y1) and (x0, y1). The side back to the start
    // has no segment of its own and is left to the fill.
    auto path = std::make_unique<VectorPathShape>();
    VectorSubpath sub;
    sub.startX = x0;
    sub.startY = y0;
    EXPECT_TRUE(sub.segments.pushBack(VectorSegment{SegmentLine, x1, y0, 0}));
    EXPECT_TRUE(sub.segments.pushBack(VectorSegment{SegmentLine, x1, y1, 0}));
    EXPECT_TRUE(sub.segments.pushBack(VectorSegment{SegmentLine, x0, y1, 0}));
    EXPECT_TRUE(path->data.contours.pushBack(sub));
    path->fill = fill;
    return path;
}

// A path with one segment of every kind and their records.
std::unique_ptr<VectorPathShape> everyKind() {
    // The four bytes of the fill colour all differ, so a mistake in byte order would show in a
    // round trip.
    auto path = square(1, 2, 3, 4, 0x80402010u);
    VectorSubpath sub;
    sub.startX = 5;
    sub.startY = 6;
    // A segment holds its end point and an index into the array of its kind. The three indices are
    // all 0 because each array gets a single record below.
    EXPECT_TRUE(sub.segments.pushBack(VectorSegment{SegmentCubic, 7, 8, 0}));
    EXPECT_TRUE(sub.segments.pushBack(VectorSegment{SegmentQuad, 9, 10, 0}));
    EXPECT_TRUE(sub.segments.pushBack(VectorSegment{SegmentEllipse, 11, 12, 0}));
    EXPECT_TRUE(path->data.contours.pushBack(sub));
    EXPECT_TRUE(path->data.cubics.pushBack(CubicControls{1.5f, 2.5f, 3.5f, 4.5f}));
    EXPECT_TRUE(path->data.quads.pushBack(Point2f{6.5f, 7.5f}));
    // largeArc is 1 and sweep is 0, so exchanging the two flag bits would change the byte that
    // write produces, which is 2 here.
    EXPECT_TRUE(path->data.ellipses.pushBack(VectorArc{2, 3, 0.5f, 1, 0}));
    return path;
}

// A horizontal gradient from c0 at x0 to c1 at x1. The negative radius is what makes it linear;
// zero or more would make it radial.
std::unique_ptr<VectorGradient> linearGradient(float x0, float x1, Color c0, Color c1) {
    auto g = std::make_unique<VectorGradient>();
    EXPECT_TRUE(g->paint.stops.pushBack(ColorStop{0.0f, c0}));
    EXPECT_TRUE(g->paint.stops.pushBack(ColorStop{1.0f, c1}));
    g->paint.x0 = x0;
    g->paint.y0 = 0;
    g->paint.x1 = x1;
    g->paint.y1 = 0;
    g->paint.radius = -1.0f;
    return g;
}

}  // namespace

// --- Sizes ---------------------------------------------------------------------------

TEST(VectorImageScale, SizeRulesAndMarkerRectangles) {
    // Covers which rectangle a mode measures and how a side given as 1 is derived from the other.
    // In mode 2 the marked header has an NIA of 16 x 8 at (12, 14): a width of 32 gives scale 2,
    // height 16 and a shift of (-12, -14), which is in image units because it is added before
    // scaling.
    VectorImageHeader plain;
    plain.width = 20;
    plain.height = 10;
    VectorImageHeader odd;
    // 20.5 becomes floor(21.0) = 21 and 9.4 becomes floor(9.9) = 9.
    odd.width = 20.5f;
    odd.height = 9.4f;
    VectorImageHeader marked = plain;
    marked.width = 40;
    marked.height = 40;
    marked.nca = VectorRect{10, 10, 20, 20};
    marked.nia = VectorRect{12, 14, 16, 8};
    VectorImageHeader flatNca = marked;
    flatNca.nca.h = 0;  // absent: not greater than 0

    struct Case {
        const VectorImageHeader* header;
        std::int32_t mode, w, h;
        std::int32_t outW, outH;
        float sx, sy, tx, ty;
    };
    const Case cases[] = {
        {&odd, 0, 1, 1, 21, 9, 1, 1, 0, 0},       // natural size, floor(v + 0.5)
        {&plain, 0, 40, 1, 40, 20, 2, 2, 0, 0},   // height derived
        {&plain, 0, 1, 30, 60, 30, 3, 3, 0, 0},   // width derived
        {&plain, 0, 40, 40, 40, 40, 2, 4, 0, 0},  // aspect not kept
        {&plain, 1, 40, 1, 40, 20, 2, 2, 0, 0},   // mode 1 without NCA is mode 0
        {&marked, 1, 40, 1, 40, 40, 2, 2, -10, -10}, {&marked, 2, 32, 1, 32, 16, 2, 2, -12, -14},
        {&flatNca, 1, 40, 1, 40, 40, 1, 1, 0, 0},  // whole 40 x 40 image
        {&marked, 0, 1, 1, 40, 40, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // The size goes in as the request and comes back as the result, so a side of 1 is replaced
        // by the derived one.
        Point size{c.w, c.h};
        // The shifts start at 7 so that an expected 0 has to be written by computeScale and cannot
        // be left over.
        float sx = 0, sy = 0, tx = 7, ty = 7;
        VectorImage::computeScale(*c.header, c.mode, size, sx, sy, tx, ty);
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " size " << c.w << "x" << c.h);
        EXPECT_EQ(size.x, c.outW);
        EXPECT_EQ(size.y, c.outH);
        EXPECT_FLOAT_EQ(sx, c.sx);
        EXPECT_FLOAT_EQ(sy, c.sy);
        EXPECT_FLOAT_EQ(tx, c.tx);
        EXPECT_FLOAT_EQ(ty, c.ty);

        Point measured;
        // measure takes the height as 16 bits, so the heights in the table have to fit that type.
        // It must agree with computeScale for the same request.
        VectorImage::measure(*c.header, measured, c.mode, c.w, static_cast<std::uint16_t>(c.h));
        EXPECT_EQ(measured, size);
    }
}

TEST(VectorImageScale, MarkerPointLandsOnOriginAndInnerRect) {
    VectorImageHeader h;
    h.width = 40;
    h.height = 40;
    h.nca = VectorRect{10, 10, 20, 20};
    h.nia = VectorRect{12, 12, 16, 16};
    Point size{40, 1};
    float sx, sy, tx, ty;
    VectorImage::computeScale(h, 1, size, sx, sy, tx, ty);
    // The corner of the NCA rectangle is shifted before it is scaled, so (10 - 10) * 2 puts it on
    // the origin.
    EXPECT_FLOAT_EQ((10 + tx) * sx, 0.0f);
    EXPECT_FLOAT_EQ((10 + ty) * sy, 0.0f);

    Rect r;
    // The NCA is 20 wide and 40 is asked for, so the scale is 2. The NIA edges 12 and 28 become
    // (12 - 10) * 2 = 4 and (28 - 10) * 2 = 36; the result holds edges, not a width and height.
    VectorImage::innerRect(h, r, 1, 40, 1);
    EXPECT_EQ(r, Rect(4, 4, 36, 36));
    // Mode 0 at scale 1: the NIA rectangle itself, rounded.
    VectorImage::innerRect(h, r, 0, 1, 1);
    EXPECT_EQ(r, Rect(12, 12, 28, 28));
}

// Converting a float outside the integer's range is undefined in C++, so the size has to be
// bounded before the cast: too large gives the largest int32 and NaN gives 0.
TEST(VectorImageScale, HugeOrNonFiniteSizesStayDefined) {
    VectorImageHeader h;
    h.width = 3e38f;
    h.height = std::numeric_limits<float>::quiet_NaN();
    Point size{1, 1};
    float sx, sy, tx, ty;
    VectorImage::computeScale(h, 0, size, sx, sy, tx, ty);
    EXPECT_EQ(size.x, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(size.y, 0);
}

// --- Matrix and projection ---------------------------------------------------------

TEST(AffineMatrixTest, MultiplyApplyInvert) {
    AffineMatrix scale{2, 0, 0, 3, 0, 0};
    AffineMatrix move{1, 0, 0, 1, 5, 7};
    // The child (move) first, then the parent (scale).
    AffineMatrix m = AffineMatrix::multiply(scale, move);
    // The move takes (1, 1) to (6, 8) and the scale takes that to (12, 24). The opposite order
    // would give (7, 10).
    Point2f p = m.apply(Point2f{1, 1});
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 24);
    // Maps (x, y) to (3 - y, x + 4), so (2.5, -1) goes to (4, 6.5) and must come back. Its
    // determinant is 1; invert does not check for 0.
    AffineMatrix turn{0, 1, -1, 0, 3, 4};
    AffineMatrix inv = turn;
    inv.invert();
    Point2f q = inv.apply(turn.apply(Point2f{2.5f, -1.0f}));
    EXPECT_FLOAT_EQ(q.x, 2.5f);
    EXPECT_FLOAT_EQ(q.y, -1.0f);
    // The inverse acts first and the turn undoes it, so the shift must cancel as well as the
    // linear part.
    AffineMatrix identity = AffineMatrix::multiply(turn, inv);
    EXPECT_FLOAT_EQ(identity.a, 1);
    EXPECT_FLOAT_EQ(identity.b, 0);
    EXPECT_FLOAT_EQ(identity.e, 0);
}

TEST(VectorImageProject, QuarterTurnShrinksTowardsTheCenter) {
    const Point2f c{50, 40};
    const float r = static_cast<float>(M_PI / 2);
    const float sinR = static_cast<float>(std::sin(static_cast<double>(r)));
    const float cosR = static_cast<float>(std::cos(static_cast<double>(r)));
    // The point lies (10, 0) from the center and turns to (0, 10), downwards since y grows down.
    // Even without tilt the depth term is cosT * 0.001, so the distance is divided by 1.001 and y
    // ends near 49.99.
    Point2f p = VectorImage::projectPoint(Point2f{60, 40}, sinR, cosR, 0.0f, 1.0f, c);
    EXPECT_NEAR(p.x, 50.0f, 1e-5);
    EXPECT_NEAR(p.y, 40.0f + 10.0f / 1.001f, 1e-4);
    // A tilt lifts y by sin t and scales by the depth.
    const float t = 0.5f;
    const float sinT = std::sin(t), cosT = std::cos(t);
    Point2f q = VectorImage::projectPoint(Point2f{50, 50}, 0.0f, 1.0f, sinT, cosT, c);
    // The depth term is cosT - dy * sinT with dy = 10. For t = 0.5 it is about 0.878 - 4.794 =
    // -3.917, so g is about 1.0039 and y comes out near 49.29.
    const float g = 1.0f / ((cosT - 10.0f * sinT) * 0.001f + 1.0f);
    EXPECT_FLOAT_EQ(q.x, 50.0f);
    EXPECT_FLOAT_EQ(q.y, 40.0f + g * (10.0f * cosT + sinT));
}

// --- Solid colours --------------------------------------------------------------------

TEST(VectorGradientTest, SolidColorCases) {
    // A gradient counts as one colour when it has fewer than two stops or its geometry collapses:
    // equal end points if linear, radius 0 if radial.
    struct Case {
        std::uint32_t stops;
        float radius;
        float x1;
        bool solid;
        Color colour;
    };
    const Case cases[] = {
        {0, -1, 10, true, 0},      // no stops: colour 0
        {1, -1, 10, true, kBlue},  // one stop
        {2, -1, 0, true, kBlue},   // p1 == p2
        {2, -1, 10, false, 0},     // a real linear gradient
        {2, 0, 10, true, kBlue},   // radius 0
        {2, 5, 10, false, 0},      // a real radial gradient
    };
    for (const Case& c : cases) {
        VectorGradient g;
        // With two stops the blue one is last, so a collapsed gradient is seen to take the colour
        // of its last stop and not the first.
        if (c.stops >= 2) {
            ASSERT_TRUE(g.paint.stops.pushBack(ColorStop{0, kRed}));
        }
        if (c.stops >= 1) {
            ASSERT_TRUE(g.paint.stops.pushBack(ColorStop{1, kBlue}));
        }
        g.paint.radius = c.radius;
        g.paint.x1 = c.x1;
        // Starts as an unrelated value, because solidColor must write 0 even when it returns
        // false.
        Color out = 0x12345678u;
        EXPECT_EQ(g.solidColor(out), c.solid) << c.stops << " " << c.radius << " " << c.x1;
        EXPECT_EQ(out, c.colour);
    }
    // A path does not override solidColor, so this checks the base class: it returns false and
    // still overwrites the 1 with 0.
    VectorPathShape path;
    Color out = 1;
    EXPECT_FALSE(path.solidColor(out));
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(path.id().length(), 0u);
}

// --- Binary form -----------------------------------------------------------------------

TEST(VgpbReader, HeaderOnlyFileAndVersions) {
    // The values differ from one another, so a header field read from the wrong place would show.
    const std::vector<float> header = {20, 10, 1, 2, 3, 4, 5, 6, 7, 8};
    {
        VectorImage image;
        const auto bytes = VgpbBuilder(1, header).count(0).bytes();
        // Four bytes of magic, four of version, forty of floats and one for the count 0.
        ASSERT_EQ(bytes.size(), 49u);
        loadBytes(image, bytes);
        EXPECT_EQ(image.shapes.count(), 0u);
        EXPECT_EQ(image.header.width, 20);
        EXPECT_EQ(image.header.height, 10);
        EXPECT_EQ(image.header.nia.x, 1);
        EXPECT_EQ(image.header.nia.h, 4);
        EXPECT_EQ(image.header.nca.x, 5);
        EXPECT_EQ(image.header.nca.h, 8);
        os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        VectorImageHeader out;
        EXPECT_TRUE(VectorImage::readHeader(stream, out));
        EXPECT_EQ(out.nca.w, 7);
    }
    // Versions 0 and 1 are read alike. The version is compared as unsigned, so -1 becomes the
    // largest value and is refused together with 2.
    for (std::int32_t version : {0, 2, -1}) {
        auto square1 = square(0, 0, 5, 5, kRed);
        const auto bytes = VgpbBuilder(version, header).count(1).shape(*square1).bytes();
        VectorImage image;
        loadBytes(image, bytes);
        os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        VectorImageHeader out;
        if (version == 0) {
            EXPECT_EQ(image.shapes.count(), 1u);
            EXPECT_TRUE(VectorImage::readHeader(stream, out));
        } else {
            EXPECT_EQ(image.shapes.count(), 0u) << version;
            // readVgpb returns on the version before it touches the header, so the fresh image
            // still has width 0.
            EXPECT_EQ(image.header.width, 0) << version;  // header unchanged
            EXPECT_FALSE(VectorImage::readHeader(stream, out)) << version;
        }
    }
}

// The file stores a gradient reference as its index plus 1, with 0 for none: gradientIndex 0 is
// written as 1 and read back as 0.
TEST(VgpbReader, RecordsRoundTripThroughWrite) {
    auto gradient = linearGradient(1, 9, kRed, kBlue);
    gradient->paint.a = 2;
    gradient->paint.f = -3;
    auto path = everyKind();
    path->gradient = gradient.get();
    path->gradientIndex = 0;
    auto plainPath = square(0, 0, 4, 4, kBlue);
    // The gradient has to come before the path that names it, since the reader resolves a
    // reference as soon as it meets the path.
    const auto bytes = VgpbBuilder().count(3).shape(*gradient).shape(*path).shape(*plainPath).bytes();

    VectorImage image;
    loadBytes(image, bytes);
    ASSERT_EQ(image.shapes.count(), 3u);
    ASSERT_EQ(image.shapes[0]->kind, VectorShape::kGradient);
    ASSERT_EQ(image.shapes[1]->kind, VectorShape::kPath);
    auto* g = static_cast<VectorGradient*>(image.shapes[0]);
    auto* p = static_cast<VectorPathShape*>(image.shapes[1]);
    auto* q = static_cast<VectorPathShape*>(image.shapes[2]);
    // inUse is not stored in the file; the reader sets it when a path names the gradient.
    EXPECT_EQ(g->inUse, 1);  // a path refers to it
    EXPECT_EQ(g->id().length(), 0u);
    EXPECT_EQ(p->gradient, g);
    EXPECT_EQ(p->gradientIndex, 0);
    EXPECT_EQ(q->gradient, nullptr);
    EXPECT_EQ(p->fill, 0x80402010u);
    ASSERT_EQ(p->data.contours.size(), 2u);
    EXPECT_EQ(p->data.contours[1].segments[2].kind, SegmentEllipse);
    EXPECT_EQ(p->data.ellipses[0].largeArc, 1);
    EXPECT_EQ(p->data.ellipses[0].sweep, 0);
    EXPECT_EQ(p->data.cubics[0].y2, 4.5f);
    EXPECT_EQ(g->paint.stops[1].color, kBlue);
    EXPECT_EQ(g->paint.a, 2);
    EXPECT_EQ(g->paint.f, -3);
    EXPECT_EQ(g->paint.radius, -1);
    // The bodies written back are the bytes that were read.
    EXPECT_EQ(bodyOf(*g), bodyOf(*gradient));
    EXPECT_EQ(bodyOf(*p), bodyOf(*path));
    EXPECT_EQ(bodyOf(*q), bodyOf(*plainPath));
}

// Bit 1 of the flags is largeArc and bit 0 is sweep. Higher bits are ignored, so 0x04 gives
// neither.
TEST(VgpbReader, ArcFlagBitsAndLongCounts) {
    struct Case {
        std::uint8_t flags;
        std::uint8_t largeArc, sweep;
    };
    for (const Case& c : {Case{0x02, 1, 0}, Case{0x03, 1, 1}, Case{0x04, 0, 0}, Case{0x01, 0, 1}}) {
        VgpbBuilder b;
        // Kind 2 is a path, followed by its fill colour and reference 0 for no gradient.
        b.count(1).raw({2}).u32(kRed).varuint(0);
        b.varuint(1).floatBytes(0).floatBytes(0).varuint(1);  // one subpath, one arc segment
        // Segment kind 3 is an arc; it ends at (4, 0) and names arc record 0, which is written
        // last.
        b.raw({3}).floatBytes(4).floatBytes(0).varuint(0);
        b.varuint(0).varuint(0).varuint(1);  // no cubics or quads, one arc
        b.floatBytes(2).floatBytes(2).floatBytes(0).raw({c.flags});
        VectorImage image;
        loadBytes(image, b.bytes());
        ASSERT_EQ(image.shapes.count(), 1u);
        const auto* p = static_cast<VectorPathShape*>(image.shapes[0]);
        EXPECT_EQ(p->data.ellipses[0].largeArc, c.largeArc) << int(c.flags);
        EXPECT_EQ(p->data.ellipses[0].sweep, c.sweep) << int(c.flags);
    }
    // 0x96 0x01 is 150 stops; a file that holds only two of them stops there.
    VgpbBuilder b;
    b.count(1).raw({1, 0x96, 0x01});
    // 150 stops need at least 150 * 8 = 1200 bytes and only 16 follow, so the record is refused
    // before a single stop is stored.
    for (int i = 0; i < 2; ++i) b.floatBytes(0).u32(kRed);
    VectorImage image;
    loadBytes(image, b.bytes());
    EXPECT_EQ(image.shapes.count(), 0u);
    VgpbBuilder full;
    full.count(1).raw({1, 0x96, 0x01});
    for (int i = 0; i < 150; ++i) full.floatBytes(i / 150.0f).u32(kRed);
    // The rest of a gradient record: six matrix values, two points and the radius.
    for (int i = 0; i < 11; ++i) full.floatBytes(1);
    loadBytes(image, full.bytes());
    ASSERT_EQ(image.shapes.count(), 1u);
    EXPECT_EQ(static_cast<VectorGradient*>(image.shapes[0])->paint.stops.size(), 150u);
}

// A reference is looked up among the shapes already stored, so it can only point backwards. For
// the path under test, reference 3 means index 2 while the list holds two shapes, so a path cannot
// name itself.
TEST(VgpbReader, GradientReferencesMustNameAnEarlierGradient) {
    auto gradient = linearGradient(0, 10, kRed, kBlue);
    auto first = square(0, 0, 5, 5, kRed);
    struct Case {
        const char* what;
        std::uint32_t ref;
        std::uint32_t shapesKept;
    };
    // Records: gradient, plain path, then the path under test at position 2.
    const Case cases[] = {
        {"valid", 1, 3},
        {"none", 0, 3},
        {"a path", 2, 2},
        {"itself", 3, 2},
        {"later", 4, 2},
        {"beyond the count", 1000, 2},
        {"largest", 0xFFFFFFFFu, 2},
    };
    for (const Case& c : cases) {
        VgpbBuilder b;
        b.count(4).shape(*gradient).shape(*first);
        // An empty path: fill, reference, then zero subpaths, cubics, quads and arcs. The
        // reference is the only thing that can get it refused.
        b.raw({2}).u32(kBlue).varuint(c.ref).varuint(0).varuint(0).varuint(0).varuint(0);
        b.shape(*gradient);  // a later gradient
        VectorImage image;
        loadBytes(image, b.bytes());
        SCOPED_TRACE(c.what);
        // A refused path ends the whole reading, so the gradient after it is lost too and two
        // shapes remain. When the path is accepted that gradient is also read, giving 3 + 1 = 4.
        ASSERT_EQ(image.shapes.count(), c.shapesKept + (c.shapesKept == 3 ? 1u : 0u));
        if (c.shapesKept == 3) {
            auto* p = static_cast<VectorPathShape*>(image.shapes[2]);
            EXPECT_EQ(p->gradient, c.ref ? image.shapes[0] : nullptr);
        }
    }
}

// In these files a good square usually comes first, so a result of one shape shows two things: the
// earlier record is kept and the bad one is dropped whole.
TEST(VgpbReader, HostileCountsKindsAndFloats) {
    auto shape = square(0, 0, 5, 5, kRed);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    {
        // 2^32 - 1 shapes announced in a tiny file: the records that are there.
        VectorImage image;
        loadBytes(image, VgpbBuilder().count(0xFFFFFFFFu).shape(*shape).shape(*shape).bytes());
        EXPECT_EQ(image.shapes.count(), 2u);
        // The list must grow with the records that arrive; reserving room for the announced count
        // would ask for billions of entries.
        EXPECT_LT(image.shapes.capacity(), 100u);
    }
    {
        // An unknown kind ends the reading without error.
        VectorImage image;
        // Records carry no length, so an unknown kind cannot be stepped over and the good square
        // behind it is not reached.
        loadBytes(image, VgpbBuilder().count(3).shape(*shape).raw({7}).shape(*shape).bytes());
        EXPECT_EQ(image.shapes.count(), 1u);
    }
    {
        // Huge counts inside a path record.
        for (int field = 0; field < 5; ++field) {
            VgpbBuilder b;
            b.count(2).shape(*shape).raw({2}).u32(kRed).varuint(0);
            // The counts are valid except for the one under test. Each round writes the record
            // only up to its huge count, with zeros for the curve counts before it.
            std::uint32_t counts[5] = {1, 1, 0, 0, 0};  // subpaths, segments, cubic, quad, arc
            counts[field] = 0xFFFFFFFFu;
            b.varuint(counts[0]);
            if (field != 0) {
                b.floatBytes(0).floatBytes(0).varuint(counts[1]);
                if (field != 1) b.raw({0}).floatBytes(1).floatBytes(1).varuint(0);
                for (int k = 2; k <= field; ++k) b.varuint(counts[k]);
            }
            // Bytes still follow the huge count, so the refusal has to come from weighing the
            // count against them and not from the stream being at its end.
            for (int pad = 0; pad < 40; ++pad) b.raw({0});
            VectorImage image;
            loadBytes(image, b.bytes());
            EXPECT_EQ(image.shapes.count(), 1u) << field;
        }
    }
    {
        // Curve segments must name a record of their array.
        for (std::uint8_t kind : {1, 2, 3}) {
            VgpbBuilder b;
            b.count(2).shape(*shape).raw({2}).u32(kRed).varuint(0);
            b.varuint(1).floatBytes(0).floatBytes(0).varuint(1);
            // The segment names record 0 while all three arrays are empty. The check comes after
            // the arrays are read, because they follow the segments in the file.
            b.raw({kind}).floatBytes(1).floatBytes(1).varuint(0);
            b.varuint(0).varuint(0).varuint(0);
            VectorImage image;
            loadBytes(image, b.bytes());
            EXPECT_EQ(image.shapes.count(), 1u) << int(kind);
        }
    }
    {
        // Non-finite values anywhere end the reading.
        for (float bad : {nan, inf, -inf}) {
            // Each file gets exactly one bad value, which is why the path and the gradient are
            // built anew between files.
            auto p = everyKind();
            auto g = linearGradient(0, 10, kRed, kBlue);
            std::vector<std::vector<std::uint8_t>> files;
            p->data.cubics[0].x2 = bad;
            files.push_back(VgpbBuilder().count(2).shape(*shape).shape(*p).bytes());
            p = everyKind();
            p->data.contours[1].startY = bad;
            files.push_back(VgpbBuilder().count(2).shape(*shape).shape(*p).bytes());
            p = everyKind();
            p->data.ellipses[0].rx = bad;
            files.push_back(VgpbBuilder().count(2).shape(*shape).shape(*p).bytes());
            g->paint.c = bad;
            files.push_back(VgpbBuilder().count(2).shape(*shape).shape(*g).bytes());
            g = linearGradient(0, 10, kRed, kBlue);
            g->paint.stops[0].offset = bad;
            files.push_back(VgpbBuilder().count(2).shape(*shape).shape(*g).bytes());
            for (const auto& f : files) {
                VectorImage image;
                loadBytes(image, f);
                EXPECT_EQ(image.shapes.count(), 1u);
            }
            VectorImage image;
            // A header with a non-finite value is dropped as a whole, so the image keeps its
            // default width of 0.
            loadBytes(image, VgpbBuilder(1, {bad, 10, 0, 0, 0, 0, 0, 0, 0, 0}).count(0).bytes());
            EXPECT_EQ(image.header.width, 0.0f);
            // The bad value is the last of the ten, so the check must reach the end of the header.
            auto bytes = VgpbBuilder(1, {20, 10, 0, 0, 0, 0, 0, 0, 0, bad}).count(0).bytes();
            os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            VectorImageHeader out;
            EXPECT_FALSE(VectorImage::readHeader(stream, out));
        }
    }
}

// The header alone sizes an image before it is loaded: one cut short must
// not pass for an image of size 0 (or of a width without its height).
TEST(VgpbReader, AHeaderCutShortIsRefused) {
    const auto bytes = VgpbBuilder(1, {20, 10, 1, 2, 3, 4, 5, 6, 7, 8}).count(0).bytes();
    constexpr std::size_t kHeaderEnd = 48;  // magic, version, ten floats
    // Lengths 4 to 7 end inside the version and 8 to 47 inside the floats. At 48 the header is
    // whole, and the count byte after it is not needed.
    for (std::size_t n = 4; n <= bytes.size(); ++n) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        os::CMemoryInputStream stream(cut.data(), static_cast<std::uint32_t>(cut.size()));
        VectorImageHeader out;
        EXPECT_EQ(VectorImage::readHeader(stream, out), n >= kHeaderEnd) << n;
        if (n >= kHeaderEnd) {
            EXPECT_EQ(out.width, 20.0f);
            EXPECT_EQ(out.nca.h, 8.0f);
        }
    }
}

// The same for the text form: a text that ends before its svg element does
// is refused (or raises the XML reader's error, which the header list takes
// as a refusal), even where what arrived is well-formed so far.
TEST(VgpbReader, AnSvgTextCutShortIsRefused) {
    // The inner svg element closes well before the outer one, so a reader that took the first
    // closing tag for the end would accept the text too early.
    const std::string text =
        "<svg width=\"30\" height=\"20\"><rect id=\"NIA\" x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>"
        "<svg width=\"5\" height=\"5\"></svg><rect width=\"1\" height=\"1\"/></svg>\n";
    // Just past the last closing tag, which is six characters long; the newline after it is not
    // required.
    const std::size_t wholeFrom = text.rfind("</svg>") + 6;
    for (std::size_t n = 0; n <= text.size(); ++n) {
        os::CMemoryInputStream stream(text.data(), static_cast<std::uint32_t>(n));
        VectorImageHeader out;
        bool accepted = false;
        try {
            accepted = VectorImage::readHeader(stream, out);
        } catch (const os::Exception&) {
        }
        EXPECT_EQ(accepted, n >= wholeFrom) << text.substr(0, n);
        if (accepted) {
            EXPECT_EQ(out.nia.h, 4.0f);
        }
    }
}

// Cuts the file at every length from the bare magic up to the whole. Reading may end quietly or
// with an exception, and in both cases the records finished before the cut stay in the image.
TEST(VgpbReader, EveryTruncationLoadsAPrefix) {
    auto gradient = linearGradient(1, 9, kRed, kBlue);
    auto path = everyKind();
    path->gradient = gradient.get();
    const auto bytes = VgpbBuilder().count(3).shape(*gradient).shape(*path).shape(*path).bytes();
    for (std::size_t n = 4; n <= bytes.size(); ++n) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + n);
        VectorImage image;
        try {
            loadBytes(image, cut);
        } catch (const os::IOException&) {
            // The memory stream's end of data inside a record surfaces.
        }
        EXPECT_LE(image.shapes.count(), 3u);
        if (n == bytes.size()) {
            EXPECT_EQ(image.shapes.count(), 3u);
        }
        // Whatever was read can be rendered without harm.
        std::unique_ptr<Bitmap> bmp(VectorImage::render(image, 1, 1, 0, 0.3f, 0.2f));
    }
}

// --- Rendering -------------------------------------------------------------------------

TEST(VectorImageRender, SquareIsFilledAfterClearing) {
    VectorImage image;
    image.header.width = 10;
    image.header.height = 10;
    ASSERT_TRUE(image.shapes.append(square(2, 2, 6, 6, kRed).release()));
    // Only the width is given; the height follows from the square image, so both sides are 20 and
    // the scale is 2.
    std::unique_ptr<Bitmap> bmp(VectorImage::render(image, 20, 1, 0, 0, 0));
    ASSERT_EQ(bmp->target->width, 20);
    ASSERT_EQ(bmp->target->height, 20);
    // Scale 2: device 4..12.  Samples sit on the grid points of the pixels'
    // thirds and the edge at 12 is inside, so pixels 4..11 get all nine,
    // column and row 12 three and their corner one.  On a cleared pixel the
    // coverage c = 28 n gives the colour times c / 256 with alpha c.
    auto expected = [](std::uint32_t n) { return (28u * n << 24) | ((255u * 28u * n) >> 8); };
    for (std::int32_t y = 0; y < 20; ++y) {
        for (std::int32_t x = 0; x < 20; ++x) {
            std::uint32_t n = 0;
            if (x >= 4 && x <= 12 && y >= 4 && y <= 12) n = (x == 12 ? 1 : 3) * (y == 12 ? 1 : 3);
            ASSERT_EQ(nativeAt(*bmp, x, y), n ? expected(n) : 0u) << x << "," << y;
        }
    }
}

// The two limits act separately. 20000 x 20 has few pixels but a side above 16384, while 5000 x
// 5000 has short sides but 25,000,000 pixels against a limit of 16,777,216.
TEST(VectorImageRender, SizeFromAHugeHeaderGivesAnEmptyImage) {
    for (const auto& [w, h] :
         {std::pair{1e9f, 10.0f}, std::pair{20000.0f, 20.0f}, std::pair{5000.0f, 5000.0f}}) {
        VectorImage image;
        image.header.width = w;
        image.header.height = h;
        ASSERT_TRUE(image.shapes.append(square(2, 2, 6, 6, kRed).release()));
        std::unique_ptr<Bitmap> bmp(VectorImage::render(image, 1, 1, 0, 0, 0));
        EXPECT_EQ(bmp->target->width, 0) << w << "x" << h;
        EXPECT_EQ(bmp->target->height, 0) << w << "x" << h;
    }
    // The largest side still renders.
    VectorImage image;
    // A side equal to the limit is accepted, and 16384 * 16 = 262,144 pixels is far below the
    // other one.
    image.header.width = 16384;
    image.header.height = 16;
    std::unique_ptr<Bitmap> bmp(VectorImage::render(image, 1, 1, 0, 0, 0));
    EXPECT_EQ(bmp->target->width, 16384);
    EXPECT_EQ(bmp->target->height, 16);
}

TEST(VectorImageRender, GradientPaintsThroughItsPathOnly) {
    auto build = [](VectorImage& image, bool withPath, std::uint32_t stops) {
        image.header.width = 30;
        image.header.height = 10;
        auto g = linearGradient(0, 30, kRed, kBlue);
        if (stops == 0) {
            ASSERT_TRUE(g->paint.stops.resize(0));
        }
        // The list takes over the gradient on the next line, so a plain pointer is kept for the
        // path to refer to.
        VectorGradient* gp = g.get();
        ASSERT_TRUE(image.shapes.append(g.release()));
        if (withPath) {
            auto p = square(0, 0, 30, 10, 0xFF00FF00u);
            p->gradient = gp;
            // Set by hand, as readVgpb does when a path names the gradient.
            gp->inUse = 1;
            ASSERT_TRUE(image.shapes.append(p.release()));
        }
    };
    {
        VectorImage image;
        build(image, true, 2);
        std::unique_ptr<Bitmap> bmp(VectorImage::render(image, 1, 1, 0, 0, 0));
        const std::uint32_t left = nativeAt(*bmp, 1, 5);
        const std::uint32_t mid = nativeAt(*bmp, 15, 5);
        const std::uint32_t right = nativeAt(*bmp, 28, 5);
        EXPECT_GT(left & 0xFF, 200u);  // mostly red
        EXPECT_LT((left >> 16) & 0xFF, 50u);
        EXPECT_GT((right >> 16) & 0xFF, 200u);  // mostly blue
        // Pixel 15 lies half way along 0..30, so red and blue each come to about half of 255.
        EXPECT_NEAR(static_cast<int>(mid & 0xFF), 128, 12);
        EXPECT_NEAR(static_cast<int>((mid >> 16) & 0xFF), 128, 12);
        EXPECT_EQ((mid >> 8) & 0xFF, 0u);  // never the path's green
        auto* g = static_cast<VectorGradient*>(image.shapes[0]);
        // A render must leave the mark as it found it, so that the image can be rendered again.
        EXPECT_EQ(g->inUse, 1);
        // The bitmap belongs to the caller and can outlive the image, so it must not keep pointing
        // at the image's gradient.
        EXPECT_EQ(bmp->gradient, nullptr);
    }
    {
        // A gradient no path uses draws nothing.
        VectorImage image;
        build(image, false, 2);
        std::unique_ptr<Bitmap> bmp(VectorImage::render(image, 1, 1, 0, 0, 0));
        EXPECT_TRUE(changedPixels(*bmp, 0).empty());
    }
    {
        // A gradient without stops gives colour 0: the path is not drawn.
        VectorImage image;
        build(image, true, 0);
        std::unique_ptr<Bitmap> bmp(VectorImage::render(image, 1, 1, 0, 0, 0));
        EXPECT_TRUE(changedPixels(*bmp, 0).empty());
    }
}

TEST(VectorImageRender, SolidGradientAlphaCombinesWithTheFillAlpha) {
    // One stop of alpha 200 on a path of fill alpha 128: ((128 + 1) * 200) >> 8
    // = 100 scales the fill; the gradient paints the full pixel with q = 252.
    VectorImage image;
    image.header.width = 4;
    image.header.height = 4;
    auto g = std::make_unique<VectorGradient>();
    // 0xC8 is the stop's alpha of 200. A single stop makes the gradient one solid colour.
    ASSERT_TRUE(g->paint.stops.pushBack(ColorStop{0, 0xC80000FFu}));
    auto p = square(0, 0, 4, 4, 0x8000FF00u);
    p->gradient = g.get();
    ASSERT_TRUE(image.shapes.append(g.release()));
    ASSERT_TRUE(image.shapes.append(p.release()));
    std::unique_ptr<Bitmap> bmp(VectorImage::render(image, 1, 1, 0, 0, 0));
    // Stop alpha 200 over nine samples: q = 200 * 9 / 9 = 200; coverage
    // (200 * 101) >> 8 = 78 on a cleared pixel: colour 255 * 78 >> 8.
    const std::uint32_t px = nativeAt(*bmp, 1, 1);
    // The coverage is (200 * 101) >> 8 = 78, and red is then (255 * 78) >> 8 = 77.
    EXPECT_EQ(px >> 24, 78u);
    EXPECT_EQ(px & 0xFF, (255u * 78u) >> 8);
}

TEST(VectorImageRender, RotationMovesPointsAndStaysInside) {
    VectorImage image;
    image.header.width = 20;
    image.header.height = 20;
    // The bar spans x 12..20 and y 8..12. After the turn it spans about x 8..12 and y 12..20, so
    // (18, 10) is left empty and (10, 16) is covered.
    ASSERT_TRUE(image.shapes.append(square(12, 8, 20, 12, kRed).release()));
    std::unique_ptr<Bitmap> bmp(VectorImage::render(image, 1, 1, 0, static_cast<float>(M_PI / 2), 0));
    // A quarter turn about (10, 10) takes the bar right of the center below it.
    EXPECT_EQ(nativeAt(*bmp, 18, 10), 0u);
    EXPECT_NE(nativeAt(*bmp, 10, 16), 0u);
    auto* p = static_cast<VectorPathShape*>(image.shapes[0]);
    // Rendering writes the projected points back into the path. The start (12, 8) lies (2, -2)
    // from the center, turns to (2, 2) and shrinks by 1.001, so the shape no longer holds its
    // original coordinates afterwards.
    EXPECT_NEAR(p->data.contours[0].startX, 10 + 2 / 1.001f, 1e-4);
    EXPECT_NEAR(p->data.contours[0].startY, 10 + 2 / 1.001f, 1e-4);
}

TEST(VectorImageRender, ExtremeCoordinatesNeverWriteOutside) {
    VectorImage image;
    image.header.width = 16;
    image.header.height = 16;
    ASSERT_TRUE(image.shapes.append(square(-1e9f, -1e9f, 1e9f, 1e9f, kRed).release()));
    ASSERT_TRUE(image.shapes.append(square(-50, 8, 70, 300, kBlue).release()));
    // 3e38 is close to the largest float, so the sums and products of a rotation can overflow to
    // infinity on the way to the fill.
    ASSERT_TRUE(image.shapes.append(square(-3e38f, 5, 3e38f, 6, kRed).release()));
    for (float rotation : {0.0f, 1.0f}) {
        for (float tilt : {0.0f, 1.3f}) {
            // All four renders use the same image. Besides the size checked below, each fill has
            // to come to an end and stay within the 16 x 16 pixels.
            std::unique_ptr<Bitmap> bmp(VectorImage::render(image, 16, 16, 0, rotation, tilt));
            EXPECT_EQ(bmp->target->width, 16);
        }
    }
    // A header without size gives an empty bitmap and draws nothing.
    image.header.width = 0;
    std::unique_ptr<Bitmap> empty(VectorImage::render(image, 1, 1, 0, 0, 0));
    EXPECT_EQ(empty->target->width, 0);
}

TEST(VectorImageRender, RenderIntoCentersInTheFrameWithoutClearing) {
    // The frame's NIA is 10..30 of a 40-wide frame; a 40-wide bitmap keeps
    // scale 1.  A 10 x 20 image fits at k = 1, centered: x 15..25, y 10..30.
    VectorImageHeader frame;
    frame.width = 40;
    frame.height = 40;
    frame.nia = VectorRect{10, 10, 20, 20};
    VectorImage image;
    image.header.width = 10;
    image.header.height = 20;
    ASSERT_TRUE(image.shapes.append(square(0, 0, 10, 20, kRed).release()));
    // Opaque black, so an untouched pixel reads 0xFF000000 and any clearing by renderInto would
    // show.
    Painter target = testing::makePainter(Argb32, 40, 40, 0xFF000000u);
    VectorImage::renderInto(image, target, frame, 0);
    // Nine samples weigh the colour by 252 and the background by the remaining 4 of 256. Red
    // becomes 251 over black, and alpha stays full.
    const std::uint32_t full = 0xFF000000u | ((255u * 252u + 0u * 4u) >> 8);
    EXPECT_EQ(nativeAt(target, 15, 10), full);
    EXPECT_EQ(nativeAt(target, 24, 29), full);
    EXPECT_EQ(nativeAt(target, 14, 20), 0xFF000000u);
    // 0x53 is 83: three samples give a weight of 84, and (255 * 84) >> 8 = 83.
    EXPECT_EQ(nativeAt(target, 25, 20), 0xFF000053u);  // the edge's three samples
    EXPECT_EQ(nativeAt(target, 26, 20), 0xFF000000u);
    EXPECT_EQ(nativeAt(target, 20, 31), 0xFF000000u);
    EXPECT_EQ(nativeAt(target, 0, 0), 0xFF000000u);  // not cleared
}

TEST(VectorImageLoad, TextThatIsNotBinaryIsReadAsSvgFromTheStart) {
    // A binary image loaded before must not leave shapes behind.
    VectorImage image;
    auto old = square(0, 0, 5, 5, kRed);
    loadBytes(image, VgpbBuilder().count(2).shape(*old).shape(*old).bytes());
    ASSERT_EQ(image.shapes.count(), 2u);
    const std::string text =
        "<svg width=\"30\" height=\"20\"><rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" "
        "fill=\"#ff0000\"/></svg>";
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // load has already consumed four bytes looking for the magic. It returns to position 0 for the
    // text, or the parser would miss the opening tag.
    loadBytes(image, bytes);
    EXPECT_EQ(image.header.width, 30.0f);
    EXPECT_EQ(image.header.height, 20.0f);
    ASSERT_EQ(image.shapes.count(), 1u);
    EXPECT_EQ(image.shapes[0]->kind, VectorShape::kPath);
    EXPECT_EQ(static_cast<VectorPathShape*>(image.shapes[0])->fill, kRed);

    os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    VectorImageHeader header;
    // A leftover value: for a text, readHeader resets the result before parsing, so a rectangle
    // the text does not have reads as 0.
    header.nia.w = 9;
    EXPECT_TRUE(VectorImage::readHeader(stream, header));
    EXPECT_EQ(header.width, 30.0f);
    EXPECT_EQ(header.nia.w, 0.0f);
}

TEST(VectorImageRender, SharedGradientIsPreparedOnceForEveryPath) {
    // Two halves painted by one gradient give the pixels of one whole square
    // painted by it, and a second render gives the same pixels again.
    auto build = [](VectorImage& image, bool split) {
        image.header.width = 30;
        image.header.height = 10;
        auto g = linearGradient(0, 30, kRed, kBlue);
        // Preparation reads paint and writes its result to prepared, so this value stays 1.5
        // however many paths or renders use the gradient.
        g->paint.e = 1.5f;  // a translation that a second preparation would double
        VectorGradient* gp = g.get();
        ASSERT_TRUE(image.shapes.append(g.release()));
        const float cuts[3] = {0, 15, 30};
        for (int i = 0; i < (split ? 2 : 1); ++i) {
            // The halves meet at x = 15, which scale 2 puts at device x = 30. Both are painted by
            // the one gradient, whose ends stay at 0 and 30.
            auto p = split ? square(cuts[i], 0, cuts[i + 1], 10, kRed) : square(0, 0, 30, 10, kRed);
            p->gradient = gp;
            gp->inUse = 1;
            ASSERT_TRUE(image.shapes.append(p.release()));
        }
    };
    VectorImage whole, halves;
    build(whole, false);
    build(halves, true);
    std::unique_ptr<Bitmap> a(VectorImage::render(whole, 60, 20, 0, 0, 0));
    std::unique_ptr<Bitmap> b(VectorImage::render(halves, 60, 20, 0, 0, 0));
    // Renders the same image a second time, to show that the gradient's colours do not drift from
    // one render to the next.
    std::unique_ptr<Bitmap> again(VectorImage::render(halves, 60, 20, 0, 0, 0));
    for (std::int32_t x = 0; x < 60; ++x) {
        if (x == 30) continue;  // the seam between the halves
        ASSERT_EQ(nativeAt(*b, x, 10), nativeAt(*a, x, 10)) << x;
        ASSERT_EQ(nativeAt(*again, x, 10), nativeAt(*a, x, 10)) << x;
    }
}

}  // namespace graphics
