// A small settings page built from the page framework's rows, drawn with the
// default skin at 800 x 480 and saved as a PNG to be looked at
// (settings_page_look.png in the look folder).  Each row is bound to a
// setting holding a value other than its default look; the test checks that
// the rows show the stored values, that each row's frame was drawn, and that
// building the page wrote nothing back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/LabeledRow.h"
#include "ui/controls/SliderRow.h"
#include "ui/controls/TrackBar.h"
#include "ui/layouts/TextLabel.h"
#include "ui/settings/PageRows.h"
#include "ui/settings/SettingBindings.h"
#include "ui/settings/SettingsPageDlg.h"

namespace skin {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;

class VolumeRow final : public ui::SliderRow {
public:
    using SliderRow::SliderRow;
    // The row has one value, so the second number is ignored. A low value of 70 gives "Volume
    // (70%)", the doubled percent sign printing as one.
    os::String valueText(std::int32_t low, std::int32_t) override {
        return os::String::format(u"Volume (%d%%)", low);
    }
};

// The settings the page is bound to, each registered under its own name with false or 0 as its
// default, so a row showing anything else must have read a stored value.
struct LookSettings {
    explicit LookSettings(os::SettingsRegistry& registry)
        : sounds(registry, u"LookPageSounds", false),
          tolls(registry, u"LookPageTolls", false),
          ferries(registry, u"LookPageFerries", false),
          route(registry, u"LookPageRoute", 0),
          units(registry, u"LookPageUnits", 0),
          volume(registry, u"LookPageVolume", 0) {}
    os::BoolSetting sounds, tolls, ferries;
    // The volume is kept as a plain number from 0 to 100 in an EnumSetting, the same type as the
    // two real choices.
    os::EnumSetting route, units, volume;
};

class SoundPage final : public ui::SettingsPageDlg {
public:
    // Builds the rows from top to bottom and binds each to its setting. The values have to be
    // stored in s beforehand, as the test expects the finished page to show them.
    explicit SoundPage(LookSettings& s) : SettingsPageDlg({u"Sound", nullptr}) {
        sounds = new ui::SwitchRow(nullptr, u"Key sounds");
        sounds->bindSetting(new ui::ValueSettingBinding<os::BoolSetting>(s.sounds));
        addRow(sounds);

        volume = new VolumeRow(nullptr, 0, 100, u"Quiet", u"Loud", false);
        // Only the first of the two bindings is given, matching a slider with a single value,
        // which the test reads back as lowValue().
        volume->bindSettings(new ui::ValueSettingBinding<os::EnumSetting>(s.volume), nullptr);
        addRow(volume);

        avoid = new ui::OptionRow(nullptr, u"Avoid", true);
        // Each option is followed at once by its binding, which keeps the two in step: index 0 is
        // tolls and index 1 is ferries. loadValues() comes after both, so that neither option is
        // missed.
        avoid->addOption(u"Toll roads", 0, 0);
        avoid->addBinding(new ui::ValueSettingBinding<os::BoolSetting>(s.tolls));
        avoid->addOption(u"Ferries", 1, 1);
        avoid->addBinding(new ui::SettingObserver<os::BoolSetting>(s.ferries));
        avoid->addColumnDivider();
        avoid->loadValues();
        addRow(avoid);

        route = new ui::OptionItem(nullptr, u"Route", true);
        route->addOption(u"Fastest", 0, 0);
        route->addOption(u"Shortest", 1, 0);
        // Both options are in place before the row is bound, so the stored 1 has an entry to
        // select: index 1, Shortest.
        route->wrapAndBind(new ui::ValueSettingBinding<os::EnumSetting>(s.route));
        addRow(route);

        units = new ui::ChoiceRow(nullptr, {u"Units", nullptr}, false);
        units->addChoice(u"Kilometres", 0);
        units->addChoice(u"Miles", 1);
        units->wrapAndBind(new ui::ValueSettingBinding<os::EnumSetting>(s.units));
        // What goes on the page here is outer(), asked for after wrapAndBind, and not the row
        // itself as with the other rows.
        addRow(units->outer());
        // Called once, after the last addRow, so that the order covers every row.
        orderFocus();
    }

    // Kept so that the test can question each row directly after the page is built.
    ui::SwitchRow* sounds;
    VolumeRow* volume;
    ui::OptionRow* avoid;
    ui::OptionItem* route;
    ui::ChoiceRow* units;
};

class SettingsPageLook : public testing::DefaultSkinLook {
protected:
    SettingsPageLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}
    // The settings singletons go before the base fixture is torn down, so values stored here do
    // not reach a later test through them. The page and its LookSettings are locals of the test
    // body and are gone by then.
    void TearDown() override {
        settings::Settings::destroyInstance();
        os::SettingsRegistry::destroyInstance();
        DefaultSkinLook::TearDown();
    }
};

TEST_F(SettingsPageLook, ASmallPageShowsItsStoredValuesInFramedRows) {
    {
        LookSettings s(os::SettingsRegistry::instance());
        // Everything but tolls is moved off its default before the page exists. Tolls stays false,
        // so the Avoid row has to show one option clear and one checked.
        s.sounds.set(true);
        s.ferries.set(true);
        s.route.set(1);
        s.units.set(1);
        s.volume.set(70);

        // Declared after s, so the page is destroyed before the settings its rows are bound to.
        SoundPage page(s);
        page.setScreenSize(kWidth, kHeight);
        graphics::Painter picture(graphics::Argb32, kWidth, kHeight);
        const graphics::Color blank = 0xFF00FF00u;
        picture.fillRect(graphics::Rect(0, 0, kWidth, kHeight), blank);
        page.paint(picture);
        graphics::testing::saveForLooking(picture, "settings_page_look");

        EXPECT_TRUE(page.sounds->isChecked());
        EXPECT_EQ(page.volume->trackBar()->lowValue(), 70);
        // Checks the label and not just the number, which shows that the text from
        // VolumeRow::valueText reached the screen row.
        EXPECT_EQ(std::u16string(page.volume->captionLabel()->text().c_str()), u"Volume (70%)");
        EXPECT_FALSE(page.avoid->isChecked(0));
        EXPECT_TRUE(page.avoid->isChecked(1));
        EXPECT_EQ(page.route->currentIndex(), 1);
        EXPECT_EQ(page.units->currentValue(), 1);
        ui::Widget* column = page.content();
        ASSERT_NE(column, nullptr);
        for (std::uint32_t i = 0; i < column->childCount(); ++i) {
            const ui::Widget* frame = column->childAt(i);
            SCOPED_TRACE(i);
            ASSERT_GT(frame->height(), 0);
            // The last rows may lie below the screen, to be scrolled to.
            const graphics::Rect b = frame->bounds();
            if (b.y0 >= kHeight) continue;
            // Cuts the frame to the picture so that no pixel outside it is counted: a frame from y
            // 440 to 520 is checked from 440 to 480 only.
            const graphics::Rect r(std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, kWidth),
                                   std::min(b.y1, kHeight));
            EXPECT_GT(pixelsOtherThan(picture, r, blank), 0);
        }
        // Filling the rows from stored values must not count as an edit, and one row reporting a
        // change is enough to fail. For the volume row the question goes to its track bar.
        EXPECT_FALSE(page.sounds->changedByUser() || page.avoid->changedByUser() ||
                     page.route->changedByUser() || page.units->changedByUser() ||
                     page.volume->settingTrackBar()->changedByUser());
    }
}

}  // namespace
}  // namespace skin
