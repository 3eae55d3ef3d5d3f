/*
 * Places child widgets in a row or column, pads a single child with margins, and shows one child
 * of a stack at a time. A box's layout() makes a short-lived item list; arrange() has build()
 * snapshot the entries and total their sizes, then run() places them. Because a widget may come
 * out with a size other than the one offered, place() stops at the mismatch, corrects the totals
 * and lets run() start another pass. finish() then writes the resulting extent back to the box.
 * AxisItemList holds the algorithm once for both directions, with "main" along the row or column
 * and "cross" across it.
 */
#include "ui/layouts/BoxLayout.h"

namespace ui {

// --- Item lists ------------------------------------------------------------------

BoxLayoutItemList::BoxLayoutItemList(BoxLayout& b)
    : box(b),
      autoHeight((b.getFlags() & Widget::kFillHeight) ? 0 : 1),
      autoWidth((b.getFlags() & Widget::kFillWidth) ? 0 : 1) {}

BoxLayoutItemList::~BoxLayoutItemList() = default;

// Needed before run(), which relies on these totals. Items are stored in placing order, so a
// reversed box lists its last entry first and the later steps can walk forward in either case.
void BoxLayoutItemList::build() {
    mainTotal = 0;
    fixedWidthCount = 0;
    fixedHeightCount = 0;
    crossMax = -1;
    items.resize(0);
    const std::uint32_t n = box.entries_.size();
    items.reserve(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t i = box.reversed_ ? n - 1 - k : k;
        Widget* widget = box.entries_[i];
        // A hidden widget is dropped, along with its spacing, only when its collapse value is 1;
        // otherwise it keeps its place. A null entry is a gap and stays in the list.
        if (widget && widget->isHidden() && box.collapse_[i] == 1) continue;
        BoxItem item;
        item.widget = widget;
        if (widget) {
            item.fixedWidth = (widget->getFlags() & Widget::kFillWidth) ? 0 : 1;
            item.fixedHeight = (widget->getFlags() & Widget::kFillHeight) ? 0 : 1;
        }
        if (!items.pushBack(item)) continue;
        fixedWidthCount += item.fixedWidth;
        fixedHeightCount += item.fixedHeight;
        if (widget) accumulate(item);
    }
    if (items.size() > 1) {
        // Spacing goes between neighbours only, gaps included: three items with spacing 10 add 20.
        mainTotal += static_cast<std::int32_t>(items.size() - 1) * box.spacing_;
    }
}

// The result of place() is the index at which a pass stopped, or the item count when all fitted.
// The pass limit ends the loop even if widgets keep answering with new sizes; the last positions
// then stand and finish() still runs.
void BoxLayoutItemList::run() {
    const std::uint32_t count = items.size();
    const std::uint32_t limitOfPasses = maxPasses(count);
    std::uint32_t limit = 0;
    passes = 0;
    do {
        std::uint32_t first = 0;
        std::int32_t position = 0;
        start(limit, first, position);
        limit = place(first, position);
        ++passes;
    } while (limit < count && passes < limitOfPasses);
    finish();
}

// The count moves only when the flag really changes. Counting an item twice would make the
// unsigned subtraction in stretchableCount() wrap.
void BoxLayoutItemList::markFixedWidth(std::uint32_t index, bool on) {
    BoxItem& item = items[index];
    const std::uint8_t value = on ? 1 : 0;
    if (item.fixedWidth == value) return;
    item.fixedWidth = value;
    if (on) {
        ++fixedWidthCount;
    } else {
        --fixedWidthCount;
    }
}

void BoxLayoutItemList::markFixedHeight(std::uint32_t index, bool on) {
    BoxItem& item = items[index];
    const std::uint8_t value = on ? 1 : 0;
    if (item.fixedHeight == value) return;
    item.fixedHeight = value;
    if (on) {
        ++fixedHeightCount;
    } else {
        --fixedHeightCount;
    }
}

namespace {

// One direction's view of a widget and an item.
template <bool kHorizontal>
struct Axis {
    static std::int32_t mainPos(const Widget& w) { return kHorizontal ? w.x() : w.y(); }
    static std::int32_t mainSize(const Widget& w) { return kHorizontal ? w.width() : w.height(); }
    static std::int32_t crossSize(const Widget& w) { return kHorizontal ? w.height() : w.width(); }
    static std::uint8_t fixedMain(const BoxItem& item) {
        return kHorizontal ? item.fixedWidth : item.fixedHeight;
    }
    static std::uint8_t fixedCross(const BoxItem& item) {
        return kHorizontal ? item.fixedHeight : item.fixedWidth;
    }
};

}  // namespace

// Gaps are included as long as their items are not marked fixed. Code that dereferences widgets
// after finding a zero here, or after finding an item fixed, depends on that.
template <bool kHorizontal>
std::uint32_t AxisItemList<kHorizontal>::stretchableCount() const {
    return items.size() - (kHorizontal ? fixedWidthCount : fixedHeightCount);
}

// Called by build() for real widgets only, so the pointer is not null. Cross sizes count only if
// the box takes its cross size from its items: fixed heights 20 and 32 in such a row give crossMax
// 32, while -1 means that none was measured.
template <bool kHorizontal>
void AxisItemList<kHorizontal>::accumulate(const BoxItem& item) {
    using A = Axis<kHorizontal>;
    const std::uint8_t autoCross = kHorizontal ? autoHeight : autoWidth;
    if (A::fixedMain(item) && A::mainSize(*item.widget) > 0) mainTotal += A::mainSize(*item.widget);
    if (A::fixedCross(item) && autoCross) {
        const std::int32_t cross = A::crossSize(*item.widget);
        if (cross > crossMax) crossMax = cross;
    }
}

template <bool kHorizontal>
void AxisItemList<kHorizontal>::start(std::uint32_t limit, std::uint32_t& first, std::int32_t& position) {
    using A = Axis<kHorizontal>;
    first = 0;
    position = A::mainPos(box);
    // The start depends on mainTotal here, so a changed size moves everything and no item may be
    // skipped. A box at 0, 100 wide, with items totalling 60 starts at 40.
    if (box.reversed_ && stretchableCount() == 0) {
        // Nothing stretches: the items pack against the far edge.
        position = A::mainPos(box) + A::mainSize(box) - mainTotal;
        return;
    }
    // Fixed items ahead of the stopping point keep their place from the previous pass, so the
    // position just advances over them. The first stretchable item ends the skipping, since its
    // share may have changed.
    while (first < limit && A::fixedMain(items[first])) {
        position += A::mainSize(*items[first].widget) + box.spacing_;
        ++first;
    }
}

// Shares the free room and places items from index on. In a 101-wide row with spacing 10, one
// fixed widget of 20 and two stretchable ones, mainTotal is 40 and free is 61: the stretchable
// widgets are offered 31 and 30.
template <bool kHorizontal>
std::uint32_t AxisItemList<kHorizontal>::place(std::uint32_t index, std::int32_t position) {
    using A = Axis<kHorizontal>;
    const std::uint8_t autoMain = kHorizontal ? autoWidth : autoHeight;
    const std::uint8_t autoCross = kHorizontal ? autoHeight : autoWidth;
    const std::uint32_t count = items.size();
    // With all entries collapsed, an automatic cross size becomes 0 instead of staying as it was.
    if (count == 0) crossMax = 0;
    const std::int32_t cross = (autoCross && crossMax >= 0) ? crossMax : A::crossSize(box);
    const std::uint32_t stretchable = stretchableCount();
    // This goes negative when the items need more than the box has; share then stays 0 and
    // stretchable items are offered nothing.
    const std::int32_t free = (autoMain && stretchable == 0) ? 0 : A::mainSize(box) - mainTotal;
    std::uint32_t share = 0;
    std::uint32_t extra = 0;
    // No stretchable item: nothing to share the room among.
    if (free > 0 && stretchable > 0) {
        share = static_cast<std::uint32_t>(free) / stretchable;
        extra = static_cast<std::uint32_t>(free) % stretchable;
    }
    const std::int32_t crossStart = kHorizontal ? box.y() : box.x();
    for (std::uint32_t i = index; i < count; ++i) {
        BoxItem& item = items[i];
        Widget* widget = item.widget;
        if (!widget) {
            // A gap stretches like a widget but never takes the extra pixel.
            position += box.spacing_ + static_cast<std::int32_t>(share);
            continue;
        }
        // Both old sizes are read before placeChild(), which may change them; the comparisons
        // below need the values from before and after.
        const std::int32_t oldMain = A::mainSize(*widget);
        std::int32_t offered;
        if (A::fixedMain(item)) {
            offered = oldMain;
        } else {
            offered = static_cast<std::int32_t>(share);
            if (extra > 0) {
                ++offered;
                --extra;
            }
        }
        const std::int32_t oldCross = A::crossSize(*widget);
        const Rect area = kHorizontal ? Rect(position, crossStart, position + offered, crossStart + cross)
                                      : Rect(crossStart, position, crossStart + cross, position + offered);
        box.placeChild(widget, &area);

        if (autoCross) {
            const std::int32_t newCross = A::crossSize(*widget);
            // Either the widget outgrew the row, or the one that set its height has shrunk.
            // Returning 0 places all items again with the new value; if another item is taller
            // than a reduced crossMax, that next pass raises it again.
            if (newCross > cross || (newCross < cross && crossMax == oldCross)) {
                // The row height changed under the items placed so far.
                if (kHorizontal) {
                    markFixedHeight(i, true);
                } else {
                    markFixedWidth(i, true);
                }
                crossMax = newCross;
                return 0;
            }
        }
        const std::int32_t newMain = A::mainSize(*widget);
        if (newMain == offered) {
            position += newMain + box.spacing_;
            continue;
        }
        // The widget kept an extent of its own: it counts as fixed from now
        // on and the others share what is left.
        if (!A::fixedMain(item)) {
            if (kHorizontal) {
                markFixedWidth(i, true);
            } else {
                markFixedHeight(i, true);
            }
        } else {
            // A fixed item's former size is already in mainTotal and must come out before the new
            // one goes in. An item that was stretchable had added nothing.
            mainTotal -= oldMain;
        }
        mainTotal += newMain;
        // If the widget offered 31 in the 101-wide row keeps 40, mainTotal becomes 80 and the next
        // pass offers the other one the remaining 21.
        return i;
    }
    return count;
}

template <bool kHorizontal>
void AxisItemList<kHorizontal>::finish() {
    using A = Axis<kHorizontal>;
    const std::uint8_t autoMain = kHorizontal ? autoWidth : autoHeight;
    const std::uint8_t autoCross = kHorizontal ? autoHeight : autoWidth;
    std::int32_t mainPos = A::mainPos(box);
    std::int32_t mainSize = A::mainSize(box);
    std::int32_t crossSize = A::crossSize(box);
    // Without items there is no extent to take: the box keeps its own.
    if (autoMain && stretchableCount() == 0 && items.size() != 0) {
        // With nothing stretchable the list holds no gaps, so both end widgets exist. The box
        // shrinks or grows to span them: the reversed example above ends at position 40 with width
        // 60, its far edge still at 100.
        const Widget& firstWidget = *items[0].widget;
        const Widget& lastWidget = *items[items.size() - 1].widget;
        mainPos = A::mainPos(firstWidget);
        mainSize = A::mainPos(lastWidget) + A::mainSize(lastWidget) - mainPos;
    }
    if (autoCross && crossMax >= 0) crossSize = crossMax;
    // Stored as they are: setSize would lay the box out a second time.
    if (kHorizontal) {
        box.x_ = mainPos;
        box.width_ = mainSize;
        box.height_ = crossSize;
    } else {
        box.y_ = mainPos;
        box.height_ = mainSize;
        box.width_ = crossSize;
    }
}

// The member bodies are defined in this source file, so these instantiations provide the code for
// both directions to other files that use the template.
template class AxisItemList<true>;
template class AxisItemList<false>;

// --- Boxes -----------------------------------------------------------------------

BoxLayout::BoxLayout(Widget* parent, std::int32_t spacing, std::int32_t layoutFlags, bool reversed)
    : Widget(parent, layoutFlags), reversed_(reversed ? 1 : 0), spacing_(spacing) {
    setContainer(true);
}

BoxLayout::~BoxLayout() = default;

void BoxLayout::addWidget(Widget* widget, std::uint8_t collapse) {
    if (widget) {
        addChild(widget);
        // A widget the tree refused (this box's own ancestor) is no entry.
        if (widget->parent() != this) return;
    }
    // The two arrays run in parallel, one collapse value per entry. If the second push fails the
    // first is undone, so that an index always means the same entry in both.
    if (!collapse_.pushBack(collapse)) return;
    if (!entries_.pushBack(widget)) collapse_.popBack();
}

void BoxLayout::arrange(BoxLayoutItemList& itemList) {
    // A box without entries keeps its whole geometry, as finish() is not reached.
    if (entries_.isEmpty()) return;
    itemList.build();
    itemList.run();
}

void BoxLayout::onChildRemoved(Widget* child) {
    // Walking backwards keeps the remaining indexes valid while erasing, and removes repeated
    // entries of the same child too.
    for (std::uint32_t i = entries_.size(); i-- > 0;) {
        if (entries_[i] == child) {
            entries_.eraseAt(i);
            collapse_.eraseAt(i);
        }
    }
}

void HBox::layout() {
    HorizontalItems items(*this);
    arrange(items);
}

void VBox::layout() {
    VerticalItems items(*this);
    arrange(items);
}

// --- Padding ---------------------------------------------------------------------

PaddingBox::PaddingBox(Widget* parent, std::int32_t margin)
    : PaddingBox(parent, margin, margin, margin, nullptr) {
    // Reverts the setContainer(true) done by the delegated constructor; the other forms leave it
    // on.
    setContainer(false);
}

PaddingBox::PaddingBox(Widget* parent, std::int32_t horizontal, std::int32_t vertical)
    : PaddingBox(parent, horizontal, vertical, vertical, nullptr) {}

PaddingBox::PaddingBox(Widget* parent, std::int32_t horizontal, std::int32_t vertical, Widget* child)
    : PaddingBox(parent, horizontal, vertical, vertical, child) {}

PaddingBox::PaddingBox(Widget* parent, std::int32_t horizontal, std::int32_t top, std::int32_t bottom,
                       Widget* child)
    : Widget(parent, 0), left_(horizontal), right_(horizontal), top_(top), bottom_(bottom) {
    setContainer(true);
    if (child) addChild(child);
}

// The size given is the outer one: 100 by 50 with margins of 10 at the sides and 5 above and below
// offers the child 80 by 40. The box's own position must be current.
void PaddingBox::fitChild(Widget* child, const Size& size) {
    child->setPosition({x_ + left_, y_ + top_});
    child->setSize({size.width - left_ - right_, size.height - top_ - bottom_});
}

void PaddingBox::setSize(const Size& size) {
    if (childCount() == 0) {
        Widget::setSize(size);
        return;
    }
    Widget* child = childAt(0);
    fitChild(child, size);
    // The box follows what the child accepted: offered 80 by 40 but keeping 60 by 40, it makes the
    // box 80 by 50. The qualified calls avoid re-entering this override.
    Widget::setPosition({child->x() - left_, child->y() - top_});
    Widget::setSize({left_ + right_ + child->width(), top_ + bottom_ + child->height()});
}

void PaddingBox::layout() {
    if (childCount() != 0) fitChild(childAt(0), size());
}

// The child's flags stand for the padding's own, so a surrounding box that reads them in build()
// stretches or fixes the padding just as it would the bare child.
void PaddingBox::setFlags(std::int32_t flags) {
    if (childCount() != 0) {
        childAt(0)->setFlags(flags);
        return;
    }
    Widget::setFlags(flags);
}

std::int32_t PaddingBox::getFlags() const {
    return childCount() != 0 ? childAt(0)->getFlags() : Widget::getFlags();
}

void PaddingBox::onChildAdded(Widget* child) {
    Size size{right_ + left_ + child->width(), bottom_ + top_ + child->height()};
    // A direction the child wants to fill keeps the padding's present extent; the other wraps the
    // child's size plus margins.
    if (child->getFlags() & kFillWidth) size.width = width_;
    if (child->getFlags() & kFillHeight) size.height = height_;
    setSize(size);
}

// Only stores the values and reports whether they differ; the child moves at the next layout() or
// setSize().
bool PaddingBox::setMargins(std::int32_t horizontal, std::int32_t top, std::int32_t bottom) {
    const bool changed = left_ != horizontal || right_ != horizontal || top_ != top || bottom_ != bottom;
    left_ = right_ = horizontal;
    top_ = top;
    bottom_ = bottom;
    return changed;
}

// --- Stack -----------------------------------------------------------------------

StackedLayout::StackedLayout(Widget* parent) : Widget(parent, kFillBoth) {}

void StackedLayout::setCurrent(std::int32_t index) {
    const auto names = [this](std::int32_t i) {
        return i >= 0 && static_cast<std::uint32_t>(i) < childCount();
    };
    // Hiding comes before showing, so choosing the current index again leaves that child visible.
    // An index outside the list, such as -1, leaves nothing shown.
    if (names(current_)) childAt(static_cast<std::uint32_t>(current_))->setHidden(true);
    current_ = index;
    shown_ = nullptr;
    if (names(index)) {
        shown_ = childAt(static_cast<std::uint32_t>(index));
        shown_->setHidden(false);
        layout();
    }
}

void StackedLayout::onChildAdded(Widget* child) {
    // The new child is already counted here, so a count of 1 means it is the first and becomes the
    // shown one; later children start hidden.
    if (childCount() == 1) {
        current_ = 0;
        shown_ = child;
    } else {
        child->setHidden(true);
    }
}

void StackedLayout::onChildRemoved(Widget* child) {
    // The index must follow the shown child down the list, or name none
    // when that child is the one that left.
    if (!shown_) return;
    if (child == shown_) {
        shown_ = nullptr;
        current_ = -1;
        return;
    }
    // With the third of three children shown, removing the first takes current_ from 2 to 1.
    for (std::uint32_t i = 0; i < childCount(); ++i) {
        if (childAt(i) == shown_) current_ = static_cast<std::int32_t>(i);
    }
}

}  // namespace ui
