// The scrolling list of an adapter's rows.  Rows have their own heights,
// known only after measuring, and adapters may append rows on demand, so the
// view never measures the whole list: it keeps the heights of about one
// screen of rows above its top row and of the rows it shows, and scrolls in a
// virtual coordinate in which every row counts as the adapter's standard
// rowHeight.  The scroll bar is therefore proportional to rows, and the cost
// of a scroll step does not depend on the number of rows.
//
// Pointer and key events become row selection and commands for the dialog.
// SimpleListView is the variant for tree and check lists.
//
// The view does not own the adapter or the row listener: the owner deletes
// the view first.  Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/Vector.h"
#include "ui/lists/ListViewListener.h"
#include "ui/lists/ScrollView.h"

namespace graphics {
class TextLayoutBase;
}

namespace ui {

class ListAdapterBase;
class ArrayListAdapter;
class EventHook;

class ListView : public ScrollView, public ListModelListener {
public:
    // Commands: the selection or pressed state changed (value: the view); a row
    // got an event of type 9 (value: the view); a row was activated and a row's
    // right-hand action was chosen (value: the row).
    static constexpr std::int32_t kChangedCommand = 3;
    static constexpr std::int32_t kRowEventCommand = 12;
    static constexpr std::int32_t kActivateCommand = 19;
    static constexpr std::int32_t kRowActionCommand = 22;
    // Key codes (the high byte of the key word).
    static constexpr std::uint16_t kKeyActivate = 2;
    static constexpr std::uint16_t kKeyLeft = 0x25;
    static constexpr std::uint16_t kKeyRight = 0x27;
    // The skin font and colour of the empty text, and its side inset in size units.
    static constexpr std::int32_t kEmptyFont = 4;
    static constexpr std::int32_t kEmptyColour = 2;
    static constexpr std::int32_t kEmptyInsetUnits = 5;

    // Becomes the adapter's listener.
    ListView(Widget* parent, ListAdapterBase* adapter, bool paintBackground, bool ignoreArrowKeys);
    ~ListView() override;

    void onModelChanged(std::int32_t id, std::intptr_t parameter) override;

    // --- Widget -----------------------------------------------------------------
    void layout() override;
    // Moves after a press that the adapter's event hook took go to the hook.
    void handleEvent(UIEvent& event) override;
    bool canFocus(Widget* candidate) override;
    void onClick(UIEvent& event) override;
    void onKey(UIEvent& event) override;
    void onPress(UIEvent& event) override;
    void onRelease(UIEvent& event) override;
    void onBlink(UIEvent& event) override;
    void onType9(UIEvent& event) override;
    void onFocusOut(UIEvent& event) override;
    void onFocusIn(UIEvent& event) override;
    void onActivate(UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override;

    // --- ScrollView -------------------------------------------------------------
    // In the virtual coordinate: position / rowHeight is the top row.
    void scrollTo(std::int32_t position) override;
    std::int32_t scrollPosition() override;
    // In real pixels, walking the measured heights.
    void scrollBy(std::int32_t delta) override;
    std::int32_t contentHeight() override;
    std::int32_t viewportHeight() override;
    std::int32_t overscroll() override;

    // --- Operations after the scroll view's -----------------------------------
    // The row under point, or -1; offsetInRow (when not null) gets the point's
    // distance from the row's top.
    virtual std::int32_t rowAt(const Point& point, std::int32_t* offsetInRow);
    virtual void updateRowWidth();
    // The rows drawn last.
    virtual Rect rowsTop();
    // Draws the adapter's current row at rect's top; its height.
    virtual std::int32_t drawRow(graphics::Canvas& canvas, const Rect& rect);

    void scrollToRow(std::int32_t row);
    // Scrolls the adapter's selected row into sight.
    void ensureVisible();
    void setHighlight(bool highlight) { highlight_ = highlight ? 1 : 0; }
    // Not owned; null for none.
    void setRowListener(ListViewListener* listener) { rowListener_ = listener; }
    ListViewListener* rowListener() const { return rowListener_; }
    void setFocusable(bool focusable) { focusable_ = focusable ? 1 : 0; }

    // The area below a list: with withImage an image widget of the separator,
    // with separator a background box of it (inside the image widget when both).
    // The outermost widget created; null when neither is asked for.
    static Widget* createFooter(Widget* parent, bool separator, bool withImage);

    ListAdapterBase* adapter() const { return adapter_; }
    std::int32_t rowWidth() const { return rowWidth_; }
    std::int32_t topRow() const { return topRow_; }
    // Pixels of the top row above the viewport; negative below its top at row 0.
    std::int32_t topOffset() const { return topOffset_; }
    float fraction() const { return fraction_; }
    std::int32_t pressedRow() const { return pressedRow_; }
    bool highlight() const { return highlight_ != 0; }
    // Whether the adapter's last answer to loadMore was that it appended rows.
    bool canLoadMore() const { return moreRows_ != 0; }
    // The heights measured at the last layout: rows above the top (nearest
    // first) and rows from the top down.
    const os::Vector<std::int32_t>& heightsAbove() const { return above_; }
    const os::Vector<std::int32_t>& heightsBelow() const { return below_; }

protected:
    // Measures, caches and stores the virtual sizes; see the class comment.
    void layoutRows();
    // The adapter's standard row height, at least 1.
    std::int32_t standardRow();
    std::int32_t rowCount();
    // The height of a row at the current row width; rows beyond the end count
    // as standard rows.
    std::int32_t measure(std::int32_t row);
    // A row's height from the caches of the last layout, else the standard height.
    std::int32_t cachedHeight(std::int32_t row);
    // Asks the adapter for more rows and remembers its answer.
    bool loadMore();
    // The adapter's event hook, when the adapter is a ListAdapter that has one.
    EventHook* rowEventHook() const;
    // Offers a press on the row to the event hook first; true when the hook
    // took it (the event is then handled and the row is not pressed).
    bool pressTakenByHook(std::int32_t row, UIEvent& event);
    void resetRows();
    void setTop(std::int32_t row);
    // Selects row (no command); true when the selection changed.
    bool select(std::int32_t row);
    void drawEmptyText(graphics::Canvas& canvas);

    ListAdapterBase* adapter_;
    std::int32_t rowWidth_ = 0;
    std::int32_t topRow_ = 0;
    os::Vector<std::int32_t> above_;
    os::Vector<std::int32_t> below_;
    std::int32_t topOffset_ = 0;
    float fraction_ = 0.0f;
    std::int32_t virtualPosition_ = 0;
    std::int32_t virtualContent_ = 0;
    std::int32_t virtualViewport_ = 0;
    std::int32_t pressedRow_ = -1;
    // The row whose press the adapter's event hook took; its moves and its
    // release go to the hook as well.  -1 otherwise.
    std::int32_t hookRow_ = -1;
    std::uint8_t focusable_ = 1;
    Rect rowsRect_;
    std::uint8_t highlight_ = 1;
    ListViewListener* rowListener_ = nullptr;
    std::uint8_t moreRows_ = 0;
    std::uint8_t relayout_ = 0;
    // Lays out the empty text; tests put one with known metrics in.
    std::unique_ptr<graphics::TextLayoutBase> textLayout_;
};

// A list of expandable, checkable rows: presses pick the part of the row
// (check, body, right-hand part) and the keys move among those parts.
class SimpleListView : public ListView {
public:
    static constexpr std::uint16_t kKeyEnter = 0x0D;

    SimpleListView(Widget* parent, ArrayListAdapter* adapter);

    void onClick(UIEvent& event) override;
    void onKey(UIEvent& event) override;
    void onPress(UIEvent& event) override;
    void onRelease(UIEvent& event) override;

    ArrayListAdapter* arrayAdapter() const { return array_; }

private:
    // Whether the row has the part of that zone.
    bool hasZone(std::int32_t row, std::int32_t zone);
    void actOn(std::int32_t row, std::int32_t zone, UIEvent& event);

    ArrayListAdapter* array_;
};

}  // namespace ui
