// The entry dialogs drawn with the default skin at 800 x 480 and saved to be
// looked at (the look folder): a text entry dialog, a masked one and the
// coordinates dialog.  The tests check what was drawn where, not the pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "base/text/String.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "screens/dialogs/widgets/CoordinatesWidget.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/TitleBar.h"
#include "ui/dialogs/KeyboardEntryDlg.h"
#include "ui/dialogs/PasswordEdit.h"
#include "ui/keyboard/Keyboard.h"
#include "ui/keyboard/KeyboardLayoutSet.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;
constexpr graphics::Color kBlank = 0xFF00FF00u;

class EntryLook : public skin::testing::DefaultSkinLook {
protected:
    EntryLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}

    void SetUp() override {
        DefaultSkinLook::SetUp();
        settings::Settings& s = settings::Settings::instance();
        savedLanguage_ = s.KbrdCurrentLang.get();
        s.KbrdCurrentLang.set(0x409);
        ui::KeyboardLayoutSet::setCurrent(&set_);
    }
    void TearDown() override {
        ui::KeyboardLayoutSet::setCurrent(nullptr);
        settings::Settings::instance().KbrdCurrentLang.set(savedLanguage_);
        DefaultSkinLook::TearDown();
    }

    std::unique_ptr<graphics::Painter> draw(ui::BaseDlg& dlg, const char* name) {
        dlg.setScreenSize(kWidth, kHeight);
        dlg.show();
        auto page = std::make_unique<graphics::Painter>(graphics::Argb32, kWidth, kHeight);
        page->fillRect(graphics::Rect(0, 0, kWidth, kHeight), kBlank);
        dlg.paint(*page);
        EXPECT_FALSE(graphics::testing::saveForLooking(*page, name).empty());
        return page;
    }
    void expectDrawn(const graphics::Painter& page, const ui::Widget* widget, const char* what) {
        ASSERT_NE(widget, nullptr) << what;
        ASSERT_GT(widget->width(), 0) << what;
        ASSERT_GT(widget->height(), 0) << what;
        EXPECT_GT(pixelsOtherThan(page, widget->bounds(), kBlank), widget->width() * widget->height() / 2)
            << what;
    }

    ui::KeyboardLayoutSet set_;
    std::int32_t savedLanguage_ = 0;
};

TEST_F(EntryLook, TextEntryDialogsShowTheFieldOverTheKeyboard) {
    for (const bool masked : {false, true}) {
        SCOPED_TRACE(masked);
        ui::TextEntryDlg dlg({masked ? u"Password" : u"Name", nullptr}, os::String(u"Sunny beach"), 40, 0,
                             false);
        dlg.setMasked(masked);
        dlg.setMinLength(1);
        const auto page = draw(dlg, masked ? "entry_masked_look" : "entry_text_look");
        ASSERT_NE(dlg.keyboard()->currentLayout(), nullptr) << "the default skin's layouts were not read";
        expectDrawn(*page, dlg.keyboard(), "keyboard");
        expectDrawn(*page, dlg.edit(), "field");
        expectDrawn(*page, dlg.rightButton, "Ok");
        EXPECT_FALSE(dlg.rightButton->isDisabled());
        // The field stands over the keyboard, the spacer between them.
        EXPECT_LE(dlg.edit()->bounds().y1, dlg.spacer()->bounds().y0);
        EXPECT_LE(dlg.spacer()->bounds().y1, dlg.keyboard()->bounds().y0);
        EXPECT_GT(dlg.spacer()->height(), 0);
        EXPECT_EQ(dlg.edit()->displayText() == dlg.text(), !masked);
        // The text itself, not only the caret, fits into the field's text area.
        EXPECT_GT(pixelsOtherThan(*page, dlg.edit()->textArea(), 0xFFFFFFFFu), 200);
    }
}

TEST_F(EntryLook, TheCoordinatesDialogShowsBothFieldsThePasteButtonAndTheKeys) {
    CoordinatesDlg dlg({u"Coordinates", nullptr}, os::String(u"55.75"), os::String(u"37.61"), false);
    const auto page = draw(dlg, "coordinates_look");
    CoordinatesWidget& w = *dlg.widget();
    expectDrawn(*page, w.keyboard(), "keyboard");
    expectDrawn(*page, w.latitudeTitle(), "latitude");
    expectDrawn(*page, w.longitudeTitle(), "longitude");
    expectDrawn(*page, w.pasteButton(), "paste");
    EXPECT_LE(w.latitudeTitle()->bounds().y1, w.longitudeTitle()->bounds().y0);
    EXPECT_LE(w.longitudeTitle()->bounds().y1, w.keyboard()->bounds().y0);
    EXPECT_LE(w.latitudeTitle()->bounds().x1, w.pasteButton()->bounds().x0);
    // Both captions are as wide, and at most half the widget.
    EXPECT_EQ(w.latitudeTitle()->captionWidth(), w.longitudeTitle()->captionWidth());
    EXPECT_LE(w.latitudeTitle()->captionWidth(), w.width() / 2);
}

}  // namespace
}  // namespace screens
