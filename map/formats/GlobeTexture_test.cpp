/*
 * Checks the globe painter against a second, slower reckoning of the same disc. Span lists and
 * single texels are first held to worked tables; wholeDisc then builds the disc from circleSpans
 * without any clipping, and expectDisc asks globeTexel what each of its pixels should hold.
 * Textures whose texels encode their own position let a painted pixel tell which texel it came
 * from. The disc tests therefore rest on the span and texel tests: an error in circleSpans or
 * globeTexel would shift the expectation too, and only the tables would show it.
 */
#include "map/formats/GlobeTexture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "base/geometry/FixedTrig.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/view/MapViewportSeam.h"

namespace map {
namespace {

using Spans = std::vector<CircleSpan>;

// With the default limit the walk is never cut, since no offset can exceed INT_MAX; the result is
// then the complete list of the radius.
Spans spans(std::int32_t radius, std::int32_t limit = INT_MAX) {
    Spans out;
    circleSpans(radius, limit, out);
    return out;
}

// Searches the whole list because offsets are not in ascending order: radius 4 gives 4 before 3.
std::int32_t valueAt(const Spans& list, std::int32_t offset) {
    for (const CircleSpan& s : list) {
        if (s.offset == offset) return s.value;
    }
    // ADD_FAILURE records the failure and lets the test run on, so a missing offset fails the test
    // even where two lookups both return INT_MIN and compare equal.
    ADD_FAILURE() << "no offset " << offset;
    return INT_MIN;
}

// The order of entries counts here, not just their values. For radius 4 the walk gives (0, 4) and
// (1, 4); at x = 2 y drops to 3, which gives (2, 3) and then the mirrored (4, 1); (3, 3) has x
// equal to y, so it has no mirror, and the walk ends. Radius 0 never enters the loop's emit and
// gets its (0, -1) from the line after the loop.
TEST(CircleSpans, ListsOfTheSmallRadii) {
    const struct {
        std::int32_t radius;
        Spans list;
    } cases[] = {
        {-1, {}},
        {0, {{0, -1}}},
        {1, {{0, 1}, {1, 0}}},
        {3, {{0, 3}, {1, 3}, {2, 2}, {3, 2}}},
        {4, {{0, 4}, {1, 4}, {2, 3}, {4, 1}, {3, 3}}},
        {5, {{0, 5}, {1, 5}, {2, 5}, {3, 4}, {5, 2}, {4, 3}}},
    };
    for (const auto& c : cases) EXPECT_EQ(spans(c.radius), c.list) << "radius " << c.radius;
}

// The insertions rule out duplicates; radius + 1 distinct offsets, none negative and the largest
// equal to the radius, can only be 0 to radius.
TEST(CircleSpans, EveryOffsetOnceAndALimitCutsOnlyOffsetsBeyondIt) {
    for (std::int32_t radius = 0; radius <= 300; ++radius) {
        const Spans all = spans(radius);
        std::set<std::int32_t> offsets;
        for (const CircleSpan& s : all) {
            EXPECT_TRUE(offsets.insert(s.offset).second) << "radius " << radius << " offset " << s.offset;
            // A depth never exceeds the radius, and shrinks outward.
            EXPECT_LE(s.value, radius);
        }
        // ASSERT rather than EXPECT, because the next line dereferences rbegin and needs a set
        // that is not empty.
        ASSERT_EQ(offsets.size(), static_cast<std::size_t>(radius + 1)) << radius;
        EXPECT_EQ(*offsets.rbegin(), radius);
        // Only offsets up to the limit are compared, since a cut walk may still emit one beyond it
        // with another value: radius 4 with limit 0 gives (4, 0) where the full list has (4, 1).
        // For radius 0 the limit radius - 1 is -1 and the inner loop has nothing to compare.
        for (std::int32_t limit : {0, 3, radius / 2, radius - 1}) {
            const Spans cut = spans(radius, limit);
            for (std::int32_t offset = 0; offset <= limit && offset <= radius; ++offset) {
                EXPECT_EQ(valueAt(cut, offset), valueAt(all, offset)) << radius << " limit " << limit;
            }
        }
    }
}

// --- texels ---

graphics::GlobeViewValues frontView(std::int32_t k) {
    graphics::GlobeViewValues view;
    // The other values keep their defaults, which stand for no rotation and the middle of the
    // front face at the anchor, as the first row of the table below shows.
    view.globeFactor = k;
    return view;
}

TEST(GlobeTexel, WorkedTableOfTheFrontView) {
    // 768 x 512: F = 256, h = 128.
    const GlobeTextureShape shape{768, 512, GlobeTextureShape::faceExponentOf(512)};
    // The bit length of 512 / 2 - 1 = 255 is 8, hence F = 256.
    ASSERT_EQ(shape.faceExponent, 8);
    const graphics::GlobeViewValues view = frontView(327);
    const Spans rows = spans(100);
    const struct {
        std::int32_t dx;
        std::int32_t dy;
        std::int32_t halfWidth;
        std::int32_t depth;
        GlobeFace face;
        std::int32_t u;
        std::int32_t v;
    } cases[] = {
        {0, 0, 100, 100, GlobeFace::Front, 384, 383},  {60, -30, 96, 75, GlobeFace::Front, 486, 332},
        {-70, 10, 99, 71, GlobeFace::Front, 257, 402}, {0, -100, 17, 17, GlobeFace::North, 384, 150},
        {99, 0, 100, 17, GlobeFace::East, 618, 383},   {-100, -1, 100, 17, GlobeFace::West, 150, 382},
    };
    for (const auto& c : cases) {
        // A pixel's row offset b: dy = b below the anchor, dy = -b - 1 above;
        // its column offset likewise.
        const std::int32_t b = c.dy >= 0 ? c.dy : -c.dy - 1;
        const std::int32_t a = c.dx >= 0 ? c.dx : -c.dx - 1;
        // Same nesting as the painter: the half-width of the row is the radius of the second walk.
        // For (60, -30), b is 29 and the row's half-width 96; the circle of radius 96 then has
        // depth 75 at a = 60.
        const std::int32_t halfWidth = valueAt(rows, b);
        EXPECT_EQ(halfWidth, c.halfWidth) << c.dx << ", " << c.dy;
        const std::int32_t depth = valueAt(spans(halfWidth), a);
        EXPECT_EQ(depth, c.depth) << c.dx << ", " << c.dy;
        const GlobeTexel t = globeTexel(view, shape, c.dx, c.dy, depth);
        EXPECT_EQ(t.face, c.face) << c.dx << ", " << c.dy;
        EXPECT_EQ(std::make_pair(t.u, t.v), std::make_pair(c.u, c.v)) << c.dx << ", " << c.dy;
    }

    // Turned by 90 degrees (c = 0, s = 1024).
    graphics::GlobeViewValues turned = view;
    turned.setRotation(90);
    ASSERT_EQ(turned.rotationCos, 0);
    ASSERT_EQ(turned.rotationSin, 1024);
    // The pixel and depth of the table's second row. Unturned, its texel lies (102, -51) from the
    // centre texel (384, 383); turned, it lies (51, 103) from it, a quarter turn to within one
    // texel of rounding.
    const GlobeTexel t = globeTexel(turned, shape, 60, -30, 75);
    EXPECT_EQ(std::make_pair(t.u, t.v), std::make_pair(435, 486));
    // The view centre is the middle of the front face: u = W/2, v = H/2 + h - 1.
    const GlobeTexel centre = globeTexel(turned, shape, 0, 0, 100);
    EXPECT_EQ(std::make_pair(centre.u, centre.v), std::make_pair(384, 383));
}

TEST(GlobeTexel, TexelsStayInTheImageWhenTheViewValuesDisagree) {
    // A globe factor of 1 belongs to a radius near 2^15; over a small disc
    // the directions are so short that the face division overshoots the face
    // by a texel.  The view from below the south pole at 45 degrees east reaches
    // column 768 of a 768-wide image.
    const GlobeTextureShape shape{768, 512, 8};
    graphics::GlobeViewValues view = frontView(1);
    // In these angle units 90 degrees are 0x20000000. The division truncates, so 90 * kDegree
    // falls 32 units short of a right angle.
    constexpr std::int32_t kDegree = 0x20000000 / 90;
    os::fixedSinCos(-90 * kDegree, view.centerLatitudeSin, view.centerLatitudeCos);
    // The view keeps the sine and cosine of the negated longitude, so 45 degrees east goes in as
    // -45.
    os::fixedSinCos(-45 * kDegree, view.centerLongitudeSin, view.centerLongitudeCos);
    const struct {
        std::int32_t dy;
        std::int32_t z;
        std::int32_t v;
    } cases[] = {{1, 0, 127}, {2, -1, 37}, {4, 1, 173}};
    for (const auto& c : cases) {
        const GlobeTexel t = globeTexel(view, shape, 0, c.dy, c.z);
        EXPECT_EQ(t.face, GlobeFace::Back);
        // 767 is the last column of the image, so u shows the clamp at work, while v differs from
        // case to case and stays inside unclamped.
        EXPECT_EQ(std::make_pair(t.u, t.v), std::make_pair(767, c.v)) << c.dy << " " << c.z;
    }
}

// An image passes when both sides fit the exponent taken from its height. For 12 x 8, 8 / 2 - 1 =
// 3 has two bits, so F = 4 and 3F x 2F matches. For 18 x 12, 5 has three bits, so F = 8 and the
// height would have to be 16. 3 x 2 gives F = 1, below the smallest face of 2.
TEST(GlobeTexel, ShapesOfTheCubeLayout) {
    const struct {
        std::int32_t width;
        std::int32_t height;
        bool acceptable;
        std::int32_t exponent;
    } cases[] = {
        {12, 8, true, 2}, {6, 4, true, 1},    {768, 512, true, 8}, {3072, 2048, true, 10},
        {3, 2, false, 0}, {13, 8, false, 2},  {12, 9, false, 2},   {18, 12, false, 3},
        {0, 0, false, 0}, {-12, 8, false, 2}, {12, -8, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GlobeTextureShape::acceptable(c.width, c.height), c.acceptable)
            << c.width << "x" << c.height;
        // The exponents listed for zero and negative heights are fillers and are not compared.
        if (c.height > 0) {
            EXPECT_EQ(GlobeTextureShape::faceExponentOf(c.height), c.exponent) << c.height;
        }
    }
}

// --- the disc ---

constexpr std::uint32_t kUntouched = 0x00000000;

// A texture whose every texel is its own position: 0xFF000000 | v << 12 | u.
graphics::Painter positionTexture(std::int32_t face) {
    // u and v have 12 bits each, so positions stay distinct for images up to 4096 texels a side;
    // texel (5, 3) holds 0xFF003005.
    graphics::Painter texture(graphics::Argb32, 3 * face, 2 * face);
    for (std::int32_t v = 0; v < 2 * face; ++v) {
        for (std::int32_t u = 0; u < 3 * face; ++u)
            *texture.target->pixel32(u, v) =
                0xFF000000u | static_cast<std::uint32_t>(v) << 12 | static_cast<std::uint32_t>(u);
    }
    return texture;
}

graphics::Painter blankTarget(std::int32_t width, std::int32_t height) {
    // Each texel of positionTexture has 0xFF in its top byte, so a pixel still holding kUntouched
    // cannot be mistaken for a painted one.
    graphics::Painter target(graphics::Argb32, width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) *target.target->pixel32(x, y) = kUntouched;
    }
    return target;
}

GlobeDrawParams paramsFor(const graphics::GlobeViewValues& view, const graphics::Painter& texture,
                          graphics::Painter& target) {
    // Holds pointers to the three arguments, which must outlive the draw. The shape comes from the
    // texture's real size, so a texture of the wrong layout yields a shape that is not acceptable.
    GlobeDrawParams p;
    p.view = &view;
    p.shape = GlobeTextureShape{texture.width(), texture.height(),
                                GlobeTextureShape::faceExponentOf(texture.height())};
    p.texture = &texture;
    p.target = &target;
    return p;
}

// Keeps the offsets from the anchor beside the depth because globeTexel takes these three and
// knows nothing of the anchor or of target pixels.
struct DiscPixel {
    std::int32_t dx;
    std::int32_t dy;
    std::int32_t depth;
};

// The whole disc of a radius, enumerated without limits: pixel -> offsets
// and depth.
std::map<std::pair<std::int32_t, std::int32_t>, DiscPixel> wholeDisc(std::int32_t radius,
                                                                     const os::Point& anchor) {
    std::map<std::pair<std::int32_t, std::int32_t>, DiscPixel> disc;
    for (const CircleSpan& row : spans(radius)) {
        const std::int32_t b = row.offset;
        for (const CircleSpan& column : spans(row.value)) {
            const std::int32_t a = column.offset;
            // Mirroring to -a - 1 rather than -a keeps the quadrants apart: a = 0, b = 0 gives the
            // four pixels (0, 0), (0, -1), (-1, 0) and (-1, -1) instead of one pixel four times.
            for (const auto& [dx, dy] :
                 {std::pair{a, b}, std::pair{a, -b - 1}, std::pair{-a - 1, b}, std::pair{-a - 1, -b - 1}}) {
                // emplace leaves an existing entry alone and returns false in second, which is how
                // a pixel reached twice is noticed.
                const bool fresh =
                    disc.emplace(std::pair{anchor.x + dx, anchor.y + dy}, DiscPixel{dx, dy, column.value})
                        .second;
                EXPECT_TRUE(fresh) << "pixel twice: " << dx << ", " << dy;
            }
        }
    }
    return disc;
}

// Every pixel of the target is the texel of its disc pixel, or untouched
// off the disc.
void expectDisc(const graphics::Painter& target, const graphics::GlobeViewValues& view,
                const GlobeTextureShape& shape, std::int32_t radius, const os::Point& anchor) {
    // The disc may hold pixels outside the target; they are never looked up, so clipping is
    // checked by what lands on the surface.
    const auto disc = wholeDisc(radius, anchor);
    std::uint32_t wrong = 0;
    for (std::int32_t y = 0; y < target.height(); ++y) {
        for (std::int32_t x = 0; x < target.width(); ++x) {
            const std::uint32_t got = reinterpret_cast<const std::uint32_t*>(target.target->row(y))[x];
            std::uint32_t want = kUntouched;
            const auto it = disc.find({x, y});
            if (it != disc.end()) {
                const GlobeTexel t = globeTexel(view, shape, it->second.dx, it->second.dy, it->second.depth);
                want = 0xFF000000u | static_cast<std::uint32_t>(t.v) << 12 | static_cast<std::uint32_t>(t.u);
            }
            // wrong is raised only for a mismatch, as the left side is tested first. The first
            // five are reported one by one, the rest only counted.
            if (got != want && wrong++ < 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") anchor (" << anchor.x << ", " << anchor.y
                              << "): 0x" << std::hex << got << ", expected 0x" << want;
            }
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(GlobeDisc, RadiusZeroDrawsNothingAndRadiusOneTwelvePixels) {
    const graphics::Painter texture = positionTexture(8);
    // R = 1 at k = 2^15: the sphere's radius of 2^15 in the projection's units.
    const graphics::GlobeViewValues view = frontView(1 << 15);
    const os::Point anchor{10, 10};

    graphics::Painter target = blankTarget(20, 20);
    drawGlobeTexture(paramsFor(view, texture, target), 0, anchor);
    expectDisc(target, view, paramsFor(view, texture, target).shape, 0, anchor);
    // Radius 0 has one row, (0, -1), and the walk of radius -1 gives no columns, hence no pixels.
    // The target is still blank and serves for radius 1 as well.
    EXPECT_TRUE(wholeDisc(0, anchor).empty());

    drawGlobeTexture(paramsFor(view, texture, target), 1, anchor);
    const auto disc = wholeDisc(1, anchor);
    // Rows ay and ay - 1 at columns ax - 2 ... ax + 1, depth 1 inside and 0
    // outside; rows ay + 1 and ay - 2 at ax - 1 and ax, depth -1.
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> expected;
    for (std::int32_t y : {10, 9}) {
        expected[{8, y}] = 0;
        expected[{9, y}] = 1;
        expected[{10, y}] = 1;
        expected[{11, y}] = 0;
    }
    for (std::int32_t y : {11, 8}) {
        expected[{9, y}] = -1;
        expected[{10, y}] = -1;
    }
    // Row 0 has half-width 1, so two columns mirrored four ways make 8 pixels; row 1 has
    // half-width 0, so one column makes 4. With the size fixed at 12, expected.at, which throws
    // for an unknown pixel, proves the two sets equal.
    ASSERT_EQ(disc.size(), 12u);
    for (const auto& [pixel, d] : disc)
        EXPECT_EQ(d.depth, expected.at(pixel)) << pixel.first << ", " << pixel.second;
    expectDisc(target, view, paramsFor(view, texture, target).shape, 1, anchor);
}

TEST(GlobeDisc, AnchorsNearCornersAndOffTheSurfaceDrawEveryPixelOnIt) {
    const graphics::Painter texture = positionTexture(16);
    graphics::GlobeViewValues view = frontView(546);
    view.setRotation(30);
    // 40 degrees north, 30 degrees east (sines of the negated longitude).
    view.centerLatitudeSin = 21063;
    // These sines and cosines are scaled by 2^15, unlike the rotation's 1024: 25102 / 32768 is
    // about 0.766, the cosine of 40 degrees, and -16384 / 32768 is -0.5, the sine of -30.
    view.centerLatitudeCos = 25102;
    view.centerLongitudeSin = -16384;
    view.centerLongitudeCos = 28378;
    const os::Point anchors[] = {{48, 32}, {0, 0},    {95, 63},  {1, 62},
                                 {94, 1},  {-10, 30}, {100, -5}, {-70, 20}};
    for (const os::Point& anchor : anchors) {
        // A new target for each anchor, as the discs overlap. Around (-70, 20) the disc ends at
        // column -10, so there the whole surface must stay blank.
        graphics::Painter target = blankTarget(96, 64);
        const GlobeDrawParams params = paramsFor(view, texture, target);
        drawGlobeTexture(params, 60, anchor);
        expectDisc(target, view, params.shape, 60, anchor);
    }
}

TEST(GlobeDisc, NothingIsDrawnWithoutAGlobeFactorOrTheCubeLayout) {
    const graphics::Painter texture = positionTexture(8);
    graphics::Painter target = blankTarget(40, 40);
    const graphics::GlobeViewValues flat = frontView(0);
    drawGlobeTexture(paramsFor(flat, texture, target), 15, os::Point{20, 20});

    // A texture one column wider than the layout.
    const graphics::GlobeViewValues view = frontView(2000);
    // Height 16 gives F = 8 and asks for a width of 24, so 25 is refused.
    graphics::Painter wide(graphics::Argb32, 25, 16);
    drawGlobeTexture(paramsFor(view, wide, target), 15, os::Point{20, 20});
    // A direct-colour texture of another pixel format than the target's.
    graphics::Painter narrow(graphics::Rgb565, 24, 16);
    drawGlobeTexture(paramsFor(view, narrow, target), 15, os::Point{20, 20});
    // Radius 0 stands for an empty disc, so this one check demands that none of the three draws
    // wrote a pixel.
    expectDisc(target, view, paramsFor(view, texture, target).shape, 0, os::Point{20, 20});
}

TEST(GlobeDisc, PaletteTexturesCopyIndicesOrEntries) {
    // 12 x 8 indices: index = u + 12 v, palette entry i = 0xFF000000 | i.
    graphics::Painter texture(graphics::Argb32, 12, 8);
    std::uint32_t palette[256];
    // Entry i repeats i in its three low bytes: 37 gives 0xFF252525. An index copied raw thus
    // differs from its looked-up colour.
    for (std::uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | (i * 0x010101u);
    texture.target->setPalette(palette);
    for (std::int32_t v = 0; v < 8; ++v) {
        for (std::int32_t u = 0; u < 12; ++u)
            texture.target->row(v)[u] = static_cast<std::uint8_t>(u + 12 * v);
    }
    const graphics::GlobeViewValues view = frontView(2000);
    const GlobeTextureShape shape{12, 8, 2};

    graphics::Painter direct = blankTarget(30, 30);
    drawGlobeTexture(paramsFor(view, texture, direct), 10, os::Point{15, 15});
    graphics::Painter indexed(graphics::Argb32, 30, 30);
    indexed.target->setPalette(palette);
    for (std::int32_t y = 0; y < 30; ++y) {
        // The texture's indices run from 0 to 11 + 12 * 7 = 95, so 255 marks a pixel the draw left
        // alone.
        for (std::int32_t x = 0; x < 30; ++x) indexed.target->row(y)[x] = 255;
    }
    drawGlobeTexture(paramsFor(view, texture, indexed), 10, os::Point{15, 15});

    const auto disc = wholeDisc(10, os::Point{15, 15});
    for (const auto& [pixel, d] : disc) {
        const GlobeTexel t = globeTexel(view, shape, d.dx, d.dy, d.depth);
        const std::uint32_t index = static_cast<std::uint32_t>(t.u + 12 * t.v);
        // Both targets are checked against the same texel: a palette target receives the index
        // itself, a direct-colour one the palette entry behind it. Texel (1, 3) is 37 in the first
        // and 0xFF252525 in the second.
        EXPECT_EQ(indexed.target->row(pixel.second)[pixel.first], index);
        EXPECT_EQ(*direct.target->pixel32(pixel.first, pixel.second), palette[index]);
    }
    EXPECT_EQ(indexed.target->row(0)[0], 255);
}

TEST(GlobeDisc, SixteenBitFramesGetTwoBytesATexel) {
    // 12 x 8: texel (u, v) holds 0x100 v + u as a 16-bit pixel or, through a
    // palette of 16-bit entries, as index u + 12 v.
    graphics::Painter direct(graphics::Rgb565, 12, 8);
    graphics::Painter indexed(graphics::Rgb565, 12, 8);
    std::uint32_t palette[256];
    // Texel (1, 3) is expected as 0xA025 through the palette and as 0x301 from the direct texture,
    // so the two sources cannot be confused.
    for (std::uint32_t i = 0; i < 256; ++i) palette[i] = 0xA000u + i;
    indexed.target->setPalette(palette);
    for (std::int32_t v = 0; v < 8; ++v) {
        for (std::int32_t u = 0; u < 12; ++u) {
            *direct.target->pixel16(u, v) = static_cast<std::uint16_t>(0x100 * v + u);
            indexed.target->row(v)[u] = static_cast<std::uint8_t>(u + 12 * v);
        }
    }
    const graphics::GlobeViewValues view = frontView(2000);
    const GlobeTextureShape shape{12, 8, 2};
    const auto disc = wholeDisc(10, os::Point{15, 15});
    for (const graphics::Painter* texture : {&direct, &indexed}) {
        graphics::Painter target(graphics::Rgb565, 30, 30);
        target.fillRect(os::Rect(0, 0, 30, 30), 0);
        drawGlobeTexture(paramsFor(view, *texture, target), 10, os::Point{15, 15});
        std::uint32_t drawn = 0;
        for (std::int32_t y = 0; y < 30; ++y) {
            for (std::int32_t x = 0; x < 30; ++x) {
                const std::uint16_t got = *target.target->pixel16(x, y);
                const auto it = disc.find({x, y});
                if (it == disc.end()) {
                    EXPECT_EQ(got, 0) << x << ", " << y;
                    continue;
                }
                ++drawn;
                const GlobeTexel t = globeTexel(view, shape, it->second.dx, it->second.dy, it->second.depth);
                const std::uint32_t want = texture == &direct
                                               ? 0x100u * t.v + t.u
                                               : 0xA000u + static_cast<std::uint32_t>(t.u + 12 * t.v);
                EXPECT_EQ(got, want) << x << ", " << y;
            }
        }
        // The disc covers rows and columns 4 to 25 and fits the 30 x 30 target whole, so the count
        // shows that no disc pixel escaped the comparison.
        EXPECT_EQ(drawn, disc.size());
    }
}

}  // namespace
}  // namespace map
