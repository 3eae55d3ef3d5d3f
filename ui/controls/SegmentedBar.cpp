#include "ui/controls/SegmentedBar.h"

#include <algorithm>

#include "ui/controls/ProgressBar.h"

namespace ui {

SegmentedBar::SegmentedBar(Widget* parent) : Widget(parent, kFillWidth) {}

std::int32_t SegmentedBar::addSegment(const graphics::ImageSpec& image) {
    SegmentRecord record;
    record.image = image;
    // Counting the records after a failed append would hand back the index of
    // the last segment already there, and the caller would set its value.
    if (!segments_.pushBack(record)) return -1;
    return static_cast<std::int32_t>(segments_.size()) - 1;
}

void SegmentedBar::setRange(std::uint64_t a, std::uint64_t b) {
    minimum_ = a;
    maximum_ = std::max(a, b);
    markDirty();
}

bool SegmentedBar::setSegmentValue(std::uint64_t value, std::uint32_t index) {
    if (index >= segments_.size()) return false;
    segments_[index].value = std::max(std::min(value, maximum_), minimum_);
    markDirty();
    return true;
}

void SegmentedBar::setSize(const Size& size) { Widget::setSize(Size{size.width, progressBarHeight()}); }

void SegmentedBar::paint(graphics::Canvas& canvas) {
    const Rect rect = bounds();
    drawProgressFrame(canvas, rect);
    // An empty range gives every segment the share 0/0: nothing is filled
    // rather than dividing by zero.
    if (maximum_ > minimum_) {
        const double range = static_cast<double>(maximum_ - minimum_);
        double start = 0.0;
        for (const SegmentRecord& segment : segments_) {
            // The range's ends may have moved since the value was clamped.
            const std::uint64_t above = segment.value > minimum_ ? segment.value - minimum_ : 0;
            const double share = static_cast<double>(above) / range;
            drawProgressFill(canvas, start, share, rect, segment.image);
            start += share;
        }
    }
    drawProgressText(canvas, text, rect);
}

}  // namespace ui
