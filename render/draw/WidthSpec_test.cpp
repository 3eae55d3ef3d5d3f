#include "render/draw/WidthSpec.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"

namespace render {
namespace {

// The skin's scale byte 1 picks the first value; any other byte the second.
static_assert(pickForScale(1, 3, 4) == 3);
static_assert(pickForScale(2, 3, 4) == 4);
static_assert(pickForScale(0, 3, 4) == 4);

// The calibrated view turns 1 metre into 2 pixels; the same place seen from
// far out turns a few metres into the least width, one pixel.
MapViewport farView() {
    MapViewport view = testing::calibratedView();
    const testing::FixedUnits metric;
    view.setScale(testing::kScreen, metric, nullptr, 3000.0f);
    return view;
}

TEST(WidthSpec, EachModeConvertsItsOwnWay) {
    const MapViewport near = testing::calibratedView();
    const MapViewport far = farView();
    struct Case {
        WidthSpec width;
        std::int32_t nearPixels, farPixels;
    };
    const Case cases[] = {
        {{7, 9, 1}, 7, 7},    // fixed pixels, whatever the scale
        {{0, 9, 1}, 0, 0},    // a fixed width of 0 stays 0
        {{7, 20, 2}, 40, 1},  // the length alone, at least one pixel
        {{7, 0, 2}, 1, 1},    // no length: one pixel
        {{2, 3, 3}, 6, 2},    // the converted length when larger, else the pixels
        {{6, 3, 3}, 6, 6},    // equal: the pixels
        {{0, 0, 3}, 1, 1},    // the least converted length beats 0 pixels
        {{7, 9, 0}, 1, 1},    // modes outside 1 to 3: one pixel
        {{7, 9, 4}, 1, 1},   {{7, 9, 255}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << int(c.width.pixels) << "," << int(c.width.length) << "," << int(c.width.mode));
        EXPECT_EQ(WidthSpec::toPixels(near, c.width), c.nearPixels);
        EXPECT_EQ(WidthSpec::toPixels(far, c.width), c.farPixels);
    }
}

}  // namespace
}  // namespace render
