/*
 * Places a row of up to three widgets and a two-piece tail so that the seam between the tail
 * halves sits on one anchor point, and turns clicks on the row into commands. The anchor is kept
 * both as a map point and as its last screen point. Setting contents or following the view
 * refreshes the screen point first, then runs the layout, which reads it together with the shared
 * area's current width. Event handling runs separately: the base widget handles the click first,
 * and the command it leaves behind tells which part was hit.
 */
#include "screens/mapscreen/balloons/OverlayPanel.h"

#include <algorithm>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/skin/NamedImages.h"
#include "render/view/MapViewport.h"
#include "ui/core/Frame.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"

namespace screens {

namespace {

// How far off the screen an anchor is taken to lie at the most, pixels.
constexpr std::int32_t kFarOff = 1 << 28;

// A null widget is skipped, so the layout can pass an absent part straight through.
void placeWidget(ui::Widget* widget, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height) {
    if (widget == nullptr) return;
    widget->setPosition(os::Point{x, y});
    widget->setSize(ui::Size{width, height});
}

}  // namespace

os::Point balloonImageSize(const graphics::ImageSpec& image) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (cache == nullptr || image.kind == 0) return os::Point{0, 0};
    const graphics::Point size = cache->naturalSize(image);
    return os::Point{size.x, size.y};
}

os::Point balloonFrameSize(const graphics::ImageSpec& image) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (cache == nullptr) return os::Point{0, 0};
    graphics::Picture picture;
    ui::setPictureImage(*cache, picture, image);
    return os::Point{picture.naturalWidth, picture.naturalHeight};
}

BalloonCommand::BalloonCommand(const OverlayPanel* balloon, std::uint16_t partCode)
    : ui::Command(kId, static_cast<const ui::Widget*>(balloon)), code(partCode) {}

// The value is the balloon's address as a widget: the balloon comes back
// from it by a downcast from the widget, which holds even where the widget
// is not the first base of a balloon.
OverlayPanel* BalloonCommand::balloon() const {
    return static_cast<OverlayPanel*>(reinterpret_cast<ui::Widget*>(value));
}

// --- Tail --------------------------------------------------------------------------------------

void BalloonTail::place(const os::Rect& rect) {
    // Exactly the box asked for: a tail half narrower than its image is
    // squeezed, never widened past the tip.
    const os::Point delta{rect.x0 - x_, rect.y0 - y_};
    // Position and size are compared apart, so a tail half that only moves is not marked dirty
    // here.
    if (delta.x != 0 || delta.y != 0) setPosition(os::Point{rect.x0, rect.y0});
    if (width_ != rect.width() || height_ != rect.height()) {
        width_ = rect.width();
        height_ = rect.height();
        markDirty();
    }
}

void BalloonTail::paint(graphics::Canvas& canvas) {
    if (width_ <= 0 || height_ <= 0) return;
    if (graphics::ImageCache* cache = ui::Toolkit::imageCache())
        ui::Frame::drawBox(*cache, canvas, bounds(), image_);
}

// --- Balloon ------------------------------------------------------------------------------------

OverlayPanel::OverlayPanel(const BalloonArea& area, const os::Point& anchor)
    : ui::Widget(nullptr, 0),
      area_(&area),
      anchor_(anchor),
      leftTail_(new BalloonTail(graphics::img::kNpBalloonCursorL)),
      rightTail_(new BalloonTail(graphics::img::kNpBalloonCursorR)) {
    addChild(leftTail_);
    addChild(rightTail_);
}

OverlayPanel::~OverlayPanel() = default;

// No layout runs here. The tail's height and minimum width come from the left image at the next
// layout, so a picture of another size changes the geometry only then.
void OverlayPanel::setTailImages(const graphics::ImageSpec& left, const graphics::ImageSpec& right) {
    leftTail_->setImage(left);
    rightTail_->setImage(right);
    leftTail_->markDirty();
    rightTail_->markDirty();
}

void OverlayPanel::setContents(ui::Widget* middle, ui::Widget* left, ui::Widget* right) {
    ui::Widget* old[3] = {middle_, left_, right_};
    middle_ = middle;
    left_ = left;
    right_ = right;
    for (ui::Widget* side : {left_, right_}) {
        if (side == nullptr) continue;
        side->setFlags(side->getFlags() | ui::Widget::kFillHeight);
        addChild(side);
    }
    if (middle_ != nullptr) addChild(middle_);
    // The layout reads the screen point, so the mapping has to come first. Without a view the
    // previous point stays, which is 0, 0 on a new balloon.
    if (area_->view != nullptr) area_->view->mapToScreenInt(anchor_.x, anchor_.y, anchorOnScreen_);
    layout();
    // The old parts go last: one of them may be what the caller is still
    // looking at.
    for (ui::Widget* part : old) {
        // A part handed in again, even in another slot, is still in use and must survive.
        if (part != nullptr && part != middle_ && part != left_ && part != right_) delete part;
    }
}

void OverlayPanel::fitItemWidth() {
    sideWidth_ = 0;
    if (left_ != nullptr) sideWidth_ += left_->width();
    if (right_ != nullptr) sideWidth_ += right_->width();
    if (middle_ == nullptr) return;
    // With an area 320 wide and sides of 20 and 24, this gives 640 / 3 = 213, less 44, so 169.
    const std::int32_t width = 2 * area_->width / 3 - sideWidth_;
    middle_->setSize(ui::Size{width, middle_->height()});
}

void OverlayPanel::layout() {
    fits_ = 1;
    // The middle item's height can depend on its width, so the width is set before the height is
    // read below.
    fitItemWidth();
    const std::int32_t middleWidth = middle_ != nullptr ? middle_->width() : 0;
    const std::int32_t rowHeight = middle_ != nullptr ? middle_->height() : 0;
    // The left image alone sets the size for both halves, so the right one is expected to match
    // it.
    const os::Point cursor = balloonFrameSize(leftTail_->image());
    const std::int32_t cursorW = cursor.x;
    const std::int32_t tailHeight = cursor.y;
    const std::int32_t w = middleWidth + sideWidth_;
    const std::int32_t h = rowHeight + tailHeight;
    // The screen point of a far anchor at a close zoom may lie anywhere in
    // the 32-bit range; beyond this distance the balloon is off the screen
    // wherever it goes, and the sums below stay in range.
    const std::int32_t ax = std::clamp(anchorOnScreen_.x, -kFarOff, kFarOff);
    const std::int32_t ay = std::clamp(anchorOnScreen_.y, -kFarOff, kFarOff);
    const std::int32_t half = w / 2;
    const std::int32_t s = area_->width;

    std::int32_t x, leftTail, rightTail;
    // In each branch x + leftTail equals ax, which keeps the tip on the anchor. Take w = 213, half
    // = 106 and cursorW = 30: an anchor at 60 gives x = 0 and tails of 60 and 153. At 10 the left
    // half would be narrower than its image, so it stays 30 wide and the balloon slides out to x =
    // -20.
    if (ax < half) {
        if (ax < cursorW) {
            fits_ = 0;
            x = ax - cursorW;
            leftTail = cursorW;
            rightTail = w - cursorW;
        } else {
            x = 0;
            leftTail = ax;
            rightTail = w - ax;
        }
    } else if (ax > s - half) {
        // The mirror case, with s = 320: an anchor at 250 gives x = 107 and tails of 143 and 70,
        // while one at 300 gives x = 117 and tails of 183 and 30, running past the edge to 330.
        if (ax > s - cursorW) {
            fits_ = 0;
            x = ax - w + cursorW;
            leftTail = w - cursorW;
            rightTail = cursorW;
        } else {
            x = s - w;
            rightTail = s - ax;
            leftTail = w - rightTail;
        }
    } else {
        x = ax - half;
        leftTail = half;
        rightTail = half;
    }
    // The foot of the tail rests on the anchor's y. The check against the top comes before the
    // parent's offset is added, because the anchor is relative to the area.
    std::int32_t y = ay - h;
    if (y < 0) fits_ = 0;
    if (parent_ != nullptr) {
        x += parent_->x();
        y += parent_->y();
    }

    if (x != x_ || y != y_) ui::Widget::setPosition(os::Point{x, y});
    if (w != width_ || h != height_) {
        width_ = w;
        height_ = h;
        markDirty();
    }
    const std::int32_t leftWidth = left_ != nullptr ? left_->width() : 0;
    // Parts get positions in the same coordinates as the balloon itself, not relative to its
    // corner.
    placeWidget(left_, x, y, leftWidth, rowHeight);
    placeWidget(middle_, x + leftWidth, y, middleWidth, rowHeight);
    // The check is needed here because the width is read before placeWidget could skip a null.
    if (right_ != nullptr) placeWidget(right_, x + leftWidth + middleWidth, y, right_->width(), rowHeight);
    leftTail_->place(os::Rect(x, y + rowHeight, x + leftTail, y + h));
    rightTail_->place(os::Rect(x + leftTail, y + rowHeight, x + leftTail + rightTail, y + h));
}

void OverlayPanel::followAnchor(const render::MapViewport& view) {
    os::Rect visible;
    view.visibleMapRect(os::Point{area_->width, area_->height}, visible);
    // Leaving early keeps the last screen point, so a balloon that comes back to the same spot
    // needs no new layout.
    if (!view.isPointVisible(visible, anchor_)) {
        setHidden(true);
        return;
    }
    setHidden(false);
    os::Point screen;
    view.mapToScreenInt(anchor_.x, anchor_.y, screen);
    if (screen != anchorOnScreen_) placeAt(screen);
}

void OverlayPanel::placeAt(const os::Point& screen) {
    anchorOnScreen_ = screen;
    layout();
}

void OverlayPanel::reposition(const render::MapViewport& view) { followAnchor(view); }

void OverlayPanel::handleEvent(ui::UIEvent& event) {
    // The base class must go first: the click command examined below is the one that this call
    // leaves last in the list.
    ui::Widget::handleEvent(event);
    if (!event.handled || event.commands.size() == 0) return;
    const ui::Command* last = event.commands[event.commands.size() - 1];
    if (last->id != ui::UIEvent::kClick) return;
    const ui::Widget* clicked = reinterpret_cast<const ui::Widget*>(last->value);
    std::uint16_t code;
    // An absent part is also null, so without this check a null sender would match an empty slot
    // and post its code.
    if (clicked == nullptr) return;
    if (clicked == right_)
        code = rightCode();
    else if (clicked == left_)
        code = leftCode();
    else if (clicked == middle_)
        code = middleCode();
    else
        return;
    // Added behind the click, which stays in the list, so a host sees both commands in that order.
    event.postCommand(new BalloonCommand(this, code));
}

}  // namespace screens
