// "By coordinates": how the typed numbers become a point (a latitude past a
// pole refused with a message, longitudes wrapped), the point handed on with
// its name, the fields filled from the settings, and the screen run modally
// with scripted keys (drawn as search_by_coordinates.png in the look folder).
#include "screens/search/CoordinatesSearchDlg.h"

#include <gtest/gtest.h>

#include <cstdint>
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
#include "screens/dialogs/widgets/CoordinatesWidget.h"
#include "screens/testing/FakeCardServices.h"
#include "search/history/SearchHistory.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TextFields.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace screens {
namespace {

using os::testing::toUtf8;

// One row of the table below. When valid is false, lat and lon are not compared.
struct WrapCase {
    const char16_t* latitude;
    const char16_t* longitude;
    bool valid;
    double lat;
    double lon;
};

TEST(TypedPoint, LatitudesPastAPoleAreRefusedAndLongitudesWrap) {
    // The rows cover both sides of each limit. Both poles are accepted while 90.5 is refused, and
    // 180, -180 and 540 all end at -180 because the upper end of the longitude range is open.
    const WrapCase cases[] = {
        {u"100", u"0", false, 0, 0},
        {u"-100", u"0", false, 0, 0},
        {u"90.5", u"0", false, 0, 0},
        {u"90", u"0", true, 90, 0},
        {u"-90", u"0", true, -90, 0},
        {u"52.5", u"190", true, 52.5, -170},
        {u"0", u"180", true, 0, -180},
        {u"0", u"-180", true, 0, -180},
        {u"0", u"-200", true, 0, 160},
        {u"0", u"540", true, 0, -180},
        {u"-33.25", u"-70.5", true, -33.25, -70.5},
        {u"", u"", true, 0, 0},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(toUtf8(os::String(c.latitude)) + " / " + toUtf8(os::String(c.longitude)));
        const TypedPoint point = typedPoint(os::String(c.latitude), os::String(c.longitude));
        EXPECT_EQ(point.valid, c.valid);
        // A refused point carries just the defaults, so there are no coordinates to compare.
        if (!c.valid) continue;
        EXPECT_NEAR(point.latitude, c.lat, 1e-4);
        EXPECT_NEAR(point.longitude, c.lon, 1e-4);
    }
}

// A round trip through the program's own formatting: -33.5 is written with a hemisphere letter,
// and the parser must turn that letter back into the sign. The two calls use different format
// numbers, so both notations have to be readable.
TEST(TypedPoint, FormattedTextsReadBackWithTheirHemisphere) {
    os::String lat, lon;
    os::Units::formatCoordinate(lat, -33.5f, u'N', u'S', 1);
    os::Units::formatCoordinate(lon, 151.25f, u'E', u'W', 2);
    const TypedPoint point = typedPoint(lat, lon);
    ASSERT_TRUE(point.valid);
    EXPECT_NEAR(point.latitude, -33.5, 1e-4);
    EXPECT_NEAR(point.longitude, 151.25, 1e-4);
}

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;
// The page is filled with this colour before the screen paints on it, so a pixel of another colour
// was drawn by the screen.
constexpr graphics::Color kBlank = 0xFF00FF00u;
// These are the ids of the scripted messages. A test posts them before it runs the screen, and
// onCommand carries them out one by one.
constexpr std::int32_t kType = 1;   // parameter: the character typed into the current field
constexpr std::int32_t kClick = 2;  // parameter: 0 left, 1 right button
constexpr std::int32_t kDraw = 3;
constexpr std::int32_t kSwitch = 4;
constexpr std::int32_t kClear = 5;

// A global, because setUnseenMessages is given a plain function, which cannot reach the fixture.
// SetUp empties it so that one test does not see another's messages.
std::vector<std::string> gMessages;
bool noteMessage(const os::String&, const os::String& text) {
    gMessages.push_back(toUtf8(text));
    return true;
}

// Runs the screen modally without a user. Messages posted beforehand are delivered to onCommand,
// which looks up the screen on top and acts on its fields and buttons. A script for run must
// therefore end with a click on the left button, since showing a point does not close the screen.
class CoordinatesSearchRun : public skin::testing::DefaultSkinLook {
protected:
    CoordinatesSearchRun() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {
        app_.host().start();
        app_.onCommand = [this](std::int32_t id, std::intptr_t parameter) { onCommand(id, parameter); };
    }
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::testing::bringUp(window_, app_.host().pump(), kWidth, kHeight);
        // The expected names, such as "45.00000 -170.00000", depend on this global format.
        // TearDown sets it to 2 again for whatever runs next.
        os::Units::positionFormat = 0;
        gMessages.clear();
        ui::setUnseenMessages(&noteMessage);
        // With this hook set, the tests that pass hooks on record each point as text and touch
        // neither the map nor the history.
        hooks.showPoint = [this](const os::String& name, const os::Point& point) {
            shown.push_back(toUtf8(name) + " at " + std::to_string(point.x) + "," + std::to_string(point.y));
        };
    }
    void TearDown() override {
        // Takes the message function out again, so that later message boxes do not go on filling
        // gMessages.
        ui::setUnseenMessages(nullptr);
        os::Units::positionFormat = 2;
        app::testing::freshSettings();
        DefaultSkinLook::TearDown();
    }

    void onCommand(std::int32_t id, std::intptr_t parameter) {
        auto* screen = dynamic_cast<CoordinatesSearchDlg*>(app_.topWindow());
        // A failed ASSERT leaves just this function, before the null pointer is used below; the
        // remaining messages are still delivered.
        ASSERT_NE(screen, nullptr) << "the screen is on top";
        // Asked for anew with each message, because a kSwitch before it may have changed which
        // field is current.
        ui::TextEdit* field = screen->entry()->currentField();
        if (id == kType) {
            os::String text = field->text();
            text.appendChar(static_cast<char16_t>(parameter));
            field->setText(text);
        } else if (id == kClear) {
            field->setText(os::String());
        } else if (id == kSwitch) {
            screen->entry()->switchField();
        } else if (id == kClick) {
            ui::ImageButton* button = parameter == 0 ? screen->leftButton() : screen->rightButton();
            // The click is handed straight to the dialog's command handler, so the test needs no
            // button positions and no pointer events.
            ui::Command click(ui::ClickableImage::kClickCommand, button);
            screen->onWidgetCommand(button, click);
        } else if (id == kDraw) {
            // The screen exists only while run is on the stack. Texts, boxes and caption are
            // therefore copied into the fixture here and checked after run has returned.
            page = std::make_unique<graphics::Painter>(graphics::Argb32, kWidth, kHeight);
            page->fillRect(graphics::Rect(0, 0, kWidth, kHeight), kBlank);
            screen->paint(*page);
            graphics::testing::saveForLooking(*page, "search_by_coordinates");
            fieldsAtDraw = toUtf8(screen->entry()->latitudeField()->text()) + " / " +
                           toUtf8(screen->entry()->longitudeField()->text());
            latitudeBox = screen->entry()->latitudeField()->bounds();
            longitudeBox = screen->entry()->longitudeField()->bounds();
            resultBox = screen->rightButton()->bounds();
            resultCaption = toUtf8(screen->rightButton()->caption());
        }
    }
    void type(const char* text) {
        // One message per character, so "100" becomes three kType messages, each appending to what
        // the field holds. Plain ASCII is expected, as each char is widened to char16_t on its
        // own.
        for (const char* c = text; *c; ++c) app_.postMessage(kType, *c);
    }

    // The order of these members matters: the display is built on the window and the platform
    // window on the display, and C++ constructs members in the order of declaration and destroys
    // them in reverse.
    app::testing::FakeNativeWindow window_{kWidth, kHeight};
    app::testing::FakeDisplay display_{window_, {kWidth, kHeight, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    app::testing::TestApplication app_;

    CoordinatesHooks hooks;
    std::vector<std::string> shown;
    std::unique_ptr<graphics::Painter> page;
    std::string fieldsAtDraw;
    std::string resultCaption;
    graphics::Rect latitudeBox, longitudeBox, resultBox;
};

TEST_F(CoordinatesSearchRun, TheFieldsStartFromTheSettingsAndTheResultIsShown) {
    settings::Settings& settings = settings::Settings::instance();
    // Stored as unsigned bits, the form in which fillFields reads them. The southern latitude
    // checks that the sign survives the two casts.
    settings.FindByCoordsLat.set(static_cast<std::uint32_t>(os::geo::degreesToUnits(-33.5)));
    settings.FindByCoordsLon.set(static_cast<std::uint32_t>(os::geo::degreesToUnits(151.25)));
    app_.postMessage(kDraw, 0);
    // 100 typed as the latitude: refused, the screen stays.
    app_.postMessage(kClear, 0);
    type("100");
    app_.postMessage(kClick, 1);
    // 45 and 190: shown at 45 N 170 W.
    app_.postMessage(kClear, 0);
    // The refused 100 would still be in the field, which is why a kClear was posted first;
    // otherwise the text would grow to "10045".
    type("45");
    app_.postMessage(kSwitch, 0);
    app_.postMessage(kClear, 0);
    type("190");
    app_.postMessage(kClick, 1);
    // Back ends the modal loop. The result below is still true, because a point was shown before.
    app_.postMessage(kClick, 0);
    EXPECT_TRUE(CoordinatesSearchDlg::run(hooks));

    EXPECT_EQ(fieldsAtDraw, "-33.50000 / 151.25000");
    EXPECT_EQ(gMessages, std::vector<std::string>{"The latitude must lie between -90 and 90 degrees."});
    // One entry for two clicks on Result: the refused latitude must not reach the hook. Longitude
    // 190 arrives as -170, and in the point it comes before the latitude.
    EXPECT_EQ(shown, std::vector<std::string>{"45.00000 -170.00000 at " +
                                              std::to_string(os::geo::degreesToUnits(-170.0)) + "," +
                                              std::to_string(os::geo::degreesToUnits(45.0))});
    // The screen reads the settings and never writes them.
    EXPECT_EQ(settings.FindByCoordsLat.get(), static_cast<std::uint32_t>(os::geo::degreesToUnits(-33.5)));

    // The page is made by the kDraw step, so a null here means that the script did not get that
    // far.
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(resultCaption, "Result");
    for (const graphics::Rect& box : {latitudeBox, longitudeBox, resultBox}) {
        ASSERT_GT(box.width(), 0);
        // Each box must have a width and at least one painted pixel, which catches a control that
        // is laid out but not drawn.
        EXPECT_GT(pixelsOtherThan(*page, box, kBlank), 0);
    }
    EXPECT_FALSE(latitudeBox.overlapsPixels(longitudeBox));
    EXPECT_LT(latitudeBox.y0, longitudeBox.y0) << "Latitude above Longitude";
}

TEST_F(CoordinatesSearchRun, BackEndsWithoutAResultAndEmptyFieldsGiveTheOrigin) {
    app_.postMessage(kClick, 0);
    EXPECT_FALSE(CoordinatesSearchDlg::run(hooks));
    EXPECT_TRUE(shown.empty());

    // The second half calls takeResult directly, without a modal loop. The constructor fills the
    // fields from the settings, so they are emptied by hand first.
    CoordinatesSearchDlg dlg(hooks);
    dlg.entry()->latitudeField()->setText(os::String());
    dlg.entry()->longitudeField()->setText(os::String());
    EXPECT_TRUE(dlg.takeResult());
    ASSERT_EQ(shown.size(), 1u);
    // Compares the part from " at " on, which leaves the formatted name out of the check.
    EXPECT_EQ(shown[0].substr(shown[0].find(" at ")), " at 0,0");
    EXPECT_TRUE(dlg.hasResult());
}

// No hooks are passed, so takeResult goes the default way through showFoundPoint, and the fake
// dialogs receive what would go to the map.
TEST_F(CoordinatesSearchRun, ThePointGoesToTheMapAndIntoTheHistoryAsAnUntypedPoint) {
    testing::FakePointDialogs dialogs;
    CoordinatesSearchDlg dlg;
    dlg.entry()->latitudeField()->setText(u"48.5");
    dlg.entry()->longitudeField()->setText(u"-190");
    ASSERT_TRUE(dlg.takeResult());
    // -190 lies below -180 and gains 360, which gives 170.
    const os::Point expected{os::geo::degreesToUnits(170.0), os::geo::degreesToUnits(48.5)};
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].position, expected);
    EXPECT_EQ(toUtf8(dialogs.shown[0].card.name), "48.50000 170.00000");

    // Reads the history back through load instead of trusting the call that added to it. The size
    // is asserted before the first entry is touched.
    search::HistoryList history, favourites;
    search::SearchHistory::load(&history, &favourites);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]->kind, CoordinatesSearchDlg::kPointKind);
    EXPECT_EQ(toUtf8(history[0]->name.text()), "48.50000 170.00000");
    EXPECT_TRUE(history[0]->description.text().isEmpty());
    EXPECT_EQ((os::Point{history[0]->x, history[0]->y}), expected);
}

}  // namespace
}  // namespace screens
