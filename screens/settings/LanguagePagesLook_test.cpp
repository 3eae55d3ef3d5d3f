// The Language and Regional settings pages drawn with the default skin at
// 800 x 480, day and night, and saved as PNGs to be looked at
// (language_page_day.png, regional_page_night.png, ...).  The tests check
// that each section was drawn, not the pixels.
#include <gtest/gtest.h>

#include "graphics/raster/core/Painter.h"
#include "screens/settings/KeyboardRows.h"
#include "screens/settings/LanguagePage.h"
#include "screens/settings/RegionalPage.h"
#include "screens/settings/UnitRows.h"
#include "screens/testing/FakeVoiceServices.h"
#include "screens/testing/SettingsPageLook.h"

namespace screens {
namespace {

class LanguagePagesLook : public testing::SettingsPageLook {
protected:
    void SetUp() override {
        SettingsPageLook::SetUp();
        voices_.packs = {{u"English (Anna)", true, false, 1000, 1033, false},
                         {u"Deutsch (Ben)", true, false, 1000, 1031, false}};
        voices_.current = 0;
        sources_.catalogues = {1031, 1049};
    }

    testing::FakeVoiceServices voices_;
    LanguageSources sources_;
};

TEST_F(LanguagePagesLook, TheLanguagePageShowsItsThreeRowsDayAndNight) {
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        showNight(night);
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
        showNight(night);
        RegionalPageDlg page(&voices_, sources_);
        const graphics::Painter picture = draw(page, night ? "regional_page_night" : "regional_page_day");
        EXPECT_GT(drawnIn(picture, page.languageBlock()->interfaceRow()), 0);
        EXPECT_GT(drawnIn(picture, page.languageBlock()->voiceRow()), 0);
        EXPECT_GT(drawnIn(picture, page.keyboardBlock()->layoutRow()), 0);
    }
}

}  // namespace
}  // namespace screens
