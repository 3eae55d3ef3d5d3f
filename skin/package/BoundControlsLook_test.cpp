// A settings page of setting-bound controls drawn with the default skin at
// 800 x 480 and saved as a PNG to be looked at (bound_controls_look.png in
// the look folder).  Each control is bound to a setting holding a value other
// than its default look, so the test checks that the stored values are what
// is shown, and that every control was drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "base/files/Path.h"
#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/LookPng.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/RadioGroup.h"
#include "ui/core/Widget.h"
#include "ui/settings/SettingBindings.h"
#include "ui/settings/SettingControls.h"

namespace skin {
namespace {

// The size of the root widget and of the painted page alike. The fixed places in the test are laid
// out for it: the right column ends at 420 + 360 = 780, and the lowest control at 290 + 40 = 330.
constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;

class BoundControlsLook : public testing::DefaultSkinLook {
protected:
    BoundControlsLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}
    void TearDown() override {
        // The program's settings object points at the registry: it goes
        // first, and the next use builds both again.
        settings::Settings::destroyInstance();
        os::SettingsRegistry::destroyInstance();
        // The base class is torn down last, after both singletons are gone.
        DefaultSkinLook::TearDown();
    }
};

// Stores values first, then builds the controls and binds them, lays them out, paints the page,
// and finally compares the controls with the stored values. The values are set before binding, so
// what a control shows must have been read from its setting.
TEST_F(BoundControlsLook, BoundControlsShowTheirSettings) {
    os::SettingsRegistry& registry = os::SettingsRegistry::instance();
    // The settings are declared outside the block that holds the page, so they outlive the
    // controls bound to them. They are also gone before TearDown destroys the registry they were
    // made with.
    auto sounds = std::make_unique<os::BoolSetting>(registry, u"LookSounds", false);
    auto route = std::make_unique<os::EnumSetting>(registry, u"LookRoute", 0);
    auto tolls = std::make_unique<os::BoolSetting>(registry, u"LookTolls", false);
    auto ferries = std::make_unique<os::BoolSetting>(registry, u"LookFerries", false);
    auto volume = std::make_unique<os::EnumSetting>(registry, u"LookVolume", 0);
    auto name = std::make_unique<os::StringSetting>(registry, u"LookName", u"");
    auto folder = std::make_unique<os::PathSetting>(registry, u"LookFolder", u"");
    // The tolls setting is left at false on purpose of contrast: the option list then has one
    // option off and one on, and a list that showed the same state for both would fail.
    sounds->set(true);
    route->set(2);
    ferries->set(true);
    volume->set(75);
    name->set(u"Weekend trips");
    folder->set(os::Path(u"\\Maps\\Europe"));

    {
        ui::Widget root(nullptr, 0);
        root.setSize(ui::Size{kWidth, kHeight});
        auto* box = new ui::SettingCheckBox(&root, u"Key sounds");
        box->bindSetting(new ui::ValueSettingBinding<os::BoolSetting>(*sounds));
        auto* group = new ui::SettingRadioGroup(&root, u"Route", true);
        group->addOption(u"Fastest", 0, 0);
        group->addOption(u"Shortest", 1, 0);
        group->addOption(u"Economical", 2, 0);
        // The stored 2 belongs to "Economical", the third option, so the expected index is also 2.
        group->wrapAndBind(new ui::ValueSettingBinding<os::EnumSetting>(*route));
        auto* avoid = new ui::SettingOptionList(&root, u"Avoid", true);
        avoid->addOption(u"Toll roads", 0, 0);
        // Each binding is added straight after its option, which pairs tolls with option 0 and
        // ferries with option 1; the checks at the end rely on this pairing.
        avoid->addBinding(new ui::ValueSettingBinding<os::BoolSetting>(*tolls));
        avoid->addOption(u"Ferries", 1, 1);
        avoid->addBinding(new ui::ValueSettingBinding<os::BoolSetting>(*ferries));
        avoid->addColumnDivider();
        // Called once both options have their bindings, so that neither is missed when the values
        // are read.
        avoid->loadValues();
        auto* bar = new ui::SettingTrackBar(&root, 0, 100, false);
        // With no second binding the bar stands for a single value, which is why only lowValue is
        // checked. The stored 75 lies inside the range 0 to 100.
        bar->bindSettings(new ui::ValueSettingBinding<os::EnumSetting>(*volume), nullptr);
        auto* edit = new ui::SettingTextEdit(&root, u"", ui::TextEdit::kSizeLines, 1, true, 54, false);
        edit->bindSetting(new ui::StringSettingBinding(*name));
        auto* path = new ui::SettingPathEdit(&root, u"", ui::TextEdit::kSizeLines, 1, true, 54, false);
        // A path setting goes through the same string binding as the name, so the edit is expected
        // to show the path as plain text.
        path->bindSetting(new ui::StringSettingBinding(*folder));

        // The first three controls are given height 0 and have to find their own height from their
        // content; the assertion on the height below fails if one stays at 0.
        const struct {
            ui::Widget* widget;
            ui::Point at;
            ui::Size size;
        } places[] = {{box, {20, 20}, {360, 0}},     {group, {20, 80}, {360, 0}},
                      {avoid, {420, 20}, {360, 0}},  {bar, {420, 160}, {360, 40}},
                      {edit, {420, 230}, {360, 40}}, {path, {420, 290}, {360, 40}}};
        for (const auto& p : places) {
            p.widget->setPosition(p.at);
            p.widget->setSize(p.size);
            // Layout comes after the size is set, because it has to work with the width given
            // here.
            p.widget->layout();
        }

        graphics::Painter page(graphics::Argb32, kWidth, kHeight);
        // The colour that stands for "nothing drawn". The whole page is filled with it before
        // rendering, so a control that paints nothing leaves its bounds in this colour and its
        // pixel count at 0.
        const graphics::Color blank = 0xFF00FF00u;
        page.fillRect(graphics::Rect(0, 0, kWidth, kHeight), blank);
        graphics::PainterCanvas canvas(&page);
        root.render(canvas);
        // Saved before the checks, so that the picture is there to look at even when one of them
        // fails.
        graphics::testing::saveForLooking(page, "bound_controls_look");

        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(group->currentIndex(), 2);
        EXPECT_FALSE(avoid->isChecked(0));
        EXPECT_TRUE(avoid->isChecked(1));
        EXPECT_EQ(bar->lowValue(), 75);
        EXPECT_EQ(std::u16string(edit->text().c_str(), edit->text().length()), u"Weekend trips");
        EXPECT_EQ(std::u16string(path->text().c_str(), path->text().length()), u"\\Maps\\Europe");
        // The casts give the braced list one element type; pointers to different control classes
        // would not let the loop deduce one.
        for (ui::Widget* w : {static_cast<ui::Widget*>(box), static_cast<ui::Widget*>(group),
                              static_cast<ui::Widget*>(avoid), static_cast<ui::Widget*>(bar),
                              static_cast<ui::Widget*>(edit), static_cast<ui::Widget*>(path)}) {
            // An assertion rather than an expectation: a control without height has no pixels to
            // count, so the test ends here.
            ASSERT_GT(w->height(), 0);
            EXPECT_GT(pixelsOtherThan(page, w->bounds(), blank), 0);
        }
        // Nothing was written back while the page was built.
        EXPECT_FALSE(box->changedByUser() || group->changedByUser() || avoid->changedByUser() ||
                     bar->changedByUser() || edit->changedByUser() || path->changedByUser());
    }
}

}  // namespace
}  // namespace skin
