// The contact rows of the object details: label and value side by side,
// "Phone: 030 1234; " over "Fax: 030 1235", the values wrapping beside
// their labels.  A text drawer for a label widget: the label's own text is
// not drawn, the rows are.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "graphics/text/TextLayout.h"

namespace graphics {
class Font;
}  // namespace graphics

namespace screens {

class KeyValueRow {
public:
    KeyValueRow() = default;
    KeyValueRow(const os::String& label, const os::String& value) : label_(label), value_(value) {}

    void setLabel(const os::String& text) { label_ = text; }
    void setValue(const os::String& text) { value_ = text; }
    const os::String& label() const { return label_; }
    const os::String& value() const { return value_; }

private:
    os::String label_;
    os::String value_;
};

class KeyValueTableLayout : public graphics::TextLayoutBase {
public:
    // Suffix and separator keep at most this many characters.
    static constexpr std::uint32_t kMaxAffix = 9;

    // The fonts are skin font numbers.
    KeyValueTableLayout(std::vector<KeyValueRow> rows, std::int32_t labelFont, std::int32_t valueFont,
                        const os::String& labelSuffix, const os::String& rowSeparator);

    // The label as drawn: label, suffix, one blank.
    os::String labelText(std::uint32_t row) const;
    // The value as drawn: the separator after every value but the last.
    os::String valueText(std::uint32_t row) const;

    // size.width in is the width available; out the rows' width (at least
    // the width available) and their heights added up.  The text handed in
    // is not read.
    void measureString(const os::String& text, graphics::Font& font, graphics::TextSize& size,
                       std::uint32_t flags) override;
    void drawString(graphics::TextPen& pen, const graphics::Rect& rect, graphics::Font& font,
                    graphics::Color textColour, graphics::Color shadowColour, graphics::Color outlineColour,
                    const os::String& text, std::uint32_t flags) override;

    // The same with the fonts given, for callers without a skin.
    void measureRows(graphics::Font& labelFont, graphics::Font& valueFont, graphics::TextSize& size);
    void drawRows(graphics::TextPen& pen, const graphics::Rect& rect, graphics::Font& labelFont,
                  graphics::Font& valueFont, graphics::Color textColour);

    const std::vector<KeyValueRow>& rows() const { return rows_; }
    const os::String& labelSuffix() const { return labelSuffix_; }
    const os::String& rowSeparator() const { return rowSeparator_; }

private:
    std::vector<KeyValueRow> rows_;
    std::int32_t labelFont_;
    std::int32_t valueFont_;
    os::String labelSuffix_;
    os::String rowSeparator_;
};

}  // namespace screens
