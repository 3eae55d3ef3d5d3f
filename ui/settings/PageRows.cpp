#include "ui/settings/PageRows.h"

#include "graphics/skin/NamedImages.h"
#include "ui/controls/LabeledRow.h"

namespace ui {

namespace img = graphics::img;

LabeledRow* makeSectionFrame(Widget* parent, Widget* row) {
    if (!row) return nullptr;
    LabeledRow* frame =
        LabeledRow::LabeledRowWithImages(parent, os::String(), row, img::kNpGroupBoxBodyWithoutHeader,
                                         &img::kNpGroupBoxHeader, kSettingsFrameFont);
    frame->setFlags(Widget::kFillWidth);
    return frame;
}

LabeledRow* makeOptionFrame(Widget* parent, const os::String& caption, Widget* row, bool header) {
    if (!row) return nullptr;
    LabeledRow* frame =
        LabeledRow::LabeledRowWithImages(parent, caption, row, img::kNpGroupBoxAltBody,
                                         header ? &img::kNpGroupBoxAltHeader : nullptr, kSettingsFrameFont);
    frame->setFlags(Widget::kFillWidth);
    return frame;
}

SwitchRow::SwitchRow(Widget* parent, const os::String& caption) : SettingCheckBox(parent, caption) {
    setFlags(kFillWidth);
}

OptionRow::OptionRow(Widget* parent, const os::String& caption, bool header)
    : SettingOptionList(parent, caption, header) {
    setFlags(kFillWidth);
}

OptionItem::OptionItem(Widget* parent, const os::String& caption, bool header)
    : SettingRadioGroup(parent, caption, header) {
    setFlags(kFillWidth);
}

ChoiceRow::ChoiceRow(Widget* parent, const os::TrText& caption, bool bare)
    : SettingChoiceButton(bare ? parent : nullptr, caption, true) {
    setFlags(kFillWidth);
    if (!bare) frame_ = makeOptionFrame(parent, os::tr(caption), this, true);
}

Widget* ChoiceRow::outer() { return frame_ ? static_cast<Widget*>(frame_) : this; }

}  // namespace ui
