// The content rectangle inside a frame: margins by state, stretching and fixed sides.
#include <gtest/gtest.h>

#include "graphics/imagecache/ImageServices.h"

namespace graphics {
namespace {

// The four margins all differ, as do those of the two states, so a swapped side or a wrong state
// index changes a result. State n reads index n - 1 of the state arrays.
TEST(FrameInnerRect, MarginsByStateAndStretch) {
    Picture base;
    base.left = 2, base.top = 3, base.right = 4, base.bottom = 5;
    base.naturalWidth = 20, base.naturalHeight = 10;
    base.stateLead[0] = 7, base.stateTrail[0] = 1;
    base.stateLead[1] = 6, base.stateTrail[1] = 9;
    struct Case {
        const char* what;
        std::uint32_t stretch;
        std::int32_t mode, state;
        Rect rect, inner;
    };
    // In the second case x starts at 0 + 2 and ends at min(50, 2 - (2 + 4) + 20) = 16. In the
    // third, 15 is not above the natural width 20, so the end is min(15, 16) = 15 despite the
    // stretch bit.
    const Case cases[] = {
        {"stretching sides give up both margins", 3, 1, 0, {0, 0, 50, 30}, {2, 3, 46, 25}},
        {"fixed sides end where the image's content ends", 0, 1, 0, {0, 0, 50, 30}, {2, 3, 16, 5}},
        {"a stretching side narrower than the image is fixed", 3, 1, 0, {0, 0, 15, 8}, {2, 3, 15, 5}},
        {"side by side states vary the horizontal margins", 3, 2, 1, {0, 0, 50, 30}, {7, 3, 49, 25}},
        {"stacked states vary the vertical margins", 3, 3, 2, {0, 0, 50, 30}, {2, 6, 46, 21}},
        {"a state the mode does not vary keeps state 0's", 3, 1, 1, {10, 10, 60, 40}, {12, 13, 56, 35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture p = base;
        p.stretch = c.stretch;
        p.stateMode = c.mode;
        EXPECT_EQ(frameInnerRect(p, c.rect, c.state), c.inner);
    }
}

}  // namespace
}  // namespace graphics
