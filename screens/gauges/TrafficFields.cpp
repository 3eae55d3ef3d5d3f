/*
 * Registers six gauge fields that show bytes received, sent or both, for the session or for all
 * time. A static table ties a key to its texts and to one or two counter indexes, and registration
 * stores a factory for each row. Running a factory builds the field with the counters the
 * application returns at that moment. A field keeps no count of its own, so showing and resetting
 * work on the shared counters, and two fields with the same index see each other's resets.
 */
#include "screens/gauges/TrafficFields.h"

#include <memory>

#include "app/core/Application.h"
#include "app/online/TrafficCounters.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "screens/gauges/GaugeRegistry.h"

namespace screens {

namespace {

using TrafficCounterSet = app::TrafficCounters;

// A second of -1 marks a row that shows one counter; otherwise the two are added.
struct TrafficKey {
    const char16_t* key;
    os::TrText caption;
    os::TrText description;
    int first;
    int second;
};

// The captions are the program's own, irregular spacing and all.
const TrafficKey kTrafficKeys[] = {
    {u"trafficcurrentinbound",
     {u"Incoming. Current", nullptr},
     {u"Incoming traffic for the current session.", nullptr},
     TrafficCounterSet::kSessionReceived,
     -1},
    {u"trafficcurrentoutbound",
     {u"Outcoming. Current", nullptr},
     {u"Outgoing traffic for the current session.", nullptr},
     TrafficCounterSet::kSessionSent,
     -1},
    {u"trafficcurrent",
     {u"Total. Current", nullptr},
     {u"Total internet traffic for the current session.", nullptr},
     TrafficCounterSet::kSessionReceived,
     TrafficCounterSet::kSessionSent},
    {u"traffictotalinbound",
     {u"Incoming.Total", nullptr},
     {u"Incoming internet traffic for all time.", nullptr},
     TrafficCounterSet::kTotalReceived,
     -1},
    {u"traffictotaloutbound",
     {u"Outgoing. All", nullptr},
     {u"Outgoing internet traffic for all time.", nullptr},
     TrafficCounterSet::kTotalSent,
     -1},
    {u"traffictotal",
     {u"Total.All", nullptr},
     {u"Total internet traffic for all time.", nullptr},
     TrafficCounterSet::kTotalReceived,
     TrafficCounterSet::kTotalSent},
};

}  // namespace

TrafficField::TrafficField(app::TrafficCounters* counters, int first, int second)
    : counters_(counters), first_(first), second_(second) {}

std::uint64_t TrafficField::counterValue() const {
    if (counters_ == nullptr) return 0;
    std::uint64_t bytes = counters_->value(first_);
    if (second_ >= 0) bytes += counters_->value(second_);
    return bytes;
}

// A summed field clears both its counters, so resetting "trafficcurrent" also zeroes the two
// single-direction session fields.
void TrafficField::resetCounters() {
    if (counters_ == nullptr) return;
    counters_->reset(first_);
    if (second_ >= 0) counters_->reset(second_);
}

void TrafficField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    // Only the value is emptied here; the unit stays as the caller passed it.
    if (counters_ == nullptr) {
        value = os::String();
        return;
    }
    os::Units::byteSizeParts(value, unit, counterValue(), false, units);
}

void TrafficField::reset() { resetCounters(); }

void addTrafficFields(GaugeFactories& factories, app::Application& application) {
    for (const TrafficKey& k : kTrafficKeys) {
        // The row lies in a static table, so the reference to it stays valid after the loop. The
        // application is held by reference too and must outlive the factory.
        factories.add(os::String(k.key), [&application, &k] {
            GaugeSource source;
            source.field = std::make_unique<TrafficField>(application.trafficStats(), k.first, k.second);
            source.caption = k.caption;
            source.description = k.description;
            return source;
        });
    }
}

}  // namespace screens
