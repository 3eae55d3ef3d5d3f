// The Map page drawn with the default skin at 800 x 480, in the day and the
// night variant (map_page.png, map_page_night.png, and scrolled to its end
// map_page_lower.png, map_page_night_lower.png), and with automatic zoom
// off (map_page_no_auto_zoom.png): the rows go down the page in their order
// and the scale sliders take no room while automatic zoom is off.
#include <gtest/gtest.h>

#include <string>

#include "screens/settings/MapDisplayRows.h"
#include "screens/settings/MapPage.h"
#include "screens/testing/SettingsPageLook.h"
#include "settings/Settings.h"
#include "ui/controls/TrackBar.h"
#include "ui/lists/ScrollView.h"

namespace screens {
namespace {

class MapPageLook : public testing::SettingsPageLook {};

TEST_F(MapPageLook, TheRowsGoDownThePageByDayAndByNight) {
    const struct Variant {
        const char* name;
        std::uint8_t variant;
    } variants[] = {{"map_page", render::SkinHolder::kDay}, {"map_page_night", render::SkinHolder::kNight}};
    std::uint32_t grounds[2] = {};
    for (std::size_t v = 0; v < 2; ++v) {
        SCOPED_TRACE(variants[v].name);
        showVariant(variants[v].variant);
        MapPageDlg page;
        const graphics::Painter picture = draw(page, variants[v].name);
        AutoZoomBlock& zoom = *page.autoZoomBlock();
        const ui::Widget* rows[] = {page.orientationRow(), zoom.autoZoomSwitch(), zoom.usedScalesSlider(),
                                    zoom.preferredZoomSlider(), page.smoothingRow()};
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            SCOPED_TRACE(i);
            EXPECT_GT(drawnIn(picture, rows[i]), 0);
            if (i > 0) {
                EXPECT_LT(rows[i - 1]->bounds().y1, rows[i]->bounds().y0 + 1);
            }
        }
        EXPECT_LT(page.smoothingRow()->bounds().y1, page.modelDistanceSlider()->bounds().y0);
        EXPECT_LT(page.modelDistanceSlider()->bounds().y1, page.tiltSlider()->bounds().y0);
        EXPECT_LT(page.tiltSlider()->bounds().y1, page.followTimeSlider()->bounds().y0);
        EXPECT_LT(page.followTimeSlider()->bounds().y1, page.routeDrawingRow()->bounds().y0);
        grounds[v] = pixelAt(picture, 400, 470);

        // Scrolled to its end the page shows its last rows.
        ui::ScrollView& scroll = *page.scrollView();
        scroll.scrollTo(scroll.contentHeight() - scroll.viewportHeight());
        const graphics::Painter lower = drawAsLaidOut(page, std::string(variants[v].name) + "_lower");
        for (const ui::Widget* row : {static_cast<const ui::Widget*>(page.tiltSlider()),
                                      static_cast<const ui::Widget*>(page.followTimeSlider()),
                                      static_cast<const ui::Widget*>(page.routeDrawingRow())})
            EXPECT_GT(drawnIn(lower, row), 0);
    }
    EXPECT_NE(grounds[0], grounds[1]) << "the night variant has a ground of its own";
}

TEST_F(MapPageLook, WithoutAutomaticZoomTheSmoothingRowsMoveUp) {
    MapPageDlg on;
    draw(on, "");
    const std::int32_t withSliders = on.smoothingRow()->bounds().y0;
    settings::Settings::instance().AutoZoom.set(false);
    MapPageDlg off;
    draw(off, "map_page_no_auto_zoom");
    const std::int32_t without = off.smoothingRow()->bounds().y0;
    EXPECT_LT(without, withSliders - on.autoZoomBlock()->usedScalesSlider()->height());

    // Switched on on the open page: the sliders take their room at once.
    off.autoZoomBlock()->autoZoomSwitch()->setChecked(1);
    takeCommands();
    const graphics::Painter picture = draw(off, "");
    EXPECT_GT(off.autoZoomBlock()->usedScalesSlider()->height(), 0);
    EXPECT_GT(drawnIn(picture, off.autoZoomBlock()->preferredZoomSlider()), 0);
    EXPECT_EQ(off.smoothingRow()->bounds().y0, withSliders);
}

}  // namespace
}  // namespace screens
