// The Map page's arrangement: its rows in their order in the focus chain (the
// automatic zoom block's three controls before the smoothing options, Back
// and Map last), and a page opened and closed without a touch writes and
// saves nothing.
#include "screens/settings/MapPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "screens/settings/MapDisplayRows.h"
#include "screens/testing/PageFixture.h"
#include "screens/testing/SavedSettings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TrackBar.h"

namespace screens {
namespace {

class MapPageTest : public testing::PageFixture {
protected:
    // root_ is a member and so exists before this body opens the settings file.
    MapPageTest() { testing::openSavedSettings(); }
    ~MapPageTest() override { app::testing::freshSettings(); }

    os::testing::TempDeviceRoot root_;
};

TEST_F(MapPageTest, TheFocusGoesDownThePageThroughTheAutoZoomControls) {
    MapPageDlg page;
    AutoZoomBlock& zoom = *page.autoZoomBlock();
    // The expected chain from first to last. Rows with two options take two places, so a control
    // added to the page shifts all the places after it.
    const struct Place {
        const char* what;
        ui::Widget* widget;
    } order[] = {
        {"north on top", page.orientationRow()->optionAt(0)},
        {"rotate with movement", page.orientationRow()->optionAt(1)},
        {"automatic zoom", zoom.autoZoomSwitch()},
        {"used scales", zoom.usedScalesSlider()->trackBar()},
        {"preferred zoom", zoom.preferredZoomSlider()->trackBar()},
        {"smooth motion", page.smoothingRow()->optionAt(0)},
        {"smooth zoom", page.smoothingRow()->optionAt(1)},
        {"model distance", page.modelDistanceSlider()->trackBar()},
        {"tilt", page.tiltSlider()->trackBar()},
        {"reset position", page.followTimeSlider()->trackBar()},
        {"draw passed route", page.routeDrawingRow()->optionAt(0)},
        {"two maneuvers", page.routeDrawingRow()->optionAt(1)},
        {"Back", page.leftButton},
        {"Map", page.rightButton},
    };
    std::int32_t position = 0;
    for (const Place& place : order) {
        SCOPED_TRACE(place.what);
        // Stops at a missing control, so that a null pointer is not looked up in the focus list.
        ASSERT_NE(place.widget, nullptr);
        // The position counts up by one per entry, so the chain must start at 0 and have no gaps:
        // Back is at 12 and Map at 13.
        EXPECT_EQ(page.root()->focusListIndexOf(place.widget), position++);
    }
}

TEST_F(MapPageTest, OpeningAndClosingWritesNothing) {
    // Counted before the first page exists, so a save made while building it would show as well.
    const std::uint32_t saves = testing::settingsSaves();
    {
        // The inner scope destroys the page before the count is compared, which includes anything
        // written on the way out.
        MapPageDlg page;
        page.setScreenSize(800, 480);
        takeCommands();
        clickOn(page, page.leftButton);
        EXPECT_TRUE(page.closed);
        EXPECT_EQ(page.answer, 0);
    }
    // Delivers what the closed page may have left posted before the saves are compared.
    takeCommands();
    EXPECT_EQ(testing::settingsSaves(), saves);
    MapPageDlg page;
    clickOn(page, page.rightButton);
    EXPECT_EQ(page.answer, 2) << "Map closes the page on the way to the map";
    EXPECT_EQ(testing::settingsSaves(), saves);
}

}  // namespace
}  // namespace screens
