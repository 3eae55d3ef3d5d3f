// The rows settings pages are built from, and the two group-box looks that
// frame them.  Each row is a setting-bound control made with no parent as a
// rule (the frame that wraps it adopts it); a page-specific row derives from
// one of these and adds its options, choices and bindings in its own
// constructor.  The slider row is ui/controls/SliderRow.h.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "base/text/Translate.h"
#include "ui/settings/SettingControls.h"

namespace ui {

class LabeledRow;

// The skin font of the frames' captions ("SettingsHeading2Font").
inline constexpr std::int32_t kSettingsFrameFont = 76;

// The frame every row of a page sits in: no caption, the page's group box
// pictures.  The row becomes the frame's control; a null row makes no frame.
LabeledRow* makeSectionFrame(Widget* parent, Widget* row);
// The frame option lists, captioned choice rows and some blocks draw around
// themselves; with header the caption shows in a header panel above it.
LabeledRow* makeOptionFrame(Widget* parent, const os::String& caption, Widget* row, bool header);

// An on/off row bound to a flag.
class SwitchRow : public SettingCheckBox {
public:
    SwitchRow(Widget* parent, const os::String& caption);
};

// Independent options, each with its own flag setting: options and their
// bindings are added in option order, then loadValues shows them all.
class OptionRow : public SettingOptionList {
public:
    OptionRow(Widget* parent, const os::String& caption, bool header);
};

// One choice among options, stored as the index of the marked option.
class OptionItem : public SettingRadioGroup {
public:
    OptionItem(Widget* parent, const os::String& caption, bool header);
};

// A choice button bound to one setting.  Without bare it sits in an option
// frame of its own whose header shows the translated caption; bare, it
// stands alone and the page gives it a caption.
class ChoiceRow : public SettingChoiceButton {
public:
    ChoiceRow(Widget* parent, const os::TrText& caption, bool bare);

    // What the page places: the option frame, or the button itself when bare.
    Widget* outer();
    LabeledRow* frame() const { return frame_; }

private:
    LabeledRow* frame_ = nullptr;
};

}  // namespace ui
