/*
 * Lets the user drag a square over a picture and paints the outcome. The square is stored as
 * fractions in crop_; dragging and painting turn it into pixels of the current view size, and
 * changes go back through setCropPixels. A press stores the zone it hit in dragMode_. A drag step
 * then moves a pixel copy by that mode, clampToView pulls the copy into the view, and it is stored
 * if it is still large enough. Painting notes the drawn pixels in drawnCrop_, which isAnimated
 * compares with the present ones to tell whether a redraw is due.
 */
#include "ui/controls/ImageCropView.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/NamedImages.h"
#include "ui/core/Frame.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"

namespace ui {

namespace {

constexpr std::int64_t kOne = 65536;

std::int32_t toFraction(std::int32_t pixel, std::int32_t extent) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(pixel) * kOne / extent);
}

// Rounds to the nearest pixel because toFraction truncates: pixel 1 of 201 is stored as 326, and
// 201 x 326 is 65526, which would truncate back to 0. For pixels inside the view the round trip is
// exact up to an extent of 32768.
std::int32_t toPixel(std::int32_t fraction, std::int32_t extent) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(extent) * fraction + kOne / 2) / kOne);
}

std::int32_t sign(std::int32_t v) { return (v > 0) - (v < 0); }

}  // namespace

ImageCropView::ImageCropView(Widget* parent, const graphics::ImageSpec& image) : ImageBox(parent, image) {
    // The two ends below truncate alike, so the square keeps this side: 7 x 7 gives a side of 3,
    // from 2 to 5.
    const std::int32_t side = std::min(width_, height_) / 2;
    setCropPixels(Rect((width_ - side) / 2, (height_ - side) / 2, (width_ + side) / 2, (height_ + side) / 2));
    readFrameSizes();
}

void ImageCropView::readFrameSizes() {
    graphics::Picture picture;
    if (graphics::ImageCache* cache = Toolkit::imageCache())
        setPictureImage(*cache, picture, graphics::img::kNpImageCropFrame);
    handleWidth_ = picture.left;
    handleHeight_ = picture.top;
    minimumWidth_ = picture.naturalWidth - handleWidth_;
    minimumHeight_ = picture.naturalHeight - handleHeight_;
}

void ImageCropView::layout() {
    ImageBox::layout();
    readFrameSizes();
}

void ImageCropView::setCropPixels(const Rect& pixels) {
    // Without an area toFraction would divide by zero.
    if (width_ == 0 || height_ == 0) {
        crop_ = Rect(0, 0, 0, 0);
        return;
    }
    crop_ = Rect(toFraction(pixels.x0, width_), toFraction(pixels.y0, height_), toFraction(pixels.x1, width_),
                 toFraction(pixels.y1, height_));
}

Rect ImageCropView::cropPixels() const {
    if (width_ == 0 || height_ == 0) return Rect(0, 0, 0, 0);
    return Rect(toPixel(crop_.x0, width_), toPixel(crop_.y0, height_), toPixel(crop_.x1, width_),
                toPixel(crop_.y1, height_));
}

std::int32_t ImageCropView::zoneAt(const Point& p) const {
    const Rect c = cropPixels();
    const std::int32_t w = 2 * handleWidth_;
    const std::int32_t h = 2 * handleHeight_;
    // The order is that of DragMode, since the index plus one is the mode. The corners come before
    // the square so that they win where they overlap it.
    const Rect zones[] = {
        {c.x0 - w, c.y0 - h, c.x0 + w, c.y0 + h},
        {c.x1 - w, c.y0 - h, c.x1 + w, c.y0 + h},
        {c.x0 - w, c.y1 - h, c.x0 + w, c.y1 + h},
        {c.x1 - w, c.y1 - h, c.x1 + w, c.y1 + h},
        c,
    };
    for (std::int32_t i = 0; i < 5; ++i) {
        if (zones[i].contains(p)) return i + 1;
    }
    return kNone;
}

// Sides are handled left, top, right, bottom, each seeing what the one before changed. At a
// dragged corner both sides move by the same amount, so the opposite corner stays put and the
// square stays square: top-left {15, -35, 125, 75} becomes {50, 0, 125, 75}. The rectangle is
// changed even when the answer is false, so the caller must then drop it.
bool ImageCropView::clampToView(Rect& r, std::int32_t mode) const {
    if (r.x0 < 0) {
        const std::int32_t d = -r.x0;
        r.x0 = 0;
        if (mode == kWhole) r.x1 += d;
        if (mode == kTopLeft) r.y0 += d;
        if (mode == kBottomLeft) r.y1 -= d;
    }
    if (r.y0 < 0) {
        const std::int32_t d = -r.y0;
        r.y0 = 0;
        if (mode == kWhole) r.y1 += d;
        if (mode == kTopLeft) r.x0 += d;
        if (mode == kTopRight) r.x1 -= d;
    }
    if (r.x1 > width_) {
        const std::int32_t d = r.x1 - width_;
        r.x1 = width_;
        if (mode == kWhole) r.x0 -= d;
        if (mode == kTopRight) r.y0 += d;
        if (mode == kBottomRight) r.y1 -= d;
    }
    if (r.y1 > height_) {
        const std::int32_t d = r.y1 - height_;
        r.y1 = height_;
        if (mode == kWhole) r.y0 -= d;
        if (mode == kBottomLeft) r.x0 += d;
        if (mode == kBottomRight) r.x1 -= d;
    }
    return r.width() >= minimumWidth_ && r.height() >= minimumHeight_;
}

void ImageCropView::onPress(UIEvent& event) {
    dragMode_ = zoneAt(Point{event.x - x_, event.y - y_});
    event.handled = 1;
}

void ImageCropView::onDrag(UIEvent& event) {
    const std::int32_t dx = event.current.x - event.previous.x;
    const std::int32_t dy = event.current.y - event.previous.y;
    // The larger step counts, with the sign of dx: (-3, -5) gives -5, and with dx 0 a corner does
    // not move.
    const std::int32_t m = sign(dx) * std::max(std::abs(dx), std::abs(dy));
    const bool opposite = (dx > 0 && dy < 0) || (dx < 0 && dy > 0);
    Rect r = cropPixels();
    switch (dragMode_) {
    case kTopLeft:
        if (!opposite) {
            r.x0 += m;
            r.y0 += m;
        }
        break;
    case kTopRight:
        if (opposite) {
            r.x1 += m;
            r.y0 -= m;
        }
        break;
    case kBottomLeft:
        if (opposite) {
            r.x0 += m;
            r.y1 -= m;
        }
        break;
    case kBottomRight:
        if (!opposite) {
            r.x1 += m;
            r.y1 += m;
        }
        break;
    case kWhole:
        r.x0 += dx;
        r.x1 += dx;
        r.y0 += dy;
        r.y1 += dy;
        break;
    default:
        break;
    }
    if (clampToView(r, dragMode_)) setCropPixels(r);
    event.handled = 1;
    Toolkit::requestRepaint();
}

bool ImageCropView::isAnimated() { return !(cropPixels() == drawnCrop_); }

void ImageCropView::paint(graphics::Canvas& canvas) {
    Rect c = cropPixels();
    c = Rect(c.x0 + x_, c.y0 + y_, c.x1 + x_, c.y1 + y_);
    if (graphics::ImageCache* cache = Toolkit::imageCache(); cache && image().kind != 0) {
        graphics::ImageSpec outside = image();
        outside.effect = kOutsideEffect;
        if (os::RefPtr<graphics::SharedImage> darkened = cache->get(outside, 1))
            canvas.drawImage(*darkened, position(), 255, 1);
        if (os::RefPtr<graphics::SharedImage> plain = cache->get(image(), 1))
            canvas.drawImageRegion(*plain, c, Point{c.x0 - x_, c.y0 - y_}, 255, 1);
        const Rect frame(c.x0 - handleWidth_ / 2, c.y0 - handleHeight_ / 2, c.x1 + handleWidth_ / 2,
                         c.y1 + handleHeight_ / 2);
        Frame::drawBox(*cache, canvas, frame, graphics::img::kNpImageCropFrame);
    }
    // Noted even when there was no cache or picture to draw with, or isAnimated would stay true.
    drawnCrop_ = cropPixels();
}

}  // namespace ui
