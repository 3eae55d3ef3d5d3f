// The skin holder's day and night variants under the day and night switch: a
// widget screen of the default skin drawn by day and by night (saved as
// daynight_day.png and daynight_night.png in the look folder), and a night
// skin file that does not load, which keeps the day skin and the mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/testing/LookPng.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinHolder.h"
#include "render/testing/DefaultSkinObjects.h"
#include "render/testing/SkinFilesProvider.h"
#include "settings/Settings.h"
#include "skin/testing/WidgetScreen.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Widget.h"
#include "ui/daynight/DayNight.h"
#include "ui/testing/FakeDialogTimers.h"

namespace render {
namespace {

// The screen size given to the default skin is also the size of the pages and widget screens
// below, so two pages can be compared at the same coordinates.
constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;
// "DlgBgColor1" in the colour list.
constexpr std::int32_t kDialogBackground = 38;

// A reference into the process-wide settings: a mode set through it outlasts the test unless
// SavedNightMode puts it back.
os::EnumSetting& nightMode() { return settings::Settings::instance().NightMode; }

// Counts the notices of a changed skin, which tells a switch that happened (1) from one that was
// refused (0).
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
    // Reads the setting on construction, so it must exist before a test first sets the mode.
    SavedNightMode() : saved_(nightMode().get()) {}
    ~SavedNightMode() { nightMode().set(saved_); }

private:
    std::int32_t saved_;
};

// Asks the current skin services at each call, so the answer changes once the holder publishes
// another skin. There is no null check: a skin must be current.
graphics::Color current(std::int32_t colour) { return graphics::SkinServices::current()->colour(colour); }

class DayNightLook : public ::testing::Test {
protected:
    void SetUp() override {
        root_.makeFolder("Program");
        try {
            // Built here rather than in the fixture's constructor, so a package that does not load
            // becomes a test failure naming its path, and the test body does not run.
            skin_.emplace(ORVALIS_DEFAULT_SKIN, graphics::ScreenTriple{kWidth, kHeight, 32});
        } catch (const os::Exception&) {
            FAIL() << "the default skin did not load from " << ORVALIS_DEFAULT_SKIN;
        }
    }

    static graphics::Painter draw(ui::Widget& screen) {
        graphics::Painter page(graphics::Argb32, kWidth, kHeight);
        // The page is first filled with the current skin's colour 0, made opaque, so pixels that
        // no widget covers are defined too and follow the variant.
        page.fillRect(graphics::Rect(0, 0, kWidth, kHeight), current(0) | 0xFF000000u);
        graphics::PainterCanvas canvas(&page);
        screen.render(canvas);
        return page;
    }

    // Counts a pixel once however many of its channels differ. The right and bottom edges are
    // exclusive: (0, 0, 800, 480) visits 384000 pixels. The rectangle is not clipped here, so it
    // must lie within both pages.
    static std::int32_t differingPixels(const graphics::Painter& a, const graphics::Painter& b,
                                        const graphics::Rect& r) {
        std::int32_t n = 0;
        for (std::int32_t y = r.y0; y < r.y1; ++y)
            for (std::int32_t x = r.x0; x < r.x1; ++x)
                n += *a.target->pixel32(x, y) != *b.target->pixel32(x, y);
        return n;
    }

    os::testing::TempDeviceRoot root_;
    std::optional<testing::DefaultSkinObjects> skin_;
    SavedNightMode savedMode_;
    ui::testing::FakeDialogTimers timers_;
};

TEST_F(DayNightLook, TheNightVariantRestylesTheScreen) {
    SkinHolder& variants = skin_->holder();
    CountingHost host;
    // Set before the switch is built: the first update then wants the day variant, which the
    // holder already shows, so no notice is counted.
    nightMode().set(ui::DayNight::kModeDay);
    ui::DayNight dayNight(host, variants);
    ASSERT_TRUE(dayNight.update());
    ASSERT_TRUE(variants.isLoaded());
    ASSERT_TRUE(variants.isDayShown());
    EXPECT_EQ(host.notices, 0);

    skin::testing::WidgetScreen screen = skin::testing::makeWidgetScreen(kWidth, kHeight);
    const graphics::Painter day = draw(*screen.root);
    graphics::testing::saveForLooking(day, "daynight_day");
    const graphics::Color dayBackground = current(kDialogBackground);
    // Kept for comparison only, never dereferenced: the holder lets go of the day skin on the
    // switch. It still holds that skin while the night one is built, so the two addresses cannot
    // coincide.
    const Skin* const daySkin = skin_->skin();

    ASSERT_TRUE(dayNight.setMode(ui::DayNight::kModeNight));
    EXPECT_EQ(host.notices, 1);
    EXPECT_FALSE(variants.isDayShown());
    EXPECT_NE(skin_->skin(), daySkin);
    EXPECT_EQ(graphics::SkinServices::current().get(), skin_->skin());
    // The image lookups ask this holder: the night alternates are used now.
    ASSERT_EQ(graphics::SkinHolderSeam::current(), &variants);
    EXPECT_TRUE(graphics::SkinHolderSeam::current()->isNight());
    EXPECT_NE(current(kDialogBackground), dayBackground) << "the night skin file's palette is in use";
    ASSERT_NE(graphics::SkinServices::current()->font(1), nullptr) << "the night skin has its fonts";

    // Laid out anew, as a dialog restyles itself when told of the change:
    // captions take the night skin's text colours.
    skin::testing::WidgetScreen restyled = skin::testing::makeWidgetScreen(kWidth, kHeight);
    const graphics::Painter night = draw(*restyled.root);
    graphics::testing::saveForLooking(night, "daynight_night");
    // Without a button the loop below would pass having checked nothing.
    ASSERT_FALSE(restyled.buttons.empty());
    for (const ui::ImageButton* button : restyled.buttons) {
        ASSERT_GT(button->width(), 0);
        // More than a quarter of the button must differ: for one of 100 by 40 pixels, more than
        // 1000 of 4000, so a few recoloured caption pixels do not pass.
        EXPECT_GT(differingPixels(day, night, button->bounds()), button->width() * button->height() / 4)
            << "a dialog button keeps its day frame";
    }

    // And back: the day drawing again, pixel for pixel.
    ASSERT_TRUE(dayNight.setMode(ui::DayNight::kModeDay));
    // Draws the first screen, laid out by day, with a day skin that the holder has built anew. No
    // differing pixel means the reload restored the look completely.
    const graphics::Painter again = draw(*screen.root);
    EXPECT_EQ(differingPixels(day, again, graphics::Rect(0, 0, kWidth, kHeight)), 0);
}

TEST(SkinHolderDayNight, ABrokenNightSkinFileKeepsTheDaySkinAndTheMode) {
    testing::SkinFilesProvider provider;
    // Both fonts are needed: with either one empty even the day skin would fail to load.
    ASSERT_FALSE(provider.regularFont.empty() || provider.boldFont.empty())
        << "fonts-dejavu-core is missing: run scripts/setup.sh";
    // Only the night file is damaged, so the first load, which reads the day file, still succeeds.
    provider.night = "Orvalis Skin Version 2\nnonsense\n";
    SkinObjectFactory::install();
    SkinHolder holder;
    // Besides loading the day skin, this makes the holder remember the provider that showVariant
    // later reloads from. The holder does not own it, so the provider is declared first and
    // outlives it.
    ASSERT_TRUE(holder.reload(provider));
    const os::RefPtr<Skin> day = holder.skin();
    const graphics::Color dayBackground = day->colour(kDialogBackground);

    SavedNightMode saved;
    ui::testing::FakeDialogTimers timers;
    CountingHost host;
    nightMode().set(ui::DayNight::kModeDay);
    ui::DayNight dayNight(host, holder);
    ASSERT_TRUE(dayNight.update());

    // The holder turns to variant 0, the parser refuses the file, the variant goes back to 1 and
    // showVariant answers kFailed. The switch must then leave both its own mode and the stored
    // setting at day.
    EXPECT_FALSE(dayNight.setMode(ui::DayNight::kModeNight));
    EXPECT_EQ(dayNight.mode(), ui::DayNight::kModeDay);
    EXPECT_EQ(nightMode().get(), ui::DayNight::kModeDay);
    EXPECT_TRUE(holder.isDayShown());
    EXPECT_EQ(holder.skin(), day);
    EXPECT_EQ(current(kDialogBackground), dayBackground);
    EXPECT_NE(graphics::SkinServices::current()->font(1), nullptr);
    EXPECT_EQ(host.notices, 0);

    // Without a loaded skin no variant can be shown.
    SkinHolder none;
    EXPECT_FALSE(none.isLoaded());
    // This holder never loaded anything, so it has no provider and fails before it tries to read a
    // file.
    EXPECT_EQ(none.showVariant(false), ui::SkinVariants::kFailed);
    SkinObjectFactory::uninstall();
}

}  // namespace
}  // namespace render
