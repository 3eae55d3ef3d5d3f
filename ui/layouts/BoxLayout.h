// The containers that place their children in a row or a column (HBox,
// VBox), inside margins (PaddingBox) or one over the other with one shown
// (StackedLayout).  A container's setSize stores the size and runs layout;
// layout gives each child a rectangle and Widget::placeChild fits the child
// into it by the child's flags.  Boxes then size themselves to what they
// hold in the directions they do not fill.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "ui/core/Widget.h"

namespace ui {

class BoxLayout;

// One entry of a box during one layout.  A null widget is a stretchable gap.
struct BoxItem {
    Widget* widget = nullptr;
    std::uint8_t fixedWidth = 0;
    std::uint8_t fixedHeight = 0;
};

// The entries of a box measured along one direction, built for one layout.
// "Main" is the direction the box runs in, "cross" the other one.
class BoxLayoutItemList {
public:
    explicit BoxLayoutItemList(BoxLayout& box);
    BoxLayoutItemList(const BoxLayoutItemList&) = delete;
    BoxLayoutItemList& operator=(const BoxLayoutItemList&) = delete;

    // Adds the item's fixed extents to the totals.
    virtual void accumulate(const BoxItem& item) = 0;
    // Places the items from index on at position; returns the item count when
    // all are placed, else the index to go on from (0: start over).
    virtual std::uint32_t place(std::uint32_t index, std::int32_t position) = 0;
    // Where placing resumes for a stop at limit: the first item that is not
    // a leading fixed one, and its position.
    virtual void start(std::uint32_t limit, std::uint32_t& first, std::int32_t& position) = 0;
    // Stores the box's own extent in the directions it does not fill.
    virtual void finish() = 0;
    virtual ~BoxLayoutItemList();
    virtual std::uint32_t stretchableCount() const = 0;

    void build();
    // Places until every item kept the extent it was given.  A run whose
    // restarts keep alternating stops after a bounded number of passes and
    // keeps the last placement.
    void run();
    void markFixedWidth(std::uint32_t index, bool on);
    void markFixedHeight(std::uint32_t index, bool on);

    // The passes run allows for n items.
    static std::uint32_t maxPasses(std::uint32_t n) { return 2 * n + 2; }

    BoxLayout& box;
    os::Vector<BoxItem> items;
    std::uint32_t fixedWidthCount = 0;
    std::uint32_t fixedHeightCount = 0;
    // The box does not fill its height (width): it takes its children's.
    std::uint8_t autoHeight;
    std::uint8_t autoWidth;
    std::int32_t mainTotal = 0;
    std::int32_t crossMax = -1;
    // How many times the last run called place.
    std::uint32_t passes = 0;
};

// The two directions: the horizontal list runs along x, the vertical one
// along y with every x/y, width/height pair exchanged.
template <bool kHorizontal>
class AxisItemList final : public BoxLayoutItemList {
public:
    explicit AxisItemList(BoxLayout& box) : BoxLayoutItemList(box) {}
    void accumulate(const BoxItem& item) override;
    std::uint32_t place(std::uint32_t index, std::int32_t position) override;
    void start(std::uint32_t limit, std::uint32_t& first, std::int32_t& position) override;
    void finish() override;
    std::uint32_t stretchableCount() const override;
};

using HorizontalItems = AxisItemList<true>;
using VerticalItems = AxisItemList<false>;

class BoxLayout : public Widget {
public:
    BoxLayout(Widget* parent, std::int32_t spacing, std::int32_t layoutFlags, bool reversed);
    ~BoxLayout() override;

    // Appends an entry (null: a stretchable gap); a widget also becomes a
    // child.  collapse: the entry takes no room while its widget is hidden.
    // Nothing is laid out until the next layout.
    void addWidget(Widget* widget, std::uint8_t collapse);
    void arrange(BoxLayoutItemList& itemList);
    // A removed child leaves the entries too, so no layout meets it again.
    void onChildRemoved(Widget* child) override;

    bool reversed() const { return reversed_ != 0; }
    std::int32_t spacing() const { return spacing_; }
    std::uint32_t entryCount() const { return entries_.size(); }
    Widget* entryAt(std::uint32_t index) const { return entries_[index]; }
    std::uint8_t collapseAt(std::uint32_t index) const { return collapse_[index]; }

private:
    template <bool>
    friend class AxisItemList;
    friend class BoxLayoutItemList;

    std::uint8_t reversed_;
    std::int32_t spacing_;
    os::Vector<std::uint8_t> collapse_;
    os::Vector<Widget*> entries_;
};

// A row: children left to right (right to left when reversed).
class HBox : public BoxLayout {
public:
    HBox(Widget* parent, std::int32_t spacing, std::int32_t layoutFlags, bool reversed = false)
        : BoxLayout(parent, spacing, layoutFlags, reversed) {}
    void layout() override;
};

// A column: children top to bottom (bottom to top when reversed).
class VBox : public BoxLayout {
public:
    VBox(Widget* parent, std::int32_t spacing, std::int32_t layoutFlags, bool reversed = false)
        : BoxLayout(parent, spacing, layoutFlags, reversed) {}
    void layout() override;
};

// Margins around its first child; a child that refuses the size offered
// decides the box's size.  The box has no layout flags of its own: they are
// its child's, so a parent places the pair as it would the child.
class PaddingBox : public Widget {
public:
    // Equal margins; the margin area is the box's own (hit tests, rectangles).
    PaddingBox(Widget* parent, std::int32_t margin);
    // The others are pure containers: only the child counts.
    PaddingBox(Widget* parent, std::int32_t horizontal, std::int32_t vertical);
    PaddingBox(Widget* parent, std::int32_t horizontal, std::int32_t vertical, Widget* child);
    PaddingBox(Widget* parent, std::int32_t horizontal, std::int32_t top, std::int32_t bottom, Widget* child);
    static PaddingBox* PaddingBox_hv(Widget* parent, std::int32_t horizontal, std::int32_t vertical) {
        return new PaddingBox(parent, horizontal, vertical);
    }
    static PaddingBox* PaddingBoxWithChild(Widget* parent, std::int32_t horizontal, std::int32_t vertical,
                                           Widget* child) {
        return new PaddingBox(parent, horizontal, vertical, child);
    }
    static PaddingBox* PaddingBox_htb(Widget* parent, std::int32_t horizontal, std::int32_t top,
                                      std::int32_t bottom, Widget* child) {
        return new PaddingBox(parent, horizontal, top, bottom, child);
    }

    void setSize(const Size& size) override;
    // Fits the first child inside the margins; the box keeps its size.
    void layout() override;
    // Forwarded to the first child when there is one.
    void setFlags(std::int32_t flags) override;
    std::int32_t getFlags() const override;
    void onChildAdded(Widget* child) override;
    // Left = right = horizontal.  True when any margin changed.  Runs no
    // layout.
    bool setMargins(std::int32_t horizontal, std::int32_t top, std::int32_t bottom);

    std::int32_t left() const { return left_; }
    std::int32_t right() const { return right_; }
    std::int32_t top() const { return top_; }
    std::int32_t bottom() const { return bottom_; }

private:
    void fitChild(Widget* child, const Size& size);

    std::int32_t left_;
    std::int32_t right_;
    std::int32_t top_;
    std::int32_t bottom_;
};

// Children over one another filling the whole area, one shown at a time:
// the first one added, until setCurrent names another.
class StackedLayout : public Widget {
public:
    explicit StackedLayout(Widget* parent);
    // Hides the current child and shows the one at index; an index outside
    // the children shows none.
    void setCurrent(std::int32_t index);
    std::int32_t current() const { return current_; }
    void onChildAdded(Widget* child) override;
    void onChildRemoved(Widget* child) override;

private:
    std::int32_t current_ = -1;
    // The child current_ names, or null when it names none.
    Widget* shown_ = nullptr;
};

}  // namespace ui
