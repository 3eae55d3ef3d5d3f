// The trip computer's stored texts over any bytes: the input's lines, one per
// stored key in the order below, are what the settings file gave back.  Every
// text loads without a fault, every counter shows a value (or, for the
// altitudes at their reset values, none), and a reset of the first trip set
// clears that set alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "base/text/Units.h"
#include "screens/gauges/TripComputer.h"
#include "settings/Settings.h"

namespace {

void tripFuzzCheck(bool condition) {
    if (!condition) std::abort();
}

class FuzzUnits : public os::UnitPreferences {
public:
    void refresh() override {}
    bool groupDigits() const override { return false; }
};

const char16_t* const kStoredKeys[] = {
    u"Odometer",        u"TripOdometer",      u"TripOdometer2",   u"TripTimeMeasured", u"TripTimeMoving",
    u"TripTimeStopped", u"TripTimeMeasured2", u"TripTimeMoving2", u"TripTimeStopped2", u"MaxSpeed",
    u"MaxElevation",    u"MinElevation",      u"MaxVAccent",      u"MaxVDecent",
};

const char16_t* const kShownKeys[] = {
    u"avespeed_moving", u"avespeed_moving2", u"avespeed_overall", u"avespeed_overall2", u"avespeed_5min",
    u"odometer",        u"tripodometer",     u"tripodometer2",    u"triptime_measured", u"triptime_measured2",
    u"triptime_moving", u"triptime_moving2", u"triptime_stopped", u"triptime_stopped2", u"maxelev",
    u"minelev",         u"maxspeed",         u"maxvaccent",       u"maxvdecent",
};

settings::Settings& fuzzSettings() {
    static os::SettingsRegistry registry;
    static settings::Settings settings(registry);
    return settings;
}

app::GpsFix fuzzFix(std::uint32_t second, float latitude, float kmh) {
    app::GpsFix fix;
    fix.time = os::DateTime::fromUnixTime(1715076000u + second);
    fix.latitude = latitude;
    fix.speed = kmh;
    fix.altitude = 12.5f;
    fix.verticalSpeed = -1.5f;
    fix.fixMode = app::GpsFix::kMode3D;
    fix.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION | app::GpsFix::FIX_SPEED |
                app::GpsFix::FIX_ALTITUDE | app::GpsFix::FIX_VERTICAL_SPEED | app::GpsFix::FIX_MODE;
    return fix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    settings::Settings& settings = fuzzSettings();
    os::SettingsRegistry& registry = settings.registry();
    std::size_t at = 0;
    for (const char16_t* key : kStoredKeys) {
        os::Setting* setting = registry.findSetting(os::String(key));
        tripFuzzCheck(setting != nullptr);
        setting->reset();
        os::String text;
        while (at < size && data[at] != '\n') text.appendChar(static_cast<char16_t>(data[at++]));
        if (at < size) ++at;
        try {
            setting->fromText(text);
        } catch (const os::Exception&) {
            // Not a number for a numeric key: the default stays.
        }
    }

    screens::TripComputer computer(settings);
    computer.attach();
    FuzzUnits units;
    os::String value;
    os::String unit;
    for (const char16_t* key : kShownKeys) {
        tripFuzzCheck(computer.valueText(os::String(key), value, unit, units));
        const os::String name(key);
        const bool mayBeEmpty = name.startsWith(os::String(u"avespeed")) ||
                                name.equals(os::String(u"maxelev")) || name.equals(os::String(u"minelev"));
        tripFuzzCheck(mayBeEmpty || !value.isEmpty());
    }

    // Two moving fixes a second apart: both sets gain a second and the
    // distance between them.
    computer.onFix(fuzzFix(0, 0.0f, 40.0f));
    computer.onFix(fuzzFix(1, 0.0001f, 40.0f));
    const screens::TripCounterSet& set1 = computer.tripSet(1);
    const screens::TripCounterSet& set2 = computer.tripSet(2);
    tripFuzzCheck(set1.isComplete() && set2.isComplete());
    const double distance2 = *set2.distance;
    const std::int64_t moving2 = *set2.movingSeconds;
    const std::int64_t measured2 = *set2.measuredSeconds;
    for (const char16_t* key : kShownKeys)
        tripFuzzCheck(computer.valueText(os::String(key), value, unit, units));
    computer.valueText(os::String(u"maxelev"), value, unit, units);
    tripFuzzCheck(!value.isEmpty());

    tripFuzzCheck(computer.reset(os::String(u"triptime_stopped")));
    tripFuzzCheck(*set1.distance == 0 && *set1.movingSeconds == 0 && *set1.stoppedSeconds == 0 &&
                  *set1.measuredSeconds == 0);
    tripFuzzCheck(settings.TripTimeMoving.get().equals(os::String(u"0")) && settings.TripOdometer.get() == 0);
    tripFuzzCheck(*set2.distance == distance2 && *set2.movingSeconds == moving2 &&
                  *set2.measuredSeconds == measured2);
    return 0;
}
