/*
 * Draws a strip of lane pictures with a progress bar beneath it, and a tape that scrolls with the
 * map's rotation. setLanes() turns a lane record into two parallel lists of picture specs, plain
 * and highlighted, and paint() walks both by the same index from the place that stripPlace() works
 * out. The gauge marks itself dirty when the lists change, whereas RotateControl compares the
 * present angle with the one its last paint stored.
 */
#include "screens/mapscreen/controls/LanesGauge.h"

#include <cmath>

#include "app/route/LaneImages.h"
#include "app/route/RouteRecords.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/view/MapViewportSeam.h"
#include "screens/mapscreen/controls/GaugeDrawing.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"

namespace screens {

namespace img = graphics::img;
using graphics::ImageSpec;

namespace {

bool sameLists(const os::Vector<ImageSpec>& a, const os::Vector<ImageSpec>& b) {
    if (a.size() != b.size()) return false;
    for (std::uint32_t i = 0; i < a.size(); ++i) {
        // Two empty specs (kind 0) count as equal whatever their other fields hold; differs()
        // decides between two filled ones.
        const bool emptyA = a[i].kind == 0;
        const bool emptyB = b[i].kind == 0;
        if (emptyA != emptyB) return false;
        if (!emptyA && ImageSpec::differs(a[i], b[i])) return false;
    }
    return true;
}

}  // namespace

// --- LanesGauge ----------------------------------------------------------------------------------

LanesGauge::LanesGauge(ui::Widget* parent) : TapAbsorbingWidget(parent, kFillWidth) {}

void LanesGauge::setSize(const ui::Size& size) {
    // The requested height is dropped. paint() takes the bar's height off the bottom again, so
    // both must measure the same progress picture.
    const std::int32_t height =
        gaugeImageSize(img::kMbLanesBgCenter).height + gaugeNaturalSize(img::kMbLanesProgressBg).height;
    ui::Widget::setSize(ui::Size{size.width, height});
}

void LanesGauge::setLanes(const app::RouteLanes& lanes) {
    progress_ = app::laneProgress(lanes);
    const std::uint32_t count =
        lanes.laneCount > app::RouteLanes::kMaxLanes ? app::RouteLanes::kMaxLanes : lanes.laneCount;
    laneImages_.resize(count);
    highlightImages_.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const app::LaneDescriptor& lane = lanes.lanes[i];
        laneImages_[i] = app::laneImage(lane, false);
        // The list is reused between calls, so a highlight from an earlier record must be wiped
        // before the lane's directions are tested.
        highlightImages_[i] = ImageSpec();
        if ((lane.ours & app::LaneDescriptor::kDirections) != 0)
            highlightImages_[i] = app::laneImage(lane, true);
    }
    // Only new pictures repaint: the progress alone moves with every fix.
    if (sameLists(laneImages_, drawnLaneImages_) && sameLists(highlightImages_, drawnHighlightImages_))
        return;
    drawnLaneImages_ = laneImages_;
    drawnHighlightImages_ = highlightImages_;
    markDirty();
}

void LanesGauge::stripPlace(std::int32_t& left, std::int32_t& width) const {
    const std::int32_t n = static_cast<std::int32_t>(laneImages_.size());
    left = x_;
    width = 0;
    // Two end pieces make the smallest strip; below that the n - 2 centre pieces would come out
    // negative.
    if (n < 2) return;
    width = gaugeImageSize(img::kMbLanesBgLeft).width +
            gaugeImageSize(img::kMbLanesBgCenter).width * (n - 2) +
            gaugeImageSize(img::kMbLanesBgRight).width;
    const std::int32_t middle = anchorX_ < 1 ? (x_ + (x_ + width_)) / 2 : anchorX_;
    left = middle - width / 2;
    // With the gauge from 0 to 200, a strip of 100 and an anchor at 190, left starts at 140 and is
    // pulled back to 100. The right edge is tested last, so it wins when the strip is wider than
    // the gauge.
    if (left < x_) left = x_;
    if (left + width > x_ + width_) left = x_ + width_ - width;
}

void LanesGauge::paint(graphics::Canvas& canvas) {
    const std::int32_t n = static_cast<std::int32_t>(laneImages_.size());
    if (n < 2) return;
    std::int32_t left = 0;
    std::int32_t total = 0;
    stripPlace(left, total);
    const std::int32_t centre = gaugeImageSize(img::kMbLanesBgCenter).width;

    std::int32_t x = left;
    x += gaugeImageSize(img::kMbLanesBgLeft).width;
    drawGaugeImage(canvas, img::kMbLanesBgLeft, ui::Point{left, y_});
    for (std::int32_t i = 0; i < n - 2; ++i, x += centre)
        drawGaugeImage(canvas, img::kMbLanesBgCenter, {x, y_});
    drawGaugeImage(canvas, img::kMbLanesBgRight, ui::Point{x, y_});

    // The second pass goes over the finished background: x restarts at the left edge and moves on
    // by each picture's own width.
    x = left;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t drawn = drawGaugeImage(canvas, laneImages_[i], ui::Point{x, y_});
        if (drawn >= 0 && highlightImages_[i].kind != 0) drawGaugeImage(canvas, highlightImages_[i], {x, y_});
        // A lane without its picture keeps the places of the lanes after it.
        x += drawn >= 0 ? drawn : centre;
    }

    const std::int32_t barHeight = gaugeNaturalSize(img::kMbLanesProgressBg).height;
    const ui::Rect bar(left, y_ + height_ - barHeight, left + total, y_ + height_);
    drawGaugeBox(canvas, bar, img::kMbLanesProgressBg);
    const graphics::Picture frame = gaugePicture(img::kMbLanesProgressBg, bar.width(), bar.height());
    ui::Rect fill = ui::Frame::innerRect(frame, bar, 0);
    // Borders wider than the bar would give a negative width, hence the floor of 0. progress_
    // counts in percent, and 0.5 rounds to the nearest pixel: 120 pixels at 33 give 39.6 + 0.5, so
    // 40.
    const float inner = static_cast<float>(fill.x1 - fill.x0 > 0 ? fill.x1 - fill.x0 : 0);
    fill.x1 = fill.x0 + static_cast<std::int32_t>(inner * progress_ * 0.01f + 0.5f);
    drawGaugeBox(canvas, fill, img::kMbLanesProgress);
}

// --- RotateControl -------------------------------------------------------------------------------

RotateControl::RotateControl(ui::Widget* parent, const graphics::MapViewportSeam& view)
    : ui::ImageWidget(parent, img::kMbRotateBg, 1, 1), view_(view) {}

std::int32_t RotateControl::angle() const {
    // The remainder keeps the sign of the negated rotation, so a full turn is added below zero: a
    // rotation of 90 gives -90, then 270, and 450 gives the same.
    std::int32_t a = -static_cast<std::int32_t>(view_.rotation()) % 360;
    if (a < 0) a += 360;
    return a;
}

bool RotateControl::changed() { return angle() != drawnAngle_ || ui::ImageWidget::isAnimated(); }

void RotateControl::onFling(ui::UIEvent& event) { event.handled = 1; }

void RotateControl::paint(graphics::Canvas& canvas) {
    const graphics::Picture frame = gaugePicture(frame_, width_, height_);
    const ui::Rect inner = ui::Frame::innerRect(frame, bounds(), 0);
    const ui::Size roller = gaugeImageSize(img::kMbRotateRoller);
    const std::int32_t a = angle();
    if (roller.width > 0 && !inner.isEmpty()) {
        const float step = 360.0f / static_cast<float>(roller.width);
        // Whole tape pixels for the angle: a roller 720 wide has a step of 0.5 degrees, so 90
        // degrees give 180.
        const std::int32_t e = static_cast<std::int32_t>(std::floor(static_cast<float>(a) / step));
        const ui::Rect clip = canvas.getClip();
        canvas.setClip(ui::Rect::intersection(clip, inner));
        graphics::ImageCache* cache = ui::Toolkit::imageCache();
        if (os::RefPtr<graphics::SharedImage> tape = cache ? cache->get(img::kMbRotateRoller, 1) : nullptr) {
            // The tape wraps: from the angle's place to its end first, then
            // its start once more so that it ends at the right edge.
            const std::int32_t rest = roller.width - e;
            canvas.drawImageRegion(*tape, inner, ui::Point{rest, 0}, 255, 1);
            canvas.drawImageRegion(*tape, ui::Rect(inner.x1 - rest, inner.y0, inner.x1, inner.y1),
                                   ui::Point{0, 0}, 255, 1);
        }
        canvas.setClip(clip);
    }
    // Stored even when no tape was drawn, or changed() would keep reporting the same angle. The
    // frame is painted last so that it lies over the tape.
    drawnAngle_ = a;
    ui::ImageWidget::paint(canvas);
}

}  // namespace screens
