// The Language and Regional settings pages drawn with the default skin at
// 800 x 480, day and night, and saved as PNGs to be looked at
// (language_page_day.png, regional_page_night.png, ...).  The tests check
// that each section was drawn, not the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/testing/HostFakes.h"
#include "base/threads/Thread.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "render/draw/SkinHolder.h"
#include "screens/settings/KeyboardRows.h"
#include "screens/settings/LanguagePage.h"
#include "screens/settings/RegionalPage.h"
#include "screens/settings/UnitRows.h"
#include "screens/testing/FakeVoiceServices.h"
#include "screens/testing/PageFixture.h"
#include "screens/testing/SettingsSkinLook.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;
constexpr graphics::Color kBlank = 0xFF00FF00u;

class LanguagePagesLook : public testing::SettingsSkinLook {
protected:
    LanguagePagesLook() : SettingsSkinLook(kWidth, kHeight) {
        os::Thread::isMainThread();
        app_.host().start();
    }
    void SetUp() override {
        SettingsSkinLook::SetUp();
        app::testing::bringUp(nativeWindow_, app_.host().pump(), kWidth, kHeight);
        voices_.packs = {{u"English (Anna)", true, false, 1000, 1033, false},
                         {u"Deutsch (Ben)", true, false, 1000, 1031, false}};
        voices_.current = 0;
        sources_.catalogues = {1031, 1049};
    }

    void useNight(bool night) {
        ASSERT_TRUE(skin_->holder().select(skin_->package().resources(),
                                           night ? render::SkinHolder::kNight : render::SkinHolder::kDay));
    }
    graphics::Painter draw(ui::BaseDlg& dialog, const std::string& name) {
        dialog.setScreenSize(kWidth, kHeight);
        graphics::Painter picture(graphics::Argb32, kWidth, kHeight);
        picture.fillRect(graphics::Rect(0, 0, kWidth, kHeight), kBlank);
        dialog.paint(picture);
        graphics::testing::saveForLooking(picture, name);
        return picture;
    }
    static std::int32_t drawnIn(const graphics::Painter& picture, const ui::Widget* widget) {
        const graphics::Rect b = widget->bounds();
        const graphics::Rect r(std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, kWidth),
                               std::min(b.y1, kHeight));
        return r.x0 < r.x1 && r.y0 < r.y1 ? pixelsOtherThan(picture, r, kBlank) : 0;
    }

    ui::testing::FakeDialogTimers timers_;
    app::testing::FakeNativeWindow nativeWindow_{kWidth, kHeight};
    app::testing::FakeDisplay display_{nativeWindow_, {kWidth, kHeight, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    testing::PageTestApplication app_;
    testing::FakeVoiceServices voices_;
    LanguageSources sources_;
};

TEST_F(LanguagePagesLook, TheLanguagePageShowsItsThreeRowsDayAndNight) {
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        useNight(night);
        LanguagePageDlg page(&voices_, sources_);
        const graphics::Painter picture = draw(page, night ? "language_page_night" : "language_page_day");
        LanguageBlock& block = *page.block();
        for (const ui::Widget* row :
             {static_cast<ui::Widget*>(block.interfaceRow()), static_cast<ui::Widget*>(block.mapRow()),
              static_cast<ui::Widget*>(block.voiceRow())})
            EXPECT_GT(drawnIn(picture, row), 0);
        EXPECT_GT(drawnIn(picture, page.okButton()), 0);
        EXPECT_GT(drawnIn(picture, page.exitButton()), 0);
    }
}

TEST_F(LanguagePagesLook, TheRegionalPageShowsItsSectionsDayAndNight) {
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        useNight(night);
        RegionalPageDlg page(&voices_, sources_);
        const graphics::Painter picture = draw(page, night ? "regional_page_night" : "regional_page_day");
        EXPECT_GT(drawnIn(picture, page.languageBlock()->interfaceRow()), 0);
        EXPECT_GT(drawnIn(picture, page.languageBlock()->voiceRow()), 0);
        EXPECT_GT(drawnIn(picture, page.keyboardBlock()->layoutRow()), 0);
    }
}

}  // namespace
}  // namespace screens
