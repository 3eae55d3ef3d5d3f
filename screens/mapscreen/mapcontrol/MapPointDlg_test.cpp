// The map point dialogs: the select form hides its "Go!" row and confirms on
// a balloon tap; "Go!" that starts a route closes with 2 and the main window
// does nothing more; the left button keeps the position for the coordinate
// search, the right one sends the main window to the place; the friend
// balloon's avatar and arrow; a touch stops the following; the vehicle
// dialog follows its vehicle.
#include "screens/mapscreen/mapcontrol/MapPointDlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/balloons/BalloonKinds.h"
#include "screens/mapscreen/balloons/ObjectPanel.h"
#include "screens/mapscreen/balloons/OverlayManager.h"
#include "screens/mapscreen/balloons/OverlayPanel.h"
#include "screens/mapscreen/mapcontrol/MapControl.h"
#include "screens/testing/BalloonFixture.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/layouts/BoxLayout.h"

namespace screens::mapcontrol {
namespace {

using screens::testing::BalloonFixture;

// The hook lambda that raises this captures nothing, so the count lives at namespace scope. The
// test sets it to 0 before it installs the hook.
std::int32_t gShownOnTop = 0;

// Hands the click straight to the dialog's command handler with the widget as sender, so no
// layout, hit test or pointer event is involved.
void click(ui::BaseDlg& dialog, ui::Widget* widget) {
    ui::Command command(ui::ClickableImage::kClickCommand, widget);
    dialog.onWidgetCommand(widget, command);
}

std::string at(const os::Point& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Stands in for the main map window and writes what it is asked to do as text, in order of
// arrival. Tests compare the whole log, so an extra call or a changed order fails just as a
// missing one does.
class RecordingMain final : public PointDialogMap {
public:
    // Always succeeds with a fixed centre and leaves no log entry. The "pending 1000,2000" entries
    // the tests expect therefore show that the pending point is taken from the main view, not from
    // the place in the dialog.
    bool viewCenter(os::Point& out) override {
        out = center;
        return true;
    }
    void centerView(const os::Point& p) override { log.push_back("center " + at(p)); }
    // The cast drops the fraction, so a scale of 5.7 would be logged as "scale 5".
    void setViewScale(float scale) override {
        log.push_back("scale " + std::to_string(static_cast<int>(scale)));
    }
    // The radius is left out of the log, and of the card only its presence is noted, so a test on
    // this entry says nothing about which card came.
    void showObjectAt(const os::Point& p, float, const ObjectCard* card) override {
        log.push_back("object at " + at(p) + (card ? " with card" : ""));
    }
    void showObjectBalloon(const ObjectCard&) override { log.push_back("object balloon"); }
    void showFriendBalloon(std::int32_t idA, std::int32_t idB) override {
        log.push_back("friend balloon " + std::to_string(idA) + "," + std::to_string(idB));
    }
    void showVehicleBalloon(const os::String&) override { log.push_back("vehicle balloon"); }
    void stopFollowing() override { log.push_back("stop following"); }
    void syncViews() override { log.push_back("sync views"); }
    void redrawMap() override { log.push_back("redraw"); }
    // The answer tells the dialog whether a route was started: true lets "Go!" close it, false
    // keeps it open.
    bool onCursorCommand(std::int32_t command) override {
        log.push_back("command " + std::to_string(command));
        return commandCarriedOut;
    }
    void setPendingPoint(const app::RoutePlanPoint& point, std::int32_t flag) override {
        log.push_back("pending " + at(point.position()) + " " + std::to_string(flag));
    }
    // Runs no event loop: the dialog is created, the script plays the user, and "closed" is logged
    // even when the script left the dialog open. Entries before "closed" thus belong to the
    // dialog, later ones to the code that follows the modal run. The cast is unchecked, so only
    // map point dialogs may be run through here.
    void runModal(ui::BaseDlg& dialog) override {
        dialog.create();
        if (script) script(static_cast<MapPointDlg&>(dialog));
        log.push_back("closed");
    }

    os::Point center{1000, 2000};
    bool commandCarriedOut = false;
    // May be empty; the modal run then consists of creating the dialog and logging "closed".
    std::function<void(MapPointDlg&)> script;
    std::vector<std::string> log;
};

class RecordingFriends final : public ControlFriends {
public:
    // Reads the owner's list at the moment it is asked, so a test may change it after the markers
    // were made. The owner has to outlive them. The point asked about is ignored.
    class Markers final : public ControlFriendMarkers {
    public:
        explicit Markers(RecordingFriends& owner) : owner_(owner) {}
        void friendsAt(const os::Point&, std::vector<FriendEntry>& out) const override { out = owner_.there; }

    private:
        RecordingFriends& owner_;
    };
    std::unique_ptr<ControlFriendMarkers> createMarkers() override {
        return std::make_unique<Markers>(*this);
    }
    // Gives the same position for whatever pair of ids, so a test that moves the friend has to set
    // it here as well as in the fixture's friend entry.
    bool positionOf(std::int32_t, std::int32_t, os::Point& out) const override {
        out = position;
        return true;
    }
    void showUserInfo(const os::String& name, std::int32_t userId) override {
        calls.push_back("profile " + screens::testing::utf8(name) + " " + std::to_string(userId));
    }
    // Only the number of friends is kept, which is why a test can pass copies of one entry.
    void showFriendsAt(const std::vector<FriendEntry>& friends) override {
        calls.push_back("friends " + std::to_string(friends.size()));
    }
    // There is one slot: a second listener replaces the first. Removal clears it only for the
    // listener that holds it, so a former listener that leaves late does not drop its successor.
    void addPositionsListener(FriendPositionsListener* l) override { listener = l; }
    void removePositionsListener(FriendPositionsListener* l) override {
        if (listener == l) listener = nullptr;
    }
    std::vector<FriendEntry> there;
    os::Point position{0, 0};
    std::vector<std::string> calls;
    FriendPositionsListener* listener = nullptr;
};

// Plays a user who picks the first card of each details list, and a search whose first runs can be
// made to find nothing.
class ChoosingSearch final : public PlaceSearch {
public:
    // Keeps the count and the cards of the last list only. The count stays until a test zeroes it,
    // so a test that expects no list has to start from 0.
    std::int32_t showDetails(const std::vector<ObjectCard>& cards, const os::Point&,
                             std::int32_t& index) override {
        shown = cards.size();
        shownCards = cards;
        index = 0;
        return answer;
    }
    void findNearbyObjects(const os::Point& center, float radiusMetres, const ObjectCard&, const SearchAreas*,
                           const NearbyTypes& types, std::uint32_t maximum,
                           std::vector<ObjectCard>& out) override {
        // The word "set" appears only when a filter set was passed. A typical entry reads "x,y 5m
        // 1 type 12032 sub -1": centre, radius, maximum, type code, subtype.
        searches.push_back(at(center) + " " + std::to_string(static_cast<int>(radiusMetres)) + "m " +
                           std::to_string(maximum) + (types.set ? " set" : "") + " type " +
                           std::to_string(types.type) + " sub " + std::to_string(types.subtype));
        // The search is logged before this check, so the size already counts it. With
        // emptySearches at 1 the first search compares 1 > 1 and finds nothing, the second
        // compares 2 > 1 and finds the card.
        if (searches.size() > emptySearches) out.push_back(found);
    }
    std::int32_t answer = kChosen;
    std::size_t shown = 0;
    std::vector<ObjectCard> shownCards;
    std::vector<std::string> searches;
    // The first searches that find nothing.
    std::size_t emptySearches = 0;
    ObjectCard found;
};

class VehiclesThere final : public ControlDispatch {
public:
    // Ignores the point and reports success only when there is at least one vehicle to hand back.
    bool vehiclesAt(const os::Point&, std::vector<DispatchVehicle>& out) const override {
        out = vehicles;
        return !out.empty();
    }
    std::vector<DispatchVehicle> vehicles;
};

class MapPointDlgTest : public BalloonFixture {
protected:
    // The installed pointers refer to members of this fixture, which are already built when the
    // constructor body runs. The friend entry carries the ids 7 and 8, the name and the user id 42
    // that the friend tests expect to see again.
    MapPointDlgTest() {
        PointDialogMap::install(&main_);
        ControlFriends::install(&friendsLayer_);
        PlaceSearch::install(&search_);
        FriendEntry entry;
        entry.idA = 7;
        entry.idB = 8;
        entry.hasProfile = true;
        entry.hasPosition = true;
        entry.position = centre_;
        entry.userId = 42;
        entry.name = u"Ann";
        friends_.entries.push_back(entry);
        settings::Settings::instance().FriendsServiceEnabled.set(true);
    }
    // The destructor body runs before the members are destroyed, so the pointers are taken out
    // while their targets still exist.
    ~MapPointDlgTest() override {
        PlaceSearch::install(nullptr);
        ControlFriends::install(nullptr);
        PointDialogMap::install(nullptr);
    }

    // The type code 0x2f00 appears as 12032 in the search log. The name "Fuel" tells this card
    // from one a search found.
    ObjectCard pointCard() const {
        ObjectCard card;
        card.kind = 0;
        card.source = kCardMapObject;
        card.typeCode = 0x2f00;
        card.position = centre_;
        card.name = u"Fuel";
        return card;
    }

    // Sends the command with the balloon as its sender. The code names the part that was tapped,
    // such as a friend balloon's avatar or arrow; the other balloon taps here use 0.
    static void tapBalloon(MapPointDlg& dialog, OverlayPanel* balloon, std::uint16_t code) {
        BalloonCommand command(balloon, code);
        dialog.onWidgetCommand(balloon, command);
    }

    RecordingMain main_;
    RecordingFriends friendsLayer_;
    ChoosingSearch search_;
};

TEST_F(MapPointDlgTest, TheSelectFormHidesGoAndABalloonTapConfirms) {
    struct Case {
        const char* what;
        bool select;
        // The result the dialog has to close with, apart from its answer, which is kConfirmed in
        // both cases.
        std::int32_t closing;
    };
    // Without the select form the tap opens the details, whose choice
    // confirms the dialog for the main window to follow.
    const Case cases[] = {{"select position", true, 0}, {"point dialog", false, app::Window::kCloseAll}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ObjectCard card = pointCard();
        std::unique_ptr<MapPointDlg> dialog =
            c.select ? MapPointDlg::forSelection(centre_, 4)
                     : std::make_unique<MapPointDlg>(centre_, 0.0f, 5, &card, nullptr, nullptr, nullptr);
        dialog->create();
        ASSERT_NE(dialog->mapControl(), nullptr);
        EXPECT_EQ(dialog->bottomRow()->isHidden(), c.select);
        EXPECT_EQ(dialog->selectMode(), c.select);
        MapControl& map = *dialog->mapControl();
        map.showObjectBalloon(card);
        ASSERT_EQ(map.currentBalloonKind(), OverlayPanel::kMapObject);

        // A balloon that is not the map's current one is not the dialog's.
        ObjectPanel stale(area_, map.balloons().renderContext(), card, true, card.typeCode);
        // The stale panel is built from the same card and type code as the balloon on the map, so
        // the dialog has to go by the identity of the sender, not by its content.
        tapBalloon(*dialog, &stale, 0);
        EXPECT_FALSE(dialog->closed);

        tapBalloon(*dialog, map.currentBalloon(), 0);
        EXPECT_TRUE(dialog->closed);
        EXPECT_EQ(dialog->answer, MapPointDlg::kConfirmed);
        EXPECT_EQ(dialog->result, c.closing);
        // In the select form the tap confirms at once and lists nothing. In the point dialog the
        // card itself goes through the details list first, which counts one card.
        EXPECT_EQ(search_.shown, c.select ? 0u : 1u);
        search_.shown = 0;
    }
}

TEST_F(MapPointDlgTest, GoThatStartsARouteClosesWithTwoAndTheMainWindowStays) {
    const ObjectCard card = pointCard();
    main_.commandCarriedOut = true;
    main_.script = [](MapPointDlg& dialog) {
        click(dialog, dialog.goButton());
        EXPECT_TRUE(dialog.closed);
        EXPECT_EQ(dialog.answer, MapPointDlg::kRouteStarted);
        EXPECT_EQ(dialog.result, app::Window::kCloseAll);
    };
    showPointOnMap(centre_, 0.0f, &card, nullptr, nullptr, nullptr);
    // The main window is centred before "closed", so that happens while the dialog is still up.
    // Nothing may follow "closed", unlike after the right button, where the main window is moved
    // afterwards.
    const std::vector<std::string> wanted = {"pending 1000,2000 0", "object at " + at(centre_) + " with card",
                                             "command 18", "center " + at(centre_), "closed"};
    EXPECT_EQ(main_.log, wanted) << "after a route the main window does not jump again";

    // A command that is not carried out leaves the dialog open and draws
    // its map again.
    main_.log.clear();
    main_.commandCarriedOut = false;
    // Built directly instead of through showPointOnMap, so no script runs and no "closed" is
    // logged.
    MapPointDlg dialog(centre_, 0.0f, 5, &card, nullptr, nullptr, nullptr);
    dialog.create();
    // Painting once clears the map's dirty state; otherwise the later check could not tell a
    // redraw asked for by goTo from the one a new map needs anyway. The canvas draws into the
    // painter, so the painter is declared first and outlives it.
    graphics::Painter page(graphics::Argb32, 8, 8);
    graphics::PainterCanvas canvas(&page);
    dialog.mapControl()->paint(canvas);
    ASSERT_FALSE(dialog.mapControl()->isDirty());
    dialog.goTo(MapPointDlg::kGoCommand);
    EXPECT_FALSE(dialog.closed);
    EXPECT_TRUE(dialog.mapControl()->isDirty());
    // The centring is the last thing asked of the main window even when the command was refused,
    // so it does not depend on the command's outcome.
    EXPECT_EQ(main_.log.back(), "center " + at(centre_));
}

TEST_F(MapPointDlgTest, TheLeftButtonKeepsThePositionAndTheRightOneShowsThePlace) {
    settings::Settings& s = settings::Settings::instance();
    // Cleared first so that values left by an earlier run cannot satisfy the checks below.
    s.FindByCoordsLat.set(0);
    s.FindByCoordsLon.set(0);
    const ObjectCard card = pointCard();
    main_.script = [](MapPointDlg& dialog) { click(dialog, dialog.leftButton); };
    showPointOnMap(centre_, 0.0f, &card, nullptr, nullptr, nullptr);
    // The latitude setting takes the point's y and the longitude its x, both unconverted.
    EXPECT_EQ(s.FindByCoordsLat.get(), centre_.y);
    EXPECT_EQ(s.FindByCoordsLon.get(), centre_.x);
    EXPECT_EQ(main_.log.back(), "closed") << "the main window stays where it was";

    main_.log.clear();
    gShownOnTop = 0;
    // Installed before the dialog runs and taken out again below, so the count covers this one
    // call and later tests find no hook.
    ui::MapWindowHooks::setShowOnTop([] { ++gShownOnTop; });
    main_.script = [](MapPointDlg& dialog) {
        click(dialog, dialog.rightButton);
        EXPECT_EQ(dialog.answer, MapPointDlg::kConfirmed);
        EXPECT_EQ(dialog.result, app::Window::kCloseAll);
    };
    showPointOnMap(centre_, 0.0f, &card, nullptr, nullptr, nullptr);
    // Only the pending point is set while the dialog is up; the rest follows the close. The view
    // is centred and scaled before the card and its balloon are placed, and the redraw comes last,
    // when all of it is in line.
    const std::vector<std::string> wanted = {"pending 1000,2000 0",
                                             "closed",
                                             "center " + at(centre_),
                                             "scale 5",
                                             "object at " + at(centre_) + " with card",
                                             "object balloon",
                                             "stop following",
                                             "sync views",
                                             "redraw"};
    EXPECT_EQ(main_.log, wanted);
    ui::MapWindowHooks::setShowOnTop(nullptr);
    EXPECT_EQ(gShownOnTop, 1) << "the map's button brings the main map up first";
}

TEST_F(MapPointDlgTest, TheFriendBalloonsAvatarShowsTheProfileAndItsArrowTheFriendsThere) {
    struct Case {
        const char* what;
        std::uint16_t code;
        std::size_t friendsThere;
        // An empty text means that no call may reach the friends layer.
        const char* call;
    };
    const Case cases[] = {
        {"avatar", FriendPanel::kAvatarCode, 0, "profile Ann 42"},
        {"arrow, two there", FriendPanel::kArrowCode, 2, "friends 2"},
        {"arrow, nobody there", FriendPanel::kArrowCode, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        friendsLayer_.calls.clear();
        // Fills the list with copies of Ann's entry. Two copies give "friends 2" and none leaves
        // the arrow with nothing to list.
        friendsLayer_.there.assign(c.friendsThere, friends_.entries.front());
        FriendOnMapDlg dialog(7, 8, u"Ann", centre_, 0.0f, 4);
        dialog.create();
        EXPECT_EQ(dialog.caption(), os::String(u"Ann"));
        MapControl& map = *dialog.mapControl();
        // The friend's balloon is up as soon as the dialog is created, without a tap on the map.
        ASSERT_EQ(map.currentBalloonKind(), OverlayPanel::kFriend);
        tapBalloon(dialog, map.currentBalloon(), c.code);
        EXPECT_FALSE(dialog.closed);
        // Tests the first character: "" yields an empty list, any other text a list of one call.
        const std::vector<std::string> wanted =
            *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{};
        EXPECT_EQ(friendsLayer_.calls, wanted);
        EXPECT_FALSE(dialog.isEmpty()) << "a friend balloon gives the card its text";
    }
}

TEST_F(MapPointDlgTest, AfterATouchTheFriendMapNoLongerFollows) {
    FriendOnMapDlg dialog(7, 8, u"Ann", centre_, 0.0f, 4);
    dialog.create();
    // Creating the dialog registers it for position changes. The test then calls the listener
    // methods itself, in place of the friends layer.
    ASSERT_EQ(friendsLayer_.listener, &dialog);
    MapControl& map = *dialog.mapControl();
    const os::Point first{centre_.x + 300, centre_.y + 200};
    const os::Point second{centre_.x - 400, centre_.y + 100};
    // The position is held in two places, the fixture's friend entry and the friends layer. Both
    // are moved together so that the outcome does not depend on which one the dialog reads.
    friends_.entries.front().position = first;
    friendsLayer_.position = first;
    dialog.onPositionsChanged();
    EXPECT_EQ(map.view().center, first);
    EXPECT_EQ(map.cursorCard().point(), first);
    EXPECT_TRUE(dialog.following());

    // The press alone ends the following; no drag or release is needed.
    dialog.pointerDown(40, 40);
    EXPECT_FALSE(dialog.following());
    friends_.entries.front().position = second;
    friendsLayer_.position = second;
    dialog.onFriendMoved(7, 8);
    EXPECT_EQ(map.view().center, first) << "the view stays where the user left it";
    EXPECT_EQ(map.cursorCard().point(), second) << "the card still follows the friend";

    // The release takes the friend of the balloon shown, or none.
    dialog.pointerUp(40, 40);
    EXPECT_EQ(dialog.idA(), 7);
    // With no balloon up there is no friend to take, so the next press and release leave both ids
    // at -1.
    map.balloons().hide();
    dialog.pointerDown(40, 40);
    dialog.pointerUp(40, 40);
    EXPECT_EQ(dialog.idA(), -1);
    EXPECT_EQ(dialog.idB(), -1);
}

TEST_F(MapPointDlgTest, TheDetailsSearchLooksAtTheCardThenAroundTheCursor) {
    map::ObjectTypeSet everything;
    everything.setAll();
    const map::ObjectTypeSet nothing;
    // Both types pack the subtype into the upper 16 bits and the type code into the lower:
    // 0x00052f00 is code 0x2f00, logged as 12032, with subtype 5. A subtype of 0 is expected in
    // the searches as -1.
    struct Case {
        const char* what;
        std::uint32_t dialogType;
        std::uint32_t cardType;
        const map::ObjectTypeSet* filter;
        std::size_t emptySearches;
        std::vector<std::string> searches;
        // "Found" means the list came from a search, "Fuel" that the card on the map was listed
        // itself.
        const char16_t* listed;
    };
    const os::Point c = centre_;
    const std::string here = at(c);
    const Case cases[] = {
        {"the card found at once, same subtype",
         0x00052f00u,
         0x00052f00u,
         nullptr,
         0,
         {here + " 5m 1 type 12032 sub 5"},
         u"Found"},
        {"nothing at the card: around the cursor",
         0x2f00u,
         0x2f00u,
         nullptr,
         1,
         {here + " 5m 1 type 12032 sub -1", here + " 5000m 10 type 12032 sub -1"},
         u"Found"},
        {"another type than the dialog's: the filter set",
         0x2f00u,
         0x2a00u,
         &everything,
         0,
         {here + " 5m 1 set type 10752 sub -1"},
         u"Found"},
        {"a type the filter set leaves out: the card's own list", 0x2f00u, 0x2a00u, &nothing, 0, {}, u"Fuel"},
    };
    const int areasHeld = 0;
    const auto* areas = reinterpret_cast<const SearchAreas*>(&areasHeld);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        search_.searches.clear();
        search_.emptySearches = k.emptySearches;
        search_.found = pointCard();
        search_.found.name = u"Found";
        ObjectCard dialogCard = pointCard();
        // Undoes the packing of the case table: the low half becomes the type code, the high half
        // the subtype.
        dialogCard.typeCode = static_cast<std::uint16_t>(k.dialogType & 0xFFFF);
        dialogCard.typeExtra = static_cast<std::int16_t>(k.dialogType >> 16);
        MapPointDlg dialog(c, 0.0f, 5, &dialogCard, areas, nullptr, k.filter);
        dialog.create();
        ObjectCard shown = pointCard();
        shown.typeCode = static_cast<std::uint16_t>(k.cardType & 0xFFFF);
        shown.typeExtra = static_cast<std::int16_t>(k.cardType >> 16);
        // Put on the map after creation, so the card under the cursor can have another type than
        // the card the dialog was opened with. That difference is what brings the filter set into
        // play.
        dialog.mapControl()->showCard(c, 0.0f, &shown);
        dialog.showDetails();
        EXPECT_EQ(search_.searches, k.searches);
        ASSERT_EQ(search_.shownCards.size(), 1u);
        EXPECT_EQ(search_.shownCards.front().name, os::String(k.listed));
        EXPECT_EQ(dialog.answer, MapPointDlg::kConfirmed);
    }
    // Without search areas the cursor card's own cards are listed.
    search_.searches.clear();
    const ObjectCard card = pointCard();
    MapPointDlg dialog(c, 0.0f, 5, &card, nullptr, nullptr, nullptr);
    dialog.create();
    dialog.showDetails();
    EXPECT_TRUE(search_.searches.empty());
    ASSERT_EQ(search_.shownCards.size(), 1u);
    EXPECT_EQ(search_.shownCards.front().name, os::String(u"Fuel"));
}

TEST_F(MapPointDlgTest, TheCardLabelReadsTheMapsCardAndATapOnTheMapForgetsTheDialogsCard) {
    const ObjectCard card = pointCard();
    MapPointDlg dialog(centre_, 0.0f, 5, &card, nullptr, nullptr, nullptr);
    dialog.create();
    os::String wanted;
    dialog.mapControl()->cursorCard().text(wanted);
    // Without this check two empty texts would compare equal below and the test would prove
    // nothing.
    EXPECT_FALSE(wanted.isEmpty());
    EXPECT_EQ(dialog.cardLabel()->currentText(), wanted);
    EXPECT_FALSE(dialog.isEmpty());

    ui::Command details(CardLabel::kDetailsCommand, dialog.cardLabel());
    dialog.onWidgetCommand(dialog.cardLabel(), details);
    EXPECT_EQ(search_.shown, 1u) << "the label's tap opens the details";

    // Opening the details leaves the dialog its card, so the loss checked below is due to the tap
    // on the map.
    ASSERT_TRUE(dialog.hasCard());
    click(dialog, dialog.mapControl());
    EXPECT_FALSE(dialog.hasCard());
}

TEST_F(MapPointDlgTest, TheVehicleDialogFollowsItsVehicle) {
    DispatchVehicle vehicle;
    vehicle.id = u"V1";
    vehicle.position = centre_;
    dispatch_.vehicles.push_back(vehicle);
    VehicleOnMapDlg dialog(vehicle, 0.0f, 4);
    dialog.create();
    EXPECT_EQ(dialog.caption(), os::String(u"V1")) << "a vehicle without a name goes by its id";
    MapControl& map = *dialog.mapControl();
    EXPECT_EQ(map.currentBalloonKind(), OverlayPanel::kVehicle);
    const os::Point moved{centre_.x + 250, centre_.y - 150};
    dispatch_.vehicles.front().position = moved;
    // View, cursor card and balloon are checked together: the balloon has to be up again after the
    // move, not just the centre changed.
    dialog.onVehiclesChanged();
    EXPECT_EQ(map.view().center, moved);
    EXPECT_EQ(map.cursorCard().point(), moved);
    EXPECT_EQ(map.currentBalloonKind(), OverlayPanel::kVehicle);

    // A tap on its balloon lists the vehicles there as cards.
    VehiclesThere there;
    DispatchVehicle other;
    other.id = u"V2";
    other.name = u"Van";
    there.vehicles = {dispatch_.vehicles.front(), other};
    // Answers the tap with two vehicles. It is a local object, so it is taken out right after the
    // tap, before it goes out of scope.
    ControlDispatch::install(&there);
    tapBalloon(dialog, map.currentBalloon(), 0);
    ControlDispatch::install(nullptr);
    ASSERT_EQ(search_.shownCards.size(), 2u);
    os::String description;
    // The second vehicle has the name "Van", yet its card's description is built from the id.
    ASSERT_TRUE(ObjectCard::onlineDescription(search_.shownCards[1], description));
    EXPECT_EQ(description, os::String(u"ID: V2"));
    EXPECT_EQ(search_.shownCards[1].source, MapPointDlg::kCardDispatchVehicle);
    EXPECT_EQ(dialog.answer, MapPointDlg::kConfirmed);

    // A vehicle that went leaves the map where it was.
    dispatch_.vehicles.clear();
    dialog.onVehiclesChanged();
    EXPECT_EQ(map.view().center, moved);
}

TEST_F(MapPointDlgTest, AFriendsDeviceCardNamesTheDeviceByItsHalvesAndShowsWhereItEnded) {
    // The pending entries end in 1 here, where the plain point dialog gives 0. After a close the
    // main window gets the place without a card and then the friend balloon; "Go!" passes a card.
    const struct {
        const char* what;
        bool routeStarted;
        std::vector<std::string> log;
    } cases[] = {
        {"closed",
         false,
         {"pending 1000,2000 1", "closed", "center " + at(centre_), "scale 4", "object at " + at(centre_),
          "friend balloon 7,8", "stop following", "sync views", "redraw"}},
        {"route started",
         true,
         {"pending 1000,2000 1", "object at " + at(centre_) + " with card", "command 18",
          "center " + at(centre_), "closed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        main_.log.clear();
        main_.commandCarriedOut = c.routeStarted;
        std::string caption;
        main_.script = [&](MapPointDlg& dialog) {
            // Copied out as text because the dialog is not at hand once showPointWithMessage has
            // returned.
            caption = screens::testing::utf8(dialog.caption());
            if (c.routeStarted)
                click(dialog, dialog.goButton());
            else
                click(dialog, dialog.rightButton);
        };
        // The device id is split with the low half first: 8 in the upper 32 bits and 7 in the
        // lower become idA 7 and idB 8, hence "friend balloon 7,8".
        MapWindow::showPointWithMessage((std::uint64_t{8} << 32) | 7u, u"Ann", centre_);
        EXPECT_EQ(caption, "Ann");
        EXPECT_EQ(main_.log, c.log);
    }
}

}  // namespace
}  // namespace screens::mapcontrol
