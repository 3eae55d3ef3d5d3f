// The trip computer's dashboard fields: each holds its counter (see
// TripComputer.h) and the registry feeds it.  The two trip sets are shared by
// the fields of their set, which keep them alive.
#pragma once

#include <memory>

#include "screens/gauges/GaugeField.h"
#include "screens/gauges/TripComputer.h"

namespace app {
// The forward declarations are enough here because this header uses these classes by reference
// alone; code that calls into them includes their headers.
class FixProcessorAccess;
}  // namespace app

namespace settings {
class Settings;
}  // namespace settings

namespace screens {

class GaugeFactories;

// Set 1 ("trip1") and set 2 ("trip2").
struct TripSets {
    // Fields keep references to these members, so a TripSets must stay at one address for as long
    // as a field uses it.
    TripCounterSet set1;
    TripCounterSet set2;
};

// A read-only view of a set. It overrides neither onFix nor reset, so its value moves when the
// odometer and time fields of the same set are fed or reset.
class AverageSpeedField : public GaugeField {
public:
    // set must be a member of *sets. Moving the shared_ptr leaves the TripSets where it is, so the
    // reference stays good.
    AverageSpeedField(std::shared_ptr<TripSets> sets, const TripCounterSet& set, AverageOver over)
        : sets_(std::move(sets)), set_(set), over_(over) {}
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    // Never read: it is held so that set_ does not dangle once the factories are gone.
    std::shared_ptr<TripSets> sets_;
    const TripCounterSet& set_;
    AverageOver over_;
};

// The fix processor's mean of its last five speeds; 0.0 before any fix.
class FiveSecondSpeedField : public GaugeField {
public:
    explicit FiveSecondSpeedField(app::FixProcessorAccess& processor) : processor_(processor) {}
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    app::FixProcessorAccess& processor_;
};

// Has no setting and no trip set, so its window starts empty with each new field and a trip reset
// does not reach it.
class FiveMinuteSpeedField : public GaugeField {
public:
    void reset() override { window_.reset(); }
    void onFix(const app::GpsFix& fix) override { window_.onFix(fix); }
    // A lost position empties the window just as a reset does, so the average starts again from
    // the fixes that come after the loss.
    void onFixLost() override { window_.reset(); }
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override {
        window_.valueText(value, unit, units);
    }

private:
    FiveMinuteWindow window_;
};

// The lifetime odometer: the reset commands leave it as it is.
class OdometerField : public GaugeField {
public:
    explicit OdometerField(os::EnumSetting& setting) : counter_(setting) {}
    void attach() override { counter_.attach(); }
    void onFix(const app::GpsFix& fix) override { counter_.onFix(fix); }
    // Passed on so that the counter can break its segment, and the distance is not carried across
    // the gap in reception.
    void onFixLost() override { counter_.onFixLost(); }
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override {
        counter_.valueText(value, unit, units);
    }

private:
    DistanceCounter counter_;
};

// Counts into a shared set and keeps its distance in a setting of its own.
class TripOdometerField : public GaugeField {
public:
    TripOdometerField(std::shared_ptr<TripSets> sets, TripCounterSet& set, os::EnumSetting& setting)
        : sets_(std::move(sets)), counter_(setting, set) {}
    void attach() override { counter_.attach(); }
    // Reaches beyond this field: the counter clears the set it shares, so the times and averages
    // of the same trip go back to their start too.
    void reset() override { counter_.reset(); }
    void onFix(const app::GpsFix& fix) override { counter_.onFix(fix); }
    void onFixLost() override { counter_.onFixLost(); }
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override {
        counter_.valueText(value, unit, units);
    }

private:
    // Declared before counter_, so it is destroyed after it and the set is still there while the
    // counter goes.
    std::shared_ptr<TripSets> sets_;
    TripOdometer counter_;
};

// One class serves the measured, moving and stopped times; mode tells the counter which of them to
// show and store.
class TripTimeField : public GaugeField {
public:
    TripTimeField(std::shared_ptr<TripSets> sets, TripCounterSet& set, TripTimeCounter::Mode mode,
                  os::StringSetting& setting)
        : sets_(std::move(sets)), counter_(mode, setting, set) {}
    void attach() override { counter_.attach(); }
    void reset() override { counter_.reset(); }
    void onFix(const app::GpsFix& fix) override { counter_.onFix(fix); }
    void onFixLost() override { counter_.onFixLost(); }
    // The unit preferences go unused because a time reads the same in every system, such as
    // 0:00:41 with an empty unit.
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences&) override {
        counter_.valueText(value, unit);
    }

private:
    // Must stay ahead of counter_, for the order of destruction, as in TripOdometerField.
    std::shared_ptr<TripSets> sets_;
    TripTimeCounter counter_;
};

// Common part of the highest and lowest values. It does not override onFixLost: an extreme comes
// from single fixes, so there is no segment between two fixes to break.
class ExtremeField : public GaugeField {
public:
    ExtremeField(ExtremeCounter::Kind kind, os::StringSetting& setting) : counter_(kind, setting) {}
    // A subclass that overrides this has to call it as well, or counter_ is never attached.
    void attach() override { counter_.attach(); }
    void reset() override { counter_.reset(); }
    void onFix(const app::GpsFix& fix) override { counter_.onFix(fix); }
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override {
        counter_.valueText(value, unit, units);
    }

private:
    ExtremeCounter counter_;
};

// This class and the four after it add no state and no behaviour; each just fixes the Kind. The
// caller has to pass the setting that belongs to that Kind, since the type of the argument is the
// same for all five.
class MaxAltitudeField : public ExtremeField {
public:
    explicit MaxAltitudeField(os::StringSetting& setting)
        : ExtremeField(ExtremeCounter::Kind::MaxAltitude, setting) {}
};
class MinAltitudeField : public ExtremeField {
public:
    explicit MinAltitudeField(os::StringSetting& setting)
        : ExtremeField(ExtremeCounter::Kind::MinAltitude, setting) {}
};
class MaxSpeedField : public ExtremeField {
public:
    explicit MaxSpeedField(os::StringSetting& setting)
        : ExtremeField(ExtremeCounter::Kind::MaxSpeed, setting) {}
};
class MaxAscentField : public ExtremeField {
public:
    explicit MaxAscentField(os::StringSetting& setting)
        : ExtremeField(ExtremeCounter::Kind::MaxAscent, setting) {}
};
class MaxDescentField : public ExtremeField {
public:
    explicit MaxDescentField(os::StringSetting& setting)
        : ExtremeField(ExtremeCounter::Kind::MaxDescent, setting) {}
};

// The factories of the trip computer's twenty keys, over the settings and
// the fix processor, which must outlive the fields.
void addTripComputerGauges(GaugeFactories& factories, settings::Settings& settings,
                           app::FixProcessorAccess& processor);

}  // namespace screens
