// The FM transmitter page over the application's FM module on a fake
// transmitter: the slider's range and texts from the device's range, plus
// and minus writing FMFrequency (the module moving a value off the range to
// its middle), the transmitter kept on while the page is open, and a look at
// the page in the default skin (fm_transmitter_page.png).
#include "screens/device/FmTransmitterDlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/modules/FmTransmitterModule.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/MonitorTimers.h"
#include "base/system/Clock.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/TextLabel.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens {
namespace {

using os::testing::toUtf8;
using Log = std::vector<std::string>;

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;

// Records switching and tuning in two separate lists, so a test of the on and off order is not
// disturbed by frequencies. The range can be changed before build(), as the table test does.
class FakeTransmitter final : public app::FmExtension {
public:
    void switchOn() override { log.push_back("on"); }
    void switchOff() override { log.push_back("off"); }
    void setFrequency(float frequency) override { frequencies.push_back(frequency); }
    void getRange(float& min, float& max, float& step) override {
        min = rangeMin;
        max = rangeMax;
        step = rangeStep;
    }
    // With these values the slider runs from 1750 to 2160 steps.
    float rangeMin = 87.5f;
    float rangeMax = 108.0f;
    float rangeStep = 0.05f;
    Log log;
    std::vector<float> frequencies;
};

// Gives the module no sound or music events, so nothing ever seems to play and the transmitter can
// come on only because the page asks for it.
class NoSound final : public app::FmSoundSources {
public:
    os::EventDispatcher* soundEvents() override { return nullptr; }
    os::EventDispatcher* musicEvents() override { return nullptr; }
};

class FmTransmitterDlgTest : public skin::testing::DefaultSkinLook {
protected:
    FmTransmitterDlgTest() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
    }
    void TearDown() override {
        // The page's destructor may still call control_, and control_ works on module_, so they go
        // in that order, and all of them before the settings that hold FMFrequency.
        dialog_.reset();
        control_.reset();
        module_.reset();
        app::testing::dropSettings();
        application_.reset();
        app::testing::openSettingsWithoutStore();
        DefaultSkinLook::TearDown();
    }
    static os::IntSetting& frequency() { return settings::Settings::instance().FMFrequency; }

    app::FmTransmitterModule& build(std::uint32_t steps) {
        // The setting gets its value before the module is built on it, and the module exists
        // before the control that wraps it. A test calls build() before open(), which needs
        // control_.
        frequency().set(steps);
        module_ = std::make_unique<app::FmTransmitterModule>(*application_, events_, timers_, transmitter_,
                                                             sound_, frequency(), [](std::uint32_t) {});
        control_ = std::make_unique<device::ModuleFmTransmitter>(*module_, transmitter_);
        return *module_;
    }
    FmTransmitterDlg& open() {
        dialog_ = std::make_unique<FmTransmitterDlg>(*control_);
        dialog_->create();
        dialog_->setScreenSize(kWidth, kHeight);
        dialog_->show();
        return *dialog_;
    }
    // Calls the page's handler directly, without the button's own input handling.
    void click(ui::Widget* widget) {
        ui::Command command(ui::ClickableImage::kClickCommand, widget);
        dialog_->onWidgetCommand(widget, command);
    }
    // The application thread runs what was posted, then the clock moves on.
    void pass(std::uint32_t milliseconds) {
        // Posted work runs first, so a timer it starts already counts the time that follows.
        // pass(0) runs the posted work without moving the clock.
        application_->deliver();
        timers_.advance(milliseconds);
    }
    std::string valueText() const { return toUtf8(dialog_->valueLabel()->text()); }

    std::unique_ptr<os::testing::FakeApplication> application_ =
        std::make_unique<os::testing::FakeApplication>();
    ui::testing::FakeDialogTimers dialogTimers_;
    os::EventDispatcher events_;
    os::ManualTickSource clock_;
    app::testing::ClockTimers timers_{clock_};
    FakeTransmitter transmitter_;
    NoSound sound_;
    // The module, control and page are declared in the order they depend on each other, so they
    // are destroyed in reverse.
    std::unique_ptr<app::FmTransmitterModule> module_;
    std::unique_ptr<device::ModuleFmTransmitter> control_;
    std::unique_ptr<FmTransmitterDlg> dialog_;
};

TEST_F(FmTransmitterDlgTest, TheSliderRunsOverTheDeviceRangeInWholeSteps) {
    struct Case {
        float min, max, step;
        std::uint32_t value;
        std::int32_t low, high;
        const char* text;
        const char* ends;
    } const cases[] = {
        {87.5f, 108.0f, 0.05f, 1762, 1750, 2160, "FM Frequency (88.10 MHz)", "87.50 MHz .. 108.00 MHz"},
        {88.0f, 108.0f, 0.5f, 200, 176, 216, "FM Frequency (100.00 MHz)", "88.00 MHz .. 108.00 MHz"},
        // 1/0.1 is just above 10 in a float: the products still truncate
        // to the whole steps.
        {76.0f, 90.0f, 0.1f, 835, 760, 900, "FM Frequency (83.50 MHz)", "76.00 MHz .. 90.00 MHz"},
    };
    // Each row ties the numbers together. With a step of 0.5, the range 88 to 108 becomes 176 to
    // 216, and the value 200 reads 100.00 MHz.
    for (const Case& c : cases) {
        transmitter_.rangeMin = c.min;
        transmitter_.rangeMax = c.max;
        transmitter_.rangeStep = c.step;
        build(c.value);
        open();
        EXPECT_EQ(dialog_->slider()->minimum(), c.low) << c.text;
        EXPECT_EQ(dialog_->slider()->maximum(), c.high) << c.text;
        EXPECT_EQ(dialog_->slider()->lowValue(), static_cast<std::int32_t>(c.value)) << c.text;
        EXPECT_EQ(valueText(), c.text);
        EXPECT_EQ(toUtf8(dialog_->lowLabel()->text()) + " .. " + toUtf8(dialog_->highLabel()->text()),
                  c.ends);
        // The next build() replaces module_ first, so the old page and control must be gone by
        // then; they would otherwise refer to a destroyed module.
        dialog_.reset();
        control_.reset();
        module_.reset();
    }
}

TEST_F(FmTransmitterDlgTest, PlusAndMinusStepTheSettingAndTheModuleCorrectsTheTop) {
    build(1762);
    FmTransmitterDlg& page = open();
    // One step is 0.05 MHz: 1763 steps read 88.15 MHz.
    click(page.plusButton());
    EXPECT_EQ(frequency().get(), 1763u);
    EXPECT_EQ(page.slider()->lowValue(), 1763);
    EXPECT_EQ(valueText(), "FM Frequency (88.15 MHz)");
    // Two clicks without a pass() between them: each one starts from the setting, which the page
    // writes at once, so 1763 becomes 1761 without waiting for the module.
    click(page.minusButton());
    click(page.minusButton());
    EXPECT_EQ(frequency().get(), 1761u);
    EXPECT_EQ(valueText(), "FM Frequency (88.05 MHz)");
    // The module tunes the transmitter from posted work, so the new frequency arrives only after
    // this.
    pass(0);
    EXPECT_FLOAT_EQ(transmitter_.frequencies.back(), 1761 * 0.05f);

    // The last valid step below 108 MHz, then plus: 108 MHz itself is off
    // the range, and the module tunes and stores the middle.
    frequency().set(2159);
    // Lets the module take 2159, a valid value, before the click goes past it.
    pass(0);
    click(page.plusButton());
    EXPECT_EQ(frequency().get(), 2160u) << "the page does not check the range";
    // The middle of 87.5 and 108 is 97.75 MHz, and 97.75 / 0.05 is 1955 steps.
    pass(0);
    EXPECT_FLOAT_EQ(transmitter_.frequencies.back(), 97.75f);
    EXPECT_EQ(frequency().get(), 1955u);
    // The module's correction was itself a write to the setting; this pass lets it reach the page.
    // No button is touched, so the slider and text have to follow the setting on their own.
    pass(0);
    EXPECT_EQ(page.slider()->lowValue(), 1955);
    EXPECT_EQ(valueText(), "FM Frequency (97.75 MHz)");
}

TEST_F(FmTransmitterDlgTest, TheTransmitterStaysOnWhileThePageIsOpen) {
    app::FmTransmitterModule& module = build(1800);
    // Choosing the FM output is not enough: under the normal rule the transmitter also needs
    // something playing.
    module.setOutputSelected(true);
    EXPECT_EQ(module.switchState(), app::FmTransmitterModule::kOff) << "nothing plays";

    open();
    // Opening alone switches it on, with no pass() needed.
    EXPECT_EQ(transmitter_.log, Log{"on"});
    EXPECT_EQ(module.switchState(), app::FmTransmitterModule::kOn);

    // Closed: back to the normal rule, and off half a second later.
    dialog_->killTimers();
    pass(500);
    EXPECT_EQ(transmitter_.log, (Log{"on", "off"}));

    // A page that goes without its close hands the transmitter back too.
    open();
    // The page closed above was still held when open() built this one. It had already handed the
    // transmitter back, so its destruction adds nothing to the log. This page gets no
    // killTimers(), so its destructor has to do the handing back.
    dialog_.reset();
    pass(500);
    // One "on" and one "off" for each opening: neither way of closing hands back twice.
    EXPECT_EQ(transmitter_.log, (Log{"on", "off", "on", "off"}));
}

TEST_F(FmTransmitterDlgTest, ThePageInTheDefaultSkin) {
    build(1762);
    FmTransmitterDlg& page = open();
    // The marker colour under the page: a part that painted nothing would leave its bounds
    // entirely in it.
    const graphics::Color blank = 0xFF00FF00u;
    graphics::Painter screen(graphics::Argb32, kWidth, kHeight);
    screen.fillRect(graphics::Rect(0, 0, kWidth, kHeight), blank);
    page.paint(screen);
    graphics::testing::saveForLooking(screen, "fm_transmitter_page");
    for (ui::Widget* part : std::vector<ui::Widget*>{page.minusButton(), page.slider(), page.plusButton(),
                                                     page.valueLabel(), page.hint()}) {
        // Checked before the pixels, since a part without size has none to compare.
        ASSERT_GT(part->width(), 0);
        ASSERT_GT(part->height(), 0);
        EXPECT_LE(part->bounds().y1, kHeight);
        EXPECT_GT(pixelsOtherThan(screen, part->bounds(), blank), 0);
    }
    // Minus, slider and plus in one row, the hint under them.
    EXPECT_LT(page.minusButton()->x(), page.slider()->x());
    // Only the left edges are compared, which fixes the order of the three without tying the test
    // to the skin's picture sizes.
    EXPECT_LT(page.slider()->x(), page.plusButton()->x());
    EXPECT_GT(page.hint()->y(), page.slider()->y());
}

}  // namespace
}  // namespace screens
