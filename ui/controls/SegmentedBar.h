// A horizontal bar that shows several quantities of one range side by side,
// each filled with its own image, under one text: the storage display, for
// instance, with the allocated and the reserved space.  It is drawn with the
// progress functions and is as high as a progress bar.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/core/Widget.h"

namespace ui {

struct SegmentRecord {
    std::uint64_t value = 0;
    // The fill image of the segment.
    graphics::ImageSpec image;
};

class SegmentedBar : public Widget {
public:
    explicit SegmentedBar(Widget* parent);

    // Appends a segment with value 0 and returns its index; -1 when memory ran out.
    std::int32_t addSegment(const graphics::ImageSpec& image);
    // minimum = a, maximum = the larger of a and b, so b below a gives the empty range [a, a].
    void setRange(std::uint64_t a, std::uint64_t b);
    // The value clamped into the range; false, with nothing changed, for an index past the end.
    bool setSegmentValue(std::uint64_t value, std::uint32_t index);

    // Keeps the width asked for; the height is always progressBarHeight().
    void setSize(const Size& size) override;
    void paint(graphics::Canvas& canvas) override;

    const os::Vector<SegmentRecord>& segments() const { return segments_; }
    std::uint64_t minimum() const { return minimum_; }
    std::uint64_t maximum() const { return maximum_; }

    // Drawn over the bar; the owner writes it and asks for a redraw.
    os::String text;

private:
    os::Vector<SegmentRecord> segments_;
    std::uint64_t minimum_ = 0;
    std::uint64_t maximum_ = 100;
};

}  // namespace ui
