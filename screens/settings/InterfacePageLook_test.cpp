// The Interface page drawn with the default skin at 800 x 480, in the day
// and the night variant (interface_page.png, interface_page_night.png, and
// scrolled to the end interface_page_lower.png, interface_page_night_lower.png), the
// day/night switch in the matching mode: the "Map buttons" button with its
// icon, the skin rows, the hide sliders and the scroll bar switch going down
// the page in that order.  Without the switch no skin type is marked.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/testing/Printers.h"
#include "screens/settings/InterfacePage.h"
#include "screens/settings/SkinRows.h"
#include "screens/settings/SwitchRows.h"
#include "screens/testing/SettingsPageLook.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/daynight/DayNight.h"
#include "ui/lists/ScrollView.h"

namespace screens {
namespace {

using os::testing::toUtf8;

// Variants that always show, for a switch that only has to hold its mode.
class ShownVariants final : public ui::SkinVariants, public ui::DayNightHost {
public:
    bool isLoaded() const override { return true; }
    bool isDayShown() const override { return day_; }
    std::int32_t showVariant(bool day) override {
        const bool switched = day != day_;
        day_ = day;
        return switched ? kSwitched : kAlreadyShown;
    }
    app::GpsFix currentFix() override { return app::GpsFix(); }
    bool onCoveredRoad() override { return false; }
    void notifySkinChanged() override {}

private:
    bool day_ = true;
};

class InterfacePageLook : public testing::SettingsPageLook {
protected:
    void SetUp() override {
        SettingsPageLook::SetUp();
        // The package in force is one of the candidates.
        std::ifstream in(ORVALIS_DEFAULT_SKIN, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        root_.makeFolder("OrvalisContent");
        root_.makeFolder("OrvalisContent/Skins");
        root_.writeFile("OrvalisContent/Skins/Orvalis.ys2", bytes.str());
        settings::Settings::instance().Skin.set(u"\\OrvalisContent\\Skins\\Orvalis.ys2");
    }
};

TEST_F(InterfacePageLook, TheRowsGoDownThePageByDayAndByNight) {
    const struct Variant {
        const char* name;
        std::uint8_t variant;
    } variants[] = {{"interface_page", render::SkinHolder::kDay},
                    {"interface_page_night", render::SkinHolder::kNight}};
    std::uint32_t grounds[2] = {};
    for (std::size_t v = 0; v < 2; ++v) {
        SCOPED_TRACE(variants[v].name);
        showVariant(variants[v].variant);
        ShownVariants shown;
        settings::Settings::instance().NightMode.set(v == 0 ? ui::DayNight::kModeDay
                                                            : ui::DayNight::kModeNight);
        ui::DayNight dayNight(shown, shown);
        ASSERT_TRUE(dayNight.update());
        InterfacePageDlg page;
        const graphics::Painter picture = draw(page, variants[v].name);
        SkinBlock& skin = *page.skinBlock();
        const ui::Widget* rows[] = {page.mapButtonsButton(),  skin.skinRow(),        skin.skinTypeRow(),
                                    page.hideButtonsSlider(), page.hideMenuSlider(), page.scrollBarSwitch()};
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            SCOPED_TRACE(i);
            // The scroll bar switch lies below the screen's edge.
            if (i + 1 < std::size(rows)) {
                EXPECT_GT(drawnIn(picture, rows[i]), 0);
            }
            if (i > 0) {
                EXPECT_LT(rows[i - 1]->bounds().y1, rows[i]->bounds().y0 + 1);
            }
        }
        auto* button = dynamic_cast<ui::OverlayButton*>(page.mapButtonsButton());
        ASSERT_NE(button, nullptr) << "the icon is drawn on the dialog button's face";
        EXPECT_EQ(toUtf8(skin.skinRow()->currentText()), "Orvalis.ys2");
        EXPECT_EQ(skin.skinTypeRow()->currentIndex(), static_cast<std::int32_t>(v));
        grounds[v] = pixelAt(picture, 400, 470);

        ui::ScrollView& scroll = *page.scrollView();
        scroll.scrollTo(scroll.contentHeight() - scroll.viewportHeight());
        const graphics::Painter lower = drawAsLaidOut(page, std::string(variants[v].name) + "_lower");
        EXPECT_GT(drawnIn(lower, page.scrollBarSwitch()), 0) << "the last row shows at the end";
    }
    EXPECT_NE(grounds[0], grounds[1]) << "the night variant has a ground of its own";
}

TEST_F(InterfacePageLook, WithoutTheDayNightSwitchNoSkinTypeIsMarked) {
    InterfacePageDlg page;
    draw(page, "");
    EXPECT_EQ(page.skinBlock()->skinTypeRow()->currentIndex(), -1) << "not even after the layout";
}

}  // namespace
}  // namespace screens
