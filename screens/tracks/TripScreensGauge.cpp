// The Trip dialog's gauges: time spent, distance and average speed.
#include <algorithm>
#include <utility>

#include "base/datetime/DateTime.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextLayout.h"
#include "screens/tracks/TripScreens.h"
#include "ui/core/Frame.h"
#include "ui/lists/ListAdapter.h"

namespace screens {

namespace {

// Each gauge shows one figure of a trip: a title above a centred row of values and units, on a
// skin picture. The texts are worked out afresh from the trip by valueTexts(), which both painting
// and the animation check call. Painting keeps the texts it drew, and the check compares new ones
// with them to notice a change. The trip is held by reference, so later points show up without a
// call to the gauge. The measuring helper and the drawing loop must place parts and blanks alike,
// or the row is no longer centred.
std::uint32_t gaugeClockNow(const std::function<std::uint32_t()>& clock) {
    return clock ? clock() : os::DateTime(true).toUnixTime();
}

// The width of the parts laid out side by side, a blank between a value
// and its unit and between one part and the next.
std::int32_t gaugeRowWidth(graphics::Font& valueFont, graphics::Font& unitFont,
                           const std::vector<os::String>& values, const std::vector<os::String>& units) {
    // The blank is measured in the unit font whatever font the values use, as in paint(). Two
    // values with their units take three blanks: one inside each pair and one between the pairs.
    const std::int32_t blank = unitFont.measureRun(u" ", 1).width;
    std::int32_t width = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) width += blank;
        width += valueFont.measureRun(values[i].c_str()).width;
        // The units may be fewer than the values or empty; such a value gets neither a unit nor
        // the blank before it.
        if (i < units.size() && !units[i].isEmpty())
            width += blank + unitFont.measureRun(units[i].c_str()).width;
    }
    return width;
}

}  // namespace

TripGaugeWidget::TripGaugeWidget(ui::Widget* parent, const tracks::TripRecord& trip, std::int32_t kind,
                                 std::function<std::uint32_t()> clock)
    : ImageWidget(parent, graphics::img::kNpTripGaugeBack, 0, 0),
      trip_(trip),
      kind_(kind),
      clock_(std::move(clock)) {}

void TripGaugeWidget::setSize(const ui::Size& size) {
    const std::int32_t lines = ui::skinFontHeight(kTitleFont) + ui::skinFontHeight(kValueFont);
    // The margins below are read from picture_, so it is resolved first. With fonts of 16 and 30
    // and margins of 10, a height of 40 is raised to 56; the width is passed on as it is.
    resolvePicture();
    const std::int32_t least = lines + ui::Frame::verticalMargins(picture_, 0);
    ImageWidget::setSize(ui::Size{size.width, std::max(size.height, least)});
}

os::String TripGaugeWidget::title() const {
    switch (kind_) {
    case kTime:
        return os::tr(u"Time", u"Trip info dialog, trip time spent gauge title, duration");
    case kDistance:
        return os::tr(u"Distance", u"Trip info dialog, trip overall distance gauge title");
    case kAverageSpeed:
        return os::tr(u"Av. speed",
                      u"Trip info dialog, trip average speed gauge title, short title is better");
    // An unknown kind has an empty title here and no values in valueTexts().
    default:
        return os::String();
    }
}

void TripGaugeWidget::valueTexts(std::vector<os::String>& values, std::vector<os::String>& units) const {
    values.clear();
    units.clear();
    os::SettingsUnitPreferences preferences;
    switch (kind_) {
    case kTime: {
        // Signed and 64 bits wide, so that a clock behind the start gives a negative number and no
        // wrap. A start at 1000 and a clock at 940 give -60, shown as 0 after the clamp below;
        // cast unclamped it would be 4294967236.
        std::int64_t seconds = 0;
        if (trip_.points.size() >= 2) {
            // With two points or more the clock is not asked: points at 1000 and 4700 give 3700
            // seconds. A single point counts up to now, and a trip without points stays at 0.
            seconds = static_cast<std::int64_t>(trip_.points.back().time) - trip_.points.front().time;
        } else if (!trip_.points.empty()) {
            seconds = static_cast<std::int64_t>(gaugeClockNow(clock_)) - trip_.points.front().time;
        }
        os::Vector<os::String> valueParts;
        os::Vector<os::String> unitParts;
        os::Units::durationParts(valueParts, unitParts,
                                 static_cast<std::uint32_t>(std::max<std::int64_t>(seconds, 0)));
        for (std::uint32_t i = 0; i < valueParts.size(); ++i) values.push_back(valueParts[i]);
        for (std::uint32_t i = 0; i < unitParts.size(); ++i) units.push_back(unitParts[i]);
        break;
    }
    case kDistance: {
        os::String value, unit;
        os::Units::distanceParts(value, unit, static_cast<float>(trip_.distance), preferences);
        values.push_back(value);
        units.push_back(unit);
        break;
    }
    case kAverageSpeed: {
        os::String value, unit;
        os::Units::formatSpeed(value, unit, static_cast<float>(trip_.averageSpeed), preferences, false);
        values.push_back(value);
        units.push_back(unit);
        break;
    }
    default:
        break;
    }
}

// Before the first paint the drawn lists are empty, so a distance or speed gauge, which has one
// value in any case, reports a change.
bool TripGaugeWidget::isAnimated() {
    if (ImageWidget::isAnimated()) return true;
    std::vector<os::String> values, units;
    valueTexts(values, units);
    return values != drawnValues_ || units != drawnUnits_;
}

void TripGaugeWidget::paint(graphics::Canvas& canvas) {
    ImageWidget::paint(canvas);
    // Recorded before the skin and fonts are looked up: a paint that returns early below still
    // counts as having shown these texts.
    valueTexts(drawnValues_, drawnUnits_);
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    if (!skin) return;
    graphics::Font* titleFont = skin->font(kTitleFont);
    graphics::Font* valueFont = skin->font(kValueFont);
    graphics::Font* unitFont = skin->font(kUnitFont);
    if (titleFont == nullptr || valueFont == nullptr || unitFont == nullptr) return;

    const graphics::Rect inner = ui::Frame::innerRect(picture_, bounds(), 0);
    // A zero first colour counts as unset and becomes opaque black; shadow and outline are taken
    // as they are.
    const graphics::Color colour = picture_.colours[0] != 0 ? picture_.colours[0] : 0xFF000000u;
    const graphics::Color shadow = picture_.colours[2];
    const graphics::Color outline = picture_.colours[1];
    graphics::TextLayout layout(1);
    const os::String heading = title();
    const std::int32_t titleHeight = titleFont->lineHeight();
    const graphics::Rect titleRect(inner.x0, inner.y0, inner.x1, inner.y0 + titleHeight);
    layout.drawOnCanvas(canvas, titleRect, *titleFont, colour, shadow, outline, graphics::TextRange(heading),
                        graphics::kTextCenter | graphics::kTextSingleLine);

    // Fitted: the values step down to the unit font when they are too wide.
    graphics::Font* numbers = valueFont;
    // There is just one step down. The width is then measured again, as the font may have changed.
    if (gaugeRowWidth(*numbers, *unitFont, drawnValues_, drawnUnits_) > inner.width()) numbers = unitFont;
    const std::int32_t width = gaugeRowWidth(*numbers, *unitFont, drawnValues_, drawnUnits_);
    const std::int32_t blank = unitFont->measureRun(u" ", 1).width;
    const std::int32_t rowHeight = std::max(numbers->lineHeight(), unitFont->lineHeight());
    const std::int32_t top = titleRect.y1 + std::max(0, (inner.y1 - titleRect.y1 - rowHeight) / 2);
    // A row of 90 in a width of 100 starts 5 from the left. One still too wide starts at the left
    // edge, and its parts are limited to the right edge.
    std::int32_t x = inner.x0 + std::max(0, (inner.width() - width) / 2);
    const auto drawPart = [&](graphics::Font& font, const os::String& text) {
        const std::int32_t partWidth = font.measureRun(text.c_str()).width;
        // Both fonts stand on the row's bottom line.
        const std::int32_t y = top + rowHeight - font.lineHeight();
        const graphics::Rect at(x, y, std::min(x + partWidth + 1, inner.x1), y + font.lineHeight());
        layout.drawOnCanvas(canvas, at, font, colour, shadow, outline, graphics::TextRange(text),
                            graphics::kTextSingleLine);
        // Moves on by the measured width, without the extra pixel of the rectangle, to agree with
        // gaugeRowWidth().
        x += partWidth;
    };
    for (std::size_t i = 0; i < drawnValues_.size(); ++i) {
        if (i > 0) x += blank;
        drawPart(*numbers, drawnValues_[i]);
        if (i < drawnUnits_.size() && !drawnUnits_[i].isEmpty()) {
            x += blank;
            drawPart(*unitFont, drawnUnits_[i]);
        }
    }
}

}  // namespace screens
