// The waypoint list over a real store in a temporary folder: the Home and
// Work entries before the others, nearest first, the placeholders and the
// settings that retire them, the filter with its highlight and empty text,
// select mode, edit mode's deletions, and a store changed from outside.
// The list with placeholders and a few waypoints is drawn as waypoints.png
// in the look folder.
#include "screens/tracks/WaypointListDlg.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/system/Geo.h"
#include "base/testing/Printers.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "screens/tracks/PositionSource.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TextFields.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/lists/ListView.h"

namespace screens {
namespace {

using os::testing::toUtf8;

constexpr std::int32_t kListWidth = 800;
constexpr std::int32_t kListHeight = 480;
// The look test fills its page with this opaque green before painting, so another colour inside
// the list was drawn by the dialog.
constexpr graphics::Color kListBlank = 0xFF00FF00u;

// These two sit outside the fixture because the question handler is installed as a plain function
// pointer and cannot reach its members; SetUp restores both before each test.
std::vector<std::string> gListQuestions;
std::int32_t gListAnswer = 1;
// Stands in for the message box: it keeps the text and answers at once. An answer of 1 lets
// deleteWaypoint go ahead, and 0 makes it return false with the waypoint kept.
std::int32_t answerListQuestion(const ui::UnseenQuestion& question) {
    gListQuestions.push_back(toUtf8(question.text));
    return gListAnswer;
}

// A point the given number of metres east of the reference point on the
// equator.
os::Point eastOfOrigin(double metres) { return {os::geo::degreesToUnits(metres / 111319.49), 0}; }

// Each test gets its own store and hooks that record names and count redraws instead of opening
// screens. The reference point is the origin and the waypoints lie on the equator, so the metres
// given to add() are the distance a row shows. Tests that need other hooks set them before
// building the dialog.
class WaypointListTest : public skin::testing::DefaultSkinLook {
protected:
    WaypointListTest() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kListWidth, kListHeight) {
        app_.host().start();
        environment.showError = [this](const os::String& text) { errors.push_back(toUtf8(text)); };
    }
    void SetUp() override {
        // The base fixture comes first; the settings are then reset so that a flag or unit left by
        // an earlier test cannot change the rows.
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        // The store's file in a folder of the test's device root.
        root_.makeFolder("waypoints");
        // Set before the store is built from this environment; a second store that a test opens on
        // the same environment reads the same file.
        environment.folder = os::Path(os::String(u"\\waypoints"));
        app::testing::bringUp(window_, app_.host().pump(), kListWidth, kListHeight);
        gListQuestions.clear();
        gListAnswer = 1;
        ui::setUnseenQuestions(&answerListQuestion);
        store = std::make_unique<tracks::WaypointStore>(environment);
        hooks.referencePoint = [] { return os::Point{0, 0}; };
        hooks.cursorPoint = [] { return os::Point{0, 0}; };
        hooks.redraw = [this] { ++redraws; };
        hooks.showCard = [this](tracks::Waypoint& w) { cards.push_back(toUtf8(w.name)); };
        hooks.showDetails = [this](tracks::Waypoint& w) { details.push_back(toUtf8(w.name)); };
    }
    void TearDown() override {
        // GoogleTest evaluates the streamed message only when the expectation fails, so front() is
        // not called on an empty vector.
        EXPECT_TRUE(errors.empty()) << errors.front();
        // Taken down in the reverse of the order in which SetUp made them: store, question
        // handler, settings, base fixture.
        store.reset();
        ui::setUnseenQuestions(nullptr);
        app::testing::freshSettings();
        DefaultSkinLook::TearDown();
    }

    // Returns the store's own record, so a test can compare the pointer with what the dialog
    // answers. The newest record becomes the head of the store's list, which the deletion and
    // import tests rely on.
    tracks::Waypoint* add(const char16_t* name, double metresEast, const char16_t* description = u"") {
        const os::String text(name);
        const os::String about(description);
        return store->create(eastOfOrigin(metresEast), os::DateTime(true), 0, false, &text, &about, true);
    }
    // The rows as "name distance-text", placeholders marked.
    static std::vector<std::string> rows(WaypointListModel& model) {
        std::vector<std::string> out;
        for (std::int32_t row = 0; row < model.count(); ++row) {
            // A placeholder reads "Home* Create waypoint" and a real waypoint "Home 2.50 km". With
            // an empty right text, as in edit mode, the string ends in the blank.
            out.push_back(toUtf8(model.waypointAt(row)->displayName()) +
                          (model.isPlaceholder(row) ? "*" : "") + " " + toUtf8(model.rightText(row)));
        }
        return out;
    }
    std::vector<std::string> storedNames() const {
        std::vector<std::string> out;
        for (tracks::Waypoint* w = store->head(); w != nullptr; w = w->next) {
            // A record marked as removed can still be linked here, so walking the list alone would
            // count deleted waypoints.
            if (!w->isRemoved()) out.push_back(toUtf8(w->name));
        }
        return out;
    }

    app::testing::FakeNativeWindow window_{kListWidth, kListHeight};
    app::testing::FakeDisplay display_{window_, {kListWidth, kListHeight, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    app::testing::TestApplication app_;

    tracks::WaypointStoreEnvironment environment;
    std::unique_ptr<tracks::WaypointStore> store;
    WaypointScreenHooks hooks;
    std::vector<std::string> errors;
    std::vector<std::string> cards;
    std::vector<std::string> details;
    std::int32_t redraws = 0;
};

// --- Rows and their order -------------------------------------------------------------------

TEST_F(WaypointListTest, AFreshStoreShowsTheHomeAndWorkPlaceholdersFirst) {
    const os::Point gps = eastOfOrigin(2500);
    std::int32_t asked = 0;
    hooks.choosePosition = [&](os::Point& point, os::String& text) {
        ++asked;
        point = gps;
        text = u"Hauptstraße 1, GPS";
        return true;
    };
    WaypointListDlg dlg(*store, false, hooks);
    EXPECT_EQ(toUtf8(dlg.caption()), "Waypoints");
    EXPECT_EQ(rows(dlg.model()),
              (std::vector<std::string>{"Home* Create waypoint", "Work* Create waypoint"}));
    tracks::Waypoint* home = dlg.model().waypointAt(0);
    EXPECT_EQ(home->type(), tracks::Waypoint::kHomeType);
    EXPECT_EQ(dlg.model().waypointAt(1)->type(), tracks::Waypoint::kWorkType);
    EXPECT_TRUE(home->isPlaceholder());
    // The largest distance puts a placeholder ahead of a real Home or Work, because that group is
    // sorted farthest first.
    EXPECT_EQ(home->listDistance, INT_MAX);
    EXPECT_EQ(store->head(), nullptr) << "placeholders never join the store";
    ASSERT_NE(dlg.addButton(), nullptr);
    ASSERT_NE(dlg.exportButton(), nullptr);
    ASSERT_NE(dlg.importButton(), nullptr);
    EXPECT_EQ(toUtf8(dlg.addButton()->caption()), "Add waypoint");
    EXPECT_FALSE(dlg.exportButton()->isDisabled()) << "the placeholders are rows";

    // Choosing a position for Home makes the real waypoint there.
    EXPECT_EQ(asked, 0);
    // Row 0 is the Home placeholder, so the tap asks choosePosition for a point and a text,
    // creates the waypoint from them and shows its card.
    dlg.tapRow(0);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(storedNames(), std::vector<std::string>{"Home"});
    const tracks::Waypoint* made = store->head();
    EXPECT_EQ(made->type(), tracks::Waypoint::kHomeType);
    EXPECT_EQ(made->position.x, gps.x);
    EXPECT_EQ(made->position.y, gps.y);
    EXPECT_EQ(toUtf8(made->description), "Hauptstraße 1, GPS");
    EXPECT_FALSE(made->isPlaceholder());
    EXPECT_EQ(cards, std::vector<std::string>{"Home"});
    EXPECT_TRUE(dlg.changed());
    EXPECT_GT(redraws, 0);
    // The real Home has replaced its placeholder. Work still stands at INT_MAX, farther than 2500
    // m, and so moves to the top.
    EXPECT_EQ(rows(dlg.model()), (std::vector<std::string>{"Work* Create waypoint", "Home 2.50 km"}));

    // The store was saved: a new store reads the waypoint back.
    tracks::WaypointStore again(environment);
    os::String message;
    ASSERT_TRUE(again.load(message)) << toUtf8(message);
    ASSERT_NE(again.head(), nullptr);
    EXPECT_EQ(toUtf8(again.head()->name), "Home");
}

TEST_F(WaypointListTest, AChoiceCancelledLeavesThePlaceholder) {
    hooks.choosePosition = [](os::Point&, os::String&) { return false; };
    WaypointListDlg dlg(*store, false, hooks);
    // Row 1 is the Work placeholder. The hook's false ends the tap before anything is created.
    dlg.tapRow(1);
    EXPECT_EQ(store->head(), nullptr);
    EXPECT_FALSE(dlg.changed());
    EXPECT_EQ(dlg.model().count(), 2);
}

TEST_F(WaypointListTest, HomeAndWorkComeFirstFarthestFirstThenTheRestNearestFirst) {
    add(u"Far", 9000);
    add(u"home", 3000);  // any case counts as Home
    add(u"Near", 40.4);
    add(u"Work", 7000);
    add(u"Middle", 500.6);
    WaypointListDlg dlg(*store, false, hooks);
    // Work at 7000 m precedes Home at 3000 m in the first group; the others rise from 40 m to 9000
    // m. The waypoint stored as "home" is shown under its display name "Home".
    EXPECT_EQ(rows(dlg.model()), (std::vector<std::string>{"Work 7.00 km", "Home 3.00 km", "Near 40 m",
                                                           "Middle 501 m", "Far 9.00 km"}));
    // Whole metres, cached in the records.
    EXPECT_EQ(dlg.model().waypointAt(2)->listDistance, 40);
    EXPECT_EQ(dlg.model().waypointAt(3)->listDistance, 501);

    // A removed waypoint is not listed; its group's placeholder returns.
    deleteWaypoint(*store, *dlg.model().waypointAt(0), false);
    dlg.rebuild();
    EXPECT_EQ(rows(dlg.model())[0], "Home 3.00 km");
    // Five rows less the deleted one make four; a Work placeholder coming back would have kept the
    // count at five.
    EXPECT_EQ(dlg.model().count(), 4) << "a deleted Work waypoint retires the Work placeholder";
}

// --- Home and Work deleted ------------------------------------------------------------------

TEST_F(WaypointListTest, DeletingHomeOrWorkRetiresItsPlaceholderForGood) {
    struct Case {
        const char16_t* name;
        bool homeDeleted;
        bool workDeleted;
        std::vector<std::string> rowsAfter;
    };
    const Case cases[] = {
        {u"Home", true, false, {"Work* Create waypoint", "Shop 1.00 km"}},
        {u"Work", false, true, {"Home* Create waypoint", "Shop 1.00 km"}},
        // Only the exact stored names count as the special ones.
        {u"Shop", false, false, {"Home* Create waypoint", "Work* Create waypoint"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(os::String(c.name)));
        // Clears the flag that the previous case set; otherwise the Home placeholder would still
        // be hidden in the Work case.
        app::testing::freshSettings();
        // The new store is not loaded, so it starts without waypoints even though the previous
        // case worked in the same folder.
        store = std::make_unique<tracks::WaypointStore>(environment);
        tracks::Waypoint* victim = add(c.name, 1000);
        // A second waypoint shows that ordinary rows survive the deletion. In the Shop case the
        // victim is Shop itself, so just the two placeholders are left.
        if (std::u16string(c.name) != u"Shop") add(u"Shop", 1000);
        gListQuestions.clear();
        // Answering 0 must ask and change nothing; the same waypoint is then deleted with the
        // answer 1, which makes two questions in all.
        gListAnswer = 0;
        EXPECT_FALSE(deleteWaypoint(*store, *victim, true));
        EXPECT_FALSE(victim->isRemoved());
        gListAnswer = 1;
        EXPECT_TRUE(deleteWaypoint(*store, *victim, true));
        EXPECT_TRUE(victim->isRemoved());
        EXPECT_EQ(gListQuestions.size(), 2u);
        EXPECT_EQ(gListQuestions.back(),
                  "Are you sure you want to delete the waypoint '" + toUtf8(victim->displayName()) + "'?");
        EXPECT_EQ(settings::Settings::instance().SpecialWpHomeDeleted.get(), c.homeDeleted);
        EXPECT_EQ(settings::Settings::instance().SpecialWpWorkDeleted.get(), c.workDeleted);
        WaypointListDlg dlg(*store, false, hooks);
        EXPECT_EQ(rows(dlg.model()), c.rowsAfter);
    }
}

TEST_F(WaypointListTest, DeletingEveryWaypointTellsEachAndSavesAnEmptyStore) {
    add(u"A", 10);
    add(u"B", 20);
    add(u"Home", 30);
    // Nothing hands this object to the store, so constructing the listener is what subscribes it.
    // It is created after the three adds and therefore hears just what deleteAllWaypoints causes.
    struct Heard : tracks::WaypointStoreListener {
        void onWaypointChanged(tracks::Waypoint* w) override { changed.push_back(toUtf8(w->name)); }
        void onWaypointsReloaded() override { ++reloaded; }
        std::vector<std::string> changed;
        int reloaded = 0;
    } heard;
    deleteAllWaypoints(*store);
    // Newest first, the store's own order from the head, with one call for each waypoint and a
    // single reload for the whole deletion.
    EXPECT_EQ(heard.changed, (std::vector<std::string>{"Home", "B", "A"}));
    EXPECT_EQ(heard.reloaded, 1);
    EXPECT_TRUE(storedNames().empty());
    tracks::WaypointStore again(environment);
    os::String message;
    again.load(message);
    EXPECT_EQ(again.head(), nullptr) << "the file holds no waypoint";
}

// --- Filter ---------------------------------------------------------------------------------

TEST_F(WaypointListTest, TheFilterKeepsMatchingNamesWithTheirHighlight) {
    add(u"Bakery", 100);
    add(u"Old bakery", 200);
    add(u"Garage", 300);
    WaypointListDlg dlg(*store, false, hooks);
    dlg.filterChanged(u"bak");
    EXPECT_EQ(toUtf8(dlg.filterField()->text()), "bak");
    EXPECT_EQ(rows(dlg.model()), (std::vector<std::string>{"Bakery 100 m", "Old bakery 200 m"}));
    EXPECT_EQ(dlg.model().highlight(0).start, 0);
    EXPECT_EQ(dlg.model().highlight(0).length, 3);
    // "Old " takes four characters, so the match in "Old bakery" starts at index 4 and covers the
    // three letters of "bak".
    EXPECT_EQ(dlg.model().highlight(1).start, 4) << "the word start, any case";
    EXPECT_EQ(dlg.model().highlight(1).length, 3);

    // The placeholders are filtered like every row.
    dlg.filterChanged(u"wor");
    EXPECT_EQ(rows(dlg.model()), std::vector<std::string>{"Work* Create waypoint"});

    // With no row left there is nothing to edit or export, so both buttons are disabled although
    // the store still holds three waypoints.
    dlg.filterChanged(u"xyz");
    EXPECT_EQ(dlg.model().count(), 0);
    EXPECT_EQ(toUtf8(dlg.model().emptyText()), "No waypoint matches the search criteria.");
    EXPECT_TRUE(dlg.editButton()->isDisabled());
    EXPECT_TRUE(dlg.exportButton()->isDisabled());

    // An empty text removes the filter: three waypoints and two placeholders make five rows.
    dlg.filterChanged(os::String());
    EXPECT_EQ(dlg.model().count(), 5);
    EXPECT_FALSE(dlg.editButton()->isDisabled());
}

// --- Select mode ----------------------------------------------------------------------------

TEST_F(WaypointListTest, SelectModeShowsNoPlaceholdersNorCommandsAndAnswersTheChoice) {
    tracks::Waypoint* shop = add(u"Shop", 100);
    add(u"Park", 50);
    WaypointListDlg dlg(*store, true, hooks);
    EXPECT_TRUE(dlg.selecting());
    EXPECT_EQ(rows(dlg.model()), (std::vector<std::string>{"Park 50 m", "Shop 100 m"}));
    EXPECT_EQ(dlg.addButton(), nullptr);
    EXPECT_EQ(dlg.exportButton(), nullptr);
    EXPECT_EQ(dlg.importButton(), nullptr);
    EXPECT_TRUE(dlg.dialogButtons().isEmpty());

    // The activate action does nothing here; the details action chooses.
    dlg.activateRow(1);
    EXPECT_FALSE(dlg.closed);
    EXPECT_TRUE(cards.empty());
    // Row 1 is Shop, as Park is nearer. In this mode the action closes the dialog and leaves the
    // record in chosen(), without calling the showDetails hook.
    dlg.detailsRow(1);
    EXPECT_TRUE(dlg.closed);
    EXPECT_EQ(dlg.chosen(), shop);
    EXPECT_TRUE(details.empty());
}

TEST_F(WaypointListTest, SelectRunsModallyAndBackAnswersNothing) {
    add(u"Shop", 100);
    tracks::Waypoint* park = add(u"Park", 50);
    // Runs inside the modal loop: command 1 taps the row given as the parameter and command 2 goes
    // back. A failed ASSERT leaves this lambda, not the test.
    app_.onCommand = [this](std::int32_t id, std::intptr_t parameter) {
        auto* screen = dynamic_cast<WaypointListDlg*>(app_.topWindow());
        ASSERT_NE(screen, nullptr) << "the list is on top";
        if (id == 1) screen->tapRow(static_cast<std::int32_t>(parameter));
        if (id == 2) screen->back();
    };
    // Posted before select(), which does not return until the list closes; the message waits in
    // the queue and is handled once the list is on top. Row 0 is Park, 50 m away.
    app_.postMessage(1, 0);
    EXPECT_EQ(WaypointListDlg::select(*store, hooks), park);
    app_.postMessage(2, 0);
    EXPECT_EQ(WaypointListDlg::select(*store, hooks), nullptr);
    app_.postMessage(2, 0);
    EXPECT_FALSE(WaypointListDlg::run(*store, hooks)) << "nothing changed";
}

TEST_F(WaypointListTest, ThePositionSourcePicksWaypointsThroughTheList) {
    add(u"Shop", 100);
    tracks::Waypoint* park = add(u"Park", 50);
    app_.onCommand = [this](std::int32_t, std::intptr_t) {
        auto* screen = dynamic_cast<WaypointListDlg*>(app_.topWindow());
        ASSERT_NE(screen, nullptr) << "the list is on top";
        EXPECT_TRUE(screen->selecting());
        screen->tapRow(0);
    };
    WaypointListDlg::installAsPicker(*store);
    ASSERT_TRUE(static_cast<bool>(PositionSource::waypointPicker()));
    app_.postMessage(1, 0);
    EXPECT_EQ(PositionSource::waypointPicker()(), park);
    // The picker is kept outside the fixture and was installed for this test's store. Taking it
    // out keeps later tests from finding one whose store TearDown has released.
    PositionSource::installWaypointPicker(nullptr);
}

// --- Browse actions -------------------------------------------------------------------------

TEST_F(WaypointListTest, BrowseActionsReachCardDetailsExportAndImport) {
    add(u"Shop", 100);
    std::int32_t exports = 0;
    bool importAdds = false;
    hooks.exportWaypoints = [&] { ++exports; };
    hooks.importWaypoints = [&] {
        if (!importAdds) return false;
        add(u"Imported", 10);
        return true;
    };
    WaypointListDlg dlg(*store, false, hooks);
    // Rows 0 and 1 are the Home and Work placeholders, so Shop is row 2.
    dlg.activateRow(2);
    dlg.detailsRow(2);
    EXPECT_EQ(cards, std::vector<std::string>{"Shop"});
    EXPECT_EQ(details, std::vector<std::string>{"Shop"});
    dlg.exportWaypoints();
    EXPECT_EQ(exports, 1);

    dlg.importWaypoints();
    EXPECT_FALSE(dlg.changed()) << "an import that added nothing changes nothing";
    importAdds = true;
    dlg.importWaypoints();
    EXPECT_TRUE(dlg.changed());
    // At 10 m Imported goes ahead of Shop at 100 m and takes the first row below the two
    // placeholders.
    EXPECT_EQ(rows(dlg.model())[2], "Imported 10 m");
    tracks::WaypointStore again(environment);
    os::String message;
    ASSERT_TRUE(again.load(message));
    EXPECT_EQ(toUtf8(again.head()->name), "Imported") << "the import was saved";
}

TEST_F(WaypointListTest, EditModeDeletesWithoutAskingAndEndsWithTheLastRow) {
    // With both flags set there are no placeholders, so deleting A and B can empty the list and
    // end edit mode.
    settings::Settings::instance().SpecialWpHomeDeleted.set(true);
    settings::Settings::instance().SpecialWpWorkDeleted.set(true);
    add(u"A", 10);
    add(u"B", 20);
    WaypointListDlg dlg(*store, false, hooks);
    EXPECT_EQ(toUtf8(dlg.editButton()->caption()), "Edit");
    dlg.setEditMode(true);
    EXPECT_TRUE(dlg.editMode());
    EXPECT_EQ(toUtf8(dlg.editButton()->caption()), "Done");
    EXPECT_TRUE(dlg.model().rightText(0).isEmpty()) << "no distance in edit mode";

    // The renderer is told the row first and then runs action 0, which deletes it. Once A is gone
    // B has moved up to row 0, so the same two calls delete it too.
    dlg.renderer().setEditingRow(0);
    dlg.renderer().runAction(0);
    EXPECT_EQ(storedNames(), std::vector<std::string>{"B"});
    EXPECT_TRUE(dlg.editMode());
    dlg.renderer().setEditingRow(0);
    dlg.renderer().runAction(0);
    EXPECT_TRUE(storedNames().empty());
    EXPECT_FALSE(dlg.editMode());
    EXPECT_TRUE(dlg.editButton()->isDisabled());
    EXPECT_TRUE(gListQuestions.empty());
    EXPECT_TRUE(dlg.changed());
}

TEST_F(WaypointListTest, AStoreChangedElsewhereRebuildsTheList) {
    tracks::Waypoint* shop = add(u"Shop", 100);
    WaypointListDlg dlg(*store, false, hooks);
    EXPECT_EQ(dlg.model().count(), 3);
    add(u"New", 5);
    // After the commit the dialog has rebuilt itself; the test does not call rebuild(). New at 5 m
    // takes row 2, ahead of Shop.
    store->commit();
    EXPECT_EQ(rows(dlg.model())[2], "New 5 m");
    shop->markRemoved();
    store->commit();
    // Two placeholders and New make three, as Shop has left. The pointer to the removed record
    // still serves for the lookup, which answers -1 for a waypoint that is not listed.
    EXPECT_EQ(dlg.model().count(), 3);
    EXPECT_EQ(dlg.model().rowOf(shop), -1);
}

TEST_F(WaypointListTest, ImperialUnitsShowFeet) {
    settings::Settings::instance().OptionDistanceUnit.set(2);
    add(u"Near", 100);
    WaypointListDlg dlg(*store, true, hooks);
    // 100 m / 0.3048 is 328.08 feet, shown as 328. Select mode has no placeholders, so Near is row
    // 0.
    EXPECT_EQ(toUtf8(dlg.model().rightText(0)), "328 ft");
}

// --- The look -------------------------------------------------------------------------------

TEST_F(WaypointListTest, TheListIsDrawnWithPlaceholdersAndWaypoints) {
    add(u"Bakery", 120, u"Bread and cakes");
    add(u"Fuel station", 2300, u"Open all night");
    add(u"Old bakery", 5400, u"Closed on Sundays");
    WaypointListDlg dlg(*store, false, hooks);
    dlg.filterChanged(os::String());
    graphics::Painter page(graphics::Argb32, kListWidth, kListHeight);
    dlg.setScreenSize(kListWidth, kListHeight);
    dlg.show();
    page.fillRect(graphics::Rect(0, 0, kListWidth, kListHeight), kListBlank);
    dlg.paint(page);
    // The picture is saved before the checks, so it can be looked at even when they fail.
    graphics::testing::saveForLooking(page, "waypoints");
    ASSERT_GT(dlg.list()->height(), 0);
    EXPECT_GT(pixelsOtherThan(page, dlg.list()->bounds(), kListBlank), 0);
}

}  // namespace
}  // namespace screens
