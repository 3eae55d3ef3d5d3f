// The waypoint dialog over a real store in a temporary folder: the fields it
// fills and reads back (metric and imperial distances, a distance that does
// not parse, typed coordinates), Home and Work by name, the empty name, the
// type page, the clipboard, the position source, creating through the
// dialog, the delete key, and the notices of a store changed elsewhere.
// The field page and the type page are drawn as waypoint_dialog.png and
// waypoint_type_page.png in the look folder.
#include "screens/tracks/WaypointDlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/system/Geo.h"
#include "base/testing/Printers.h"
#include "base/text/Units.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "platform/SdlPresenter.h"
#include "screens/dialogs/widgets/CoordinatesWidget.h"
#include "screens/tracks/WaypointSymbolList.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TextFields.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListView.h"
#include "ui/richtext/Clipboard.h"

namespace screens {
namespace {

using os::testing::toUtf8;

constexpr std::int32_t kDlgWidth = 800;
constexpr std::int32_t kDlgHeight = 480;
// The page is flooded with this opaque green before painting, so a pixel of another colour is one
// the dialog drew.
constexpr graphics::Color kDlgBlank = 0xFF00FF00u;

// The question and message handlers are installed as plain function pointers, which can capture
// nothing, so what they record lives in these globals. SetUp empties them for each test.
std::vector<std::string> gDlgQuestions;
// What the next question is answered with: 1 goes ahead with the deletion and 0 keeps the
// waypoint. A test may change it between two questions.
std::int32_t gDlgAnswer = 1;
std::int32_t answerDlgQuestion(const ui::UnseenQuestion& question) {
    gDlgQuestions.push_back(toUtf8(question.text));
    return gDlgAnswer;
}
std::vector<std::string> gDlgBoxes;
// Only the text is recorded; the first string is ignored, so the tests compare the message alone.
bool tellDlgBox(const os::String&, const os::String& text) {
    gDlgBoxes.push_back(toUtf8(text));
    return true;
}

// The fixture gives each test a fresh store in a temporary folder, default settings and hooks that
// record instead of reaching the real map. Dialogs are driven by handing widget commands straight
// to them, or modally through app_, whose onCommand handler runs inside the dialog's own message
// loop.
class WaypointDlgTest : public skin::testing::DefaultSkinLook {
protected:
    WaypointDlgTest() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kDlgWidth, kDlgHeight) { app_.host().start(); }
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        // The store's file in a folder of the test's device root.
        root_.makeFolder("waypoints");
        // The store is built from this environment further down, so the folder has to be set
        // before that. Tests that read a file back build a second store from the same environment
        // and so reach the same folder.
        environment.folder = os::Path(os::String(u"\\waypoints"));
        // Coordinates in plain degrees.
        settings::Settings::instance().OptionPositionFormat.set(0);
        // The position format was changed just above, so the units are refreshed before a dialog
        // formats coordinates; the expected texts such as "52.50000" rest on plain degrees.
        os::Units::refreshSettings();
        RecentWaypointSymbols::resetForTesting();
        app::testing::bringUp(window_, app_.host().pump(), kDlgWidth, kDlgHeight);
        gDlgQuestions.clear();
        gDlgBoxes.clear();
        gDlgAnswer = 1;
        ui::setUnseenQuestions(&answerDlgQuestion);
        ui::setUnseenMessages(&tellDlgBox);
        store = std::make_unique<tracks::WaypointStore>(environment);
        // Only the hooks that the shared tests watch are set here; the members left empty fall
        // under the rule for empty hooks, and the position test sets choosePosition itself.
        hooks.redraw = [this] { ++redraws; };
        hooks.showCard = [this](tracks::Waypoint& w) { cards.push_back(toUtf8(w.name)); };
        // The lambda reads onTop through the fixture at each call. A test can therefore change the
        // flag even after a dialog has taken its own copy of the hooks.
        hooks.isTopWindow = [this](const ui::StdDlg&) { return onTop; };
    }
    void TearDown() override {
        // The store goes first, while the handlers and settings it was used with are still in
        // place. Dialogs are locals of the test body and are already destroyed by now, so none is
        // left listening to it.
        store.reset();
        ui::setUnseenQuestions(nullptr);
        ui::setUnseenMessages(nullptr);
        RecentWaypointSymbols::resetForTesting();
        app::testing::freshSettings();
        DefaultSkinLook::TearDown();
    }

    // Returns the store's own record, not a copy: tests look through this pointer at what a dialog
    // wrote, and it is valid only until the store frees its records. The proximity is written
    // after create() with no commit() behind it.
    tracks::Waypoint* add(const char16_t* name, const os::Point& at, float proximity = 0) {
        const os::String text(name);
        tracks::Waypoint* w = store->create(at, os::DateTime(true), 0, false, &text, nullptr, true);
        w->proximity = proximity;
        return w;
    }
    // What a field's entry dialog does with a new text.
    static void type(WaypointDlg& dlg, ui::DialogTextEdit* field, const char16_t* text) {
        field->setText(os::String(text));
        // Setting the text does not by itself run the dialog's reaction; the changed command does,
        // and that is how a new name reaches the type, the type button and OK.
        ui::Command changed(ui::TextEdit::kChangedCommand, field);
        dlg.onWidgetCommand(field, changed);
    }
    static void click(WaypointDlg& dlg, ui::Widget* widget) {
        // The command goes directly to the dialog and skips the widget, so a disabled button would
        // not stop it. Tests that care about the disabled state check isDisabled() separately.
        ui::Command command(ui::ClickableImage::kClickCommand, widget);
        dlg.onWidgetCommand(widget, command);
    }
    // Lays the dialog out at the test size, paints it off screen and saves the picture for a
    // person to look at. The automatic check is loose: a single pixel unlike the blank colour
    // passes.
    void paintPage(WaypointDlg& dlg, const char* name) {
        graphics::Painter page(graphics::Argb32, kDlgWidth, kDlgHeight);
        dlg.setScreenSize(kDlgWidth, kDlgHeight);
        dlg.show();
        page.fillRect(graphics::Rect(0, 0, kDlgWidth, kDlgHeight), kDlgBlank);
        dlg.paint(page);
        graphics::testing::saveForLooking(page, name);
        EXPECT_GT(pixelsOtherThan(page, graphics::Rect(0, 0, kDlgWidth, kDlgHeight), kDlgBlank), 0);
    }

    // The order of these members matters: the display is built on the window and the platform
    // window on the display, and members are constructed in the order they are declared.
    app::testing::FakeNativeWindow window_{kDlgWidth, kDlgHeight};
    app::testing::FakeDisplay display_{window_, {kDlgWidth, kDlgHeight, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    app::testing::TestApplication app_;

    // Declared before the store, so it is constructed earlier and destroyed later than the store
    // built from it.
    tracks::WaypointStoreEnvironment environment;
    std::unique_ptr<tracks::WaypointStore> store;
    WaypointScreenHooks hooks;
    std::vector<std::string> cards;
    std::int32_t redraws = 0;
    bool onTop = true;
};

// --- Distances ------------------------------------------------------------------------------

TEST_F(WaypointDlgTest, DistanceTextsBothWays) {
    struct Case {
        float proximity;
        bool metric;
        const char* text;
    };
    // 100 m times 3.2808399 is 328.08, shown as 328, and 152.4 m is shown as 152. Zero is a real
    // distance and prints "0", while a negative one prints nothing. 1e30 m in feet is far past a
    // 32-bit integer, so the text stops at 2147483647.
    const Case shown[] = {{100, true, "100"},
                          {100, false, "328"},
                          {0, true, "0"},
                          {-1, true, ""},
                          {-1, false, ""},
                          {152.4f, true, "152"},
                          // Read from a file: no number, or past the field.
                          {std::nanf(""), true, ""},
                          {1e30f, false, "2147483647"}};
    for (const Case& c : shown) {
        EXPECT_EQ(toUtf8(WaypointDlg::distanceText(c.proximity, c.metric)), c.text) << c.proximity;
    }
    struct Read {
        const char16_t* text;
        bool metric;
        float metres;
    };
    // 500 ft times 0.3048 is 152.4 m. An empty text, letters and a negative number all give the
    // same -1, so "-5" does not come back as -5. Since -1 is shown as an empty field, leaving that
    // field alone keeps -1.
    const Read read[] = {{u"500", false, 152.4f}, {u"500", true, 500}, {u"", true, -1},
                         {u"abc", true, -1},      {u"-5", true, -1},   {u"0", false, 0}};
    for (const Read& r : read) {
        EXPECT_FLOAT_EQ(WaypointDlg::distanceValue(os::String(r.text), r.metric), r.metres)
            << toUtf8(os::String(r.text));
    }
}

TEST_F(WaypointDlgTest, ImperialUnitsShowFeetAndStoreMetres) {
    // Set before the dialog is built, because the distance field is filled during construction and
    // its text depends on the unit.
    settings::Settings::instance().OptionDistanceUnit.set(2);
    tracks::Waypoint* shop = add(u"Shop", {1000, 2000}, 100);
    WaypointDlg dlg(*store, *shop, hooks);
    EXPECT_FALSE(dlg.metric());
    EXPECT_EQ(toUtf8(dlg.distanceField()->text()), "328");
    type(dlg, dlg.distanceField(), u"500");
    click(dlg, dlg.okButton());
    EXPECT_TRUE(dlg.closed);
    EXPECT_EQ(dlg.answer, ui::StdDlg::kAccepted);
    // The typed 500 is feet, and the record holds metres: 500 times 0.3048.
    EXPECT_FLOAT_EQ(shop->proximity, 152.4f);

    // What was stored is what a new store reads.
    tracks::WaypointStore again(environment);
    os::String message;
    ASSERT_TRUE(again.load(message)) << toUtf8(message);
    // The store holds one waypoint, so the head of the reloaded list is the shop.
    EXPECT_FLOAT_EQ(again.head()->proximity, 152.4f);
}

TEST_F(WaypointDlgTest, ADistanceThatDoesNotParseStoresMinusOne) {
    tracks::Waypoint* shop = add(u"Shop", {1000, 2000}, 250);
    WaypointDlg dlg(*store, *shop, hooks);
    EXPECT_EQ(toUtf8(dlg.distanceField()->text()), "250");
    // The old distance of 250 must not survive an unreadable text: accepting replaces it with -1
    // instead of keeping the last good value.
    type(dlg, dlg.distanceField(), u"far");
    dlg.accept();
    EXPECT_FLOAT_EQ(shop->proximity, -1.0f);
    WaypointDlg again(*store, *shop, hooks);
    EXPECT_TRUE(again.distanceField()->text().isEmpty()) << "a negative distance shows nothing";
}

// --- Names ----------------------------------------------------------------------------------

TEST_F(WaypointDlgTest, TypingWorkSetsItsTypeDisablesTheTypeButtonAndStoresWork) {
    struct Case {
        const char16_t* typed;
        std::int32_t type;
        bool typeButtonDisabled;
        const char* stored;
    };
    // The whole name is compared and case is ignored: "work" and "HOME" match and are stored in
    // the fixed spelling, while "Workshop" only begins with Work and stays an ordinary name with
    // the default type.
    const Case cases[] = {
        {u"work", tracks::Waypoint::kWorkType, true, "Work"},
        {u"HOME", tracks::Waypoint::kHomeType, true, "Home"},
        {u"Workshop", tracks::Waypoint::kDefaultType, false, "Workshop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(os::String(c.typed)));
        // Each pass adds its own waypoint, so a type set by the previous case cannot carry over
        // into the next one.
        tracks::Waypoint* w = add(u"Shop", {1000, 2000});
        WaypointDlg dlg(*store, *w, hooks);
        EXPECT_TRUE(dlg.inStore());
        EXPECT_FALSE(dlg.typeButton()->isDisabled());
        type(dlg, dlg.nameField(), c.typed);
        EXPECT_EQ(dlg.chosenType(), c.type);
        EXPECT_EQ(dlg.typeButton()->isDisabled(), c.typeButtonDisabled);
        dlg.accept();
        EXPECT_EQ(toUtf8(w->name), c.stored);
        EXPECT_EQ(w->type(), c.type);
        // The type and the label mode are read separately from the waypoint, and giving it a new
        // type must leave the label mode as it was.
        EXPECT_EQ(w->labelMode(), 1) << "the label mode stays";
    }
}

TEST_F(WaypointDlgTest, AnEmptyNameCannotBeConfirmed) {
    tracks::Waypoint* shop = add(u"Shop", {1000, 2000});
    WaypointDlg dlg(*store, *shop, hooks);
    EXPECT_FALSE(dlg.okButton()->isDisabled());
    // The description is changed first so that there is something to write. If apply() copied the
    // fields before looking at the name, this text would show up in the stored waypoint.
    type(dlg, dlg.descriptionField(), u"changed");
    type(dlg, dlg.nameField(), u"");
    EXPECT_TRUE(dlg.okButton()->isDisabled());
    dlg.apply();
    // Called directly, past the disabled OK button: accept() has to refuse an empty name by itself
    // and leave the dialog open.
    dlg.accept();
    EXPECT_FALSE(dlg.closed);
    EXPECT_EQ(toUtf8(shop->name), "Shop");
    EXPECT_TRUE(shop->description.isEmpty()) << "nothing was applied";
    type(dlg, dlg.nameField(), u"S");
    EXPECT_FALSE(dlg.okButton()->isDisabled());
}

// --- Position -------------------------------------------------------------------------------

TEST_F(WaypointDlgTest, PositionsComeFromTypedDegreesAndFromTheSource) {
    // x is the longitude and y the latitude. A full circle is 2147483648 units, about 5965232 to a
    // degree, so the last of the five decimals a field shows covers about 60 units.
    const os::Point start{os::geo::degreesToUnits(13.4), os::geo::degreesToUnits(52.5)};
    tracks::Waypoint* w = add(u"Gate", start);
    {
        // Untouched fields keep the exact point, though they show it rounded.
        WaypointDlg dlg(*store, *w, hooks);
        EXPECT_EQ(toUtf8(dlg.latitudeField()->text()), "52.50000");
        dlg.accept();
        EXPECT_EQ(w->position.x, start.x);
        EXPECT_EQ(w->position.y, start.y);
    }
    {
        WaypointDlg dlg(*store, *w, hooks);
        // No changed command is sent here: accept() reads the position fields itself and sees that
        // their texts differ from those it filled in.
        dlg.latitudeField()->setText(u"-33.5");
        dlg.longitudeField()->setText(u"151.25");
        dlg.accept();
        // The expected value is worked out apart from the program's conversion: -33.5 degrees
        // gives -199835283.9, rounded to -199835284, and 151.25 degrees gives 902241394.
        EXPECT_EQ(w->position.y, static_cast<std::int32_t>(std::lround(-33.5 * 2147483648.0 / 360.0)));
        EXPECT_EQ(w->position.x, static_cast<std::int32_t>(std::lround(151.25 * 2147483648.0 / 360.0)));
    }
    // A point finer than the fields can show. Its longitude is displayed as 20.69606, which read
    // back would be 123456807, 18 units off, so the exact match after accept() proves that the
    // chosen point itself is kept.
    const os::Point chosen{123456789, -23456789};
    std::int32_t asked = 0;
    bool valid = false;
    // The locals are captured by reference, so raising valid later also changes what the dialog's
    // copy of the hook answers. They are declared before the dialog and so outlive it.
    hooks.choosePosition = [&](os::Point& point, os::String& text) {
        ++asked;
        // Returns before touching the point or the text, as a cancelled menu does.
        if (!valid) return false;
        point = chosen;
        text = u"Cursor, Ringstraße";
        return true;
    };
    WaypointDlg dlg(*store, *w, hooks);
    click(dlg, dlg.selectButton());
    EXPECT_TRUE(dlg.descriptionField()->text().isEmpty()) << "a cancelled choice changes nothing";
    valid = true;
    click(dlg, dlg.selectButton());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(toUtf8(dlg.descriptionField()->text()), "Cursor, Ringstraße");
    dlg.accept();
    EXPECT_EQ(w->position.x, chosen.x);
    EXPECT_EQ(w->position.y, chosen.y);
    EXPECT_EQ(toUtf8(w->description), "Cursor, Ringstraße");
}

TEST_F(WaypointDlgTest, CoordinatesGoToTheClipboardAndComeBack) {
    // SDL's clipboard needs its video subsystem, so the presenter is kept alive until the test
    // ends.
    const platform::SdlPresenter video("waypoint");
    tracks::Waypoint* w = add(u"Gate", {os::geo::degreesToUnits(13.4), os::geo::degreesToUnits(52.5)});
    WaypointDlg dlg(*store, *w, hooks);
    click(dlg, dlg.copyButton());
    // Latitude comes first and longitude second, although the point is built with x, the
    // longitude, first.
    EXPECT_EQ(toUtf8(ui::Clipboard::instance().getText()), "52.50000 13.40000");

    // A text without a coordinate pair must be refused before either field is written, so the old
    // latitude is still there afterwards.
    ASSERT_TRUE(ui::Clipboard::instance().setText(u"no numbers"));
    EXPECT_FALSE(dlg.pasteCoordinates());
    EXPECT_EQ(toUtf8(dlg.latitudeField()->text()), "52.50000");
    // Pasting accepts a comma between the numbers although copying writes only a space, and the
    // fields show the values in their own form with five decimals.
    ASSERT_TRUE(ui::Clipboard::instance().setText(u"-33.5, 151.25"));
    click(dlg, dlg.pasteButton());
    EXPECT_EQ(toUtf8(dlg.latitudeField()->text()), "-33.50000");
    EXPECT_EQ(toUtf8(dlg.longitudeField()->text()), "151.25000");
}

TEST_F(WaypointDlgTest, ATapOnAPositionFieldEditsBothInTheCoordinatesDialog) {
    tracks::Waypoint* w = add(u"Gate", {os::geo::degreesToUnits(13.4), os::geo::degreesToUnits(52.5)});
    std::vector<std::string> seen;
    bool confirm = false;
    // Runs while the Coordinates dialog is open, from that dialog's message loop. It notes the
    // values the dialog opened with, types new ones and then confirms or cancels.
    app_.onCommand = [&](std::int32_t, std::intptr_t) {
        auto* coordinates = dynamic_cast<CoordinatesDlg*>(app_.topWindow());
        ASSERT_NE(coordinates, nullptr) << "the Coordinates dialog is on top";
        seen.push_back(toUtf8(coordinates->caption()) + " " +
                       toUtf8(coordinates->widget()->latitudeField()->text()) + " " +
                       toUtf8(coordinates->widget()->longitudeField()->text()));
        coordinates->widget()->latitudeField()->setText(u"-10.25");
        coordinates->widget()->longitudeField()->setText(u"20.5");
        if (confirm) {
            coordinates->accept();
        } else {
            coordinates->reject();
        }
    };
    WaypointDlg dlg(*store, *w, hooks);
    // The cancelled round comes first. Its typed values must not reach the fields, so the second
    // round opens with the same coordinates as the first, which the two equal entries in seen
    // prove. One round taps the latitude and the other the longitude.
    for (bool ok : {false, true}) {
        confirm = ok;
        // Posted before the tap, because the tap does not return until the Coordinates dialog has
        // closed; the waiting message is what closes it.
        app_.postMessage(1, 0);
        ui::Command tap(ui::TextEdit::kClickedCommand, ok ? dlg.longitudeField() : dlg.latitudeField());
        dlg.onWidgetCommand(ok ? dlg.longitudeField() : dlg.latitudeField(), tap);
    }
    EXPECT_EQ(seen, std::vector<std::string>(2, "Coordinates 52.50000 13.40000"));
    EXPECT_EQ(toUtf8(dlg.latitudeField()->text()), "-10.25000");
    EXPECT_EQ(toUtf8(dlg.longitudeField()->text()), "20.50000");
    dlg.accept();
    EXPECT_EQ(w->position.y, static_cast<std::int32_t>(std::lround(-10.25 * 2147483648.0 / 360.0)));
}

// --- The type page --------------------------------------------------------------------------

TEST_F(WaypointDlgTest, TheTypePageChoosesATypeAndBackReturnsToTheFields) {
    tracks::Waypoint* w = add(u"Shop", {1000, 2000});
    WaypointDlg dlg(*store, *w, hooks);
    EXPECT_EQ(toUtf8(dlg.caption()), "Waypoint");
    EXPECT_EQ(dlg.chosenType(), tracks::Waypoint::kDefaultType);
    click(dlg, dlg.typeButton());
    ASSERT_TRUE(dlg.onTypePage());
    EXPECT_EQ(toUtf8(dlg.caption()), "Select Type");
    EXPECT_TRUE(dlg.okButton()->isDisabled()) << "no type is highlighted";

    // Back on the type page only returns to the fields.
    dlg.back();
    EXPECT_FALSE(dlg.onTypePage());
    EXPECT_FALSE(dlg.closed);
    EXPECT_EQ(toUtf8(dlg.caption()), "Waypoint");

    // A group row is no type; a symbol row is.
    click(dlg, dlg.typeButton());
    WaypointSymbolListAdapter& types = *dlg.typeAdapter();
    // Row 0 is a group heading. Choosing it must fail and leave the type page open, with the
    // chosen type unchanged.
    types.setSelectedRow(0);
    EXPECT_FALSE(dlg.chooseHighlightedType());
    EXPECT_TRUE(dlg.onTypePage());
    // toggleExpanded() works on the row made current just before it. Opening the group puts its
    // first symbol in row 1, which the lines below rely on.
    types.setCurrent(0);
    types.toggleExpanded();
    types.endIteration();
    ASSERT_GE(types.rowSymbol(1), 0);
    const std::int32_t symbol = types.rowSymbol(1);
    types.setSelectedRow(1);
    // Selecting the row in the adapter does not tell the dialog; the list's changed command does,
    // and only then is OK enabled.
    ui::Command highlighted(ui::ListView::kChangedCommand, dlg.typeList());
    dlg.onWidgetCommand(dlg.typeList(), highlighted);
    EXPECT_FALSE(dlg.okButton()->isDisabled()) << "a type is highlighted";
    paintPage(dlg, "waypoint_type_page");
    ui::Command tap(ui::ListView::kActivateCommand, 1);
    dlg.onWidgetCommand(dlg.typeList(), tap);
    EXPECT_FALSE(dlg.onTypePage());
    EXPECT_EQ(dlg.chosenType(), symbol);
    EXPECT_EQ(RecentWaypointSymbols::instance().at(0), symbol) << "the pick is a recent symbol";
    EXPECT_FALSE(dlg.typeLabel()->text().isEmpty());
    // Picking a symbol changes only the dialog's chosen type and returns to the fields. The stored
    // waypoint gets it here, with the second confirmation.
    dlg.accept();
    EXPECT_EQ(w->type(), symbol);

    // Back on the fields closes without applying.
    WaypointDlg second(*store, *w, hooks);
    type(second, second.nameField(), u"Renamed");
    click(second, second.backButton());
    EXPECT_TRUE(second.closed);
    EXPECT_EQ(second.answer, ui::StdDlg::kRejected);
    EXPECT_EQ(toUtf8(w->name), "Shop");
}

// --- Creating and deleting ------------------------------------------------------------------

TEST_F(WaypointDlgTest, CreatingThroughTheDialogAddsOnlyOnOk) {
    // The posted id picks the ending: 1 names the waypoint and accepts, any other goes back. The
    // dialog is modal, so this runs inside createWaypointWithDialog().
    app_.onCommand = [this](std::int32_t id, std::intptr_t) {
        auto* dlg = dynamic_cast<WaypointDlg*>(app_.topWindow());
        ASSERT_NE(dlg, nullptr) << "the dialog is on top";
        EXPECT_FALSE(dlg->inStore());
        EXPECT_TRUE(dlg->copy().isPlaceholder() == false);
        if (id == 1) {
            type(*dlg, dlg->nameField(), u"Camp");
            dlg->accept();
        } else {
            dlg->back();
        }
    };
    const os::Point at{5000, 6000};
    app_.postMessage(2, 0);
    // The cancelled run comes first, while the store is still empty, so a null head afterwards
    // shows that the record was not added.
    EXPECT_FALSE(createWaypointWithDialog(*store, at, os::DateTime(true), 12.5f, true, hooks));
    EXPECT_EQ(store->head(), nullptr);
    app_.postMessage(1, 0);
    EXPECT_TRUE(createWaypointWithDialog(*store, at, os::DateTime(true), 12.5f, true, hooks));
    ASSERT_NE(store->head(), nullptr);
    EXPECT_EQ(toUtf8(store->head()->name), "Camp");
    EXPECT_EQ(store->head()->position.x, at.x);
    EXPECT_FLOAT_EQ(store->head()->altitude, 12.5f);
    // A second store reads the file from disk, so the waypoint was saved by the create function
    // itself; the test never commits.
    tracks::WaypointStore again(environment);
    os::String message;
    ASSERT_TRUE(again.load(message)) << "the new waypoint was saved";
    EXPECT_EQ(toUtf8(again.head()->name), "Camp");
}

TEST_F(WaypointDlgTest, ThePlaceholderMarkIsClearedOnOk) {
    tracks::Waypoint* w = add(u"Home", {1, 2});
    w->setPlaceholder(true);
    WaypointDlg dlg(*store, *w, hooks);
    // No field was touched, yet confirming still writes the waypoint and clears its mark.
    dlg.accept();
    EXPECT_FALSE(w->isPlaceholder());
}

TEST_F(WaypointDlgTest, TheDeleteKeyAsksDeletesRedrawsAndCloses) {
    tracks::Waypoint* w = add(u"Home", {1, 2});
    WaypointDlg dlg(*store, *w, hooks);
    // The key code sits in the high byte: 46 shifted by eight, plus 1, is 11777.
    const auto key = static_cast<std::uint16_t>(WaypointDlg::kDeleteKey << 8 | 1);
    gDlgAnswer = 0;
    dlg.keyDown(key);
    dlg.keyUp(key);
    EXPECT_FALSE(dlg.closed);
    EXPECT_FALSE(w->isRemoved());
    gDlgAnswer = 1;
    dlg.keyDown(key);
    dlg.keyUp(key);
    EXPECT_TRUE(w->isRemoved());
    EXPECT_TRUE(dlg.closed);
    // Two presses but one redraw: the refused deletion must not ask the map to draw again.
    EXPECT_EQ(redraws, 1);
    EXPECT_TRUE(settings::Settings::instance().SpecialWpHomeDeleted.get());
    EXPECT_EQ(gDlgQuestions,
              std::vector<std::string>(2, "Are you sure you want to delete the waypoint 'Home'?"));
    // The dialog listens to the store it deletes from, so the news of its own deletion comes back
    // to it and must not be reported as a removal made elsewhere.
    EXPECT_TRUE(gDlgBoxes.empty()) << "our own deletion is no notice";
}

TEST_F(WaypointDlgTest, TheShowActionAppliesAndOpensTheCard) {
    tracks::Waypoint* w = add(u"Shop", {1, 2});
    WaypointDlg dlg(*store, *w, hooks);
    type(dlg, dlg.nameField(), u"Shop 2");
    EXPECT_TRUE(dlg.runAction(WaypointDlg::kShowAction));
    EXPECT_EQ(toUtf8(w->name), "Shop 2");
    // The card hook records the name at the moment it is called, so seeing "Shop 2" proves that
    // the edit was applied before the card opened.
    EXPECT_EQ(cards, std::vector<std::string>{"Shop 2"});
}

// --- Notices --------------------------------------------------------------------------------

TEST_F(WaypointDlgTest, AWaypointRemovedElsewhereClosesTheDialog) {
    tracks::Waypoint* w = add(u"Shop", {1, 2});
    WaypointDlg dlg(*store, *w, hooks);
    deleteWaypoint(*store, *w, false);
    // The dialog is on top, so the message appears and the dialog closes while deleteWaypoint() is
    // still running. The notice value stays readable after it was shown.
    EXPECT_EQ(dlg.pendingNotice(), WaypointDlg::kRemovedNotice);
    EXPECT_EQ(gDlgBoxes, std::vector<std::string>{"This waypoint was removed."});
    EXPECT_TRUE(dlg.closed);
    EXPECT_EQ(dlg.answer, ui::StdDlg::kRejected);

    // A store cleared under the dialog: the record is gone, never read.
    tracks::Waypoint* other = add(u"Park", {3, 4});
    onTop = false;
    WaypointDlg hidden(*store, *other, hooks);
    // Frees the records, so from here on neither the test nor the dialog may read through the old
    // reference; the dialog has to learn of the loss from the store alone.
    store->clear();
    store->notifyReloaded();
    EXPECT_FALSE(hidden.closed) << "not on top: the notice waits";
    // onTop is still false: coming back through resume() is enough to show the waiting notice, and
    // closing follows from it.
    hidden.resume();
    EXPECT_TRUE(hidden.closed);
    EXPECT_EQ(gDlgBoxes.size(), 2u);
}

TEST_F(WaypointDlgTest, AWaypointChangedElsewhereRefillsTheFieldsOnce) {
    tracks::Waypoint* w = add(u"Shop", {1, 2}, 100);
    onTop = false;
    WaypointDlg dlg(*store, *w, hooks);
    // Written straight into the stored record, as another screen would do; the dialog learns of it
    // when commit() tells the listeners.
    w->proximity = 300;
    store->commit();
    EXPECT_EQ(dlg.pendingNotice(), WaypointDlg::kChangedNotice);
    // The fields are refilled at once, while the message waits until the user returns to the
    // dialog.
    EXPECT_EQ(toUtf8(dlg.distanceField()->text()), "300");
    EXPECT_TRUE(gDlgBoxes.empty()) << "the dialog is not on top yet";
    dlg.resume();
    EXPECT_EQ(gDlgBoxes, std::vector<std::string>{"This waypoint was changed."});
    dlg.resume();
    EXPECT_EQ(gDlgBoxes.size(), 1u) << "a notice is shown once";
    EXPECT_FALSE(dlg.closed);
    // Other changes are no notice.
    store->commit();
    EXPECT_EQ(gDlgBoxes.size(), 1u);
}

// --- The look -------------------------------------------------------------------------------

TEST_F(WaypointDlgTest, TheFieldPageIsDrawn) {
    tracks::Waypoint* w = add(u"Bakery", {os::geo::degreesToUnits(13.4), os::geo::degreesToUnits(52.5)}, 150);
    // Set before the dialog is built, which takes its working copy and fills the fields during
    // construction.
    w->description = u"Bread and cakes";
    WaypointDlg dlg(*store, *w, hooks);
    paintPage(dlg, "waypoint_dialog");
}

}  // namespace
}  // namespace screens
