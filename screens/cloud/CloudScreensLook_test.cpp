// The cloud page and the first start's offer drawn with the default skin,
// day and night, and saved to be looked at: cloud_page_day.png and
// cloud_page_night.png at 800 x 480, enable_cloud_landscape_day.png (and
// _night) at 800 x 480, enable_cloud_portrait_day.png (and _night) at
// 480 x 800.  The tests check what was drawn where, not the pixels.
#include <gtest/gtest.h>

#include <string>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "screens/cloud/CloudSettingsPage.h"
#include "screens/cloud/EnableCloudDlg.h"
#include "screens/testing/SettingsPageLook.h"
#include "settings/Settings.h"
#include "ui/controls/LabeledRow.h"
#include "ui/layouts/ImageWidgets.h"

namespace screens {
namespace {

// The bool parameter picks the skin: false draws by day, true by night. Each test body therefore
// runs twice and saves its pictures under different names.
class CloudScreensLook : public testing::SettingsPageLook, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        SettingsPageLook::SetUp();
        showNight(GetParam());
    }
    // With the parameter true, "cloud_page" becomes "cloud_page_night"; without the suffix the
    // second run would write over the first run's picture.
    std::string named(const std::string& name) const { return name + (GetParam() ? "_night" : "_day"); }

    // The dialog laid out on a screen of that size, drawn and saved.
    static graphics::Painter drawOn(ui::BaseDlg& dialog, std::int32_t width, std::int32_t height,
                                    const std::string& name) {
        // The size comes before painting because it decides the dialog's orientation and layout.
        dialog.setScreenSize(width, height);
        graphics::Painter picture(graphics::Argb32, width, height);
        // The ground is filled with one known colour, so a pixel that differs from kBlank was
        // drawn by the dialog.
        picture.fillRect(graphics::Rect(0, 0, width, height), kBlank);
        dialog.paint(picture);
        graphics::testing::saveForLooking(picture, name);
        return picture;
    }
};

TEST_P(CloudScreensLook, ThePageShowsTheSwitchAboveTheKinds) {
    settings::Settings& s = settings::Settings::instance();
    // The flags are set before the page is built, since its rows read them while being
    // constructed.
    s.CloudServiceEnabled.set(true);
    s.CloudSyncFindHistory.set(false);
    CloudSettingsPage page;
    const graphics::Painter picture = draw(page, named("cloud_page"));
    EXPECT_GT(drawnIn(picture, page.serviceSwitch()), 0);
    EXPECT_GT(drawnIn(picture, page.optionsList()), 0);
    // The switch's lower edge may touch the list's upper edge but not pass it: a switch ending at
    // 100 over a list starting at 100 passes.
    EXPECT_LE(page.serviceSwitch()->bounds().y1, page.optionsList()->bounds().y0);
    EXPECT_GT(drawnIn(picture, page.leftButton), 0);
}

TEST_P(CloudScreensLook, TheOfferInLandscapeAndInPortrait) {
    // 800 x 480 counts as landscape as 480 <= 800; 480 x 800 does not, so both button arrangements
    // are laid out.
    const struct Case {
        const char* name;
        std::int32_t width;
        std::int32_t height;
    } cases[] = {{"enable_cloud_landscape", 800, 480}, {"enable_cloud_portrait", 480, 800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnableCloudDlg dialog;
        const graphics::Painter picture = drawOn(dialog, c.width, c.height, named(c.name));
        // The casts give the four pointers one type, which a braced list in a range-for needs.
        for (const ui::Widget* part : {static_cast<const ui::Widget*>(dialog.panel()),
                                       static_cast<const ui::Widget*>(dialog.optionsRow()),
                                       static_cast<const ui::Widget*>(dialog.firstButton()),
                                       static_cast<const ui::Widget*>(dialog.secondButton())}) {
            const ui::Rect b = part->bounds();
            // An assertion, not an expectation: with an empty box the checks after it would say
            // nothing about this part.
            ASSERT_GT(b.width(), 0);
            EXPECT_GE(b.x0, 0);
            EXPECT_LE(b.x1, c.width);
            EXPECT_GE(b.y0, 0);
            EXPECT_LE(b.y1, c.height) << "the box fits the screen";
            EXPECT_GT(pixelsOtherThan(picture, b, kBlank), 0);
        }
    }
}

// Bool() yields false and true, and the function turns them into the suffixes "Day" and "Night" in
// the test names.
INSTANTIATE_TEST_SUITE_P(DayAndNight, CloudScreensLook, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Night" : "Day";
                         });

}  // namespace
}  // namespace screens
