/*
 * Checks thin lines pixel by pixel on small surfaces, through Painter::drawThinLine and, for the
 * stamped form, through aaStampedLine directly. A typical test builds a painter over a zeroed
 * surface, sets pens and mode with setPens, adds a clip or mask bits, draws, and compares the
 * changed pixels, their values or the mask bits as whole sets or maps. Plain paths are held
 * against a closed-form oracle, antialiased coverage against entries of the coverage table. A
 * pixel counts as drawn when it differs from the background, so pens must differ from it too.
 */
#include "graphics/raster/lines/ThinLine.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "graphics/raster/core/CoverageTables.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;

namespace {

using Pixel = std::pair<std::int32_t, std::int32_t>;
using PixelSet = std::set<Pixel>;
using PixelMap = std::map<Pixel, std::uint32_t>;

// The 32-bit format and both 16-bit layouts, so a loop over these covers each pixel size and each
// channel split.
constexpr std::int32_t kFormats[] = {Argb32, Rgb565, Rgb555};

// A line's pixels by the closed form of the midpoint rule: at major step i
// the minor coordinate has moved round(i * m / M), a half rounding away from
// the start.  Unlike the error walk it has no state to get wrong.
std::vector<Pixel> bresenham(Point a, Point b) {
    const std::int64_t dx = std::int64_t{b.x} - a.x;
    const std::int64_t dy = std::int64_t{b.y} - a.y;
    const std::int64_t adx = dx < 0 ? -dx : dx;
    const std::int64_t ady = dy < 0 ? -dy : dy;
    // A tie counts as x major, as in the stepper. For the path itself the choice is free there,
    // since on a true diagonal both coordinates move at each step.
    const bool xMajor = adx >= ady;
    const std::int64_t M = xMajor ? adx : ady;
    const std::int64_t m = xMajor ? ady : adx;
    const std::int64_t sx = dx < 0 ? -1 : 1;
    const std::int64_t sy = dy < 0 ? -1 : 1;
    std::vector<Pixel> out;
    for (std::int64_t i = 0; i <= M; ++i) {
        // Adding M before dividing by 2M rounds a half up in integers. For (0, 0) to (2, 1), M = 2
        // and m = 1, so step 1 gives (2 + 2) / 4 = 1 and the pixel (1, 1). The test for M == 0
        // keeps a single point from dividing by zero.
        const std::int64_t k = M == 0 ? 0 : (2 * i * m + M) / (2 * M);
        const std::int64_t x = a.x + sx * (xMajor ? i : k);
        const std::int64_t y = a.y + sy * (xMajor ? k : i);
        out.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
    }
    return out;
}

// The oracle knows no surface, so its path is cut here to what a w by h surface can hold. The
// result is a set: walk order and repeats are lost, which matches what can be read back from a
// surface.
PixelSet inside(const std::vector<Pixel>& pixels, std::int32_t w, std::int32_t h) {
    PixelSet out;
    for (const Pixel& q : pixels)
        if (q.first >= 0 && q.second >= 0 && q.first < w && q.second < h) out.insert(q);
    return out;
}

// Reads back where something was drawn. A pixel written twice looks the same as one written once,
// and a pixel written with the value back is not seen.
PixelSet drawn(const Painter& p, std::uint32_t back) {
    PixelSet out;
    for (const Point& q : changedPixels(p, back)) out.insert({q.x, q.y});
    return out;
}

PixelMap drawnValues(const Painter& p, std::uint32_t back) {
    PixelMap out;
    for (const Point& q : changedPixels(p, back)) out[{q.x, q.y}] = nativeAt(p, q.x, q.y);
    return out;
}

// Collects the set bits of a mask over the surface area, so mask effects compare with the same
// sets as the pixels do.
PixelSet maskBits(const CoverageMask& m, std::int32_t w, std::int32_t h) {
    PixelSet out;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            if (m.test(x, y)) out.insert({x, y});
    return out;
}

// Puts all the state that selects a line routine in one place. A clip or mask bits are added by
// the tests after this call, and a test that needs another lineMode overrides it afterwards.
void setPens(Painter& p, std::uint32_t pen, std::uint32_t border, std::int32_t borderWidth, std::int32_t mode,
             bool aa, std::int32_t penWidth = 0) {
    p.setMode(mode);
    // Assigned directly as well, so that the field holds exactly the requested value, including
    // unknown modes such as 7 or -1 that must reach the mode checks.
    p.mode = mode;
    p.penColor = pen;
    p.borderColor = border;
    p.borderWidth = borderWidth;
    p.penWidth = penWidth;
    p.antialias = aa ? 1 : 0;
    // With antialiasing on, 5 is the softness that the expected values look up through
    // entry(width, 5, index); the two must change together.
    p.lineMode = aa ? 5 : 0;
}

// --- The plain walk ----------------------------------------------------------

TEST(ThinLine, PlainWalkMatchesBresenhamForRandomSegmentsBothWays) {
    std::mt19937 rng(9101);
    // The range reaches 24 beyond the surface width and 40 beyond its height of 48, so the
    // segments include ones that cross an edge or miss the surface. The fixed seed makes a failure
    // repeatable.
    std::uniform_int_distribution<std::int32_t> coord(-24, 64 + 24);
    for (const std::int32_t format : kFormats) {
        for (int n = 0; n < 300; ++n) {
            const Point a{coord(rng), coord(rng)};
            const Point b{coord(rng), coord(rng)};
            // Both directions are drawn on fresh surfaces because a half rounds away from the
            // start, so the reversed segment may take other pixels.
            for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
                Painter p = makePainter(format, 64, 48, 0);
                setPens(p, 0x1234, 0x5678, 0, DrawModeNormal, false);
                p.drawThinLine(from, to);
                ASSERT_EQ(drawn(p, 0), inside(bresenham(from, to), 64, 48))
                    << "format " << format << " (" << from.x << "," << from.y << ") -> (" << to.x << ","
                    << to.y << ")";
            }
        }
    }
}

TEST(ThinLine, EndPointsOrderAndTiesDecideThePixels) {
    struct Case {
        Point from, to;
        PixelSet pixels;
    };
    // The first two cases are one segment in both directions. Its middle pixel lies exactly
    // between two rows: starting at y = 0 the step goes to (1, 1), starting at y = 1 it goes to
    // (1, 0).
    const Case cases[] = {
        {{0, 0}, {2, 1}, {{0, 0}, {1, 1}, {2, 1}}},
        {{2, 1}, {0, 0}, {{2, 1}, {1, 0}, {0, 0}}},
        {{1, 3}, {5, 3}, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}},  // keeps y
        {{4, 5}, {4, 1}, {{4, 5}, {4, 4}, {4, 3}, {4, 2}, {4, 1}}},  // keeps x
        {{3, 0}, {0, 3}, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},          // both move
        {{0, 0}, {1, 2}, {{0, 0}, {1, 1}, {1, 2}}},                  // y major
        {{1, 2}, {0, 0}, {{1, 2}, {0, 1}, {0, 0}}},
        {{3, 3}, {3, 3}, {{3, 3}}},  // one pixel
    };
    for (const Case& c : cases) {
        Painter p = makePainter(Argb32, 8, 8, 0);
        setPens(p, 0xFF0000FF, 0, 0, DrawModeNormal, false);
        p.drawThinLine(c.from, c.to);
        EXPECT_EQ(drawn(p, 0), c.pixels) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
        for (const Pixel& q : c.pixels) EXPECT_EQ(nativeAt(p, q.first, q.second), 0xFF0000FFu);
    }
}

TEST(ThinLine, ClipLimitsThePixelsAndOutsideDrawsNothing) {
    Painter p = makePainter(Rgb565, 20, 20, 0);
    setPens(p, 0xFFFF, 0, 0, DrawModeMarkLine, false);
    // The right and bottom edges are exclusive: columns and rows 5 to 11 can be written. Mask bits
    // are held to the same area as pixels, so a clipped pixel must not count as marked.
    p.setClip(Rect{5, 5, 12, 12});
    p.drawThinLine(Point{0, 1}, Point{19, 17});
    PixelSet expected;
    for (const Pixel& q : bresenham(Point{0, 1}, Point{19, 17}))
        if (q.first >= 5 && q.first < 12 && q.second >= 5 && q.second < 12) expected.insert(q);
    EXPECT_EQ(drawn(p, 0), expected);
    EXPECT_EQ(maskBits(p.mask1, 20, 20), expected);

    Painter q = makePainter(Rgb565, 20, 20, 0);
    setPens(q, 0xFFFF, 0, 0, DrawModeMarkLine, false);
    q.setClip(Rect{5, 5, 12, 12});
    // This segment stays at y <= 3, above the clip, and the next at x >= 13, to its right. Both
    // lie on the surface, so the clip alone keeps them from being drawn.
    q.drawThinLine(Point{0, 0}, Point{19, 3});
    q.drawThinLine(Point{13, 0}, Point{19, 19});
    EXPECT_TRUE(drawn(q, 0).empty());
    EXPECT_TRUE(maskBits(q.mask1, 20, 20).empty());
    EXPECT_TRUE(maskBits(q.mask2, 20, 20).empty());
}

// --- The bordered walk ----------------------------------------------------------

TEST(ThinLine, BorderRunsAlongTheMinorAxis) {
    constexpr std::uint32_t kPen = 0xFF0000FF, kBorder = 0xFF00FF00;
    struct Case {
        Point from, to;
        std::int32_t width;
        PixelMap pixels;
    };
    // On the tie x is major, so each path pixel has its border above and below in its own column.
    // As x changes at each step, a border pixel of one step cannot overwrite the center of
    // another.
    PixelMap diagonal;
    for (std::int32_t k = 0; k <= 3; ++k) {
        diagonal[{k + 2, k + 1}] = kBorder;
        diagonal[{k + 2, k + 2}] = kPen;
        diagonal[{k + 2, k + 3}] = kBorder;
    }
    // From the origin: (k, k - 1), (k, k), (k, k + 1) for k = 0..3, of which
    // (0, -1) lies above the surface.
    PixelMap fromOrigin;
    for (std::int32_t k = 0; k <= 3; ++k) {
        if (k > 0) fromOrigin[{k, k - 1}] = kBorder;
        fromOrigin[{k, k}] = kPen;
        fromOrigin[{k, k + 1}] = kBorder;
    }
    // The path is (4, 1), (4, 2), (5, 3), (5, 4). Width 2 then covers x = 2..6 in the first two
    // rows and x = 3..7 in the last two.
    PixelMap steep;  // y major: the border is horizontal
    for (const Pixel& c : bresenham(Point{4, 1}, Point{5, 4})) {
        steep[c] = kPen;
        for (std::int32_t d = 1; d <= 2; ++d) {
            steep[{c.first - d, c.second}] = kBorder;
            steep[{c.first + d, c.second}] = kBorder;
        }
    }
    PixelMap dot;
    for (std::int32_t d = -2; d <= 2; ++d) dot[{4, 4 + d}] = d == 0 ? kPen : kBorder;
    // A negative width still enters the bordered branch, where the run length is held at 0, so the
    // pen pixels are all that remains.
    PixelMap centersOnly;
    for (const Pixel& c : bresenham(Point{1, 2}, Point{6, 4})) centersOnly[c] = kPen;
    const Case cases[] = {
        {{2, 2}, {5, 5}, 1, diagonal},  // x major on the tie
        {{0, 0}, {3, 3}, 1, fromOrigin},   {{4, 1}, {5, 4}, 2, steep},
        {{4, 4}, {4, 4}, 2, dot},  // one pixel with its border along y
        {{1, 2}, {6, 4}, -3, centersOnly},
    };
    for (const Case& c : cases) {
        Painter p = makePainter(Argb32, 10, 10, 0);
        setPens(p, kPen, kBorder, c.width, DrawModeNormal, false);
        p.drawThinLine(c.from, c.to);
        EXPECT_EQ(drawnValues(p, 0), c.pixels) << "width " << c.width;
    }
}

TEST(ThinLine, HugeBorderIsCutByTheClip) {
    // The whole column of every step, center in the pen colour and the rest
    // in the border colour, for no more work than the clip's height.
    Painter p = makePainter(Rgb555, 12, 6, 0);
    // INT_MAX added to a row number leaves 32 bits, so the run ends have to be computed in 64 bits
    // before they are cut to the clip.
    setPens(p, 0x7C00, 0x03E0, INT_MAX, DrawModeNormal, false);
    p.drawThinLine(Point{1, 2}, Point{10, 3});
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 12; ++x) {
            // With M = 9 and m = 1 the minor step falls where 2i + 9 reaches 18, which is i = 5,
            // so y changes from 2 to 3 at x = 6.
            const bool path = (x >= 1 && x <= 10) && y == (x < 6 ? 2 : 3);  // (1,2)..(5,2), (6,3)..(10,3)
            const std::uint32_t expected = (x < 1 || x > 10) ? 0u : path ? 0x7C00u : 0x03E0u;
            EXPECT_EQ(nativeAt(p, x, y), expected) << x << "," << y;
        }
}

// --- Drawing modes --------------------------------------------------------------

TEST(ThinLine, ModesThatDrawAndModesThatDoNot) {
    struct Case {
        std::int32_t mode;
        std::int32_t borderWidth;
        bool aa;
        bool draws;
    };
    // Without a border modes 0, 1, 2, 5 and 6 draw; with one just 0, 1 and 2 do. The last row has
    // a negative width, which takes the bordered branch and its shorter list of modes.
    const Case cases[] = {
        {0, 0, false, true},  {0, 0, true, true},     {1, 0, false, true},  {1, 0, true, true},
        {2, 0, false, true},  {2, 0, true, true},     {3, 0, false, false}, {3, 0, true, false},
        {4, 0, false, false}, {4, 0, true, false},    {5, 0, false, true},  {5, 0, true, true},
        {6, 0, false, true},  {6, 0, true, true},     {7, 0, false, false}, {-1, 0, true, false},
        {0, 1, false, true},  {1, 1, false, true},    {2, 1, false, true},  {0, 1, true, true},
        {1, 1, true, true},   {2, 1, true, true},     {3, 1, false, false}, {4, 1, true, false},
        {5, 1, false, false}, {5, 1, true, false},    {6, 1, false, false}, {6, 1, true, false},
        {9, 2, false, false}, {-3, -1, false, false},
    };
    for (const Case& c : cases) {
        Painter p = makePainter(Argb32, 16, 16, 0);
        setPens(p, 0xFFFFFFFF, 0xFF00FF00, c.borderWidth, c.mode, c.aa);
        p.drawThinLine(Point{2, 3}, Point{12, 9});
        EXPECT_EQ(!drawn(p, 0).empty(), c.draws)
            << "mode " << c.mode << " border " << c.borderWidth << " aa " << c.aa;
        // A mode that draws nothing must leave no trace in the masks either, since later drawing
        // under a mask would skip those pixels.
        if (!c.draws) {
            EXPECT_TRUE(maskBits(p.mask1, 16, 16).empty());
            EXPECT_TRUE(maskBits(p.mask2, 16, 16).empty());
        }
    }
}

TEST(ThinLine, MaskEffectsOfThePlainWalk) {
    const Point a{1, 1}, b{14, 6};
    const PixelSet line = inside(bresenham(a, b), 16, 8);
    // On the path from (1, 1) to (14, 6), step 4 moves y by (2 * 4 * 5 + 13) / 26 = 2, which gives
    // (5, 3). The assertion below guards this, because a pixel off the path would make the mask
    // checks pass for no reason.
    const Pixel kProtected{5, 3};
    ASSERT_TRUE(line.count(kProtected));
    for (const std::int32_t format : kFormats) {
        SCOPED_TRACE(format);
        // Mode 1 and mode 6 skip protected pixels and leave both masks.
        for (const std::int32_t mode : {DrawModeOnce, DrawModeUnderLine}) {
            Painter p = makePainter(format, 16, 8, 0);
            setPens(p, 0x7777, 0, 0, mode, false);
            p.mask1.set(kProtected.first, kProtected.second);
            p.drawThinLine(a, b);
            PixelSet expected = line;
            expected.erase(kProtected);
            EXPECT_EQ(drawn(p, 0), expected) << "mode " << mode;
            EXPECT_EQ(maskBits(p.mask1, 16, 8), PixelSet{kProtected});
            EXPECT_TRUE(maskBits(p.mask2, 16, 8).empty());
        }
        // Mode 5 marks every pixel in mask1, and in mask2 where it was new.
        Painter p = makePainter(format, 16, 8, 0);
        setPens(p, 0x7777, 0, 0, DrawModeMarkLine, false);
        p.mask1.set(kProtected.first, kProtected.second);
        p.drawThinLine(a, b);
        EXPECT_EQ(drawn(p, 0), line);
        EXPECT_EQ(maskBits(p.mask1, 16, 8), line);
        // The protected pixel is drawn again in mode 5 but was already in mask1, so it is missing
        // from mask2 alone.
        PixelSet fresh = line;
        fresh.erase(kProtected);
        EXPECT_EQ(maskBits(p.mask2, 16, 8), fresh);
    }
}

TEST(ThinLine, BorderedWalkInModeOneMarksTheCenterAndBordersUnderTheMask) {
    Painter p = makePainter(Argb32, 12, 8, 0);
    setPens(p, 0xFF0000FF, 0xFF00FF00, 1, DrawModeOnce, false);
    // A protected border pixel is skipped; a protected center is drawn.
    p.mask1.set(3, 4);  // border of (3, 3)
    p.mask1.set(6, 3);  // center
    p.drawThinLine(Point{1, 3}, Point{9, 3});
    // The center row is complete although (6, 3) was protected, while the border loses (3, 4): the
    // centers mark the mask and ignore it, and the borders obey it and leave it alone.
    for (std::int32_t x = 1; x <= 9; ++x) {
        EXPECT_EQ(nativeAt(p, x, 3), 0xFF0000FFu) << x;
        EXPECT_EQ(nativeAt(p, x, 2), 0xFF00FF00u) << x;
        EXPECT_EQ(nativeAt(p, x, 4), x == 3 ? 0u : 0xFF00FF00u) << x;
    }
    PixelSet marked;
    for (std::int32_t x = 1; x <= 9; ++x) marked.insert({x, 3});
    marked.insert({3, 4});
    EXPECT_EQ(maskBits(p.mask1, 12, 8), marked);
    // mask2 holds the centers that were new in mask1. The bit at (3, 4) was set by the test and
    // the one at (6, 3) was set before its center was drawn, so neither is new.
    PixelSet fresh = marked;
    fresh.erase({3, 4});
    fresh.erase({6, 3});
    EXPECT_EQ(maskBits(p.mask2, 12, 8), fresh);
}

// --- Antialiased thin lines -------------------------------------------------------

// Over a transparent black Argb32 surface the top byte of a blended pixel is
// its alpha, and a stored opaque white pixel has 0xFF: the drawn alphas can
// be read back directly.
PixelMap alphas(const Painter& p) {
    // Reading the alpha back this way works only where a pixel is blended once; a second blend
    // over the first would no longer equal a table entry.
    PixelMap out;
    for (const Point& q : changedPixels(p, 0)) out[{q.x, q.y}] = nativeAt(p, q.x, q.y) >> 24;
    return out;
}

// The index is a 16.16 distance shifted right by 10, so 64 entries span one pixel: a distance of
// 46341 reads entry 45. The table pointer is used directly, so width and softness must name a
// table the cache supplies.
std::uint32_t entry(std::int32_t width, std::int32_t softness, std::int32_t index) {
    const CoverageTable* t = CoverageTableCache::get(width, softness);
    return t->entries[index];
}

TEST(ThinLine, AntialiasedStraightLinesGetThreeValuesPerPathPixel) {
    struct Case {
        Point from, to;
        bool xMajor;
    };
    const Case cases[] = {
        {{1, 5}, {6, 5}, true},
        {{6, 5}, {1, 5}, true},
        {{5, 1}, {5, 6}, false},
        {{5, 6}, {5, 1}, false},
    };
    // The pen width changes two things at once: 0 uses the table of width 1 and leaves the end
    // point without columns, 1 uses the table of width 2 and gives the end point its columns.
    for (const std::int32_t penWidth : {0, 1}) {
        const std::int32_t tableWidth = penWidth >= 1 ? 2 : 1;
        const std::uint32_t center = entry(tableWidth, 5, 0);
        const std::uint32_t side = entry(tableWidth, 5, 64);  // one pixel: 65536 >> 10
        for (const Case& c : cases) {
            Painter p = makePainter(Argb32, 12, 12, 0);
            setPens(p, 0xFFFFFFFF, 0, 0, DrawModeNormal, true, penWidth);
            p.drawThinLine(c.from, c.to);
            PixelMap expected;
            for (const Pixel& q : bresenham(c.from, c.to)) {
                expected[q] = center;
                const bool end = q == Pixel{c.to.x, c.to.y};
                if (end && penWidth <= 0) continue;  // the end point gets no columns
                // One pixel on each side is enough: the next one out lies at 131072, past the
                // table's limit. Both directions give the same result because the two columns
                // mirror each other.
                for (const std::int32_t d : {-1, 1}) {
                    const Pixel s = c.xMajor ? Pixel{q.first, q.second + d} : Pixel{q.first + d, q.second};
                    expected[s] = side;
                }
            }
            EXPECT_EQ(alphas(p), expected) << "pen " << penWidth << " from " << c.from.x << "," << c.from.y;
        }
    }
    // Width 1, softness 5: the path 199, the sides 28.
    EXPECT_EQ(entry(1, 5, 0), 199u);
    EXPECT_EQ(entry(1, 5, 64), 28u);
}

TEST(ThinLine, AntialiasedDiagonalKeepsDistanceZero) {
    Painter p = makePainter(Argb32, 10, 10, 0);
    setPens(p, 0xFFFFFFFF, 0, 0, DrawModeNormal, true);
    p.drawThinLine(Point{2, 2}, Point{6, 6});
    // Across step 46341: one side pixel on each side at index 45, the next
    // would lie at 92682, beyond the limit 81920.
    const std::uint32_t center = entry(1, 5, 0), side = entry(1, 5, 46341 >> 10);
    PixelMap expected;
    for (std::int32_t k = 2; k <= 6; ++k) {
        expected[{k, k}] = center;
        // penWidth is 0 here, so the end point (6, 6) keeps its own coverage but gets no side
        // pixels.
        if (k == 6) continue;
        expected[{k, k - 1}] = side;
        expected[{k, k + 1}] = side;
    }
    EXPECT_EQ(alphas(p), expected);
}

TEST(ThinLine, AntialiasedSlopedLinesFollowTheDistanceWalk) {
    // Slope 1/2: across step 58617, along 29308, diagonal -29309 before the
    // orientation step.  Index 57 is a pixel 58617 (0.894 pixels) from the
    // line, 28 one 29308 or 29309 away (0.447), 0 the end point 1 away.
    // (1,1) -> (3,2): x major with equal signs, turned: across (0, -1), so
    // the first column goes up; the second column of (2, 2) stops at once
    // (87926 >= 81920).  (1,1) -> (2,3): y major with equal signs, not
    // turned: across (+1, 0).  (3,2) -> (1,1): x major, both signs negative,
    // turned: across (0, +1); the path differs from the forward one.
    struct Case {
        Point from, to;
        PixelMap expected;
    };
    // In the first case the step to (2, 2) moves the distance from 0 to 29309. Its upper neighbour
    // is then at 58617 - 29309 = 29308, entry 28, like the path pixel itself. The next step takes
    // off 29308 and leaves 1, which is entry 0.
    const std::uint32_t e0 = entry(1, 5, 0), e28 = entry(1, 5, 28), e57 = entry(1, 5, 57);
    const Case cases[] = {
        {{1, 1},
         {3, 2},
         {{{1, 1}, e0}, {{1, 0}, e57}, {{1, 2}, e57}, {{2, 2}, e28}, {{2, 1}, e28}, {{3, 2}, e0}}},
        {{1, 1},
         {2, 3},
         {{{1, 1}, e0}, {{2, 1}, e57}, {{0, 1}, e57}, {{2, 2}, e28}, {{1, 2}, e28}, {{2, 3}, e0}}},
        {{3, 2},
         {1, 1},
         {{{3, 2}, e0}, {{3, 3}, e57}, {{3, 1}, e57}, {{2, 1}, e28}, {{2, 2}, e28}, {{1, 1}, e0}}},
    };
    for (const Case& c : cases) {
        Painter p = makePainter(Argb32, 6, 5, 0);
        setPens(p, 0xFFFFFFFF, 0, 0, DrawModeNormal, true);
        p.drawThinLine(c.from, c.to);
        EXPECT_EQ(alphas(p), c.expected) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
    }
}

TEST(ThinLine, AntialiasedTableFollowsBorderAndPenWidth) {
    struct Case {
        std::int32_t borderWidth, penWidth, width;
    };
    // A border above 0 wins over any pen width. Widths of 0 and -4 both leave the choice to the
    // pen, where 1 and 7 give the same table.
    const Case cases[] = {{3, 0, 3}, {3, 5, 3}, {0, 0, 1},  {0, -2, 1},
                          {0, 1, 2}, {0, 7, 2}, {-4, 1, 2}, {-4, 0, 1}};
    for (const Case& c : cases) {
        Painter p(Argb32, 1, 1);
        p.borderWidth = c.borderWidth;
        p.penWidth = c.penWidth;
        EXPECT_EQ(aaLineTableWidth(p), c.width) << c.borderWidth << "," << c.penWidth;
    }
    // The line mode picks the softness: 0 gives the hard table (255 on the
    // path, nothing beyond one pixel).
    Painter p = makePainter(Argb32, 10, 6, 0);
    setPens(p, 0xFFFFFFFF, 0, 0, DrawModeNormal, true);
    // Set after setPens, which has just chosen 5 for an antialiased line.
    p.lineMode = 0;
    p.drawThinLine(Point{1, 3}, Point{5, 3});
    PixelMap expected;
    for (std::int32_t x = 1; x <= 5; ++x) expected[{x, 3}] = 255;
    EXPECT_EQ(alphas(p), expected);
}

TEST(ThinLine, AntialiasedPolicyByMode) {
    const Point a{1, 3}, b{8, 3};
    // Mode 1 with a pen: each pixel once (mask2), skipping mask1.
    {
        Painter p = makePainter(Argb32, 10, 7, 0);
        setPens(p, 0xFFFFFFFF, 0, 0, DrawModeOnce, true, 1);
        p.mask1.set(4, 3);
        p.drawThinLine(a, b);
        const PixelMap once = alphas(p);
        EXPECT_EQ(once.count({4, 3}), 0u);
        EXPECT_EQ(once.at({5, 3}), entry(2, 5, 0));
        // mask2 must hold exactly one bit per drawn pixel, side pixels included. That record is
        // what stops the second call below from blending again.
        EXPECT_EQ(maskBits(p.mask2, 10, 7).size(), once.size());
        p.drawThinLine(a, b);  // already drawn this pass: no second blend
        EXPECT_EQ(alphas(p), once);
    }
    // Mode 1 without a pen, modes 5 and 6: under mask1, masks untouched.
    for (const std::int32_t mode : {DrawModeOnce, DrawModeMarkLine, DrawModeUnderLine}) {
        Painter p = makePainter(Argb32, 10, 7, 0);
        setPens(p, 0xFFFFFFFF, 0, 0, mode, true, 0);
        // One protected pixel lies on the path and one in a column, so both kinds of plot are
        // shown to obey mask1.
        p.mask1.set(4, 3);
        p.mask1.set(5, 2);
        p.drawThinLine(a, b);
        PixelMap got = alphas(p);
        EXPECT_EQ(got.count({4, 3}), 0u) << mode;
        EXPECT_EQ(got.count({5, 2}), 0u) << mode;
        EXPECT_EQ(got.at({5, 3}), entry(1, 5, 0)) << mode;
        // The two bits set above are still the only ones: these antialiased lines read mask1 and
        // add nothing, even in DrawModeMarkLine, whose plain walk does mark.
        EXPECT_EQ(maskBits(p.mask1, 10, 7).size(), 2u) << mode;
        EXPECT_TRUE(maskBits(p.mask2, 10, 7).empty()) << mode;
        // Drawing again blends again: no once-only rule here.
        p.drawThinLine(a, b);
        // Blending white over a pixel that already has entry(1, 5, 0), which is 199, raises its
        // alpha further.
        EXPECT_GT(alphas(p).at({5, 3}), got.at({5, 3})) << mode;
    }
}

TEST(ThinLine, AntialiasedSixteenBitFormatsBlendTheirOwnLayouts) {
    for (const std::int32_t format : {Rgb565, Rgb555}) {
        Painter p = makePainter(format, 8, 5, 0);
        // White has all channel bits set in its own layout, 16 bits for Rgb565 and 15 for Rgb555.
        setPens(p, format == Rgb565 ? 0xFFFFu : 0x7FFFu, 0, 0, DrawModeNormal, true);
        p.drawThinLine(Point{1, 2}, Point{6, 2});
        // These formats have no alpha to read back, so the expected values come from blending
        // white over 0 with the same coverage, once for the path and once for a pixel at distance
        // 65536.
        std::uint16_t center = 0, side = 0;
        const std::uint32_t white = format == Rgb565 ? 0xFFFFu : 0x7FFFu;
        if (format == Rgb565) {
            pixel::blendPixel565(&center, white, entry(1, 5, 0));
            pixel::blendPixel565(&side, white, entry(1, 5, 64));
        } else {
            pixel::blendPixel555(&center, white, entry(1, 5, 0));
            pixel::blendPixel555(&side, white, entry(1, 5, 64));
        }
        for (std::int32_t x = 1; x <= 6; ++x) {
            EXPECT_EQ(nativeAt(p, x, 2), center) << format << " " << x;
            // x = 6 is the end point, which has no side pixels because setPens left penWidth at 0.
            EXPECT_EQ(nativeAt(p, x, 1), x < 6 ? side : 0u) << format << " " << x;
            EXPECT_EQ(nativeAt(p, x, 3), x < 6 ? side : 0u) << format << " " << x;
        }
    }
}

// --- Degenerate and extreme segments ------------------------------------------------

TEST(ThinLine, ZeroLengthSegmentsDrawTheirOnePixel) {
    struct Case {
        bool aa;
        std::int32_t penWidth;
        std::int32_t mode;
    };
    // The cases with penWidth 3 matter most: that width would normally give the last pixel its
    // columns, but a point has no direction to go across, so one pixel is still all that is drawn.
    const Case cases[] = {{false, 0, 0}, {true, 0, 0},  {true, 3, 0},
                          {true, 3, 1},  {false, 0, 5}, {true, 0, 6}};
    for (const Case& c : cases) {
        Painter p = makePainter(Argb32, 6, 6, 0);
        setPens(p, 0xFFFFFFFF, 0, 0, c.mode, c.aa, c.penWidth);
        p.drawThinLine(Point{2, 3}, Point{2, 3});
        // The pen width still picks the table for the single pixel, although no distance was
        // walked.
        const std::uint32_t alpha = !c.aa ? 255u : entry(c.penWidth >= 1 ? 2 : 1, 5, 0);
        EXPECT_EQ(alphas(p), (PixelMap{{{2, 3}, alpha}}))
            << "aa " << c.aa << " pen " << c.penWidth << " mode " << c.mode;
    }
}

TEST(ThinLine, ExtremeCoordinatesStayInsideTheSurface) {
    // Differences such as INT_MAX - INT_MIN do not fit 32 bits, so they must be taken in 64 bits
    // before the length check. The 0x20000000 pair differs by 0x40000000 in x, just over the limit
    // of 0x3FFFFFFF. Segments near INT_MIN and INT_MAX make the antialiased columns and the border
    // runs pass the ends of the range.
    const Point segments[][2] = {
        {{-100000, 3}, {100000, 5}},
        {{4, -200000}, {6, 200000}},
        {{INT_MIN, INT_MIN}, {INT_MIN + 9, INT_MIN + 4}},
        {{INT_MAX - 5, INT_MAX - 3}, {INT_MAX, INT_MAX}},
        {{INT_MAX, INT_MIN}, {INT_MAX - 7, INT_MIN + 7}},
        {{INT_MIN, 0}, {INT_MAX, 0}},         // too long to walk: nothing
        {{-0x20000000, 2}, {0x20000000, 9}},  // one past the longest walk
        {{3, 3}, {-50000, -100000}},
    };
    struct Setting {
        std::int32_t mode, borderWidth, penWidth;
        bool aa;
    };
    // Covers the plain and antialiased walks, marking and masked modes, and borders from 2 up to
    // INT_MAX. The huge ones stay quick because the border run is cut to the clip at each step.
    const Setting settings[] = {{0, 0, 0, false},       {0, 0, 1, true},  {1, 0, 1, true},
                                {5, 0, 0, false},       {0, 2, 0, false}, {1, INT_MAX, 0, false},
                                {0, 1000000, 0, false}, {6, 0, 0, true}};
    for (const std::int32_t format : kFormats) {
        for (const Setting& s : settings) {
            for (const auto& seg : segments) {
                Painter p = makePainter(format, 9, 7, 0);
                setPens(p, 0x5555, 0x2222, s.borderWidth, s.mode, s.aa, s.penWidth);
                // The clip leaves a rim one pixel wide on the surface, so a write just outside it
                // shows up as a changed pixel.
                p.setClip(Rect{1, 1, 8, 6});
                p.drawThinLine(seg[0], seg[1]);
                // This loop also passes when nothing was drawn, which is right for the segments
                // that are too long or far away. The check after the loops shows that a long line
                // does reach the surface.
                for (const Point& q : changedPixels(p, 0)) {
                    EXPECT_TRUE(q.x >= 1 && q.x < 8 && q.y >= 1 && q.y < 6)
                        << q.x << "," << q.y << " format " << format;
                }
            }
        }
    }
    // The long horizontal and vertical ones do cross the clip.
    Painter p = makePainter(Argb32, 9, 7, 0);
    setPens(p, 0xFFFFFFFF, 0, 0, DrawModeNormal, false);
    p.drawThinLine(Point{-1000000, 3}, Point{1000000, 3});
    // No clip was set on this painter, so the row is filled over the surface's full width of 9.
    EXPECT_EQ(drawn(p, 0).size(), 9u);
}

TEST(ThinLine, PaletteSurfacesAndPaintersWithoutPixelsAreLeftAlone) {
    // Both antialias settings and both border widths are tried so that each branch is asked to
    // draw. The format alone would select a pixel type, so the drawable check has to come before
    // that choice.
    for (const std::int32_t format : kFormats) {
        for (const bool aa : {false, true}) {
            for (const std::int32_t border : {0, 1}) {
                Painter p = testing::palettePainter(format, 8, 6);
                setPens(p, 0xFFFF, 0x1111, border, DrawModeNormal, aa, 1);
                p.drawThinLine(Point{0, 0}, Point{7, 5});
                p.drawThinLine(Point{3, 3}, Point{3, 3});
                EXPECT_TRUE(testing::paletteUntouched(p));
            }
        }
    }
    // This painter is created without a size, and the call must return before it looks at the
    // surface.
    Painter empty(Argb32);
    empty.penColor = 0xFFFFFFFF;
    empty.drawThinLine(Point{0, 0}, Point{5, 5});  // nothing to draw into; no crash
}

// --- The stamped form ------------------------------------------------------------

TEST(ThinLine, StampedLineStampsEveryPathPixelAndColumnsFromTheOuterOffsets) {
    Painter p = makePainter(Argb32, 12, 12, 0);
    setPens(p, 0xFFFFFFFF, 0, 0, DrawModeNormal, true, 0);
    // The order of the offsets matters: the first one starts the column that goes up and the last
    // one the column that goes down. In reverse order both columns would run back over the stamp.
    ASSERT_TRUE(p.stamp.pushBack(Point{0, -1}));
    ASSERT_TRUE(p.stamp.pushBack(Point{0, 0}));
    ASSERT_TRUE(p.stamp.pushBack(Point{0, 1}));
    aaStampedLine<&plotAlpha<Pixel32>, &plotStore<Pixel32>>(p, Point{2, 5}, Point{7, 5}, 0xFFFFFFFF);
    // Horizontal, left to right: across move (0, -1), so the first column
    // leaves from (x, 4) upward and the second from (x, 6) downward.  The end
    // point is stamped but, with penWidth 0, gets no columns.
    PixelMap expected;
    // Columns start one step out from the outer offsets, so rows 3 and 7 have the coverage of one
    // full pixel although they lie two pixels from the path.
    const std::uint32_t side = entry(1, 5, 64);
    for (std::int32_t x = 2; x <= 7; ++x) {
        for (std::int32_t y = 4; y <= 6; ++y) expected[{x, y}] = 255;
        if (x == 7) continue;
        expected[{x, 3}] = side;
        expected[{x, 7}] = side;
    }
    EXPECT_EQ(alphas(p), expected);

    // A zero-length stamped segment stamps once; an empty stamp draws nothing.
    Painter q = makePainter(Argb32, 6, 6, 0);
    // penWidth 3 would allow columns at the end point, so their absence below comes from the zero
    // length. The stamp of q is still empty for the first call.
    setPens(q, 0xFFFFFFFF, 0, 0, DrawModeNormal, true, 3);
    aaStampedLine<&plotAlpha<Pixel32>, &plotStore<Pixel32>>(q, Point{2, 2}, Point{2, 2}, 0xFFFFFFFF);
    EXPECT_TRUE(drawn(q, 0).empty());
    ASSERT_TRUE(q.stamp.pushBack(Point{1, 0}));
    // Neither offset is (0, 0), so (2, 2) itself must stay empty: the stamped form writes the
    // offsets and does not add the path pixel.
    ASSERT_TRUE(q.stamp.pushBack(Point{-1, 0}));
    aaStampedLine<&plotAlpha<Pixel32>, &plotStore<Pixel32>>(q, Point{2, 2}, Point{2, 2}, 0xFFFFFFFF);
    EXPECT_EQ(alphas(q), (PixelMap{{{3, 2}, 255u}, {{1, 2}, 255u}}));
}

}  // namespace

}  // namespace graphics
