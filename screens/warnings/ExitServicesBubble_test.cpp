// The exit bubble over marker-bordered test frames and pictograms served by
// a fixture image cache, on a flat map view where a pixel is a fixed number
// of map units.
#include "screens/warnings/ExitServicesBubble.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/testing/QuietRouteManager.h"
#include "base/geometry/MapUnits.h"
#include "base/system/Geo.h"
#include "base/testing/Printers.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/TextFixtures.h"
#include "graphics/text/FontCache.h"
#include "graphics/text/GlyphFont.h"
#include "map/formats/objects/FoundObject.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/TextLabel.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/TestWidget.h"
#include "warnings/sources/PlacesAhead.h"

namespace screens {
namespace {

using ui::testing::NinePatchBuilder;

constexpr std::int32_t kScreenWidth = 320;
constexpr std::int32_t kScreenHeight = 200;
// Map units per pixel, and the map point at the screen's top-left corner.
constexpr std::int32_t kUnitsPerPixel = 16;
// Screen y and map y run in opposite directions, so screen point (100, 100) is map point
// (0x01000000 + 1600, -1600).
constexpr os::Point kMapOrigin{0x01000000, 0};

// A north-up flat view: x grows east, y grows south on the screen.
class FlatBubbleView final : public BubbleMapView {
public:
    // The right and bottom edges are exclusive: x = 319 is visible, x = 320 is not.
    bool isVisible(const os::Point3& point) const override {
        const os::Point s = toScreen(point);
        return s.x >= 0 && s.y >= 0 && s.x < kScreenWidth && s.y < kScreenHeight;
    }
    os::Point toScreen(const os::Point3& point) const override {
        return {(point.x - kMapOrigin.x) / kUnitsPerPixel, (kMapOrigin.y - point.y) / kUnitsPerPixel};
    }
    std::int32_t screenWidth() const override { return kScreenWidth; }
    std::int32_t screenHeight() const override { return kScreenHeight; }
    const std::vector<std::vector<os::Point>>& routeLines() const override { return lines; }

    // The inverse of toScreen. It yields whole multiples of kUnitsPerPixel from the origin, so the
    // division in toScreen gives back exactly the pixel that went in.
    static os::Point mapAt(std::int32_t x, std::int32_t y) {
        return {kMapOrigin.x + x * kUnitsPerPixel, kMapOrigin.y - y * kUnitsPerPixel};
    }

    std::vector<std::vector<os::Point>> lines;
};

// Lets a test set the state the bubble reads when it draws. The default 0 differs from
// kHiddenRouteState, so the route counts as shown until a test changes it.
class StateRouteManager final : public app::testing::QuietRouteManager {
public:
    std::int32_t getState() override { return state; }
    std::int32_t state = 0;
};

// A warning with no place record.
class PlainWarning final : public warnings::WarningObject {
public:
    warnings::WarningId id() const override { return {}; }
    // Category and source are those of fuel, the same kind that place() gives its stations.
    std::int32_t category() const override { return warnings::kFuelCategory; }
    std::int32_t sourceKind() const override { return warnings::kFuelSource; }
    bool isActive() const override { return false; }
    bool isShown() const override { return true; }
    std::int32_t type() const override { return 0; }
    float distanceToAlert() const override { return 100.0f; }
    float distanceToEnd() const override { return 100.0f; }
    float distanceAhead() const override { return 100.0f; }
    os::Point position() const override { return {0, 0}; }
    void setShown(bool) override {}
    os::RefPtr<warnings::WarningDataView> dataView() const override { return nullptr; }
};

// Holds the services the bubble needs and builds the bubble on first use. Member order matters:
// cache_ comes before frames_, which is constructed over it, and fonts_ is ready before the
// constructor body hands a face to the skin.
class ExitServicesBubbleTest : public ::testing::Test {
protected:
    ExitServicesBubbleTest() : frames_(cache_) {
        // Both services are global pointers to members of this fixture. The destructor has to
        // clear them, or the next test would find pointers to destroyed objects.
        graphics::FrameServices::setCurrent(&frames_);
        ui::Toolkit::setImageCache(&cache_);
        // Each corner's frame in its own colour: 24 x 20, content margins
        // 5 left and right, 4 top and bottom.
        const graphics::Color colours[4] = {0xFF3060C0u, 0xFF30A060u, 0xFFC06030u, 0xFF9040A0u};
        const graphics::ImageSpec* frames[4] = {&graphics::img::kExitToPoiTl, &graphics::img::kExitToPoiTr,
                                                &graphics::img::kExitToPoiBl, &graphics::img::kExitToPoiBr};
        for (int i = 0; i < 4; ++i) {
            // The content area gives the margins: 24 - 5 - 14 leaves 5 columns on the right, and
            // 20 - 4 - 12 leaves 4 rows at the bottom.
            cache_.add(frames[i]->named.id, NinePatchBuilder(24, 20, colours[i])
                                                .stretchColumns(8, 8)
                                                .stretchRows(8, 4)
                                                .contentColumns(5, 14)
                                                .contentRows(4, 12)
                                                .build());
        }
        cache_.add(graphics::img::kExitToPoiFuel.named.id, NinePatchBuilder(12, 12, 0xFFE0C000u).build());
        cache_.add(graphics::img::kExitToPoiFood.named.id, NinePatchBuilder(12, 12, 0xFF00C0E0u).build());
        // The parent has the same size as FlatBubbleView's screen, so widget positions and the
        // view's pixels share one coordinate system.
        root_.setSize({kScreenWidth, kScreenHeight});
        // The labels measure and draw with a real face.
        if (fonts_ != nullptr) skin_.skin().setFont(0, fonts_->get(graphics::FontDescriptor{13, 0, 1, 1}));
    }
    // The font check sits here because a fatal assertion needs a function that returns void, which
    // a constructor is not. The constructor merely skips the font when there is none.
    void SetUp() override {
        ASSERT_NE(fonts_, nullptr) << "DejaVu Sans is needed to lay out the labels: "
                                   << graphics::testing::dejaVuSansPath();
    }
    ~ExitServicesBubbleTest() override {
        // The bubble goes first, while the image cache and the frame services it was built with
        // are still set. Deleting null is harmless when a test never asked for a bubble.
        delete bubble_;
        ui::Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // Creates the bubble at the first call and returns the same one afterwards, so the chosen
    // corner and the content carry over between the steps of a test. The two sources read the
    // fixture's members at each call, so later changes to routes_ and skinWidth_ reach the bubble.
    ExitServicesBubble& bubble() {
        if (bubble_ == nullptr)
            bubble_ = new ExitServicesBubble(
                &root_, [this]() -> app::RouteManagerSeam* { return &routes_; },
                [this] { return skinWidth_; });
        return *bubble_;
    }

    // A place of the kind with its detour of side metres, whose path leaves
    // the road at screen point (x, y) and heads east.
    os::RefPtr<warnings::WarningObject> place(std::int32_t kind, float side, std::int32_t x, std::int32_t y) {
        map::FoundObject found;
        map::ObjectInfo info;
        info.typeCode = kind == warnings::kFuelSource ? 0x2F01 : 0x2A00;
        // The place itself lies 40 pixels along the path. The anchor is derived from the path set
        // below, not from this position.
        info.position = FlatBubbleView::mapAt(x + 40, y);
        map::FoundObject::setInfo(found, info);
        found.routeDistance = 1000.0f;
        // This is the one spot where side enters the object: the detour is what the priority
        // exceeds the route distance by, so 130 gives 1130 against 1000.
        found.setPriority(1000.0f + side);
        const os::Point start = FlatBubbleView::mapAt(x, y);
        const os::Point end = FlatBubbleView::mapAt(x + 400, y);
        // The path has to be longer than the 20 m walk, since anchorAlong answers the start of the
        // last segment for a shorter one. Here that would put the anchor on the road itself.
        found.setRouteGeometry({{start.x, start.y, 0}, {end.x, end.y, 0}});
        // adopt takes over the reference the new object starts with, so the list that receives the
        // pointer keeps the warning alive and nothing here has to delete it.
        return os::RefPtr<warnings::WarningObject>::adopt(new warnings::PoiWarning(found, kind, 0, nullptr));
    }

    // The screen point 20 m east of (x, y).
    static os::Point anchorFrom(std::int32_t x, std::int32_t y) {
        // The same conversion and whole-number division as FlatBubbleView::toScreen, so the result
        // can be compared exactly with the bubble's edges. The path runs due east, which leaves y
        // as it is.
        return {x + os::geo::metresToUnits(20.0f) / kUnitsPerPixel, y};
    }

    std::unique_ptr<graphics::FontCache> fonts_ = graphics::testing::dejaVuCache();
    ui::testing::FixtureImageCache cache_;
    ui::WidgetFrames frames_;
    graphics::testing::ScopedSkin skin_;
    // Declared before root_, like skinWidth_, and so destroyed after it. The bubble's sources
    // point into both.
    StateRouteManager routes_;
    std::int32_t skinWidth_ = 2;
    ui::testing::TestWidget root_{nullptr, "map"};
    ExitServicesBubble* bubble_ = nullptr;
    FlatBubbleView view_;
    os::Vector<os::Rect> noLabels_;
};

// Column 1 of the grid holds the detour label. A missing widget or one of another type gives a
// readable text instead of a crash, so the comparison fails with a clear message.
std::string textOfRow(const ExitServicesBubble& bubble, std::uint32_t row) {
    const auto* label = dynamic_cast<const ui::TextLabel*>(bubble.content()->widgetAt(1, row));
    return label != nullptr ? os::testing::toUtf8(label->text()) : std::string("(no label)");
}

// Column 0 holds the pictogram. -1 stands for a cell without an image box.
std::int32_t pictogramOfRow(const ExitServicesBubble& bubble, std::uint32_t row) {
    const auto* box = dynamic_cast<const ui::ImageBox*>(bubble.content()->widgetAt(0, row));
    return box != nullptr ? box->image().named.id : -1;
}

TEST_F(ExitServicesBubbleTest, OneRowPerPlaceWithItsPictogramAndDetour) {
    const struct Case {
        const char* name;
        std::vector<std::int32_t> kinds;
        std::vector<std::int32_t> pictograms;
    } cases[] = {
        {"a station and a restaurant",
         {warnings::kFuelSource, warnings::kFoodSource},
         {graphics::img::kExitToPoiFuel.named.id, graphics::img::kExitToPoiFood.named.id}},
        {"only the station", {warnings::kFuelSource}, {graphics::img::kExitToPoiFuel.named.id}},
    };
    // Both cases use the same bubble, so the second one goes from two rows to one and shows that
    // the earlier grid is gone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        warnings::WarningList places;
        for (std::int32_t kind : c.kinds) places.push_back(place(kind, 130.0f, 100, 100));
        ASSERT_TRUE(bubble().update(places, view_, noLabels_));
        ASSERT_NE(bubble().content(), nullptr);
        EXPECT_EQ(bubble().content()->rows(), c.kinds.size());
        for (std::uint32_t row = 0; row < c.kinds.size(); ++row) {
            EXPECT_EQ(pictogramOfRow(bubble(), row), c.pictograms[row]);
            // 130 / 20 is 6.5, and the half goes up to 7 steps, which makes 140.
            EXPECT_EQ(textOfRow(bubble(), row), "+140m");
        }
        EXPECT_EQ(bubble().childCount(), 1u) << "the old content is replaced";
    }
}

// The rounding has two stages. 31 / 20 is 1.55, which gives 2 steps or 40 m, and 1210 / 20 is
// 60.5, which goes up to 61 steps or 1220 m. 9.6 / 20 is 0.48 and would give 0, so the metre
// itself is rounded instead, to 10.
TEST_F(ExitServicesBubbleTest, DetoursAreShownInStepsOfTwentyMetresUnlessThatGivesZero) {
    const struct Case {
        float metres;
        std::int32_t shown;
        const char* text;
    } cases[] = {
        {8.0f, 8, "+8m"},    {25.0f, 20, "+20m"},        {9.6f, 10, "+10m"},
        {31.0f, 40, "+40m"}, {1210.0f, 1220, "+1.22km"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        EXPECT_EQ(ExitServicesBubble::shownDistance(c.metres), c.shown);
        // The place stays at the same screen point in each case, so the detour is the one thing
        // that changes between the updates.
        ASSERT_TRUE(bubble().update({place(warnings::kFuelSource, c.metres, 100, 100)}, view_, noLabels_));
        EXPECT_EQ(bubble().distances(), std::vector<std::int32_t>{c.shown});
        EXPECT_EQ(textOfRow(bubble(), 0), c.text);
    }
}

TEST_F(ExitServicesBubbleTest, TheContentIsRebuiltOnlyWhenThePlacesChange) {
    ASSERT_TRUE(bubble().update({place(warnings::kFuelSource, 130.0f, 100, 100)}, view_, noLabels_));
    const ui::GridLayout* first = bubble().content();
    // 130 and 135 both round to 7 steps of 20. What counts for a rebuild is the shown value, not
    // the measured one, so small changes while driving do not lay the grid out again.
    ASSERT_TRUE(bubble().update({place(warnings::kFuelSource, 135.0f, 100, 100)}, view_, noLabels_));
    EXPECT_EQ(bubble().content(), first) << "135 m shows as 140 m too";
    // The detour still shows as 140 m, so the changed category alone has to cause the rebuild.
    ASSERT_TRUE(bubble().update({place(warnings::kFoodSource, 135.0f, 100, 100)}, view_, noLabels_));
    EXPECT_NE(bubble().content(), first);
    EXPECT_EQ(bubble().categories(), std::vector<std::int32_t>{warnings::kFoodCategory});
}

TEST_F(ExitServicesBubbleTest, TheAnchorLiesTwentyMetresAlongTheDetour) {
    // Builds a path point the given number of metres east of the map origin, at height z.
    auto at = [](std::int32_t metres, std::int32_t z = 0) {
        return os::Point3{kMapOrigin.x + os::geo::metresToUnits(static_cast<float>(metres)), 0, z};
    };
    // The walk uses up whole segments and interpolates in the one where it ends. With points at 0,
    // 5 and 105 m, the first segment takes 5 m and the remaining 15 m go into the second, which
    // ends at 20 m. On the sloping segment a fifth of the way gives a fifth of the height, 50 / 5
    // = 10.
    const struct Case {
        const char* name;
        std::vector<os::Point3> path;
        os::Point3 anchor;
    } cases[] = {
        {"no path", {}, {0, 0, 0}},
        {"one point", {at(0)}, {0, 0, 0}},
        {"one long segment, heights too", {at(0, 0), at(100, 50)}, at(20, 10)},
        {"a short first segment", {at(0), at(5), at(105)}, at(20)},
        {"shorter than the walk: the last segment's start", {at(0), at(5), at(10)}, at(5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const os::Point3 anchor = ExitServicesBubble::anchorAlong(c.path);
        // x passes through the metre conversion and the interpolation, each of which can round, so
        // two map units of difference are allowed. y and z come out exact.
        EXPECT_NEAR(anchor.x, c.anchor.x, 2);
        EXPECT_EQ(anchor.y, c.anchor.y);
        EXPECT_EQ(anchor.z, c.anchor.z);
    }
}

TEST_F(ExitServicesBubbleTest, NothingToShowAnswersFalse) {
    EXPECT_FALSE(bubble().update({}, view_, noLabels_));
    EXPECT_FALSE(
        bubble().update({os::RefPtr<warnings::WarningObject>::adopt(new PlainWarning())}, view_, noLabels_));
    // The detour leaves the road off the screen.
    EXPECT_FALSE(bubble().update({place(warnings::kFuelSource, 100.0f, -200, 100)}, view_, noLabels_));
    // The path runs level to the east, so the anchor keeps the start's y of 400, below the 200
    // rows of the screen.
    EXPECT_FALSE(bubble().update({place(warnings::kFuelSource, 100.0f, 100, 400)}, view_, noLabels_));
    // A usable place after the refusals shows that a false answer does not leave the bubble stuck.
    EXPECT_TRUE(bubble().update({place(warnings::kFuelSource, 100.0f, 100, 100)}, view_, noLabels_));
}

TEST_F(ExitServicesBubbleTest, ACornerThatLeavesTheScreenOrMeetsAControlIsNotTaken) {
    // This update fills the content and so gives the bubble its size. The calls to place() below
    // test corners of that size.
    ASSERT_TRUE(bubble().update({place(warnings::kFuelSource, 100.0f, 100, 100)}, view_, noLabels_));
    const os::Point size{bubble().width(), bubble().height()};
    ASSERT_GT(size.x, 0);

    // States are listed in corner order: up left, up right, below left, below right. The cases
    // depend on their order, because the chosen corner carries over. It starts at 0, moves to 1
    // when the left side is impossible, to 2 when the top is, and to 3 when both are. The last
    // case frees the four corners again and still expects 3.
    const struct Case {
        const char* name;
        os::Point anchor;
        std::int32_t chosen;
        std::vector<std::int32_t> states;
    } cases[] = {
        {"the middle keeps the first corner", {160, 100}, 0, {2, 2, 2, 2}},
        {"near the right edge: a left corner", {kScreenWidth - 5, 100}, 0, {2, 0, 2, 0}},
        {"near the left edge: a right corner", {5, 100}, 1, {0, 2, 0, 2}},
        {"near the top: below", {160, 5}, 2, {0, 0, 2, 2}},
        {"near the top left: below right", {5, 5}, 3, {0, 0, 0, 2}},
        {"the chosen one stays while free", {160, 100}, 3, {2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bubble().place(c.anchor, view_, noLabels_);
        std::vector<std::int32_t> states;
        for (const auto& candidate : bubble().candidates()) states.push_back(candidate.state);
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(bubble().chosen(), c.chosen);
        const ExitServicesBubble::Candidate& chosen =
            bubble().candidates()[static_cast<std::size_t>(c.chosen)];
        EXPECT_EQ(bubble().position(), chosen.position);
        // The frame in use may be the named image or a scaled form of it. Either way the name
        // underneath has to be that of the chosen corner.
        EXPECT_EQ(bubble().frame().kind == 1 ? bubble().frame().named.id : bubble().frame().scaled.base.id,
                  chosen.frame.named.id);
    }

    // A control above the bubble, and a label: the control rules a corner
    // out, the label only makes it second choice.
    const os::Rect upLeft = bubble().candidates()[0].rect;
    const os::Rect upRight = bubble().candidates()[1].rect;
    auto* control = new ui::testing::TestWidget(&root_, "control");
    // Moving the control by 4 pixels makes it stick out 4 pixels past the up-left corner's right
    // and bottom edges. That is within the tolerance of 4, so the corners below stay free.
    control->setPosition({upLeft.x0 + 4, upLeft.y0 + 4});
    control->setSize({upLeft.x1 - upLeft.x0, upLeft.y1 - upLeft.y0});
    os::Vector<os::Rect> labels;
    // The label reaches 6 rows into the up-right corner, more than the tolerance of 4, and starts
    // 6 pixels inside its left edge, which keeps it off the up-left one.
    labels.pushBack(os::Rect(upRight.x0 + 6, upRight.y0 - 10, upRight.x1 + 10, upRight.y0 + 6));
    bubble().place({160, 100}, view_, labels);
    std::vector<std::int32_t> states;
    for (const auto& candidate : bubble().candidates()) states.push_back(candidate.state);
    EXPECT_EQ(states, (std::vector<std::int32_t>{0, 1, 2, 2}));
    EXPECT_EQ(bubble().chosen(), 3) << "the chosen corner is still free";

    // Overlaps up to the tolerance (twice the width table's 2) count as none.
    for (const std::int32_t overlap : {4, 5}) {
        SCOPED_TRACE(overlap);
        // A square of the tested size in the bottom right of the up-left corner, so it overlaps by
        // the same amount in both directions. 4 is still tolerated and 5 makes the corner
        // impossible.
        control->setPosition({upLeft.x1 - overlap, upLeft.y1 - overlap});
        control->setSize({overlap, overlap});
        bubble().place({160, 100}, view_, noLabels_);
        EXPECT_EQ(bubble().candidates()[0].state, overlap > 4 ? 0 : 2);
    }
}

TEST_F(ExitServicesBubbleTest, TheToleranceFollowsTheSkin) {
    // This first call creates the bubble while skinWidth_ is still 2, giving 2 * 2 = 4. It has to
    // come before the width is changed.
    EXPECT_EQ(bubble().tolerance(), 4);
    skinWidth_ = 7;
    EXPECT_EQ(bubble().tolerance(), 4) << "read when the skin changes, not on every placement";
    // Reaches the bubble through its own listener, which reads the width source again: 2 * 7 = 14.
    app::AppListener::notifySkinChanged();
    EXPECT_EQ(bubble().tolerance(), 14);
}

TEST_F(ExitServicesBubbleTest, WhenEveryCornerCoversTheRouteACoveringOneIsKept) {
    ASSERT_TRUE(bubble().update({place(warnings::kFuelSource, 100.0f, 100, 100)}, view_, noLabels_));
    const std::int32_t h = bubble().height();
    // Two roads across the whole screen, through the upper and the lower
    // corners.
    view_.lines = {{FlatBubbleView::mapAt(0, 100 - h / 2), FlatBubbleView::mapAt(kScreenWidth, 100 - h / 2)},
                   {FlatBubbleView::mapAt(0, 100 + h / 2), FlatBubbleView::mapAt(kScreenWidth, 100 + h / 2)}};

    // At x = 5 both left corners leave the screen, so the earlier choice, corner 0, is impossible
    // and no corner is free.
    bubble().place({5, 100}, view_, noLabels_);
    EXPECT_EQ(bubble().candidates()[1].state, 1);
    EXPECT_EQ(bubble().candidates()[3].state, 1);
    EXPECT_EQ(bubble().chosen(), 1) << "the first covering one when the chosen one is impossible";

    // Back in the middle, corner 0 is possible again, but it covers the road just as the chosen
    // one does. Being earlier in the order is no reason to switch.
    bubble().place({160, 100}, view_, noLabels_);
    for (const auto& candidate : bubble().candidates()) EXPECT_EQ(candidate.state, 1);
    EXPECT_EQ(bubble().chosen(), 1) << "the chosen one stays while it only covers";

    // Only the first 10 km of a route line are tested.
    const std::int32_t far = os::geo::metresToUnits(10500.0f) / kUnitsPerPixel;
    // The line starts 10500 m west of the screen. Its second segment begins within the first 10 km
    // but reaches the screen beyond them, so the segment has to be cut at the limit, not tested
    // whole.
    view_.lines = {{FlatBubbleView::mapAt(-far, 100 - h / 2), FlatBubbleView::mapAt(-far + 10, 100 - h / 2),
                    FlatBubbleView::mapAt(kScreenWidth, 100 - h / 2)}};
    bubble().place({160, 100}, view_, noLabels_);
    EXPECT_EQ(bubble().candidates()[0].state, 2);
    EXPECT_EQ(bubble().chosen(), 1);
}

TEST_F(ExitServicesBubbleTest, DrawsItselfUnlessTheRouteIsHidden) {
    // Both places have the same path, and the bubble stands at the anchor of the first.
    ASSERT_TRUE(bubble().update({place(warnings::kFuelSource, 130.0f, 120, 110),
                                 place(warnings::kFoodSource, 130.0f, 120, 110)},
                                view_, noLabels_));
    const os::Point anchor = anchorFrom(120, 110);
    EXPECT_EQ(bubble().x() + bubble().width(), anchor.x) << "up and to the left of the anchor";
    EXPECT_EQ(bubble().y() + bubble().height(), anchor.y);

    // Draws the bubble alone on a fresh white page under the given route state, so the two
    // pictures cannot influence each other.
    auto drawn = [this](std::int32_t state) {
        routes_.state = state;
        auto page = std::make_unique<graphics::Painter>(graphics::Argb32, kScreenWidth, kScreenHeight);
        page->fillRect(graphics::Rect(0, 0, kScreenWidth, kScreenHeight), 0xFFFFFFFFu);
        graphics::PainterCanvas canvas(page.get());
        bubble().draw(canvas);
        return page;
    };
    const auto hidden = drawn(ExitServicesBubble::kHiddenRouteState);
    graphics::Color pixel = 0;
    // Looking at every fourth pixel is enough, as the frame is at least 24 x 20 and could not slip
    // between the samples.
    for (std::int32_t y = 0; y < kScreenHeight; y += 4)
        for (std::int32_t x = 0; x < kScreenWidth; x += 4) {
            hidden->getPixel(pixel, x, y);
            ASSERT_EQ(pixel, 0xFFFFFFFFu) << "drawn at " << x << ", " << y;
        }

    // 1 stands for a state other than kHiddenRouteState.
    const auto shown = drawn(1);
    EXPECT_FALSE(graphics::testing::saveForLooking(*shown, "exit_services_bubble").empty());
    // An empty answer means the picture matches the stored one; otherwise the text appears in the
    // failure message.
    EXPECT_EQ(graphics::testing::compareWithGolden(*shown, __FILE__, "exit_services_bubble"), "");
}

}  // namespace
}  // namespace screens
