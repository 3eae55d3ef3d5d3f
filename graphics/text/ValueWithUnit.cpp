#include <algorithm>

#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextBlocks.h"
#include "graphics/text/TextDraw.h"

namespace graphics {

namespace {

// Only the head of a stacked unit is looked at for its fraction slash.
constexpr std::int32_t kStackedUnitScan = 31;

std::int32_t widthOf(Font& font, const char16_t* text, std::int32_t count) {
    if (text == nullptr || count <= 0) return 0;
    return font.measureRun(text, count).width;
}

std::int32_t widthOf(Font& font, const os::String& text) {
    return widthOf(font, text.c_str(), static_cast<std::int32_t>(text.length()));
}

// The two fonts in use while a text is being fitted into its box.  They start as the caller's
// fonts and are replaced by smaller ones of the skin while the text does not fit.
struct FittedFonts {
    Font* value;
    Font* unit;
};

// Asks the skin for both fonts at 0.9, 0.8, ... 0.5 of the caller's sizes until remeasure()
// says the text fits.  The factor is stepped in double and kept as a float: after 0.5 it lands
// just below 0.4, which ends the search after five tries.  The fonts of the last try stay, fit
// or not.  Without a loaded skin the caller's fonts are all there is.
template <typename Remeasure>
void shrinkToFit(FittedFonts& fonts, Font& valueFont, Font& unitFont, Remeasure remeasure) {
    if (remeasure(fonts)) return;
    const os::RefPtr<SkinServices> skin = SkinServices::current();
    if (!skin) return;
    const FontDescriptor valueSpec = *valueFont.descriptor();
    const FontDescriptor unitSpec = *unitFont.descriptor();
    for (float factor = 0.9f; factor >= 0.4f;
         factor = static_cast<float>(static_cast<double>(factor) - 0.1)) {
        const auto scaled = [factor](std::uint32_t size) {
            return static_cast<std::uint32_t>(static_cast<float>(size) * factor);
        };
        Font* value = skin->getFont(scaled(valueSpec.pixelSize), valueSpec.bold, valueSpec.antialias,
                                    valueSpec.outlineWidth);
        Font* unit = skin->getFont(scaled(unitSpec.pixelSize), unitSpec.bold, unitSpec.antialias,
                                   unitSpec.outlineWidth);
        if (value != nullptr) fonts.value = value;
        if (unit != nullptr) fonts.unit = unit;
        if (remeasure(fonts)) return;
    }
}

// Moves the box's sides so that it holds total pixels placed by the flags; the top and the
// bottom stay.
Rect alignedBox(const Rect& box, std::int32_t total, std::uint32_t flags) {
    Rect out = box;
    const std::int32_t available = std::max(box.x1 - box.x0, 0);
    const std::int32_t margin = std::max((available - total) / 2, 0);
    if (flags & kTextCenter) {
        out.x0 += margin;
        out.x1 = out.x0 + total;
    } else if (flags & kTextRight) {
        out.x0 += 2 * margin;
    } else {
        out.x1 -= 2 * margin;
    }
    return out;
}

// Sets the pen's clip to the box for the drawing and puts the caller's clip back afterwards.
// An empty box is no clip at all for the painter (it would widen to the whole surface), so
// nothing is drawn then.
class ClipToBox {
public:
    ClipToBox(TextPen& pen, const Rect& box) : pen_(pen), saved_(pen.getClip()) {
        drawable_ = !box.isEmpty();
        if (drawable_) pen_.setClip(box);
    }
    ~ClipToBox() {
        if (drawable_) pen_.setClip(saved_);
    }
    ClipToBox(const ClipToBox&) = delete;
    ClipToBox& operator=(const ClipToBox&) = delete;
    bool drawable() const { return drawable_; }

private:
    TextPen& pen_;
    Rect saved_;
    bool drawable_ = false;
};

// Half the box height and the baseline that centres the value's capitals in the box.
struct Baseline {
    std::int32_t halfHeight;
    std::int32_t y;
};

Baseline baselineIn(const Rect& box, Font& valueFont) {
    const std::int32_t half = std::max(box.y1 - box.y0, 0) / 2;
    return {half, box.y1 - half + valueFont.metrics()->capHeight / 2};
}

void drawAt(TextPen& pen, Font& font, const os::String& text, std::int32_t x, std::int32_t y, Color colour,
            Color shadowColour, Color outlineColour) {
    if (text.length() == 0) return;
    drawTextAtPoint(pen, font, text.c_str(), static_cast<std::int32_t>(text.length()), x, y, colour,
                    shadowColour, outlineColour);
}

os::String withoutSpaces(const os::String& text) {
    os::String out;
    out.reserve(text.length());
    const char16_t* units = text.c_str();
    const std::uint32_t length = text.length();
    std::uint32_t start = 0;
    for (std::uint32_t i = 0; i <= length; ++i) {
        if (i < length && units[i] != u' ') continue;
        if (i > start) out.appendChars(units + start, i - start);
        start = i + 1;
    }
    return out;
}

}  // namespace

Rect drawValueWithUnit(TextPen& pen, const Rect& box, const os::String& value, const os::String& unit,
                       Font& valueFont, Font& unitFont, Color colour, Color shadowColour, Color outlineColour,
                       std::uint32_t flags, bool stackedUnit, bool measureOnly) {
    // The numerator and denominator of a stacked unit, split at the first slash of its head.
    const char16_t* unitText = unit.c_str();
    const std::int32_t unitLength = static_cast<std::int32_t>(unit.length());
    std::int32_t numeratorLength = unitLength;
    const char16_t* denominator = nullptr;
    std::int32_t denominatorLength = 0;
    bool split = false;
    if (stackedUnit) {
        const std::int32_t scan = std::min(unitLength, kStackedUnitScan);
        for (std::int32_t i = 0; i < scan; ++i) {
            if (unitText[i] != u'/') continue;
            split = true;
            numeratorLength = i;
            denominator = unitText + i + 1;
            denominatorLength = scan - i - 1;
            break;
        }
    }

    FittedFonts fonts{&valueFont, &unitFont};
    os::String shownValue = value;
    std::int32_t valueWidth = 0, numeratorWidth = 0, denominatorWidth = 0, unitWidth = 0;
    std::int32_t columnWidth = 0;
    const auto measureAll = [&](const FittedFonts& f) {
        valueWidth = widthOf(*f.value, shownValue);
        numeratorWidth = widthOf(*f.unit, unitText, numeratorLength);
        denominatorWidth = widthOf(*f.unit, denominator, denominatorLength);
        unitWidth = widthOf(*f.unit, unitText, unitLength);
        columnWidth = stackedUnit ? std::max(numeratorWidth, denominatorWidth) : unitWidth;
    };
    measureAll(fonts);
    const std::int32_t spaceWidth = widthOf(unitFont, u" ", 1);
    const std::int32_t available = std::max(box.x1 - box.x0, 0);

    // No room for a space between value and unit: the value's own spaces (thousands
    // separators) go first.
    const bool spaceFits = available - valueWidth - columnWidth >= spaceWidth;
    if (!spaceFits) {
        shownValue = withoutSpaces(value);
        valueWidth = widthOf(*fonts.value, shownValue);
    }
    shrinkToFit(fonts, valueFont, unitFont, [&](const FittedFonts& f) {
        measureAll(f);
        return valueWidth + columnWidth <= available;
    });

    const std::int32_t total = valueWidth + columnWidth + (spaceFits ? spaceWidth : 0);
    const Rect out = alignedBox(box, total, flags);
    if (measureOnly) return out;

    ClipToBox clip(pen, box);
    if (!clip.drawable()) return out;
    const Baseline baseline = baselineIn(box, *fonts.value);
    Font& unitDrawn = *fonts.unit;
    if (split) {
        const FontMetrics& unitMetrics = *unitDrawn.metrics();
        const std::int32_t middle = box.y0 + baseline.halfHeight;
        const std::int32_t quarter = (fonts.value->metrics()->capHeight / 2) / 4;
        const std::int32_t numeratorX = (2 * out.x1 - numeratorWidth - columnWidth) / 2;
        const std::int32_t denominatorX = (2 * out.x1 - denominatorWidth - columnWidth) / 2;
        if (numeratorLength > 0) {
            drawTextAtPoint(pen, unitDrawn, unitText, numeratorLength, numeratorX, middle - quarter, colour,
                            shadowColour, outlineColour);
        }
        if (denominatorLength > 0) {
            drawTextAtPoint(pen, unitDrawn, denominator, denominatorLength, denominatorX,
                            middle + unitMetrics.descender + unitMetrics.lineHeight + quarter, colour,
                            shadowColour, outlineColour);
        }
        const std::int32_t lineX = std::min(numeratorX, denominatorX);
        pen.drawLine(lineX, middle, lineX + std::max(numeratorWidth, denominatorWidth), middle, colour);
    } else {
        drawAt(pen, unitDrawn, unit, (2 * out.x1 - unitWidth - columnWidth) / 2, baseline.y, colour,
               shadowColour, outlineColour);
    }
    drawAt(pen, *fonts.value, shownValue, (out.x0 + out.x1 - total) / 2, baseline.y, colour, shadowColour,
           outlineColour);
    return out;
}

Rect drawValueUnitPairs(TextPen& pen, const Rect& box, const os::Vector<os::String>& values,
                        const os::Vector<os::String>& units, Font& valueFont, Font& unitFont, Color colour,
                        Color shadowColour, Color outlineColour, std::uint32_t flags, bool measureOnly) {
    os::String allValues;
    os::String allUnits;
    for (std::uint32_t i = 0; i < values.size(); ++i) allValues.append(values[i]);
    for (std::uint32_t i = 0; i < units.size(); ++i) allUnits.append(units[i]);

    FittedFonts fonts{&valueFont, &unitFont};
    std::int32_t valuesWidth = widthOf(valueFont, allValues);
    std::int32_t unitsWidth = widthOf(unitFont, allUnits);
    const std::int32_t spaceWidth = widthOf(unitFont, u" ", 1);
    const std::int32_t available = std::max(box.x1 - box.x0, 0);
    const std::int32_t pairs = static_cast<std::int32_t>(values.size());

    // A space before each pair but the first and one inside each pair, while they fit.  With
    // no pairs there is nothing to space.
    std::int32_t gaps = pairs > 0 ? (2 * pairs - 1) * spaceWidth : 0;
    if (available < valuesWidth + unitsWidth + gaps) gaps = 0;
    shrinkToFit(fonts, valueFont, unitFont, [&](const FittedFonts& f) {
        valuesWidth = widthOf(*f.value, allValues);
        unitsWidth = widthOf(*f.unit, allUnits);
        return available >= valuesWidth + unitsWidth + gaps;
    });

    const std::int32_t total = valuesWidth + unitsWidth + gaps + 1;
    const Rect out = alignedBox(box, total, flags);
    if (measureOnly) return out;

    ClipToBox clip(pen, box);
    if (!clip.drawable()) return out;
    const Baseline baseline = baselineIn(box, *fonts.value);
    std::int32_t x = (out.x0 + out.x1 - total) / 2;
    for (std::int32_t i = 0; i < pairs; ++i) {
        const os::String& value = values[static_cast<std::uint32_t>(i)];
        if (gaps > 0 && i > 0) x += spaceWidth;
        drawAt(pen, *fonts.value, value, x, baseline.y, colour, shadowColour, outlineColour);
        x += widthOf(*fonts.value, value);
        if (gaps > 0) x += spaceWidth;
        if (static_cast<std::uint32_t>(i) < units.size()) {
            const os::String& unit = units[static_cast<std::uint32_t>(i)];
            drawAt(pen, *fonts.unit, unit, x, baseline.y, colour, shadowColour, outlineColour);
            x += widthOf(*fonts.unit, unit);
        }
    }
    return out;
}

}  // namespace graphics
