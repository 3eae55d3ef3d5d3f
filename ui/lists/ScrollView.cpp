/*
 * Moves a content widget behind a viewport and shows its position on a bar: a thin indicator that
 * hides by a timer, or one with buttons and a thumb to drag. layout() finds the viewport, sizes
 * the content and sets the bar's range; scrollTo() moves content and bar together. The button bar
 * moves nothing itself: it posts commands that the view carries out in afterRouting(). Flings and
 * the return from beyond an end share one scroller, stepped in paint(). Bars are replaced on
 * setting, content and size changes, so a pointer to one must not be kept.
 */
#include "ui/lists/ScrollView.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "app/base/ApplicationBase.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Frame.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"

namespace ui {

namespace img = graphics::img;
using graphics::ImageSpec;
using graphics::Picture;

namespace {

// Sizes below 1 are raised to 1; callers that want only an image's natural size pass 1 x 1.
// Without an image cache the picture is returned with no image set.
Picture pictureFor(const ImageSpec& image, std::int32_t width, std::int32_t height) {
    Picture picture(std::max(width, 1), std::max(height, 1));
    if (graphics::ImageCache* cache = Toolkit::imageCache()) setPictureImage(*cache, picture, image);
    return picture;
}

Rect frameInner(const ImageSpec& image, const Rect& rect) {
    return Frame::innerRect(pictureFor(image, rect.width(), rect.height()), rect, 0);
}

// An empty rectangle or a missing image cache draws nothing.
void drawFrame(graphics::Canvas& canvas, const Rect& rect, const ImageSpec& image) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    if (graphics::ImageCache* cache = Toolkit::imageCache()) Frame::drawBox(*cache, canvas, rect, image);
}

// The skin's scale factor, or 1 while no skin is installed.
std::int32_t sizeUnit() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->logPixel() : 1;
}

// Takes 64 bits so that a sum or product is limited before it is narrowed to 32.
std::int32_t clampInt(std::int64_t value, std::int32_t low, std::int32_t high) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, low, high));
}

// The thumb of a track: at least minimum long, and placed by the value.  The length
// is the float division the bars have always used, truncated.
void thumbOf(std::int32_t track, std::int32_t minimum, std::int32_t maximum, std::int32_t page,
             std::int32_t value, std::int32_t shortest, std::int32_t& length, std::int32_t& offset) {
    // With a track of 200, range 0 to 300 and page 100 the length is 200 * 100 / 400 = 50, and
    // value 150 gives the offset 150 * 150 / 300 = 75. The 64-bit span keeps extreme ends from
    // overflowing.
    const std::int64_t span = static_cast<std::int64_t>(maximum) - minimum;
    const float whole = static_cast<float>(span + page);
    const std::int32_t proportional =
        whole > 0.0f ? static_cast<std::int32_t>(static_cast<float>(track) * static_cast<float>(page) / whole)
                     : track;
    length = std::max(proportional, shortest);
    // Scales over the room left beside the thumb, so at the maximum the thumb ends exactly where
    // the track does. An empty range leaves it at the top.
    offset = span > 0 ? static_cast<std::int32_t>(static_cast<std::int64_t>(track - length) *
                                                  (static_cast<std::int64_t>(value) - minimum) / span)
                      : 0;
}

// The newest command of the event, or null when it has none.
Command* lastCommand(const UIEvent& event) {
    const std::uint32_t count = event.commands.size();
    return count != 0 ? event.commands[count - 1] : nullptr;
}

}  // namespace

// --- ScrollBar -----------------------------------------------------------------------

ScrollBar::ScrollBar(Widget* parent) : Widget(parent, 0) {}

// Accepts the ends in either order, pulls the value into the new range and keeps the page at 1 or
// more, so the thumb calculation does not divide by zero. Equal ends mean there is nothing to
// scroll.
void ScrollBar::setRange(std::int32_t minimum, std::int32_t maximum, std::int32_t page) {
    if (minimum > maximum) std::swap(minimum, maximum);
    minimum_ = minimum;
    maximum_ = maximum;
    value_ = std::clamp(value_, minimum_, maximum_);
    page_ = std::max(page, 1);
    scrollable_ = minimum_ < maximum_ ? 1 : 0;
}

// The value stays inside the range even when the view is dragged past an end: with range 0 to 300,
// a position of -20 shows as 0.
void ScrollBar::setValue(std::int32_t value) { value_ = std::clamp(value, minimum_, maximum_); }

// --- ScrollIndicator -----------------------------------------------------------------

ScrollIndicator::ScrollIndicator(Widget* parent) : ScrollBar(parent) { setHidden(true); }

// The timer holds a pointer to this object and must be stopped before it goes. An exception must
// not leave a destructor, so it is dropped.
ScrollIndicator::~ScrollIndicator() {
    try {
        Toolkit::killTimer(hideTimer_);
    } catch (...) {
    }
}

// The width comes from the track image; the caller's width is ignored.
void ScrollIndicator::setSize(const Size& size) {
    Widget::setSize(Size{pictureFor(img::kNpScrollBgThin, 1, 1).naturalWidth, size.height});
}

void ScrollIndicator::thumbGeometry(std::int32_t track, std::int32_t& length, std::int32_t& offset) const {
    thumbOf(track, minimum_, maximum_, page_, value_, pictureFor(img::kNpScrollBarThin, 1, 1).naturalHeight,
            length, offset);
}

// The track image is only measured, to find where the thumb may run; the thumb is all that is
// drawn. An empty range draws nothing.
void ScrollIndicator::paint(graphics::Canvas& canvas) {
    if (width_ <= 0 || height_ <= 0 || maximum_ == minimum_) return;
    const Rect track = frameInner(img::kNpScrollBgThin, bounds());
    std::int32_t length = 0, offset = 0;
    thumbGeometry(track.height(), length, offset);
    drawFrame(canvas, Rect(track.x0, track.y0 + offset, track.x1, track.y0 + offset + length),
              img::kNpScrollBarThin);
}

// Restarts the delay only when scrolling becomes possible or stops being so, so a repeated layout
// with the same result does not keep the indicator on screen.
void ScrollIndicator::setRange(std::int32_t minimum, std::int32_t maximum, std::int32_t page) {
    const std::uint8_t wasScrollable = scrollable_;
    ScrollBar::setRange(minimum, maximum, page);
    if (scrollable_ != wasScrollable) restartHideTimer();
}

// Compares after the value has been limited, so pushing further at an end does not bring the
// indicator back.
void ScrollIndicator::setValue(std::int32_t value) {
    const std::int32_t old = value_;
    ScrollBar::setValue(value);
    // Content that cannot scroll has no position to show: the indicator would
    // appear and never be hidden, as its timer only runs while scrollable.
    if (value_ == old || !scrollable_) return;
    setHidden(false);
    restartHideTimer();
}

// Stops the running timer first, so each move gives the full delay again and at most one timer is
// pending.
void ScrollIndicator::restartHideTimer() {
    if (!scrollable_) return;
    Toolkit::killTimer(hideTimer_);
    hideTimer_ = Toolkit::startTimer(kHideDelayMs, this);
}

// Ignores any timer but its own. Stopping it here makes it fire once, and the repaint is requested
// because hiding happens outside any input.
void ScrollIndicator::invoke(std::int32_t timerId, std::intptr_t) {
    if (timerId != hideTimer_ || hideTimer_ == -1) return;
    Toolkit::killTimer(hideTimer_);
    setHidden(true);
    Toolkit::requestRepaint();
}

// --- ButtonScrollBar -------------------------------------------------------------------

ButtonScrollBar::ButtonScrollBar(Widget* parent)
    : ScrollBar(parent),
      up_(new ClickableImage(this, img::kNpScrollTopButton, &img::kNpScrollTopButtonP,
                             &img::kNpScrollTopButtonD)),
      down_(new ClickableImage(this, img::kNpScrollBottomButton, &img::kNpScrollBottomButtonP,
                               &img::kNpScrollBottomButtonD)) {
    updateButtons();
}

// Takes the widest of the two buttons and the track image as the width, whatever the caller
// passed; only the height is used.
void ButtonScrollBar::setSize(const Size& size) {
    const std::int32_t width =
        std::max({up_->width(), down_->width(), pictureFor(img::kNpScrollBg, 1, 1).naturalWidth});
    Widget::setSize(Size{width, size.height});
}

// Places the buttons at the two ends; the track is what remains between them.
void ButtonScrollBar::layout() {
    up_->setPosition({x_, y_});
    down_->setPosition({x_, y_ + height_ - down_->height()});
}

Rect ButtonScrollBar::trackRect() const {
    return Rect(x_, y_ + up_->height(), x_ + width_, y_ + height_ - down_->height());
}

// On a bar too short for a track, returns an empty rectangle at its top left corner instead of
// measuring a frame of no size.
Rect ButtonScrollBar::trackInner() const {
    const Rect track = trackRect();
    if (track.width() <= 0 || track.height() <= 0) return Rect(track.x0, track.y0, track.x0, track.y0);
    return frameInner(img::kNpScrollBg, track);
}

std::int32_t ButtonScrollBar::minimumThumb() { return pictureFor(img::kNpScrollBar, 1, 1).naturalHeight; }

// The height at which the track is just as long as the shortest thumb. ScrollView::setSize
// remembers it to decide when the buttons may come back.
std::int32_t ButtonScrollBar::neededHeight() const {
    return minimumThumb() + up_->height() + down_->height();
}

void ButtonScrollBar::thumbGeometry(std::int32_t& length, std::int32_t& offset) const {
    thumbOf(trackInner().height(), minimum_, maximum_, page_, value_, minimumThumb(), length, offset);
}

// The base routes the event to the two buttons; their clicks are then rewritten in place into page
// commands, 0 for up and 1 for down. Counting from the number before routing leaves earlier
// commands alone.
void ButtonScrollBar::handleEvent(UIEvent& event) {
    const std::uint32_t before = event.commands.size();
    ScrollBar::handleEvent(event);
    // The arrows page rather than step a line.
    for (std::uint32_t i = before; i < event.commands.size(); ++i) {
        Command* command = event.commands[i];
        if (command->id != ClickableImage::kClickCommand) continue;
        if (command->value == reinterpret_cast<std::intptr_t>(up_)) {
            command->id = ScrollView::kPageCommand;
            command->value = 0;
        } else if (command->value == reinterpret_cast<std::intptr_t>(down_)) {
            command->id = ScrollView::kPageCommand;
            command->value = 1;
        }
    }
}

// Settles for the whole gesture what was hit. With the inner track at 30, offset 75 and length 50,
// the thumb covers 105 to 154, so y 155 is already below. Above or below it pages at once; on the
// thumb, the stored offset and y serve onDrag().
void ButtonScrollBar::onPress(UIEvent& event) {
    const Rect track = trackInner();
    if (!track.contains(event.position())) return;
    std::int32_t length = 0, offset = 0;
    thumbGeometry(length, offset);
    const std::int32_t thumbTop = track.y0 + offset;
    zone_ = event.y < thumbTop ? kAbove : event.y >= thumbTop + length ? kBelow : kThumb;
    pressOffset_ = offset;
    pressY_ = event.y;
    event.handled = 1;
    postZoneCommand(event);
}

void ButtonScrollBar::onRelease(UIEvent&) { zone_ = kNone; }

// Repeats the page command while the press is held, by the zone found at the press.
void ButtonScrollBar::onHold(UIEvent& event) { postZoneCommand(event); }

// A press on the thumb or outside the track posts nothing.
void ButtonScrollBar::postZoneCommand(UIEvent& event) {
    if (zone_ == kAbove) event.postCommand(new Command(ScrollView::kPageCommand, std::intptr_t{0}));
    if (zone_ == kBelow) event.postCommand(new Command(ScrollView::kPageCommand, std::intptr_t{1}));
}

// Keeps the grabbed point of the thumb under the finger. With the track at 0, room 150 and range 0
// to 300, a press at y 100 with offset 75 dragged to 130 moves the thumb to 105, which is value
// 105 * 300 / 150 = 210.
void ButtonScrollBar::onDrag(UIEvent& event) {
    if (zone_ != kThumb || maximum_ == minimum_) return;
    const Rect track = trackInner();
    std::int32_t length = 0, offset = 0;
    thumbGeometry(length, offset);
    const std::int32_t room = track.height() - length;
    event.handled = 1;
    // A thumb that fills the track has nowhere to go.
    if (room <= 0) return;
    // A finger beyond the track counts as being at its end.
    const std::int32_t y = std::clamp(event.current.y, track.y0, track.y1);
    const std::int32_t moved = clampInt(static_cast<std::int64_t>(y) + pressOffset_ - pressY_, 0, room);
    const std::int64_t span = static_cast<std::int64_t>(maximum_) - minimum_;
    const std::int32_t value =
        clampInt(static_cast<std::int64_t>(moved) * span / room + minimum_, minimum_, maximum_);
    // The bar leaves its own value alone; the view answers the command with scrollTo(), which sets
    // both content and bar.
    event.postCommand(new Command(ScrollView::kScrollToCommand, static_cast<std::intptr_t>(value)));
}

// The track is drawn even with nothing to scroll; the thumb is then left out.
void ButtonScrollBar::paint(graphics::Canvas& canvas) {
    const Rect track = trackRect();
    drawFrame(canvas, track, img::kNpScrollBg);
    if (maximum_ == minimum_) return;
    const Rect inner = trackInner();
    std::int32_t length = 0, offset = 0;
    thumbGeometry(length, offset);
    // The pressed look needs the bar to be active and not disabled.
    const ImageSpec& thumb = !isDisabled() && isActive() ? img::kNpScrollBarP : img::kNpScrollBar;
    drawFrame(canvas, Rect(inner.x0, inner.y0 + offset, inner.x1, inner.y0 + offset + length), thumb);
}

// The buttons are children and are drawn after the track and thumb.
void ButtonScrollBar::draw(graphics::Canvas& canvas) {
    paint(canvas);
    drawChildren(canvas);
}

void ButtonScrollBar::setRange(std::int32_t minimum, std::int32_t maximum, std::int32_t page) {
    ScrollBar::setRange(minimum, maximum, page);
    updateButtons();
}

void ButtonScrollBar::setValue(std::int32_t value) {
    ScrollBar::setValue(value);
    updateButtons();
}

// A button is disabled once the value has reached its end; an empty range disables both.
void ButtonScrollBar::updateButtons() {
    up_->setDisabled(value_ <= minimum_);
    down_->setDisabled(value_ >= maximum_);
}

// --- ScrollView ------------------------------------------------------------------------

bool ScrollView::showScrollBarSetting() { return settings::Settings::instance().ShowScrollBar.get(); }

ScrollView::ScrollView(Widget* parent, bool paintBackground, bool ignoreArrowKeys)
    : Widget(parent, kFillBoth),
      paintBackground_(paintBackground ? 1 : 0),
      ignoreArrowKeys_(ignoreArrowKeys ? 1 : 0) {
    // Named with its class because a constructor does not reach a derived override. The variants
    // with a fixed indicator therefore create their own bar again in their constructors.
    ScrollView::createScrollBar();
    app::ScreenSize screen;
    // Until the first layout the whole screen stands in as the viewport.
    if (app::ApplicationBase* application = app::ApplicationBase::instance())
        screen = application->screenSize();
    viewport_ = Rect(0, 0, screen.width, screen.height);
    settings::Settings& all = settings::Settings::instance();
    // The setting is watched so that the kind of bar changes while the view is open.
    all.registry().addListener(this, all.ShowScrollBar);
}

// The settings live on and would otherwise call a deleted view. Exceptions are dropped, as they
// must not leave a destructor.
ScrollView::~ScrollView() {
    try {
        settings::Settings& all = settings::Settings::instance();
        all.removeListener(this, all.ShowScrollBar);
    } catch (...) {
    }
    // The children go with the widget; the bar and the content are among them.
}

void ScrollView::settingsChanged(const os::List<os::Setting*>& changed) {
    settings::Settings& all = settings::Settings::instance();
    for (os::Setting* setting : changed) {
        if (setting != &all.ShowScrollBar) continue;
        // The new bar starts hidden and without the view's range; the layout that follows supplies
        // size, place and range. One rebuild is enough however many settings changed.
        createScrollBar();
        layout();
        return;
    }
}

void ScrollView::onChildRemoved(Widget* child) {
    // Content taken away or deleted by someone else must not be scrolled or drawn.
    if (child == content_) content_ = nullptr;
}

// Deletes the old bar and keeps the new one as a child. It starts hidden, and setScrollRange()
// shows it when there is something to scroll, so a layout has to follow.
void ScrollView::replaceBar(ScrollBar* bar) {
    delete bar_;
    bar_ = bar;
    bar_->setHidden(true);
}

void ScrollView::createScrollBar() {
    if (showScrollBarSetting())
        replaceBar(new ButtonScrollBar(this));
    else
        replaceBar(new ScrollIndicator(this));
}

// Takes ownership of the content and deletes the old one. Null, or the content already shown,
// changes nothing.
void ScrollView::setContent(Widget* content) {
    if (!content || content == content_) return;
    delete content_;
    content_ = nullptr;
    addChild(content);
    // If addChild() did not make this view the parent, the view stays without content and the
    // pointer is not kept.
    if (content->parent() != this) return;
    content_ = content;
    // A fresh bar carries no range over from the old content; the next layout() sets the new one.
    createScrollBar();
    scrollTo(0);
}

// Accepts positions beyond both ends, so a drag can pull the content past them. The content
// follows exactly, while the bar limits the value to its range.
void ScrollView::scrollTo(std::int32_t position) {
    if (content_) {
        position_ = position;
        content_->setPosition({content_->x(), viewport_.y0 - position});
        content_->setSize(content_->size());
    }
    bar_->setValue(position);
}

std::int32_t ScrollView::scrollPosition() { return content_ ? position_ : 0; }

void ScrollView::scrollBy(std::int32_t delta) { scrollTo(scrollPosition() + delta); }

std::int32_t ScrollView::contentHeight() { return content_ ? content_->height() : 0; }

std::int32_t ScrollView::viewportHeight() { return viewport_.height(); }

// The distance that, added to the position, brings it back in range. With content 500 and view
// 200, position 350 gives -50 and position -20 gives 20. Content shorter than the view belongs at
// 0, so position 10 gives -10.
std::int32_t ScrollView::overscroll() {
    const std::int32_t position = scrollPosition();
    const std::int32_t content = contentHeight();
    const std::int32_t view = viewportHeight();
    const std::int32_t target = view + position > content ? content - view : position;
    return target < 0 ? -position : target - position;
}

// Aligned to the right edge of the viewport by the bar's own width, so the bar has to be sized
// before it is placed.
Point ScrollView::scrollBarPosition() {
    return {viewport_.x0 + viewport_.width() - bar_->width(), viewport_.y0};
}

// Cuts each covering rectangle away in turn and keeps the best of the four slabs left around it.
// In a 400 x 300 area, a strip over the bottom 60 rows leaves the 400 x 240 above. Later
// rectangles are measured against what is left, so their order can change the result.
Rect ScrollView::largestFreeSlab(Rect b, const os::Vector<Rect>& covering) {
    for (std::uint32_t i = 0; i < covering.size(); ++i) {
        const Rect& r = covering[i];
        const Rect in(std::max(r.x0, b.x0), std::max(r.y0, b.y0), std::min(r.x1, b.x1), std::min(r.y1, b.y1));
        if (in.x0 >= in.x1 || in.y0 >= in.y1) continue;
        const std::int64_t width = b.width();
        const std::int64_t height = b.height();
        // Side slabs count half, so a strip above or below wins over an equal one beside.
        const std::int64_t areas[4] = {
            (static_cast<std::int64_t>(in.y0) - b.y0) * width,
            (static_cast<std::int64_t>(in.x0) - b.x0) * height / 2,
            (static_cast<std::int64_t>(b.y1) - in.y1) * width,
            (static_cast<std::int64_t>(b.x1) - in.x1) * height / 2,
        };
        const Rect slabs[4] = {
            Rect(b.x0, b.y0, b.x1, in.y0),
            Rect(b.x0, b.y0, in.x0, b.y1),
            Rect(b.x0, in.y1, b.x1, b.y1),
            Rect(in.x1, b.y0, b.x1, b.y1),
        };
        std::int32_t best = 0;
        // Strictly greater, so equal slabs go to the earlier one: above, left, below, right.
        for (std::int32_t k = 1; k < 4; ++k)
            if (areas[k] > areas[best]) best = k;
        b = slabs[best];
    }
    return b;
}

void ScrollView::computeViewport() {
    os::Vector<Rect> covering;
    if (parent_) parent_->collectCoveringRects(this, covering);
    Rect free = largestFreeSlab(bounds(), covering);
    free.y1 -= ScrollViewStyle::bottomInset();
    // If everything is covered or the inset uses up the rest, the last usable viewport stays, so
    // the view is not laid out into nothing.
    if (free.x1 > free.x0 && free.y1 > free.y0) viewport_ = free;
}

void ScrollView::setScrollRange(std::int32_t minimum, std::int32_t maximum, std::int32_t page) {
    // Content shorter than the viewport has nothing to scroll; left as it is, the
    // bar would swap the ends and offer a range of the missing height.
    maximum = std::max(maximum, minimum);
    const bool was = bar_->isScrollable();
    bar_->setRange(minimum, maximum, page);
    // Touches the visibility only when scrolling becomes possible or impossible; otherwise each
    // layout would bring back an indicator its timer has hidden.
    if (bar_->isScrollable() != was) bar_->setHidden(!bar_->isScrollable());
}

void ScrollView::layout() {
    computeViewport();
    if (viewport_.width() <= 0 || viewport_.height() <= 0) return;
    const std::int32_t view = viewport_.height();
    if (content_) {
        // The content first gets the full width, because its height may depend on it and the range
        // is taken from that height.
        content_->setPosition({viewport_.x0, viewport_.y0 - scrollPosition()});
        content_->setSize(Size{viewport_.width(), content_->height()});
    }
    // Passing its own size lets the bar correct its width from the images before the position is
    // worked out from that width.
    bar_->setSize(bar_->size());
    bar_->setPosition(scrollBarPosition());
    bar_->setSize(Size{bar_->width(), view});
    if (content_) {
        setScrollRange(0, content_->height() - view, view);
        // With the setting on, a visible bar takes its width from the content. Narrower content
        // can become taller, so the range is worked out a second time.
        if (!bar_->isHidden() && showScrollBarSetting()) {
            content_->setSize(Size{viewport_.width() - bar_->width(), content_->height()});
            setScrollRange(0, content_->height() - view, view);
        }
    }
    // Comes after the range, as the bar limits the value to whatever range it has at that moment.
    bar_->setValue(scrollPosition());
    if (content_) content_->setSize(content_->size());
}

// Swaps the button bar for the indicator when the view gets too short, and back when it grows.
// With buttons of 40 and a shortest thumb of 20 the needed height is 100: at 100 the indicator
// takes over, at 101 the buttons return. A buttonBarHeight_ of -1 means no such swap is in force.
void ScrollView::setSize(const Size& size) {
    Widget::setSize(size);
    if (!showScrollBarSetting()) return;
    if (auto* buttons = dynamic_cast<ButtonScrollBar*>(bar_)) {
        // The track between the buttons, not its inner part, is measured against the
        // shortest thumb: it is the same measure as the remembered height, so a view
        // of one size never switches back and forth.
        if (buttons->trackRect().height() > ButtonScrollBar::minimumThumb()) return;
        buttonBarHeight_ = buttons->neededHeight();
        replaceBar(new ScrollIndicator(this));
    } else if (buttonBarHeight_ != -1 && bar_->height() > buttonBarHeight_) {
        buttonBarHeight_ = -1;
        replaceBar(new ButtonScrollBar(this));
    } else {
        return;
    }
    layout();
    Toolkit::requestRepaint();
}

// Restricts focus to this view and the widgets inside it, before the base's own conditions.
bool ScrollView::canFocus(Widget* candidate) {
    return candidate && (candidate == this || candidate->isDescendantOf(this)) && Widget::canFocus(candidate);
}

bool ScrollView::isAnimated() { return true; }

// Moves by pageStep_, or by the viewport's height when that is 0, and corrects an overshoot at
// once. With content 500 and view 200, paging down from 200 goes to 400 and back to 300, without
// the slow return.
void ScrollView::page(bool down) {
    const std::int32_t step = pageStep_ != 0 ? pageStep_ : viewportHeight();
    scrollBy(down ? step : -step);
    if (const std::int32_t back = overscroll()) scrollBy(back);
}

// Scrolls just far enough to show the widget with half its height to spare. With the viewport at 0
// and 200 high, a widget at y 230 of height 40 needs 230 + 40 + 20 - 200 = 90 more. One that
// already fits is left where it is.
void ScrollView::makeVisible(Widget* widget) {
    if (!content_ || !widget || !widget->isDescendantOf(this)) return;
    const std::int32_t y = widget->y();
    const std::int32_t h = widget->height();
    const std::int32_t top = viewport_.y0;
    // A widget taller than the viewport is measured against its own height, so it counts as shown
    // when its top is at the viewport's top.
    const std::int32_t shown = std::max(h, viewportHeight());
    if (y >= top && y + h <= top + shown) return;
    const std::int32_t position = scrollPosition();
    const std::int32_t above = top + h / 2 - y;
    if (above > 0) {
        scrollTo(position - above);
        return;
    }
    const std::int32_t below = y + h + h / 2 - top - shown;
    scrollTo(below > 0 ? position + below : position);
}

void ScrollView::handleEvent(UIEvent& event) {
    if (filterEvent(event)) return;
    switch (event.type) {
    case UIEvent::kClick:
        // The touch that stopped a fling was meant to stop it, so the click it ends in does not
        // reach the content.
        if (swallowClick_) {
            swallowClick_ = 0;
            event.handled = 1;
            event.target = this;
            return;
        }
        break;
    case UIEvent::kPress:
        // Only the press that stopped a fling decides about the click after it;
        // the release comes between the two and must not forget it.
        swallowClick_ = 0;
        if (scroller_.isRunning()) {
            scroller_.stop();
            swallowClick_ = 1;
        }
        lastX_ = event.x;
        lastY_ = event.y;
        break;
    case UIEvent::kDrag:
        // Drags do not go through the base: the children are asked first, and the view scrolls
        // only when none of them takes the drag.
        handleDrag(event);
        afterRouting(event);
        return;
    case UIEvent::kKey:
        // A key aimed at the view goes to its content first. Without content the target becomes
        // null, which the check below still counts as meant for this view.
        if (event.target == this) event.target = content_;
        break;
    default:
        break;
    }
    Widget::handleEvent(event);
    // Keys reach every widget; only those meant for this view (or for nobody) page it.
    const bool forThis = !event.target || event.target == this || event.target->isDescendantOf(this);
    if (event.type == UIEvent::kKey && !event.handled && !ignoreArrowKeys_ && forThis) {
        const std::uint16_t code = static_cast<std::uint16_t>(event.key >> 8);
        if (code == kKeyUp || code == kKeyDown) {
            if (bar_->isScrollable()) {
                page(code == kKeyDown);
                event.postCommand(new Command(kScrolledCommand, this));
            }
            // The arrow is used up even when there is nothing to scroll.
            event.handled = 1;
            event.target = this;
        }
    }
    afterRouting(event);
}

void ScrollView::handleDrag(UIEvent& event) {
    // Goes from the last child to the first. A child's handler may remove children, so the index
    // is checked again before each use.
    for (std::uint32_t i = children_.count(); i-- > 0;) {
        if (i >= children_.count()) continue;
        offerEvent(children_[i], event);
        if (event.handled) break;
    }
    // Remembered for onFling(): a gesture that a child handled as a drag must not fling this view
    // when it ends.
    dragByChild_ = event.handled;
    if (dragByChild_) return;
    const bool onBar = !bar_->isHidden() && bar_->bounds().contains(event.current);
    if (!onBar && bar_->isScrollable()) {
        // The content follows the finger: moving up from 200 to 180 scrolls by 20. There is no
        // limit here, so it can be pulled past an end; springBack() returns it later.
        scrollBy(lastY_ - event.current.y);
        event.postCommand(new Command(kScrolledCommand, this));
    }
    // Updated even when nothing scrolled, so leaving the bar in mid-drag does not make the content
    // jump by the whole distance.
    lastX_ = event.current.x;
    lastY_ = event.current.y;
    event.handled = 1;
    event.target = this;
}

void ScrollView::afterRouting(UIEvent& event) {
    // A view inside another view's content sees the inner bar's commands as
    // well; only the view whose own bar the event reached may act on them.
    Command* last = lastCommand(event);
    if (last && event.path.indexOf(bar_) >= 0) {
        if (last->id == kScrollToCommand)
            scrollTo(static_cast<std::int32_t>(last->value));
        else if (last->id == kPageCommand)
            page(last->value != 0);
    }
    // Done after routing, when the focused widget is the new one.
    if (event.type == UIEvent::kFocusIn) makeVisible(focusedWidget());
}

void ScrollView::onPress(UIEvent& event) { event.handled = 1; }

void ScrollView::onRelease(UIEvent& event) { event.handled = 1; }

// The fling starts only if there is something to scroll, no child had the drag and the finger was
// not on a visible bar. The event counts as handled either way.
void ScrollView::onFling(UIEvent& event) {
    const bool onBar = !bar_->isHidden() && bar_->bounds().contains(event.position());
    if (bar_->isScrollable() && !dragByChild_ && !onBar) scroller_.start(event.velocityY, 0, kFlingFriction);
    event.handled = 1;
}

// Jumps back into range at once, since no further steps will bring the content back.
void ScrollView::stopAnimation() {
    scroller_.stop();
    if (const std::int32_t back = overscroll()) scrollBy(back);
}

void ScrollView::paint(graphics::Canvas& canvas) {
    // Moves before anything is drawn, so this picture shows the new position. A positive step
    // means the content moves down, which lowers the position.
    if (scroller_.isRunning()) scrollBy(-scroller_.step());
    if (paintBackground_ && !ScrollViewStyle::backgroundSuppressed()) {
        const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
        if (skin) canvas.fillRect(bounds(), skin->colour(backgroundColour_));
    }
    if (content_) {
        const Rect saved = canvas.getClip();
        // Limited to the content's width and to the view's own top and bottom, so scrolled content
        // does not show above or below the view.
        const Rect clip(std::max(saved.x0, content_->x()), std::max(saved.y0, y_),
                        std::min(saved.x1, content_->x() + content_->width()),
                        std::min(saved.y1, y_ + height_));
        if (clip.x0 < clip.x1 && clip.y0 < clip.y1) {
            canvas.setClip(clip);
            content_->render(canvas);
            canvas.setClip(saved);
        }
    }
    // Drawn after the content, so the bar lies on top of it.
    bar_->render(canvas);
    // Comes last: it only starts a motion, whose first step the next paint takes.
    springBack();
}

// paint() already renders content and bar; drawing the children as well would show them twice, the
// content without the clip.
void ScrollView::draw(graphics::Canvas& canvas) { paint(canvas); }

void ScrollView::springBack() {
    if (viewportHeight() <= 0) return;
    // While this view or a widget inside it holds the capture, the finger may still be pulling the
    // content, so it is not drawn back yet.
    const Widget* capture = getCapture();
    if (capture && (capture == this || capture->isDescendantOf(this))) return;
    const std::int32_t over = overscroll();
    if (over == 0) return;
    // Proportional to the distance, but never crawling nor jumping.
    const float direction = over > 0 ? -1.0f : 1.0f;
    // With scale 2, 50 pixels past the end give a speed of 2 * 50 * 0.01 = 1.0. At 200 pixels the
    // 4.0 is cut to 2.0, and at 1 pixel 0.02 is raised to 0.1.
    float speed = static_cast<float>(sizeUnit()) * static_cast<float>(-over) * 0.01f;
    if (std::fabs(speed) >= 2.0f) speed = 2.0f * direction;
    if (std::fabs(speed) < 0.1f) speed = 0.1f * direction;
    // The distance is passed along so that the motion covers just the overshoot, where a fling
    // passes 0.
    scroller_.start(speed, static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(over))), 1.0f);
}

// --- The fixed variants --------------------------------------------------------------

PopupScrollView::PopupScrollView(Widget* parent, std::int32_t width, std::int32_t maximumHeight)
    : ScrollView(parent, false, true), fixedWidth_(width), maximumHeight_(maximumHeight) {
    // The base constructor made its bar by the setting; this one replaces it with the indicator.
    PopupScrollView::createScrollBar();
}

void PopupScrollView::createScrollBar() { replaceBar(new ScrollIndicator(this)); }

// Ignores the size asked for: the width is fixed and the height follows the content up to the
// maximum. The content gets its width first, because its height may depend on it.
void PopupScrollView::setSize(const Size&) {
    if (content_) content_->setSize(Size{fixedWidth_, content_->height()});
    const std::int64_t wanted = static_cast<std::int64_t>(contentHeight()) + ScrollViewStyle::bottomInset();
    ScrollView::setSize(Size{fixedWidth_, clampInt(wanted, INT32_MIN, maximumHeight_)});
}

FixedContentScrollView::FixedContentScrollView(Widget* parent, Widget* content)
    : ScrollView(parent, true, true) {
    FixedContentScrollView::createScrollBar();
    // setContent() creates the bar once more; by now the call reaches this class's version, so it
    // is the indicator again.
    setContent(content);
}

void FixedContentScrollView::createScrollBar() { replaceBar(new ScrollIndicator(this)); }

// --- ScrollContent -----------------------------------------------------------------------

ScrollContent::ScrollContent(ScrollView* view, bool margin)
    : Widget(nullptr, kFillBoth), margin_(margin ? 1 : 0) {
    // Starts without a parent, and the view takes it over as its content. With a null view it
    // belongs to whoever created it.
    if (view) view->setContent(this);
}

// Stacks the visible children from top to bottom and takes its own height from them. With scale 2
// the margin is 8, so children of 30 and 50 give 8 + 80 + 8 = 96. Hidden children take no room.
void ScrollContent::layout() {
    const std::int32_t margin = margin_ ? 4 * sizeUnit() : 0;
    std::int32_t y = y_ + margin;
    for (std::uint32_t i = 0; i < children_.count(); ++i) {
        Widget* child = children_[i];
        if (child->isHidden()) continue;
        child->setPosition({x_ + margin, y});
        // The child gets its width before its height is added, since the height may change with
        // the width.
        child->setSize(Size{width_ - 2 * margin, child->height()});
        y += child->height();
    }
    const std::int32_t height = y - y_ + margin;
    // Marks itself only when the height really changed; ScrollView::layout() reads this height for
    // the scroll range.
    if (height != height_) {
        height_ = height;
        dirty_ = 1;
    }
}

}  // namespace ui
