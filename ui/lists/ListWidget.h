// The search list: a search field with a match counter over an on-screen
// keyboard that enables only the letters that can still follow, a preview
// of the first matches, and a second page with the scrolling list of all
// matches.  The widget chooses the list page by itself when every match
// fits on it, until the user chooses a page; the next typed letter gives
// the choice back to the widget.
//
// The item model is the list view's adapter; the widget filters through it.
// The widget acts on the commands its own keyboard and search fields post,
// so a dialog need not forward them; the commands still reach the dialog.
// Application thread only.
#pragma once

#include <cstdint>

#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "ui/core/Widget.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/lists/CharIndex.h"
#include "ui/lists/SearchListModel.h"

namespace ui {

class ClickableImage;
class FilteredItemSource;
class GridLayout;
class ListAdapterBase;
class ListView;
class MultiLayoutKeyboard;
class StackedLayout;
class TextEdit;
class TextLabel;
class ListWidgetBase;

// Told when the keyboard page comes back and when the widget goes.
class ListWidgetListener {
public:
    virtual ~ListWidgetListener() = default;
    virtual void onListWidgetNotify(ListWidgetBase& widget) = 0;
    virtual void onListWidgetDelete(ListWidgetBase& widget) = 0;
};

// The search field of either page: the text, the match counter and the
// toggle to the other page.
class SearchField : public ImageWidget {
public:
    // onKeyboardPage: the toggle shows the way down to the list.
    SearchField(Widget* parent, bool onKeyboardPage);

    void layout() override;
    // The larger of the edit box's and the toggle's heights, with the frame's margins.
    std::int32_t naturalHeight();

    TextEdit* edit() const { return edit_; }
    TextLabel* counter() const { return counterLabel_; }
    ClickableImage* toggle() const { return toggle_; }

private:
    GridLayout* grid_;
    TextEdit* edit_;
    ImageWidget* counterBox_;
    TextLabel* counterLabel_;
    ClickableImage* toggle_;
};

// The first matches, under the keyboard page's search field.
class MatchPreview : public Widget {
public:
    // Posted by a tap below the last row of an empty list.
    static constexpr std::int32_t kEmptyTapCommand = 21;

    MatchPreview(Widget* parent, ListAdapterBase& model);

    void setSize(const Size& size) override;
    void onClick(UIEvent& event) override;
    // The confirm key on the preview opens the model's selected row.
    void onActivate(UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override;

    std::int32_t visibleRows() const { return visibleRows_; }
    void setDrawAll(bool drawAll) { drawAll_ = drawAll ? 1 : 0; }
    bool drawsAll() const { return drawAll_ != 0; }
    void setEmpty(bool empty) { empty_ = empty ? 1 : 0; }
    bool isEmpty() const { return empty_ != 0; }

private:
    ListAdapterBase& model_;
    std::uint8_t drawAll_ = 0;
    std::uint8_t empty_ = 0;
    std::int32_t visibleRows_ = 1;
};

// The list page: the rectangles drawn over a child are those of every
// child above it, hidden or not.
class ListPageContainer : public Widget {
public:
    explicit ListPageContainer(Widget* parent) : Widget(parent, kFillBoth) {}
    void collectCoveringRects(Widget* child, os::Vector<Rect>& list) override;
    void layout() override;
};

class ListWidgetBase : public Widget {
public:
    // The follow-up command a changed search posts, with the widget.
    static constexpr std::int32_t kSearchChangedCommand = 10;
    // More matches than this show as ">30".
    static constexpr std::int32_t kCounterLimit = 30;
    // The drag that opens the list page: farther than this times the skin's scale.
    static constexpr std::int32_t kDragThreshold = 30;
    static constexpr std::int32_t kKeyboardPage = 0;
    static constexpr std::int32_t kListPage = 1;

    explicit ListWidgetBase(Widget* parent, bool caseSensitive);
    ~ListWidgetBase() override;

    // --- Operations after the widget's ------------------------------------------
    virtual void clearSearch();
    virtual void showListPage(bool automatic);
    virtual void showKeyboardPage(bool automatic);
    // event (when given) gets the follow-up command.
    virtual void onSearchChanged(UIEvent* event);
    virtual void setCountText(const os::String& text);
    virtual CharIndex& filter() = 0;
    virtual void setLetters(CharIndex& letters, bool allKeys);
    virtual void preparePattern();

    void layout() override;
    void handleEvent(UIEvent& event) override;

    // The typed text, which the pattern is built from.
    const os::String& searchText() const { return text_; }
    // What a key of the own keyboard does: type 1 types its text, type 3
    // deletes the last character; event (when given) gets the follow-up
    // command.  False for the types the widget leaves alone.
    bool onKeyboardKey(std::int32_t keyType, const os::String& text, UIEvent* event);
    // Acts on the commands of event from index first on that the own
    // keyboard and search fields posted.
    void actOnCommands(UIEvent& event, std::uint32_t first);
    // Replaces the typed text and filters again.
    void setSearchText(const os::String& text, UIEvent* event = nullptr);
    const os::SearchPattern& pattern() const { return pattern_; }
    bool pageChosenByUser() const { return pageChosenByUser_ != 0; }
    std::int32_t currentPage() const;
    MultiLayoutKeyboard* keyboard() const { return keyboard_; }
    ListView* listView() const { return listView_; }
    ListAdapterBase* model() const { return model_; }
    SearchField* keyboardField() const { return keyboardField_; }
    SearchField* listField() const { return listField_; }
    MatchPreview* preview() const { return preview_; }
    const CharIndex& letters() const { return letters_; }
    const Rect& dragRect() const { return dragRect_; }
    void setListener(ListWidgetListener* listener) { listener_ = listener; }

protected:
    // The counter text and the automatic page, after a layout.
    void updateCounter();
    void rebuildPattern();
    void focusCurrentPage();

    ListWidgetListener* listener_ = nullptr;
    MultiLayoutKeyboard* keyboard_ = nullptr;
    ListView* listView_ = nullptr;
    ListAdapterBase* model_ = nullptr;
    std::uint8_t pageChosenByUser_ = 0;
    std::uint8_t caseSensitive_;
    os::SearchPattern pattern_;
    os::String text_;
    SearchField* keyboardField_ = nullptr;
    SearchField* listField_ = nullptr;
    MatchPreview* preview_ = nullptr;
    StackedLayout* pages_ = nullptr;
    Rect dragRect_{0, 0, 0, 0};
    std::uint8_t dragging_ = 0;
    CharIndex letters_;
};

class ListWidget : public ListWidgetBase {
public:
    // The widget does not own the model; keyboardOption set asks for the
    // capitals keyboard.
    ListWidget(Widget* parent, SearchListModel* model, std::uint16_t language, std::uint8_t keyboardOption,
               bool caseSensitive);

    CharIndex& filter() override;

    SearchListModel* searchModel() const { return searchModel_; }

private:
    SearchListModel* searchModel_;
};

// The search list over an outside item source: the source filters and
// writes the letters into the widget's CharIndex; when it reports results
// by itself the keys and the counter follow them.  The typed text stays on
// both pages' fields, and so does the counter.  The list shows no
// selection; the source's current row is kept in view.
class FilteredListWidget : public ListWidget, private FilteredItemSource::Listener {
public:
    // The widget does not own the source.
    FilteredListWidget(Widget* parent, FilteredItemSource* source, std::uint16_t language,
                       bool caseSensitive);
    ~FilteredListWidget() override;

    void onSearchChanged(UIEvent* event) override;
    void setCountText(const os::String& text) override;
    CharIndex& filter() override;

    FilteredItemSource* source() const { return source_; }

private:
    void onSourceResults(FilteredItemSource& source) override;

    FilteredItemSource* source_;
};

}  // namespace ui
