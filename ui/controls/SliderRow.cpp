#include "ui/controls/SliderRow.h"

#include <memory>

#include "graphics/skin/NamedImages.h"
#include "ui/controls/TrackBar.h"
#include "ui/controls/ValueSelector.h"
#include "ui/settings/SettingControls.h"

namespace ui {

namespace img = graphics::img;

namespace {

// The bound bar of a settings row: whatever moves its thumbs without the
// pointer (a change made elsewhere, a locked value put back) refreshes the
// row's caption too.
class SliderRowBar final : public SettingTrackBar {
public:
    SliderRowBar(SliderRow* row, std::int32_t minimum, std::int32_t maximum, bool twoThumbs)
        : SettingTrackBar(nullptr, minimum, maximum, twoThumbs), row_(row) {}

    void valueChanged(std::int32_t thumb, std::int32_t before) override {
        SettingTrackBar::valueChanged(thumb, before);
        row_->refreshCaption();
    }
    void onSettingChanged() override {
        SettingTrackBar::onSettingChanged();
        row_->refreshCaption();
    }

private:
    SliderRow* row_;
};

}  // namespace

SliderRow::SliderRow(Widget* parent, TrackBar* trackBar, const os::String& lowText,
                     const os::String& highText)
    : LabeledRow(), selector_(new SliderValueSelector(this, trackBar, lowText, highText)) {
    init(parent, os::String(), selector_, img::kNpGroupBoxAltBody, &img::kNpGroupBoxAltHeader, kCaptionFont);
}

SliderRow::SliderRow(Widget* parent, std::int32_t minimum, std::int32_t maximum,
                     const os::String& minimumText, const os::String& maximumText, bool twoThumbs)
    : LabeledRow(),
      selector_(new SliderValueSelector(this, new SliderRowBar(this, minimum, maximum, twoThumbs),
                                        minimumText, maximumText)) {
    init(parent, os::String(), selector_, img::kNpGroupBoxAltBody, &img::kNpGroupBoxAltHeader, kCaptionFont);
}

os::String SliderRow::valueText(std::int32_t, std::int32_t) { return os::String(); }

TrackBar* SliderRow::trackBar() const { return selector_->trackBar(); }

SettingTrackBar* SliderRow::settingTrackBar() const { return dynamic_cast<SettingTrackBar*>(trackBar()); }

void SliderRow::setRangeTexts(const os::String& low, const os::String& high) {
    selector_->setRangeTexts(low, high);
}

void SliderRow::refreshCaption() {
    const TrackBar* bar = selector_->trackBar();
    setCaptionText(valueText(bar->lowValue(), bar->highValue()));
}

void SliderRow::bindSettings(SettingBinding* primary, SettingBinding* secondary) {
    std::unique_ptr<SettingBinding> first(primary);
    std::unique_ptr<SettingBinding> second(secondary);
    SettingTrackBar* bar = settingTrackBar();
    if (!bar) return;
    bar->bindSettings(first.release(), second.release());
    refreshCaption();
}

}  // namespace ui
