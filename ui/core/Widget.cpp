/*
 * Keeps the widget tree and runs layout, drawing, hit testing and event delivery over it. A parent
 * owns its children and deletes them with itself, while removeChild hands a child back alive.
 * Positions share one coordinate space, so moving a widget moves its whole subtree. Children are
 * drawn first to last, so the last lies on top, and events are offered last to first to match. The
 * root of each tree holds the capture and the focus list, which is why attaching and detaching
 * must clear or rebuild both.
 */
#include "ui/core/Widget.h"

#include <climits>

#include "graphics/raster/core/Canvas.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetAnimation.h"

namespace ui {

namespace {

// Positions near the int32 ends must not make the sums undefined: they wrap
// as the 32-bit sums do, and collectRects drops what wrapped.
std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t wrappingSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Takes a child's scroll shift back off however its rendering ends.
class ChildShift {
public:
    // Adds the parent's scroll to the child's position and also to the child's own scroll, so that
    // it reaches deeper levels: with a scroll of 5 in the parent and 3 in the child, a grandchild
    // is drawn shifted by 8.
    ChildShift(std::int32_t& x, std::int32_t& y, std::int32_t& scrollX, std::int32_t& scrollY,
               std::int32_t dx, std::int32_t dy)
        : x_(x), y_(y), scrollX_(scrollX), scrollY_(scrollY), dx_(dx), dy_(dy) {
        shift(dx_, dy_);
    }
    ~ChildShift() { shift(-dx_, -dy_); }
    ChildShift(const ChildShift&) = delete;
    ChildShift& operator=(const ChildShift&) = delete;

private:
    void shift(std::int32_t dx, std::int32_t dy) {
        x_ = wrappingAdd(x_, dx);
        y_ = wrappingAdd(y_, dy);
        scrollX_ = wrappingAdd(scrollX_, dx);
        scrollY_ = wrappingAdd(scrollY_, dy);
    }

    std::int32_t& x_;
    std::int32_t& y_;
    std::int32_t& scrollX_;
    std::int32_t& scrollY_;
    std::int32_t dx_;
    std::int32_t dy_;
};

}  // namespace

// When a parent is given, the hooks in addChild run while this object is still only a Widget: a
// derived class's onParentSet is not reached, and the parent's onChildAdded sees a child whose
// derived part is not built yet.
Widget::Widget(Widget* parent, std::int32_t layoutFlags) : layoutFlags_(layoutFlags) {
    if (parent) parent->addChild(this);
}

Widget::~Widget() {
    try {
        // Derived parts are already gone here, so this class's own version is named. An exception
        // must not leave a destructor, hence the empty catch.
        Widget::stopAnimation();
    } catch (...) {
    }
    while (children_.count() != 0) {
        const std::uint32_t count = children_.count();
        // Deleting the last child makes its destructor call removeChild on this widget, which
        // shortens the list; the count taken beforehand tells whether that happened.
        delete children_[count - 1];
        // A child detaches itself on the way out; one whose detaching failed
        // half-way must not be deleted a second time.
        if (children_.count() == count) children_.removeAt(count - 1);
    }
    children_.clear();
    if (parent_) {
        Widget* top = root();
        // Cleared before removeChild is tried, so that a throw there cannot leave the root
        // pointing at a dead widget.
        if (top->capture_ == this) top->capture_ = nullptr;
        try {
            parent_->removeChild(this);
        } catch (...) {
        }
    }
}

// --- Slots ---------------------------------------------------------------------

void Widget::setPosition(const Point& position) {
    if (position.x == x_ && position.y == y_) return;
    for (std::uint32_t i = 0; i < children_.count(); ++i) {
        Widget* child = children_[i];
        // Each child keeps its offset from the old position, so x_ and y_ may change only after
        // this loop. Moving from x 10 to 30 takes a child at 15 to 35.
        child->setPosition({wrappingAdd(position.x, wrappingSub(child->x_, x_)),
                            wrappingAdd(position.y, wrappingSub(child->y_, y_))});
    }
    x_ = position.x;
    y_ = position.y;
    dirty_ = 1;
}

void Widget::setSize(const Size& size) {
    if (size.width != width_ || size.height != height_) {
        width_ = size.width;
        height_ = size.height;
        dirty_ = 1;
    }
    // Runs even when the size is unchanged, so setting the same size again still places the
    // children anew.
    layout();
}

void Widget::layout() {
    for (std::uint32_t i = children_.count(); i-- > 0;) {
        // Placing a child calls its setters, which may change the list; the index is checked again
        // before it is used.
        if (i < children_.count()) placeChild(children_[i], nullptr);
    }
}

void Widget::setActive(bool active) { active_ = active ? 1 : 0; }

bool Widget::setHidden(bool hidden) {
    const std::uint8_t value = hidden ? 1 : 0;
    if (value == hidden_) return false;
    hidden_ = value;
    dirty_ = 1;
    return true;
}

bool Widget::isHidden() const { return hidden_ != 0; }

void Widget::setDisabled(bool disabled) { disabled_ = disabled ? 1 : 0; }

bool Widget::isDisabled() const { return disabled_ != 0; }

// An event delivered through offerEvent is put to this test there and again in handleEvent, so an
// override must give a consistent answer when asked twice.
bool Widget::filterEvent(UIEvent&) { return isHidden(); }

void Widget::collectCoveringRects(Widget* child, os::Vector<Rect>& list) {
    if (!isHidden()) {
        for (std::uint32_t i = children_.count(); i-- > 0;) {
            // Later children are drawn over earlier ones, so walking back from the end and
            // stopping at the child gathers just the siblings that cover it. The climb then does
            // the same at every ancestor. A hidden widget contributes none of its children, but
            // the climb goes on.
            if (children_[i] == child) break;
            children_[i]->collectRects(list);
        }
    }
    if (parent_) parent_->collectCoveringRects(this, list);
}

void Widget::collectRects(os::Vector<Rect>& list) {
    if (isHidden()) return;
    if (container_) {
        for (std::uint32_t i = 0; i < children_.count(); ++i) children_[i]->collectRects(list);
        return;
    }
    // Worked out in 64 bits so that an overflow shows: x 2147483640 with width 10 gives
    // 2147483650, and nothing is listed. A negative size is dropped too, while a size of 0 is
    // still listed.
    const std::int64_t right = static_cast<std::int64_t>(x_) + width_;
    const std::int64_t bottom = static_cast<std::int64_t>(y_) + height_;
    if (right < x_ || bottom < y_ || right > INT32_MAX || bottom > INT32_MAX) return;
    list.pushBack(Rect(x_, y_, static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)));
}

bool Widget::hitTest(const Point& point) {
    if (isHidden()) return false;
    // A container counts only where one of its children does; a point inside its own bounds but
    // between the children misses.
    if (container_) {
        for (std::uint32_t i = 0; i < children_.count(); ++i) {
            if (children_[i]->hitTest(point)) return true;
        }
        return false;
    }
    return bounds().contains(point);
}

void Widget::setFlags(std::int32_t flags) { layoutFlags_ = flags; }

std::int32_t Widget::getFlags() const { return layoutFlags_; }

bool Widget::getTapArea(Rect&) { return false; }

bool Widget::isAnimated() { return false; }

void Widget::onFocusChanged() {}

void Widget::stopAnimation() {
    WidgetAnimation* animation = animation_;
    if (!animation) return;
    // Detached before the delete, so a nested call finds nothing to delete a second time. Whether
    // it was running has to be read while the object still exists.
    animation_ = nullptr;
    const bool running = animation->isRunning();
    delete animation;
    if (running) Toolkit::changeAnimationCount(-1);
}

void Widget::paint(graphics::Canvas&) {}

void Widget::draw(graphics::Canvas& canvas) {
    // Painted before the children, so that they appear on top of it.
    paint(canvas);
    drawChildren(canvas);
}

void Widget::onChildAdded(Widget*) {}

void Widget::onParentSet(Widget*) {}

void Widget::onChildRemoved(Widget*) {}

// --- Tree ------------------------------------------------------------------------

void Widget::addChild(Widget* child) {
    // A widget cannot hold itself or an ancestor: the tree would become a
    // loop that every walk follows for ever.
    if (!child || child == this || isDescendantOf(child)) return;
    // Moving between parents goes through a full removal, which clears the old tree's capture and
    // focus entries for this subtree.
    if (child->parent_) child->parent_->removeChild(child);
    // If the list cannot grow, the child is left without a parent, no hook is called and this
    // widget does not own it.
    if (!children_.append(child)) return;
    // A detached subtree may have its own focused widget; the new tree knows
    // nothing of it, so it would stay marked focused beside the tree's own.
    for (std::uint32_t i = child->focusList_.count(); i-- > 0;) {
        // The index is checked again in case losing focus shortens the list.
        if (i < child->focusList_.count() && child->focusList_[i]->focused_) loseFocus(child->focusList_[i]);
    }
    // Linked only now: during the loop above root() still gives the child itself for widgets in
    // its subtree, whose focus state lives there.
    child->parent_ = this;
    // The child's own root state is the new root's now; a stale list would
    // keep pointers to widgets that may die while the child is attached.
    child->focusList_.clear();
    child->focusIndex_ = 0;
    child->capture_ = nullptr;
    joinFocusChain(child);
    // Both hooks come last, when the child is listed, linked and in the focus chain.
    child->onParentSet(this);
    onChildAdded(child);
}

void Widget::removeChild(Widget* child) {
    if (!child || child->parent_ != this) return;
    Widget* top = root();
    // The capture may sit anywhere in the leaving subtree, and the old root must not keep a
    // pointer into a tree it no longer holds.
    if (top->capture_ && (top->capture_ == child || top->capture_->isDescendantOf(child))) {
        top->capture_ = nullptr;
    }
    // Done while the child is still linked; once parent_ is null, root() from the child no longer
    // leads to the old tree.
    removeFromFocusChain(child);
    const std::int32_t index = children_.indexOf(child);
    if (index >= 0) children_.removeAt(static_cast<std::uint32_t>(index));
    child->parent_ = nullptr;
    // The place the child covered has to be painted again by its former parent.
    dirty_ = 1;
    // The detached subtree is a tree of its own: its root keeps its list.
    for (std::uint32_t i = 0; i < child->children_.count(); ++i) {
        child->joinFocusChain(child->children_[i]);
    }
    onChildRemoved(child);
}

Widget* Widget::root() {
    Widget* w = this;
    while (w->parent_) w = w->parent_;
    return w;
}

const Widget* Widget::root() const {
    const Widget* w = this;
    while (w->parent_) w = w->parent_;
    return w;
}

std::int32_t Widget::depth() const {
    std::int32_t n = 0;
    for (const Widget* w = parent_; w; w = w->parent_) ++n;
    return n;
}

bool Widget::isDescendantOf(const Widget* ancestor) const {
    if (!ancestor) return false;
    // Starts at the parent, so a widget is not its own descendant; offerEvent therefore tests for
    // the target itself separately.
    for (const Widget* w = parent_; w; w = w->parent_) {
        if (w == ancestor) return true;
    }
    return false;
}

Widget* Widget::lowestCommonAncestor(Widget* a, Widget* b) {
    if (!a || !b) return nullptr;
    std::int32_t da = a->depth();
    std::int32_t db = b->depth();
    // The deeper widget climbs until both are at one depth, and then they climb together. With
    // depths 4 and 2 the first goes up two steps; if one is an ancestor of the other, they already
    // meet there.
    while (da > db) {
        a = a->parent_;
        --da;
    }
    while (db > da) {
        b = b->parent_;
        --db;
    }
    while (a != b) {
        a = a->parent_;
        b = b->parent_;
    }
    return a;  // null when the roots differ
}

// --- Geometry --------------------------------------------------------------------

void Widget::getBounds(Rect& out) const { out = bounds(); }

Rect Widget::bounds() const { return Rect(x_, y_, wrappingAdd(x_, width_), wrappingAdd(y_, height_)); }

void Widget::placeChild(Widget* child, const Rect* area) {
    if (!child) return;
    std::int32_t ax = x_, ay = y_, aw = width_, ah = height_;
    if (area) {
        ax = area->x0;
        ay = area->y0;
        aw = wrappingSub(area->x1, area->x0);
        ah = wrappingSub(area->y1, area->y0);
    }
    // Left wins over right and top over bottom when both are set, and neither means centred. In an
    // area at x 10, 100 wide, a child 30 wide goes to 10 for left, 80 for right and 45 for centre.
    const std::int32_t flags = child->getFlags();
    std::int32_t w = child->width_;
    std::int32_t h = child->height_;
    if (flags & kFillWidth) w = aw;
    if (flags & kFillHeight) h = ah;
    auto place = [&](std::int32_t cw, std::int32_t ch) {
        std::int32_t px, py;
        if (flags & kAlignLeft) {
            px = ax;
        } else if (flags & kAlignRight) {
            px = static_cast<std::int32_t>(static_cast<std::int64_t>(ax) + aw - cw);
        } else {
            px = static_cast<std::int32_t>(ax + (static_cast<std::int64_t>(aw) - cw) / 2);
        }
        if (flags & kAlignTop) {
            py = ay;
        } else if (flags & kAlignBottom) {
            py = static_cast<std::int32_t>(static_cast<std::int64_t>(ay) + ah - ch);
        } else {
            py = static_cast<std::int32_t>(ay + (static_cast<std::int64_t>(ah) - ch) / 2);
        }
        return Point{px, py};
    };
    // Position comes before size because setSize lays out the grandchildren, which should start
    // from the final corner.
    child->setPosition(place(w, h));
    child->setSize({w, h});
    // A child that keeps a size of its own is placed by what it kept.
    if (child->width_ != w || child->height_ != h) {
        // Example: a centred child told to fill 100 from x 10 is first put at 10; if it stays 60
        // wide, it moves to 10 + 40 / 2 = 30.
        const Size actual = child->size();
        child->setPosition(place(actual.width, actual.height));
        child->setSize(actual);
    }
}

void Widget::relayoutUp() {
    // Goes from this widget up to the root, so each ancestor places its children again after the
    // levels below it.
    for (Widget* w = this; w; w = w->parent_) w->layout();
}

bool Widget::intersects(const Rect& r) {
    // An empty widget intersects nothing, and render skips the whole subtree on that answer:
    // children reaching outside such a parent are not drawn either.
    if (isHidden() || width_ < 1 || height_ < 1) return false;
    return bounds().overlapsPixels(r);
}

// --- Drawing ---------------------------------------------------------------------

void Widget::render(graphics::Canvas& canvas) {
    // Cleared before drawing, so that a mark set during the drawing survives until the next
    // update.
    dirty_ = 0;
    if (intersects(canvas.getBounds())) {
        draw(canvas);
    } else {
        // Nothing here was drawn, but the marks must still go: childNeedsRepaint counts a dirty
        // child without looking at its place, and would keep reporting it.
        clearDirtyBelow();
    }
}

void Widget::drawChildren(graphics::Canvas& canvas) {
    for (std::uint32_t i = 0; i < children_.count(); ++i) {
        Widget* child = children_[i];
        // The shift lasts for one pass of the loop and is undone before the next child, even if
        // render throws.
        ChildShift shift(child->x_, child->y_, child->scrollX_, child->scrollY_, scrollX_, scrollY_);
        child->render(canvas);
    }
}

bool Widget::isDirtyIn(const Rect& r) { return dirty_ || childNeedsRepaint(r) || isAnimated(); }

bool Widget::childNeedsRepaint(const Rect& r) {
    for (std::uint32_t i = 0; i < children_.count(); ++i) {
        Widget* child = children_[i];
        // Tested before the intersection, because a child that was just hidden intersects nothing
        // and yet its old place needs repainting. Marks further down are found only through
        // children that meet the rectangle.
        if (child->dirty_) return true;
        if (child->intersects(r) && (child->isAnimated() || child->childNeedsRepaint(r))) {
            return true;
        }
    }
    return false;
}

void Widget::clearDirtyBelow() {
    for (std::uint32_t i = 0; i < children_.count(); ++i) {
        children_[i]->dirty_ = 0;
        children_[i]->clearDirtyBelow();
    }
}

void Widget::stopAnimationsBelow() {
    stopAnimation();
    for (std::uint32_t i = 0; i < children_.count(); ++i) children_[i]->stopAnimationsBelow();
}

void Widget::installAnimation(WidgetAnimation* animation) {
    // Deletes the animation held so far, so the one passed in must be a different object; null
    // just stops the old one. This widget owns the new one and deletes it in stopAnimation. The
    // count rises only if it is already running, matching the lowering there.
    stopAnimation();
    animation_ = animation;
    if (animation && animation->isRunning()) Toolkit::changeAnimationCount(1);
}

// --- Events ------------------------------------------------------------------------

void Widget::offerEvent(Widget* widget, UIEvent& event) {
    if (!widget || widget->filterEvent(event)) return;
    // Keys and characters go down every visible branch, because the focused widget is recognised
    // only in handleEvent. Other events need the widget to be the target, to lie above it in the
    // tree or to be under the event's position.
    const bool concerned = event.type == UIEvent::kKey || event.type == UIEvent::kChar ||
                           event.target == widget ||
                           (event.hasPosition && widget->hitTest(event.position())) ||
                           (event.target && event.target->isDescendantOf(widget));
    if (!concerned) return;
    // Recorded before the disabled test, so the path also lists a disabled widget that stops the
    // event.
    event.path.append(widget);
    if (widget->isDisabled() && !widget->isHidden() && event.type != UIEvent::kDrag) {
        // A disabled widget swallows taps on its area and keeps keys and
        // characters from its subtree; drags still pass.
        if (!event.hasPosition || !widget->hitTest(event.position())) return;
        // An event aimed at a descendant is stopped here but stays unhandled; one with no target,
        // or aimed at this widget, counts as handled by it.
        if (!event.target || event.target == widget) {
            event.handled = 1;
            event.target = widget;
        }
        return;
    }
    widget->handleEvent(event);
}

void Widget::handleEvent(UIEvent& event) {
    if (filterEvent(event)) return;
    if (event.target != this) {
        for (std::uint32_t i = children_.count(); i-- > 0;) {
            // A handler may have taken children away.
            if (i >= children_.count()) continue;
            // Topmost child first; the first one to handle the event ends the round, so siblings
            // beneath it do not see it.
            offerEvent(children_[i], event);
            if (event.handled) break;
        }
        // A child that handled the event has put itself into target, so its ancestors leave here
        // without running their own handlers. An event without a target that no child took falls
        // through to this widget.
        if (event.target && event.target != this) return;
    }
    switch (event.type) {
    case UIEvent::kClick:
        onClick(event);
        break;
    case UIEvent::kLongTap:
        onLongTap(event);
        break;
    case UIEvent::kDrag:
        onDrag(event);
        break;
    case UIEvent::kKey:
        // Every widget on the way is offered the key, but only the focused one acts on it.
        if (focused_) onKey(event);
        break;
    case UIEvent::kPress:
        onPress(event);
        break;
    case UIEvent::kRelease:
        onRelease(event);
        break;
    case UIEvent::kBlink:
        onBlink(event);
        break;
    case UIEvent::kActivate:
        onActivate(event);
        break;
    case UIEvent::kType9:
        onType9(event);
        break;
    case UIEvent::kFocusOut:
        onFocusOut(event);
        break;
    case UIEvent::kFocusIn:
        onFocusIn(event);
        break;
    case UIEvent::kChar:
        if (focused_) onChar(event);
        break;
    case UIEvent::kHold:
        onHold(event);
        break;
    case UIEvent::kFling:
        onFling(event);
        break;
    default:
        break;
    }
    // Overwrites a null target with the widget that handled the event, which is what the test
    // after the child loop relies on one level up.
    if (event.handled) event.target = this;
}

void Widget::onClick(UIEvent&) {}
void Widget::onLongTap(UIEvent&) {}
void Widget::onDrag(UIEvent&) {}
void Widget::onKey(UIEvent&) {}
void Widget::onChar(UIEvent&) {}
void Widget::onPress(UIEvent&) {}
void Widget::onRelease(UIEvent&) {}
void Widget::onHold(UIEvent&) {}
void Widget::onFling(UIEvent&) {}
void Widget::onType9(UIEvent&) {}
void Widget::onFocusOut(UIEvent&) {}

void Widget::onBlink(UIEvent& event) {
    const std::uint8_t current = (focused_ && active_) ? 1 : 0;
    // Handled means the visible state changes: focused and active with phase 0 gives 1, with phase
    // 1 gives 0. The active byte is stored in both cases.
    event.handled = event.phase != current ? 1 : 0;
    setActive(event.phase != 0);
}

void Widget::onFocusIn(UIEvent& event) {
    // The event owns the command and deletes it; the widget travels as a plain number in value and
    // is not owned.
    event.postCommand(new Command(UIEvent::kFocusEnteredCommand, this));
}

void Widget::onActivate(UIEvent& event) {
    // The widget taps itself: press, click and release, each with the
    // event's position, their commands gathered into the event.
    UIEvent press(UIEvent::kPress);
    UIEvent click(UIEvent::kClick);
    UIEvent release(UIEvent::kRelease);
    if (event.hasPosition) {
        press.setPosition(event.position());
        click.setPosition(event.position());
        release.setPosition(event.position());
    }
    click.target = event.target;
    release.target = event.target;
    onPress(press);
    // Moved after each step, so the commands end up in the order press, click, release. The inner
    // events start with clickDone 1 and stay silent; the outer event's flag decides whether the
    // key click sounds.
    UIEvent::transferCommands(press, event);
    onClick(click);
    UIEvent::transferCommands(click, event);
    onRelease(release);
    UIEvent::transferCommands(release, event);
    // Only the release decides: a press or click that was handled does not count if the release
    // was not.
    event.handled = release.handled;
}

// --- Capture -------------------------------------------------------------------------

void Widget::setCapture(Widget* widget) { root()->capture_ = widget; }

// Answered by the root, so every widget of one tree gives the same answer. The pointer is not
// owned; removeChild and the destructor clear it when its widget leaves the tree.
Widget* Widget::getCapture() const { return root()->capture_; }

}  // namespace ui
