/*
 * Drives the text fields through edits, events and paints, and checks the text, the selection, the
 * scroll position and the recorded drawing. Fixtures put fields under a bare root widget with a
 * layout of fixed metrics, so expected pixels are plain multiples of 8 across and 10 down. Input
 * goes in through the editing methods, the event handlers or the gesture helpers. Results come
 * back from the field's getters, the commands on an event, and the calls kept by the recording
 * canvas and the layout. Scroll values are read after a paint, because painting is what brings the
 * caret into view.
 */
#include "ui/controls/TextFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/ScopedInterfaceLanguage.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/text/HighlightTextLayout.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/testing/FixedTextLayout.h"
#include "ui/testing/Gestures.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace ui {
namespace {

using testing::FixedTextLayout;

constexpr std::int32_t kFont = 3;
// The two colours differ so that a draw shows which frame colour slot it took: text and caret use
// slot 0, the hint slot 3.
constexpr graphics::Color kInk = 0xFF101010u;
constexpr graphics::Color kHintInk = 0xFF808080u;

// Passes the length on explicitly, so the copy does not stop at an embedded null; an empty string
// is built without touching c_str().
std::u16string str(const os::String& s) {
    return s.length() ? std::u16string(s.c_str(), s.length()) : std::u16string();
}

// Keeps the order of the commands, so a comparison with a vector checks the sequence and the count
// as well as the ids.
std::vector<std::int32_t> commandIds(const UIEvent& e) {
    std::vector<std::int32_t> ids;
    for (std::uint32_t i = 0; i < e.commands.size(); ++i) ids.push_back(e.commands[i]->id);
    return ids;
}
std::vector<std::int32_t> commandIds(const testing::Posted& posted) {
    std::vector<std::int32_t> ids;
    for (std::size_t i = 0; i < posted.size(); ++i) ids.push_back(posted[i].id);
    return ids;
}

// A field whose focus and frame colours a test can set; the frame has no margins, so the
// text area is the widget: 8 px per character, 10 px per line.
class Field : public TextEdit {
public:
    // Passes no background image and turns off dimming when disabled. The frame is a protected
    // member of TextEdit, which is why the colours and the placement are set from a subclass.
    Field(Widget* parent, const char16_t* text, std::int32_t height, bool selectable,
          graphics::TextLayoutBase* layout)
        : TextEdit(parent, text, kSizePixels, height, selectable, kFont, false, nullptr, layout) {
        frame_.colours[0] = kInk;
        frame_.colours[3] = kHintInk;
        frame_.placement = 0;  // left, top
    }
    void setPlacement(std::uint32_t placement) { frame_.placement = placement; }
    // Sets the flags directly instead of asking the parent to move the focus, so a test can paint
    // a caret without any event delivery.
    void focus() {
        focused_ = 1;
        active_ = 1;
    }
};

class TextFieldTest : public ::testing::Test {
protected:
    // Registers a font under the index the fields are built with; it has to be there before a
    // field looks up its line height.
    TextFieldTest() { skin_.skin().setFont(kFont, skin_.skin().getFont(16, 0, 1, 0)); }

    // At (0, 0), 80 px wide (ten characters); 10 px high is one line.
    Field* field(const char16_t* text, std::int32_t height = 10, bool selectable = true) {
        // The field takes ownership of its layout, so each call makes a new one. layout_ then
        // refers to the latest field's layout and dangles once that field is deleted.
        layout_ = new FixedTextLayout();
        auto* f = new Field(&root_, text, height, selectable, layout_);
        f->setSize({80, height});
        return f;
    }

    // Declared before root_ and therefore destroyed after it, which keeps the skin in place while
    // the widgets go away.
    graphics::testing::ScopedSkin skin_;
    Widget root_;
    FixedTextLayout* layout_ = nullptr;
};

// Runs one editing operation per row from a given selection and compares the text and both
// selection ends. In a row, start equal to end means a plain caret.
TEST_F(TextFieldTest, EditingOperations) {
    enum Op { kChar, kText, kBack, kCursor };
    struct Case {
        const char* what;
        const char16_t* text;
        std::int32_t selStart, selEnd;
        Op op;
        std::int32_t arg;
        std::int32_t maxLength;
        const char16_t* expected;
        std::int32_t start, end;
    };
    // A maxLength of 0 means no limit. An insertion that does not fit is refused whole: "abc" plus
    // "12" would be 5 against a limit of 4, so nothing goes in. The selection's length is given
    // back first: 5 - 1 + 1 still fits 5. In "a\r\nb" index 2 lies between CR and LF, where the
    // caret may not rest, so it goes on to 3 or back to 1 depending on where it came from.
    const Case cases[] = {
        {"char at the caret", u"abc", 1, 1, kChar, 'X', 0, u"aXbc", 2, 2},
        {"char replaces the selection", u"abcdef", 1, 4, kChar, 'X', 0, u"aXef", 2, 2},
        {"text replaces the selection", u"abcdef", 1, 4, kText, 0, 0, u"a12ef", 3, 3},
        {"char beyond maxLength", u"abcde", 5, 5, kChar, 'X', 5, u"abcde", 5, 5},
        {"char into a selection within maxLength", u"abcde", 1, 2, kChar, 'X', 5, u"aXcde", 2, 2},
        {"text beyond maxLength", u"abc", 3, 3, kText, 0, 4, u"abc", 3, 3},
        {"backspace one", u"abc", 2, 2, kBack, 0, 0, u"ac", 1, 1},
        {"backspace removes a CR LF pair at once", u"ab\r\n", 4, 4, kBack, 0, 0, u"ab", 2, 2},
        {"backspace a selection", u"abcdef", 1, 4, kBack, 0, 0, u"aef", 1, 1},
        {"backspace at the start", u"abc", 0, 0, kBack, 0, 0, u"abc", 0, 0},
        {"cursor onto LF moving right passes the pair", u"a\r\nb", 1, 1, kCursor, 2, 0, u"a\r\nb", 3, 3},
        {"cursor onto LF moving left stops before it", u"a\r\nb", 3, 3, kCursor, 2, 0, u"a\r\nb", 1, 1},
        {"cursor below 0", u"abc", 2, 2, kCursor, -4, 0, u"abc", 0, 0},
        {"cursor past the end", u"abc", 1, 1, kCursor, 9, 0, u"abc", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field* f = field(c.text);
        f->setMaxLength(c.maxLength);
        // Has to come before the operation: the cursor rows depend on the old caret to tell a move
        // right from a move left.
        f->setSelection(c.selStart, c.selEnd);
        switch (c.op) {
        case kChar:
            f->insertChar(static_cast<char16_t>(c.arg));
            break;
        case kText:
            // The inserted text is fixed; arg is not used for this operation.
            f->insertText(u"12");
            break;
        case kBack:
            f->backspace();
            break;
        case kCursor:
            f->setCursor(c.arg);
            break;
        }
        EXPECT_EQ(str(f->text()), std::u16string(c.expected));
        EXPECT_EQ(f->selectionStart(), c.start);
        EXPECT_EQ(f->selectionEnd(), c.end);
        // Detached from the root before the delete, so the root keeps no pointer to a dead child
        // when the next row adds its field.
        root_.removeChild(f);
        delete f;
    }
}

TEST_F(TextFieldTest, SelectionRules) {
    Field* f = field(u"ab\r\ncd");
    // Index 3 would split the CR LF pair at 2 and 3, so the start moves back to 2. The end, 6,
    // equals the text length and is still in range.
    f->setSelection(3, 6);  // the start lies on the LF
    EXPECT_EQ(f->selectionStart(), 2);
    EXPECT_EQ(f->selectionEnd(), 6);
    f->setSelection(-1, 9);  // out of range: both kept
    EXPECT_EQ(f->selectionStart(), 2);
    EXPECT_EQ(f->selectionEnd(), 6);
    // New text puts both ends after its last character, here 3, whatever was selected before.
    f->setText(u"xyz");
    EXPECT_EQ(f->selectionStart(), 3);
    EXPECT_EQ(f->selectionEnd(), 3);

    Field* fixed = field(u"abcd", 10, false);
    // A field that is not selectable ignores the request; both ends stay where construction left
    // them, after the fourth character.
    fixed->setSelection(1, 2);
    EXPECT_EQ(fixed->selectionStart(), 4);
    EXPECT_EQ(fixed->selectionEnd(), 4);
}

TEST_F(TextFieldTest, TypingNeedsFocusAndPrintableCharacters) {
    Field* f = field(u"abcde");
    f->setMaxLength(5);
    {
        // Straight into the handler: delivery never brings a character to an
        // unfocused widget, so only this reaches the field's own check.
        UIEvent e(UIEvent::kChar);
        e.key = 'x';
        f->onChar(e);  // no focus
        EXPECT_EQ(e.handled, 0);
    }
    f->focus();
    {
        const testing::Typed typed = testing::typeText(*f, u"x");  // full: nothing changes and nobody is told
        EXPECT_EQ(str(f->text()), u"abcde");
        EXPECT_TRUE(typed.posted.empty());
    }
    f->setMaxLength(0);
    {
        // 0x1F is the last control code before the space, so it tests the lower edge of what
        // counts as printable. The limit was lifted just above, so it cannot be the reason for the
        // refusal.
        const testing::Typed typed = testing::typeText(*f, u"\x1F");
        EXPECT_EQ(typed.taken, 0u);
        EXPECT_TRUE(typed.posted.empty());
    }
    {
        const testing::Typed typed = testing::typeText(*f, u"f");
        EXPECT_EQ(str(f->text()), u"abcdef");
        EXPECT_EQ(commandIds(typed.posted), std::vector<std::int32_t>{TextEdit::kChangedCommand});
        EXPECT_EQ(typed.taken, 1u);
    }
    {
        UIEvent e(UIEvent::kKey);
        // Key events carry the key code above the low 8 bits, hence the shift; character events
        // hold the character itself in the same member.
        e.key = TextEdit::kBackspaceKey << 8;
        f->onKey(e);
        EXPECT_EQ(str(f->text()), u"abcde");
        EXPECT_EQ(commandIds(e), std::vector<std::int32_t>{TextEdit::kChangedCommand});
    }
    {
        UIEvent e(UIEvent::kKey);
        // Key 13 is not one the field acts on, so the event must come back unhandled.
        e.key = 13 << 8;
        f->onKey(e);
        EXPECT_EQ(e.handled, 0);
    }
}

TEST_F(TextFieldTest, AWordTypedAtTheCaretStopsAtMaxLength) {
    Field* f = field(u"ab");
    f->setMaxLength(5);
    f->focus();
    f->setCursor(1);
    // From caret 1 the text grows to 3, 4 and 5 characters with w, x and y, and z meets the limit.
    // The caret ends at 1 + 3 = 4, in front of the old "b".
    const testing::Typed typed = testing::typeText(*f, u"wxyz");
    EXPECT_EQ(str(f->text()), u"awxyb");
    EXPECT_EQ(f->selectionStart(), 4);
    EXPECT_EQ(f->selectionEnd(), 4);
    // The refused last character is taken all the same, but tells nobody.
    EXPECT_EQ(typed.taken, 4u);
    EXPECT_EQ(commandIds(typed.posted), std::vector<std::int32_t>(3, TextEdit::kChangedCommand));
}

TEST_F(TextFieldTest, PasswordShowsBullets) {
    Field* f = field(u"abc");
    f->setPassword(true);
    // The plain field shows one bullet per character, so the caret and hit positions still match
    // the text's indices.
    EXPECT_EQ(str(f->displayText()), u"\u2022\u2022\u2022");
    f->setText(u"");
    EXPECT_EQ(str(f->displayText()), u"");

    DialogTextEdit d(&root_, u"ab", 0, 10, kFont, nullptr, 0, u"Name", u"ctx");
    EXPECT_EQ(str(d.displayText()), u"ab");
    d.setPassword(true);
    // The dialog field shows a fixed seven bullets for any text that is not empty, so two
    // characters look the same as twenty. Empty text stays empty.
    EXPECT_EQ(str(d.displayText()), std::u16string(7, u'\u2022'));
    d.setText(u"");
    EXPECT_EQ(str(d.displayText()), u"");
}

TEST_F(TextFieldTest, OneLineFieldScrollsToTheCaret) {
    Field* f = field(u"abcdefghijklmno");  // 15 characters, 10 fit
    testing::RecordingCanvas canvas;
    f->focus();
    f->paint(canvas);
    // The caret is at 15 and ten characters fit, so 15 - 10 = 5 are scrolled off and the caret
    // lands at (15 - 5) * 8 = 80.
    EXPECT_EQ(f->scrollChars(), 5);
    ASSERT_EQ(layout_->draws.size(), 1u);
    EXPECT_EQ(layout_->draws[0].text, u"fghijklmno");
    // The caret after the last character, at the right edge.
    auto fills = canvas.callsOf("line");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rect.x0, 80);

    f->setCursor(3);
    f->paint(canvas);
    // Caret 3 lies left of the first visible character, 5. Scrolling goes to one before the caret,
    // 2, so the character in front of it shows too; with the caret at 0 the scroll stops at 0.
    EXPECT_EQ(f->scrollChars(), 2);
    f->setCursor(0);
    f->paint(canvas);
    EXPECT_EQ(f->scrollChars(), 0);

    f->setCursor(15);
    f->paint(canvas);
    root_.setFocus(nullptr);
    // From here on layout_ belongs to this second field, so the last draw checked below is the one
    // without the focus.
    Field* other = field(u"abcdefghijklmno");
    other->paint(canvas);  // no focus: from the start, no caret
    EXPECT_EQ(other->scrollChars(), 0);
    EXPECT_EQ(layout_->draws.back().text, u"abcdefghijklmno");
}

TEST_F(TextFieldTest, SeveralLinesKeepTheCaretLineVisible) {
    Field* f = field(u"a\nb\nc\nd\ne", 30);  // three lines fit
    f->focus();
    testing::RecordingCanvas canvas;
    f->paint(canvas);
    EXPECT_EQ(f->firstLine(), 2);
    ASSERT_EQ(layout_->draws.size(), 1u);
    EXPECT_EQ(layout_->draws[0].text, u"c\nd\ne");
    auto fills = canvas.callsOf("line");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rect, graphics::Rect(8, 20, 8, 30));  // after "e", last visible line

    f->setCursor(2);  // line 1: within the first three
    f->paint(canvas);
    EXPECT_EQ(f->firstLine(), 0);

    // Centred vertically, the caret stands in the middle of the area.
    f->setPlacement(graphics::kTextMiddle);
    // Drops the calls recorded so far, so the size check below counts the next paint's caret
    // alone.
    canvas.take();
    f->paint(canvas);
    fills = canvas.callsOf("line");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rect, graphics::Rect(0, 10, 0, 20));  // at the start of "b"
    EXPECT_EQ(layout_->draws.back().flags, graphics::kTextMiddle);
}

TEST_F(TextFieldTest, EmptyFieldShowsTheHintAndTheCaretAtTheStart) {
    Field* f = field(u"");
    f->setHint(u"Search");
    f->focus();
    testing::RecordingCanvas canvas;
    f->paint(canvas);
    ASSERT_EQ(layout_->draws.size(), 1u);
    EXPECT_EQ(layout_->draws[0].text, u"Search");
    EXPECT_EQ(layout_->draws[0].textColour, kHintInk);
    auto fills = canvas.callsOf("line");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rect.x0, 0);
    // The caret keeps the text colour even while the hint is drawn in its own.
    EXPECT_EQ(fills[0].colour, kInk);
}

TEST_F(TextFieldTest, SkinPaddingAndCaretWidth) {
    // Padding and caret width are set before the field exists, so its first layout already uses
    // them.
    skin_.skin().setTextPadding(3);
    skin_.skin().setCaretWidth(2);
    Field* f = field(u"ab");
    EXPECT_EQ(f->textArea(), graphics::Rect(3, 0, 77, 10));
    f->setSize({80, 10});  // laid out again: the padding is not added twice
    f->layout();
    EXPECT_EQ(f->textArea(), graphics::Rect(3, 0, 77, 10));
    f->focus();
    testing::RecordingCanvas canvas;
    f->paint(canvas);
    ASSERT_EQ(layout_->draws.size(), 1u);
    EXPECT_EQ(layout_->draws[0].rect, graphics::Rect(3, 0, 77, 10));
    auto lines = canvas.callsOf("line");
    ASSERT_EQ(lines.size(), 1u);
    // The area starts at 3 and two characters take 16 px, so the caret stands at 19. Its width
    // travels in the call's extra value, not in the rectangle.
    EXPECT_EQ(lines[0].rect, graphics::Rect(19, 0, 19, 10));
    EXPECT_EQ(lines[0].extra, 2u);
    // Three characters of the area's 74 px are hit from its left edge.
    EXPECT_EQ(f->charIndexAt(12, 5), 1);
}

TEST_F(TextFieldTest, CaretAndHitsFollowTheTextWhereThePlacementPutsIt) {
    // "abc" is 24 px in the 80 px field: at 0, 28 (centred) or 56 (right).
    struct Case {
        std::uint32_t placement;
        std::int32_t left;
    };
    // The last case adds vertical centring, which must leave the horizontal position at 28.
    for (const Case& c : {Case{0, 0}, Case{graphics::kTextCenter, 28}, Case{graphics::kTextRight, 56},
                          Case{graphics::kTextCenter | graphics::kTextMiddle, 28}}) {
        SCOPED_TRACE(c.placement);
        // Earlier fields stay under the root, so the focus is cleared at the end of each pass
        // before the next field takes it.
        Field* f = field(u"abc");
        f->setPlacement(c.placement);
        f->focus();
        testing::RecordingCanvas canvas;
        f->paint(canvas);
        auto lines = canvas.callsOf("line");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rect.x0, c.left + 24);  // after the last character
        f->setCursor(1);
        canvas.take();
        f->paint(canvas);
        lines = canvas.callsOf("line");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rect.x0, c.left + 8);

        EXPECT_EQ(f->charIndexAt(c.left + 3, 5), 0);
        EXPECT_EQ(f->charIndexAt(c.left + 12, 5), 1);
        EXPECT_EQ(f->charIndexAt(c.left + 20, 5), 2);
        EXPECT_EQ(f->charIndexAt(c.left + 30, 5), 3);  // right of the text
        // At placement 0 the text begins at the field's edge, so there is no space inside the
        // field to its left.
        if (c.left > 0) {
            EXPECT_EQ(f->charIndexAt(c.left - 4, 5), 0);  // left of the text
        }
        root_.setFocus(nullptr);
    }
    // Wider than the field, a one-line text starts at the left, as it scrolls.
    Field* wide = field(u"abcdefghijklmno");
    wide->setPlacement(graphics::kTextCenter);
    wide->focus();
    testing::RecordingCanvas canvas;
    wide->paint(canvas);
    auto lines = canvas.callsOf("line");
    ASSERT_EQ(lines.size(), 1u);
    // The text is 120 px wide in an 80 px field, so centring is dropped. Five characters are
    // scrolled off and the caret stands at (15 - 5) * 8 = 80.
    EXPECT_EQ(lines[0].rect.x0, 80);
}

TEST_F(TextFieldTest, RightToLeftMirrorsCaretAndHits) {
    // Lives until the end of the test, because painting and hit testing both depend on the
    // interface language.
    os::testing::ScopedInterfaceLanguage arabic(1025);
    Field* f = field(u"abc");
    f->focus();
    testing::RecordingCanvas canvas;
    f->paint(canvas);
    ASSERT_EQ(layout_->draws.size(), 1u);
    // The frame's placement is still left; the right-aligned flag is added for the draw.
    EXPECT_NE(layout_->draws[0].flags & graphics::kTextRight, 0u);
    auto lines = canvas.callsOf("line");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rect.x0, 80 - 24);  // the end of "abc", counted from the right
    EXPECT_EQ(f->charIndexAt(75, 5), 0);   // the first character is at the right edge
    // Distances count from the right edge: -5 is 85 px away, beyond the 24 px of text, and gives
    // the end, 3. A point past the right edge gives 0.
    EXPECT_EQ(f->charIndexAt(-5, 5), 3);
    EXPECT_EQ(f->charIndexAt(200, 5), 0);
}

TEST_F(TextFieldTest, HeightFollowsTheSizeMode) {
    layout_ = new FixedTextLayout();
    TextEdit lines(&root_, u"", TextEdit::kSizeLines, 3, true, kFont, false, nullptr, layout_);
    EXPECT_EQ(lines.height(), 30);
    TextEdit pixels(&root_, u"", TextEdit::kSizePixels, 24, true, kFont, false, nullptr,
                    new FixedTextLayout());
    pixels.setSize({120, 99});  // only the width is filled
    // The fixed height of 24 wins over the 99 asked for, while a field sized by its layout takes
    // both dimensions as given.
    EXPECT_EQ(pixels.size(), (Size{120, 24}));
    TextEdit byLayout(&root_, u"", TextEdit::kSizeByLayout, 0, true, kFont, false, nullptr,
                      new FixedTextLayout());
    byLayout.setSize({120, 99});
    EXPECT_EQ(byLayout.size(), (Size{120, 99}));
}

TEST_F(TextFieldTest, DragSelectsAndReleaseNormalises) {
    Field* f = field(u"abcdefghij");
    // 20 / 8 falls in character 2, and the drag to 52 / 8 in character 6.
    UIEvent press(UIEvent::kPress, {20, 5});  // inside character 2
    f->onPress(press);
    EXPECT_EQ(press.handled, 1);
    EXPECT_EQ(f->selectionStart(), 2);
    UIEvent drag(UIEvent::kDrag);
    drag.current = {52, 5};  // inside character 6
    f->onDrag(drag);
    // Dragging moves the start and leaves the end as the anchor, so start may exceed end until
    // release puts them in order.
    EXPECT_EQ(f->selectionStart(), 6);
    EXPECT_EQ(f->selectionEnd(), 2);  // the caret stays until release
    UIEvent release(UIEvent::kRelease);
    f->onRelease(release);
    EXPECT_EQ(f->selectionStart(), 2);
    EXPECT_EQ(f->selectionEnd(), 6);

    // Points beyond either side clamp to the first index and to the text length.
    EXPECT_EQ(f->charIndexAt(-5, 5), 0);
    EXPECT_EQ(f->charIndexAt(200, 5), 10);
}

// Measures like FixedTextLayout and records the selection it is given at each draw.
class SelectionProbe : public graphics::EditTextLayout {
public:
    SelectionProbe() : graphics::EditTextLayout(0) {}
    void measure(const graphics::TextRange& text, graphics::Font& font, graphics::TextSize& size,
                 std::uint32_t flags) override {
        // Delegating the measuring keeps the 8 by 10 metrics, so scroll positions come out as in
        // the other tests.
        fixed_.measure(text, font, size, flags);
    }
    void drawIn(graphics::TextPen&, const graphics::Rect&, graphics::Font&, graphics::Color, graphics::Color,
                graphics::Color, const graphics::TextRange& text, std::uint32_t) override {
        // Copies the text, since the range only points at characters that need not outlive the
        // call. The selection ends are inherited members, read here as they stand at the moment of
        // drawing.
        drawn.push_back({std::u16string(text.begin, text.end), selectionStart, selectionEnd});
    }
    struct Seen {
        std::u16string text;
        std::int32_t start, end;
    };
    std::vector<Seen> drawn;

private:
    FixedTextLayout fixed_;
};

TEST_F(TextFieldTest, TheSelectionCountsFromTheFirstVisibleCharacter) {
    auto* probe = new SelectionProbe();
    // The field owns the probe, so the probe may be read only while the field is in scope.
    Field f(&root_, u"abcdefghijklmno", 10, true, probe);
    f.setSize({80, 10});
    f.setSelection(11, 14);
    f.focus();
    testing::RecordingCanvas canvas;
    f.paint(canvas);
    ASSERT_EQ(probe->drawn.size(), 1u);
    // The selection's end, 14, acts as the caret: 14 - 10 = 4 characters are scrolled off. The
    // layout receives the text from "e" on, so 11 and 14 are handed over as 7 and 10.
    EXPECT_EQ(f.scrollChars(), 4);
    EXPECT_EQ(probe->drawn[0].text, u"efghijklmno");
    EXPECT_EQ(probe->drawn[0].start, 7);
    EXPECT_EQ(probe->drawn[0].end, 10);
}

// Adds an image cache and frame services, so a field can have a background with real margins. Both
// are installed globally, and the destructor's body withdraws them before the members they point
// to are destroyed.
class FramedTextFieldTest : public TextFieldTest {
protected:
    FramedTextFieldTest() : frames_(cache_) {
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        // 20 x 14, stretching, with content margins of 3 at the sides and 2 above and below.
        testing::NinePatchBuilder box(20, 14);
        // The content pairs are a start and a length: 3 + 14 leaves 3 of 20 columns on the right,
        // and 2 + 10 leaves 2 of 14 rows below.
        box.stretchColumns(4, 12).stretchRows(4, 6).contentColumns(3, 14).contentRows(2, 10);
        background_ = cache_.add(950, box.build());
    }
    ~FramedTextFieldTest() override {
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    testing::FixtureImageCache cache_;
    WidgetFrames frames_;
    graphics::ImageSpec background_;
};

TEST_F(FramedTextFieldTest, TheFrameSizesTheFieldAndHoldsTheText) {
    skin_.skin().setTextPadding(1);
    // A pixel size of 0 makes the field take its height from the background image.
    TextEdit natural(&root_, u"", TextEdit::kSizePixels, 0, true, kFont, true, &background_,
                     new FixedTextLayout());
    EXPECT_EQ(natural.height(), 12);  // the image's 14 less 2
    TextEdit lines(&root_, u"ab", TextEdit::kSizeLines, 2, true, kFont, true, &background_,
                   new FixedTextLayout());
    EXPECT_EQ(lines.height(), 24);  // two lines of 10 and the margins of 2
    lines.setPosition({10, 20});
    lines.setSize({100, 24});
    // Left is 10 + 3 for the margin + 1 for the padding, right is 110 - 4. Top and bottom take
    // just the margin of 2: 22 and 44 - 2. The padding is horizontal only.
    EXPECT_EQ(lines.textArea(), graphics::Rect(14, 22, 106, 42));

    testing::RecordingCanvas canvas;
    lines.paint(canvas);
    ASSERT_FALSE(canvas.calls().empty());
    EXPECT_EQ(canvas.calls().front().extra, 255u);  // the background's opacity
    lines.setDisabled(true);
    canvas.take();
    lines.paint(canvas);
    ASSERT_FALSE(canvas.calls().empty());
    // The constructor's dimming argument is true here, so disabling the field halves the
    // background's opacity, 255 to 127.
    EXPECT_EQ(canvas.calls().front().extra, 127u);
}

// The runner is a plain function pointer and cannot capture anything, so its answer and the
// request it saw are kept in globals.
std::int32_t gAnswer = 0;
EntryDialogRequest gRequest;
std::int32_t acceptOrCancel(const EntryDialogRequest& request, os::String& text) {
    gRequest = request;
    // Writes the text even when the answer is 0, so the cancelled run shows that the field ignores
    // it.
    text = u"typed";
    return gAnswer;
}

TEST_F(TextFieldTest, DialogFieldRunsTheEntryDialog) {
    EntryDialogs::setRunner(acceptOrCancel);
    DialogTextEdit d(&root_, u"old", 0, 10, kFont, nullptr, 3, u"Name", u"ctx");
    d.setMaxLength(12);
    gAnswer = 0;
    {
        UIEvent e(UIEvent::kClick);
        d.onClick(e);
        EXPECT_EQ(str(d.text()), u"old");
        // The click is reported even when the dialog is cancelled; the change command follows it
        // only after an accepted entry.
        EXPECT_EQ(commandIds(e), std::vector<std::int32_t>{TextEdit::kClickedCommand});
        EXPECT_EQ(gRequest.kind, EntryDialogRequest::kTextEntry);
        // Input kind 3 sets the mode to -1 and leaves the request an ordinary text entry.
        EXPECT_EQ(gRequest.mode, -1);
        EXPECT_EQ(gRequest.maxLength, 12);
        EXPECT_EQ(str(gRequest.text), u"old");
    }
    gAnswer = 1;
    {
        UIEvent e(UIEvent::kClick);
        d.onClick(e);
        EXPECT_EQ(str(d.text()), u"typed");
        EXPECT_EQ(commandIds(e),
                  (std::vector<std::int32_t>{TextEdit::kClickedCommand, TextEdit::kChangedCommand}));
    }
    // The runner is static and would otherwise stay installed for later tests.
    EntryDialogs::setRunner(nullptr);
}

}  // namespace
}  // namespace ui
