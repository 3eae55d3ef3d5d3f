// The fields that show how the program itself is doing: the map
// diagnostics (how long the last draw and searches took, what the frame
// drew), the system figures (processor load, settings writes, the clock,
// the DGPS values of the fix, the POI drawing time) and the memory figures.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "app/diagnostics/DiagnosticCounters.h"
#include "base/system/CpuMeter.h"
#include "screens/gauges/GaugeField.h"

namespace app {
class Application;
}
namespace guidance {
class RoadMatcher;
}
namespace os {
class SettingsRegistry;
}

namespace screens {

class GaugeFactories;

// One diagnostic counter in one of the value formats.
class CounterField final : public GaugeField {
public:
    enum class Format {
        kMs,     // grouped, unit "ms"
        kCount,  // grouped, no unit
        kPcs,    // grouped, unit "pcs."
        kPlain,  // "%d", no unit
        kBytes,  // a byte size with its unit
        kHeap,   // a byte size, or "N/A" while the mark is -1
    };

    // applicationUnits: formatted with the application's preferences rather
    // than the ones the drawing passes.  resettable: reset sets the counter
    // to 0; otherwise reset leaves it.
    CounterField(app::DiagnosticCounters::Counter counter, Format format, bool applicationUnits = false,
                 bool resettable = false);

    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;
    void reset() override;

private:
    app::DiagnosticCounters::Counter counter_;
    Format format_;
    bool applicationUnits_;
    bool resettable_;
};

// The size of the vertex-buffer pools: this program's GL path pools no
// vertex buffers, so the figure is 0 bytes.
class VertexPoolField final : public GaugeField {
public:
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;
};

// The application thread's processor load since the field was last asked.
class CpuField final : public GaugeField {
public:
    CpuField() = default;
    explicit CpuField(os::CpuMeter::ThreadTimeSource source) : meter_(source) {}
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    os::CpuMeter meter_;
};

// How often the settings file was written since start.
class SettingsWritesField final : public GaugeField {
public:
    // The registry outlives the field.
    explicit SettingsWritesField(os::SettingsRegistry& registry) : registry_(registry) {}
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    os::SettingsRegistry& registry_;
};

// A duration another part of the program keeps, in milliseconds.
class MillisecondsField final : public GaugeField {
public:
    explicit MillisecondsField(std::function<std::int32_t()> figure) : figure_(std::move(figure)) {}
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    std::function<std::int32_t()> figure_;
};

// The damaged data the active GPS receiver counted; the reset starts the
// count afresh.  0 while no receiver is active.
class DataFailuresField final : public GaugeField {
public:
    // The application outlives the field.
    explicit DataFailuresField(app::Application& application) : application_(application) {}
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;
    void reset() override;

private:
    app::Application& application_;
};

// The two times the speed cameras took to load, in milliseconds.
using SpeedcamLoadTimes = std::function<void(std::int32_t& first, std::int32_t& second)>;

// "Undefined" while both load times are 0.
class SpeedcamLoadTimeField final : public GaugeField {
public:
    // Empty: no load is timed, both are 0.
    explicit SpeedcamLoadTimeField(SpeedcamLoadTimes loadTimes) : loadTimes_(std::move(loadTimes)) {}
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    SpeedcamLoadTimes loadTimes_;
};

// The milliseconds the warnings engine of the application's module table
// took for its last speed-camera search, as an unsigned decimal; 0 without
// an engine.
class WarnsSearchTimeField final : public GaugeField {
public:
    // The application outlives the field.
    explicit WarnsSearchTimeField(app::Application& application) : application_(application) {}
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    app::Application& application_;
};

// The file name of the map shown; empty while no map is open.
class MapFileField final : public GaugeField {
public:
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;
};

// The local time of day.
class SystemTimeField final : public GaugeField {
public:
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;
};

// The age of the last DGPS correction, while the fix says it has one.
class DgpsAgeField final : public GaugeField {
public:
    void onFix(const app::GpsFix& fix) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    std::uint8_t valid_ = 0;
    float age_ = 0;
};

// The DGPS station of the fix, while the fix says it has one.
class DgpsStationField final : public GaugeField {
public:
    void onFix(const app::GpsFix& fix) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    std::uint8_t valid_ = 0;
    std::uint16_t station_ = 0xFFFF;
};

// Free memory for applications.
class FreeMemoryField final : public GaugeField {
public:
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;
};

// How often the allocator has asked the memory holders to release memory.
class MemoryCleanerField final : public GaugeField {
public:
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;
};

// The bytes the program's allocator has in use.
class HeapField final : public GaugeField {
public:
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;
};

// The 49 map diagnostics that read a counter, "mapfile" and "vbmpoolmem";
// their captions are ready texts, never translated.
void addMapDiagnosticFields(GaugeFactories& factories);
// Where the road matcher is; null while there is none.
using RoadMatcherAccess = std::function<const guidance::RoadMatcher*()>;
// "inittime", "warnloadtime", "lortime", "protocolerrors", "redrawtime" and
// "routingtime", "warns_search_time": the figures of the run that the
// application, its route manager, its GPS source hub, the road matcher and
// the warnings engine keep.  The application
// outlives the fields.
void addRunDiagnosticFields(GaugeFactories& factories, app::Application& application,
                            RoadMatcherAccess roadMatcher, SpeedcamLoadTimes speedcamLoadTimes = {});
// "cpu", "SettingsWrites", "systemtime", "dgpsupdateage", "dgpsstationid"
// and "poitime".  The settings registry outlives the fields.
void addSystemDiagnosticFields(GaugeFactories& factories, os::SettingsRegistry& settings);
// "memory", "memorycleaner" (a ready caption, never translated) and "heap".
void addMemoryFields(GaugeFactories& factories);

}  // namespace screens
