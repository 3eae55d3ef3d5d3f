// The map control without a map: it draws nothing and stays clean, a value
// set again leaves it clean, the balloon after a frame is the friend's when
// a friend and an object lie under the card at once, what changes around it
// marks it dirty (ShowJams reaching its render context), and its animation
// layer is handed over and dropped when it ends.
#include "screens/mapscreen/mapcontrol/MapControl.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "map/formats/Map.h"
#include "render/context/MapRenderContext.h"
#include "screens/mapscreen/balloons/BalloonKinds.h"
#include "screens/mapscreen/balloons/OverlayManager.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/testing/BalloonFixture.h"
#include "settings/Settings.h"

namespace screens::mapcontrol {
namespace {

using screens::testing::BalloonFixture;

// Answers each marker lookup by the hit flag alone, whatever point is asked, so a test decides
// whether a friend lies under the card without drawing any markers.
class MarkersUnderCard final : public ControlFriendMarkers {
public:
    bool friendAt(const os::Point& screen, std::int32_t& idA, std::int32_t& idB) const override {
        // The point is recorded before hit is checked, so lookups that find nobody are seen as
        // well.
        asked.push_back(screen);
        if (!hit) return false;
        idA = 7;
        idB = 8;
        return true;
    }
    bool hit = false;
    // Mutable because friendAt is const in the interface but has to record its calls.
    mutable std::vector<os::Point> asked;
};

class FriendsWithMarkers final : public ControlFriends {
public:
    // The flag is copied when the markers are made. Changing hit on this layer later does not
    // reach markers that already exist, so a test sets it before it builds its control.
    std::unique_ptr<ControlFriendMarkers> createMarkers() override {
        auto made = std::make_unique<MarkersUnderCard>();
        made->hit = hit;
        // The caller owns the markers. This plain pointer is good only as long as the caller keeps
        // them, so tests read it while their control is alive.
        last = made.get();
        return made;
    }
    bool hit = false;
    MarkersUnderCard* last = nullptr;
};

class MapControlTest : public BalloonFixture {
protected:
    // The base fixture and friendsLayer_ are built before this body runs, so the layer can be
    // installed here and is in place for every control a test makes.
    MapControlTest() {
        ControlFriends::install(&friendsLayer_);
        FriendEntry entry;
        // The ids 7 and 8 are the ones friendAt reports. A marker hit therefore leads to this
        // entry, and the entry stands at centre_, where the tests put their card.
        entry.idA = 7;
        entry.idB = 8;
        entry.hasProfile = true;
        entry.hasPosition = true;
        entry.position = centre_;
        entry.name = u"Ann";
        friends_.entries.push_back(entry);
    }
    // The body of a destructor runs before the members go, so the layer is uninstalled while
    // friendsLayer_ still exists.
    ~MapControlTest() override { ControlFriends::install(nullptr); }

    // A card the object balloon accepts: kind 0 from the map. Tests that expect a refusal change
    // one field of it, so the refusal can only come from that field.
    static ObjectCard pointCard(const os::Point& at) {
        ObjectCard card;
        card.kind = 0;
        card.source = kCardMapObject;
        card.typeCode = 0x2f00;
        card.position = at;
        card.name = u"Fuel";
        return card;
    }

    FriendsWithMarkers friendsLayer_;
};

TEST_F(MapControlTest, WithNoMapOpenItDrawsNothingAndStaysClean) {
    // The whole test rests on this: a map left open by another test would give the control
    // something to draw.
    ASSERT_EQ(map::Map::currentMap(), nullptr);
    MapControl control(nullptr, false);
    control.setSize(ui::Size{64, 48});
    EXPECT_TRUE(control.isDirty()) << "a new control has never been drawn";
    graphics::Painter page(graphics::Argb32, 64, 48);
    // A known colour fills the page first, so that anything the control painted would show up as a
    // changed pixel.
    page.fillRect(graphics::Rect(0, 0, 64, 48), 0xFF123456u);
    graphics::PainterCanvas canvas(&page);
    control.draw(canvas);
    EXPECT_FALSE(control.isDirty());
    EXPECT_EQ(control.paintersMade(), 0u);
    EXPECT_EQ(control.offscreen(), nullptr);
    // Samples the page instead of reading all of it: rows 0, 7 up to 42 and columns 0, 9 up to 63
    // make 7 by 8, or 56 pixels.
    for (std::int32_t y = 0; y < 48; y += 7) {
        for (std::int32_t x = 0; x < 64; x += 9) {
            graphics::Color pixel = 0;
            page.getPixel(pixel, x, y);
            // The mask drops the alpha byte, so only the colour is compared.
            EXPECT_EQ(pixel & 0xFFFFFFu, 0x123456u) << x << "," << y;
        }
    }
    EXPECT_TRUE(control.firstFrame()) << "no frame was drawn";
}

TEST_F(MapControlTest, SettingAViewValueAgainLeavesTheMapClean) {
    struct Case {
        const char* what;
        bool sameCenter;
        bool sameScale;
        bool dirty;
    };
    // No row changes more than one value, so a dirty mark can be traced to the setter that made
    // it.
    const Case cases[] = {
        {"both again", true, true, false},
        {"another centre", false, true, true},
        {"another scale", true, false, true},
    };
    graphics::Painter page(graphics::Argb32, 32, 32);
    graphics::PainterCanvas canvas(&page);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapControl control(nullptr, false);
        control.setSize(ui::Size{32, 32});
        control.setCenter(centre_);
        control.setScale(5.0f);
        // Painting clears the mark left by construction and by the first setters. Without it the
        // control would be dirty in every row and the check below would prove nothing.
        control.paint(canvas);
        ASSERT_FALSE(control.isDirty());
        control.setCenter(c.sameCenter ? centre_ : os::Point{centre_.x + 100, centre_.y});
        control.setScale(c.sameScale ? 5.0f : 6.0f);
        EXPECT_EQ(control.isDirty(), c.dirty);
        EXPECT_EQ(control.view().scale, c.sameScale ? 5.0f : 6.0f);
        EXPECT_EQ(control.lastCenter().x, c.sameCenter ? centre_.x : centre_.x + 100);
    }
    // A control still at its initial size is painted first, so the mark checked next can only come
    // from the change to 32 by 32.
    MapControl control(nullptr, false);
    control.paint(canvas);
    control.setSize(ui::Size{32, 32});
    EXPECT_TRUE(control.isDirty()) << "a new size";
    control.paint(canvas);
    control.setSize(ui::Size{32, 32});
    EXPECT_FALSE(control.isDirty()) << "the same size";
}

TEST_F(MapControlTest, AFriendUnderTheCardWinsOverTheObjectThere) {
    struct Case {
        const char* what;
        bool friendsService;
        bool friendThere;
        std::int32_t balloon;
    };
    const Case cases[] = {
        {"friend and object", true, true, OverlayPanel::kFriend},
        {"object alone", true, false, OverlayPanel::kMapObject},
        {"friends service off", false, true, OverlayPanel::kMapObject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings::Settings::instance().FriendsServiceEnabled.set(c.friendsService);
        // Set before the control is made, because createMarkers copies the flag into the markers.
        friendsLayer_.hit = c.friendThere;
        MapControl control(nullptr, false);
        control.setSize(ui::Size{320, 240});
        control.setCenter(centre_);
        control.setScale(4.0f);
        const ObjectCard card = pointCard(centre_);
        // The card lies at centre_, the same place as the friend's entry, so both compete for the
        // one balloon.
        control.showCard(centre_, 0.0f, &card);
        // Called directly, without painting a frame: no map is needed to choose the balloon.
        control.updateBalloon();
        ASSERT_EQ(control.currentBalloonKind(), c.balloon);
        EXPECT_TRUE(control.isCurrentBalloon(control.currentBalloon()));
        EXPECT_EQ(control.currentBalloon()->parent(), control.balloonHolder());
        if (c.balloon == OverlayPanel::kFriend) {
            // The cast is sound because the kind was asserted to be that of a friend's balloon
            // above.
            const auto* balloon = static_cast<const FriendPanel*>(control.currentBalloon());
            EXPECT_EQ(balloon->idA(), 7);
            // The marker's tip stands on the card's point: one pixel above.
            os::Point screen;
            // The expected row is worked out from the control's own view: a card that falls on row
            // 120 must have been looked up at row 119.
            control.view().mapToScreenInt(centre_.x, centre_.y, screen);
            ASSERT_FALSE(friendsLayer_.last->asked.empty());
            EXPECT_EQ(friendsLayer_.last->asked.front().y, screen.y - 1);
        } else {
            EXPECT_TRUE(control.balloons().isFixedObjectBalloon()) << "the card's own object, at the card";
        }
        // A card put anew takes the balloon away.
        control.showCard(centre_, 0.0f, nullptr);
        // Kind 0 means that no balloon is shown.
        EXPECT_EQ(control.currentBalloonKind(), 0);
    }
}

TEST_F(MapControlTest, TheObjectBalloonIsOnlyForPointMapObjects) {
    MapControl control(nullptr, false);
    control.setSize(ui::Size{320, 240});
    control.setCenter(centre_);
    ObjectCard line = pointCard(centre_);
    line.kind = 1;
    control.showObjectBalloon(line);
    EXPECT_EQ(control.currentBalloonKind(), 0);
    ObjectCard address = pointCard(centre_);
    address.source = kCardAddress;
    control.showObjectBalloon(address);
    EXPECT_EQ(control.currentBalloonKind(), 0);
    // The same control accepts the unchanged card, which shows that the two refusals came from the
    // kind and the source and not from the control's state.
    control.showObjectBalloon(pointCard(centre_));
    EXPECT_EQ(control.currentBalloonKind(), OverlayPanel::kMapObject);
    EXPECT_TRUE(control.isDirty());
}

// Keeps the registered listeners in a list, so a test can see both that a control registers and
// that it takes itself out again.
class RecordingPois final : public ControlOnlinePois {
public:
    void addListener(OnlinePoiListener* l) override { listeners.push_back(l); }
    void removeListener(OnlinePoiListener* l) override { std::erase(listeners, l); }
    std::vector<OnlinePoiListener*> listeners;
};

TEST_F(MapControlTest, WhatChangesAroundTheMapMarksItDirty) {
    // Installed before the control is made, because the control registers while it is constructed.
    // The inner block then ends the control while pois still exists, so the removal can be
    // checked.
    RecordingPois pois;
    ControlOnlinePois::install(&pois);
    {
        MapControl control(nullptr, false);
        control.setSize(ui::Size{32, 32});
        ASSERT_EQ(pois.listeners.size(), 1u);
        EXPECT_EQ(pois.listeners.front(), &control);
        graphics::Painter page(graphics::Argb32, 32, 32);
        graphics::PainterCanvas canvas(&page);
        struct Case {
            const char* what;
            std::function<void()> notify;
        };
        const Case cases[] = {
            {"a fix", [&] { control.onFix(app::GpsFix{}); }},
            {"a new route", [&] { control.onRouteChanged(); }},
            {"the route gone", [&] { control.onRouteCleared(true); }},
            {"the jams", [&] { control.onJamsUpdated(); }},
            {"the display", [&] { control.onSkinChanged(); }},
            {"an online point", [&] { control.onPoiChanged(os::Rect(0, 0, 10, 10)); }},
            {"the online points anew", [&] { control.onPoisReset(); }},
            {"the categories", [&] { control.onCategoriesChanged(); }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Painted clean before each notice, otherwise the mark left by the previous case would
            // hide a notice that does nothing.
            control.paint(canvas);
            ASSERT_FALSE(control.isDirty());
            c.notify();
            EXPECT_TRUE(control.isDirty());
        }
        // Nothing else moves the map: the route's progress alone does not.
        control.paint(canvas);
        control.onRouteAdvanced(1, 0);
        EXPECT_FALSE(control.isDirty());

        // The settings' notices, as the application delivers them: only
        // ShowJams reaches the render context.
        settings::Settings& s = settings::Settings::instance();
        os::List<os::Setting*> changed;
        changed.pushBack(&s.ShowJams);
        // Goes off, on and off again, so both directions are seen and the context ends with the
        // jams hidden for the check that follows.
        for (const bool on : {false, true, false}) {
            s.ShowJams.set(on);
            control.settingsChanged(changed);
            EXPECT_EQ(control.renderContext().jamsVisible(), on);
        }
        // ShowJams is now on, but the notice names only ShowWaypoints. The context must stay off,
        // which shows that it goes by the list of changed settings and not by the current value.
        s.ShowJams.set(true);
        os::List<os::Setting*> other;
        other.pushBack(&s.ShowWaypoints);
        control.settingsChanged(other);
        EXPECT_FALSE(control.renderContext().jamsVisible());
    }
    EXPECT_TRUE(pois.listeners.empty()) << "a control that goes stops listening";
    ControlOnlinePois::install(nullptr);
}

// Hands out the ids 1, 2 and so on and never calls the functor, so an animation moves only when
// the test reports a step itself.
class CountingTimers final : public AnimationTimers {
public:
    std::int32_t start(std::uint32_t, os::Functor*) override { return ++started; }
    void kill(std::int32_t& id) override { id = -1; }
    std::int32_t started = 0;
};

class StepAnimation final : public ViewAnimation {
public:
    StepAnimation(MapControl& control, CountingTimers& timers)
        : ViewAnimation(control.view(), &control, control, &timers) {}
    bool step() override { return true; }
    void restart() override { restartTimer(); }
    void takeOver(ViewAnimation* previous) override {
        // Notes the previous layer before the base class deals with it. Null means there was none.
        tookOver = previous;
        ViewAnimation::takeOver(previous);
    }
    ViewAnimation* tookOver = nullptr;
};

TEST_F(MapControlTest, ANewLayerTakesOverAndAFinishedOneGoes) {
    CountingTimers timers;
    MapControl control(nullptr, false);
    auto first = std::make_unique<StepAnimation>(control, timers);
    // The control takes ownership in setLayer, so the test keeps a plain pointer to compare with.
    StepAnimation* firstSeen = first.get();
    control.setLayer(std::move(first));
    EXPECT_EQ(firstSeen->tookOver, nullptr);
    auto second = std::make_unique<StepAnimation>(control, timers);
    StepAnimation* secondSeen = second.get();
    control.setLayer(std::move(second));
    // Only the addresses are compared. The first layer may already be gone by now, so firstSeen
    // must not be followed.
    EXPECT_EQ(secondSeen->tookOver, firstSeen);
    EXPECT_EQ(control.layer(), secondSeen);

    graphics::Painter page(graphics::Argb32, 8, 8);
    graphics::PainterCanvas canvas(&page);
    control.paint(canvas);
    ASSERT_FALSE(control.isDirty());
    // With false the animation goes on: the map is marked for drawing and the layer stays.
    control.animationStepped(*secondSeen, false);
    EXPECT_TRUE(control.isDirty());
    EXPECT_EQ(control.layer(), secondSeen);
    // With true the animation is finished and the control drops the layer, so secondSeen must not
    // be used after this call.
    control.animationStepped(*secondSeen, true);
    EXPECT_EQ(control.layer(), nullptr);
}

}  // namespace
}  // namespace screens::mapcontrol
