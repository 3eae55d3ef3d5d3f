/*
 * Checks the rectangle overlap, the current item of a pointer list and the counting of shared
 * painters. Each is tried at its edges: rectangles that only touch, rows outside the list, and the
 * release of an empty holder.
 */
#include "screens/gauges/GaugePainting.h"

#include <gtest/gtest.h>

#include "base/testing/Printers.h"
#include "graphics/raster/core/BitmapCounting.h"
#include "graphics/raster/core/Painter.h"

namespace screens {
namespace {

using graphics::Rect;

TEST(GaugePaintingTest, IntersectWritesTheOverlapAndTellsWhetherPixelsAreShared) {
    const struct Case {
        Rect a, b;
        Rect out;
        bool overlaps;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, true},
        {{5, 5, 20, 20}, {0, 0, 10, 10}, {5, 5, 10, 10}, true},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, true},
        // Touching along an edge: zero width, no shared pixel.
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, false},
        {{0, 0, 10, 10}, {0, 10, 10, 20}, {0, 10, 10, 10}, false},
        // Apart: the output is inverted.
        {{0, 0, 10, 10}, {30, 40, 50, 60}, {30, 40, 10, 10}, false},
    };
    for (const Case& c : cases) {
        // Starts with values that no case expects, so an output left unwritten for rectangles that
        // do not overlap would fail.
        Rect out(-1, -1, -1, -1);
        EXPECT_EQ(intersect(out, c.a, c.b), c.overlaps);
        EXPECT_EQ(out, c.out);
        // The output may be either input.
        Rect a = c.a;
        // With the output aliasing an input, writing it before both inputs were read would spoil
        // the result.
        EXPECT_EQ(intersect(a, a, c.b), c.overlaps);
        EXPECT_EQ(a, c.out);
        Rect b = c.b;
        EXPECT_EQ(intersect(b, c.a, b), c.overlaps);
        EXPECT_EQ(b, c.out);
    }
}

// The smallest concrete adapter; nothing is painted, so drawContent stays empty.
class NumberList final : public PtrListAdapter<int> {
public:
    NumberList() : PtrListAdapter<int>(false) {}
    void drawContent(graphics::Canvas*, graphics::Rect&, bool) override {}
};

TEST(GaugePaintingTest, TheCurrentItemIsNullWithoutARowOrPastTheEnd) {
    int first = 1, second = 2;
    NumberList list;
    list.items() = {&first, &second};
    EXPECT_EQ(list.count(), 2);
    const struct Case {
        std::int32_t row;
        int* item;
    } cases[] = {{-1, nullptr}, {0, &first}, {1, &second}, {2, nullptr}, {-2, nullptr}};
    // currentItem compares the row as unsigned: -1 turns into 4294967295 and fails the same test
    // as a row past the end.
    for (const Case& c : cases) {
        list.setCurrent(c.row);
        EXPECT_EQ(list.currentItem(), c.item) << c.row;
    }
    list.items().clear();
    list.setCurrent(0);
    EXPECT_EQ(list.currentItem(), nullptr);
}

TEST(GaugePaintingTest, ASharedPainterLivesUntilItsLastHolderLetsGo) {
    // The raw pointer is kept to read the count and must not be followed after the last release,
    // which is why the final check looks at the holder instead.
    auto* bitmap = new graphics::Bitmap(4, 4);
    os::RefPtr<graphics::Painter> first = os::RefPtr<graphics::Painter>::adopt(bitmap);
    os::RefPtr<graphics::Painter> second(first);
    EXPECT_EQ(bitmap->refCount, 2);
    second.release();
    EXPECT_EQ(second.get(), nullptr);
    EXPECT_EQ(bitmap->refCount, 1);
    EXPECT_EQ(first.get(), bitmap);
    // An empty holder lets go of nothing.
    second.release();
    EXPECT_EQ(bitmap->refCount, 1);
    // The last release destroys it (the sanitizer would report a leak otherwise).
    first.release();
    EXPECT_EQ(first.get(), nullptr);
}

}  // namespace
}  // namespace screens
