// The map window over the demo town with its balloons and fake friends,
// dispatch and road events: a tap on a friend opens the friend's balloon in
// the overlay layer, taps on the balloon's parts reach the friends service,
// the balloon follows the frames, a road event's buttons vote, the window's
// own balloon operations, and the window refusing a balloon that would not
// lie on the screen.
#include "screens/mapscreen/MapScreenOverlays.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/balloons/BalloonKinds.h"
#include "screens/testing/BalloonFixture.h"
#include "screens/testing/TownMapWindow.h"
#include "settings/Settings.h"
#include "ui/core/UIEvent.h"

namespace screens {
namespace {

class BalloonsOnTown : public testing::TownMapWindowTest {
protected:
    void install() override {
        FriendsAccess::install(&friends_);
        DispatchAccess::install(&dispatch_);
        RoadEventAccess::install(&events_);
        friends_.markersObject = &markers_;
    }
    void uninstall() override {
        FriendsAccess::install(nullptr);
        DispatchAccess::install(nullptr);
        RoadEventAccess::install(nullptr);
    }

    void frame() {
        window_->paint(page_);
        if (window_->framesDrawn() == 0) window_->paint(page_);
    }
    os::Point middle() const { return os::Point{kWidth / 2, kHeight * 2 / 3}; }
    os::Point mapPointAt(const os::Point& screen) {
        os::Point p;
        window_->view().screenToMap(screen.x, screen.y, p);
        return p;
    }
    // A click where a part of the balloon lies, as the window delivers it.
    void clickOn(const ui::Widget* part) {
        const os::Rect r = part->bounds();
        ui::UIEvent click(ui::UIEvent::kClick, os::Point{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2});
        window_->dispatchEvent(click);
    }
    OverlayPanel* balloon() { return window_->balloons().manager().current(); }

    testing::FakeFriends friends_;
    testing::FakeDispatch dispatch_;
    testing::FakeRoadEvents events_;
    testing::RecordingMarkers markers_;
    graphics::Painter page_{graphics::Argb32, kWidth, kHeight};
};

TEST_F(BalloonsOnTown, ATappedFriendGetsABalloonWhosePartsReachTheService) {
    frame();
    FriendEntry entry;
    entry.idA = 5;
    entry.idB = 105;
    entry.hasProfile = true;
    entry.name = os::String(u"Ann");
    entry.state = 1;
    entry.hasPosition = true;
    entry.position = mapPointAt(middle());
    friends_.entries.push_back(entry);
    friends_.tapHits = true;
    friends_.tapped = {5, 105};
    settings::Settings::instance().FriendsServiceEnabled.set(true);

    ASSERT_TRUE(window_->onTap(middle().x, middle().y));
    ASSERT_NE(balloon(), nullptr);
    EXPECT_EQ(balloon()->kind(), OverlayPanel::kFriend);
    EXPECT_EQ(balloon()->parent(), &window_->overlayLayer());
    EXPECT_EQ(window_->balloons().openPopupKind(), MapOverlays::PickKind::kFriend);
    EXPECT_EQ(markers_.log, "highlight 5,105 ");
    EXPECT_TRUE(balloon()->fits());

    clickOn(balloon()->leftPart());
    clickOn(balloon()->rightPart());
    ASSERT_EQ(friends_.calls.size(), 2u);
    // Back on top, the avatar is asked for again.
    friends_.avatarRequests.clear();
    friends_.entries[0].hasAvatar = true;
    friends_.entries[0].avatarId = 31;
    window_->showFriendBalloon(5, 105);
    ASSERT_EQ(friends_.avatarRequests.size(), 1u);
    window_->resume();
    EXPECT_EQ(friends_.avatarRequests.size(), 2u);
    EXPECT_EQ(friends_.avatarRequests.back(), 31);
    EXPECT_EQ(friends_.calls[0], "profile 5");
    EXPECT_EQ(friends_.calls[1], "markers 5");

    // The balloon follows the drawn frames.
    window_->panBy(30, 0);
    frame();
    graphics::testing::saveForLooking(page_, "map_window_friend_balloon");
    os::Point tip;
    window_->lastDrawnView().mapToScreenInt(entry.position.x, entry.position.y, tip);
    EXPECT_EQ(balloon()->anchorOnScreen(), tip);

    // Back closes the card and the balloon with it.
    EXPECT_TRUE(window_->onBack());
    EXPECT_EQ(balloon(), nullptr);
    for (std::uint32_t i = 0; i < window_->overlayLayer().childCount(); ++i) {
        EXPECT_EQ(dynamic_cast<OverlayPanel*>(window_->overlayLayer().childAt(i)), nullptr);
    }
    EXPECT_NE(markers_.log.find("clear"), std::string::npos);
}

TEST_F(BalloonsOnTown, ARoadEventsButtonsVote) {
    frame();
    events_.picks = true;
    events_.hasEvent = true;
    events_.event.type = 3;
    events_.event.created = events_.now - 60;
    ASSERT_TRUE(window_->onTap(middle().x, middle().y));
    // The card stands at the tapped point; the event must lie there.
    events_.event.position = window_->cursorCard().point();
    window_->balloons().showPopup(MapOverlays::PickKind::kEvent, window_->cursorCard());
    ASSERT_NE(balloon(), nullptr);
    ASSERT_EQ(balloon()->kind(), OverlayPanel::kRoadEvent);
    clickOn(balloon()->rightPart());
    ASSERT_EQ(events_.votes.size(), 1u);
    EXPECT_EQ(balloon(), nullptr) << "a vote closes the card";
}

TEST_F(BalloonsOnTown, TheWindowShowsVehicleBalloonsThatFitOnly) {
    frame();
    dispatch_.vehicles.push_back(
        DispatchVehicle{os::String(u"V-9"), os::String(u"Truck"), mapPointAt(middle())});
    EXPECT_TRUE(window_->showVehicleBalloon(os::String(u"V-9")));
    ASSERT_NE(balloon(), nullptr);
    EXPECT_EQ(window_->balloons().openPopupKind(), MapOverlays::PickKind::kVehicle);
    clickOn(balloon()->leftPart());
    ASSERT_EQ(dispatch_.shownAt.size(), 1u) << "the vehicles at the balloon's point";

    dispatch_.vehicles[0].position = mapPointAt(os::Point{2, middle().y});
    EXPECT_FALSE(window_->showVehicleBalloon(os::String(u"V-9"))) << "at the edge it would not fit";
    EXPECT_EQ(balloon(), nullptr);
    EXPECT_FALSE(window_->showVehicleBalloon(os::String(u"V-0")));
}

TEST_F(BalloonsOnTown, ATapOnADrawnIconOpensItsObjectsBalloon) {
    frame();
    const os::Point at = mapPointAt(middle());
    testing::FakeHotel hotel(at, u"Grand", 2);
    const os::Point m = middle();
    window_->balloons().selection().addIcon(
        DrawnIcon{os::Rect(m.x - 8, m.y - 8, m.x + 8, m.y + 8), OnlinePOI::kTypeCode, at, 1});
    ASSERT_TRUE(window_->onTap(m.x + 3, m.y + 2));
    ASSERT_NE(balloon(), nullptr);
    EXPECT_EQ(window_->balloons().openPopupKind(), MapOverlays::PickKind::kObject);
    EXPECT_EQ(window_->cursorCard().point(), at) << "the card on the object's own point";
    os::Point where;
    ASSERT_TRUE(window_->balloons().popupObjectPoint(where));
    EXPECT_EQ(where, at);
    EXPECT_TRUE(window_->balloons().selection().hasSelection()) << "the map draws it highlighted";
    // The card describes the picked object, not what lies nearest its point.
    const ObjectCard* first = window_->cursorCard().firstCard();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, os::String(u"Grand"));
    EXPECT_TRUE(first->chosen());
    ASSERT_EQ(window_->cursorCard().cards().size(), 1u);
    os::String text;
    window_->cursorCard().text(text);
    EXPECT_NE(std::u16string(text.c_str()).find(u"Grand"), std::u16string::npos)
        << "the card's text names it";
}

TEST_F(BalloonsOnTown, AFriendComingUnderTheCardGetsItsBalloonAfterTheNextFrame) {
    frame();
    ASSERT_TRUE(window_->onTap(middle().x, middle().y));
    ASSERT_FALSE(window_->cursorCard().hidden());
    EXPECT_EQ(balloon(), nullptr) << "nothing there";
    FriendEntry entry;
    entry.idA = 8;
    entry.idB = 9;
    entry.hasProfile = true;
    entry.state = 1;
    entry.hasPosition = true;
    entry.position = window_->cursorCard().point();
    friends_.entries.push_back(entry);
    friends_.tapHits = true;
    friends_.tapped = {8, 9};
    settings::Settings::instance().FriendsServiceEnabled.set(true);
    window_->markMapDirty();
    frame();
    ASSERT_NE(balloon(), nullptr);
    EXPECT_EQ(window_->balloons().openPopupKind(), MapOverlays::PickKind::kFriend);
}

TEST_F(BalloonsOnTown, TheWindowShowsAFriendsBalloonByItsIds) {
    frame();
    FriendEntry entry;
    entry.idA = 2;
    entry.idB = 3;
    entry.hasProfile = true;
    entry.name = os::String(u"Bo");
    entry.hasPosition = true;
    entry.position = mapPointAt(middle());
    friends_.entries.push_back(entry);
    EXPECT_FALSE(window_->showFriendBalloon(2, 3)) << "the friends service is off";
    settings::Settings::instance().FriendsServiceEnabled.set(true);
    EXPECT_TRUE(window_->showFriendBalloon(2, 3));
    ASSERT_NE(balloon(), nullptr);
    EXPECT_FALSE(dynamic_cast<FriendPanel*>(balloon())->online());
    EXPECT_FALSE(window_->showFriendBalloon(4, 4));

    // Object balloons: point objects of the map only.
    ObjectCard card;
    card.kind = 0;
    card.source = kCardMapObject;
    card.type = 0x2A00;
    card.name = os::String(u"Mill");
    card.position = mapPointAt(middle());
    EXPECT_TRUE(window_->showObjectBalloon(card));
    EXPECT_EQ(window_->balloons().openPopupKind(), MapOverlays::PickKind::kObject);
    card.kind = 2;
    EXPECT_FALSE(window_->showObjectBalloon(card));

    // The window's balloons are the installed overlays while it lives.
    EXPECT_EQ(&MapOverlays::current(), &window_->balloons());
    window_.reset();
    EXPECT_EQ(dynamic_cast<MapScreenOverlays*>(&MapOverlays::current()), nullptr)
        << "the plain overlays again";
}

}  // namespace
}  // namespace screens
