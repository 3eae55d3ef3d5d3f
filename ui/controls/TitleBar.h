// A one-row header: a framed caption box on the left and an entry field
// taking the rest of the width.  The whole bar answers taps for its field, so
// a tap on the caption starts editing just as one on the field does.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "base/text/Translate.h"
#include "ui/core/Widget.h"

namespace graphics {
class TextLayoutBase;
}  // namespace graphics

namespace ui {

class TextEdit;
class TextLabel;

class TitleBar : public Widget {
public:
    // Font of the caption and of the field the bar makes.
    static constexpr std::int32_t kCaptionFont = 56;
    static constexpr std::int32_t kFieldFont = 54;
    static constexpr std::int32_t kPlainField = -1;

    // A null field gives the bar an empty one-line TextEdit of its own.  A given
    // field becomes the bar's child.
    TitleBar(Widget* parent, const os::String& caption, TextEdit* field);
    // A field of `lines` lines: a TextEdit for kPlainField, otherwise a DialogTextEdit
    // of that input kind whose entry dialog is titled with the caption.  The field owns
    // fieldLayout (null: its default).
    TitleBar(Widget* parent, const os::TrText& caption, std::int32_t lines, std::int32_t inputKind,
             graphics::TextLayoutBase* fieldLayout = nullptr);

    void layout() override;
    void setFlags(std::int32_t flags) override;
    void handleEvent(UIEvent& event) override;
    void onPress(UIEvent& event) override;
    void onRelease(UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override;

    // Called once by each constructor.
    void setContent(TextLabel* caption, TextEdit* field);
    // w > 0: the caption box is w wide, frame included, and a long caption wraps
    // inside it.  w <= 0: the box fits the caption on one line.
    void setCaptionWidth(std::int32_t w);

    TextLabel* caption() const { return caption_; }
    TextEdit* field() const { return field_; }
    const Rect& captionRect() const { return captionRect_; }
    std::int32_t captionWidth() const { return captionWidth_; }

private:
    TextLabel* caption_ = nullptr;
    TextEdit* field_ = nullptr;
    Rect captionRect_{0, 0, 0, 0};
    std::int32_t captionWidth_ = 0;
};

}  // namespace ui
