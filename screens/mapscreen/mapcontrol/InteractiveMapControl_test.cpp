// The map point dialog's map under the finger, through the dialog's own
// pointer, key and two-finger entries: a drag keeps the pressed map point
// under the pointer; a tap within the slop moves the cursor card and the
// dialog forgets its card, a longer move pans instead; a release while
// moving flings the map on until the fling ends, and a press stops it (and
// lands a zoom under way on its level); the zoom keys step one level
// smoothly and stop at the ends of the range; a pinch zooms around the
// place between the fingers and settles on a whole level, without turning
// the map; and the map of a dragged dialog over the demo town is saved in
// look/ as map_point_dialog_dragged.png.
#include "screens/mapscreen/mapcontrol/InteractiveMapControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "render/testing/DemoTownFrame.h"
#include "screens/mapscreen/MapInput.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/mapscreen/mapcontrol/MapPointDlg.h"
#include "screens/mapscreen/pages/PageDlg.h"
#include "screens/testing/TownMapWindow.h"
#include "settings/Settings.h"

namespace screens::mapcontrol {
namespace {

// The animation timers under the test's hand: each fire() is one expiry of
// every running timer.
class GestureTimers final : public AnimationTimers {
public:
    // The interval is ignored: a timer expires when the test calls fire(), however far the clock
    // has gone. Ids count up from 1 and are not used twice, so an id kept from a killed timer
    // cannot match a later one.
    std::int32_t start(std::uint32_t, os::Functor* target) override {
        running.push_back({next, target});
        return next++;
    }
    // Takes the id by reference and leaves -1 in it, a value start() never hands out from its
    // count up from 1. An id that is not running erases nothing but is still set to -1.
    void kill(std::int32_t& id) override {
        const std::int32_t gone = id;
        std::erase_if(running, [gone](const Running& r) { return r.id == gone; });
        id = -1;
    }
    // Goes through a copy, because a target may start or kill timers while it is invoked and so
    // change the list under the loop. The search in the live list skips a timer that an earlier
    // target killed in the same round; one started during the round waits for the next fire().
    void fire() {
        const std::vector<Running> now = running;
        for (const Running& r : now)
            if (std::any_of(running.begin(), running.end(), [&r](const Running& k) { return k.id == r.id; }))
                r.target->invoke(r.id, 0);
    }

    struct Running {
        std::int32_t id;
        os::Functor* target;
    };
    std::vector<Running> running;
    std::int32_t next = 1;
};

// The map point on the window, and the window point on the map.
os::Point onWindow(const InteractiveMapControl& map, const os::Point& point) {
    // The view works in the control's own pixels, while the dialog's pointer entries take window
    // pixels, so the control's corner is added here and taken off again in underWindow().
    os::Point screen;
    map.view().mapToScreenInt(point.x, point.y, screen);
    return os::Point{screen.x + map.x(), screen.y + map.y()};
}

os::Point underWindow(const InteractiveMapControl& map, const os::Point& window) {
    os::Point point;
    map.view().screenToMap(window.x - map.x(), window.y - map.y(), point);
    return point;
}

// The fixture for the tests below: a demo town, a card at the centre of its first town, and
// dialogs whose motions advance only when a test moves the clock and fires the timers. A dialog is
// a local of its test and so goes before the fixture's members, which lets it hold plain pointers
// to the card and the timers.
class InteractiveMapTest : public testing::TownMapWindowTest {
protected:
    void SetUp() override {
        testing::TownMapWindowTest::SetUp();
        // The zoom tests look for scales between two whole levels, so smooth zooming is switched
        // on explicitly instead of relying on whatever value the setting has.
        settings::Settings::instance().SmoothZoom.set(true);
        const map::demo::Node middle = town_->model().towns.at(0).centre;
        centre_ = os::Point{middle.x, middle.y};
        card_.kind = 0;
        card_.source = kCardMapObject;
        card_.typeCode = 0x2f00;
        card_.position = centre_;
        card_.name = u"Fuel";
    }

    // A point dialog laid out on the whole screen, its map on the test's
    // timers at the level.
    std::unique_ptr<MapPointDlg> openDialog(std::int32_t level = 5) {
        // The dialog gets a card to begin with, so that hasCard() can tell a tap, after which the
        // card is forgotten, from a pan, after which it is still there.
        auto dialog = std::make_unique<MapPointDlg>(centre_, 0.0f, level, &card_, nullptr, nullptr, nullptr);
        dialog->create();
        dialog->root()->setSize(ui::Size{800, 480});
        dialog->root()->layout();
        InteractiveMapControl& map = *dialog->interactiveMap();
        // Has to come before the first motion: a control without timers of its own uses the
        // application's, and fire() would then not step it.
        map.setAnimationTimers(&gestureTimers_);
        // With the control at the window's corner, window pixels and control pixels would be the
        // same, and a forgotten conversion between them would go unnoticed in every test that uses
        // this dialog.
        EXPECT_GT(map.x() + map.y(), 0) << "the map does not start at the window's corner";
        EXPECT_GT(map.width(), 200);
        EXPECT_GT(map.height(), 150);
        return dialog;
    }

    static os::Point middleOf(const InteractiveMapControl& map) {
        return os::Point{map.x() + map.width() / 2, map.y() + map.height() / 2};
    }

    // Steps the motions until the map's layer is gone; the steps taken.
    int runMotion(InteractiveMapControl& map, std::vector<float>* scales = nullptr) {
        // The clock moves before the timers fire, so that each step finds time has passed. The
        // limit of 1000 steps keeps a motion that never ends from hanging the test; the layer is
        // then still there when the caller checks the result.
        int steps = 0;
        while (map.layer() != nullptr && steps < 1000) {
            clock_.advance(16);
            gestureTimers_.fire();
            if (scales != nullptr) scales->push_back(map.view().scale);
            ++steps;
        }
        return steps;
    }

    GestureTimers gestureTimers_;
    os::Point centre_{0, 0};
    ObjectCard card_;
};

TEST_F(InteractiveMapTest, ADragKeepsThePressedMapPointUnderThePointer) {
    struct Case {
        const char* what;
        std::vector<os::Point> moves;
    };
    // Moves are offsets from the press, not from the move before. The diagonal case needs a slop
    // below 10 pixels: if its first step of 10, 10 still counted as a tap, the map would stay put
    // and miss the pointer by 10.
    const Case cases[] = {
        {"one move to the right", {{60, 0}}},
        {"diagonally in steps", {{10, 10}, {25, 30}, {-40, 70}}},
        {"far, and back near the press", {{150, -90}, {200, -100}, {9, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<MapPointDlg> dialog = openDialog();
        InteractiveMapControl& map = *dialog->interactiveMap();
        const os::Point press{middleOf(map).x - 30, middleOf(map).y + 20};
        // Read before the pointer goes down, while the view is still the one the press will see;
        // after a move the same window pixel shows another map point.
        const os::Point pressed = underWindow(map, press);
        const os::Point cardBefore = map.cursorCard().point();
        dialog->pointerDown(press.x, press.y);
        os::Point at = press;
        for (const os::Point& move : c.moves) {
            at = os::Point{press.x + move.x, press.y + move.y};
            dialog->pointerMove(at.x, at.y, app::Window::kPointerContact);
            const os::Point now = onWindow(map, pressed);
            // One pixel of play allows for rounding between map units and whole pixels. The bound
            // is the same for each move of a case, so an error that grew from move to move would
            // show.
            EXPECT_LE(std::abs(now.x - at.x), 1) << now.x << " for " << at.x;
            EXPECT_LE(std::abs(now.y - at.y), 1) << now.y << " for " << at.y;
        }
        // This also holds for the case that ends 9, 2 from the press: the slop is tested only
        // until the pan begins, so coming back does not turn it into a tap again.
        EXPECT_TRUE(map.panning());
        dialog->pointerUp(at.x, at.y);
        EXPECT_FALSE(map.panning());
        EXPECT_TRUE(dialog->hasCard()) << "a pan is no tap on the map";
        EXPECT_EQ(map.cursorCard().point(), cardBefore);
        // Letting go only ends the pan. The fling is a separate call on the dialog, which this
        // test does not make.
        EXPECT_EQ(map.layer(), nullptr) << "no fling without one from the window";
    }
}

// Within the slop the press is a tap: the map stays, the cursor card goes
// to the place tapped and the dialog forgets the card it was given.  One
// pixel more and it is a pan.
TEST_F(InteractiveMapTest, ATapWithinTheSlopMovesTheCardAndALongerMovePans) {
    const std::int32_t slop = panSlopPixels();
    struct Case {
        const char* what;
        os::Point move;
        bool pans;
    };
    // The slop counts for each axis by itself and includes its last pixel: slop, -slop is still a
    // tap although the diagonal is longer than the slop, while slop + 1 along one axis pans.
    const Case cases[] = {
        {"no move", {0, 0}, false},
        {"to the slop", {slop, -slop}, false},
        {"beyond it", {slop + 1, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<MapPointDlg> dialog = openDialog();
        InteractiveMapControl& map = *dialog->interactiveMap();
        const os::Point centre = map.view().center;
        const os::Point cardBefore = map.cursorCard().point();
        const os::Point press{middleOf(map).x + 50, middleOf(map).y - 40};
        const os::Point release{press.x + c.move.x, press.y + c.move.y};
        dialog->pointerDown(press.x, press.y);
        dialog->pointerMove(release.x, release.y, app::Window::kPointerContact);
        // Taken at the release and not at the press, which lie the whole slop apart in the second
        // case: the click reads its own position, so that is where the card goes. It is taken
        // after the move, because a pan changes what lies there.
        const os::Point tapped = underWindow(map, release);
        dialog->pointerUp(release.x, release.y);
        EXPECT_EQ(map.view().center != centre, c.pans);
        EXPECT_EQ(dialog->hasCard(), c.pans);
        if (c.pans) {
            EXPECT_EQ(map.cursorCard().point(), cardBefore);
            continue;
        }
        EXPECT_EQ(map.cursorCard().point(), tapped);
        EXPECT_FALSE(map.cursorCard().hidden());
        EXPECT_EQ(map.currentBalloon(), nullptr) << "the balloon of the old place went";
        EXPECT_NE(tapped, cardBefore);
    }
}

TEST_F(InteractiveMapTest, AReleaseWhileMovingFlingsTheMapOnUntilTheFlingEnds) {
    std::unique_ptr<MapPointDlg> dialog = openDialog();
    InteractiveMapControl& map = *dialog->interactiveMap();
    const os::Point press = middleOf(map);
    const os::Point pressed = underWindow(map, press);
    const os::Point release{press.x + 40, press.y + 20};
    dialog->pointerDown(press.x, press.y);
    dialog->pointerMove(release.x, release.y, app::Window::kPointerContact);
    dialog->pointerUp(release.x, release.y);
    // The order matters: the control takes a fling only after the release has ended the drag, and
    // only if that press panned. The velocity points the way the drag went, right and down.
    dialog->fling(release.x, release.y, 1.0f, 0.5f);
    ASSERT_NE(dynamic_cast<FlingAnimation*>(map.layer()), nullptr);
    EXPECT_TRUE(map.layer()->running());

    // The map goes on the way the finger went, slower and slower, and the
    // fling ends by itself.
    std::vector<std::int32_t> xs;
    // Its own loop instead of runMotion(), because it records where the pressed map point appears
    // on the window after each step, not the scale.
    int steps = 0;
    while (map.layer() != nullptr && steps < 1000) {
        clock_.advance(16);
        gestureTimers_.fire();
        xs.push_back(onWindow(map, pressed).x);
        ++steps;
    }
    EXPECT_EQ(map.layer(), nullptr);
    EXPECT_TRUE(gestureTimers_.running.empty());
    ASSERT_GT(xs.size(), 3u);
    EXPECT_GT(xs.front(), release.x);
    EXPECT_GT(xs.back(), xs.front() + 20);
    EXPECT_GT(onWindow(map, pressed).y, release.y);
    // The point never steps back to the left, so the fling slows to a stop without swinging back.
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
    EXPECT_TRUE(map.isDirty()) << "each step asks for the map again";

    // A tap does not fling.
    dialog->pointerDown(press.x, press.y);
    dialog->pointerUp(press.x, press.y);
    // The new press cleared the mark of the pan before it, so the same velocity that started a
    // fling above now starts nothing.
    dialog->fling(press.x, press.y, 1.0f, 0.5f);
    EXPECT_EQ(map.layer(), nullptr);
}

TEST_F(InteractiveMapTest, APressStopsARunningFlingAndLandsAZoom) {
    std::unique_ptr<MapPointDlg> dialog = openDialog();
    InteractiveMapControl& map = *dialog->interactiveMap();
    const os::Point press = middleOf(map);
    dialog->pointerDown(press.x, press.y);
    dialog->pointerMove(press.x - 50, press.y, app::Window::kPointerContact);
    dialog->pointerUp(press.x - 50, press.y);
    // The drag and the fling go left this time. One step follows, so that the press below meets a
    // fling that is really under way.
    dialog->fling(press.x - 50, press.y, -2.0f, 0.0f);
    clock_.advance(16);
    gestureTimers_.fire();
    ASSERT_NE(map.layer(), nullptr);

    dialog->pointerDown(press.x, press.y);
    EXPECT_EQ(map.layer(), nullptr);
    EXPECT_TRUE(gestureTimers_.running.empty());
    const os::Point held = map.view().center;
    // Ten steps' worth of time in one go: a timer left running after the press would carry the map
    // well away from the held center.
    clock_.advance(160);
    gestureTimers_.fire();
    EXPECT_EQ(map.view().center, held) << "the map stays under the finger";
    dialog->pointerUp(press.x, press.y);

    // A zoom under way lands on its level, and the finger goes on from there.
    map.zoomOut();
    // The first step starts the zoom's clock, the second moves it.
    for (int i = 0; i < 2; ++i) {
        clock_.advance(16);
        gestureTimers_.fire();
    }
    // These three make sure the press comes in the middle of the zoom from 5 to 6; before it moved
    // or after it landed, the checks below would prove little.
    ASSERT_NE(map.layer(), nullptr);
    ASSERT_GT(map.view().scale, 5.0f);
    ASSERT_LT(map.view().scale, 6.0f);
    dialog->pointerDown(press.x, press.y);
    EXPECT_EQ(map.layer(), nullptr);
    // Exactly 6, not a scale in between: a press finishes a zoom on its target but stops a fling
    // where it is.
    EXPECT_EQ(map.view().scale, 6.0f);
    EXPECT_TRUE(gestureTimers_.running.empty());
    dialog->pointerUp(press.x, press.y);
}

TEST_F(InteractiveMapTest, TheZoomKeysStepOneLevelSmoothlyAndStopAtTheEnds) {
    const auto coarsest = static_cast<std::int32_t>(render::MapViewport::maxScaleLevel());
    struct Case {
        const char* what;
        std::int32_t from;
        std::vector<int> steps;  // -1 in, +1 out
        std::int32_t to;
    };
    // Two steps in from 5 without a timer firing between them: the view still shows 5, but the
    // second step counts from the first one's target, 4, and so goes to 3. At the ends the clamp
    // gives back the level it started from, so no motion is created.
    const Case cases[] = {
        {"in", 5, {-1}, 4},
        {"out", 5, {1}, 6},
        {"in twice at once", 5, {-1, -1}, 3},
        {"in at the finest", 0, {-1}, 0},
        {"out at the coarsest", coarsest, {1}, coarsest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<MapPointDlg> dialog = openDialog(c.from);
        InteractiveMapControl& map = *dialog->interactiveMap();
        ASSERT_EQ(map.view().scale, static_cast<float>(c.from));
        for (const int step : c.steps) {
            if (step < 0)
                map.zoomIn();
            else
                map.zoomOut();
        }
        if (c.from == c.to) {
            EXPECT_EQ(map.layer(), nullptr) << "nothing to zoom";
            EXPECT_EQ(map.view().scale, static_cast<float>(c.from));
            continue;
        }
        ASSERT_NE(map.layer(), nullptr);
        std::vector<float> scales;
        runMotion(map, &scales);
        EXPECT_EQ(map.view().scale, static_cast<float>(c.to));
        EXPECT_TRUE(gestureTimers_.running.empty());
        // Counts the recorded scales that are neither the start nor the end. A jump straight to
        // the target would give none.
        const auto between = std::count_if(scales.begin(), scales.end(), [&c](float s) {
            return s != static_cast<float>(c.from) && s != static_cast<float>(c.to);
        });
        EXPECT_GE(between, 2) << "the zoom eases through scales between the levels";
    }
}

TEST_F(InteractiveMapTest, APinchZoomsAroundThePlaceBetweenTheFingersAndSettlesOnALevel) {
    std::unique_ptr<MapPointDlg> dialog = openDialog(5);
    InteractiveMapControl& map = *dialog->interactiveMap();
    const os::Point middle{middleOf(map).x + 20, middleOf(map).y - 10};
    const os::Point between = underWindow(map, middle);
    // The first finger arrives as an ordinary press before the second one joins it. Beginning the
    // pinch drops that press, so it can become neither a pan nor a tap, which the last check of
    // this test relies on.
    dialog->pointerDown(middle.x - 40, middle.y);
    dialog->twoFingerDown(middle.x - 40, middle.y, middle.x + 40, middle.y);
    EXPECT_TRUE(map.pinching());
    // The spread is half the distance between the fingers. The place must lie strictly between
    // them and near their middle: within 11 pixels at a spread of 100, within 17 at 160. Both
    // fingers are at one height, so vertically only rounding is allowed.
    const auto betweenTheFingers = [&](std::int32_t spread) {
        const os::Point now = onWindow(map, between);
        EXPECT_GT(now.x, middle.x - spread);
        EXPECT_LT(now.x, middle.x + spread);
        EXPECT_LE(std::abs(now.x - middle.x), spread / 10 + 1) << "near the middle of the fingers";
        EXPECT_LE(std::abs(now.y - middle.y), 1);
    };
    float last = map.view().scale;
    // From 40 at the start to 160 the fingers only move apart, so the scale may only fall, a
    // smaller scale being a finer level.
    for (std::int32_t spread = 60; spread <= 160; spread += 20) {
        SCOPED_TRACE(spread);
        dialog->twoFingerMove(middle.x - spread, middle.y, middle.x + spread, middle.y);
        EXPECT_LE(map.view().scale, last);
        last = map.view().scale;
        if (spread >= 100) betweenTheFingers(spread);
    }
    EXPECT_LT(last, 4.5f) << "four times the spread zooms in well over a level";
    EXPECT_EQ(map.view().rotation, 0) << "the fingers do not turn the dialog's map";

    // Off the screen: the view settles on the finer whole level, the place
    // between the fingers staying there.
    dialog->twoFingerUp(-1, -1);
    EXPECT_FALSE(map.pinching());
    runMotion(map);
    // The last move zoomed in, so the level is rounded down: from a scale of 3.4, say, the view
    // would settle on 3. After a last move that zoomed out it would be rounded up.
    EXPECT_EQ(map.view().scale, std::floor(last));
    EXPECT_LE(std::abs(onWindow(map, between).x - middle.x), 160 / 10 + 1);
    EXPECT_LE(std::abs(onWindow(map, between).y - middle.y), 1);
    EXPECT_TRUE(dialog->hasCard()) << "no tap came of the fingers";
}

// A twist of the fingers leaves the map unturned, and the map first touched
// stays under the finger that holds still.
TEST_F(InteractiveMapTest, AFingerTurningAroundAnotherZoomsWithoutTurningTheMap) {
    std::unique_ptr<MapPointDlg> dialog = openDialog(5);
    InteractiveMapControl& map = *dialog->interactiveMap();
    const os::Point still{middleOf(map).x - 60, middleOf(map).y};
    const os::Point held = underWindow(map, still);
    dialog->twoFingerDown(still.x, still.y, still.x + 80, still.y);
    for (int degrees = 10; degrees <= 60; degrees += 10) {
        SCOPED_TRACE(degrees);
        const double radians = degrees * 3.14159265358979 / 180.0;
        // The moving finger circles and draws away at once, from 100 pixels at 10 degrees to 200
        // at 60. The turn and the zoom thus come in the same move, and the center must be right
        // after the turn has been taken out.
        const double reach = 80.0 + 2.0 * degrees;
        dialog->twoFingerMove(still.x, still.y,
                              still.x + static_cast<std::int32_t>(reach * std::cos(radians)),
                              still.y - static_cast<std::int32_t>(reach * std::sin(radians)));
        const os::Point now = onWindow(map, held);
        EXPECT_LE(std::abs(now.x - still.x), 1);
        EXPECT_LE(std::abs(now.y - still.y), 1);
        EXPECT_EQ(map.view().rotation, 0);
    }
    // The fingers end 200 pixels apart after starting at 80, so the map must have become finer
    // even though its turn was refused.
    EXPECT_LT(map.view().scale, 5.0f);
    dialog->twoFingerUp(still.x, still.y);
}

TEST_F(InteractiveMapTest, ThePointDialogsZoomKeysAndFingersReachItsMap) {
    std::unique_ptr<MapPointDlg> dialog = openDialog(5);
    ASSERT_EQ(static_cast<MapControl*>(dialog->interactiveMap()), dialog->mapControl());
    InteractiveMapControl& map = *dialog->interactiveMap();
    struct Case {
        const char* what;
        bool byAction;
        std::int32_t value;
        float target;
    };
    // One dialog runs all the cases, each starting where the last one ended: 5, 4, 5, 4, 5, 6 and
    // back to 5. Their order is therefore part of the expected targets. Decrease goes to the
    // coarser level, which has the higher number.
    const Case cases[] = {
        {"the plus key", false, kKeyPlus, 4.0f},
        {"the minus key", false, kKeyMinus, 5.0f},
        {"the equals key", false, kKeyEquals, 4.0f},
        {"the dash key", false, kKeyDash, 5.0f},
        {"Decrease", true, PageDlg::kActionDecrease, 6.0f},
        {"Increase", true, PageDlg::kActionIncrease, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An action is passed as it is, while a key goes in as a 16-bit word with its code in the
        // high byte and 1 in the low one; a code of 3 would give 0x301.
        if (c.byAction)
            EXPECT_TRUE(dialog->runAction(c.value));
        else
            dialog->keyDown(static_cast<std::uint16_t>((c.value << 8) | 1));
        // The target is read before the motion runs, since the layer and its target are gone once
        // it ends.
        const auto* move = dynamic_cast<const ViewMoveAnimation*>(map.layer());
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->target().scale, c.target);
        runMotion(map);
        EXPECT_EQ(map.view().scale, c.target);
    }
    EXPECT_FALSE(dialog->runAction(PageDlg::kActionNextPage)) << "other actions are the dialog's";

    // The cases above end on level 5, which is what the scale is compared with once the fingers
    // have tripled their distance.
    const os::Point middle = middleOf(map);
    dialog->twoFingerDown(middle.x - 50, middle.y, middle.x + 50, middle.y);
    EXPECT_TRUE(map.pinching());
    dialog->twoFingerMove(middle.x - 150, middle.y, middle.x + 150, middle.y);
    EXPECT_LT(map.view().scale, 5.0f);
    dialog->twoFingerUp(-1, -1);
    EXPECT_FALSE(map.pinching());
}

TEST_F(InteractiveMapTest, TheMapOfADraggedPointDialog) {
    // Opened without a card and without the test's timers: a drag with no fling after it starts no
    // motion, so nothing here needs stepping.
    MapPointDlg dialog(centre_, 0.0f, 6, nullptr, nullptr, nullptr, nullptr);
    dialog.create();
    dialog.root()->setSize(ui::Size{320, 240});
    dialog.root()->layout();
    InteractiveMapControl& map = *dialog.interactiveMap();
    // The comparison below expects the picture to move in one piece with the map, so label
    // placement is kept out of it.
    map.renderContext().setLabelLayout(nullptr);
    graphics::Painter before(graphics::Argb32, 320, 240);
    dialog.paint(before);

    const os::Point press{map.x() + map.width() / 2, map.y() + map.height() / 2};
    const os::Point pressed = underWindow(map, press);
    dialog.pointerDown(press.x, press.y);
    dialog.pointerMove(press.x + 60, press.y + 25, app::Window::kPointerContact);
    dialog.pointerUp(press.x + 60, press.y + 25);
    // An exact match here, without the pixel of play the other drags get: the pan is a single move
    // straight to this place.
    EXPECT_EQ(onWindow(map, pressed), (os::Point{press.x + 60, press.y + 25}));
    graphics::Painter after(graphics::Argb32, 320, 240);
    dialog.paint(after);
    graphics::testing::saveForLooking(after, "map_point_dialog_dragged");

    // The town moved with the finger: what was at the press is drawn where
    // the finger let go.
    std::int32_t same = 0, checked = 0;
    // A grid of 5 by 5 points around the press, 25 in all, each compared with the pixel 60 to the
    // right and 25 down in the second picture.
    for (std::int32_t y = -10; y <= 10; y += 5) {
        for (std::int32_t x = -10; x <= 10; x += 5) {
            graphics::Color was = 0, now = 0;
            before.getPixel(was, press.x + x, press.y + y);
            after.getPixel(now, press.x + 60 + x, press.y + 25 + y);
            same += was == now ? 1 : 0;
            ++checked;
        }
    }
    // In whole numbers 25 * 3 / 4 is 18, so up to 7 points may differ, which leaves room for edges
    // that are drawn slightly differently after the move.
    EXPECT_GE(same, checked * 3 / 4);
}

}  // namespace
}  // namespace screens::mapcontrol
