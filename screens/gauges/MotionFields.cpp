/*
 * Turns incoming GPS fixes into the text, and for two kinds of cell a small picture, of gauges
 * about motion and fix quality. Control runs in two steps: onFix copies data out of the fix, and a
 * later valueText or drawWith works from those copies alone. Missing data is reported as an empty
 * value string, except for the fix mode, whose text comes ready from fixModeName. The heading cell
 * gives up its right end to a needle, and the altitude cell its left end to an arrow that needs
 * two fixes in a row. The functions at the end hand factories to the registry, with altitude added
 * separately because its key may already be taken.
 */
#include "screens/gauges/MotionFields.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/fixdispatch/FixFacts.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/pictures/GaugeIcons.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "screens/gauges/GaugeRegistry.h"
#include "screens/mapscreen/controls/GaugeDrawing.h"

namespace screens {

namespace {

using app::GpsFix;

// Opaque, with the same 0x80 in all three colour channels, so it is grey in either channel order.
constexpr graphics::Color kNeedleRingGrey = 0xFF808080u;

// Callers may pass strings that still hold an earlier result. Clearing both first means a field
// without data can simply return, and the empty value stands for "nothing known".
void clearMotionTexts(os::String& value, os::String& unit) {
    value = os::String();
    unit = os::String();
}

// The dilutions have no unit and one decimal.
void dilutionText(bool valid, float dilution, os::String& value, os::String& unit) {
    clearMotionTexts(value, unit);
    if (valid) value.formatInto(u"%.1f", dilution);
}

}  // namespace

// --- SpeedField ------------------------------------------------------------------------------

void SpeedField::onFix(const GpsFix& fix) {
    // The speed is copied even when its bit is off; that is harmless because valueText reads
    // speed_ only under valid_.
    valid_ = (fix.flags & GpsFix::FIX_SPEED) != 0;
    speed_ = fix.speed;
}

void SpeedField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    clearMotionTexts(value, unit);
    if (valid_) os::Units::speedParts(value, unit, speed_, units);
}

// --- HeadingField ----------------------------------------------------------------------------

void HeadingField::onFix(const GpsFix& fix) {
    valid_ = (fix.flags & GpsFix::FIX_HEADING) != 0;
    if (valid_) heading_ = fix.heading;
}

void HeadingField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& /*units*/) {
    clearMotionTexts(value, unit);
    // Despite the call's name the result is not always a compass point: os::Units::azimuthFormat
    // chooses the form, so 123.4 becomes "123.4°" with format 0 and "SE" with format 1.
    if (valid_) os::Units::compassPointName(value, heading_);
}

void HeadingField::draw(graphics::Canvas& canvas, std::int32_t mode, std::int32_t x, std::int32_t y,
                        std::int32_t width, std::int32_t height, const os::UnitPreferences& units,
                        std::int32_t extraSize) {
    drawWith(GaugeText::skin(), canvas, mode, x, y, width, height, units, extraSize);
}

void HeadingField::drawWith(GaugeText& text, graphics::Canvas& canvas, std::int32_t mode, std::int32_t x,
                            std::int32_t y, std::int32_t width, std::int32_t height,
                            const os::UnitPreferences& units, std::int32_t extraSize) {
    // The needle is square. With height 40 and extraSize 4 it is 44 on a side, and a cell 200 wide
    // leaves 156 for the text.
    const std::int32_t side = height + extraSize;
    // Without a heading the text gets the full width, so the placeholder is centred in the whole
    // cell.
    drawValue(text, canvas, mode, x, y, valid_ ? width - side : width, height, units);
    if (!valid_ || side <= 0) return;

    // The bitmap is kept from draw to draw, so it has to start out cleared here, or the needle of
    // an earlier heading would show through.
    graphics::Painter& bitmap = needle_.ensureSize(graphics::Point{side, side}, true);
    canvas.copyAntialiasTo(bitmap);
    bitmap.drawEllipse(0, 0, side, side, kNeedleRingGrey);
    // The margin keeps the tip inside the bitmap: side 60 and a pixel unit of 2 give radius 28,
    // and 5 * 28 / 12 gives 11 in whole numbers.
    const std::int32_t radius = side / 2 - text.pixelUnit();
    // The angle is negated because the picture is seen from the moving direction: when heading
    // east (90) north lies to the left, at -90.
    graphics::CompassNeedle::draw(bitmap, side / 2, side / 2, radius, 5 * radius / 12, -heading_, nullptr);
    // The picture ends one pixel short of the cell's right edge and starts extraSize lower, so its
    // bottom lies 2 * extraSize below the cell's. For x 10, y 20, width 200 and side 44 it covers
    // 165..209 by 24..68.
    canvas.drawImage(needle_, graphics::Point{x + width - side - 1, y + extraSize}, 255, 1);
}

// --- FixQualityField -------------------------------------------------------------------------

void FixQualityField::onFix(const GpsFix& fix) { fix_ = fix; }

void FixQualityField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& /*units*/) {
    clearMotionTexts(value, unit);
    // No validity check is needed here: the whole fix is kept, and fixModeName returns "-" itself
    // when the mode's bit is missing.
    value = app::fixModeName(fix_);
}

// --- HdopField and VdopField -----------------------------------------------------------------

void HdopField::onFix(const GpsFix& fix) {
    valid_ = (fix.flags & GpsFix::FIX_HDOP) != 0;
    value_ = fix.hdop;
}

void HdopField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& /*units*/) {
    dilutionText(valid_, value_, value, unit);
}

void VdopField::onFix(const GpsFix& fix) {
    valid_ = (fix.flags & GpsFix::FIX_VDOP) != 0;
    value_ = fix.vdop;
}

void VdopField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& /*units*/) {
    dilutionText(valid_, value_, value, unit);
}

// --- PositionErrorField ----------------------------------------------------------------------

void PositionErrorField::onFix(const GpsFix& fix) {
    valid_ = (fix.flags & GpsFix::FIX_HORIZONTAL_ERROR) != 0;
    error_ = fix.horizontalError;
}

void PositionErrorField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    clearMotionTexts(value, unit);
    if (valid_) os::Units::distanceParts(value, unit, error_, units);
}

// --- SatelliteCountField ---------------------------------------------------------------------

void SatelliteCountField::onFix(const GpsFix& fix) {
    valid_ = (fix.flags & GpsFix::FIX_SATELLITES_USED) != 0;
    count_ = fix.satellitesUsed;
}

void SatelliteCountField::valueText(os::String& value, os::String& unit,
                                    const os::UnitPreferences& /*units*/) {
    clearMotionTexts(value, unit);
    // Only -1 is treated as unknown. A count of 0 is real data and shows as "0".
    if (valid_ && count_ != -1) value.formatInto(u"%d", count_);
}

// --- AltitudeField ---------------------------------------------------------------------------

void AltitudeField::onFix(const GpsFix& fix) {
    // The current values must move to the previous ones before they are overwritten below. The
    // earlier fix counts only if it had both altitude and time, so one incomplete fix breaks the
    // chain and the next complete one shows no arrow.
    previousValid_ = valid_ && timeValid_;
    previousAltitude_ = altitude_;
    previousTime_ = time_;
    valid_ = (fix.flags & GpsFix::FIX_ALTITUDE) != 0;
    altitude_ = fix.altitude;
    timeValid_ = (fix.flags & GpsFix::FIX_TIME) != 0;
    time_ = fix.time;
}

void AltitudeField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    clearMotionTexts(value, unit);
    if (valid_) os::Units::formatAltitude(value, unit, altitude_, 1, units, false);
}

void AltitudeField::draw(graphics::Canvas& canvas, std::int32_t mode, std::int32_t x, std::int32_t y,
                         std::int32_t width, std::int32_t height, const os::UnitPreferences& units,
                         std::int32_t /*extraSize*/) {
    drawWith(GaugeText::skin(), canvas, mode, x, y, width, height, units);
}

void AltitudeField::drawWith(GaugeText& text, graphics::Canvas& canvas, std::int32_t mode, std::int32_t x,
                             std::int32_t y, std::int32_t width, std::int32_t height,
                             const os::UnitPreferences& units) {
    // A repeated fix time says nothing about a change, however the altitude
    // reads.
    const bool moved = valid_ && timeValid_ && previousValid_ &&
                       os::DateTime::compare(time_, previousTime_) != 0 && altitude_ != previousAltitude_;
    // A time that differs in either direction passes, and the altitudes are compared exactly, so
    // even the smallest change brings up an arrow.
    if (!moved) {
        drawValue(text, canvas, mode, x, y, width, height, units);
        return;
    }
    const bool up = previousAltitude_ < altitude_;
    const ui::Size arrow =
        gaugeImageSize(up ? graphics::img::kAltitudeArrowUp : graphics::img::kAltitudeArrowDown);
    // Centred by height: an arrow 9 high in a cell 40 high at y 20 starts at 20 + 31 / 2 = 35.
    drawAltitudeArrow(canvas, graphics::Point{x, y + (height - arrow.height) / 2}, up);
    // The text begins where the arrow ends. The width is held at 0 because a cell 6 wide with an
    // arrow 11 wide would otherwise pass -5.
    drawValue(text, canvas, mode, x + arrow.width, y, std::max(0, width - arrow.width), height, units);
}

// --- Registration ----------------------------------------------------------------------------

namespace {

// The lambda captures nothing; the field type is fixed by the template argument, and each call of
// the factory makes a new field with its own state.
template <class Field>
void addMotionKind(GaugeFactories& factories, const char16_t* key, const char16_t* caption,
                   const char16_t* description) {
    factories.add(key, caption, description, [] { return std::make_unique<Field>(); });
}

}  // namespace

void addMotionFields(GaugeFactories& factories) {
    addMotionKind<SpeedField>(factories, u"speed", u"Speed", u"The horizontal speed over ground.");
    addMotionKind<HeadingField>(factories, u"azimuth", u"Heading",
                                u"Moving direction over ground. If an NMEA-compliant magnetic compass is "
                                u"available, the magnetic azimuth is shown.");
    addMotionKind<FixQualityField>(
        factories, u"gpsfix", u"GPS Fix Quality",
        u"Quality of last GPS fix - defined by mode of position determination: 3D "
        u"(the altitude is determined), 2D (the altitude is estimated), differential "
        u"etc.");
    addMotionKind<HdopField>(
        factories, u"hdop", u"HDOP",
        u"Horizontal Dilution of Precision. Values above 10 mean low accuracy of position "
        u"data. HDOP is available only for NMEA-0183.");
    addMotionKind<PositionErrorField>(
        factories, u"xyprec", u"EPE",
        u"Estimated position error (horizontal) - for 95% probability. The data "
        u"is available only from Garmin receivers.");
    addMotionKind<SatelliteCountField>(factories, u"satellites", u"Used Satellites",
                                       u"Number of satellites being tracked. The data is available only for "
                                       u"NMEA-0183.");
    addMotionKind<VdopField>(factories, u"vdop", u"VDOP",
                             u"Vertical Dilution of Precision. Values above 10 mean low accuracy of altitude "
                             u"data. VDOP is available only for NMEA-0183.");
}

bool addAltitudeField(GaugeFactories& factories) {
    // Looking up the key first leaves an existing "elev" factory untouched and tells the caller
    // that nothing was added.
    if (factories.find(os::String(u"elev")) != nullptr) return false;
    addMotionKind<AltitudeField>(factories, u"elev", u"Altitude",
                                 u"The elevation above geoid (mean sea level).");
    return true;
}

}  // namespace screens
