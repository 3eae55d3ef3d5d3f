/*
 * Runs an incremental search over a list model and shows the matches on two stacked pages. A
 * keystroke, an edit in a search field or a call to setSearchText() changes text_, from which the
 * pattern is rebuilt and the virtual filter() run. The letters that come back set the keyboard's
 * enabled keys, and a layout then updates the counter and may turn the page. Events pass through
 * handleEvent(), which lets the children post commands and then acts on those from its own
 * keyboard and fields. text_ is the master copy of the search, and pageChosenByUser_ decides
 * whether automatic page turns are obeyed.
 */
#include "ui/lists/ListWidget.h"

#include <algorithm>

#include "base/text/CharClass.h"
#include "base/text/Locale.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TextFields.h"
#include "ui/core/Frame.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/UIEvent.h"
#include "ui/keyboard/Keyboard.h"
#include "ui/keyboard/KeyboardLayout.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListView.h"
#include "ui/lists/SearchListModel.h"

namespace ui {

namespace img = graphics::img;

namespace {

// The skin font of the match counter.
constexpr std::int32_t kCounterFont = 2;
// The list page's search field when no skin tells better.
constexpr std::int32_t kListFieldHeight = 36;

// The keyboard page: the search field at the top, the keyboard at the
// bottom at the height it takes, the preview in between.
class KeyboardPage : public Widget {
public:
    explicit KeyboardPage(Widget* parent) : Widget(parent, kFillBoth) {}

    void layout() override {
        // The three pointers are filled in only after the children have been built, so a layout
        // that comes earlier has nothing to place.
        if (!field || !preview || !keyboard) return;
        const std::int32_t w = width();
        const std::int32_t fieldHeight = std::min(height(), field->naturalHeight());
        field->setPosition({x(), y()});
        field->setSize({w, fieldHeight});
        std::int32_t keyboardHeight = 0;
        if (!keyboard->isHidden()) {
            // The keyboard is offered all the room under the field, and its height is read back
            // afterwards because it may take less. With a page 400 high, a field of 40 and a
            // keyboard that settles at 200, the preview gets 160. A hidden keyboard counts as 0
            // and leaves the preview the full 360.
            keyboard->setSize({w, height() - fieldHeight});
            keyboardHeight = std::min(keyboard->height(), height() - fieldHeight);
            keyboard->setPosition({x(), y() + height() - keyboardHeight});
        }
        preview->setPosition({x(), y() + fieldHeight});
        preview->setSize({w, std::max(0, height() - fieldHeight - keyboardHeight)});
    }

    SearchField* field = nullptr;
    MatchPreview* preview = nullptr;
    Keyboard* keyboard = nullptr;
};

}  // namespace

// --- SearchField ---------------------------------------------------------------------------

SearchField::SearchField(Widget* parent, bool onKeyboardPage) : ImageWidget(parent, img::kNpSearchBg, 0, 0) {
    setFlags(kFillWidth);
    // Edit box, counter and toggle are created without a parent and handed to the grid, which
    // arranges them side by side; the label sits inside the counter's image.
    grid_ = new GridLayout(this, 0, 0, kFillBoth);
    edit_ = new TextEdit(nullptr, os::String(), TextEdit::kSizeLines, 1, false, kCounterFont, false,
                         &img::kNpSearchlistEditbox);
    edit_->setFlags(kFillWidth | kAlignTop);
    grid_->addWidget(edit_, 0, 0);
    counterBox_ = new ImageWidget(nullptr, img::kNpSearchlistCounter, 0, 0);
    counterLabel_ = new TextLabel(counterBox_, os::String(), 0, 0, kCounterFont, 0, true);
    grid_->addWidget(counterBox_, 1, 0);
    if (onKeyboardPage)
        toggle_ = new ClickableImage(nullptr, img::kSmKeyDown, &img::kSmKeyDownP);
    else
        toggle_ = new ClickableImage(nullptr, img::kSmKeyUp, &img::kSmKeyUpP);
    grid_->addWidget(toggle_, 2, 0);
}

void SearchField::layout() {
    ImageWidget::layout();
    // The counter's text takes the counter image's text colours.
    const graphics::Picture& counter = counterBox_->picture();
    counterLabel_->setColors(TextColors{counter.colours[0], counter.colours[1], counter.colours[2]});
}

// Works from the skin's pictures and not from laid-out children, so a page can ask before the
// field has a size. The key-up picture is measured on both pages, which gives both fields the same
// height. When neither picture has a height, the fixed fallback is returned without margins.
std::int32_t SearchField::naturalHeight() {
    const std::int32_t edit = loadPicture(img::kNpEditbox).naturalHeight;
    const std::int32_t key = loadPicture(img::kSmKeyUp).naturalHeight;
    const std::int32_t inner = std::max(edit, key);
    if (inner <= 0) return kListFieldHeight;
    return inner + Frame::verticalMargins(picture_, 0);
}

// --- MatchPreview --------------------------------------------------------------------------

MatchPreview::MatchPreview(Widget* parent, ListAdapterBase& model)
    : Widget(parent, kFillBoth), model_(model) {}

void MatchPreview::setSize(const Size& size) {
    Widget::setSize(size);
    // Rounding up gives the partial row: a height of 100 with rows of 30 makes (100 + 29) / 30 =
    // 4. The lower bound of 1 keeps a model without a row height from causing a division by zero.
    const std::int32_t row = std::max(1, model_.rowHeight());
    // A partly visible last row counts as a row.
    visibleRows_ = (size.height + row - 1) / row;
}

void MatchPreview::onClick(UIEvent& event) {
    const std::int32_t rowHeight = std::max(1, model_.rowHeight());
    const std::int32_t dy = event.y - y();
    // Integer division rounds toward zero, so a tap 5 pixels above the preview would land in row 0
    // without the separate test for a negative dy.
    const std::int32_t row = dy < 0 ? -1 : dy / rowHeight;
    const std::int32_t count = model_.count();
    // The tap is used up even when it hits no row. Below the last match nothing more happens; with
    // no matches at all the empty-tap command is posted.
    event.handled = 1;
    if (row < 0 || row >= count) {
        if (count == 0) event.postCommand(new Command(kEmptyTapCommand, this));
        return;
    }
    // The row is selected before the command is posted, so a handler finds the same row in the
    // model as in the command's value.
    model_.setSelectedRow(row);
    event.postCommand(new Command(ListView::kActivateCommand, static_cast<std::intptr_t>(row)));
}

// Without a valid selected row the event stays unhandled, unlike a tap, which is always marked
// handled.
void MatchPreview::onActivate(UIEvent& event) {
    const std::int32_t row = model_.selectedRow();
    if (row < 0 || row >= model_.count()) return;
    event.handled = 1;
    event.postCommand(new Command(ListView::kActivateCommand, static_cast<std::intptr_t>(row)));
}

void MatchPreview::paint(graphics::Canvas& canvas) {
    const std::int32_t count = model_.count();
    if (count == 0) return;
    // With drawAll_ set, as the widget's layout() does, the row limit is the full match count and
    // the loop's test against the bottom edge ends the painting. Rows of 30 in a preview 100 high
    // are drawn at offsets 0, 30, 60 and 90.
    const std::int32_t rows = drawAll_ ? count : std::min(count, visibleRows_);
    std::int32_t top = y();
    // One row height per row, as the taps count them: a row given the rest
    // of the preview would draw the first match as tall as the preview.
    const std::int32_t rowHeight = std::max(1, model_.rowHeight());
    model_.setCurrent(0);
    for (std::int32_t i = 0; i < rows && top < y() + height(); ++i) {
        // The row reports the height it used, which places the next one. A height of 0 or less
        // ends the loop, and both ways out still reach endIteration(), which pairs with
        // setCurrent().
        const std::int32_t h =
            model_.drawCurrentRow(canvas, graphics::Rect(x(), top, x() + width(), top + rowHeight), false);
        if (h <= 0 || !model_.moveNext()) break;
        top += h;
    }
    model_.endIteration();
}

// --- ListPageContainer ---------------------------------------------------------------------

void ListPageContainer::collectCoveringRects(Widget* child, os::Vector<Rect>& list) {
    // Every child above the given one, hidden or not.
    for (std::uint32_t i = childCount(); i-- > 0;) {
        Widget* above = childAt(i);
        if (above == child) break;
        list.pushBack(above->bounds());
    }
    // The parent is asked with this container as the child, so whatever lies over the whole page
    // is added as well.
    if (parent()) parent()->collectCoveringRects(this, list);
}

void ListPageContainer::layout() {
    // The search field over the list; the list starts half a field lower
    // so that its first row is not hidden under the field's shadow.
    if (childCount() < 2) return;
    // The children are taken by position: the field must be created before the list, as the
    // ListWidget constructor does.
    Widget* field = childAt(0);
    Widget* list = childAt(1);
    std::int32_t fieldHeight = kListFieldHeight;
    if (auto* search = dynamic_cast<SearchField*>(field))
        fieldHeight = std::min(height(), search->naturalHeight());
    field->setPosition({x(), y()});
    field->setSize({width(), fieldHeight});
    // A field of 36 puts the list at 36 + 18 = 54. On a page lower than that the list gets height
    // 0, not a negative one.
    const std::int32_t top = fieldHeight + fieldHeight / 2;
    list->setPosition({x(), y() + top});
    list->setSize({width(), std::max(0, height() - top)});
}

// --- ListWidgetBase ------------------------------------------------------------------------

ListWidgetBase::ListWidgetBase(Widget* parent, bool caseSensitive)
    : Widget(parent, kFillBoth), caseSensitive_(caseSensitive ? 1 : 0), pattern_(!caseSensitive) {}

ListWidgetBase::~ListWidgetBase() {
    // Derived parts are already destroyed at this point, so the listener may use the widget only
    // as a ListWidgetBase and must not expect overrides to run.
    if (listener_) listener_->onListWidgetDelete(*this);
}

std::int32_t ListWidgetBase::currentPage() const { return pages_ ? pages_->current() : kKeyboardPage; }

// Resets the state alone. The fields, the matches and the counter keep their contents until the
// next rebuildPattern() and onSearchChanged().
void ListWidgetBase::clearSearch() {
    pageChosenByUser_ = 0;
    text_ = os::String();
    pattern_.clearCells();
}

void ListWidgetBase::rebuildPattern() {
    pattern_.assign(text_);
    // A field that already shows the text is left alone, so the one being typed in is not
    // rewritten under the user.
    for (SearchField* field : {keyboardField_, listField_})
        if (field && field->edit()->text() != text_) field->edit()->setText(text_);
}

void ListWidgetBase::setSearchText(const os::String& text, UIEvent* event) {
    text_ = text;
    rebuildPattern();
    onSearchChanged(event);
}

// The old error steps are cleared first because this runs repeatedly, and they would otherwise
// pile up with each filtering.
void ListWidgetBase::preparePattern() {
    pattern_.caseSensitive = caseSensitive_ != 0;
    pattern_.maxTextLength = -1;
    pattern_.clearErrorSteps();
    pattern_.addErrorStep(2, 1);
    pattern_.addErrorStep(5, 2);
}

void ListWidgetBase::onSearchChanged(UIEvent* event) {
    if (event) event->postCommand(new Command(kSearchChangedCommand, this));
    // The order matters: filter() changes the matches, setLetters() passes the letters on to the
    // keys, and layout() comes last because its updateCounter() reads the new count.
    CharIndex& letters = filter();
    setLetters(letters, false);
    layout();
}

void ListWidgetBase::setLetters(CharIndex& letters, bool allKeys) {
    letters.sortUnique();
    // filter() usually returns letters_ itself; comparing the buffers avoids copying the index
    // onto itself.
    if (letters_.nextLetters.data() != letters.nextLetters.data()) letters_ = letters;
    if (!keyboard_) return;
    if (allKeys) {
        keyboard_->setAllowedChars(nullptr);
    } else {
        // Without case sensitivity both forms of a letter are enabled: 'a' adds "aA" and 'A' adds
        // "Aa". A case-sensitive search enables exactly the letters the filter returned.
        os::String keys;
        for (char16_t c : letters.nextLetters) {
            keys.appendChar(c);
            if (caseSensitive_) continue;
            const auto upper = static_cast<char16_t>(os::Locale::toUpper(c));
            if (upper != c)
                keys.appendChar(upper);
            else
                keys.appendChar(static_cast<char16_t>(os::Locale::toLower(c)));
        }
        keyboard_->setAllowedChars(&keys);
    }
    keyboard_->setInputMode(text_.isEmpty() ? 0 : 1);
}

void ListWidgetBase::setCountText(const os::String& text) {
    if (keyboardField_) keyboardField_->counter()->setText(text);
}

void ListWidgetBase::layout() {
    if (preview_) preview_->setDrawAll(true);
    // The first pass gives the list view the height that updateCounter() compares with the match
    // count. The second places everything again, since the counter text and the page may have
    // changed in between.
    Widget::layout();
    updateCounter();
    Widget::layout();
}

// A running search shows "...", whatever the count. Otherwise 31 matches show as ">30", 12 as
// "12", and 12 from a truncated result as ">12", because more may exist.
void ListWidgetBase::updateCounter() {
    if (!model_) return;
    const std::int32_t count = model_->count();
    auto* searchModel = dynamic_cast<SearchListModel*>(model_);
    const bool truncated = searchModel && searchModel->isTruncated();
    os::String text;
    if (model_->isSearching())
        text = os::String(u"...");
    else if (count > kCounterLimit)
        text = os::String::format(u">%d", kCounterLimit);
    else if (truncated)
        text = os::String::format(u">%d", count);
    else
        text = os::String::format(u"%d", count);
    setCountText(text);

    // The count is not final while the search runs, so the preview is not marked empty and the
    // keyboard page is asked for.
    if (model_->isSearching()) {
        if (preview_) preview_->setEmpty(false);
        showKeyboardPage(true);
        return;
    }
    if (preview_) preview_->setEmpty(count == 0);
    // With no matches the current page stays, so a mistyped letter does not turn it.
    if (count == 0) return;
    const std::int32_t rowHeight = std::max(1, model_->rowHeight());
    // Only whole rows count here, unlike in the preview: a list 200 high with rows of 30 holds 6.
    // Six complete matches open the list page, while seven, or a truncated six, ask for the
    // keyboard page. Without a list view nothing fits.
    const std::int32_t visible = listView_ ? listView_->height() / rowHeight : 0;
    if (!truncated && count <= visible)
        showListPage(true);
    else
        showKeyboardPage(true);
}

// The edit box takes the focus on the keyboard page when the keyboard is hidden or has no layout
// to receive it.
void ListWidgetBase::focusCurrentPage() {
    if (currentPage() == kListPage) {
        if (listView_) setFocus(listView_);
    } else if (keyboard_ && !keyboard_->isHidden() && keyboard_->currentLayout()) {
        setFocus(keyboard_);
    } else if (keyboardField_) {
        setFocus(keyboardField_->edit());
    }
}

void ListWidgetBase::showListPage(bool automatic) {
    if (automatic && pageChosenByUser_) return;
    if (!automatic) pageChosenByUser_ = 1;
    if (pages_ && pages_->current() == kKeyboardPage) {
        pages_->setCurrent(kListPage);
        // Only the page stack is laid out. This widget's own layout() would run updateCounter(),
        // which calls back into the page functions.
        pages_->layout();
        markDirty();
    }
    focusCurrentPage();
    if (keyboard_) keyboard_->setPressedKey(-1);
}

void ListWidgetBase::showKeyboardPage(bool automatic) {
    if (automatic && pageChosenByUser_) return;
    if (!automatic) pageChosenByUser_ = 1;
    if (pages_ && pages_->current() == kListPage) {
        // The selection returns to the first match before ensureVisible(), so the list view works
        // from the new row. This and the listener call happen only on a real turn from the list
        // page, not when the keyboard page is already showing.
        if (model_) model_->setSelectedRow(0);
        if (listView_) listView_->ensureVisible();
        pages_->setCurrent(kKeyboardPage);
        pages_->layout();
        markDirty();
        focusCurrentPage();
        if (listener_) listener_->onListWidgetNotify(*this);
        return;
    }
    focusCurrentPage();
}

// The page flag is set before onSearchChanged(), because the layout in there already decides on
// the page. A typed character clears it and allows an automatic turn; a backspace sets it and
// keeps the page. Backspace on empty text still returns true but does not filter again.
bool ListWidgetBase::onKeyboardKey(std::int32_t keyType, const os::String& text, UIEvent* event) {
    if (keyType == kKeyChar) {
        pageChosenByUser_ = 0;
        text_.append(text);
        rebuildPattern();
        onSearchChanged(event);
        return true;
    }
    if (keyType == kKeyBackspace) {
        // Even with nothing to delete the user has taken the page in hand.
        pageChosenByUser_ = 1;
        // The pattern holds one cell per typed character, so its last cell
        // is the last character typed: that is what goes.
        if (!text_.isEmpty()) {
            text_ = text_.substr(0, text_.length() - 1);
            rebuildPattern();
            onSearchChanged(event);
        }
        return true;
    }
    return false;
}

void ListWidgetBase::actOnCommands(UIEvent& event, std::uint32_t first) {
    // The handlers below post commands of their own; only those found
    // before them are looked at.
    const std::uint32_t end = event.commands.size();
    // Commands are fetched by index, since handlers may make the list grow during the loop. They
    // are left in the event for the dialog.
    for (std::uint32_t i = first; i < end; ++i) {
        Command* command = event.commands[i];
        const auto sender = command->value;
        // The id tells that the command is a KeyDelegate, which the cast below relies on; the
        // sender tells that it comes from this widget's keyboard and not another.
        if (command->id == KeyDelegate::kId && keyboard_ &&
            sender == reinterpret_cast<std::intptr_t>(keyboard_)) {
            const auto* key = static_cast<const KeyDelegate*>(command);
            onKeyboardKey(key->type, key->text, &event);
            continue;
        }
        for (SearchField* field : {keyboardField_, listField_}) {
            if (!field) continue;
            // The toggle, or a tap on the field's text, turns the page.
            const bool toggled = (command->id == ClickableImage::kClickCommand &&
                                  sender == reinterpret_cast<std::intptr_t>(field->toggle())) ||
                                 (command->id == TextEdit::kClickedCommand &&
                                  sender == reinterpret_cast<std::intptr_t>(field->edit()));
            if (toggled) {
                if (currentPage() == kListPage)
                    showKeyboardPage(false);
                else
                    showListPage(false);
                field->layout();
            } else if (command->id == TextEdit::kChangedCommand &&
                       sender == reinterpret_cast<std::intptr_t>(field->edit()) &&
                       field->edit()->text() != text_) {
                // Reached only when the field differs from text_, so a change command for text
                // already taken over does not start another search.
                text_ = field->edit()->text();
                rebuildPattern();
                onSearchChanged(&event);
            }
        }
    }
}

void ListWidgetBase::handleEvent(UIEvent& event) {
    if (filterEvent(event)) return;
    const bool keyboardShown = keyboard_ && currentPage() == kKeyboardPage && !keyboard_->isHidden();
    // Remembers where this event's new commands begin, so that those already waiting in it are not
    // acted on again.
    const std::uint32_t first = event.commands.size();
    if (event.type == UIEvent::kKey) {
        // The code is in the upper byte: a key value of 0x0800 gives 8.
        const std::uint16_t code = static_cast<std::uint16_t>(event.key >> 8);
        // With empty text the key goes on to the children, so it does not fix the page as the
        // on-screen backspace does.
        if (keyboardShown && code == 8 && !text_.isEmpty()) {
            event.postCommand(new KeyDelegate(keyboard_, kKeyBackspace, os::String()));
            event.handled = 1;
            actOnCommands(event, first);
            return;
        }
        // Works on either page. If no row is selected, a row of -1 becomes 0 and the first match
        // is opened.
        if (code == ListView::kKeyActivate && model_ && model_->count() > 0) {
            event.postCommand(new Command(ListView::kActivateCommand,
                                          static_cast<std::intptr_t>(std::max(0, model_->selectedRow()))));
            event.handled = 1;
            return;
        }
    } else if (event.type == UIEvent::kChar && keyboardShown && os::isLetter(event.key) &&
               keyboard_->isCharAllowed(static_cast<char16_t>(event.key))) {
        // A hardware letter acts as its on-screen key, which is disabled when
        // no item continues with it: such a letter cannot be typed either way.
        event.postCommand(
            new KeyDelegate(keyboard_, kKeyChar, os::String::fromChar(static_cast<char16_t>(event.key))));
        event.handled = 1;
        actOnCommands(event, first);
        return;
    } else if (event.type == UIEvent::kPress && event.hasPosition) {
        // At a scale of 2 the reach is 60, so a press at (100, 200) gives the rectangle from (40,
        // 140) to (160, 260). A release inside it is an ordinary tap; one outside it, in any
        // direction, is a drag.
        const std::int32_t reach = kDragThreshold * std::max(1, skinLogPixel());
        dragRect_ = Rect(event.x - reach, event.y - reach, event.x + reach, event.y + reach);
        dragging_ = 1;
    } else if (event.type == UIEvent::kRelease && event.hasPosition && dragging_) {
        dragging_ = 0;
        if (!dragRect_.contains(event.position())) {
            // The children see the release first, so that the one pressed can finish before the
            // page turns. The drag counts as the user's choice of page.
            Widget::handleEvent(event);
            showListPage(false);
            actOnCommands(event, first);
            return;
        }
    } else if (event.type == UIEvent::kBlink) {
        // The keyboard or the list holds the focus: the dialog's caret
        // blink reaches the search fields only through here.
        for (SearchField* field : {keyboardField_, listField_}) {
            if (!field) continue;
            field->edit()->setActive(event.phase != 0);
            field->edit()->markDirty();
        }
    }
    Widget::handleEvent(event);
    actOnCommands(event, first);
}

// --- ListWidget ----------------------------------------------------------------------------

ListWidget::ListWidget(Widget* parent, SearchListModel* model, std::uint16_t language,
                       std::uint8_t keyboardOption, bool caseSensitive)
    : ListWidgetBase(parent, caseSensitive), searchModel_(model) {
    model_ = model;
    pages_ = new StackedLayout(this);

    // The keyboard page must be created first and the list page second, since kKeyboardPage and
    // kListPage are their positions in the stack.
    auto* keyboardPage = new KeyboardPage(pages_);
    keyboardField_ = new SearchField(keyboardPage, true);
    preview_ = new MatchPreview(keyboardPage, *model);
    keyboard_ = keyboardOption ? Keyboard::createCapitals(keyboardPage, language, false)
                               : Keyboard::createAlphabetic(keyboardPage, language);
    keyboardPage->field = keyboardField_;
    keyboardPage->preview = preview_;
    keyboardPage->keyboard = keyboard_;

    auto* listPage = new ListPageContainer(pages_);
    listField_ = new SearchField(listPage, false);
    listView_ = new ListView(listPage, model, true, false);

    preparePattern();
    setFocus(keyboardField_->edit());
}

CharIndex& ListWidget::filter() {
    // The model writes into letters_, and the same object is returned. The rows have changed by
    // then, so the list view is asked to bring its row back into sight.
    if (searchModel_) searchModel_->filter(pattern_, letters_);
    if (listView_) listView_->ensureVisible();
    return letters_;
}

// --- FilteredListWidget --------------------------------------------------------------------

FilteredListWidget::FilteredListWidget(Widget* parent, FilteredItemSource* source, std::uint16_t language,
                                       bool caseSensitive)
    : ListWidget(parent, source, language, 0, caseSensitive), source_(source) {
    // The source gets its outputs before the first filtering, so results it reports later by
    // itself also land in letters_. The counter and the page wait for the first layout.
    source_->setLetterOutput(&letters_);
    source_->setResultsListener(this);
    setLetters(filter(), false);
    listView_->setHighlight(false);
}

FilteredListWidget::~FilteredListWidget() {
    // The source is not owned and can outlive the widget, so both pointers into the widget are
    // withdrawn. The source must still exist at this point.
    source_->setResultsListener(nullptr);
    source_->setLetterOutput(nullptr);
}

void FilteredListWidget::onSearchChanged(UIEvent* event) {
    ListWidgetBase::onSearchChanged(event);
    // The source may have taken the pattern apart; the fields show what it searched for.
    preparePattern();
    // Only the fields are rewritten; text_ keeps what was typed, and the next character is
    // appended to that.
    const os::String text = pattern_.toText();
    for (SearchField* field : {keyboardField_, listField_})
        if (field->edit()->text() != text) field->edit()->setText(text);
}

void FilteredListWidget::setCountText(const os::String& text) {
    for (SearchField* field : {keyboardField_, listField_}) field->counter()->setText(text);
}

CharIndex& FilteredListWidget::filter() {
    // The settings are restored before each filtering because the source may have changed the
    // pattern in the previous one. The result row is then selected before ensureVisible(), which
    // keeps it in view.
    preparePattern();
    source_->filter(pattern_, letters_);
    source_->setSelectedRow(source_->resultRow());
    listView_->ensureVisible();
    return letters_;
}

// The source has already written letters_, so setLetters() sorts them in place and updates the
// keys before onResultsTaken() tells the source they have been used. updateCounter() can also turn
// the page here, unless the user has chosen one.
void FilteredListWidget::onSourceResults(FilteredItemSource& source) {
    setLetters(letters_, false);
    source.onResultsTaken();
    updateCounter();
    markDirty();
}

}  // namespace ui
