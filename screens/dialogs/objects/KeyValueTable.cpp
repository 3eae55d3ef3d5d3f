/*
 * Lays out label and value pairs as stacked rows, each label on the left and its value wrapped in
 * the width left over. The two overrides pick the fonts and pass on to measureRows and drawRows.
 * Both of these take their extents from one row measurement, so for the same width and fonts the
 * drawn rows advance by the measured heights. Nothing is cached: texts and extents are built again
 * on each call.
 */
#include "screens/dialogs/objects/KeyValueTable.h"

#include <algorithm>

#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/WordWrap.h"

namespace screens {

namespace {

// The values wrap as paragraphs beside their labels.
constexpr std::uint32_t kValueParagraph = 0x10;

// Keeps the front of a long text: "0123456789xyz" becomes "012345678".
os::String boundedAffix(const os::String& text) {
    if (text.length() <= KeyValueTableLayout::kMaxAffix) return text;
    return text.substr(0, KeyValueTableLayout::kMaxAffix);
}

// Null when there is no current skin; both callers then fall back to the font they were handed.
graphics::Font* skinFont(std::int32_t index) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->font(index) : nullptr;
}

struct RowExtent {
    graphics::TextSize label;
    graphics::TextSize value;
    // The taller side decides, so a label 12 high beside a value wrapped to 36 makes a row of 36.
    std::int32_t height() const { return std::max(label.height, value.height); }
};

RowExtent measureKeyValueRow(const os::String& label, const os::String& value, graphics::Font& labelFont,
                             graphics::Font& valueFont, std::int32_t width) {
    RowExtent extent;
    extent.label = labelFont.measureRun(label.c_str(), static_cast<std::int32_t>(label.length()));
    // Keeps a row at least one label line high, even when its value is empty.
    extent.label.height = std::max(extent.label.height, labelFont.lineHeight());
    // A label wider than the table still leaves the value one pixel: width 120 and label 130 give
    // 1, not -10.
    extent.value = {std::max(1, width - extent.label.width), 0};
    if (!value.isEmpty()) {
        graphics::HyphenatingTextLayout wrap;
        // extent.value goes in as the width to wrap in and comes back as the size of the wrapped
        // text.
        wrap.measureString(value, valueFont, extent.value, kValueParagraph);
    } else {
        // Without this the leftover width set above would count towards a row that has no value.
        extent.value = {0, 0};
    }
    return extent;
}

}  // namespace

KeyValueTableLayout::KeyValueTableLayout(std::vector<KeyValueRow> rows, std::int32_t labelFont,
                                         std::int32_t valueFont, const os::String& labelSuffix,
                                         const os::String& rowSeparator)
    : rows_(std::move(rows)),
      labelFont_(labelFont),
      valueFont_(valueFont),
      labelSuffix_(boundedAffix(labelSuffix)),
      rowSeparator_(boundedAffix(rowSeparator)) {}

os::String KeyValueTableLayout::labelText(std::uint32_t row) const {
    return os::String::format(u"%ls%ls ", rows_.at(row).label(), labelSuffix_);
}

os::String KeyValueTableLayout::valueText(std::uint32_t row) const {
    // With three rows, row 2 gives 3 >= 3 and takes no separator; a single row takes none either.
    const bool last = row + 1 >= rows_.size();
    return os::String::format(u"%ls%ls", rows_.at(row).value(), last ? os::String() : rowSeparator_);
}

void KeyValueTableLayout::measureString(const os::String&, graphics::Font& font, graphics::TextSize& size,
                                        std::uint32_t) {
    graphics::Font* label = skinFont(labelFont_);
    graphics::Font* value = skinFont(valueFont_);
    measureRows(label ? *label : font, value ? *value : font, size);
}

void KeyValueTableLayout::drawString(graphics::TextPen& pen, const graphics::Rect& rect, graphics::Font& font,
                                     graphics::Color textColour, graphics::Color, graphics::Color,
                                     const os::String&, std::uint32_t) {
    graphics::Font* label = skinFont(labelFont_);
    graphics::Font* value = skinFont(valueFont_);
    drawRows(pen, rect, label ? *label : font, value ? *value : font, textColour);
}

void KeyValueTableLayout::measureRows(graphics::Font& labelFont, graphics::Font& valueFont,
                                      graphics::TextSize& size) {
    // Kept apart from width, which may grow in the loop: each row wraps in the width asked for,
    // not in one widened by an earlier row.
    const std::int32_t available = size.width;
    std::int32_t width = available;
    std::int32_t height = 0;
    for (std::uint32_t row = 0; row < rows_.size(); ++row) {
        const RowExtent extent =
            measureKeyValueRow(labelText(row), valueText(row), labelFont, valueFont, available);
        width = std::max(width, extent.label.width + extent.value.width);
        height += extent.height();
    }
    size = {width, height};
}

void KeyValueTableLayout::drawRows(graphics::TextPen& pen, const graphics::Rect& rect,
                                   graphics::Font& labelFont, graphics::Font& valueFont,
                                   graphics::Color textColour) {
    std::int32_t top = rect.y0;
    const std::int32_t width = rect.x1 - rect.x0;
    for (std::uint32_t row = 0; row < rows_.size(); ++row) {
        const os::String label = labelText(row);
        const os::String value = valueText(row);
        // Measured before drawing because the label's width places the value and the row's height
        // places the next row.
        const RowExtent extent = measureKeyValueRow(label, value, labelFont, valueFont, width);
        graphics::drawTextPlain(labelFont, pen, label.c_str(), static_cast<std::int32_t>(label.length()),
                                graphics::Rect(rect.x0, top, rect.x0 + extent.label.width,
                                               top + extent.label.height),
                                0, textColour);
        if (!value.isEmpty()) {
            graphics::HyphenatingTextLayout wrap;
            wrap.drawString(pen,
                            graphics::Rect(rect.x0 + extent.label.width + 1, top, rect.x1,
                                           top + extent.value.height),
                            valueFont, textColour, 0, 0, value, kValueParagraph);
        }
        top += extent.height();
    }
}

}  // namespace screens
