// What the receiver or an attached NMEA instrument reports beyond the
// position (vertical error, geoid height, vertical speed, water depth and
// temperature), the area enclosed by the driven track, and the state of the
// clock check of the fix processor.  The area survives restarts through the
// setting "Area"; the clock values belong to the process (gps::GpsClockFixup)
// and the fields only read them.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "screens/gauges/GaugeField.h"

namespace gps {
class GpsClockFixup;
}  // namespace gps
namespace os {
class StringSetting;
}  // namespace os
namespace settings {
class Settings;
}  // namespace settings

namespace screens {

class GaugeFactories;

// One value straight from the last fix, with the bit of the fix's flag word
// that says whether it means anything.  The value is kept whatever the bit
// says; only the text waits for it.
class FixValueField : public GaugeField {
public:
    void onFix(const app::GpsFix& fix) override;
    bool valid() const { return valid_; }
    float value() const { return value_; }

protected:
    FixValueField(std::uint32_t validBit, float app::GpsFix::*member)
        : validBit_(validBit), member_(member) {}

private:
    std::uint32_t validBit_;
    float app::GpsFix::*member_;
    std::uint8_t valid_ = 0;
    float value_ = 0;
};

// "elevprec": metres, as a distance.
class VerticalErrorField final : public FixValueField {
public:
    VerticalErrorField();
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;
};

// "geoid": the geoid's height above the ellipsoid, as an altitude.
class GeoidHeightField final : public FixValueField {
public:
    GeoidHeightField();
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;
};

// "vspeed": metres per second upwards, as a climb rate.
class VerticalSpeedField final : public FixValueField {
public:
    VerticalSpeedField();
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;
};

// "depth": metres below the transducer.
class DepthField final : public FixValueField {
public:
    DepthField();
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;
};

// "temperature": the water's, degrees Celsius.
class WaterTemperatureField final : public FixValueField {
public:
    WaterTemperatureField();
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;
};

// "area": the area inside the track, closed by the line from the current
// position back to the first.  Each edge adds its shoelace term on the
// plane of the start meridian, with the cosine of its mean latitude; the
// sum is signed by the direction of travel, the shown area is not.  Only
// fixes faster than 2.0 km/h move the track on, so standing still adds
// nothing.  The state text is stored on every fix with a position.
class AreaField final : public GaugeField {
public:
    // The state text of a field that has not started.
    static constexpr const char16_t* kResetText = u"0 0 0 0 0 0";

    // The setting outlives the field.
    explicit AreaField(os::StringSetting& setting) : setting_(setting) {}

    void attach() override;
    void reset() override;
    void onFix(const app::GpsFix& fix) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

    bool started() const { return started_ != 0; }
    // Square metres, signed, the closing edge included; 0 before the start.
    double closedArea() const;

    // The term of the edge from A to B, all in degrees, with the start
    // longitude lon0.
    static double increment(double lonA, double latA, double lonB, double latB, double lon0);

private:
    void clear();
    void store();

    os::StringSetting& setting_;
    double area_ = 0;
    double startLongitude_ = 0;
    double startLatitude_ = 0;
    double previousLongitude_ = 0;
    double previousLatitude_ = 0;
    std::uint8_t started_ = 0;
};

// "clockdrift": the device clock's distance from the satellites' time;
// from 100000 ms on in whole seconds.
class ClockDriftField final : public GaugeField {
public:
    explicit ClockDriftField(const gps::GpsClockFixup& fixup) : fixup_(fixup) {}
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    const gps::GpsClockFixup& fixup_;
};

// "clockfixups": how often the device clock was set from the satellites.
class ClockAdjustmentsField final : public GaugeField {
public:
    explicit ClockAdjustmentsField(gps::GpsClockFixup& fixup) : fixup_(fixup) {}
    void reset() override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    gps::GpsClockFixup& fixup_;
};

// The factories of "elevprec", "geoid", "vspeed", "area", "depth",
// "temperature", "clockdrift" and "clockfixups".  The settings and the clock
// state outlive the fields.  ("elev", whose registration sits beside
// "elevprec", is the altitude field of the motion fields.)
void addGpsDataFields(GaugeFactories& factories, settings::Settings& settings,
                      gps::GpsClockFixup& clockFixup);

}  // namespace screens
