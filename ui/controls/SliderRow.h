// A value selector in a labelled row whose caption shows the current value.
// Settings pages derive from it and say how the value reads (valueText); the
// caption follows the user's pointer changes of the bar.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "ui/controls/LabeledRow.h"

namespace ui {

class SliderValueSelector;
class TrackBar;

class SliderRow : public LabeledRow {
public:
    // The caption's skin font ("SettingsHeading2Font").
    static constexpr std::int32_t kCaptionFont = 76;

    SliderRow(Widget* parent, TrackBar* trackBar, const os::String& lowText, const os::String& highText);

    // --- After the row's ---------------------------------------------------------
    // The caption for the bar's values; empty here.
    virtual os::String valueText(std::int32_t lowValue, std::int32_t highValue);

    TrackBar* trackBar() const;
    SliderValueSelector* selector() const { return selector_; }
    void setRangeTexts(const os::String& low, const os::String& high);
    // The caption becomes valueText of the bar's values.
    void refreshCaption();

private:
    SliderValueSelector* selector_;
};

}  // namespace ui
