// The package skin's day and night variants under the day and night switch:
// a widget screen of the default skin drawn by day and by night (saved as
// daynight_day.png and daynight_night.png in the look folder), and a package
// whose night skin file is broken, which keeps the day skin and the mode.
#include "skin/package/DayNightSkin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/LookPng.h"
#include "settings/Settings.h"
#include "skin/package/PackageSkinServices.h"
#include "skin/testing/DefaultSkinLook.h"
#include "skin/testing/SkinPackageBuilder.h"
#include "skin/testing/SkinTextWriter.h"
#include "skin/testing/WidgetScreen.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Widget.h"
#include "ui/testing/FakeDialogTimers.h"

namespace skin {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;
// "DlgBgColor1" in the colour list.
constexpr std::int32_t kDialogBackground = 38;

os::EnumSetting& nightMode() { return settings::Settings::instance().NightMode; }

class CountingHost final : public ui::DayNightHost {
public:
    app::GpsFix currentFix() override { return app::GpsFix(); }
    bool onCoveredRoad() override { return false; }
    void notifySkinChanged() override { ++notices; }
    int notices = 0;
};

// Keeps "NightMode" as the test found it.
class SavedNightMode {
public:
    SavedNightMode() : saved_(nightMode().get()) {}
    ~SavedNightMode() { nightMode().set(saved_); }

private:
    std::int32_t saved_;
};

class DayNightLook : public testing::DefaultSkinLook {
protected:
    DayNightLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}

    graphics::Painter draw(ui::Widget& screen) {
        graphics::Painter page(graphics::Argb32, kWidth, kHeight);
        page.fillRect(graphics::Rect(0, 0, kWidth, kHeight), skin_->colour(0) | 0xFF000000u);
        graphics::PainterCanvas canvas(&page);
        screen.render(canvas);
        return page;
    }

    static std::int32_t differingPixels(const graphics::Painter& a, const graphics::Painter& b,
                                        const graphics::Rect& r) {
        std::int32_t n = 0;
        for (std::int32_t y = r.y0; y < r.y1; ++y)
            for (std::int32_t x = r.x0; x < r.x1; ++x)
                n += *a.target->pixel32(x, y) != *b.target->pixel32(x, y);
        return n;
    }

    SavedNightMode savedMode_;
    ui::testing::FakeDialogTimers timers_;
};

TEST_F(DayNightLook, TheNightVariantRestylesTheScreen) {
    PackageSkinVariants variants(skin_.get());
    CountingHost host;
    nightMode().set(ui::DayNight::kModeDay);
    ui::DayNight dayNight(host, variants);
    ASSERT_TRUE(dayNight.update());
    ASSERT_TRUE(variants.isLoaded());
    ASSERT_TRUE(variants.isDayShown());
    EXPECT_EQ(host.notices, 0);

    testing::WidgetScreen screen = testing::makeWidgetScreen(kWidth, kHeight);
    const graphics::Painter day = draw(*screen.root);
    graphics::testing::saveForLooking(day, "daynight_day");
    const graphics::Color dayBackground = skin_->colour(kDialogBackground);

    ASSERT_TRUE(dayNight.setMode(ui::DayNight::kModeNight));
    EXPECT_EQ(host.notices, 1);
    EXPECT_FALSE(variants.isDayShown());
    EXPECT_TRUE(skin_->isNight());
    // The image lookups ask this holder: the night alternates are used now.
    ASSERT_EQ(graphics::SkinHolderSeam::current(), &variants);
    EXPECT_TRUE(graphics::SkinHolderSeam::current()->isNight());
    EXPECT_NE(skin_->colour(kDialogBackground), dayBackground) << "the night skin file's palette is in use";
    ASSERT_NE(skin_->font(1), nullptr) << "fonts are resolved for the night record";

    // Laid out anew, as a dialog restyles itself when told of the change:
    // captions take the night skin's text colours.
    testing::WidgetScreen restyled = testing::makeWidgetScreen(kWidth, kHeight);
    const graphics::Painter night = draw(*restyled.root);
    graphics::testing::saveForLooking(night, "daynight_night");
    ASSERT_FALSE(restyled.buttons.empty());
    for (const ui::ImageButton* button : restyled.buttons) {
        ASSERT_GT(button->width(), 0);
        EXPECT_GT(differingPixels(day, night, button->bounds()), button->width() * button->height() / 4)
            << "a dialog button keeps its day frame";
    }

    // And back: the day drawing again, pixel for pixel.
    ASSERT_TRUE(dayNight.setMode(ui::DayNight::kModeDay));
    const graphics::Painter again = draw(*screen.root);
    EXPECT_EQ(differingPixels(day, again, graphics::Rect(0, 0, kWidth, kHeight)), 0);
}

std::string hostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(DayNightSkin, ABrokenNightSkinFileKeepsTheDaySkinAndTheMode) {
    os::testing::TempDeviceRoot root;
    root.makeFolder("Program");
    const std::string regular = hostFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const std::string bold = hostFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    ASSERT_FALSE(regular.empty() || bold.empty()) << "fonts-dejavu-core is missing: run scripts/setup.sh";
    testing::SkinPackageBuilder package;
    package.rootFile("Font.ttf", regular)
        .rootFile("FontBD.ttf", bold)
        .resolution("800x480x32")
        .registeredImages("800x480x32", testing::RegisteredImages::Required)
        .images("800x480x32", testing::SkinPackageBuilder::requiredTextures())
        .images("800x480x32", {"poi3.png", "poi5.png"})
        .skinFiles("800x480x32", testing::writeSkinFile(), "Orvalis Skin Version 2\nnonsense\n");
    testing::writeDeviceFile(u"\\Program\\BrokenNight.ys2", package.bytes());

    PackageSkinServices services;
    ASSERT_EQ(services.switchSkin(u"\\Program\\BrokenNight.ys2", {800, 480, 32}, false), 2);
    ASSERT_TRUE(services.isFullyLoaded());
    const graphics::Color dayBackground = services.colour(kDialogBackground);

    SavedNightMode saved;
    ui::testing::FakeDialogTimers timers;
    PackageSkinVariants variants(&services);
    CountingHost host;
    nightMode().set(ui::DayNight::kModeDay);
    ui::DayNight dayNight(host, variants);
    ASSERT_TRUE(dayNight.update());

    EXPECT_FALSE(dayNight.setMode(ui::DayNight::kModeNight));
    EXPECT_EQ(dayNight.mode(), ui::DayNight::kModeDay);
    EXPECT_EQ(nightMode().get(), ui::DayNight::kModeDay);
    EXPECT_TRUE(variants.isDayShown());
    EXPECT_FALSE(services.isNight());
    EXPECT_EQ(services.colour(kDialogBackground), dayBackground);
    EXPECT_NE(services.font(1), nullptr);
    EXPECT_EQ(host.notices, 0);

    // Without a loaded skin no variant can be shown.
    PackageSkinServices empty;
    PackageSkinVariants none(&empty);
    EXPECT_FALSE(none.isLoaded());
    EXPECT_EQ(none.showVariant(false), ui::SkinVariants::kFailed);
}

}  // namespace
}  // namespace skin
