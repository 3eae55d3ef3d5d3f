// The producers of skin files and plain generated shapes, reached through the
// dispatch by kind: named images from a served skin, rounded boxes, gradient
// boxes and fades.  Every picture is saved to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/testing/RefusingHeap.h"
#include "graphics/imagecache/ImageProducerKinds.h"
#include "graphics/imagecache/ImageProducers.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/PngWriter.h"
#include "graphics/testing/SkinFileServer.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {
namespace {

using testing::nativeAt;

// The cache side of the contract: no other images, an empty picture list.
class NoImages : public BitmapSource {
public:
    os::RefPtr<Bitmap> getBitmap(const ImageSpec& descriptor) override {
        asked.push_back(descriptor);
        return nullptr;
    }
    PictureList& pictures() override { return pictures_; }
    std::vector<ImageSpec> asked;

private:
    PictureList pictures_;
};

os::RefPtr<Bitmap> produce(const ImageSpec& descriptor, SkinProvider* skin = nullptr) {
    ImageProducers producers;
    NoImages cache;
    return producers.make(descriptor, cache, skin);
}

// A colour channel by channel within the amplitude of the dithered fills.
bool near(Color a, Color b, int amplitude = 4) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(d) > amplitude) return false;
    }
    return true;
}

TEST(ImageProducers, KindsWithoutAProducerHereGiveNothing) {
    const ImageSpec none;
    EXPECT_FALSE(produce(none));
    ImageSpec animation = ImageSpec::animationFrame(ImageSpec::noImage(), 0);
    ASSERT_EQ(animation.kind, 10);
    EXPECT_FALSE(produce(animation));
    for (const std::int32_t kind : {-1, 13, 1000}) {
        ImageSpec odd = ImageSpec::roundedBox(Point{4, 4}, 0xFF0000FF, 0, 0, 0, 1, 0, 0, 0);
        odd.kind = kind;
        EXPECT_FALSE(produce(odd)) << kind;
    }
}

// --- Kind 1 ---------------------------------------------------------------------

std::vector<std::uint8_t> checkerPng() {
    testing::PngPicture picture;
    picture.width = 3;
    picture.height = 2;
    picture.colorType = 6;
    picture.rows = {{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255},
                    {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 255}};
    return testing::writePng(picture);
}

TEST(NamedImageProducer, DecodesTheSkinFileOfTheId) {
    testing::SkinFileServer skin;
    skin.put(7, checkerPng());
    ImageSpec named;
    named.initNamedById(7, 1, 1, nullptr);
    const os::RefPtr<Bitmap> bitmap = produce(named, &skin);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->refCount, 1);
    ASSERT_EQ(bitmap->width(), 3);
    ASSERT_EQ(bitmap->height(), 2);
    EXPECT_EQ(nativeAt(*bitmap, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(nativeAt(*bitmap, 1, 0), 0xFF00FF00u);
    EXPECT_EQ(nativeAt(*bitmap, 2, 0), 0xFFFF0000u);
    EXPECT_EQ(nativeAt(*bitmap, 0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(nativeAt(*bitmap, 2, 1), 0xFF00FFFFu);
    EXPECT_EQ(skin.opens, 1);
    testing::saveForLooking(*bitmap, "producer_named_png");
}

// Whatever keeps the picture from the package, a transparent 1x1 bitmap stands
// in for it (and the stream opened for it is not leaked).
TEST(NamedImageProducer, MissingOrDamagedFilesGiveOnePixel) {
    testing::SkinFileServer skin;
    skin.put(3, std::string("not a picture at all"));
    std::vector<std::uint8_t> cut = checkerPng();
    cut.resize(cut.size() / 2);
    skin.put(4, cut);
    skin.put(5,
             std::string("BM\x40\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\xff\xff", 20));
    skin.put(6, std::string("\xff\xd8\xff\xc0\x00\x11\x08\x00\x10", 9));
    struct Case {
        const char* what;
        std::int32_t id;
        SkinProvider* provider;
    } cases[] = {{"no provider", 7, nullptr}, {"no file", 9, &skin},           {"no picture", 3, &skin},
                 {"cut short", 4, &skin},     {"bitmap header cut", 5, &skin}, {"jpeg cut", 6, &skin}};
    for (const Case& c : cases) {
        ImageSpec named;
        named.initNamedById(c.id, 1, 1, nullptr);
        const os::RefPtr<Bitmap> bitmap = produce(named, c.provider);
        ASSERT_TRUE(bitmap) << c.what;
        EXPECT_EQ(bitmap->width(), 1) << c.what;
        EXPECT_EQ(bitmap->height(), 1) << c.what;
        EXPECT_EQ(nativeAt(*bitmap, 0, 0), 0u) << c.what;
    }
}

// --- Kind 2 ---------------------------------------------------------------------

constexpr Color kFill = 0xFF40A040u;
constexpr Color kOutside = 0xFF202020u;
constexpr Color kBorder = 0xFF0000C0u;
constexpr Color kEdge = 0xFFE0E0E0u;

TEST(RoundedBoxProducer, AutomaticRadiusIsAThirdOfTheShorterSideUpTo18) {
    const struct {
        std::int32_t w, h, radius;
    } cases[] = {{100, 40, 13}, {100, 100, 18}, {40, 100, 13}, {10, 10, 3}, {2, 50, 0}, {55, 60, 18}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundedBoxProducer::automaticRadius(c.w, c.h), c.radius) << c.w << "x" << c.h;

    // In the picture: row 0 is outside up to the radius and filled from it on.
    for (const auto& c : {cases[0], cases[1]}) {
        const ImageSpec d = ImageSpec::roundedBox(Point{c.w, c.h}, kFill, kOutside, 0, 0, -1, 15, 0, 0);
        const os::RefPtr<Bitmap> box = produce(d);
        ASSERT_TRUE(box);
        EXPECT_EQ(nativeAt(*box, c.radius - 1, 0), kOutside) << c.w << "x" << c.h;
        EXPECT_EQ(nativeAt(*box, c.radius, 0), kFill) << c.w << "x" << c.h;
        EXPECT_EQ(nativeAt(*box, c.w - 1 - c.radius, c.h - 1), kFill) << c.w << "x" << c.h;
        EXPECT_EQ(nativeAt(*box, c.w - c.radius, c.h - 1), kOutside) << c.w << "x" << c.h;
        testing::saveForLooking(*box,
                                "producer_rounded_box_" + std::to_string(c.w) + "x" + std::to_string(c.h));
    }
}

// The corner mask decides which corners are cut: none with 0 (the box is all
// fill), all with 15 (and an outside colour of 0 leaves them transparent), and
// each corner by its own bit.
TEST(RoundedBoxProducer, CornerMaskCutsItsCorners) {
    const os::RefPtr<Bitmap> square =
        produce(ImageSpec::roundedBox(Point{30, 20}, kFill, kOutside, 0, 0, 6, 0, 0, 0));
    ASSERT_TRUE(square);
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 30; ++x) ASSERT_EQ(nativeAt(*square, x, y), kFill) << x << "," << y;

    const os::RefPtr<Bitmap> round =
        produce(ImageSpec::roundedBox(Point{30, 20}, kFill, 0, 0, 0, 6, 15, 0, 0));
    ASSERT_TRUE(round);
    const Point corners[4] = {{0, 0}, {29, 0}, {29, 19}, {0, 19}};
    for (const Point& c : corners) EXPECT_EQ(nativeAt(*round, c.x, c.y), 0u) << c.x << "," << c.y;
    EXPECT_EQ(nativeAt(*round, 15, 10), kFill);
    testing::saveForLooking(*round, "producer_rounded_box_mask15");

    // Bit 1 top-left, 2 top-right, 4 bottom-right, 8 bottom-left.
    for (std::uint8_t bit = 0; bit < 4; ++bit) {
        const std::uint8_t mask = static_cast<std::uint8_t>(1u << bit);
        const os::RefPtr<Bitmap> one =
            produce(ImageSpec::roundedBox(Point{30, 20}, kFill, kOutside, 0, 0, 6, mask, 0, 0));
        ASSERT_TRUE(one);
        for (std::uint8_t k = 0; k < 4; ++k)
            EXPECT_EQ(nativeAt(*one, corners[k].x, corners[k].y), k == bit ? kOutside : kFill)
                << "mask " << int(mask) << " corner " << int(k);
    }
}

// The four corners are one curve mirrored: the picture is symmetric both ways.
// Its border is one closed ring without gaps, and its rows run from the
// outside colour through one border run into the fill.
TEST(RoundedBoxProducer, BorderFollowsTheCurveWithoutGaps) {
    for (const std::int32_t radius : {0, 1, 4, 9}) {
        const std::int32_t w = 40, h = 26;
        const os::RefPtr<Bitmap> box =
            produce(ImageSpec::roundedBox(Point{w, h}, kFill, kOutside, kBorder, 1, radius, 15, 0, 0));
        ASSERT_TRUE(box);
        std::set<std::pair<std::int32_t, std::int32_t>> ring;
        for (std::int32_t y = 0; y < h; ++y) {
            for (std::int32_t x = 0; x < w; ++x) {
                const std::uint32_t v = nativeAt(*box, x, y);
                ASSERT_EQ(v, nativeAt(*box, w - 1 - x, y)) << radius << ": " << x << "," << y;
                ASSERT_EQ(v, nativeAt(*box, x, h - 1 - y)) << radius << ": " << x << "," << y;
                ASSERT_TRUE(v == kFill || v == kOutside || v == kBorder) << std::hex << v;
                if (v == kBorder) ring.insert({x, y});
            }
            // From the left: outside, then border, then fill.
            std::int32_t x = 0;
            while (x < w && nativeAt(*box, x, y) == kOutside) ++x;
            ASSERT_LT(x, w);
            EXPECT_EQ(nativeAt(*box, x, y), kBorder) << radius << ": row " << y;
            while (x < w / 2 && nativeAt(*box, x, y) == kBorder) ++x;
            for (; x < w / 2; ++x) EXPECT_EQ(nativeAt(*box, x, y), y == 0 || y == h - 1 ? kBorder : kFill);
        }
        // One 8-connected ring.
        std::set<std::pair<std::int32_t, std::int32_t>> reached{*ring.begin()};
        std::vector<std::pair<std::int32_t, std::int32_t>> todo{*ring.begin()};
        while (!todo.empty()) {
            const auto [x, y] = todo.back();
            todo.pop_back();
            for (std::int32_t dy = -1; dy <= 1; ++dy)
                for (std::int32_t dx = -1; dx <= 1; ++dx)
                    if (ring.count({x + dx, y + dy}) && reached.insert({x + dx, y + dy}).second)
                        todo.push_back({x + dx, y + dy});
        }
        EXPECT_EQ(reached.size(), ring.size()) << radius;
        testing::saveForLooking(*box, "producer_rounded_box_border_r" + std::to_string(radius));
    }
}

TEST(RoundedBoxProducer, EdgeFlagsKeepTheirRowsAndColumnsForEdgeLines) {
    testing::ScopedSkin skin;
    skin.skin().setScaleValue(1);
    // Edge flag 1: row 0 holds the edge line between the corners, the fill starts at row 1.
    const os::RefPtr<Bitmap> top =
        produce(ImageSpec::roundedBox(Point{20, 10}, kFill, 0, 0, 0, 2, 0, kEdge, 1));
    ASSERT_TRUE(top);
    for (std::int32_t x = 0; x < 20; ++x)
        EXPECT_EQ(nativeAt(*top, x, 0), x >= 2 && x <= 17 ? kEdge : 0u) << x;
    for (std::int32_t y = 1; y < 10; ++y)
        for (std::int32_t x = 0; x < 20; ++x) EXPECT_EQ(nativeAt(*top, x, y), kFill) << x << "," << y;

    // All four: the box shrinks by one on every side, lines run along each side and
    // round every corner outside the curve, and the picture stays symmetric.
    const std::int32_t w = 36, h = 24;
    const os::RefPtr<Bitmap> all =
        produce(ImageSpec::roundedBox(Point{w, h}, kFill, 0, kBorder, 1, 7, 15, kEdge, 15));
    ASSERT_TRUE(all);
    std::int32_t edges = 0;
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint32_t v = nativeAt(*all, x, y);
            ASSERT_EQ(v, nativeAt(*all, w - 1 - x, h - 1 - y)) << x << "," << y;
            if (v == kEdge) ++edges;
            // Along a line the edge pixel lies just outside the border.
            if (v == kBorder) {
                const bool nearEdge =
                    nativeAt(*all, std::max(x - 1, 0), y) == kEdge ||
                    nativeAt(*all, x, std::max(y - 1, 0)) == kEdge ||
                    nativeAt(*all, std::max(x - 1, 0), std::max(y - 1, 0)) == kEdge ||
                    nativeAt(*all, std::min(x + 1, w - 1), y) == kEdge ||
                    nativeAt(*all, x, std::min(y + 1, h - 1)) == kEdge ||
                    nativeAt(*all, std::min(x + 1, w - 1), std::min(y + 1, h - 1)) == kEdge ||
                    nativeAt(*all, std::max(x - 1, 0), std::min(y + 1, h - 1)) == kEdge ||
                    nativeAt(*all, std::min(x + 1, w - 1), std::max(y - 1, 0)) == kEdge;
                EXPECT_TRUE(nearEdge) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(nativeAt(*all, 18, 0), kEdge);
    EXPECT_EQ(nativeAt(*all, 18, 1), kBorder);
    EXPECT_EQ(nativeAt(*all, 0, 12), kEdge);
    EXPECT_EQ(nativeAt(*all, 1, 12), kBorder);
    EXPECT_GT(edges, 2 * (w - 2 * 7) + 2 * (h - 2 * 10));
    testing::saveForLooking(*all, "producer_rounded_box_edges");
}

// --- Kind 3 ---------------------------------------------------------------------

constexpr Color kA = 0xFF2040E0u;
constexpr Color kB = 0xFFE0C020u;

TEST(GradientBoxProducer, OneThirdSolidThenTheGradient) {
    // Upright: rows 0 .. h/3 - 1 (31 / 3 = 10) solid, then A to B downward.
    const os::RefPtr<Bitmap> v = produce(ImageSpec::gradientBox(Point{12, 31}, kA, kB, 0, 0, 1, 0));
    ASSERT_TRUE(v);
    for (std::int32_t y = 0; y < 31; ++y) {
        for (std::int32_t x = 1; x < 12; ++x) ASSERT_EQ(nativeAt(*v, x, y), nativeAt(*v, 0, y));
        if (y <= 10) {
            EXPECT_EQ(nativeAt(*v, 0, y), kA) << y;
        } else {
            EXPECT_NE(nativeAt(*v, 0, y), nativeAt(*v, 0, y - 1)) << y;
        }
    }
    EXPECT_TRUE(near(nativeAt(*v, 0, 30), kB, 12));
    testing::saveForLooking(*v, "producer_gradient_box_vertical");

    // Across: the same ramp turned; with a border the frame is drawn over it.
    const os::RefPtr<Bitmap> hz = produce(ImageSpec::gradientBox(Point{31, 12}, kA, kB, 0, 0, 0, 0));
    ASSERT_TRUE(hz);
    for (std::int32_t x = 0; x < 31; ++x) EXPECT_EQ(nativeAt(*hz, x, 5), nativeAt(*v, 5, x)) << x;
    const os::RefPtr<Bitmap> framed =
        produce(ImageSpec::gradientBox(Point{31, 12}, kA, kB, kOutside, 1, 0, 0));
    ASSERT_TRUE(framed);
    for (std::int32_t y = 0; y < 12; ++y) {
        for (std::int32_t x = 0; x < 31; ++x) {
            const bool rim = x == 0 || y == 0 || x == 30 || y == 11;
            EXPECT_EQ(nativeAt(*framed, x, y), rim ? kOutside : nativeAt(*hz, x, y)) << x << "," << y;
        }
    }
    testing::saveForLooking(*framed, "producer_gradient_box_framed");
}

TEST(GradientBoxProducer, DitherJittersWithinFourSteps) {
    const os::RefPtr<Bitmap> plain = produce(ImageSpec::gradientBox(Point{40, 30}, kA, kB, 0, 0, 1, 0));
    const os::RefPtr<Bitmap> dithered = produce(ImageSpec::gradientBox(Point{40, 30}, kA, kB, 0, 0, 1, 1));
    ASSERT_TRUE(plain);
    ASSERT_TRUE(dithered);
    std::int32_t differing = 0;
    for (std::int32_t y = 0; y < 30; ++y) {
        for (std::int32_t x = 0; x < 40; ++x) {
            const std::uint32_t a = nativeAt(*plain, x, y), b = nativeAt(*dithered, x, y);
            EXPECT_TRUE(near(a, b)) << x << "," << y;
            EXPECT_EQ(a >> 24, b >> 24);
            if (a != b) ++differing;
        }
    }
    EXPECT_GT(differing, 40 * 20 / 2);
    testing::saveForLooking(*dithered, "producer_gradient_box_dithered");
}

// --- Kind 7 ---------------------------------------------------------------------

TEST(FadeGradientProducer, SolidThreeFifthsThenTheFade) {
    // Across: columns up to 3w/5 stay A (give or take the dither), the right edge nears B.
    const std::int32_t w = 50, h = 20;
    const os::RefPtr<Bitmap> across = produce(ImageSpec::fadeGradient(Point{w, h}, kA, kB));
    ASSERT_TRUE(across);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x <= 30; ++x)
            EXPECT_TRUE(near(nativeAt(*across, x, y), kA)) << x << "," << y;
        EXPECT_TRUE(near(nativeAt(*across, w - 1, y), kB, 30)) << y;
        EXPECT_FALSE(near(nativeAt(*across, 40, y), kA, 40)) << y;
    }
    testing::saveForLooking(*across, "producer_fade_across");

    // Upright: from the middle row upward; the lower half stays A.
    const os::RefPtr<Bitmap> upright = produce(ImageSpec::fadeGradient(Point{h, w}, kA, kB));
    ASSERT_TRUE(upright);
    for (std::int32_t x = 0; x < h; ++x) {
        for (std::int32_t y = w / 2; y < w; ++y)
            EXPECT_TRUE(near(nativeAt(*upright, x, y), kA)) << x << "," << y;
        EXPECT_TRUE(near(nativeAt(*upright, x, 0), kB)) << x;
        EXPECT_FALSE(near(nativeAt(*upright, x, 12), kA, 40)) << x;
    }
    testing::saveForLooking(*upright, "producer_fade_upright");
}

TEST(FadeGradientProducer, EqualColoursGiveAPlainFill) {
    const os::RefPtr<Bitmap> plain = produce(ImageSpec::fadeGradient(Point{17, 9}, kA, kA));
    ASSERT_TRUE(plain);
    for (std::int32_t y = 0; y < 9; ++y)
        for (std::int32_t x = 0; x < 17; ++x) EXPECT_EQ(nativeAt(*plain, x, y), kA) << x << "," << y;
}

// --- Sizes and memory -------------------------------------------------------------

TEST(ImageProducers, EmptyNegativeAndRefusedSizes) {
    // No area: a picture of nothing; a negative side: no picture.
    const os::RefPtr<Bitmap> flat = produce(ImageSpec::fadeGradient(Point{0, 9}, kA, kB));
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->width(), 0);
    EXPECT_FALSE(produce(ImageSpec::roundedBox(Point{-3, 9}, kFill, 0, 0, 0, -1, 15, 0, 0)));
    EXPECT_FALSE(produce(ImageSpec::gradientBox(Point{9, -3}, kA, kB, 0, 0, 1, 0)));

    // A heap that refuses the pixels, or a size no heap serves: no bitmap.
    EXPECT_FALSE(produce(ImageSpec::fadeGradient(Point{1 << 30, 1 << 30}, kA, kB)));
    os::testing::RefusingHeap heap;
    heap.refuseAbove(1 << 16);
    EXPECT_FALSE(produce(ImageSpec::fadeGradient(Point{400, 400}, kA, kB)));
    EXPECT_FALSE(produce(ImageSpec::roundedBox(Point{400, 400}, kFill, 0, 0, 0, -1, 15, 0, 0)));
    EXPECT_FALSE(produce(ImageSpec::gradientBox(Point{400, 400}, kA, kB, 0, 0, 1, 0)));
    EXPECT_TRUE(produce(ImageSpec::fadeGradient(Point{40, 40}, kA, kB)));
}

}  // namespace
}  // namespace graphics
