// The on-screen keyboard of the default skin at 800 x 480: the skin tool's
// layout files read by the program's own reader, a word typed with taps into
// a text field, and a picture of the keyboard with a key held down saved to be
// looked at (keyboard_look.png in the look folder).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/TextFields.h"
#include "ui/core/UIEvent.h"
#include "ui/core/Widget.h"
#include "ui/keyboard/Keyboard.h"
#include "ui/keyboard/KeyboardLayoutSet.h"
#include "ui/testing/Gestures.h"
#include "ui/testing/KeyCommands.h"

namespace skin {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;

// Both tests drive the keyboard through root_, the widget that gets the events and is rendered.
// SetUp changes two pieces of process-wide state, the keyboard language in Settings and the
// current KeyboardLayoutSet, and TearDown puts back the first and clears the second.
class KeyboardLook : public testing::DefaultSkinLook {
protected:
    KeyboardLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}

    void SetUp() override {
        DefaultSkinLook::SetUp();
        settings::Settings& s = settings::Settings::instance();
        // Settings is a singleton shared with other tests in the process, so the old language is
        // kept for TearDown.
        savedLanguage_ = s.KbrdCurrentLang.get();
        s.KbrdCurrentLang.set(0x409);
        ui::KeyboardLayoutSet::setCurrent(&set_);
        root_.setSize({kWidth, kHeight});
        field_ = new ui::TextEdit(&root_, os::String(), ui::TextEdit::kSizePixels, 60, false, 4, false,
                                  &graphics::img::kNpEditbox);
        field_->setPosition({20, 40});
        field_->setSize({kWidth - 40, 60});
        keyboard_ = ui::Keyboard::createAlphabetic(nullptr, 0x409);
        root_.addChild(keyboard_);
        keyboard_->setScreenSize(kWidth, kHeight);
        // The 0 is not the height that results: at this screen size height() gives 192, which
        // places the top edge below at 480 - 192 = 288. Sizing therefore has to come before
        // setPosition.
        keyboard_->setSize({kWidth, 0});
        keyboard_->setPosition({0, kHeight - keyboard_->height()});
        keyboard_->layout();
    }
    void TearDown() override {
        // Detached before it is deleted, so root_ is not left with a pointer to a dead child.
        root_.removeChild(keyboard_);
        delete keyboard_;
        // set_ is a member and dies with the fixture, so the global pointer to it must be cleared
        // first.
        ui::KeyboardLayoutSet::setCurrent(nullptr);
        settings::Settings::instance().KbrdCurrentLang.set(savedLanguage_);
        DefaultSkinLook::TearDown();
    }

    // Index of the first key of this type in the layout shown now, or -1 if it has none; tap()
    // turns -1 into a test failure.
    std::int32_t keyOfType(std::int32_t type) const {
        const ui::KeyboardLayout* layout = keyboard_->currentLayout();
        for (std::int32_t i = 0; i < layout->keyCount(); ++i)
            if (layout->key(i)->type() == type) return i;
        return -1;
    }

    // A tap in the middle of the key; its commands carried out on the field.
    void tap(std::int32_t key) {
        // Stops a -1 before the cast below makes it a huge index. A failed ASSERT leaves only this
        // helper, and the calling test goes on.
        ASSERT_GE(key, 0);
        const graphics::Rect r = keyboard_->keyRects()[static_cast<std::size_t>(key)];
        ASSERT_FALSE(r.isEmpty()) << key;
        const os::Point at{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
        const ui::testing::Posted posted = ui::testing::pressRelease(&root_, at, at);
        for (const ui::KeyDelegate* command : posted.of<ui::KeyDelegate>())
            ui::testing::applyKeyCommand(*command, *field_);
    }
    void type(const std::u16string& text) {
        for (char16_t c : text) {
            // Looked up anew for each character, because a tap on the symbols key changes the
            // current layout.
            const std::int32_t key = keyboard_->currentLayout()->findKeyForChar(c);
            ASSERT_GE(key, 0) << static_cast<int>(c);
            // Shift is tapped before each capital and never tapped off: for "He" the taps are
            // shift, h, e, so the test relies on shift lasting for one letter. Only A to Z get it;
            // a character such as '!' must be reachable without shift.
            if (c >= u'A' && c <= u'Z') tap(keyOfType(ui::kKeyShift));
            tap(key);
        }
    }

    ui::KeyboardLayoutSet set_;
    ui::Widget root_;
    ui::TextEdit* field_ = nullptr;
    ui::MultiLayoutKeyboard* keyboard_ = nullptr;
    std::int32_t savedLanguage_ = 0;
};

TEST_F(KeyboardLook, AWordTypedWithTapsLandsInTheField) {
    ASSERT_NE(keyboard_->currentLayout(), nullptr) << "the default skin's alphabetic layouts were not read";
    EXPECT_EQ(keyboard_->currentLayout()->language(), 0x409);
    EXPECT_TRUE(keyboard_->symbolsSwitchEnabled());
    // 800 x 480 is aspect 166, which the skin's height table gives 40 %.
    EXPECT_EQ(keyboard_->height(), 192);

    type(u"Hello, world");
    tap(keyOfType(ui::kKeySymbols));
    ASSERT_TRUE(keyboard_->isSymbolsMode());
    type(u"!1");
    tap(keyOfType(ui::kKeySymbols));
    EXPECT_FALSE(keyboard_->isSymbolsMode());
    // The x shows that letters are back after symbols mode, and backspace must remove just that
    // one character, leaving the text as it was.
    type(u"x");
    tap(keyOfType(ui::kKeyBackspace));
    EXPECT_EQ(field_->text(), os::String(u"Hello, world!1"));
}

TEST_F(KeyboardLook, TheKeyboardIsDrawnWithAHintOverTheHeldKey) {
    ASSERT_NE(keyboard_->currentLayout(), nullptr);
    const std::int32_t q = keyboard_->currentLayout()->findKeyForChar(u'q');
    const graphics::Rect qRect = keyboard_->keyRects()[static_cast<std::size_t>(q)];
    ui::UIEvent press(ui::UIEvent::kPress, os::Point{(qRect.x0 + qRect.x1) / 2, (qRect.y0 + qRect.y1) / 2});
    // Only the press is sent, with no release, so the key is still held when the page is rendered
    // below.
    ui::Widget::offerEvent(&root_, press);
    ASSERT_EQ(keyboard_->pressedKey(), q);
    EXPECT_GT(keyboard_->charFontSize(), 5);

    // Opaque green serves as the "nothing drawn here" marker; the checks below count pixels that
    // differ from it, so the page is filled before rendering.
    const graphics::Color blank = 0xFF00FF00u;
    graphics::Painter page(graphics::Argb32, kWidth, kHeight);
    page.fillRect(graphics::Rect(0, 0, kWidth, kHeight), blank);
    graphics::PainterCanvas canvas(&page);
    root_.render(canvas);
    graphics::testing::saveForLooking(page, "keyboard_look");

    // Every key of the sheet lies inside the keyboard, and the keyboard was painted.
    const graphics::Rect board = keyboard_->bounds();
    for (const graphics::Rect& r : keyboard_->keyRects()) {
        if (r.isEmpty()) continue;
        EXPECT_GE(r.x0, board.x0);
        EXPECT_LE(r.x1, board.x1);
        EXPECT_GE(r.y0, board.y0);
        EXPECT_LE(r.y1, board.y1);
    }
    // At 800 x 192 the board has 153600 pixels, so more than 152064 of them must have been painted
    // over.
    EXPECT_GT(pixelsOtherThan(page, board, blank), board.width() * board.height() * 99 / 100);
    // The hint stands above the held key, over the field area above the keyboard.
    const graphics::Rect aboveQ(qRect.x0, board.y0 - 20, qRect.x1, board.y0);
    // The strip covers y 268 to 288, while the field ends at y 100, so paint found here comes from
    // the hint and not from the field.
    EXPECT_GT(pixelsOtherThan(page, aboveQ, blank), 0);
    // The same strip over an unpressed key is the counter-check: it must stay blank, which also
    // shows that root_ paints no background there.
    const graphics::Rect aboveP = [&] {
        const std::int32_t p = keyboard_->currentLayout()->findKeyForChar(u'p');
        const graphics::Rect r = keyboard_->keyRects()[static_cast<std::size_t>(p)];
        return graphics::Rect(r.x0, board.y0 - 20, r.x1, board.y0);
    }();
    EXPECT_EQ(pixelsOtherThan(page, aboveP, blank), 0) << "no hint over a key that is not held";
}

}  // namespace
}  // namespace skin
