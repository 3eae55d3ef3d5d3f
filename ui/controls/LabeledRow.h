// The group box of settings pages and forms: a control framed by a skin
// panel, optionally under a caption panel that shows a title in a skin font.
// The row follows its control's layout flags (a row around a fill-width
// control fills its parent's width) and sizes itself to what it holds.  All
// parts are children in the widget tree, so the row owns them through it.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "ui/core/Widget.h"

namespace graphics {
struct ImageSpec;
}

namespace ui {

class ImageWidget;
class TextLabel;

class LabeledRow : public Widget {
public:
    // The control is required (a null one is refused with an os::Exception).
    // With a caption the body is "np_group_box_body.png" under
    // "np_group_box_header.png"; without one the body is
    // "np_group_box_body_without_header.png" when style is set, else
    // "np_group_box_body_without_spaces.png".
    LabeledRow(Widget* parent, const os::String& caption, Widget* control, bool hasCaption,
               std::uint8_t style, std::int32_t fontIndex);
    // A row in the given frames; a null captionImage makes a row without caption.
    static LabeledRow* LabeledRowWithImages(Widget* parent, const os::String& caption, Widget* control,
                                            const graphics::ImageSpec& bodyImage,
                                            const graphics::ImageSpec* captionImage, std::int32_t fontIndex);

    // Takes the control's current flags, lays the parts over the row and
    // gives the caption its frame's current colours.
    void layout() override;

    // Nothing for a row without caption.
    void setCaptionText(const os::String& text);

    Widget* inner() const { return inner_; }
    ImageWidget* captionPanel() const { return captionPanel_; }
    ImageWidget* bodyPanel() const { return bodyPanel_; }
    TextLabel* captionLabel() const { return captionLabel_; }
    Widget* control() const { return control_; }
    bool hasCaption() const { return hasCaption_ != 0; }

protected:
    // For subclasses that make their control first: a row without parent,
    // flags or parts until init runs.
    LabeledRow();
    // Joins parent (when given), takes the control's flags and builds the row.
    void init(Widget* parent, const os::String& caption, Widget* control,
              const graphics::ImageSpec& bodyImage, const graphics::ImageSpec* captionImage,
              std::int32_t fontIndex);

private:
    struct WithImages {};
    LabeledRow(WithImages, Widget* parent, const os::String& caption, Widget* control,
               const graphics::ImageSpec& bodyImage, const graphics::ImageSpec* captionImage,
               std::int32_t fontIndex);
    void build(const os::String& caption, Widget* control, const graphics::ImageSpec& bodyImage,
               const graphics::ImageSpec* captionImage, std::int32_t fontIndex);
    void followFill();

    Widget* inner_ = nullptr;
    ImageWidget* captionPanel_ = nullptr;
    ImageWidget* bodyPanel_ = nullptr;
    TextLabel* captionLabel_ = nullptr;
    Widget* control_ = nullptr;
    std::uint8_t hasCaption_ = 0;
};

}  // namespace ui
