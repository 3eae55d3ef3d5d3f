// The base of every control, panel, list, button and dialog body.  Widgets
// form a tree whose positions are absolute (root coordinates): moving a
// widget moves its whole subtree.  A widget lays out its children by their
// alignment flags, draws itself and then its children, and keeps a dirty
// flag that tells the window whether a repaint is due.  The root (the widget
// without a parent) keeps the state the tree shares: the focus list with the
// focus index, and the capture widget.
//
// A widget owns its children: its destructor deletes them.  Application
// thread only.
#pragma once

#include <cstdint>

#include "base/collections/PtrArray.h"
#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"

namespace graphics {
class Canvas;
}

namespace ui {

class UIEvent;
struct WidgetAnimation;

using os::Point;
using os::Rect;

struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

class Widget {
public:
    // Layout flags: how a parent places the widget in the area it gives it.
    // Neither left nor right centres horizontally, neither top nor bottom
    // vertically.  Bits above these are free for subclasses.
    static constexpr std::int32_t kAlignLeft = 0x01;
    static constexpr std::int32_t kAlignRight = 0x02;
    static constexpr std::int32_t kAlignTop = 0x04;
    static constexpr std::int32_t kAlignBottom = 0x08;
    static constexpr std::int32_t kFillHeight = 0x10;
    static constexpr std::int32_t kFillWidth = 0x20;
    static constexpr std::int32_t kFillBoth = kFillWidth | kFillHeight;

    // Focus moves by direction.
    enum Direction : std::int32_t { kLeft = 0, kRight = 1, kUp = 2, kDown = 3 };

    // A non-null parent adopts the widget at once, so the parent's
    // onChildAdded sees the child while it is still a plain Widget under
    // construction: its own overrides do not run yet.
    explicit Widget(Widget* parent = nullptr, std::int32_t layoutFlags = 0);
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    // --- The virtual operations, in table order ---------------------------
    virtual ~Widget();
    // Moves the widget and every descendant by the same delta.
    virtual void setPosition(const Point& position);
    // Lays out in any case; marks dirty only when the size changed.
    virtual void setSize(const Size& size);
    // Places every child by its flags in this widget's rectangle, last first.
    virtual void layout();
    virtual void setActive(bool active);
    // True when the value changed.
    virtual bool setHidden(bool hidden);
    virtual bool isHidden() const;
    virtual void setDisabled(bool disabled);
    virtual bool isDisabled() const;
    // True skips the widget for the event.
    virtual bool filterEvent(UIEvent& event);
    // The rectangles of everything drawn above child.
    virtual void collectCoveringRects(Widget* child, os::Vector<Rect>& list);
    virtual void collectRects(os::Vector<Rect>& list);
    virtual bool hitTest(const Point& point);
    // Whether candidate may take the focus below this widget.  A focusable
    // control answers true for itself while enabled and visible.
    virtual bool canFocus(Widget* candidate);
    virtual void setFlags(std::int32_t flags);
    virtual std::int32_t getFlags() const;
    // The widget's own tap tolerance after it handled a press.
    virtual bool getTapArea(Rect& area);
    // True counts the widget as dirty whenever it is visible in the area.
    virtual bool isAnimated();
    // After focused and active changed.
    virtual void onFocusChanged();
    // Routes to the children, then to this widget's handler.
    virtual void handleEvent(UIEvent& event);
    // The handlers, one per event type (in this order, not the types').
    virtual void onClick(UIEvent& event);
    virtual void onLongTap(UIEvent& event);
    virtual void onDrag(UIEvent& event);
    virtual void onKey(UIEvent& event);
    virtual void onChar(UIEvent& event);
    virtual void onPress(UIEvent& event);
    virtual void onRelease(UIEvent& event);
    virtual void onHold(UIEvent& event);
    virtual void onFling(UIEvent& event);
    virtual void onBlink(UIEvent& event);
    virtual void onType9(UIEvent& event);
    virtual void onFocusOut(UIEvent& event);
    virtual void onFocusIn(UIEvent& event);
    virtual void onActivate(UIEvent& event);
    virtual void stopAnimation();
    // The widget's own content.
    virtual void paint(graphics::Canvas& canvas);
    // paint, then the children.
    virtual void draw(graphics::Canvas& canvas);
    // On the new parent, after onParentSet on the child.
    virtual void onChildAdded(Widget* child);
    virtual void onParentSet(Widget* parent);
    // On the parent after removeChild took the child away (and before a
    // dying child is gone): containers drop what they keep about it.
    virtual void onChildRemoved(Widget* child);

    // --- Tree ---------------------------------------------------------------
    // Takes the child from its old parent first.  A null child, this widget
    // itself or one of its ancestors is refused.
    void addChild(Widget* child);
    // Detaches one of this widget's children without deleting it.
    void removeChild(Widget* child);
    Widget* root();
    const Widget* root() const;
    std::int32_t depth() const;
    // True when ancestor is a proper ancestor of this widget.
    bool isDescendantOf(const Widget* ancestor) const;
    // The deepest widget that is an ancestor of both (or one of them); null
    // when they belong to different trees.
    static Widget* lowestCommonAncestor(Widget* a, Widget* b);
    Widget* parent() const { return parent_; }
    std::uint32_t childCount() const { return children_.count(); }
    Widget* childAt(std::uint32_t index) const { return children_[index]; }

    // --- Geometry -----------------------------------------------------------
    std::int32_t x() const { return x_; }
    std::int32_t y() const { return y_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    Point position() const { return {x_, y_}; }
    Size size() const { return {width_, height_}; }
    void getBounds(Rect& out) const;
    Rect bounds() const;
    void getScrollOffset(Point& out) const { out = {scrollX_, scrollY_}; }
    void setScrollOffset(const Point& offset) {
        scrollX_ = offset.x;
        scrollY_ = offset.y;
    }
    // Places child by its flags in area (this widget's rectangle when null).
    void placeChild(Widget* child, const Rect* area);
    // layout on this widget and each ancestor up to the root.
    void relayoutUp();
    // Visible, at least one pixel each way, and sharing a pixel with r.
    bool intersects(const Rect& r);

    // --- Drawing ------------------------------------------------------------
    // Draws the subtree when it meets the canvas; clears the dirty flags.
    void render(graphics::Canvas& canvas);
    void drawChildren(graphics::Canvas& canvas);
    bool isDirtyIn(const Rect& r);
    bool childNeedsRepaint(const Rect& r);
    void clearDirtyBelow();
    void stopAnimationsBelow();
    bool isDirty() const { return dirty_ != 0; }
    void markDirty() { dirty_ = 1; }

    // --- State ----------------------------------------------------------------
    bool isFocused() const { return focused_ != 0; }
    bool isActive() const { return active_ != 0; }
    bool isContainer() const { return container_ != 0; }

    // --- Events, focus and capture (WidgetFocus.cpp for the focus) ------------
    // Offers the event to widget and its subtree.
    static void offerEvent(Widget* widget, UIEvent& event);

    // Each of these works on the root's focus list, which takes only
    // widgets of this tree below the root (others are ignored).
    void joinFocusChain(Widget* widget);
    void removeFromFocusChain(Widget* widget);
    // Moves widget to position in the list; returns the position used, or
    // -1 for a widget the list does not take.
    std::int32_t moveInFocusOrder(Widget* widget, std::int32_t position);
    std::int32_t focusListIndexOf(const Widget* widget) const;
    Widget* focusListAt(std::int32_t index) const;
    std::uint32_t focusListCount() const;
    Widget* focusedWidget() const;
    bool setFocus(Widget* target);
    void clearFocus();
    // The next or previous entry that filter->canFocus accepts, with
    // wrap-around; null (and nothing focused) when none does.  A null filter
    // stands for the root.
    Widget* focusNext(Widget* filter);
    Widget* focusPrev(Widget* filter);
    Widget* focusLeft(Widget* filter) { return focusMove(kLeft, filter); }
    Widget* focusRight(Widget* filter) { return focusMove(kRight, filter); }
    Widget* focusUp(Widget* filter) { return focusMove(kUp, filter); }
    Widget* focusDown(Widget* filter) { return focusMove(kDown, filter); }
    // The geometric move on the root; focusNext on any other widget.
    Widget* focusMove(std::int32_t direction, Widget* filter);

    // The scoring of geometric focus moves; lower is nearer, 2147483647 out
    // of reach.  area is the size the wrap-around shifts candidates by.
    static std::uint32_t focusScore(std::int32_t direction, const Rect& current, const Rect& candidate,
                                    const Size& area);
    // 0 when [a, a + la) and [b, b + lb) overlap, else the distance of their
    // middles.
    static std::uint32_t axisOffset(std::int32_t a, std::int32_t b, std::int32_t la, std::int32_t lb);
    // The rounded length of the gap between the rectangles.
    static std::uint32_t rectGap(const Rect& current, const Rect& candidate);

    void setCapture(Widget* widget);
    Widget* getCapture() const;

protected:
    // Takes the animation; a running one is counted on the top window until
    // stopAnimation.  Any animation installed before is stopped first.
    void installAnimation(WidgetAnimation* animation);
    WidgetAnimation* animation() const { return animation_; }
    void setContainer(bool container) { container_ = container ? 1 : 0; }

    WidgetAnimation* animation_ = nullptr;
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::uint8_t focused_ = 0;
    std::uint8_t hidden_ = 0;
    std::uint8_t disabled_ = 0;
    std::uint8_t active_ = 0;
    std::int32_t layoutFlags_;
    // No area of its own: hit tests and rectangles come from the children.
    std::uint8_t container_ = 0;
    std::uint8_t dirty_ = 1;
    std::int32_t scrollX_ = 0;
    std::int32_t scrollY_ = 0;
    Widget* parent_ = nullptr;
    // Root only.
    os::PtrArray<Widget> focusList_{false};
    std::int32_t focusIndex_ = 0;
    os::PtrArray<Widget> children_{false};
    // Root only.
    Widget* capture_ = nullptr;
    // Free for subclasses.
    std::int32_t reserved_ = -1;

private:
    void loseFocus(Widget* entry);
    void gainFocus(std::int32_t index);
    Widget* focusStep(bool forward, Widget* filter);
};

}  // namespace ui
