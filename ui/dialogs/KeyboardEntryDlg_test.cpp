// The text entry dialogs driven by taps on a small keyboard of our own: the
// key table in both line modes, Ok against the minimum length, the masked
// field's one-second reveal on a fake clock, capitals at the start of a
// sentence, the symbols layout left on a blank, excluded keys across layout
// changes, and the dialog the text entry button opens for each input type.
#include "ui/dialogs/KeyboardEntryDlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/testing/HostFakes.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TextFields.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/dialogs/PasswordEdit.h"
#include "ui/keyboard/Keyboard.h"
#include "ui/keyboard/KeyboardLayout.h"
#include "ui/keyboard/KeyboardLayoutSet.h"
#include "ui/testing/FakeDialogTimers.h"
#include "ui/testing/Gestures.h"
#include "ui/testing/KeyboardLayoutFile.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace ui::entrytest {
namespace {

namespace img = graphics::img;
using testing::FixtureImageCache;
using testing::NinePatchBuilder;

constexpr std::int32_t kWidth = 480;
constexpr std::int32_t kHeight = 272;

std::u16string u16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

using Key = testing::LayoutKey;

const std::vector<Key> kLetters = {
    {1, u"a", u"A"}, {1, u"b", u"B"}, {1, u".", u"."}, {1, u"!", u"!"}, {1, u"?", u"?"}, {1, u",", u","},
    {1, u" ", u" "}, {1, u"/", u"/"}, {3, u"", u""},   {4, u"", u""},   {9, u"", u""},   {10, u"", u""},
    {11, u"", u""},  {12, u"", u""},  {13, u"", u""},  {16, u"", u""},  {17, u"", u""},  {19, u"", u""},
};
const std::vector<Key> kSymbols = {
    {1, u"1", u"2"}, {1, u"/", u"\\"}, {1, u" ", u" "}, {3, u"", u""}, {17, u"", u""}, {19, u"", u""},
};
const std::vector<Key> kKeypad = {{1, u"1", u""}, {1, u"2", u""}, {3, u"", u""}, {11, u"", u""}};

class EntryTest : public ::testing::Test {
protected:
    EntryTest() : frames_(cache_) {
        application_.host().setScreenSize({kWidth, kHeight}, true);
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        for (const graphics::ImageSpec* named :
             {&img::kTmOk, &img::kTmOkP, &img::kTmOkD, &img::kTmCancel, &img::kTmCancelP, &img::kTmCancelD})
            cache_.add(named->named.id, NinePatchBuilder(40, 20).build());
        cache_.add(img::kNpEditbox.named.id, NinePatchBuilder(40, 30, 0xFFF0F0F0u).build());
        cache_.add(img::kNpText.named.id, NinePatchBuilder(40, 30, 0xFF808080u).build());
        settings::Settings& s = settings::Settings::instance();
        savedLanguage_ = s.KbrdCurrentLang.get();
        s.KbrdCurrentLang.set(0x409);
        testing::loadLayouts(set_, {{KeyboardLayout::kAlphabetic, 0x409, kLetters},
                                    {KeyboardLayout::kAlphabetic, 0xFFFF, kSymbols},
                                    {KeyboardLayout::kSpecial2, 0, kKeypad}});
        KeyboardLayoutSet::setCurrent(&set_);
    }
    ~EntryTest() override {
        dialog_.reset();
        KeyboardLayoutSet::setCurrent(nullptr);
        settings::Settings::instance().KbrdCurrentLang.set(savedLanguage_);
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    template <class Dialog>
    Dialog& open(std::unique_ptr<Dialog> dialog) {
        Dialog& d = *dialog;
        d.setScreenSize(kWidth, kHeight);
        dialog_ = std::move(dialog);
        return d;
    }
    TextEntryDlg& textEntry(const os::String& text = os::String(), bool multiLine = false) {
        return open(
            std::make_unique<TextEntryDlg>(os::TrText{u"Name", nullptr}, text, 0, 0, false, multiLine));
    }

    Keyboard& keyboard() { return *dialog_->keyboard(); }
    std::int32_t keyOf(std::int32_t type, char16_t c = 0) {
        const KeyboardLayout* layout = keyboard().currentLayout();
        if (!layout) return -1;
        if (type == kKeyChar) return layout->findKeyForChar(c);
        for (std::int32_t i = 0; i < layout->keyCount(); ++i)
            if (layout->key(i)->type() == type) return i;
        return -1;
    }
    bool enabled(char16_t c) { return keyboard().isKeyEnabled(keyOf(kKeyChar, c)); }
    // A tap in the middle of the key, as the dialog receives it.
    void tapKey(std::int32_t type, char16_t c = 0) {
        const std::int32_t key = keyOf(type, c);
        ASSERT_GE(key, 0) << "type " << type << " char " << static_cast<int>(c);
        const Rect r = keyboard().keyRects()[static_cast<std::size_t>(key)];
        ASSERT_FALSE(r.isEmpty());
        testing::tap(*dialog_, {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2});
    }
    void type(std::u16string_view text) {
        for (char16_t c : text) tapKey(kKeyChar, c);
    }
    // A key command that reaches the dialog whether or not the key is shown.
    void sendKey(std::int32_t type, const os::String& text = os::String()) {
        UIEvent event(UIEvent::kClick);
        event.postCommand(new KeyDelegate(dialog_->keyboard(), type, text));
        dialog_->dispatchEvent(event);
    }
    void click(Widget* button) {
        UIEvent event(UIEvent::kClick);
        event.target = button;
        event.postCommand(new Command(ClickableImage::kClickCommand, button));
        dialog_->dispatchEvent(event);
    }
    std::u16string shown() { return u16(dialog_->edit()->displayText()); }
    std::u16string text() { return u16(dialog_->text()); }

    app::testing::TestApplication application_;
    graphics::testing::ScopedSkin skin_;
    FixtureImageCache cache_;
    WidgetFrames frames_;
    testing::FakeDialogTimers timers_;
    KeyboardLayoutSet set_;
    std::unique_ptr<KeyboardEntryDlg> dialog_;
    std::int32_t savedLanguage_ = 0;
};

TEST_F(EntryTest, KeysEditTheTextAndTheInputModeFollowsIt) {
    TextEntryDlg& dlg = textEntry();
    ASSERT_NE(keyboard().currentLayout(), nullptr);
    EXPECT_EQ(keyboard().inputMode(), 0);
    type(u"ab");
    EXPECT_EQ(text(), u"Ab");
    EXPECT_EQ(keyboard().inputMode(), 1);
    tapKey(kKeyLeft);
    type(u"a");
    EXPECT_EQ(text(), u"Aab");
    tapKey(kKeyRight);
    tapKey(kKeyBackspace);
    EXPECT_EQ(text(), u"Aa");
    tapKey(kKeyBackspace);
    tapKey(kKeyBackspace);
    EXPECT_EQ(text(), u"");
    EXPECT_EQ(keyboard().inputMode(), 0);
    EXPECT_FALSE(dlg.closed);
}

TEST_F(EntryTest, LineBreakAndTabDependOnTheLineMode) {
    struct Case {
        bool multiLine;
        std::int32_t keyType;
        std::u16string text;
    };
    for (const Case& c : {Case{false, kKeyNewLine, u"a"}, Case{false, kKeyTab, u"a\t"},
                          Case{true, kKeyNewLine, u"a\r\n"}, Case{true, kKeyTab, u"a"}}) {
        SCOPED_TRACE(::testing::Message() << c.multiLine << " " << c.keyType);
        KeyboardEntryDlg& dlg =
            open(std::make_unique<EntryDlg>(os::TrText{u"Note", nullptr}, os::String(u"a"), c.multiLine, 0,
                                            Keyboard::createAlphabetic(nullptr, 0), false));
        // Only a multi-line entry offers the line break key at all.
        EXPECT_EQ(keyboard().isKeyEnabled(keyOf(kKeyNewLine)), c.multiLine);
        sendKey(c.keyType);
        EXPECT_EQ(text(), c.text);
        EXPECT_EQ(dlg.multiLine(), c.multiLine);
    }
}

TEST_F(EntryTest, OkAndCancelCloseWithTheirAnswers) {
    struct Case {
        const char* how;
        bool ok;
        bool byKey;
    };
    for (const Case& c : {Case{"OK key", true, true}, Case{"Cancel key", false, true},
                          Case{"Ok button", true, false}, Case{"Cancel button", false, false}}) {
        SCOPED_TRACE(c.how);
        KeyboardEntryDlg& dlg = textEntry(os::String(u"x"));
        dlg.answer = -1;
        if (c.byKey) {
            tapKey(c.ok ? kKeyOk : kKeyCancel);
        } else {
            click(c.ok ? dlg.rightButton : dlg.leftButton);
        }
        EXPECT_TRUE(dlg.closed);
        EXPECT_EQ(dlg.answer, c.ok ? StdDlg::kAccepted : StdDlg::kRejected);
    }
}

TEST_F(EntryTest, OkNeedsTheMinimumLengthWithoutOuterBlanks) {
    struct Case {
        std::int32_t minLength;
        const char16_t* text;
        bool ok;
    };
    for (const Case& c :
         {Case{1, u"", false}, Case{1, u"   ", false}, Case{1, u"\t \r\n", false}, Case{1, u" x ", true},
          Case{3, u"ab  ", false}, Case{3, u"a b", true}, Case{0, u"", true}}) {
        SCOPED_TRACE(::testing::Message() << c.minLength << " '" << u16(os::String(c.text)).size() << "'");
        TextEntryDlg& dlg = textEntry(os::String(c.text), true);
        dlg.setMinLength(c.minLength);
        EXPECT_EQ(dlg.rightButton->isDisabled(), !c.ok);
        // The keyboard's OK key cannot get round the disabled button.
        tapKey(kKeyOk);
        EXPECT_EQ(dlg.closed, c.ok);
    }

    // Typing updates the button after every key.
    TextEntryDlg& dlg = textEntry();
    dlg.setMinLength(1);
    type(u" ");
    EXPECT_TRUE(dlg.rightButton->isDisabled());
    type(u"a");
    EXPECT_FALSE(dlg.rightButton->isDisabled());
    tapKey(kKeyBackspace);
    EXPECT_TRUE(dlg.rightButton->isDisabled());
}

TEST_F(EntryTest, AMaskedFieldShowsTheLastTypedCharacterForOneSecond) {
    TextEntryDlg& dlg = textEntry();
    dlg.setMasked(true);
    const std::u16string b = u"\u2022";
    PasswordEdit& edit = *dlg.edit();
    type(u"ab");
    EXPECT_EQ(shown(), b + u"b");
    timers_.advance(999);
    EXPECT_EQ(shown(), b + u"b");
    timers_.advance(1);
    EXPECT_EQ(shown(), b + b);
    EXPECT_EQ(edit.revealTimer(), -1);

    // Each step starts with the last character shown: typed at the end.
    struct Step {
        const char* what;
        std::int32_t keyBefore;  // 0: none
        std::u16string typed;
    };
    for (const Step& s : {Step{"typed in the middle", kKeyLeft, u"a"}, Step{"deleted", kKeyBackspace, u""}}) {
        SCOPED_TRACE(s.what);
        edit.setText(os::String(u"ab"));
        type(u"a");
        ASSERT_TRUE(edit.revealed());
        const std::int32_t timer = edit.revealTimer();
        ASSERT_TRUE(timers_.running(timer));
        EXPECT_EQ(timers_.period(timer), 1000u);
        tapKey(s.keyBefore);
        type(s.typed);
        EXPECT_FALSE(edit.revealed());
        EXPECT_EQ(shown(), std::u16string(edit.text().length(), u'\u2022'));
        EXPECT_FALSE(timers_.running(timer));
        EXPECT_EQ(edit.revealTimer(), -1);
    }

    // Setting the text hides it at once; a field that is not masked starts no timer.
    type(u"a");
    edit.setText(os::String(u"xyz"));
    EXPECT_EQ(shown(), b + b + b);
    EXPECT_EQ(edit.revealTimer(), -1);
    dlg.setMasked(false);
    type(u"a");
    EXPECT_EQ(shown(), u"xyza");
    EXPECT_EQ(edit.revealTimer(), -1);
}

TEST_F(EntryTest, SentencesStartWithACapital) {
    textEntry();
    struct Step {
        char16_t typed;
        bool capitalsAfter;
    };
    // Typing "Ab. B! A? B, a": capitals after ". ", "! " and "? " only.
    const std::vector<Step> steps = {
        {u'a', false}, {u'b', false}, {u'.', false}, {u' ', true},  {u'b', false},
        {u'!', false}, {u' ', true},  {u'a', false}, {u'?', false}, {u' ', true},
        {u'b', false}, {u',', false}, {u' ', false}, {u'a', false},
    };
    EXPECT_TRUE(keyboard().shift()) << "the first letter is a capital";
    for (std::size_t i = 0; i < steps.size(); ++i) {
        type(std::u16string(1, steps[i].typed));
        EXPECT_EQ(keyboard().shift(), steps[i].capitalsAfter) << "after " << u16(dialog_->text()).size();
    }
    EXPECT_EQ(text(), u"Ab. B! A? B, a");

    // The caret decides, wherever the user puts it.
    dialog_->edit()->setCursor(4);
    sendKey(kKeyRight);
    sendKey(kKeyLeft);
    EXPECT_TRUE(keyboard().shift());
    dialog_->edit()->setCursor(1);
    UIEvent tapped(UIEvent::kClick);
    tapped.postCommand(new Command(TextEdit::kClickedCommand, dialog_->edit()));
    dialog_->dispatchEvent(tapped);
    EXPECT_FALSE(keyboard().shift());
    dialog_->edit()->setCursor(0);
    UIEvent again(UIEvent::kClick);
    again.postCommand(new Command(TextEdit::kClickedCommand, dialog_->edit()));
    dialog_->dispatchEvent(again);
    EXPECT_TRUE(keyboard().shift());
}

TEST_F(EntryTest, ABlankLeavesTheSymbolsLayout) {
    textEntry();
    auto& board = static_cast<MultiLayoutKeyboard&>(keyboard());
    type(u"a");
    tapKey(kKeySymbols);
    ASSERT_TRUE(board.isSymbolsMode());
    type(u"1");
    EXPECT_TRUE(board.isSymbolsMode()) << "symbols stay for a run of them";
    type(u" ");
    EXPECT_FALSE(board.isSymbolsMode());
    EXPECT_EQ(keyboard().currentLayout()->language(), 0x409);
    EXPECT_EQ(text(), u"A1 ");
    // Off when already off changes nothing.
    keyboard().setSymbolLayout(false);
    EXPECT_EQ(keyboard().currentLayout()->language(), 0x409);
}

TEST_F(EntryTest, ExcludedCharactersStayDisabledAcrossLayoutChanges) {
    TextEntryDlg& dlg = textEntry();
    dlg.setExcludedChars({u'/', u'b'});
    EXPECT_FALSE(enabled(u'/'));
    EXPECT_FALSE(enabled(u'b'));
    EXPECT_TRUE(enabled(u'a'));
    type(u"ba");
    EXPECT_EQ(text(), u"A") << "the disabled key typed nothing";

    struct Step {
        const char* what;
        std::int32_t keyType;
        char16_t excluded;
    };
    for (const Step& s :
         {Step{"to the symbols", kKeySymbols, u'/'}, Step{"back to the letters", kKeySymbols, u'b'},
          Step{"shift", kKeyShift, u'b'}, Step{"language", kKeyLanguage, u'/'}}) {
        SCOPED_TRACE(s.what);
        tapKey(s.keyType);
        EXPECT_FALSE(enabled(s.excluded));
        EXPECT_TRUE(enabled(u' '));
    }
    dlg.setExcludedChars({});
    EXPECT_TRUE(enabled(u'/'));
}

TEST_F(EntryTest, TheTextEntryButtonOpensTheDialogOfItsInputType) {
    struct Case {
        std::int32_t inputKind;
        bool text;  // a TextEntryDlg (capitals)
        bool keypad;
        bool multiLine;
        bool symbols;
    };
    for (const Case& c : {Case{0, true, false, false, false}, Case{2, false, true, false, false},
                          Case{3, true, false, false, true}, Case{4, false, false, false, false},
                          Case{5, false, false, false, false}, Case{1, true, false, true, false},
                          Case{7, true, false, true, false}}) {
        SCOPED_TRACE(c.inputKind);
        EntryDialogRequest request;
        request.inputKind = c.inputKind;
        request.caption = os::String(u"Password");
        request.text = os::String(u"12");
        request.hint = os::String(u"at least 4");
        request.maxLength = 8;
        request.password = true;
        const char16_t excluded = u'1';
        request.characters.append(&excluded, 1);
        KeyboardEntryDlg& dlg = open(makeEntryDialog(request));
        EXPECT_EQ(dynamic_cast<TextEntryDlg*>(&dlg) != nullptr, c.text);
        EXPECT_EQ(dynamic_cast<KeypadEntryDlg*>(&dlg) != nullptr, c.keypad);
        EXPECT_NE(dynamic_cast<EntryDlg*>(&dlg), nullptr);
        EXPECT_EQ(dlg.multiLine(), c.multiLine);
        const auto* board = dynamic_cast<const MultiLayoutKeyboard*>(dlg.keyboard());
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->kind(), c.keypad ? KeyboardLayout::kSpecial2 : KeyboardLayout::kAlphabetic);
        EXPECT_EQ(board->isSymbolsMode(), c.symbols);
        EXPECT_EQ(u16(dlg.caption()), u"Password");
        EXPECT_EQ(dlg.maxLength(), 8);
        EXPECT_TRUE(dlg.edit()->password());
        EXPECT_EQ(u16(dlg.edit()->hint()), u"at least 4");
        EXPECT_EQ(dlg.excludedChars(), std::vector<char16_t>{u'1'});
        // The select-all flag of the button: typing replaces the old text.
        EXPECT_EQ(dlg.edit()->selectionStart(), 0);
        EXPECT_EQ(dlg.edit()->selectionEnd(), 2);
    }
}

// The keyboard holds the focus, so the field's caret blinks only because
// the dialog hands its blink on: on at the start, off and on again every
// half second, and drawn only while on.
TEST_F(EntryTest, TheCaretBlinksInTheFieldThoughTheKeyboardHasTheFocus) {
    skin_.skin().setFont(54, skin_.skin().getFont(16, 0, 1, 0));  // the field's
    TextEntryDlg& dlg = textEntry(os::String(u"Bern"));
    ASSERT_EQ(dlg.focusedWidget(), dlg.keyboard());
    dlg.resume();
    for (const bool on : {true, false, true, false}) {
        SCOPED_TRACE(on);
        EXPECT_EQ(dlg.edit()->isActive(), on);
        testing::RecordingCanvas canvas;
        dlg.edit()->paint(canvas);
        EXPECT_EQ(canvas.callsOf("line").size(), on ? 1u : 0u) << "the caret";
        timers_.advance(BaseDlg::kBlinkPeriod);
    }
    dlg.suspend();
}

}  // namespace
}  // namespace ui::entrytest
