// The cursor card's screens on the map window over the demo town, with the
// installed menus, recording point dialogs and details screen, and fake
// friends and dispatch: the Cursor button opens the dialog of what the open
// popup shows (the point, the picked object, the friend where it is now,
// the vehicle), the details list the card's objects and a chosen one comes
// back to the map, and planning a route from the card holds the GPS only
// when the user agrees.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "app/testing/FakeVehiclePosition.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietRouteManager.h"
#include "base/system/Geo.h"
#include "render/context/MapRenderContext.h"
#include "screens/mapscreen/CursorCard.h"
#include "screens/mapscreen/MapCommandIds.h"
#include "screens/mapscreen/MapScreenOverlays.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/mapcontrol/MapControlServices.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/testing/BalloonFixture.h"
#include "screens/testing/FakeCardServices.h"
#include "screens/testing/TownMapWindow.h"
#include "settings/Settings.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace screens {
namespace {

// Stores the position of each plan point handed to startCalculation and calculates nothing, so an
// empty list means that no route was begun.
class PlannedRoutes final : public app::testing::QuietRouteManager {
public:
    void startCalculation(const app::RoutePlanPoint& point) override { starts.push_back(point.position()); }
    std::vector<os::Point> starts;
};

// One flag answers both isHubRunning and hasLiveSource, so a GPS that is on here has a running hub
// and a live source together. Whether it also has a position is a separate matter, set through
// FixedHistory.
class HeldGps final : public app::GpsControllerSeam {
public:
    bool isHubRunning() override { return running; }
    bool isSwitchedOff() override { return false; }
    bool isRouteDemoActive() override { return false; }
    bool hasLiveSource() override { return running; }
    void switchOffOrResume(std::int32_t) override {}
    // Only the kind is kept, one entry per call, which lets a test check both that the GPS was
    // held and that it happened once.
    void switchOnOrHold(std::int32_t kind) override { holds.push_back(kind); }
    bool hasSourceFactory(const app::Service*) override { return false; }
    void addSourceFactory(std::unique_ptr<app::Service>) override {}

    bool running = false;
    std::vector<std::int32_t> holds;
};

// The fix history's matched position: there or not.
class FixedHistory final : public app::testing::FakeVehiclePosition {
public:
    // The flag is applied at every query, so a test can flip valid between two commands and the
    // next query follows it without further setup.
    app::MatchedFix matchedFix(std::uint32_t fields) override {
        if (valid)
            place(os::Point{1000, 2000});
        else
            unplace();
        return FakeVehiclePosition::matchedFix(fields);
    }

    bool valid = false;
};

class CardApplication final : public app::testing::QuietApplication {
public:
    app::VehiclePosition* vehiclePosition() const override { return &history; }
    // Mutable because the const accessor above hands out a non-const pointer to it.
    mutable FixedHistory history;
    CardApplication() {
        auto routes = std::make_unique<PlannedRoutes>();
        // The raw pointer is taken before the move, since routes is empty afterwards. It stays
        // good as long as the base class keeps the object, and gives the tests the fake's own type
        // instead of the seam's. The GPS controller is handled the same way.
        planned = routes.get();
        routeManager_ = std::move(routes);
        auto gps = std::make_unique<HeldGps>();
        held = gps.get();
        gpsController_ = std::move(gps);
    }
    void onExit() override {}
    PlannedRoutes* planned = nullptr;
    HeldGps* held = nullptr;
};

// Answers at once where the real screen would wait for the user. Each call stores its own copy of
// the cards, so a list can still be compared after the cursor card has moved on. Until a test sets
// the two last fields, the result is that nothing was chosen.
class RecordingDetails final : public PlaceSearch {
public:
    std::int32_t showDetails(const std::vector<ObjectCard>& cards, const os::Point& position,
                             std::int32_t& index) override {
        shown.push_back(cards);
        at.push_back(position);
        // The index is written whatever the answer is, so the caller has to look at both before it
        // uses one.
        index = chosenIndex;
        return answer;
    }
    std::vector<std::vector<ObjectCard>> shown;
    std::vector<os::Point> at;
    std::int32_t answer = kNothing;
    std::int32_t chosenIndex = -1;
};

// The answer the next question gets, and the questions asked.
bool g_answer = false;
std::vector<os::String> g_questions;

// A plain function without an object is installed as the hook, which is why the answer and the
// questions sit in globals. 1 agrees to the question and 0 declines it.
std::int32_t answerQuestion(const ui::UnseenQuestion& question) {
    g_questions.push_back(question.text);
    return g_answer ? 1 : 0;
}

class CursorScreensOnTown : public testing::TownMapWindowTest {
protected:
    // The fakes are members of the fixture and are installed by address, so uninstall() has to
    // take them out again before the fixture goes. The question list is a global that outlives a
    // test, hence the clearing here.
    void install() override {
        FriendsAccess::install(&friends_);
        DispatchAccess::install(&dispatch_);
        PlaceSearch::install(&details_);
        MapMenus::install(&MapScreenMenus::instance());
        // The base fixture and the application share one vehicle position this way; a fix set in
        // the application's history is the one the fixture sees.
        vehicle_ = &app_.history;
        friends_.markersObject = &markers_;
        ui::setUnseenQuestions(answerQuestion);
        g_questions.clear();
    }
    void uninstall() override {
        FriendsAccess::install(nullptr);
        DispatchAccess::install(nullptr);
        PlaceSearch::install(nullptr);
        MapMenus::install(nullptr);
        ui::setUnseenQuestions(nullptr);
    }

    // Paints once more if the first paint has not drawn a frame yet. The tests call this before
    // anything else, so that taps and map conversions work on a view that has been drawn.
    void frame() {
        window_->paint(page_);
        if (window_->framesDrawn() == 0) window_->paint(page_);
    }
    // Centred across the page but two thirds of the way down: for a height of 480 the row is 320.
    os::Point middle() const { return os::Point{kWidth / 2, kHeight * 2 / 3}; }
    // The result depends on the view as it is now. A map point that is needed after the view may
    // have moved has to be kept, not converted again.
    os::Point mapPointAt(const os::Point& screen) {
        os::Point p;
        window_->view().screenToMap(screen.x, screen.y, p);
        return p;
    }
    void tap(const os::Point& screen) { ASSERT_TRUE(window_->onTap(screen.x, screen.y)); }
    // Rounds to the nearest level as showCursorScreen() does, so a scale of 3.6 is level 4 in
    // both.
    std::int32_t viewLevel() const { return static_cast<std::int32_t>(std::lround(window_->view().scale)); }

    CardApplication app_;
    testing::FakeFriends friends_;
    testing::FakeDispatch dispatch_;
    testing::RecordingMarkers markers_;
    testing::FakePointDialogs dialogs_;
    RecordingDetails details_;
    graphics::Painter page_{graphics::Argb32, kWidth, kHeight};
};

// The steps share one window and one recorder, so the expected sizes are running totals and a new
// step in between shifts the ones after it.
TEST_F(CursorScreensOnTown, TheCursorButtonOpensTheDialogOfWhatThePopupShows) {
    frame();
    using Kind = MapOverlays::PickKind;

    // A bare point: its own dialog at the view's level, without an object.
    tap(middle());
    // With no popup open, showCursorScreen() skips the friend, vehicle and object branches and
    // passes on the point alone.
    ASSERT_EQ(window_->balloons().openPopupKind(), Kind::kNone);
    EXPECT_TRUE(window_->onCursorCommand(CursorCommand::kCursorScreen));
    ASSERT_EQ(dialogs_.mapPoints.size(), 1u);
    EXPECT_EQ(dialogs_.mapPoints[0].position, window_->cursorCard().point());
    EXPECT_FALSE(dialogs_.mapPoints[0].card.has_value());
    EXPECT_EQ(dialogs_.mapPoints[0].scaleLevel, viewLevel());

    // An object's icon: the dialog shows that object.
    const os::Point m = middle();
    const os::Point hotelAt = mapPointAt(m);
    testing::FakeHotel hotel(hotelAt, u"Grand", 2);
    // The icon's box is placed by hand, 16 by 16 pixels around the middle. The tap lands 3 right
    // and 2 below the centre, still inside the box but on another map point, so a dialog at
    // hotelAt shows that the object's place was taken and not the tapped one.
    window_->renderContext().placedLabels().pushBack(
        render::PlacedLabel{hotelAt, os::Rect(m.x - 8, m.y - 8, m.x + 8, m.y + 8), OnlinePOI::kTypeCode, 1});
    tap(os::Point{m.x + 3, m.y + 2});
    ASSERT_EQ(window_->balloons().openPopupKind(), Kind::kObject);
    EXPECT_TRUE(window_->onCursorCommand(CursorCommand::kCursorScreen));
    ASSERT_EQ(dialogs_.mapPoints.size(), 2u);
    EXPECT_EQ(dialogs_.mapPoints[1].position, hotelAt);
    ASSERT_TRUE(dialogs_.mapPoints[1].card.has_value());
    EXPECT_EQ(dialogs_.mapPoints[1].card->name, os::String(u"Grand"));
    window_->hideCursorCard();
    window_->renderContext().clearSelection();

    // A friend: its dialog where the friend is now, named by the friend;
    // once the friend has left the map, the point's own dialog.
    FriendEntry ann;
    ann.idA = 5;
    ann.idB = 105;
    ann.hasProfile = true;
    ann.name = os::String(u"Ann");
    ann.state = 1;
    ann.hasPosition = true;
    ann.position = mapPointAt(middle());
    friends_.entries.push_back(ann);
    friends_.tapHits = true;
    friends_.tapped = {5, 105};
    settings::Settings::instance().FriendsServiceEnabled.set(true);
    tap(middle());
    ASSERT_EQ(window_->balloons().openPopupKind(), Kind::kFriend);
    // The friend moves after the popup has opened. The dialog must get the new position, which
    // works because showCursorScreen() looks the friend up again instead of using the place of the
    // tap.
    friends_.entries[0].position.x += 500;
    EXPECT_TRUE(window_->onCursorCommand(CursorCommand::kCursorScreen));
    ASSERT_EQ(dialogs_.friends.size(), 1u);
    EXPECT_EQ(dialogs_.friends[0].idA, 5);
    EXPECT_EQ(dialogs_.friends[0].idB, 105);
    EXPECT_EQ(dialogs_.friends[0].caption, os::String(u"Ann"));
    EXPECT_EQ(dialogs_.friends[0].position, friends_.entries[0].position);
    // With no entry left the lookup fails and the command goes on to the point's dialog: friends
    // stay at 1 while map points rise to 3. There is no card, since only an object popup supplies
    // one.
    friends_.entries.clear();
    EXPECT_TRUE(window_->onCursorCommand(CursorCommand::kCursorScreen));
    EXPECT_EQ(dialogs_.friends.size(), 1u);
    ASSERT_EQ(dialogs_.mapPoints.size(), 3u);
    EXPECT_FALSE(dialogs_.mapPoints[2].card.has_value());
    window_->hideCursorCard();
    // The vehicle goes under the same pixel next, so taps must stop hitting the friend first.
    friends_.tapHits = false;

    // A dispatch vehicle: its own dialog.
    dispatch_.vehicles.push_back(
        DispatchVehicle{os::String(u"V-9"), os::String(u"Truck"), mapPointAt(middle())});
    tap(middle());
    ASSERT_EQ(window_->balloons().openPopupKind(), Kind::kVehicle);
    EXPECT_TRUE(window_->onCursorCommand(CursorCommand::kCursorScreen));
    ASSERT_EQ(dialogs_.vehicles.size(), 1u);
    EXPECT_EQ(dialogs_.vehicles[0], os::String(u"V-9"));

    // Without the card the button is refused.
    window_->hideCursorCard();
    EXPECT_FALSE(window_->onCursorCommand(CursorCommand::kCursorScreen));
    // Three map points, one friend and one vehicle make 5: the refused command has opened nothing.
    EXPECT_EQ(dialogs_.mapPoints.size() + dialogs_.friends.size() + dialogs_.vehicles.size(), 5u);
}

TEST_F(CursorScreensOnTown, TheDetailsListTheCardsObjectsAndAChosenOneComesToTheMap) {
    frame();
    testing::FakeCardMap map;
    const os::Point tapped = mapPointAt(middle());
    // Both objects lie along x from the tapped point. The distance also makes them distinct: Mill
    // gets type code 0x2A0A and reference 10, Bakery 0x2A28 and 40.
    for (const auto& [name, metres] : {std::pair{u"Mill", 10.0f}, std::pair{u"Bakery", 40.0f}}) {
        map::ObjectInfo object;
        object.typeCode = 0x2A00 + static_cast<std::uint32_t>(metres);
        object.name = os::String(name);
        object.position = os::Point{tapped.x + os::geo::metresToUnits(metres), tapped.y};
        object.objectRef[2] = static_cast<std::int32_t>(metres);
        map.add(object);
    }
    tap(middle());
    const os::Point card = window_->cursorCard().point();

    // Nothing chosen: the card stays as it was.
    EXPECT_TRUE(window_->onCursorCommand(CursorCommand::kDetails));
    // The recorder's default answer makes showObjectDetails() return before it reaches
    // showObjectAt(). The list holds the nearer object first, and the choice by index below relies
    // on that order.
    ASSERT_EQ(details_.shown.size(), 1u);
    ASSERT_EQ(details_.shown[0].size(), 2u);
    EXPECT_EQ(details_.shown[0][0].name, os::String(u"Mill"));
    EXPECT_EQ(details_.shown[0][1].name, os::String(u"Bakery"));
    EXPECT_EQ(details_.at[0], card);
    EXPECT_EQ(window_->cursorCard().point(), card);

    // A chosen object: the card moves onto it and names it.
    details_.answer = PlaceSearch::kChosen;
    details_.chosenIndex = 1;
    EXPECT_TRUE(window_->onCursorCommand(CursorCommand::kDetails));
    ASSERT_EQ(details_.shown.size(), 2u);
    // Read from the copy of the first call, because the card has moved by now. Index 1 was chosen
    // from the second list, so this also expects both lists to have the bakery in second place.
    const os::Point bakery = details_.shown[0][1].position;
    EXPECT_EQ(window_->cursorCard().point(), bakery);
    ASSERT_NE(window_->cursorCard().firstCard(), nullptr);
    EXPECT_EQ(window_->cursorCard().firstCard()->name, os::String(u"Bakery"));
    EXPECT_TRUE(window_->cursorCard().firstCard()->chosen());
    EXPECT_FALSE(window_->cursorCard().hidden());

    // A choice outside the list is ignored.
    details_.chosenIndex = 7;
    EXPECT_TRUE(window_->onCursorCommand(CursorCommand::kDetails));
    // Index 7 is past the end of the list, so the bounds check drops the choice. The screen was
    // still shown a third time, and the command counts as handled.
    EXPECT_EQ(details_.shown.size(), 3u);
    EXPECT_EQ(window_->cursorCard().point(), bakery);
}

// "Go!" of a point's screen: from the GPS position when there is one; a GPS
// that is on without a position is held for a route from the map, when the
// user agrees.
TEST_F(CursorScreensOnTown, PlanningFromTheCardHoldsTheGpsOnlyWhenTheUserAgrees) {
    // The first three flags set the scene; asked and carried are the expected outcome. A row with
    // both set is the one where the GPS has to be held.
    struct Case {
        const char* what;
        bool gpsOn;
        bool fix;
        bool answer;
        bool asked;
        bool carried;
    };
    const Case cases[] = {
        {"GPS off: no question", false, false, false, false, true},
        {"GPS on without a position, No: the command is dropped", true, false, false, true, false},
        {"GPS on without a position, Yes: held for the point", true, false, true, true, true},
        {"GPS on with a position: from there, no question", true, true, false, false, true},
    };
    frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share the window and the fakes, so the inputs are set and the records emptied
        // before each tap; otherwise a start or a question of the row before would be counted
        // again.
        app_.held->running = c.gpsOn;
        app_.history.valid = c.fix;
        app_.held->holds.clear();
        app_.planned->starts.clear();
        g_questions.clear();
        g_answer = c.answer;
        tap(middle());
        const os::Point point = window_->cursorCard().point();
        EXPECT_EQ(window_->onCursorCommand(CursorCommand::kRouteThroughPlanner), c.carried);
        EXPECT_EQ(g_questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(g_questions[0], os::String(u"Turn off GPS?"));
        }
        // Row two asks but is declined, and rows one and four never ask, so row three alone
        // expects a single hold, of kind 2.
        EXPECT_EQ(app_.held->holds,
                  c.asked && c.carried ? std::vector<std::int32_t>{2} : std::vector<std::int32_t>{});
        // A carried command hands the card's point to the route manager exactly once, with or
        // without a position fix; a dropped one hands over nothing.
        EXPECT_EQ(app_.planned->starts, c.carried ? std::vector<os::Point>{point} : std::vector<os::Point>{});
        EXPECT_EQ(window_->cursorCard().hidden(), c.carried) << "a dropped command leaves the card";
        // A declined question leaves the card open, so it is closed here to let the next row's tap
        // begin without one.
        window_->hideCursorCard();
    }
}

}  // namespace
}  // namespace screens
