// The keyboard focus of a widget tree: the root's focus list, sequential and
// geometric moves.  Scores are integer arithmetic only.
#include <climits>
#include <cstdlib>

#include "base/system/IntMath.h"
#include "ui/core/Widget.h"

namespace ui {

namespace {

// The search in focusMove starts from this score and takes only strictly lower ones, so at equal
// depth an unreachable candidate cannot displace the current widget.
constexpr std::uint32_t kUnreachable = 2147483647u;
// One below kUnreachable: in the wrap-around pass the current widget beats unreachable candidates
// but gives way to any lower score.
constexpr std::uint32_t kItself = 2147483646u;

// {x, y, width, height} with room for the shifted positions of the
// wrap-around.
struct Box {
    std::int64_t x, y, w, h;
};

// Widens before subtracting, so a rectangle from INT32_MIN to INT32_MAX gets its true width,
// 4294967295, instead of overflowing.
Box boxOf(const Rect& r) {
    return {r.x0, r.y0, static_cast<std::int64_t>(r.x1) - r.x0, static_cast<std::int64_t>(r.y1) - r.y0};
}

std::int32_t clampToInt(std::int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(v);
}

std::uint32_t clampToUnsigned(std::int64_t v) {
    return v < 0 ? 0u : v > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(v);
}

std::int64_t absolute(std::int64_t v) { return v < 0 ? -v : v; }

// Zero while the two spans overlap, otherwise the distance between their centres. Touching is not
// overlapping: 0..10 and 10..30 give |5 - 20| = 15, while 0..10 and 5..25 give 0.
std::uint32_t offsetOf(std::int64_t a, std::int64_t b, std::int64_t la, std::int64_t lb) {
    if (a < b + lb && b < a + la) return 0;
    return clampToUnsigned(absolute((a + la / 2) - (b + lb / 2)));
}

// Takes the free space between the boxes on each axis, zero where they overlap or one contains the
// other, and joins the two as a hypotenuse: gaps of 3 and 4 give 5.
std::uint32_t gapOf(const Box& cur, const Box& c) {
    auto gap = [](std::int64_t a, std::int64_t la, std::int64_t b, std::int64_t lb) {
        std::int64_t g = 0;
        if (a + la < b + lb) {
            g = b - (a + la);
        } else if (a > b) {
            g = a - (b + lb);
        }
        return g < 0 ? 0 : g;
    };
    const std::int64_t gx = gap(cur.x, cur.w, c.x, c.w);
    const std::int64_t gy = gap(cur.y, cur.h, c.y, c.h);
    return os::hypot(clampToInt(gx), clampToInt(gy));
}

// Adds in 64 bits and stops at UINT32_MAX, so a huge distance cannot wrap round to a small,
// winning score.
std::uint32_t sum(std::uint32_t a, std::uint64_t b) {
    const std::uint64_t s = a + b;
    return s > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(s);
}

}  // namespace

// --- Focus list --------------------------------------------------------------------

void Widget::joinFocusChain(Widget* widget) {
    // Only widgets of this tree: the list does not hear of another tree's
    // deletions, and the root owns the list rather than being in it.
    Widget* top = root();
    if (!widget || widget == top || widget->root() != top) return;
    // A listed widget keeps its place, and its children are not visited. A new one goes in ahead
    // of its children, so the list starts out in tree order.
    if (top->focusList_.indexOf(widget) >= 0) return;
    if (!top->focusList_.append(widget)) return;
    for (std::uint32_t i = 0; i < widget->children_.count(); ++i) {
        joinFocusChain(widget->children_[i]);
    }
}

void Widget::removeFromFocusChain(Widget* widget) {
    if (!widget) return;
    Widget* top = root();
    for (std::uint32_t i = widget->children_.count(); i-- > 0;) {
        // The count is tested again because removing a child can run onFocusChanged handlers,
        // which may shrink the child list under this loop.
        if (i < widget->children_.count()) removeFromFocusChain(widget->children_[i]);
    }
    os::PtrArray<Widget>& list = top->focusList_;
    for (std::uint32_t i = list.count(); i-- > 0;) {
        if (list[i] != widget) continue;
        if (widget->focused_) loseFocus(widget);
        list.removeAt(i);
        const std::int32_t index = static_cast<std::int32_t>(i);
        // Keeps focusIndex_ on the same entry after the later ones moved down by one.
        if (top->focusIndex_ > index) {
            --top->focusIndex_;
        } else if (top->focusIndex_ == index && list.count() != 0) {
            // Steps back one place so that focusNext lands on the entry that followed the removed
            // one. Removing B from [A, B, C] at index 1 leaves [A, C] and index 0, and the next
            // step tries C. At index 0 it steps back to the last entry.
            top->focusIndex_ = index == 0 ? static_cast<std::int32_t>(list.count()) - 1 : index - 1;
            top->focusNext(top);
        }
        return;
    }
}

std::int32_t Widget::moveInFocusOrder(Widget* widget, std::int32_t position) {
    Widget* top = root();
    if (!widget || widget == top || widget->root() != top) return -1;
    os::PtrArray<Widget>& list = top->focusList_;
    const std::int32_t count = static_cast<std::int32_t>(list.count());
    if (position > count - 1) position = count - 1;
    const std::int32_t from = list.indexOf(widget);
    // An unlisted widget joins at the end, whatever position was asked for.
    if (from < 0) {
        joinFocusChain(widget);
        return static_cast<std::int32_t>(list.count()) - 1;
    }
    if (position < 0) position = 0;
    if (from == position) return position;
    // Looked up before the list changes, because the answer depends on focusIndex_ still matching
    // the old order.
    Widget* focused = top->focusedWidget();
    const bool indexOnWidget = top->focusIndex_ == from;
    list.removeAt(static_cast<std::uint32_t>(from));
    list.insertAt(static_cast<std::uint32_t>(position), widget);
    if (indexOnWidget) top->focusIndex_ = position;
    // The focus stays with its widget, not with its number: with B focused in [A, B, C], moving A
    // to 2 gives [B, C, A] and index 0.
    if (focused) top->focusIndex_ = list.indexOf(focused);
    return position;
}

std::int32_t Widget::focusListIndexOf(const Widget* widget) const {
    return root()->focusList_.indexOf(widget);
}

Widget* Widget::focusListAt(std::int32_t index) const {
    const os::PtrArray<Widget>& list = root()->focusList_;
    if (index < 0 || static_cast<std::uint32_t>(index) >= list.count()) return nullptr;
    return list[static_cast<std::uint32_t>(index)];
}

std::uint32_t Widget::focusListCount() const { return root()->focusList_.count(); }

// The index alone does not prove focus: after clearFocus it is 0 with no entry focused, hence the
// check of focused_.
Widget* Widget::focusedWidget() const {
    const Widget* top = root();
    Widget* entry = focusListAt(top->focusIndex_);
    return entry && entry->focused_ ? entry : nullptr;
}

// --- Moving the focus ------------------------------------------------------------------

bool Widget::canFocus(Widget* candidate) {
    // A hidden or disabled widget blocks its whole branch. Below this test a yes can only come up
    // from a child's canFocus, the last child being asked first.
    if (isDisabled() || isHidden() || !candidate) return false;
    for (std::uint32_t i = children_.count(); i-- > 0;) {
        if (children_[i]->canFocus(candidate)) return true;
    }
    return false;
}

// Does not ask whether the entry had the focus, so onFocusChanged also runs for one that did not.
// The flag is cleared first, and the handler sees the new state.
void Widget::loseFocus(Widget* entry) {
    if (!entry) return;
    entry->focused_ = 0;
    entry->setActive(false);
    entry->onFocusChanged();
}

// The index must be within the list. The previous holder is not touched here, so setFocus and
// focusStep call loseFocus first.
void Widget::gainFocus(std::int32_t index) {
    Widget* top = root();
    top->focusIndex_ = index;
    Widget* entry = top->focusList_[static_cast<std::uint32_t>(index)];
    entry->focused_ = 1;
    entry->setActive(true);
    entry->onFocusChanged();
}

bool Widget::setFocus(Widget* target) {
    if (isDisabled() || isHidden() || !target) return false;
    Widget* top = root();
    if (top->isDisabled() || top->isHidden()) return false;
    if (!top->canFocus(target)) return false;
    std::int32_t index = -1;
    for (std::uint32_t i = top->focusList_.count(); i-- > 0;) {
        if (top->focusList_[i] == target) {
            index = static_cast<std::int32_t>(i);
            break;
        }
    }
    // All refusals come before loseFocus, so a failed call leaves the focus where it was.
    if (index < 0) return false;
    loseFocus(focusListAt(top->focusIndex_));
    gainFocus(index);
    return true;
}

void Widget::clearFocus() {
    Widget* top = root();
    for (std::uint32_t i = 0; i < top->focusList_.count(); ++i) loseFocus(top->focusList_[i]);
    // From index 0 the next focusNext tries entry 1 first and entry 0 last.
    top->focusIndex_ = 0;
}

Widget* Widget::focusStep(bool forward, Widget* filter) {
    Widget* top = root();
    if (!filter) filter = top;
    const std::uint32_t count = top->focusList_.count();
    if (count == 0) return nullptr;
    // The old entry loses the focus before a new one is found; if the filter accepts nobody, the
    // tree ends up without focus.
    loseFocus(focusListAt(top->focusIndex_));
    // The cast turns a negative index into a huge one, so this one comparison catches both ends
    // and falls back to 0.
    std::uint32_t index = static_cast<std::uint32_t>(top->focusIndex_) < count
                              ? static_cast<std::uint32_t>(top->focusIndex_)
                              : 0;
    for (std::uint32_t n = 0; n < count; ++n) {
        // Adding count - 1 steps back without going below zero: from 0 of 4 entries, (0 + 3) % 4 =
        // 3. After count steps the starting entry itself has been tried, last of all.
        index = forward ? (index + 1) % count : (index + count - 1) % count;
        top->focusIndex_ = static_cast<std::int32_t>(index);
        // The list can change under a canFocus answer; a move that finds it
        // shorter starts no further.
        if (top->focusList_.count() != count) return nullptr;
        Widget* entry = top->focusList_[index];
        if (filter->canFocus(entry)) {
            gainFocus(static_cast<std::int32_t>(index));
            return entry;
        }
    }
    return nullptr;
}

Widget* Widget::focusNext(Widget* filter) { return focusStep(true, filter); }

Widget* Widget::focusPrev(Widget* filter) { return focusStep(false, filter); }

Widget* Widget::focusMove(std::int32_t direction, Widget* filter) {
    // Geometric moves work on the root only; on any other widget the direction is ignored and the
    // focus goes to the next entry.
    if (parent_) return focusNext(filter);
    if (!filter) filter = this;
    const std::uint32_t count = focusList_.count();
    if (count == 0) return nullptr;
    if (count == 1) return focusList_[0];
    Widget* cur = focusListAt(focusIndex_);
    if (!cur) cur = focusList_[0];
    const Rect curRect = cur->bounds();
    const Box cb = boxOf(curRect);
    const Size area = size();

    Widget* best = cur;
    std::uint32_t bestScore = kUnreachable;
    std::int32_t bestDepth = 0;
    std::int64_t largestBottom = 0;
    std::int64_t smallestTop = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        Widget* c = focusList_[i];
        if (!filter->canFocus(c)) continue;
        const Box b = boxOf(c->bounds());
        bool inDirection = false;
        switch (direction) {
        case kLeft:
            // The candidate's centre must lie left of the current left edge, so some overlap is
            // allowed: with the current edge at 100, a candidate from 60 to 120 has its centre at
            // 90 and passes.
            inDirection = b.x + b.w / 2 < cb.x;
            break;
        case kRight:
            inDirection = cb.x + cb.w / 2 < b.x;
            break;
        case kUp:
            // Gathered before the direction test, from all focusable entries, because the
            // wrap-around needs the full extent of the content.
            if (b.y + b.h > largestBottom) largestBottom = b.y + b.h;
            inDirection = b.y + b.h / 2 < cb.y;
            break;
        case kDown:
            if (b.y < smallestTop) smallestTop = b.y;
            inDirection = cb.y + cb.h / 2 < b.y;
            break;
        default:
            break;
        }
        if (!inDirection) continue;
        const std::uint32_t score = c == cur ? kItself : focusScore(direction, curRect, c->bounds(), area);
        Widget* common = lowestCommonAncestor(cur, c);
        const std::int32_t depth = common ? common->depth() : 0;
        // Kinship outranks distance: a candidate sharing a panel at depth 1 with the current
        // widget beats one that shares only the root, depth 0, however close that one is. On equal
        // depth and score the earlier entry stays.
        if (depth > bestDepth || (depth == bestDepth && score < bestScore)) {
            best = c;
            bestScore = score;
            bestDepth = depth;
        }
    }
    if (best == cur) {
        // Nothing that way: wrap around to the far side.
        const std::int64_t wrapHeight = absolute(largestBottom) > area.height - smallestTop
                                            ? absolute(largestBottom)
                                            : area.height - smallestTop;
        const Size wrapArea{area.width, clampToInt(wrapHeight)};
        for (std::uint32_t i = 0; i < count; ++i) {
            Widget* c = focusList_[i];
            if (!filter->canFocus(c)) continue;
            const std::uint32_t score =
                c == cur ? kItself : focusScore(direction, curRect, c->bounds(), wrapArea);
            // Depth no longer counts here; the nearest shifted candidate wins across the whole
            // tree.
            if (score < bestScore) {
                best = c;
                bestScore = score;
            }
        }
    }
    setFocus(best);
    return best;
}

// --- Scores ------------------------------------------------------------------------------

std::uint32_t Widget::axisOffset(std::int32_t a, std::int32_t b, std::int32_t la, std::int32_t lb) {
    return offsetOf(a, b, la, lb);
}

std::uint32_t Widget::rectGap(const Rect& current, const Rect& candidate) {
    return gapOf(boxOf(current), boxOf(candidate));
}

// A lower score is nearer. A candidate that does not lie in the direction is scored as if shifted
// by one whole area, which is how the wrap-around finds the far side.
std::uint32_t Widget::focusScore(std::int32_t direction, const Rect& current, const Rect& candidate,
                                 const Size& area) {
    const Box cur = boxOf(current);
    Box c = boxOf(candidate);
    if (direction == kLeft || direction == kRight) {
        // Whether the two, each shrunk by a pixel on every side, share a pixel.
        const bool innerOverlap = c.x + 1 < cur.x + cur.w - 1 && cur.x + 1 < c.x + c.w - 1 &&
                                  c.y + 1 < cur.y + cur.h - 1 && cur.y + 1 < c.y + c.h - 1;
        const bool notBeyond = direction == kLeft ? (cur.x < c.x || cur.x < c.x + c.w) : cur.x + cur.w > c.x;
        if (notBeyond) {
            // A candidate whose left edge is within half a width of the current one is in the same
            // column and is not wrapped. Otherwise, moving left from x 20 in an area 500 wide, one
            // at 400 with width 40 is treated as at -100, a gap of 80.
            if (cur.x - cur.w / 2 <= c.x && c.x <= cur.x + cur.w / 2) return kUnreachable;
            c.x = direction == kLeft ? c.x - area.width : c.x + area.width;
        }
        // innerOverlap was taken before the shift. For boxes that really overlap, offsetOf would
        // give 0, so their centres are compared instead.
        const std::uint32_t m = innerOverlap
                                    ? clampToUnsigned(absolute((cur.y + cur.h / 2) - (c.y + c.h / 2)))
                                    : offsetOf(cur.y, c.y, cur.h, c.h);
        const std::int64_t distance =
            direction == kLeft ? absolute(cur.x - (c.x + c.w)) : absolute(cur.x + cur.w - c.x);
        // Rejects candidates further off to the side than they are away in the direction of the
        // move.
        if (m > static_cast<std::uint64_t>(distance)) return kUnreachable;
        // Sideways offset weighs heavily: an offset of 25 adds 32 * 5 = 160.
        return sum(gapOf(cur, c), 32ull * os::isqrtRounded(m));
    }
    if (direction == kUp) {
        // With the current top at 10 in an area 300 high, a candidate at y 270 with height 20
        // moves to -30, ending 20 above it.
        if (cur.y < c.y + c.h / 2) c.y -= area.height;
    } else if (direction == kDown) {
        if (cur.y + cur.h / 2 > c.y) c.y += area.height;
    } else {
        return kUnreachable;
    }
    // Vertical moves are lenient about columns: a sideways offset of 160 adds only 10.
    return sum(gapOf(cur, c), offsetOf(cur.x, c.x, cur.w, c.w) / 16);
}

}  // namespace ui
