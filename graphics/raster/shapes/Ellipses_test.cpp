#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "graphics/raster/core/EllipseStepper.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;

namespace {

using PixelSet = std::set<std::pair<std::int32_t, std::int32_t>>;

constexpr Color kPen = 0xFF2040E0u;
constexpr Color kFill = 0xFF10C030u;
constexpr Color kBorder = 0xFFE02010u;
constexpr std::uint32_t kBackground = 0x11223344u;

PixelSet pixelsOfValue(const Painter& p, std::uint32_t value) {
    PixelSet s;
    for (std::int32_t y = 0; y < p.height(); ++y)
        for (std::int32_t x = 0; x < p.width(); ++x)
            if (nativeAt(p, x, y) == value) s.insert({x, y});
    return s;
}

PixelSet changed(const Painter& p, std::uint32_t background) {
    PixelSet s;
    for (const Point& q : changedPixels(p, background)) s.insert({q.x, q.y});
    return s;
}

// W of a box drawn by the ellipse routine, straight from the stepper: every
// walk point mirrored into the four quadrants.
PixelSet ellipseWalkPixels(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    std::int32_t l, r, t, b;
    EllipseStepper s;
    s.outLeft = &l;
    s.outRight = &r;
    s.outTop = &t;
    s.outBottom = &b;
    s.init(x0, y0, x1 - x0 - 1, y1 - y0 - 1);
    PixelSet w;
    const auto add = [&] {
        w.insert({l, t});
        w.insert({r, t});
        w.insert({l, b});
        w.insert({r, b});
    };
    add();
    while (s.stepRegion1()) add();
    while (s.stepRegion2()) add();
    return w;
}

// Each row of a filled shape is one run from the leftmost to the rightmost
// pixel of its outline.
PixelSet filledFrom(const PixelSet& outline) {
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> rows;
    for (const auto& [x, y] : outline) {
        auto it = rows.find(y);
        if (it == rows.end())
            rows[y] = {x, x};
        else
            it->second = {std::min(it->second.first, x), std::max(it->second.second, x)};
    }
    PixelSet s;
    for (const auto& [y, span] : rows)
        for (std::int32_t x = span.first; x <= span.second; ++x) s.insert({x, y});
    return s;
}

const std::int32_t kFormats[] = {Argb32, Rgb565, Rgb555};

TEST(Ellipses, ThreeByThreeOutlineIsFourPixels) {
    for (const std::int32_t format : kFormats) {
        Painter p = makePainter(format, 8, 8, 0);
        p.drawEllipse(2, 3, 5, 6, kPen);
        const PixelSet expected{{3, 3}, {2, 4}, {4, 4}, {3, 5}};
        EXPECT_EQ(changed(p, 0), expected) << format;
        EXPECT_EQ(pixelsOfValue(p, color::toNative(format, kPen)), expected) << format;
    }
}

TEST(Ellipses, CornersInAnyOrder) {
    Painter a = makePainter(Argb32, 12, 12, kBackground);
    Painter b = makePainter(Argb32, 12, 12, kBackground);
    a.fillEllipse(0, 0, 10, 10, kFill);
    b.fillEllipse(10, 10, 0, 0, kFill);
    EXPECT_EQ(testing::pixelsOf(a), testing::pixelsOf(b));
    a.drawEllipse(1, 9, 11, 2, kPen);
    b.drawEllipse(11, 2, 1, 9, kPen);
    EXPECT_EQ(testing::pixelsOf(a), testing::pixelsOf(b));
}

// Aliased outlines of boxes that are not square are exactly the stepper's
// mirrored walk; fills are those rows completed; both are symmetric in the
// box and touch all four of its sides, whether the extents are odd or even.
TEST(Ellipses, AliasedEllipsesFollowTheStepper) {
    for (std::int32_t pw = 3; pw <= 13; ++pw) {
        for (std::int32_t ph = 3; ph <= 13; ++ph) {
            if (pw == ph) continue;
            const std::int32_t x0 = 2, y0 = 1, x1 = x0 + pw, y1 = y0 + ph;
            const PixelSet w = ellipseWalkPixels(x0, y0, x1, y1);
            Painter outline = makePainter(Argb32, 18, 18, kBackground);
            outline.drawEllipse(x0, y0, x1, y1, kPen);
            ASSERT_EQ(changed(outline, kBackground), w) << pw << "x" << ph;
            Painter fill = makePainter(Argb32, 18, 18, kBackground);
            fill.fillEllipse(x0, y0, x1, y1, kFill);
            const PixelSet f = changed(fill, kBackground);
            ASSERT_EQ(f, filledFrom(w)) << pw << "x" << ph;
            for (const auto& [x, y] : f) {
                EXPECT_TRUE(f.count({x0 + x1 - 1 - x, y})) << pw << "x" << ph;
                EXPECT_TRUE(f.count({x, y0 + y1 - 1 - y})) << pw << "x" << ph;
            }
            // A box two or three rows high leaves the second region after one
            // row, which steps x at most once: a long flat ellipse stops
            // short of its box's sides.
            if (ph >= 5 || pw <= 8) {
                EXPECT_TRUE(f.count({x0, y0 + ph / 2})) << pw << "x" << ph;
                EXPECT_TRUE(f.count({x1 - 1, y0 + ph / 2})) << pw << "x" << ph;
            } else {
                EXPECT_FALSE(f.count({x0, y0 + ph / 2})) << pw << "x" << ph;
            }
            EXPECT_TRUE(f.count({x0 + pw / 2, y0}));
            EXPECT_TRUE(f.count({x0 + pw / 2, y1 - 1}));
        }
    }
}

// Circles: the eight-fold walk gives a shape symmetric in both axes and in
// the diagonal, touching the box's sides; an even pixel diameter has two
// centre columns, so its top row is two pixels wide.
TEST(Ellipses, AliasedCirclesAreSymmetric) {
    for (std::int32_t d = 3; d <= 16; ++d) {
        Painter outline = makePainter(Argb32, 20, 20, kBackground);
        outline.drawEllipse(1, 2, 1 + d, 2 + d, kPen);
        const PixelSet w = changed(outline, kBackground);
        Painter fill = makePainter(Argb32, 20, 20, kBackground);
        fill.fillEllipse(1, 2, 1 + d, 2 + d, kFill);
        const PixelSet f = changed(fill, kBackground);
        EXPECT_EQ(f, filledFrom(w)) << d;
        for (const auto& [x, y] : w) {
            EXPECT_TRUE(w.count({1 + d - x, y})) << d;
            EXPECT_TRUE(w.count({x, 3 + d - y})) << d;
            EXPECT_TRUE(w.count({(y - 2) + 1, (x - 1) + 2})) << d;  // diagonal
        }
        std::int32_t topRow = 0;
        for (const auto& [x, y] : w) topRow += y == 2;
        EXPECT_EQ(topRow % 2, (d % 2 == 0) ? 0 : 1) << d;
        EXPECT_TRUE(w.count({1, 2 + (d - 1) / 2})) << d;
        EXPECT_TRUE(w.count({d, 2 + d / 2})) << d;
    }
}

TEST(Ellipses, DegenerateBoxesAreFramesAndFills) {
    struct Case {
        Rect box;
    };
    const Case cases[] = {{{3, 2, 5, 12}}, {{3, 2, 4, 12}}, {{1, 5, 11, 6}}, {{1, 5, 11, 7}}};
    for (const Case& c : cases) {
        PixelSet box;
        for (std::int32_t y = c.box.y0; y < c.box.y1; ++y)
            for (std::int32_t x = c.box.x0; x < c.box.x1; ++x) box.insert({x, y});
        Painter a = makePainter(Argb32, 14, 14, kBackground);
        a.drawEllipse(c.box.x0, c.box.y0, c.box.x1, c.box.y1, kPen);
        EXPECT_EQ(pixelsOfValue(a, kPen), box);
        EXPECT_EQ(changed(a, kBackground), box);
        Painter b = makePainter(Argb32, 14, 14, kBackground);
        b.fillEllipseBordered(c.box.x0, c.box.y0, c.box.x1, c.box.y1, kFill, kBorder, 1);
        EXPECT_EQ(pixelsOfValue(b, kBorder), box);
        EXPECT_EQ(changed(b, kBackground), box);
        Painter f = makePainter(Argb32, 14, 14, kBackground);
        f.fillEllipse(c.box.x0, c.box.y0, c.box.x1, c.box.y1, kFill);
        EXPECT_EQ(pixelsOfValue(f, kFill), box);
    }
    // Three pixels wide is already an ellipse.
    Painter e = makePainter(Argb32, 14, 14, kBackground);
    e.drawEllipse(3, 2, 6, 12, kPen);
    EXPECT_EQ(changed(e, kBackground), ellipseWalkPixels(3, 2, 6, 12));
    EXPECT_FALSE(changed(e, kBackground).count({3, 2}));
}

// Border 1: the outline in the border colour, the pixels strictly inside it
// in the fill colour; a 9 x 10 box ends the first region inside a row.
TEST(Ellipses, BorderOfOne) {
    const Rect boxes[] = {{0, 0, 9, 10}, {1, 1, 13, 8}, {2, 2, 12, 12}};
    for (const Rect& r : boxes) {
        Painter outline = makePainter(Argb32, 16, 16, kBackground);
        outline.drawEllipse(r.x0, r.y0, r.x1, r.y1, kPen);
        const PixelSet w = changed(outline, kBackground);
        Painter p = makePainter(Argb32, 16, 16, kBackground);
        p.fillEllipseBordered(r.x0, r.y0, r.x1, r.y1, kFill, kBorder, 1);
        EXPECT_EQ(pixelsOfValue(p, kBorder), w) << r.x1;
        PixelSet inside = filledFrom(w);
        for (const auto& q : w) inside.erase(q);
        EXPECT_EQ(pixelsOfValue(p, kFill), inside) << r.x1;
        EXPECT_EQ(p.borderWidth, 1);
    }
}

// Border 3 on a 10 x 10 box: the disc in the border colour, then the disc of
// the box inset by 3; border 4 leaves too small an inner box.
TEST(Ellipses, WideBorders) {
    for (const std::int32_t format : kFormats) {
        Painter expected = makePainter(format, 12, 12, 0);
        expected.fillEllipse(0, 0, 10, 10, kBorder);
        expected.fillEllipse(3, 3, 7, 7, kFill);
        Painter p = makePainter(format, 12, 12, 0);
        p.fillEllipseBordered(0, 0, 10, 10, kFill, kBorder, 3);
        EXPECT_EQ(testing::pixelsOf(p), testing::pixelsOf(expected)) << format;
        EXPECT_EQ(p.borderWidth, 0);
        EXPECT_EQ(p.fillColor, color::toNative(format, kFill));
        EXPECT_FALSE(pixelsOfValue(p, color::toNative(format, kFill)).empty());

        Painter disc = makePainter(format, 12, 12, 0);
        disc.fillEllipse(0, 0, 10, 10, kBorder);
        Painter q = makePainter(format, 12, 12, 0);
        q.fillEllipseBordered(0, 0, 10, 10, kFill, kBorder, 4);
        EXPECT_EQ(testing::pixelsOf(q), testing::pixelsOf(disc)) << format;
    }
}

std::uint32_t blended(std::uint32_t background, Color c, std::uint32_t alpha) {
    std::uint32_t v = background;
    pixel::blendPixel32(&v, c, alpha);
    return v;
}

// The top of an antialiased circle gets 127, its inward partner 128; the
// top of an antialiased ellipse starts at 127 too.  Only antialiasParam
// selects it.
TEST(Ellipses, AntialiasedEdgeAlphas) {
    const std::uint32_t bg = 0xFF000000u;
    const Color white = 0xFFFFFFFFu;
    for (const std::int32_t d : {8, 9}) {  // odd and even pixel diameters
        Painter p = makePainter(Argb32, 14, 14, bg);
        p.setAntialias(0, 1);
        p.drawEllipse(1, 1, 1 + d, 1 + d, white);
        const std::int32_t cx = 1 + (d - 1) / 2;
        EXPECT_EQ(nativeAt(p, cx, 1), blended(bg, white, 127)) << d;
        EXPECT_EQ(nativeAt(p, cx, 2), blended(bg, white, 128)) << d;
        EXPECT_EQ(nativeAt(p, cx, d), blended(bg, white, 127)) << d;
        EXPECT_EQ(nativeAt(p, cx, d - 1), blended(bg, white, 128)) << d;
    }
    Painter e = makePainter(Argb32, 16, 12, bg);
    e.setAntialias(0, 1);
    e.drawEllipse(0, 0, 15, 9, white);
    EXPECT_EQ(nativeAt(e, 7, 0), blended(bg, white, 127));
    EXPECT_EQ(nativeAt(e, 7, 1), blended(bg, white, 128));
    EXPECT_EQ(nativeAt(e, 7, 8), blended(bg, white, 127));

    // The fill stores its inside and blends only the walk's pixels.
    Painter f = makePainter(Argb32, 16, 12, bg);
    f.setAntialias(0, 1);
    f.fillEllipse(0, 0, 15, 9, white);
    EXPECT_EQ(nativeAt(f, 7, 0), blended(bg, white, 127));
    EXPECT_EQ(nativeAt(f, 7, 1), white);
    EXPECT_EQ(nativeAt(f, 7, 4), white);

    // Border 1: the inside first in the fill colour, then the outline
    // blended over it in the border colour.
    Painter b = makePainter(Argb32, 24, 24, bg);
    b.setAntialias(0, 1);
    b.fillEllipseBordered(1, 1, 22, 22, kFill, kBorder, 1);
    EXPECT_EQ(nativeAt(b, 11, 1), blended(kFill, kBorder, 127));
    EXPECT_EQ(nativeAt(b, 11, 2), blended(kFill, kBorder, 128));
    EXPECT_EQ(nativeAt(b, 11, 11), kFill);
    EXPECT_EQ(nativeAt(b, 0, 0), bg);

    Painter aliased = makePainter(Argb32, 16, 12, bg);
    aliased.drawEllipse(0, 0, 15, 9, white);
    Painter flagOnly = makePainter(Argb32, 16, 12, bg);
    flagOnly.setAntialias(1, 0);
    flagOnly.drawEllipse(0, 0, 15, 9, white);
    EXPECT_EQ(testing::pixelsOf(flagOnly), testing::pixelsOf(aliased));
}

// Antialiased shapes cover the aliased ones' outline with some alpha, and
// stay in the box.
TEST(Ellipses, AntialiasedShapesStayInTheirBox) {
    const Rect boxes[] = {{2, 2, 12, 12}, {1, 3, 15, 10}, {3, 1, 9, 14}};
    for (const Rect& r : boxes) {
        for (const int border : {0, 1, 2}) {
            Painter p = makePainter(Argb32, 16, 16, kBackground);
            p.setAntialias(0, 1);
            p.fillEllipseBordered(r.x0, r.y0, r.x1, r.y1, kFill, kBorder, border);
            for (const auto& [x, y] : changed(p, kBackground)) {
                EXPECT_GE(x, r.x0);
                EXPECT_LT(x, r.x1);
                EXPECT_GE(y, r.y0);
                EXPECT_LT(y, r.y1);
            }
            Painter outline = makePainter(Argb32, 16, 16, kBackground);
            outline.drawEllipse(r.x0, r.y0, r.x1, r.y1, kPen);
            for (const auto& q : changed(outline, kBackground))
                EXPECT_NE(nativeAt(p, q.first, q.second), kBackground);
        }
    }
}

// Whatever the box, nothing is written outside the clip or the surface.
TEST(Ellipses, ExtremeBoxesStayInsideTheClip) {
    const Rect boxes[] = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                          {-3000, -2000, 3000, 2000},
                          {-5, -5, 3, 4000},
                          {INT_MAX - 3, 2, INT_MIN + 3, 9},
                          {-2000000, -10, 2000000, 20},
                          {-1000, -1000, 1000, 1000},
                          {5, 5, 5, 5}};
    for (const std::int32_t format : kFormats) {
        for (const Rect& r : boxes) {
            for (const std::uint8_t aa : {0, 1}) {
                Painter p = makePainter(format, 24, 16, 0);
                p.setClip(Rect{3, 2, 20, 13});
                p.setAntialias(0, aa);
                p.drawEllipse(r.x0, r.y0, r.x1, r.y1, kPen);
                p.fillEllipse(r.x0, r.y0, r.x1, r.y1, kFill);
                p.fillEllipseBordered(r.x0, r.y0, r.x1, r.y1, kFill, kBorder, 1);
                p.fillEllipseBordered(r.x0, r.y0, r.x1, r.y1, kFill, kBorder, 7);
                for (const Point& q : changedPixels(p, 0))
                    EXPECT_TRUE(Rect(3, 2, 20, 13).containsPixel(q.x, q.y)) << r.x0;
            }
        }
    }
}

TEST(Ellipses, PaletteSurfacesAreNotDrawn) {
    Painter p = testing::palettePainter(Argb32, 16, 16);
    for (const std::uint8_t aa : {0, 1}) {
        p.setAntialias(0, aa);
        p.drawEllipse(0, 0, 12, 9, kPen);
        p.drawEllipse(0, 0, 2, 9, kPen);
        p.fillEllipse(0, 0, 12, 12, kFill);
        p.fillEllipse(0, 0, 12, 1, kFill);
        p.fillEllipseBordered(0, 0, 12, 10, kFill, kBorder, 1);
        p.fillEllipseBordered(0, 0, 12, 10, kFill, kBorder, 3);
        p.fillEllipseBordered(0, 0, 1, 10, kFill, kBorder, 3);
    }
    EXPECT_TRUE(testing::paletteUntouched(p));
}

}  // namespace

}  // namespace graphics
