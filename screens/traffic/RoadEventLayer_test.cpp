// The road event layer over a view of its own: one pixel per map unit, the
// icons 20 pixels wide.  Nothing is asked above level 16 (12 in Mercator),
// the events outside the view or on a row without icons are left out, each
// is drawn with its type's picture, and from level 8 (7 in Mercator) on an
// event within 1.5 icon sizes of one already drawn is neither drawn nor hit.
#include "screens/traffic/RoadEventLayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/skin/NamedImages.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
#include "screens/testing/FakeRoadEventsService.h"

namespace screens {
namespace {

namespace img = graphics::img;

class FakeLayerView final : public RoadEventLayerView {
public:
    std::int32_t scaleLevel() const override { return level; }
    bool mercator() const override { return isMercator; }
    os::Point screenSize() const override { return os::Point{800, 480}; }
    bool isPointVisible(const os::Point& point) const override {
        return point.x >= 0 && point.y >= 0 && point.x < 800 && point.y < 480;
    }
    // A quarter pixel off, which rounds to the whole one.
    os::Point toScreenQ8(const os::Point& point) const override {
        return os::Point{point.x * 256 + 64, point.y * 256 - 64};
    }
    std::int32_t iconSizeAtRow(std::int32_t row) const override { return row >= blankFrom ? 0 : icon; }
    os::Point tapToleranceAt(const os::Point&) const override { return tolerance; }
    void drawIcon(const graphics::ImageSpec& image, const os::Point& screen, std::int32_t size) override {
        drawn.push_back({&image, screen, size});
    }

    struct Drawn {
        const graphics::ImageSpec* image;
        os::Point screen;
        std::int32_t size;
    };
    std::int32_t level = 5;
    bool isMercator = false;
    std::int32_t icon = 20;
    std::int32_t blankFrom = 1000;
    os::Point tolerance{10, 10};
    std::vector<Drawn> drawn;
};

class RoadEventLayerTest : public ::testing::Test {
protected:
    std::vector<os::Point> collect() {
        std::vector<os::Point> positions;
        RoadEventLayer layer(view_, positions);
        layer.collect(events_, os::Rect(0, 0, 799, 479));
        return positions;
    }

    FakeLayerView view_;
    testing::FakeRoadEventsService events_;
};

TEST_F(RoadEventLayerTest, NothingIsAskedForAboveTheLastLevelOfTheProjection) {
    const struct Case {
        std::int32_t level;
        bool mercator;
        bool asked;
    } cases[] = {
        {16, false, true}, {17, false, false}, {12, true, true}, {13, true, false}, {0, false, true}};
    events_.add(os::Point{100, 100}, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + (c.mercator ? " mercator" : ""));
        events_.queries.clear();
        view_.drawn.clear();
        view_.level = c.level;
        view_.isMercator = c.mercator;
        const std::vector<os::Point> positions = collect();
        EXPECT_EQ(events_.queries.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(positions.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(view_.drawn.size(), c.asked ? 1u : 0u);
    }
    EXPECT_EQ(events_.queries.front(), os::Rect(0, 0, 799, 479));
}

TEST_F(RoadEventLayerTest, EachEventIsDrawnOnItsPixelWithItsTypesPictureUnlessItCannotBe) {
    events_.add(os::Point{100, 100}, 7);
    events_.add(os::Point{900, 100}, 1);  // off the view
    events_.add(os::Point{300, 200}, 0);
    events_.add(os::Point{400, 450}, 2);  // on a row without icons
    events_.add(os::Point{500, 300}, 25);
    view_.blankFrom = 400;
    const std::vector<os::Point> positions = collect();
    EXPECT_EQ(positions, (std::vector<os::Point>{{100, 100}, {300, 200}, {500, 300}}));
    ASSERT_EQ(view_.drawn.size(), 3u);
    EXPECT_EQ(view_.drawn[0].image, &img::kEvent7Vgpb);
    EXPECT_EQ(view_.drawn[0].screen, (os::Point{100, 100}));
    EXPECT_EQ(view_.drawn[0].size, 20);
    EXPECT_EQ(view_.drawn[1].image, &img::kEvent0Vgpb);
    EXPECT_EQ(view_.drawn[2].image, &img::kEvent25Vgpb);
}

TEST_F(RoadEventLayerTest, FromLevelEightOnlyTheFirstOfTwoCloseEventsIsDrawnAndHit) {
    // 29 pixels apart: inside 1.5 icon sizes (30) of each other; a third 31
    // pixels from the first stays.
    const os::Point first{200, 200}, close{229, 200}, apart{200, 231};
    events_.add(first, 1);
    events_.add(close, 3);
    events_.add(apart, 2);
    const struct Case {
        std::int32_t level;
        bool mercator;
        std::vector<os::Point> drawn;
    } cases[] = {{7, false, {first, close, apart}},
                 {8, false, {first, apart}},
                 {6, true, {first, close, apart}},
                 {7, true, {first, apart}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + (c.mercator ? " mercator" : ""));
        view_.level = c.level;
        view_.isMercator = c.mercator;
        view_.drawn.clear();
        const std::vector<os::Point> positions = collect();
        EXPECT_EQ(positions, c.drawn);
        EXPECT_EQ(view_.drawn.size(), c.drawn.size());
        // A tap on the second one's own pixel, away from the first's icon.
        view_.icon = 10;
        os::Point hit;
        const bool found = RoadEventLayer::hitTest(positions, view_, os::Point{close.x + 3, close.y}, hit);
        EXPECT_EQ(found, c.drawn.size() == 3);
        if (found) {
            EXPECT_EQ(hit, close);
        }
        view_.icon = 20;
    }
}

TEST_F(RoadEventLayerTest, TheHitSquareIsTheLargerOfTheIconAndTheTapTolerance) {
    const std::vector<os::Point> positions = {{100, 100}, {104, 100}, {300, 300}};
    const struct Case {
        const char* name;
        std::int32_t icon;
        os::Point tolerance;
        os::Point tap;
        bool hit;
        os::Point found;
    } cases[] = {
        // Half of 20, plus one: 11 pixels each way.
        {"icon, inside", 20, {10, 10}, {111, 89}, true, {100, 100}},
        {"past the first, on the second", 20, {10, 10}, {115, 100}, true, {104, 100}},
        {"icon, past both", 20, {10, 10}, {116, 112}, false, {}},
        // The tolerance is the larger: 16 + 1 across, the icon's 11 down.
        {"tolerance across", 20, {32, 10}, {121, 100}, true, {104, 100}},
        {"tolerance across, past", 20, {32, 10}, {122, 100}, false, {}},
        {"tolerance not down", 20, {32, 10}, {300, 312}, false, {}},
        {"first in drawing order", 20, {10, 10}, {102, 100}, true, {100, 100}},
        {"no icon at the tap", 0, {40, 40}, {100, 100}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_.icon = c.icon;
        view_.tolerance = c.tolerance;
        os::Point hit{-1, -1};
        EXPECT_EQ(RoadEventLayer::hitTest(positions, view_, c.tap, hit), c.hit);
        if (c.hit) {
            EXPECT_EQ(hit, c.found);
        }
    }
    os::Point hit;
    EXPECT_FALSE(RoadEventLayer::hitTest({}, view_, os::Point{100, 100}, hit)) << "nothing drawn";
}

}  // namespace
}  // namespace screens
