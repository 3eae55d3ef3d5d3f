// The trip computer's stored texts over any bytes: the input's lines, one per
// stored key in the order below, are what the settings file gave back.  The
// trip fields load them through the gauge registry without a fault, every
// counter shows a value (or, for the averages and the altitudes at their
// reset values, none), and a reset of the first trip set clears that set
// alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "app/core/Services.h"
#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "base/text/Units.h"
#include "screens/gauges/GaugeRegistry.h"
#include "screens/gauges/TripFields.h"
#include "settings/Settings.h"

namespace {

void tripFuzzCheck(bool condition) {
    if (!condition) std::abort();
}

class StillProcessor : public app::FixProcessorAccess {
public:
    bool lastFixPosition(std::int32_t&, std::int32_t&) override { return false; }
};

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

    StillProcessor processor;
    screens::GaugeFactories factories;
    screens::addTripComputerGauges(factories, settings, [&processor] { return &processor; });
    screens::GaugeRegistry gauges([](const os::String&) { return true; });
    gauges.create(factories);
    FuzzUnits units;
    auto shown = [&](const char16_t* key) {
        os::String value;
        os::String unit;
        screens::GaugeKind* kind = gauges.findField(os::String(key));
        tripFuzzCheck(kind != nullptr);
        kind->source()->valueText(value, unit, units);
        tripFuzzCheck(value.isEmpty() == unit.isEmpty() || key[0] == u't');
        value.append(unit);
        return value;
    };
    for (const char16_t* key : kShownKeys) {
        const os::String name(key);
        const bool mayBeEmpty = name.startsWith(os::String(u"avespeed")) ||
                                name.equals(os::String(u"maxelev")) || name.equals(os::String(u"minelev"));
        tripFuzzCheck(mayBeEmpty || !shown(key).isEmpty());
    }

    // Two moving fixes a second apart, then a reset of the first set: it
    // reads zero while the second set keeps what it had.
    gauges.broadcastFix(fuzzFix(0, 0.0f, 40.0f));
    gauges.broadcastFix(fuzzFix(1, 0.0001f, 40.0f));
    tripFuzzCheck(!shown(u"maxelev").isEmpty());
    const char16_t* const set2[] = {u"tripodometer2",     u"triptime_measured2", u"triptime_moving2",
                                    u"triptime_stopped2", u"avespeed_moving2",   u"avespeed_overall2"};
    os::String before[std::size(set2)];
    for (std::size_t i = 0; i < std::size(set2); ++i) before[i] = shown(set2[i]);
    gauges.findField(os::String(u"triptime_stopped"))->source()->reset();
    tripFuzzCheck(shown(u"triptime_measured").equals(os::String(u"0:00:00")));
    tripFuzzCheck(shown(u"triptime_moving").equals(os::String(u"0:00:00")));
    tripFuzzCheck(shown(u"avespeed_moving").isEmpty() && shown(u"avespeed_overall").isEmpty());
    tripFuzzCheck(settings.TripTimeMoving.get().equals(os::String(u"0")) && settings.TripOdometer.get() == 0);
    for (std::size_t i = 0; i < std::size(set2); ++i) tripFuzzCheck(shown(set2[i]).equals(before[i]));
    return 0;
}
