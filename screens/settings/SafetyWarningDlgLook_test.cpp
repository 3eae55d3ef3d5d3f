// The start-up's safety warning drawn with the default skin at 800 x 480,
// by day and by night, and saved as PNGs to be looked at
// (safety_warning.png and safety_warning_night.png in the look folder); the
// test checks what was drawn where, not the pixels.  And the warning run
// modally, closed by each of its ways out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/testing/HostFakes.h"
#include "app/window/Window.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "render/draw/SkinHolder.h"
#include "screens/settings/SafetyWarningDlg.h"
#include "screens/testing/SettingsSkinLook.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/SkinMetrics.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

class SafetyWarningDlgLook : public testing::SettingsSkinLook {
protected:
    static constexpr std::int32_t kLookWidth = 800;
    static constexpr std::int32_t kLookHeight = 480;
    static constexpr graphics::Color kLookBlank = 0xFF00FF00u;

    SafetyWarningDlgLook() : SettingsSkinLook(kLookWidth, kLookHeight) {}

    // By night the holder shows the skin's night variant.
    void chooseVariant(bool night) {
        ASSERT_TRUE(skin_.has_value());
        if (night) {
            ASSERT_NE(skin_->holder().showVariant(false), ui::SkinVariants::kFailed);
        }
        ASSERT_EQ(skin_->holder().isNight(), night);
    }
    static graphics::Painter drawn(ui::BaseDlg& dialog, const std::string& name, bool night) {
        dialog.setScreenSize(kLookWidth, kLookHeight);
        dialog.show();
        graphics::Painter picture(graphics::Argb32, kLookWidth, kLookHeight);
        picture.fillRect(graphics::Rect(0, 0, kLookWidth, kLookHeight), kLookBlank);
        dialog.paint(picture);
        graphics::testing::saveForLooking(picture, night ? name + "_night" : name);
        return picture;
    }
    static std::int32_t drawnIn(const graphics::Painter& picture, const ui::Widget* widget) {
        const graphics::Rect b = widget->bounds();
        const graphics::Rect r(std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, kLookWidth),
                               std::min(b.y1, kLookHeight));
        return r.x0 < r.x1 && r.y0 < r.y1 ? pixelsOtherThan(picture, r, kLookBlank) : 0;
    }
};

TEST_F(SafetyWarningDlgLook, TheSafetyWarningShowsItsPictureTextsAndCheckBox) {
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        SafetyWarningDlg dialog;
        // Switched while the dialog is open: its texts follow the skin.
        chooseVariant(night);
        dialog.onSkinChanged();
        const graphics::Painter picture = drawn(dialog, "safety_warning", night);
        ui::Widget* image = dialog.picture();
        ASSERT_GT(image->width(), 0) << "the default skin has ds_warning.png";
        EXPECT_GT(drawnIn(picture, image), image->width() * image->height() / 8);
        for (ui::TextLabel* text : {dialog.heading(), dialog.responsibilityText(), dialog.controlsText()}) {
            ASSERT_GT(text->height(), 0);
            EXPECT_GT(drawnIn(picture, text), 0);
        }
        EXPECT_EQ(dialog.heading()->colour(), ui::skinColour(SafetyWarningDlg::kTextColour));
        EXPECT_EQ(dialog.responsibilityText()->colour(), ui::skinColour(SafetyWarningDlg::kTextColour));
        EXPECT_EQ(dialog.controlsText()->colour(), ui::skinColour(SafetyWarningDlg::kTextColour));
        // The texts stand apart, in their order, and the box below them.
        EXPECT_LE(dialog.heading()->bounds().y1, dialog.responsibilityText()->bounds().y0);
        EXPECT_LE(image->bounds().x1, dialog.responsibilityText()->bounds().x0);
        EXPECT_LE(dialog.responsibilityText()->bounds().y1, dialog.controlsText()->bounds().y0);
        EXPECT_LE(dialog.controlsText()->bounds().y1, dialog.dontShow()->bounds().y0);
        EXPECT_GT(drawnIn(picture, dialog.dontShow()), 0);
        EXPECT_LT(dialog.dontShow()->bounds().y1, kLookHeight);
    }
}

// The warning run modally as the start-up runs it: whichever way it is
// closed the runner answers true, and only Ok stores "Don't show".
class SafetyWarningDlgRun : public testing::SettingsSkinLook {
protected:
    // Messages posted to be handled inside the modal run.
    enum Step : std::int32_t { kTick = 1, kTapOk, kTapBack, kBackKey, kCloseLeft };

    SafetyWarningDlgRun() : SettingsSkinLook(800, 480) {
        app_.host().start();
        app_.onCommand = [this](std::int32_t id, std::intptr_t) { onStep(id); };
    }
    void SetUp() override {
        SettingsSkinLook::SetUp();
        app::testing::bringUp(window_, app_.host().pump(), 800, 480);
    }

    void tap(ui::Widget* widget) {
        ASSERT_NE(widget, nullptr);
        const ui::Rect r = widget->bounds();
        ASSERT_LT(r.x0, r.x1) << "the widget is laid out";
        const std::int32_t x = (r.x0 + r.x1) / 2, y = (r.y0 + r.y1) / 2;
        app_.topWindow()->pointerDown(x, y);
        app_.topWindow()->pointerUp(x, y);
    }
    void onStep(std::int32_t id) {
        auto* dialog = dynamic_cast<SafetyWarningDlg*>(app_.topWindow());
        if (id == kCloseLeft) {
            // Closes what the steps left open, so that a failing case ends.
            if (dialog != nullptr && !dialog->closed) {
                leftOpen = true;
                dialog->closed = true;
            }
            return;
        }
        ASSERT_NE(dialog, nullptr) << "the warning is on top";
        switch (id) {
        case kTick:
            dialog->dontShow()->setChecked(1);
            break;
        case kTapOk:
            tap(dialog->rightButton());
            break;
        case kTapBack:
            tap(dialog->leftButton());
            stillOpenAfterBack = !dialog->closed;
            break;
        case kBackKey: {
            const auto key = static_cast<std::uint16_t>(ui::StdDlg::kBackKey << 8 | 1);
            dialog->keyDown(key);
            dialog->keyUp(key);
            break;
        }
        default:
            break;
        }
    }

    app::testing::FakeNativeWindow window_{800, 480};
    app::testing::FakeDisplay display_{window_, {800, 480, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    app::testing::TestApplication app_;
    bool leftOpen = false;
    bool stillOpenAfterBack = false;
};

TEST_F(SafetyWarningDlgRun, TheRunnerAnswersTrueHoweverTheWarningIsClosed) {
    const struct Case {
        const char* what;
        std::vector<std::int32_t> steps;
        bool shownNextTime;
    } cases[] = {
        {"Ok with Don't show ticked", {kTick, kTapOk}, false},
        {"Ok alone", {kTapOk}, true},
        {"Back is refused, the back key closes", {kTick, kTapBack, kBackKey}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings::Settings::instance().ShowSafetyWarning.set(true);
        leftOpen = false;
        stillOpenAfterBack = true;
        for (std::int32_t step : c.steps) app_.postMessage(step, 0);
        app_.postMessage(kCloseLeft, 0);
        EXPECT_TRUE(SafetyWarningDlg::run());
        app::testing::pumpAll(app_.host().pump());
        EXPECT_FALSE(leftOpen) << "the steps closed the warning";
        EXPECT_TRUE(stillOpenAfterBack);
        EXPECT_TRUE(app_.windowStack().isEmpty());
        EXPECT_EQ(settings::Settings::instance().ShowSafetyWarning.get(), c.shownNextTime);
    }
}

}  // namespace
}  // namespace screens
