// The area field over any bytes: the first line is the "Area" text the
// settings file gave back, the rest are fixes of six bytes each (longitude
// and latitude as signed 16-bit numbers, little-endian, spread over the
// globe, a speed in km/h, and flags: bit 0 a position, bit 1 a speed).  The field
// loads the text without a fault and always shows an area; a fix with a
// position stores a started state that loads again, one without changes
// nothing, and a reset stores the reset text and shows 0.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/fixdispatch/GpsFix.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/String.h"
#include "base/text/Units.h"
#include "screens/gauges/GpsDataFields.h"
#include "settings/Settings.h"

namespace {

void areaFuzzCheck(bool condition) {
    if (!condition) std::abort();
}

class AreaFuzzUnits : public os::UnitPreferences {
public:
    void refresh() override {}
    bool groupDigits() const override { return true; }
};

settings::Settings& areaFuzzSettings() {
    static os::SettingsRegistry registry;
    static settings::Settings settings(registry);
    return settings;
}

os::String areaFuzzShown(screens::AreaField& field) {
    AreaFuzzUnits units;
    os::String value;
    os::String unit;
    field.valueText(value, unit, units);
    areaFuzzCheck(!value.isEmpty() && !unit.isEmpty());
    return value;
}

constexpr std::size_t kAreaFuzzFixBytes = 6;
constexpr std::size_t kAreaFuzzMostFixes = 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os::Units::areaUnit = 0;
    settings::Settings& settings = areaFuzzSettings();
    std::size_t at = 0;
    os::String text;
    while (at < size && data[at] != '\n') text.appendChar(static_cast<char16_t>(data[at++]));
    if (at < size) ++at;
    settings.Area.set(text);

    screens::AreaField field(settings.Area);
    field.attach();
    const os::String first = areaFuzzShown(field);
    if (!field.started()) areaFuzzCheck(first.equals(os::String(u"0")));

    for (std::size_t n = 0; n < kAreaFuzzMostFixes && size - at >= kAreaFuzzFixBytes;
         ++n, at += kAreaFuzzFixBytes) {
        const std::uint8_t* b = data + at;
        app::GpsFix fix;
        fix.longitude = static_cast<float>(static_cast<std::int16_t>(b[0] | b[1] << 8)) / 182.05f;
        fix.latitude = static_cast<float>(static_cast<std::int16_t>(b[2] | b[3] << 8)) / 364.1f;
        fix.speed = b[4];
        if (b[5] & 1) fix.flags |= app::GpsFix::FIX_POSITION;
        if (b[5] & 2) fix.flags |= app::GpsFix::FIX_SPEED;
        const os::String before = settings.Area.get();
        field.onFix(fix);
        if ((fix.flags & app::GpsFix::FIX_POSITION) == 0) {
            areaFuzzCheck(settings.Area.get().equals(before));
        } else {
            areaFuzzCheck(field.started() && settings.Area.get().startsWith(os::String(u"1 ")));
        }
        areaFuzzShown(field);
    }

    // What was stored loads again; a track on the globe with a finite sum
    // carries on after the restart.
    screens::AreaField restarted(settings.Area);
    restarted.attach();
    areaFuzzShown(restarted);
    if (field.started() && std::abs(field.closedArea()) < 1e300) areaFuzzCheck(restarted.started());

    field.reset();
    areaFuzzCheck(settings.Area.get().equals(os::String(screens::AreaField::kResetText)));
    areaFuzzCheck(!field.started() && areaFuzzShown(field).equals(os::String(u"0")));
    return 0;
}
