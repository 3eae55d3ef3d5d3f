// Fields with behaviour of their own: the next turn of the route and the
// pointer to the next route target (both dashboard only, and drawn with
// their symbol beside the text), the magnetic variation, the glide ratio and
// the climb angle, and the battery with its symbol.  None is resettable and
// none stores anything.
//
// The route fields ask the route manager when they are drawn; without a
// route they draw nothing at all, so that a panel shows only its frame and
// caption.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "graphics/raster/core/PixelFormat.h"
#include "screens/gauges/GaugeField.h"

namespace app {
class BatteryMonitor;
class RouteManagerSeam;
}  // namespace app

namespace screens {

class GaugeFactories;

// The route manager the route fields ask.  Empty: the application's.
using RouteManagerSource = std::function<app::RouteManagerSeam*()>;

// The next maneuver's distance, and its symbol: a route point's flag, a turn
// arrow or a roundabout.
class ManeuverField final : public GaugeField {
public:
    explicit ManeuverField(RouteManagerSource routes = {});

    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;
    void draw(graphics::Canvas& canvas, std::int32_t mode, std::int32_t x, std::int32_t y, std::int32_t width,
              std::int32_t height, const os::UnitPreferences& units, std::int32_t extraSize) override;
    // draw through the given texts.
    void drawWith(GaugeText& text, graphics::Canvas& canvas, std::int32_t mode, std::int32_t x,
                  std::int32_t y, std::int32_t width, std::int32_t height, const os::UnitPreferences& units,
                  std::int32_t extraSize);

private:
    RouteManagerSource routes_;
};

// The distance to the next route target and an arrow towards it, turned by
// the target's bearing relative to the heading.
class PointerField final : public GaugeField {
public:
    explicit PointerField(RouteManagerSource routes = {});

    void onFix(const app::GpsFix& fix) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;
    void draw(graphics::Canvas& canvas, std::int32_t mode, std::int32_t x, std::int32_t y, std::int32_t width,
              std::int32_t height, const os::UnitPreferences& units, std::int32_t extraSize) override;
    void drawWith(GaugeText& text, graphics::Canvas& canvas, std::int32_t mode, std::int32_t x,
                  std::int32_t y, std::int32_t width, std::int32_t height, const os::UnitPreferences& units,
                  std::int32_t extraSize);

    // Degrees from the heading to the next target, clockwise; 0 while the
    // route gives no target.
    float relativeBearing() const;

private:
    app::RouteManagerSeam* routeManager() const;

    RouteManagerSource routes_;
    bool headingKnown_ = false;
    bool positionKnown_ = false;
    float longitude_ = 0;
    float latitude_ = 0;
    float heading_ = 0;
};

// "%.1f°" while the receiver reports a variation.
class MagneticVariationField final : public GaugeField {
public:
    void onFix(const app::GpsFix& fix) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    bool valid_ = false;
    float variation_ = 0;
};

// The glide ratio ("%.1f:1"), or with climbAngle the angle of the track above
// the horizontal ("%.1f°"), from the last speed and vertical speed.
class GlideRatioField final : public GaugeField {
public:
    explicit GlideRatioField(bool climbAngle = false) : climbAngle_(climbAngle) {}

    void onFix(const app::GpsFix& fix) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    bool climbAngle_;
    bool valid_ = false;
    float speed_ = 0;          // km/h
    float verticalSpeed_ = 0;  // m/s
};

// What the battery field shows: a charge above 100 % means the device
// reports no figure.
struct BatteryStatus {
    static constexpr std::int32_t kNoCharge = 255;

    bool charging = false;
    std::int32_t percent = kNoCharge;
};
using BatteryReading = std::function<BatteryStatus()>;

// The battery monitor's last poll: external power counts as charging, an
// unknown level as no figure.  The monitor must outlive the reading.
BatteryReading batteryReadingOf(const app::BatteryMonitor& monitor);

// The charge in percent, or "Charging", beside a battery whose level bar
// fills from the bottom.
class BatteryField final : public GaugeField {
public:
    // The frame, fills and level bar of the symbol.
    static constexpr graphics::Color kBodyFill = 0xFFFFFFFFu;
    static constexpr graphics::Color kNoChargeFill = 0xFFC0C0C0u;
    static constexpr graphics::Color kFrame = 0xFF000000u;
    static constexpr graphics::Color kLevel = 0xFF808080u;

    // An empty reading reports no battery.
    explicit BatteryField(BatteryReading battery) : battery_(std::move(battery)) {}

    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;
    void draw(graphics::Canvas& canvas, std::int32_t mode, std::int32_t x, std::int32_t y, std::int32_t width,
              std::int32_t height, const os::UnitPreferences& units, std::int32_t extraSize) override;
    void drawWith(GaugeText& text, graphics::Canvas& canvas, std::int32_t mode, std::int32_t x,
                  std::int32_t y, std::int32_t width, std::int32_t height, const os::UnitPreferences& units,
                  std::int32_t extraSize);

private:
    BatteryStatus status() const;

    BatteryReading battery_;
};

// The factories of "maneuver", "pointer", "magvar", "glideratio", "incline"
// and "power".
void addNavigationFields(GaugeFactories& factories, BatteryReading battery, RouteManagerSource routes = {});

}  // namespace screens
