// The search list: the letters the keyboard leaves enabled, the keyboard's
// input mode, the match counter, the page the widget chooses by itself and
// the user's choice that stops it, the drag that opens the list, the
// preview's taps and the hardware keys.
#include "ui/lists/ListWidget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/testing/HostFakes.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/LookPng.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TextFields.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/keyboard/Keyboard.h"
#include "ui/keyboard/KeyboardLayout.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListPageDlg.h"
#include "ui/lists/ListView.h"
#include "ui/lists/SearchListModel.h"
#include "ui/testing/FakeDialogTimers.h"
#include "ui/testing/Gestures.h"
#include "ui/testing/NinePatchBuilder.h"

namespace ui {
namespace {

namespace img = graphics::img;
using testing::FixtureImageCache;
using testing::NinePatchBuilder;

// Copies by pointer and length, so the text is taken whole without relying on a terminator; gtest
// can then compare and print the result.
std::u16string u16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// Model and Source share this row height, and the expected numbers rest on it: 12 rows on the list
// page, and a tap 25 pixels down the preview landing in row 1.
constexpr std::int32_t kRow = 20;

// A string list that reports a fixed row height, records each rectangle it is asked to draw a row
// in, and lets a test set the searching and truncated answers by hand.
class Model final : public StringListModel {
public:
    std::int32_t rowHeight() override { return kRow; }
    // Records the rectangle first and then draws as the base does, so watching the calls leaves
    // the picture unchanged.
    std::int32_t drawCurrentRow(graphics::Canvas& canvas, const graphics::Rect& rect,
                                bool autoHeight) override {
        drawn.push_back(rect);
        return StringListModel::drawCurrentRow(canvas, rect, autoHeight);
    }
    std::vector<graphics::Rect> drawn;
    bool isSearching() override { return busy; }
    bool isTruncated() override { return truncated; }
    bool busy = false;
    bool truncated = false;
};

std::vector<os::String> texts(std::initializer_list<const char16_t*> list) {
    std::vector<os::String> out;
    for (const char16_t* t : list) out.emplace_back(t);
    return out;
}

// n items "Item 1" .. "Item n".
std::vector<os::String> numbered(std::int32_t n) {
    // Numbering starts at 1 while rows start at 0: row 3 holds "Item 4".
    std::vector<os::String> out;
    for (std::int32_t i = 1; i <= n; ++i) out.push_back(os::String::format(u"Item %d", i));
    return out;
}

// Puts the widget on a 400 x 300 screen with scale 2 and images of known size, because the tests
// count rows and pixels. The frame services and the image cache are installed globally, so the
// destructor has to take them out again.
class ListWidgetTest : public ::testing::Test {
protected:
    // cache_ is declared before frames_ and so is already built when it is handed over here;
    // swapping the two members would pass an unbuilt cache.
    ListWidgetTest() : frames_(cache_) {
        application_.host().setScreenSize({400, 300}, true);
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        // With scale 2, the 30 scaled pixels a drag has to cover become 60 real ones.
        skin_.skin().setLogPixel(2);
        // The colour matters as well as the size: BothPagesAreDrawn looks for 0xFF303848 near the
        // top left corner.
        cache_.add(img::kNpSearchBg.named.id, NinePatchBuilder(40, 44, 0xFF303848u)
                                                  .stretchColumns(4, 32)
                                                  .stretchRows(4, 36)
                                                  .contentColumns(4, 32)
                                                  .contentRows(4, 36)
                                                  .build());
        cache_.add(img::kNpEditbox.named.id, NinePatchBuilder(40, 32, 0xFFF0F0F0u).build());
        cache_.add(img::kSmKeyUp.named.id, NinePatchBuilder(36, 36, 0xFF6080C0u).build());
        cache_.add(img::kSmKeyDown.named.id, NinePatchBuilder(36, 36, 0xFF6080C0u).build());
        root_.setSize({400, 300});
    }
    ~ListWidgetTest() override {
        // The widget goes first, while the model, the root, the cache and the frame services it
        // was built with still exist; the members are destroyed only after this body.
        delete widget_;
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // Items go in before the widget is built, and the size before the empty search, so a test
    // starts with every item matching in a widget of known height. An earlier widget is not
    // deleted here: a test that calls this in a loop deletes widget_ itself first.
    ListWidget& make(std::vector<os::String> items) {
        model_.setItems(std::move(items));
        widget_ = new ListWidget(&root_, &model_, 0x409, 0, false);
        widget_->setPosition({0, 0});
        widget_->setSize({400, 300});
        widget_->setSearchText(os::String());
        return *widget_;
    }

    // A character from a hardware keyboard; the commands it posted.
    testing::Posted typeChar(char16_t c) {
        UIEvent event(UIEvent::kChar);
        event.key = c;
        widget_->handleEvent(event);
        return testing::Posted(event);
    }
    // Keys of the on-screen keyboard.
    void type(std::u16string_view text) {
        // Sends one key for each character, so the list is searched again after every letter, as
        // with real typing.
        for (char16_t c : text) screenKey(kKeyChar, os::String::fromChar(c));
    }
    // Expects the widget to take the key, which also holds for a backspace on an empty text.
    void screenKey(std::int32_t keyType, const os::String& text = os::String()) {
        UIEvent event(UIEvent::kClick);
        EXPECT_TRUE(widget_->onKeyboardKey(keyType, text, &event));
    }
    testing::Posted key(std::uint8_t code) {
        UIEvent event(UIEvent::kKey);
        // The key code sits in the high byte, where ScrollView also reads it with key >> 8: code 8
        // gives 0x0801.
        event.key = static_cast<std::uint16_t>(code << 8 | 1);
        widget_->handleEvent(event);
        return testing::Posted(event);
    }
    // Clicks the toggle of the page that is showing by posting its command directly, so no test
    // depends on where the toggle is drawn.
    void toggle() {
        SearchField* field =
            widget_->currentPage() == ListWidget::kListPage ? widget_->listField() : widget_->keyboardField();
        UIEvent event(UIEvent::kClick);
        event.target = widget_;
        // The command names its sender by pointer; that is how the click is told apart from one on
        // the other field's toggle.
        event.postCommand(new Command(ClickableImage::kClickCommand, field->toggle()));
        widget_->actOnCommands(event, 0);
    }
    // Reads the keyboard page's counter; the FilteredListWidget test checks the counters of both
    // fields.
    std::u16string counter() const { return u16(widget_->keyboardField()->counter()->text()); }

    // Members are destroyed from the last to the first, so the root and the model go before the
    // frames, the cache, the skin and the application.
    app::testing::TestApplication application_;
    graphics::testing::ScopedSkin skin_;
    FixtureImageCache cache_;
    WidgetFrames frames_;
    testing::FakeDialogTimers timers_;
    Widget root_;
    Model model_;
    ListWidget* widget_ = nullptr;
};

// A letter stays enabled while some item has a word that starts with the text plus that letter.
// After "be" the matches are Berlin, Bern and New Bern, each going on with "r", so "r" is taken
// and "o" is refused although Bonn contains it.
TEST_F(ListWidgetTest, OnlyLettersThatSomeItemContinuesWithCanBeTyped) {
    ListWidget& list = make(texts({u"Berlin", u"Bern", u"Bonn", u"Paris", u"New Bern"}));
    const struct Case {
        const char16_t* typed;
        const char16_t* text;     // the search text afterwards
        const char16_t* allowed;  // typed letters the keyboard takes
        const char16_t* refused;
        std::int32_t matches;
        std::int32_t inputMode;
    } cases[] = {
        {u"", u"", u"bBpPnN", u"eExX", 5, 0}, {u"b", u"b", u"eEoO", u"bBpPnN", 4, 1},
        {u"be", u"be", u"rR", u"oOnN", 3, 1}, {u"ber", u"ber", u"lLnN", u"rR", 3, 1},
        {u"n", u"n", u"eE", u"oO", 1, 1},  // "New Bern": only word starts count
    };
    for (const Case& c : cases) {
        // Narrows each UTF-16 unit to a char for the trace; the typed texts are plain ASCII, so
        // nothing is lost.
        SCOPED_TRACE(std::string(c.typed, c.typed + std::u16string_view(c.typed).size()));
        // Clears the text of the previous case, as type() appends to what is there.
        list.setSearchText(os::String());
        type(c.typed);
        EXPECT_EQ(u16(list.searchText()), c.text);
        EXPECT_EQ(u16(list.keyboardField()->edit()->text()), c.text) << "both fields show the text";
        EXPECT_EQ(u16(list.listField()->edit()->text()), c.text);
        // The lists name both cases of a letter, since the keyboard must treat "e" and "E" alike.
        for (const char16_t* p = c.allowed; *p; ++p)
            EXPECT_TRUE(list.keyboard()->isCharAllowed(*p)) << char(*p);
        for (const char16_t* p = c.refused; *p; ++p)
            EXPECT_FALSE(list.keyboard()->isCharAllowed(*p)) << char(*p);
        EXPECT_EQ(model_.count(), c.matches);
        // The mode is 0 for the empty text and 1 as soon as a letter has been typed.
        EXPECT_EQ(list.keyboard()->inputMode(), c.inputMode);
    }
}

TEST_F(ListWidgetTest, TheOnScreenKeysTypeAndDelete) {
    ListWidget& list = make(texts({u"Berlin", u"Bern", u"Bonn"}));
    type(u"Be");
    // The text keeps the capital as typed, while matching ignores case.
    EXPECT_EQ(u16(list.searchText()), u"Be");
    // Berlin and Bern remain; Bonn drops out at the "e".
    EXPECT_EQ(model_.count(), 2);
    EXPECT_EQ(list.keyboard()->inputMode(), 1);
    screenKey(kKeyBackspace);
    screenKey(kKeyBackspace);
    EXPECT_EQ(u16(list.searchText()), u"");
    EXPECT_EQ(model_.count(), 3);
    EXPECT_EQ(list.keyboard()->inputMode(), 0) << "an empty pattern";
    // A key the keyboard posts while the widget handles the event types
    // and posts the follow-up command with the widget.
    UIEvent event(UIEvent::kClick);
    event.target = &list;
    event.postCommand(new KeyDelegate(list.keyboard(), kKeyChar, os::String(u"b")));
    list.actOnCommands(event, 0);
    EXPECT_EQ(u16(list.searchText()), u"b");
    bool followUp = false;
    // Looks through all commands and not just the last, because the key command posted above is in
    // the same list.
    for (Command* command : event.commands)
        followUp |= command->id == ListWidget::kSearchChangedCommand &&
                    command->value == reinterpret_cast<std::intptr_t>(&list);
    EXPECT_TRUE(followUp);
}

// A count above 30 shows as ">30", and a truncated search puts ">" before a smaller count too: 5
// becomes ">5". While the model is searching the dots win over any number, as the case with 31
// busy items shows.
TEST_F(ListWidgetTest, TheCounterShowsThirtyAtMostAndDotsWhileBusy) {
    const struct Case {
        std::int32_t items;
        bool busy;
        bool truncated;
        const char16_t* text;
    } cases[] = {
        {31, false, false, u">30"}, {30, false, false, u"30"}, {0, false, false, u"0"},
        {5, false, true, u">5"},    {31, true, false, u"..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        // Deleting null in the first round does nothing; later it removes the previous widget
        // before its replacement is built on the same root and model.
        delete widget_;
        // Both flags are set before make(), because the counter is read straight after it with no
        // further update.
        model_.busy = c.busy;
        model_.truncated = c.truncated;
        make(numbered(c.items));
        EXPECT_EQ(counter(), c.text);
    }
}

// The widget shows the list page as soon as all matches fit on it, but leaves the page alone once
// the user has picked one. Typing a letter returns the decision to the widget.
TEST_F(ListWidgetTest, TheListPageOpensByItselfUntilTheUserChoosesAPage) {
    // The list page shows (300 - 36 - 18) / 20 = 12 rows.
    ListWidget& list = make(numbered(40));
    EXPECT_EQ(list.currentPage(), ListWidget::kKeyboardPage) << "40 matches do not fit";
    type(u"i");  // still 40
    EXPECT_EQ(list.currentPage(), ListWidget::kKeyboardPage);
    list.setSearchText(os::String(u"Item 1"));  // 1, 10..19: 11 fit
    EXPECT_EQ(model_.count(), 11);
    EXPECT_EQ(list.currentPage(), ListWidget::kListPage);
    EXPECT_FALSE(list.pageChosenByUser());

    toggle();  // the user goes back to the keyboard
    EXPECT_EQ(list.currentPage(), ListWidget::kKeyboardPage);
    EXPECT_TRUE(list.pageChosenByUser());
    // A new layout is a moment at which the widget could choose again; 11 matches would still fit,
    // so without the user's choice it would open the list.
    list.layout();
    EXPECT_EQ(list.currentPage(), ListWidget::kKeyboardPage) << "the user's choice holds";

    type(u"5");  // "Item 15": a typed letter hands the choice back
    EXPECT_FALSE(list.pageChosenByUser());
    EXPECT_EQ(list.currentPage(), ListWidget::kListPage);

    // Deleting sets the user's choice even with nothing to delete.
    list.setSearchText(os::String());
    // Two toggles lead back to the page they began from; ending on the keyboard page shows that
    // the empty search with its 40 matches had returned there.
    toggle();
    toggle();
    EXPECT_EQ(list.currentPage(), ListWidget::kKeyboardPage);
    screenKey(kKeyBackspace);
    EXPECT_TRUE(list.pageChosenByUser());
    EXPECT_EQ(u16(list.searchText()), u"");
}

// The distance counts in both directions, so -61 opens the list just as 61 does, while 59 does
// not. The values lie on either side of the threshold of 60.
TEST_F(ListWidgetTest, ADragOpensTheListOnlyBeyondThirtyScaledPixels) {
    // Scale 2: the threshold is 60 pixels.
    const struct Case {
        std::int32_t dy;
        std::int32_t page;
    } cases[] = {{0, ListWidget::kKeyboardPage},
                 {59, ListWidget::kKeyboardPage},
                 {61, ListWidget::kListPage},
                 {-61, ListWidget::kListPage}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dy);
        delete widget_;
        ListWidget& list = make(numbered(40));
        // 40 items do not fit on the list page, so each case starts from the keyboard page.
        ASSERT_EQ(list.currentPage(), ListWidget::kKeyboardPage);
        testing::send(list, UIEvent::kPress, {200, 150});
        // 120 is twice the threshold: 60 pixels to either side of the point of the press.
        EXPECT_EQ(list.dragRect().width(), 120);
        // No drag event is sent in between; the place of the release alone decides.
        testing::send(list, UIEvent::kRelease, {200, 150 + c.dy});
        EXPECT_EQ(list.currentPage(), c.page);
        // A list opened by a drag counts as the user's choice, so the widget does not close it by
        // itself.
        EXPECT_EQ(list.pageChosenByUser(), c.page == ListWidget::kListPage);
    }
}

TEST_F(ListWidgetTest, PreviewTapsActivateARowOrReportAnEmptyList) {
    ListWidget& list = make(numbered(40));
    MatchPreview* preview = list.preview();
    // Taps use the same coordinates as the preview's own position, so offsets are added to its top
    // left corner.
    const Point top = preview->position();
    // 25 pixels below the top with rows of 20 is row 1; the 5 spare pixels keep the tap away from
    // the row's edge.
    testing::Posted row1 = testing::tap(*preview, {top.x + 10, top.y + kRow + 5});
    ASSERT_EQ(row1.size(), 1u);
    EXPECT_EQ(row1[0].id, ListView::kActivateCommand);
    EXPECT_EQ(row1[0].value, 1);
    // The tap selects the row in the model as well as posting the activation.
    EXPECT_EQ(model_.selectedRow(), 1);

    // No item has a word starting with "zz", so the preview has no row to activate and posts its
    // own command for a tap on nothing.
    list.setSearchText(os::String(u"zz"));
    ASSERT_EQ(model_.count(), 0);
    testing::Posted empty = testing::tap(*preview, {top.x + 10, top.y + 5});
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].id, MatchPreview::kEmptyTapCommand);
}

// Letters from a hardware keyboard pass the same check as the on-screen keys: a refused one posts
// nothing, an accepted one posts one key command and changes the text. Code 8 deletes and code 2
// activates the selected row.
TEST_F(ListWidgetTest, HardwareKeysTypeDeleteAndActivate) {
    ListWidget& list = make(numbered(40));
    ASSERT_EQ(list.currentPage(), ListWidget::kKeyboardPage);
    EXPECT_EQ(typeChar(u'x').size(), 0u) << "a letter no item continues with";
    EXPECT_EQ(typeChar(u'1').size(), 0u) << "not a letter";
    EXPECT_EQ(typeChar(u'i').of<KeyDelegate>().size(), 1u);
    EXPECT_EQ(u16(list.searchText()), u"i");
    testing::Posted back = key(8);
    EXPECT_EQ(u16(list.searchText()), u"");
    EXPECT_EQ(back.of<KeyDelegate>().size(), 1u);
    testing::Posted confirm = key(2);
    ASSERT_EQ(confirm.size(), 1u);
    EXPECT_EQ(confirm[0].id, ListView::kActivateCommand);
    // Nothing was selected by the test, so the value is compared with whatever row the model holds
    // as selected.
    EXPECT_EQ(confirm[0].value, model_.selectedRow());
}

TEST_F(ListWidgetTest, BothPagesAreDrawn) {
    ListWidget& list = make(texts({u"Berlin", u"Bern", u"Bonn", u"Paris"}));
    type(u"b");
    for (const bool listPage : {false, true}) {
        // "b" leaves three matches, which fit on the list page, so the page to draw may not be the
        // one showing. The toggle is used only when they differ; a second one would turn the page
        // back.
        if (listPage != (list.currentPage() == ListWidget::kListPage)) toggle();
        graphics::Painter page(graphics::Argb32, 400, 300);
        // Starts from opaque black, so a widget that draws nothing leaves a colour that differs
        // from the one expected below.
        page.fillRect(graphics::Rect(0, 0, 400, 300), 0xFF000000u);
        graphics::PainterCanvas canvas(&page);
        // Rendering starts at the root, so the whole tree is drawn as on a screen.
        root_.render(canvas);
        EXPECT_FALSE(
            graphics::testing::saveForLooking(page, listPage ? "search_list_page" : "search_keyboard_page")
                .empty());
        // Starts at 0, which differs from the expected colour, so a read that stores nothing
        // cannot pass.
        graphics::Color field = 0;
        page.getPixel(field, 2, 2);
        EXPECT_EQ(field, 0xFF303848u) << "the search field's background at the top";
    }
}

// The preview draws its matches a row height apart, where its taps find
// them, as many as it shows; the first is not stretched over the rest.
TEST_F(ListWidgetTest, ThePreviewDrawsEachMatchInARowOfItsOwn) {
    ListWidget& list = make(numbered(40));
    ASSERT_EQ(list.currentPage(), ListWidget::kKeyboardPage);
    MatchPreview* preview = list.preview();
    // More than two rows are needed; with one alone, wrong spacing would not show.
    ASSERT_GT(preview->height(), 2 * kRow);
    graphics::Painter page(graphics::Argb32, 400, 300);
    graphics::PainterCanvas canvas(&page);
    // Drops rectangles recorded earlier, so the count below comes from this one paint call.
    model_.drawn.clear();
    preview->paint(canvas);
    // Rounds up, as a row cut off at the bottom is drawn too: a height of 50 gives (50 + 19) / 20
    // = 3 rows.
    const std::int32_t shown = (preview->height() + kRow - 1) / kRow;
    ASSERT_EQ(static_cast<std::int32_t>(model_.drawn.size()), shown);
    for (std::int32_t i = 0; i < shown; ++i) {
        const graphics::Rect& r = model_.drawn[static_cast<std::size_t>(i)];
        EXPECT_EQ(r.y0, preview->position().y + i * kRow) << i;
        EXPECT_EQ(r.height(), kRow) << i;
    }
}

// A tap on a field's text turns the page as its toggle does; both are the
// user's choice.
TEST_F(ListWidgetTest, TheFieldsTextTurnsThePageLikeItsToggle) {
    for (const bool onText : {false, true}) {
        SCOPED_TRACE(onText);
        delete widget_;
        ListWidget& list = make(numbered(40));
        ASSERT_EQ(list.currentPage(), ListWidget::kKeyboardPage);
        // The first tap opens the list and the second returns to the keyboard. The field is looked
        // up again each time because the showing page, and with it the field, has changed.
        for (const std::int32_t page : {ListWidget::kListPage, ListWidget::kKeyboardPage}) {
            SearchField* field =
                list.currentPage() == ListWidget::kListPage ? list.listField() : list.keyboardField();
            UIEvent event(UIEvent::kClick);
            event.target = &list;
            // The two commands differ in id and sender but must have the same effect.
            if (onText)
                event.postCommand(new Command(TextEdit::kClickedCommand, field->edit()));
            else
                event.postCommand(new Command(ClickableImage::kClickCommand, field->toggle()));
            list.actOnCommands(event, 0);
            EXPECT_EQ(list.currentPage(), page);
            EXPECT_TRUE(list.pageChosenByUser());
        }
    }
}

// The confirm key on the preview (its activation) opens the selected row;
// with nothing to open it leaves the event alone.
TEST_F(ListWidgetTest, ActivatingThePreviewOpensTheSelectedRow) {
    ListWidget& list = make(numbered(40));
    // Row 3 is set through the model, not by a tap, so the posted value has to come from the
    // model's selection.
    model_.setSelectedRow(3);
    UIEvent event(UIEvent::kActivate);
    event.target = list.preview();
    list.handleEvent(event);
    testing::Posted posted(event);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, ListView::kActivateCommand);
    EXPECT_EQ(posted[0].value, 3);

    list.setSearchText(os::String(u"zz"));
    ASSERT_EQ(model_.count(), 0);
    // Uses a fresh event, since the first still carries the activation it was given.
    UIEvent none(UIEvent::kActivate);
    none.target = list.preview();
    list.handleEvent(none);
    EXPECT_EQ(testing::Posted(none).size(), 0u);
}

// The keyboard holds the focus; the dialog's blink reaches both search
// fields through the widget.
TEST_F(ListWidgetTest, TheBlinkReachesBothSearchFields) {
    ListWidget& list = make(numbered(40));
    // Goes on, off and on again, so a field that only ever switches on, or ignores the phase,
    // fails.
    for (const std::uint8_t phase : {1, 0, 1}) {
        SCOPED_TRACE(phase);
        UIEvent blink(UIEvent::kBlink);
        // The event is aimed at the keyboard, so the fields can get it only if the widget passes
        // it on.
        blink.target = list.keyboard();
        blink.phase = phase;
        list.handleEvent(blink);
        EXPECT_EQ(list.keyboardField()->edit()->isActive(), phase == 1);
        EXPECT_EQ(list.listField()->edit()->isActive(), phase == 1);
    }
}

// An outside source over a list of texts: it filters at once, or, while
// deferred, only remembers the pattern until deliver() reports the results
// by themselves.
class Source final : public FilteredItemSource {
public:
    std::int32_t rowHeight() override { return kRow; }
    // Reports no rows while busy, so rows of the previous pattern are not offered in the meantime.
    std::int32_t count() override { return busy ? 0 : inner.count(); }
    bool isSearching() override { return busy; }
    // Names row 2 once there are more than two matches; the test uses this to see the list take
    // over the source's row.
    std::int32_t resultRow() override { return inner.count() > 2 ? 2 : 0; }
    void onResultsTaken() override { ++taken; }
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override {
        // The inner list draws its own current row, so the row this source was asked for is handed
        // over first.
        inner.setCurrent(currentRow());
        inner.drawContent(canvas, rect, measureOnly);
    }
    // Notes the pattern and the address of the letters at each call, so a test can tell how often
    // it was searched and where the letters were written.
    void filter(const os::SearchPattern& pattern, CharIndex& letters) override {
        searched.push_back(u16(pattern.toText()));
        lettersGiven.push_back(&letters);
        // Keeps a copy, because deliver() filters with it after this call has returned.
        pending = pattern;
        if (deferred) {
            busy = true;
            // With no results yet, no letter can be said to continue a match, so none is left over
            // from the previous pattern.
            letters.clear();
            return;
        }
        inner.filter(pattern, letters);
    }
    // Ends the search in the order the widget needs: busy goes off first, or the count would still
    // be 0 when the results are reported. A widget has to be attached, since its letters are
    // written through letterOutput().
    void deliver() {
        busy = false;
        inner.filter(pending, *letterOutput());
        reportResults();
    }

    StringListModel inner;
    os::SearchPattern pending;
    bool deferred = false;
    bool busy = false;
    std::int32_t taken = 0;
    std::vector<std::u16string> searched;
    std::vector<const CharIndex*> lettersGiven;
};

// The source writes into the widget's own letters, filters once at the
// start and then at every typed letter; the text and the counter stay on
// both fields; the source's current row is the list's, shown without a
// highlight.
TEST_F(ListWidgetTest, AFilteredListSearchesThroughItsSource) {
    Source source;
    source.inner.setItems(texts({u"Berlin", u"Bern", u"Bonn", u"Bremen", u"Paris"}));
    {
        // The inner block destroys the widget before the source, so the last check can see that
        // the source's output was cleared.
        FilteredListWidget list(&root_, &source, 0x409, false);
        list.setPosition({0, 0});
        list.setSize({400, 300});
        list.layout();
        EXPECT_EQ(source.letterOutput(), &list.letters());
        // Position, size and layout must not search again, so one entry with the empty pattern is
        // all there is.
        ASSERT_EQ(source.searched, std::vector<std::u16string>{u""}) << "filtered once when built";
        EXPECT_EQ(source.lettersGiven[0], &list.letters());
        EXPECT_TRUE(list.keyboard()->isCharAllowed(u'b'));
        EXPECT_FALSE(list.keyboard()->isCharAllowed(u'x'));
        EXPECT_FALSE(list.listView()->highlight());

        // No event is passed, so the key must work without one to post the follow-up command to.
        list.onKeyboardKey(kKeyChar, os::String(u"B"), nullptr);
        EXPECT_EQ(source.searched.back(), u"B");
        for (SearchField* field : {list.keyboardField(), list.listField()}) {
            EXPECT_EQ(u16(field->edit()->text()), u"B");
            // Berlin, Bern, Bonn and Bremen match "B"; they go on with "e", "o" or "r", which is
            // why "a" is refused below.
            EXPECT_EQ(u16(field->counter()->text()), u"4");
        }
        EXPECT_TRUE(list.keyboard()->isCharAllowed(u'e'));
        EXPECT_TRUE(list.keyboard()->isCharAllowed(u'r'));
        EXPECT_FALSE(list.keyboard()->isCharAllowed(u'a'));
        // Four matches are more than two, so resultRow() answers 2.
        EXPECT_EQ(source.selectedRow(), 2) << "the source's current row";

        // Results that come later: the keys and both counters follow them,
        // and the source hears that they were taken.
        source.deferred = true;
        // The text is now "Br". The source only remembers it, so both counters show dots and
        // nothing has been taken yet.
        list.onKeyboardKey(kKeyChar, os::String(u"r"), nullptr);
        for (SearchField* field : {list.keyboardField(), list.listField()})
            EXPECT_EQ(u16(field->counter()->text()), u"...");
        EXPECT_EQ(source.taken, 0);
        // Only Bremen is left, so the counters show 1 and "e" is the one letter that continues it.
        source.deliver();
        EXPECT_EQ(source.taken, 1);
        for (SearchField* field : {list.keyboardField(), list.listField()})
            EXPECT_EQ(u16(field->counter()->text()), u"1");
        EXPECT_TRUE(list.keyboard()->isCharAllowed(u'e'));
        EXPECT_FALSE(list.keyboard()->isCharAllowed(u'n'));
        EXPECT_EQ(list.keyboard()->inputMode(), 1);
    }
    EXPECT_EQ(source.letterOutput(), nullptr) << "the widget that went leaves no output behind";
}

// The smallest list screen that can be built: a caption and no list view.
class Screen final : public ListPageDlg {
public:
    Screen() : ListPageDlg({u"Towns", nullptr}) {}
    ListView* listView() override { return nullptr; }
};

TEST_F(ListWidgetTest, AListScreenIsAStandardDialog) {
    Screen screen;
    EXPECT_EQ(u16(screen.caption()), u"Towns");
    // The answer is already rejected before the dialog has been shown, so a screen that closes
    // without a choice counts as declined.
    EXPECT_EQ(screen.answer, StdDlg::kRejected);
}

}  // namespace
}  // namespace ui
