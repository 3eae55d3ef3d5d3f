// A value selector in a labelled row whose caption shows the current value.
// Settings pages derive from it and say how the value reads (valueText); the
// caption follows the user's pointer changes of the bar and, for a row with a
// setting-bound bar, changes of its settings made elsewhere.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "ui/controls/LabeledRow.h"

namespace ui {

class SettingBinding;
class SettingTrackBar;
class SliderValueSelector;
class TrackBar;

class SliderRow : public LabeledRow {
public:
    // The caption's skin font ("SettingsHeading2Font").
    static constexpr std::int32_t kCaptionFont = 76;

    SliderRow(Widget* parent, TrackBar* trackBar, const os::String& lowText, const os::String& highText);
    // The settings pages' row: a setting-bound bar with one or two thumbs
    // between minimum and maximum, the (translated) end texts under its ends.
    SliderRow(Widget* parent, std::int32_t minimum, std::int32_t maximum, const os::String& minimumText,
              const os::String& maximumText, bool twoThumbs);

    // --- After the row's ---------------------------------------------------------
    // The caption for the bar's values; empty here.
    virtual os::String valueText(std::int32_t lowValue, std::int32_t highValue);

    TrackBar* trackBar() const;
    // The bound bar; null for a row around a plain bar.
    SettingTrackBar* settingTrackBar() const;
    SliderValueSelector* selector() const { return selector_; }
    void setRangeTexts(const os::String& low, const os::String& high);
    // The caption becomes valueText of the bar's values.
    void refreshCaption();
    // Binds the thumbs (the secondary binding for a two-thumb bar's high
    // thumb) and shows the caption for the stored values.  Nothing for a
    // row around a plain bar: the bindings are destroyed unread.
    void bindSettings(SettingBinding* primary, SettingBinding* secondary);

private:
    SliderValueSelector* selector_;
};

}  // namespace ui
