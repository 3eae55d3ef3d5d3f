// The balloon manager and the friend, road event and vehicle balloons over
// fake services: which balloon each request makes (or none), the host's
// refusal, hiding with the selection and the friend's highlight, friends
// that change, move, go offline or disappear, devices, vehicles that go
// away, the road event's text and buttons, the lane text and the friend's
// position age badge.
#include "screens/mapscreen/balloons/OverlayManager.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "screens/mapscreen/CursorCard.h"
#include "screens/mapscreen/balloons/BalloonKinds.h"
#include "screens/mapscreen/balloons/RoadEventLaneText.h"
#include "screens/testing/BalloonFixture.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

namespace img = graphics::img;
using testing::utf8;

// A host that takes only balloons that fit, as the main map window does,
// and counts its redraws.
class HostManager final : public OverlayManager {
public:
    using OverlayManager::OverlayManager;
    // Refuses nothing until a test sets onlyFitting, so most tests see each balloon the manager
    // makes.
    bool accept(OverlayPanel& panel) override { return !onlyFitting || panel.fits(); }
    // Replaces the request to the application, so the count holds exactly the redraws asked for
    // through this hook. closeGone() also asks the application directly, which is not counted.
    void redrawMap() override { ++redraws; }
    bool onlyFitting = false;
    std::int32_t redraws = 0;
};

// The other ids follow from the first: friend 1 has idB 101 and user 7001. State 1 is online and 0
// offline. The entry has both a profile and a position, the two things showFriend() insists on;
// tests take away what they need missing.
FriendEntry friendAt(std::int32_t idA, const os::Point& at, std::int32_t state = 1) {
    FriendEntry e;
    e.idA = idA;
    e.idB = idA + 100;
    e.hasProfile = true;
    e.userId = 7000 + idA;
    e.name = os::String(u"Ann");
    e.caption = os::String(u"On the way");
    e.state = state;
    e.hasPosition = true;
    e.position = at;
    return e;
}

// The markers are declared before the manager and so outlive it, as it may still point to them
// when it is destroyed.
class OverlayManagerTest : public testing::BalloonFixture {
protected:
    OverlayManagerTest() : manager_(area_, frame_) { friends_.markersObject = &markers_; }

    // Null without a balloon and for one of another kind. The pointer is good only until the next
    // hide or show.
    FriendPanel* friendPanel() { return dynamic_cast<FriendPanel*>(manager_.current()); }

    testing::RecordingMarkers markers_;
    HostManager manager_;
};

// The log and the redraw count are checked together: one highlight and one redraw for showing, one
// clear and one redraw for hiding, then nothing more.
TEST_F(OverlayManagerTest, AFriendBalloonHighlightsTheFriendUntilHidden) {
    EXPECT_EQ(friends_.friendsListener, &manager_) << "registered with both notifiers";
    EXPECT_EQ(friends_.devicesListener, &manager_);
    friends_.entries.push_back(friendAt(1, centre_));
    OverlayPanel* shown = manager_.showFriend(&markers_, 1, 101);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->kind(), OverlayPanel::kFriend);
    EXPECT_EQ(shown->anchor(), centre_);
    EXPECT_EQ(friendPanel()->userId(), 7001);
    EXPECT_EQ(utf8(friendPanel()->name()), "Ann");
    EXPECT_EQ(markers_.log, "highlight 1,101 ");
    EXPECT_EQ(manager_.redraws, 1);
    EXPECT_EQ(shown->leftCode(), 0);
    EXPECT_EQ(shown->rightCode(), 1);

    EXPECT_TRUE(manager_.hide());
    EXPECT_EQ(manager_.current(), nullptr);
    EXPECT_EQ(markers_.log, "highlight 1,101 clear ");
    EXPECT_EQ(manager_.redraws, 2);
    EXPECT_FALSE(manager_.hide()) << "nothing left to clear: no redraw";
    EXPECT_EQ(manager_.redraws, 2);
}

// Each of the three fails another condition of showFriend(): no profile, no position, and not
// found at all. The empty log shows that none got as far as the highlight.
TEST_F(OverlayManagerTest, FriendsWithoutProfileOrPositionGetNoBalloon) {
    FriendEntry noProfile = friendAt(1, centre_);
    noProfile.hasProfile = false;
    FriendEntry noPosition = friendAt(2, centre_);
    noPosition.hasPosition = false;
    friends_.entries = {noProfile, noPosition};
    EXPECT_EQ(manager_.showFriend(&markers_, 1, 101), nullptr);
    EXPECT_EQ(manager_.showFriend(&markers_, 2, 102), nullptr);
    EXPECT_EQ(manager_.showFriend(&markers_, 3, 103), nullptr) << "unknown";
    EXPECT_EQ(markers_.log, "");
}

TEST_F(OverlayManagerTest, TheHostRefusesABalloonThatDoesNotFit) {
    manager_.onlyFitting = true;
    os::Point nearEdge;
    // 10 px from the left edge with a 30 px tail: 20 px off the screen.
    view_.screenToMap(10, 200, nearEdge);
    friends_.entries.push_back(friendAt(1, nearEdge));
    EXPECT_EQ(manager_.showFriend(&markers_, 1, 101), nullptr);
    // The refused panel is already deleted, so current_ is null and the highlight step is skipped.
    EXPECT_EQ(markers_.log, "") << "a refused balloon highlights nothing";
    // Same friend and same host, only the position differs, so it was the place that caused the
    // refusal.
    friends_.entries[0].position = centre_;
    ASSERT_NE(manager_.showFriend(&markers_, 1, 101), nullptr);
    EXPECT_TRUE(manager_.current()->fits());
}

// Takes one balloon through the life of its friend. The panel's address is compared after each
// step: a change or move must work on the same object, because the host has already added it to
// its holder widget.
TEST_F(OverlayManagerTest, FriendChangesMovesAndDisappearances) {
    friends_.entries.push_back(friendAt(1, centre_));
    ASSERT_NE(manager_.showFriend(&markers_, 1, 101), nullptr);
    FriendPanel* panel = friendPanel();

    // Moved: the anchor goes along.
    const os::Point there{centre_.x + 500, centre_.y - 300};
    friends_.entries[0].position = there;
    manager_.onFriendMoved(1, 101);
    EXPECT_EQ(manager_.current(), panel);
    EXPECT_EQ(panel->anchor(), there);
    // The shown entry is a friend's, so the search for a device balloon finds none and returns
    // before any lookup.
    manager_.onDeviceMoved(1, 101);
    EXPECT_EQ(panel->anchor(), there) << "a friend entry ignores the devices";

    // A new caption, same state: the same balloon with new texts.
    friends_.entries[0].caption = os::String(u"Parked");
    // The new texts are read from the service's entry; the notification brings only ids.
    manager_.onFriendChanged(1, 101);
    EXPECT_EQ(manager_.current(), panel);
    auto* item = dynamic_cast<FriendPanelItem*>(panel->middlePart());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(utf8(item->caption()), "Parked");

    // Offline: the balloon stays, every picture takes the offline look.
    friends_.entries[0].state = 0;
    // Going offline is a change of state, not a loss of position, so the balloon must survive it.
    // The tails, arrow, avatar and body are checked one by one because each has a picture of its
    // own to swap.
    manager_.onFriendChanged(1, 101);
    ASSERT_EQ(manager_.current(), panel);
    EXPECT_FALSE(panel->online());
    EXPECT_TRUE(graphics::ImageSpec::equals(panel->leftTail().image(), img::kNpFriendBalloonCursorOfflineL));
    EXPECT_TRUE(graphics::ImageSpec::equals(panel->rightTail().image(), img::kNpFriendBalloonCursorOfflineR));
    auto* arrow = dynamic_cast<ui::OverlayButton*>(panel->rightPart());
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(graphics::ImageSpec::equals(arrow->image(), img::kNpFriendBalloonArrowOffline));
    auto* avatar = dynamic_cast<FriendAvatarButton*>(panel->leftPart());
    ASSERT_NE(avatar, nullptr);
    EXPECT_FALSE(avatar->online());
    EXPECT_TRUE(graphics::ImageSpec::equals(avatar->image(), img::kNpFriendBalloonIconOffline));
    EXPECT_TRUE(graphics::ImageSpec::equals(avatar->shownAvatar(), img::kNpAvatarNoOfflineSmall));
    auto* body = dynamic_cast<FriendPanelItem*>(panel->middlePart());
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(graphics::ImageSpec::equals(body->normalImage(), img::kNpFriendBalloonBodyOffline));

    // The position is gone: the balloon closes.
    friends_.entries[0].hasPosition = false;
    // Closing deletes the panel, so panel must not be used from here on.
    manager_.onFriendMoved(1, 101);
    EXPECT_EQ(manager_.current(), nullptr);
    EXPECT_NE(markers_.log.find("clear"), std::string::npos);
}

// The same ids stand in two lists: the friends' entries, from which the balloon is made, and the
// devices, from which it is moved. Listing the id pair in deviceIds makes the balloon a device's.
TEST_F(OverlayManagerTest, ADeviceBalloonFollowsTheDevices) {
    friends_.entries.push_back(friendAt(4, centre_));
    friends_.deviceIds.push_back({4, 104});
    ASSERT_NE(manager_.showFriend(&markers_, 4, 104), nullptr);
    ASSERT_TRUE(friendPanel()->isDevice());
    const os::Point there{centre_.x - 700, centre_.y};
    friends_.devices.push_back(friendAt(4, there));
    // For a friend's balloon this would mean closing. Both friend notifications that follow must
    // leave the device balloon alone.
    friends_.entries[0].hasPosition = false;
    manager_.onFriendMoved(4, 104);
    manager_.onFriendChanged(4, 104);
    ASSERT_NE(manager_.current(), nullptr) << "the friends notifier leaves a device alone";
    manager_.onDeviceMoved(4, 104);
    EXPECT_EQ(manager_.current()->anchor(), there);
    // With the device gone findDevice() fails, and the balloon closes although its id pair is
    // still in deviceIds.
    friends_.devices.clear();
    manager_.onDeviceMoved(4, 104);
    EXPECT_EQ(manager_.current(), nullptr);
}

// A second manager in an inner scope shows registration and removal within one test.
TEST_F(OverlayManagerTest, TheManagerLeavesTheNotifiersWhenItGoes) {
    {
        HostManager other(area_, frame_);
        EXPECT_EQ(friends_.friendsListener, &other);
    }
    // The fake keeps one listener of each sort, so the second manager had taken the fixture
    // manager's place; its leaving empties both.
    EXPECT_EQ(friends_.friendsListener, nullptr);
    EXPECT_EQ(friends_.devicesListener, nullptr);
}

// The object is selected directly in the render context, without a balloon. hide() must still
// clear it and return true, as its answer depends on the highlight and not on the balloon.
TEST_F(OverlayManagerTest, HidingClearsTheSelection) {
    frame_.selectObject(12, os::String(u"Inn"), centre_, 3);
    labels_->pinnedRect = os::Rect(10, 10, 30, 40);
    EXPECT_TRUE(manager_.hitsSelection(os::Point{20, 20}));
    // The drawn rectangle spans x 10 to 30, so 40 is to its right.
    EXPECT_FALSE(manager_.hitsSelection(os::Point{40, 20}));
    EXPECT_TRUE(manager_.hide());
    EXPECT_FALSE(frame_.hasSelection());
    // The rectangle is still set in the fake, so the miss comes from the selection being gone.
    EXPECT_FALSE(manager_.hitsSelection(os::Point{20, 20}));
    EXPECT_EQ(manager_.redraws, 1);
}

// --- Vehicles ---------------------------------------------------------------------------------

TEST_F(OverlayManagerTest, AVehicleBalloonStandsOverItsPictureAndGoesWithTheVehicle) {
    // The panel is made, does not find its vehicle and is deleted again.
    EXPECT_EQ(manager_.showVehicle(os::String(u"V-1")), nullptr) << "no such vehicle";
    dispatch_.vehicles.push_back(DispatchVehicle{os::String(u"V-1"), os::String(u"Van"), centre_});
    OverlayPanel* shown = manager_.showVehicle(os::String(u"V-1"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->kind(), OverlayPanel::kVehicle);
    auto* car = dynamic_cast<PanelIconButton*>(shown->leftPart());
    ASSERT_NE(car, nullptr);
    EXPECT_TRUE(graphics::ImageSpec::equals(car->iconImage(), img::kDispatchCar));
    auto* item = dynamic_cast<PanelTextItem*>(shown->middlePart());
    ASSERT_NE(item, nullptr);
    // Name and id stand on two lines, parted by a carriage return and line feed.
    EXPECT_EQ(utf8(item->label().text()), "Van\r\nV-1");

    // Top down the tip stands half the 20 px picture above the vehicle.
    manager_.reposition(view_);
    os::Point vehicle;
    view_.mapToScreenInt(centre_.x, centre_.y, vehicle);
    EXPECT_NEAR(shown->anchorOnScreen().y, vehicle.y - 10, 1);
    EXPECT_NEAR(shown->anchorOnScreen().x, vehicle.x, 1);
    EXPECT_FALSE(shown->isHidden());

    dispatch_.vehicles.clear();
    // The vehicle is looked up again at each reposition. A lost one only hides the panel; the
    // manager still owns it, so shown stays valid.
    manager_.reposition(view_);
    EXPECT_TRUE(shown->isHidden()) << "gone from the dispatch list: hidden at the next frame";

    // A vehicle whose screen row in the view lies at the low end of the
    // 32-bit range, nearer to it than the lift: the balloon stays hidden.
    render::MapViewport plain = view_;
    plain.ratioNum = 1;
    plain.ratioDen = 1;
    os::Point far;
    plain.screenToMap(160, std::numeric_limits<std::int32_t>::min() + 3, far);
    // The vehicle is listed again, so the balloon cannot be hidden for want of it. Its row is only
    // 3 above the lowest 32-bit value, and taking the lift off would leave the range.
    dispatch_.vehicles.push_back(DispatchVehicle{os::String(u"V-1"), os::String(u"Van"), far});
    manager_.reposition(plain);
    EXPECT_TRUE(shown->isHidden());
}

// An empty name brings no empty first line: the text is the id without a line break.
TEST_F(OverlayManagerTest, AVehicleWithoutANameShowsItsIdAlone) {
    dispatch_.vehicles.push_back(DispatchVehicle{os::String(u"V-2"), os::String(), centre_});
    ASSERT_NE(manager_.showVehicle(os::String(u"V-2")), nullptr);
    auto* item = dynamic_cast<PanelTextItem*>(manager_.current()->middlePart());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(utf8(item->label().text()), "V-2");
}

// --- Road events ------------------------------------------------------------------------------

TEST_F(OverlayManagerTest, ARoadEventBalloonOnlyAtTheCardsPoint) {
    // The card is set once and used for every attempt; only the fake service's answer changes
    // between them.
    CursorCard card;
    card.set(centre_, view_, nullptr);
    EXPECT_EQ(manager_.showRoadEvent(card), nullptr) << "the card found no event";
    events_.hasEvent = true;
    events_.event.type = 3;
    // One map unit is enough to count as elsewhere: the event must lie exactly where the card
    // points.
    events_.event.position = os::Point{centre_.x + 1, centre_.y};
    EXPECT_EQ(manager_.showRoadEvent(card), nullptr) << "an event away from the card's point";
    events_.event.position = centre_;
    OverlayPanel* shown = manager_.showRoadEvent(card);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->kind(), OverlayPanel::kRoadEvent);
    EXPECT_EQ(shown->leftCode(), 0) << "reject";
    EXPECT_EQ(shown->rightCode(), 1) << "accept";
    EXPECT_EQ(shown->middleCode(), 2);
    auto* reject = dynamic_cast<ui::OverlayButton*>(shown->leftPart());
    auto* accept = dynamic_cast<ui::OverlayButton*>(shown->rightPart());
    ASSERT_NE(reject, nullptr);
    ASSERT_NE(accept, nullptr);
    EXPECT_TRUE(graphics::ImageSpec::equals(reject->image(), img::kNpEventMessageReject));
    EXPECT_TRUE(graphics::ImageSpec::equals(accept->image(), img::kNpEventMessageAccept));

    events_.event.messageOnly = 1;
    // Showing again deletes the first balloon, so its buttons must not be touched after this call.
    shown = manager_.showRoadEvent(card);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->leftPart(), nullptr) << "a message takes no votes";
    EXPECT_EQ(shown->rightPart(), nullptr);
    auto* item = dynamic_cast<PanelTextItem*>(shown->middlePart());
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(graphics::ImageSpec::equals(item->normalImage(), img::kNpEventMessageBodyOnly));
}

TEST(RoadEventLaneText, NamesTheLanesRightMiddleLeft) {
    struct Case {
        std::uint8_t lanes;
        const char* text;
    };
    // The lanes are bits: 1 right, 2 middle, 4 left, named in that order, so 5 is right and left.
    // Higher bits have no name: 0xF6 ends in 110 and reads as middle and left. 8 is not zero but
    // names no lane, which leaves just the full stop; 0 gives no text at all.
    const Case cases[] = {
        {0, ""},
        {1, "Right lane."},
        {2, "Middle lane."},
        {4, "Left lane."},
        {5, "Right lane, Left lane."},
        {7, "Right lane, Middle lane, Left lane."},
        {8, "."},
        {0xF6, "Middle lane, Left lane."},
    };
    for (const Case& c : cases) {
        RoadEventSummary event;
        event.lanes = c.lanes;
        EXPECT_EQ(utf8(roadEventLaneText(event)), c.text) << int(c.lanes);
    }
}

// The table covers both forms of the text. A vote event has type and age, then lanes and comment,
// each on a line of its own and only if there is one. A message has its comment alone, even when
// lanes are set.
TEST_F(OverlayManagerTest, TheRoadEventTextTellsTypeAgeLanesAndTheCommentsFirstLine) {
    struct Case {
        const char* what;
        std::uint8_t messageOnly;
        std::uint8_t lanes;
        const char16_t* comment;
        std::int64_t age;
        const char* text;
    };
    // Ages are in seconds: 3 * 3600 reads as 3 hours, 120 as 2 minutes. The comments end their
    // first line with a carriage return and line feed, a line feed or a carriage return, and each
    // must cut the text there.
    const Case cases[] = {
        {"a vote event with lanes and a comment", 0, 3, u"Two cars\r\nthird line", 3 * 3600,
         "Accident, 3 hours\r\nRight lane, Middle lane.\r\nTwo cars"},
        {"no lanes, no comment", 0, 0, u"", 120, "Accident, 2 minutes"},
        {"a line feed ends the comment too", 0, 0, u"Slow\nthere", 120, "Accident, 2 minutes\r\nSlow"},
        {"a message: the comment alone", 1, 7, u"Fog ahead\rmore", 120, "Fog ahead"},
        {"a message without comment is empty", 1, 0, u"", 120, ""},
    };
    for (const Case& c : cases) {
        RoadEventSummary event;
        event.type = 3;
        event.messageOnly = c.messageOnly;
        event.lanes = c.lanes;
        event.comment = os::String(c.comment);
        event.created = events_.now - c.age;
        EXPECT_EQ(utf8(RoadEventPanelItem::textOf(event)), c.text) << c.what;
    }
    // A creation time from the service so far back that the age leaves 64
    // bits reads as the oldest age the words can tell.
    RoadEventSummary oldest;
    oldest.type = 3;
    // This age, 4294967295 seconds, is the largest that 32 unsigned bits hold.
    oldest.created = events_.now - 0xFFFFFFFFll;
    RoadEventSummary broken = oldest;
    // Subtracting the lowest 64-bit value from a present time would overflow, so the age has to be
    // limited before the words are chosen.
    broken.created = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(utf8(RoadEventPanelItem::textOf(broken)), utf8(RoadEventPanelItem::textOf(oldest)));
}

// --- The friend's position age --------------------------------------------------------------------

TEST(PositionAgeBadge, ClassesAndPictures) {
    struct Case {
        std::int64_t age;
        std::int32_t ageClass;
        const graphics::ImageSpec* online;
    };
    // The classes change at 600, 3600 and 86400 seconds, ten minutes, an hour and a day, and each
    // limit already belongs to the older class: 599 is class 0, 600 is class 1. A negative age, a
    // position from the future, counts as fresh. The last age is over 12 thousand million seconds
    // and would not fit in 32 bits.
    const Case cases[] = {
        {-5, 0, nullptr},
        {0, 0, nullptr},
        {599, 0, nullptr},
        {600, 1, &img::kPmFriendsPositionAgeOld},
        {3599, 1, &img::kPmFriendsPositionAgeOld},
        {3600, 2, &img::kPmFriendsPositionAgeOlder},
        {86399, 2, &img::kPmFriendsPositionAgeOlder},
        {86400, 3, &img::kPmFriendsPositionAgeOldest},
        {400LL * 86400 * 365, 3, &img::kPmFriendsPositionAgeOldest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        const std::int32_t ageClass = PositionAgeBadge::classOf(c.age);
        EXPECT_EQ(ageClass, c.ageClass);
        EXPECT_EQ(PositionAgeBadge::imageOf(ageClass, true), c.online);
        // Offline friends have one grey picture for all three older classes; a fresh position has
        // none either way.
        EXPECT_EQ(PositionAgeBadge::imageOf(ageClass, false),
                  c.online ? &img::kPmFriendsPositionAgeGray : nullptr);
    }
}

TEST_F(OverlayManagerTest, TheFriendBalloonDrawsTheAgeOfTheLastPosition) {
    friends_.entries.push_back(friendAt(1, centre_));
    ASSERT_NE(manager_.showFriend(&markers_, 1, 101), nullptr);
    FriendPanel* panel = friendPanel();
    // A fixed tip keeps the balloon clear of the painter's edges, so the pixel read below exists.
    panel->placeAt(os::Point{160, 200});
    graphics::Painter painter(graphics::Argb32, 320, 240);
    graphics::PainterCanvas canvas(&painter);
    const graphics::Color yellow = 0xFFFFFF00u;
    // The badge's middle third lies over the balloon's top right corner.
    const os::Point corner{panel->x() + panel->width(), panel->y()};
    for (const auto& [age, ageClass] :
         {std::pair{599, 0}, std::pair{600, 1}, std::pair{3600, 2}, std::pair{86400, 3}}) {
        SCOPED_TRACE(age);
        // Black ground in each round removes the badge of the round before.
        canvas.fillRect(os::Rect(0, 0, 320, 240), 0xFF000000u);
        // Only the service's entry changes and no notification is sent, so the panel must read the
        // time anew whenever it draws.
        friends_.entries[0].positionTime = friends_.now - age;
        panel->draw(canvas);
        EXPECT_EQ(panel->drawnAgeClass(), ageClass);
        graphics::Color pixel = 0;
        // One pixel right of and above the corner is outside the balloon's own rectangle, so only
        // the badge can colour it.
        painter.getPixel(pixel, corner.x + 1, corner.y - 1);
        EXPECT_EQ(pixel == yellow, ageClass != 0);
    }
    // A position time so far back that the age leaves 64 bits is the oldest.
    friends_.entries[0].positionTime = std::numeric_limits<std::int64_t>::min();
    panel->draw(canvas);
    EXPECT_EQ(panel->drawnAgeClass(), 3);
}

// Draws the same balloon twice and changes only the view's tilt, so a difference in the pixel can
// come from nothing else.
TEST_F(OverlayManagerTest, ATiltedViewDrawsTheFriendsShadowUnderTheTip) {
    friends_.entries.push_back(friendAt(1, centre_));
    ASSERT_NE(manager_.showFriend(&markers_, 1, 101), nullptr);
    FriendPanel* panel = friendPanel();
    panel->placeAt(os::Point{160, 200});
    graphics::Painter painter(graphics::Argb32, 320, 240);
    graphics::PainterCanvas canvas(&painter);
    const graphics::Color ground = 0xFFFFFFFFu;
    // Under the balloon's foot, a quarter of its width from the tip.
    const os::Point below{160 + panel->width() / 8, panel->y() + panel->height() + 2};
    for (const bool tilted : {false, true}) {
        SCOPED_TRACE(tilted);
        // At 90 the view looks straight down and no shadow is expected; at 60 it is tilted. The
        // panel takes this up at the next draw, without a reposition.
        view_.setTilt(os::Point{320, 240}, tilted ? 60 : 90);
        canvas.fillRect(os::Rect(0, 0, 320, 240), ground);
        panel->draw(canvas);
        graphics::Color pixel = 0;
        painter.getPixel(pixel, below.x, below.y);
        EXPECT_EQ(pixel != ground, tilted);
    }
}

}  // namespace
}  // namespace screens
