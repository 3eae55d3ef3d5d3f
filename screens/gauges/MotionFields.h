// How the vehicle moves and how good the receiver's fix is: speed, heading
// (with a small compass needle), fix mode, the dilutions of precision, the
// estimated position error, the satellites used, and the altitude with an
// arrow while it rises or falls.  Each field keeps only what the last fix
// said; a fix without the field's data turns it to "-" until the data comes
// back, while a loss of the position leaves the last values on show.  None
// is resettable or stores anything, and simulated fixes count like any.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "graphics/raster/core/Image.h"
#include "screens/gauges/GaugeField.h"

namespace screens {

class GaugeFactories;

// "speed": the speed over ground.
class SpeedField final : public GaugeField {
public:
    void onFix(const app::GpsFix& fix) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    bool valid_ = false;
    float speed_ = 0;
};

// "azimuth": the heading as the configured compass text, with a needle that
// points north as seen from the moving direction at the cell's right end.
class HeadingField final : public GaugeField {
public:
    void onFix(const app::GpsFix& fix) override;
    void draw(graphics::Canvas& canvas, std::int32_t mode, std::int32_t x, std::int32_t y, std::int32_t width,
              std::int32_t height, const os::UnitPreferences& units, std::int32_t extraSize) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

    // draw through the given texts; the needle's margin is text's pixel unit.
    void drawWith(GaugeText& text, graphics::Canvas& canvas, std::int32_t mode, std::int32_t x,
                  std::int32_t y, std::int32_t width, std::int32_t height, const os::UnitPreferences& units,
                  std::int32_t extraSize);

private:
    bool valid_ = false;
    float heading_ = 0;
    // Kept between draws so that a cell of the same height reuses it.
    graphics::RenderTarget needle_;
};

// "gpsfix": the name of the last fix's mode.
class FixQualityField final : public GaugeField {
public:
    void onFix(const app::GpsFix& fix) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    app::GpsFix fix_;
};

// "hdop": the horizontal dilution of precision.
class HdopField final : public GaugeField {
public:
    void onFix(const app::GpsFix& fix) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    bool valid_ = false;
    float value_ = 0;
};

// "vdop": the vertical dilution of precision.
class VdopField final : public GaugeField {
public:
    void onFix(const app::GpsFix& fix) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    bool valid_ = false;
    float value_ = 0;
};

// "xyprec": the receiver's estimate of the horizontal position error.
class PositionErrorField final : public GaugeField {
public:
    void onFix(const app::GpsFix& fix) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    bool valid_ = false;
    float error_ = 0;
};

// "satellites": the satellites used in the fix; a count of -1 means the
// receiver did not know it.
class SatelliteCountField final : public GaugeField {
public:
    void onFix(const app::GpsFix& fix) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    bool valid_ = false;
    std::int32_t count_ = 0;
};

// "elev": the altitude above mean sea level, with the rising or falling
// arrow at the cell's left while two consecutive timed fixes differ in it.
class AltitudeField final : public GaugeField {
public:
    void onFix(const app::GpsFix& fix) override;
    void draw(graphics::Canvas& canvas, std::int32_t mode, std::int32_t x, std::int32_t y, std::int32_t width,
              std::int32_t height, const os::UnitPreferences& units, std::int32_t extraSize) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

    // draw through the given texts.
    void drawWith(GaugeText& text, graphics::Canvas& canvas, std::int32_t mode, std::int32_t x,
                  std::int32_t y, std::int32_t width, std::int32_t height, const os::UnitPreferences& units);

private:
    bool valid_ = false;
    float altitude_ = 0;
    bool timeValid_ = false;
    os::DateTime time_;
    bool previousValid_ = false;
    float previousAltitude_ = 0;
    os::DateTime previousTime_;
};

// The factories of "speed", "azimuth", "gpsfix", "hdop", "xyprec",
// "satellites" and "vdop".
void addMotionFields(GaugeFactories& factories);

// The factory of "elev", which the GPS data fields register beside their
// own; false when the key has a factory already.
bool addAltitudeField(GaugeFactories& factories);

}  // namespace screens
