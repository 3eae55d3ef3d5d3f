// The Navigation page and the Vehicle limits page drawn with the default skin
// at 800 x 480, in the day and the night skin, and saved in the look folder
// (navigation_page_{day,night}.png, navigation_page_options_{day,night}.png
// scrolled to the route options, navigation_page_trips_{day,night}.png
// scrolled down to the trip rows with the trips warning,
// vehicle_limits_page_{day,night}.png); and the Navigation page run modally
// from the settings menu's command, with the avoided countries opened over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/map/CurrentMapModule.h"
#include "app/window/Window.h"
#include "base/testing/Printers.h"
#include "graphics/raster/core/Painter.h"
#include "screens/dialogs/route/AvoidedCountries.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/settings/NavigationPage.h"
#include "screens/settings/ProgramPages.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "screens/settings/VehicleParameters.h"
#include "screens/testing/RoutePageFixture.h"
#include "screens/testing/SettingsPageLook.h"
#include "settings/Settings.h"
#include "tracks/trips/TripManager.h"
#include "tracks/trips/TripRecord.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TrackBar.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ScrollView.h"

namespace screens {
namespace {

// Draws the Navigation and Vehicle limits pages in the day and the night skin and checks where the
// rows lie and that something is drawn in them, then drives the Navigation page through its modal
// run. The drawing tests share one open map and one vehicle, set up before a page is built because
// the page picks its rows from the map at that moment. They choose the skin before creating the
// page in each pass. The modal test works the other way round: its steps are queued as messages
// first and carried out while the page's own loop runs.
class NavigationPageLook : public testing::SettingsPageLook {
protected:
    void SetUp() override {
        SettingsPageLook::SetUp();
        // A truck on maps that know every routing feature the page asks about.
        opener_.features = 0xC5;
        // The module is built from opener_, which is declared before maps_ and so outlives it;
        // TearDown still drops the module before the base fixture is taken down.
        maps_ = std::make_unique<app::CurrentMapModule>(opener_, nullptr);
        maps_->open(u"\\Maps\\test", 0, 0);
        s().RoutingVehicle.set(7);
    }
    void TearDown() override {
        maps_.reset();
        SettingsPageLook::TearDown();
    }

    settings::Settings& s() { return settings::Settings::instance(); }
    // The colour most of the picture has (the page's background).
    static graphics::Color middleColour(const graphics::Painter& picture, const ui::Widget* widget) {
        const graphics::Rect b = widget->bounds();
        // Samples just above the widget's lower edge at half its width. A widget that runs below
        // the screen is clamped to the last picture row: with a height of 480 and y1 at 600, row
        // 479 is read instead of 598.
        return pixelAt(picture, (b.x0 + b.x1) / 2, std::min(b.y1 - 2, kHeight - 1));
    }

    testing::FeatureMapOpener opener_;
    std::unique_ptr<app::CurrentMapModule> maps_;
};

TEST_F(NavigationPageLook, ThePageShowsTheVehicleItsLimitsAndTheRouteOptionsInOrder) {
    std::vector<std::uint32_t> backgrounds;
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        showNight(night);
        NavigationPageDlg page(nullptr);
        const graphics::Painter picture = draw(page, night ? "navigation_page_night" : "navigation_page_day");
        VehicleParameterList& limits = *page.parameterList();
        ASSERT_FALSE(limits.isHidden());
        EXPECT_GT(drawnIn(picture, page.vehicleRow()), 0);
        EXPECT_GT(drawnIn(picture, limits.row(VehicleParameterRow::kTotalWeight)), 0);
        // Down the page in their order.
        EXPECT_LT(page.vehicleRow()->bounds().y1, limits.bounds().y0);
        for (std::int32_t p = 1; p < VehicleParameterRow::kParameters; ++p)
            EXPECT_LT(limits.row(p - 1)->bounds().y1, limits.row(p)->bounds().y0) << p;
        // Rows stacked in the same box may touch, hence the "less or equal" here; the strict
        // comparisons further down cross from one section to the next and demand a gap.
        EXPECT_LE(limits.bounds().y1, page.routingStyleRow()->bounds().y0);
        EXPECT_LE(page.routingStyleRow()->bounds().y1, page.optimizationRow()->bounds().y0);
        EXPECT_LE(page.optimizationRow()->bounds().y1, page.avoidTollRoadsRow()->bounds().y0);
        EXPECT_LE(page.avoidRoadsRow()->bounds().y1, page.guidancePromptSlider()->bounds().y0);
        EXPECT_LT(page.guidancePromptSlider()->bounds().y1, page.avoidedCountriesButton()->bounds().y0);
        EXPECT_LT(page.avoidedCountriesButton()->bounds().y1, page.offRouteSlider()->bounds().y0);
        EXPECT_LT(page.autoRerouteSlider()->bounds().y1, page.tripsRecordSwitch()->bounds().y0);
        // Day is pushed first and night second, so the comparison after the loop reads index 0 as
        // day and 1 as night.
        backgrounds.push_back(middleColour(picture, page.vehicleRow()->outer()));

        // Further down: how routes are built and what they avoid.
        page.scrollView()->makeVisible(page.guidancePromptSlider());
        const graphics::Painter options =
            drawAsLaidOut(page, night ? "navigation_page_options_night" : "navigation_page_options_day");
        // The casts give the braced list a single element type; with the rows' different pointer
        // types the loop would not compile.
        for (const ui::Widget* row : {static_cast<const ui::Widget*>(page.routingStyleRow()),
                                      static_cast<const ui::Widget*>(page.optimizationRow()),
                                      static_cast<const ui::Widget*>(page.avoidTollRoadsRow()),
                                      static_cast<const ui::Widget*>(page.avoidRoadsRow()),
                                      static_cast<const ui::Widget*>(page.guidancePromptSlider())})
            EXPECT_GT(drawnIn(options, row), 0);
        // The row exists because the maps can avoid highways (0x40 is part of 0xC5), so it can be
        // dereferenced; vehicle 7 is what hides it.
        EXPECT_TRUE(page.avoidHighwaysRow()->isHidden()) << "a truck";
    }
    EXPECT_NE(backgrounds[0], backgrounds[1]) << "the night skin draws the page in its own colours";
}

// Sets the store back to "cannot write" each time it leaves that state, as
// a store does whose storage is still missing.
class StillMissing final : public os::EventObserver {
public:
    // The state is set before subscribing, so this first change does not come back through
    // onEvent.
    explicit StillMissing(tracks::TripManager& trips) : trips_(trips) {
        trips_.setStorageUnavailable();
        trips_.events().subscribe(tracks::TripManagerStateEvent::staticClassId(), this);
    }
    // The store knows the observer by its bare address, so it must be unsubscribed before it goes
    // away, and the store has to outlive it.
    ~StillMissing() override {
        trips_.events().unsubscribe(tracks::TripManagerStateEvent::staticClassId(), this);
    }
    // Runs inside the store's own notification. It relies on setting the state again not raising a
    // further event for this observer, which would otherwise call itself without end.
    void onEvent(os::EventBase&) override { trips_.setStorageUnavailable(); }

private:
    tracks::TripManager& trips_;
};

TEST_F(NavigationPageLook, ScrolledDownThePageShowsTheTripsWarning) {
    tracks::TripRoots::setBuilder(nullptr);
    tracks::TripRoots::dataFolder();
    tracks::TripServices services;
    // A constant clock keeps the store independent of when the test runs.
    services.clock = [] { return 1767225600u; };
    services.showError = [](const os::String&) {};
    s().RecordTrip.set(false);
    tracks::TripManager trips(services);
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        showNight(night);
        // The night pass needs this again: the day pass ends with recording switched on, and the
        // warning has to start hidden for its appearance to scroll the page.
        s().RecordTrip.set(false);
        takeCommands();
        // Declared before the page, so the page is destroyed first and the store stays in its
        // state for the page's whole life.
        const StillMissing stillMissing(trips);
        NavigationPageDlg page(&trips);
        page.setScreenSize(kWidth, kHeight);
        ASSERT_TRUE(page.tripsWarning()->isHidden());
        ASSERT_EQ(page.scrollView()->scrollPosition(), 0);
        // "Trips record" switched on while the storage is missing: the page
        // shows the warning and scrolls it into view.
        page.tripsRecordSwitch()->setChecked(1);
        ui::Command changed(9, page.tripsRecordSwitch());
        page.onWidgetCommand(page.tripsRecordSwitch(), changed);
        ASSERT_FALSE(page.tripsWarning()->isHidden());
        // The warning takes its skin colour anew here and must still be showing in the picture
        // afterwards.
        page.resume();
        const graphics::Painter picture =
            drawAsLaidOut(page, night ? "navigation_page_trips_night" : "navigation_page_trips_day");
        EXPECT_GT(drawnIn(picture, page.tripsWarning()), 0);
        EXPECT_GT(page.scrollView()->scrollPosition(), 0);
        EXPECT_LE(page.tripsWarning()->bounds().y1, kHeight) << "scrolled into view";
        EXPECT_GT(drawnIn(picture, page.offRouteSlider()), 0);
    }
    tracks::TripRoots::setBuilder(nullptr);
}

TEST_F(NavigationPageLook, TheVehicleLimitsPageShowsTheFiveLimits) {
    // The distance unit and the width are set before the page is built; together they give the
    // "8.20 ft" expected of the width row.
    s().OptionDistanceUnit.set(2);
    s().VehicleWidth.set(249);
    s().VehicleTotalWeight.set(12000);
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        showNight(night);
        VehicleLimitsPageDlg page;
        const graphics::Painter picture =
            draw(page, night ? "vehicle_limits_page_night" : "vehicle_limits_page_day");
        ASSERT_NE(page.parameterList(), nullptr);
        for (std::int32_t p = 0; p < VehicleParameterRow::kParameters; ++p) {
            SCOPED_TRACE(p);
            EXPECT_GT(drawnIn(picture, page.parameterList()->row(p)), 0);
            if (p > 0) {
                EXPECT_LT(page.parameterList()->row(p - 1)->bounds().y1,
                          page.parameterList()->row(p)->bounds().y0);
            }
        }
        EXPECT_EQ(os::testing::toUtf8(page.parameterList()->row(VehicleParameterRow::kWidth)->currentText()),
                  "8.20 ft");
    }
}

// The page as the settings menu runs it: the avoided countries open over
// it, and Back there comes back to the page unchanged.
class NavigationPageRun : public testing::SettingsPageRun {
protected:
    // The ids are the messages posted to the application; onStep receives them one at a time while
    // a dialog is running.
    enum Step : std::int32_t { kProbe = 1, kOpenAvoided, kBack, kCloseAll };

    NavigationPageRun() {
        addProgramPages(pages_);
        app_.onCommand = [this](std::int32_t id, std::intptr_t) { onStep(id); };
    }

    // Hands the click straight to the dialog's command handler, so neither the button's position
    // nor its visibility matters.
    static void click(ui::BaseDlg& dialog, ui::Widget* widget) {
        ui::Command command(ui::ClickableImage::kClickCommand, widget);
        dialog.onWidgetCommand(widget, command);
    }
    void onStep(std::int32_t id) {
        // The top window is looked up afresh for each step, so the same step acts on whichever
        // dialog is open by then. A cast yields null when the other dialog, or none, is on top.
        app::Window* top = app_.topWindow();
        auto* page = dynamic_cast<NavigationPageDlg*>(top);
        auto* avoided = dynamic_cast<AvoidedCountriesDlg*>(top);
        switch (id) {
        case kProbe:
            probes.push_back(topCaption());
            // Recorded only while the Navigation page is on top, which is why three probes leave
            // two values.
            if (page) offRoute.push_back(page->offRouteSlider()->trackBar()->lowValue());
            break;
        case kOpenAvoided:
            ASSERT_NE(page, nullptr);
            click(*page, page->avoidedCountriesButton());
            break;
        case kBack:
            // Both pointers were taken before the click, and at most one is set, so one step
            // closes one dialog even though the page is uncovered by it.
            if (avoided) click(*avoided, avoided->backButton());
            if (page) click(*page, page->leftButton);
            break;
        case kCloseAll:
            closeLeftOpen(left);
            break;
        default:
            break;
        }
    }

    SettingsPageRegistry pages_;
    std::vector<std::string> probes;
    std::vector<std::int32_t> offRoute;
    std::vector<std::string> left;
};

TEST_F(NavigationPageRun, TheMenuCommandOpensThePageAndAvoidedCountriesComeBackToIt) {
    settings::Settings::instance().OffRouteSensitivity.set(60);
    // Queued before the page opens because open() does not return until the page is closed. The
    // two kBack steps close the avoided countries and then the page.
    for (std::int32_t step : {kProbe, kOpenAvoided, kProbe, kBack, kProbe, kBack}) app_.postMessage(step, 0);
    // Comes last so that a dialog an earlier step failed to close cannot keep the modal loop, and
    // with it the test, running.
    app_.postMessage(kCloseAll, 0);
    EXPECT_FALSE(pages_.open(MainMenu::kNavigationSettings)) << "the menus read no completion";
    app::testing::pumpAll(app_.host().pump());
    EXPECT_EQ(probes, (std::vector<std::string>{"Navigation", "Avoided countries", "Navigation"}));
    // The slider stands at 8 for the sensitivity of 60, before and after the avoided countries
    // were open over the page.
    EXPECT_EQ(offRoute, (std::vector<std::int32_t>{8, 8}));
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(left.empty()) << left.front() << " was left open";
    EXPECT_TRUE(app_.windowStack().isEmpty());
}

}  // namespace
}  // namespace screens
