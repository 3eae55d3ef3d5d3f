#include "ui/controls/SliderRow.h"

#include "graphics/skin/NamedImages.h"
#include "ui/controls/TrackBar.h"
#include "ui/controls/ValueSelector.h"

namespace ui {

namespace img = graphics::img;

SliderRow::SliderRow(Widget* parent, TrackBar* trackBar, const os::String& lowText,
                     const os::String& highText)
    : LabeledRow(), selector_(new SliderValueSelector(this, trackBar, lowText, highText)) {
    init(parent, os::String(), selector_, img::kNpGroupBoxAltBody, &img::kNpGroupBoxAltHeader, kCaptionFont);
}

os::String SliderRow::valueText(std::int32_t, std::int32_t) { return os::String(); }

TrackBar* SliderRow::trackBar() const { return selector_->trackBar(); }

void SliderRow::setRangeTexts(const os::String& low, const os::String& high) {
    selector_->setRangeTexts(low, high);
}

void SliderRow::refreshCaption() {
    const TrackBar* bar = selector_->trackBar();
    setCaptionText(valueText(bar->lowValue(), bar->highValue()));
}

}  // namespace ui
