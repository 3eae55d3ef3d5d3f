// The scrolling container of lists and long pages.  A ScrollView shows one
// content widget through its viewport (the part of the view that nothing else
// covers) and moves it by drags, by decelerating flings, by the arrow keys and
// by its scroll bar; content pulled past an end springs back once the pointer
// lets go.  The bar follows the "ShowScrollBar" setting: a ButtonScrollBar with
// arrow buttons and a draggable thumb, or a thin ScrollIndicator that fades out
// after movement.  ScrollContent is the plain content that stacks its children.
//
// Subclasses that scroll something other than pixels of a content widget (a
// list scrolling by rows) override the virtual operations after the widget's.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/settingsfile/Setting.h"
#include "base/system/Functor.h"
#include "ui/core/Widget.h"
#include "ui/lists/KineticScroller.h"

namespace ui {

class ClickableImage;

// What scroll views need of the skin beyond the skin services: the inset kept
// free below their viewport and whether dialog backgrounds are left unpainted.
// Installed by the skin; while nothing is installed the inset is 0 and
// backgrounds are painted.
class ScrollViewStyle {
public:
    using BottomInset = std::int32_t (*)();
    using BackgroundSuppressed = bool (*)();

    static void setBottomInset(BottomInset inset) { bottomInset_ = inset; }
    static std::int32_t bottomInset() { return bottomInset_ ? bottomInset_() : 0; }
    static void setBackgroundSuppressed(BackgroundSuppressed suppressed) {
        backgroundSuppressed_ = suppressed;
    }
    static bool backgroundSuppressed() { return backgroundSuppressed_ ? backgroundSuppressed_() : false; }

private:
    static inline BottomInset bottomInset_ = nullptr;
    static inline BackgroundSuppressed backgroundSuppressed_ = nullptr;
};

// The range and position that both bars show.
class ScrollBar : public Widget {
public:
    explicit ScrollBar(Widget* parent);

    // Swaps min and max when min > max; clamps the value into the range;
    // the page is at least 1.
    virtual void setRange(std::int32_t minimum, std::int32_t maximum, std::int32_t page);
    // Stores value clamped into the range.
    virtual void setValue(std::int32_t value);

    std::int32_t minimum() const { return minimum_; }
    std::int32_t maximum() const { return maximum_; }
    std::int32_t value() const { return value_; }
    std::int32_t page() const { return page_; }
    bool isScrollable() const { return scrollable_ != 0; }

protected:
    std::int32_t minimum_ = 0;
    std::int32_t maximum_ = 0;
    std::int32_t value_ = 0;
    std::int32_t page_ = 1;
    std::uint8_t scrollable_ = 0;
};

// The thin bar without controls.  It appears when the position changes and
// hides 500 ms after the last change.
class ScrollIndicator : public ScrollBar, public os::Functor {
public:
    static constexpr std::uint32_t kHideDelayMs = 500;

    // Starts hidden.
    explicit ScrollIndicator(Widget* parent);
    ~ScrollIndicator() override;

    // The width of the thin track image; the height asked for.
    void setSize(const Size& size) override;
    void paint(graphics::Canvas& canvas) override;
    void setRange(std::int32_t minimum, std::int32_t maximum, std::int32_t page) override;
    void setValue(std::int32_t value) override;
    // The hide timer fired.
    void invoke(std::int32_t timerId, std::intptr_t flag) override;

    std::int32_t hideTimer() const { return hideTimer_; }
    // The thumb's length and offset from the track's top, for a track of that length.
    void thumbGeometry(std::int32_t track, std::int32_t& length, std::int32_t& offset) const;

private:
    void restartHideTimer();

    std::int32_t hideTimer_ = -1;
};

// The bar with an up button, a track with a draggable thumb and a down button.
// The buttons and taps on the track beside the thumb page the view (command 28);
// dragging the thumb posts the new value (command 27).
class ButtonScrollBar : public ScrollBar {
public:
    // The zone of the current press.
    enum Zone : std::int32_t { kNone = -1, kThumb = 0, kAbove = 1, kBelow = 2 };

    explicit ButtonScrollBar(Widget* parent);

    // The width of the widest part; the height asked for.
    void setSize(const Size& size) override;
    // The up button at the top, the down button at the bottom, the track between.
    void layout() override;
    void handleEvent(UIEvent& event) override;
    void onPress(UIEvent& event) override;
    void onRelease(UIEvent& event) override;
    void onHold(UIEvent& event) override;
    void onDrag(UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override;
    void draw(graphics::Canvas& canvas) override;
    void setRange(std::int32_t minimum, std::int32_t maximum, std::int32_t page) override;
    void setValue(std::int32_t value) override;

    // The track between the buttons, and the part of it the thumb moves in.
    Rect trackRect() const;
    Rect trackInner() const;
    // The thumb image's own height: the shortest thumb.
    static std::int32_t minimumThumb();
    // The height that shows both buttons and the shortest thumb.
    std::int32_t neededHeight() const;
    // The thumb's length and offset from the inner track's top.
    void thumbGeometry(std::int32_t& length, std::int32_t& offset) const;

    ClickableImage* upButton() const { return up_; }
    ClickableImage* downButton() const { return down_; }
    std::int32_t zone() const { return zone_; }

private:
    void updateButtons();
    void postZoneCommand(UIEvent& event);

    ClickableImage* up_;
    ClickableImage* down_;
    std::int32_t zone_ = kNone;
    std::int32_t pressOffset_ = 0;
    std::int32_t pressY_ = 0;
};

class ScrollView : public Widget, public os::SettingListener {
public:
    // Commands: posted after each scroll by drag or key; a thumb drag's new
    // value; a page (value 1 down, 0 up).
    static constexpr std::int32_t kScrolledCommand = 20;
    static constexpr std::int32_t kScrollToCommand = 27;
    static constexpr std::int32_t kPageCommand = 28;
    // The skin colour of the background ("DlgBgColor1").
    static constexpr std::int32_t kBackgroundColour = 38;
    // Key codes (the high byte of the key word).
    static constexpr std::uint16_t kKeyUp = 0x26;
    static constexpr std::uint16_t kKeyDown = 0x28;
    // The friction of a fling per 10 ms step.
    static constexpr float kFlingFriction = 0.99f;

    ScrollView(Widget* parent, bool paintBackground, bool ignoreArrowKeys);
    ~ScrollView() override;

    // The viewport comes from the new size; a button bar that no longer fits
    // gives way to the indicator, and returns once the view is tall enough.
    void setSize(const Size& size) override;
    void layout() override;
    bool canFocus(Widget* candidate) override;
    bool isAnimated() override;
    void handleEvent(UIEvent& event) override;
    void onPress(UIEvent& event) override;
    void onRelease(UIEvent& event) override;
    void onFling(UIEvent& event) override;
    // Stops a fling and puts the position back into range at once.
    void stopAnimation() override;
    void paint(graphics::Canvas& canvas) override;
    // paint draws the children itself.
    void draw(graphics::Canvas& canvas) override;
    void settingsChanged(const os::List<os::Setting*>& settings) override;
    void onChildRemoved(Widget* child) override;

    // --- Virtual operations after the widget's -----------------------------------
    // Never clamps: a position out of range springs back at the next paints.
    virtual void scrollTo(std::int32_t position);
    virtual std::int32_t scrollPosition();
    virtual void scrollBy(std::int32_t delta);
    // Replaces the bar by the kind the setting asks for, hidden until the next layout.
    virtual void createScrollBar();
    virtual std::int32_t contentHeight();
    virtual std::int32_t viewportHeight();
    // The signed distance that brings the position back into range; 0 in range.
    virtual std::int32_t overscroll();
    virtual Point scrollBarPosition();

    // Deletes the old content; ignores null and the current content.
    void setContent(Widget* content);
    Widget* content() const { return content_; }
    ScrollBar* scrollBar() const { return bar_; }
    const Rect& viewport() const { return viewport_; }
    KineticScroller& scroller() { return scroller_; }
    // Pixels per page; 0 pages by the viewport height.
    void setPageStep(std::int32_t pixels) { pageStep_ = pixels; }
    // Pages down (true) or up and pulls the position back into range.
    void page(bool down);
    // Scrolls so that widget, inside this view, is in sight.
    void makeVisible(Widget* widget);
    // The largest part of the view's bounds that the rectangles drawn above it
    // leave free, less the bottom inset; the old viewport when nothing is left.
    void computeViewport();
    // The slab of bounds that remains beside each covering rectangle in turn.
    static Rect largestFreeSlab(Rect bounds, const os::Vector<Rect>& covering);
    static bool showScrollBarSetting();

protected:
    // Sets the bar's range; a change of its scrollable flag shows or hides it.
    void setScrollRange(std::int32_t minimum, std::int32_t maximum, std::int32_t page);
    void replaceBar(ScrollBar* bar);
    // Starts the motion back into range, unless the pointer still holds the view.
    void springBack();

    ScrollBar* bar_ = nullptr;
    std::int32_t backgroundColour_ = kBackgroundColour;
    Rect viewport_;
    Widget* content_ = nullptr;
    std::int32_t position_ = 0;
    std::uint8_t paintBackground_;
    std::uint8_t ignoreArrowKeys_;
    std::uint8_t swallowClick_ = 0;
    std::int32_t lastX_ = 0;
    std::int32_t lastY_ = 0;
    std::uint8_t dragByChild_ = 0;
    std::int32_t buttonBarHeight_ = -1;
    KineticScroller scroller_;
    std::int32_t pageStep_ = 0;

private:
    void handleDrag(UIEvent& event);
    void afterRouting(UIEvent& event);
};

// A popup's scroll view: no background, no arrow keys, always the indicator.
// Its content takes the fixed width, and the view is as tall as the content
// with the bottom inset, up to the maximum.
class PopupScrollView : public ScrollView {
public:
    PopupScrollView(Widget* parent, std::int32_t width, std::int32_t maximumHeight);

    void setSize(const Size& size) override;
    void createScrollBar() override;

private:
    std::int32_t fixedWidth_;
    std::int32_t maximumHeight_;
};

// A scroll view given its content at construction: background painted, no
// arrow keys, always the indicator.
class FixedContentScrollView : public ScrollView {
public:
    FixedContentScrollView(Widget* parent, Widget* content);

    void createScrollBar() override;
};

// Content that stacks its visible children top to bottom, each at its own
// height and the content's width; with the margin flag a margin of 4 size
// units is kept at the left, right, top and bottom.
class ScrollContent : public Widget {
public:
    // Becomes view's content.
    ScrollContent(ScrollView* view, bool margin);

    void layout() override;

private:
    std::uint8_t margin_;
};

}  // namespace ui
