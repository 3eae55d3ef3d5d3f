/*
 * Keeps one or two integer values inside a range and turns pointer positions and arrow keys into
 * changes of them. A press chooses the thumb and remembers the starting values; drag, release and
 * click convert the pointer position with pixelToValue and hand it to setValueInternal, which
 * applies the limits and the gap, marks the bar dirty and may announce the change. The flags
 * dragging_, dragMoved_ and pressFollowed_ carry the state of a gesture from one handler to the
 * next. Layout has to run before painting, because it renders the two track bitmaps that paint
 * copies.
 */
#include "ui/controls/TrackBar.h"

#include <algorithm>
#include <cstdlib>

#include "base/threads/EventHandlers.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "ui/core/Frame.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"

namespace ui {

using graphics::ImageSpec;
namespace img = graphics::img;

namespace {

// Compared in onKey with the key event's value shifted right by 8 bits.
constexpr std::uint16_t kKeyLeft = 0x25;
constexpr std::uint16_t kKeyUp = 0x26;
constexpr std::uint16_t kKeyRight = 0x27;
constexpr std::uint16_t kKeyDown = 0x28;

// Used by layout only to measure the track image. A size of zero or less is raised to 1, and
// without an image cache the picture comes back with no image set.
graphics::Picture trackPicture(std::int32_t width, std::int32_t height) {
    graphics::Picture picture(width > 0 ? width : 1, height > 0 ? height : 1);
    if (graphics::ImageCache* cache = Toolkit::imageCache())
        setPictureImage(*cache, picture, img::kNpTrackbox);
    return picture;
}

}  // namespace

// The thumbs start at the two ends, so a bar with two thumbs begins with the whole range selected.
// With one thumb, lowValue_ is the bar's value.
TrackBar::TrackBar(Widget* parent, std::int32_t minimum, std::int32_t maximum, bool twoThumbs)
    : Widget(parent, kFillWidth),
      twoThumbs_(twoThumbs ? 1 : 0),
      minimum_(minimum),
      maximum_(maximum),
      lowValue_(minimum),
      highValue_(maximum),
      changed_(std::make_unique<os::EventDispatcher>()) {
    readThumbSize();
}

TrackBar::~TrackBar() {
    trackImage_.release();
    selectedTrackImage_.release();
}

// Without a cache the thumb counts as 0 x 0, and the whole width is then room to move. Layout
// calls this again, so a cache or image that arrives after construction is picked up there.
void TrackBar::readThumbSize() {
    graphics::ImageCache* cache = Toolkit::imageCache();
    const graphics::Point size = cache ? cache->imageSize(img::kDsTrackHandle) : graphics::Point{0, 0};
    thumbWidth_ = size.x;
    thumbHeight_ = size.y;
}

void TrackBar::addListener(os::EventConnections& connections, os::EventDispatcher& dispatcher,
                           Callback callback) {
    connections.addFunction<TrackBarChanged>(dispatcher, callback);
}

// --- Values and coordinates -----------------------------------------------------------------

float TrackBar::scale() const {
    // Taken in 64 bits because the difference of two int32 limits may not fit in one: -2000000000
    // to 2000000000 spans 4000000000.
    const std::int64_t range = static_cast<std::int64_t>(maximum_) - minimum_;
    const std::int32_t room = width_ - thumbWidth_;
    // An empty range or a bar no wider than its thumb has nowhere to move the
    // thumb: it stays at the start.
    if (range <= 0 || room <= 0) return 0.0f;
    return static_cast<float>(room) / static_cast<float>(range);
}

// Places a thumb's left edge, not its centre. With x_ 10, width 220, a thumb of 20 and a range of
// 0 to 100, the scale is 200 / 100 = 2, so the value 25 lies at 10 + 50 = 60.
std::int32_t TrackBar::valueToPixel(std::int32_t which) const {
    const std::int32_t value = which == 1 ? lowValue_ : highValue_;
    const float offset = static_cast<float>(static_cast<std::int64_t>(value) - minimum_) * scale();
    return x_ + static_cast<std::int32_t>(offset);
}

// Half the thumb is taken off so that the pointer stands for the thumb's centre: in a bar at 10,
// 220 wide, with a thumb of 20 and a range of 0 to 100, x 70 gives (70 - 10 - 10) * 100 / 200 =
// 25. A pointer beyond the ends gives a value outside the range, which setValueInternal limits.
float TrackBar::pixelToValue(std::int32_t px) const {
    const std::int64_t range = static_cast<std::int64_t>(maximum_) - minimum_;
    const std::int32_t room = width_ - thumbWidth_;
    if (range <= 0 || room <= 0) return static_cast<float>(minimum_);
    const float along = static_cast<float>(px - x_ - thumbWidth_ / 2);
    return along * static_cast<float>(range) / static_cast<float>(room) + static_cast<float>(minimum_);
}

// Limits the moved thumb so that the other still has room for the gap, then pushes the other if it
// is too near. With a range of 0 to 100, a gap of 10 and values 40 and 60, moving the low thumb to
// 55 carries the high one to 65.
void TrackBar::setValueInternal(double value, std::int32_t thumb, bool announce) {
    const bool high = thumb == 1;
    const std::int32_t old = high ? highValue_ : lowValue_;
    // In 64 bits: a gap wider than the range must not wrap the limits around.
    const std::int64_t lo = high ? static_cast<std::int64_t>(minimum_) + minGap_ : minimum_;
    const std::int64_t hi = high ? maximum_ : static_cast<std::int64_t>(maximum_) - minGap_;
    // The comparison is negated because NaN fails every comparison: a plain value < lo would let
    // it through to the integer cast, where the result is undefined.
    if (!(value >= static_cast<double>(lo))) value = static_cast<double>(lo);  // NaN too
    // Applied second, so the upper limit wins where the two cross: a range of 0 to 10 with a gap
    // of 20 gives the high thumb limits of 20 and 10, and it ends at 10.
    if (value > static_cast<double>(hi)) value = static_cast<double>(hi);
    // A gap wider than the range leaves lo above hi; the values stay inside int32.
    auto narrow = [](std::int64_t n) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, INT32_MIN, INT32_MAX));
    };
    const std::int64_t v = narrow(static_cast<std::int64_t>(value + 0.5));
    if (high) {
        highValue_ = static_cast<std::int32_t>(v);
        if (v - minGap_ < lowValue_) lowValue_ = narrow(v - minGap_);
    } else {
        lowValue_ = static_cast<std::int32_t>(v);
        if (v + minGap_ > highValue_) highValue_ = narrow(v + minGap_);
    }
    const std::int32_t now = high ? highValue_ : lowValue_;
    if (now != old) dirty_ = 1;
    // Dispatched only after both values are stored, since listeners read them from the bar and
    // must find a matching pair.
    if (announce && now != old) {
        TrackBarChanged event;
        changed_->dispatch(event);
    }
}

void TrackBar::setValue(std::int32_t value, std::int32_t thumb) { setValueInternal(value, thumb, false); }

// The gap is stored first because setValueInternal reads it. With a maximum of 100, values 90 and
// 95 and a gap of 20, the high thumb is asked for 115, stops at 100 and pulls the low one down to
// 80.
void TrackBar::setMinGap(std::int32_t gap) {
    minGap_ = gap;
    if (static_cast<std::int64_t>(highValue_) - lowValue_ < gap)
        setValueInternal(static_cast<double>(highValue_) + gap, 1, false);
}

// --- Pointer and keys ------------------------------------------------------------------------

std::int32_t TrackBar::slop() const {
    // Gives 15 px per skin unit, and 15 px when there is no skin to ask.
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    const std::int32_t unit = skin ? skin->logPixel() : 1;
    return kSlopUnits * unit / 2;
}

bool TrackBar::canFocus(Widget* candidate) {
    if (candidate == this) return !isDisabled() && !isHidden();
    return Widget::canFocus(candidate);
}

void TrackBar::onFocusChanged() { dirty_ = 1; }

bool TrackBar::getTapArea(Rect& area) {
    const std::int32_t s = slop();
    area = Rect(x_ - s, y_ - s, x_ + width_ + s, y_ + height_ + s);
    return true;
}

void TrackBar::onPress(UIEvent& event) {
    // Every gesture starts afresh: what an earlier one left must not decide
    // this one's release or click.
    dragMoved_ = 0;
    pressFollowed_ = 0;
    // The hit zones reach beyond each thumb by the slop: a 20 px thumb at 60 with a slop of 15 is
    // hit from 45 to 95. A press elsewhere returns unhandled with pressFollowed_ still 0, which
    // tells onClick to take the tap from its own start.
    const std::int32_t x = event.x;
    const std::int32_t lowPx = valueToPixel(1);
    const std::int32_t highPx = valueToPixel(0);
    const std::int32_t s = slop();
    const bool hitLow = lowPx - s <= x && x <= lowPx + thumbWidth_ + s;
    const bool hitHigh = twoThumbs_ && highPx - s <= x && x <= highPx + thumbWidth_ + s;
    if (!hitLow && !hitHigh) return;

    const float value = pixelToValue(x);
    dragging_ = 1;
    pressFollowed_ = 1;
    if (twoThumbs_) {
        const bool insideLow = lowPx <= x && x <= lowPx + thumbWidth_;
        const bool insideHigh = highPx <= x && x <= highPx + thumbWidth_;
        // Over both thumbs at once the active one stays, so that overlapping
        // thumbs can still be told apart by the keys.
        if (!(insideLow && insideHigh)) {
            // The left edge a thumb would have if centred on the pointer, comparable with lowPx
            // and highPx. With 20 px thumbs at 60 and 100 and x 95, c is 85, the distances are 25
            // and 15, and the high thumb becomes active.
            const std::int32_t c = x - thumbWidth_ / 2;
            if (lowPx == highPx && x <= lowPx + thumbWidth_ / 2)
                activeThumb_ = 0;
            else
                activeThumb_ = std::abs(c - lowPx) > std::abs(c - highPx) ? 1 : 0;
        }
    }
    // Saved before the press moves anything: dragTo compares against the first two to find what
    // changed, and cancelDrag puts the active thumb back to the third.
    pressLow_ = lowValue_;
    pressHigh_ = highValue_;
    pressValue_ = activeThumb_ == 1 ? highValue_ : lowValue_;
    setValueInternal(value, activeThumb_, true);
    event.handled = 1;
}

// Until the first accepted move the pointer has to stay in the tap area, otherwise the gesture is
// cancelled. Once dragMoved_ is set it may leave the area and the thumb keeps following it.
void TrackBar::onDrag(UIEvent& event) {
    if (isDisabled() || !dragging_) return;
    if (!dragMoved_) {
        Rect area;
        getTapArea(area);
        if (!area.contains(event.current)) {
            cancelDrag();
            return;
        }
    }
    dragMoved_ = 1;
    if (width_ >= thumbWidth_) {
        setValueInternal(pixelToValue(event.current.x), activeThumb_, true);
        event.handled = 1;
    }
}

void TrackBar::onRelease(UIEvent& event) {
    // Only the gesture this bar followed ends here.
    if (!dragging_) return;
    // After a real drag the release completes the change. Without a move the active thumb goes
    // back, and the click that completes a tap applies the position again through dragTo.
    if (dragMoved_)
        dragTo(event.x);
    else
        cancelDrag();
    dragging_ = 0;
    event.handled = 1;
}

void TrackBar::onClick(UIEvent& event) {
    if (!hitTest(event.position())) return;
    Toolkit::playKeyClick();
    event.handled = 1;
    // The release has already reported this drag; going on would call valueChanged a second time
    // against the same starting values.
    if (dragMoved_) return;
    if (!pressFollowed_) {
        // A tap on the track away from the thumbs: no press recorded where
        // it began, so it begins here.
        pressLow_ = lowValue_;
        pressHigh_ = highValue_;
    }
    pressFollowed_ = 0;
    dragTo(event.x);
}

// Checks both values because the gap may have pushed the other thumb. If a low thumb dragged from
// 40 to 55 pushes the high one from 60 to 65, valueChanged gets (0, 40) and then (1, 60).
void TrackBar::dragTo(std::int32_t x) {
    setValueInternal(pixelToValue(x), activeThumb_, true);
    if (lowValue_ != pressLow_) valueChanged(0, pressLow_);
    if (twoThumbs_ && highValue_ != pressHigh_) valueChanged(1, pressHigh_);
}

// The return is announced, since listeners have heard of the moves it undoes, but valueChanged is
// not called, because nothing was completed. Without a drag it does nothing.
void TrackBar::cancelDrag() {
    if (!dragging_) return;
    setValueInternal(pressValue_, activeThumb_, true);
    dragging_ = 0;
}

void TrackBar::setDisabled(bool disabled) {
    if ((disabled_ != 0) != disabled) dirty_ = 1;
    // Stored before cancelDrag, whose announcement may reach listeners: they then find the bar
    // already disabled.
    disabled_ = disabled ? 1 : 0;
    cancelDrag();
}

void TrackBar::onKey(UIEvent& event) {
    const std::uint16_t code = static_cast<std::uint16_t>(event.key >> 8);
    switch (code) {
    case kKeyLeft:
    case kKeyRight: {
        // Keys go to valueChanged without an announcement on the dispatcher. The call also comes
        // at the end of the range, where the value stays put, so an override may find the current
        // value equal to before.
        const std::int32_t before = activeThumb_ == 1 ? highValue_ : lowValue_;
        const std::int64_t step = code == kKeyLeft ? -1 : 1;
        setValueInternal(static_cast<double>(before + step), activeThumb_, false);
        event.handled = 1;
        valueChanged(activeThumb_, before);
        break;
    }
    // Up and Down only choose the thumb that Left and Right will move; if it is already chosen,
    // the event stays unhandled.
    case kKeyUp:
        if (activeThumb_ == 1) {
            activeThumb_ = 0;
            dirty_ = 1;
            event.handled = 1;
        }
        break;
    case kKeyDown:
        if (activeThumb_ == 0 && twoThumbs_) {
            activeThumb_ = 1;
            dirty_ = 1;
            event.handled = 1;
        }
        break;
    default:
        break;
    }
}

void TrackBar::valueChanged(std::int32_t, std::int32_t) {}

// --- Layout and drawing ----------------------------------------------------------------------

void TrackBar::layout() {
    readThumbSize();
    if (width_ > 0) {
        const graphics::Picture picture = trackPicture(width_, height_);
        // A track image that does not stretch across is repeated, so the width is cut to whole
        // tiles: 305 with a 10 px tile becomes 300. The height always comes from the image, and
        // both are settled before the base layout runs.
        if (!(picture.stretch & 1) && picture.naturalWidth > 0) width_ -= width_ % picture.naturalWidth;
        height_ = picture.naturalHeight;
        Widget::layout();
    }
    // Releasing the bitmaps makes paint return at once for a bar without a size.
    if (width_ <= 0 || height_ <= 0) {
        trackImage_.release();
        selectedTrackImage_.release();
        return;
    }
    const graphics::Point size{width_, height_};
    // Rendering is skipped while both bitmaps already have the right size, so repeated layouts
    // cost little.
    if (trackImage_.isEmpty() || trackImage_.size() != size || selectedTrackImage_.isEmpty() ||
        selectedTrackImage_.size() != size) {
        drawTrackImage(trackImage_, img::kNpTrackbox, size);
        drawTrackImage(selectedTrackImage_, img::kNpTrackboxSelected, size);
        dirty_ = 1;
    }
}

void TrackBar::drawTrackImage(graphics::RenderTarget& target, const ImageSpec& image,
                              const graphics::Point& size) {
    graphics::Painter& bitmap = target.ensureSize(size, true);
    graphics::ImageCache* cache = Toolkit::imageCache();
    if (!cache) return;
    graphics::PainterCanvas canvas(&bitmap);
    graphics::Picture picture(size.x, size.y);
    setPictureImage(*cache, picture, image);
    // An image that stretches across is drawn as one box; otherwise a copy scaled to the bar's
    // height is repeated from left to right.
    if (picture.stretch & 1) {
        Frame::drawBox(*cache, canvas, graphics::Rect(0, 0, size.x, size.y), image);
        return;
    }
    const std::int32_t tile = picture.naturalWidth;
    // A tile of no width would keep the loop below from ever advancing.
    if (tile <= 0) return;
    const ImageSpec scaled = ImageSpec::scaledImage(graphics::Point{tile, size.y}, image, -1.0f, -1.0f);
    const os::RefPtr<graphics::SharedImage> copy = cache->get(scaled, 1);
    if (!copy) return;
    for (std::int32_t x = 0; x < size.x; x += tile) canvas.drawImage(*copy, graphics::Point{x, 0}, 255, 1);
}

void TrackBar::paint(graphics::Canvas& canvas) {
    if (trackImage_.isEmpty()) return;
    canvas.drawImage(trackImage_, position(), 255, 1);
    paintThumbs(canvas);
}

void TrackBar::paintThumbs(graphics::Canvas& canvas) {
    ImageSpec thumbs[2] = {img::kDsTrackHandle, img::kDsTrackHandle};
    if (isDisabled()) {
        thumbs[0].effect = 2;
        thumbs[1].effect = 2;
    } else if (dragging_ || (isFocused() && isActive())) {
        // Marks the thumb that the pointer or the arrow keys act on; a disabled bar never gets
        // here and shows both thumbs with the same effect.
        thumbs[activeThumb_ == 1 ? 1 : 0] = img::kDsTrackHandleP;
    }
    // Centres the thumb on the track. One taller than the bar sticks out on both sides: 30 px on a
    // 20 px bar starts 5 px above it.
    const std::int32_t top = y_ + (height_ - thumbHeight_) / 2;
    const std::int32_t lowPx = valueToPixel(1);
    const std::int32_t half = thumbWidth_ / 2;
    const std::int32_t bottom = y_ + height_;
    if (!twoThumbs_) {
        const graphics::Rect selected(x_, y_, lowPx + half, bottom);
        if (!selected.isEmpty())
            canvas.drawImageRegion(selectedTrackImage_, selected, graphics::Point{0, 0}, 255, 1);
    } else {
        const std::int32_t highPx = valueToPixel(0);
        // The selection runs from the middle of one thumb to the middle of the other. Its source
        // offset is the same distance from the bar's left edge, so the copied part lines up with
        // the plain track beneath: with x_ 10 and a low middle at 70, copying starts at column 60.
        const graphics::Rect selected(lowPx + half, y_, highPx + half, bottom);
        if (!selected.isEmpty())
            canvas.drawImageRegion(selectedTrackImage_, selected, graphics::Point{lowPx + half - x_, 0}, 255,
                                   1);
    }

    graphics::ImageCache* cache = Toolkit::imageCache();
    if (!cache) return;
    // Takes a thumb index, where 1 is the high thumb, and turns it into valueToPixel's opposite
    // argument. A missing image skips that thumb alone.
    auto drawThumb = [&](std::int32_t thumb) {
        const os::RefPtr<graphics::SharedImage> image = cache->get(thumbs[thumb], 1);
        if (!image) return;
        const std::int32_t px = thumb == 1 ? valueToPixel(0) : lowPx;
        canvas.drawImage(*image, graphics::Point{px, top}, 255, 1);
    };
    if (!twoThumbs_) {
        drawThumb(0);
        return;
    }
    // The active thumb last, on top.
    drawThumb(activeThumb_ == 1 ? 0 : 1);
    drawThumb(activeThumb_ == 1 ? 1 : 0);
}

}  // namespace ui
