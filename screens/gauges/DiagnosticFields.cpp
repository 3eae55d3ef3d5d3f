#include "screens/gauges/DiagnosticFields.h"

#include <cstddef>
#include <memory>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "base/memory/Memory.h"
#include "base/memory/MemoryPressure.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/system/ApplicationSeam.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "screens/gauges/GaugeRegistry.h"

namespace screens {
inline namespace gauges {

namespace {

using D = app::DiagnosticCounters;
using F = CounterField::Format;

// A figure in milliseconds: grouped, with the unit "ms".
void millisecondsText(os::String& value, os::String& unit, std::int32_t ms,
                      const os::UnitPreferences& units) {
    os::Units::formatGrouped(value, ms, units);
    unit = os::tr(u"ms");
}

struct MapDiagnostic {
    const char16_t* key;
    const char16_t* caption;
    const char16_t* description;
    D::Counter counter;
    F format;
};

// In registration order; "mapfile" has its own source, and "vbmpoolmem"
// comes last.  Captions and descriptions are the program's own, stray
// blanks and full stops included.
const MapDiagnostic kMapDiagnostics[] = {
    {u"mapcovertime", u"Map covering", u"Time spent searching maps that cover visible area.",
     D::kMapCoverTime, F::kMs},
    {u"mapopeningtime", u"Map Opening", u"Time spent opening map.", D::kMapOpeningTime, F::kMs},
    {u"maprenderingtime", u"Map Rendering",
     u"Time spent rendering the map. If this value is above 1 second, then the map probably should be "
     u"specially "
     u"optimized.",
     D::kMapRenderingTime, F::kMs},
    {u"mapfastrenderingtime", u"Fast Rendering", u"Time spent rendering the map in fast mode.",
     D::kMapFastRenderingTime, F::kMs},
    {u"jamsrenderingtime", u"Jams Draw.", u"Time spent to draw traffic jams.", D::kJamsRenderingTime, F::kMs},
    {u"trackrenderingtime", u"Trk Rendering", u"Time spent rendering tracks.", D::kTrackRenderingTime,
     F::kMs},
    {u"waypointrenderingtime", u"Wpts Rendering", u"Time spent rendering waypoints.",
     D::kWaypointRenderingTime, F::kMs},
    {u"routesrenderingtime", u"Routes Rendering", u"Time spent rendering routes.", D::kRoutesRenderingTime,
     F::kMs},
    {u"labelsiconsrenderingtime", u"Label redraw.", u"Label redraw time.", D::kLabelsIconsRenderingTime,
     F::kMs},
    {u"drawtexttime", u"Text redraw.", u"Text redraw time.", D::kDrawTextTime, F::kMs},
    {u"pointsrendered", u"Points", u"The number of points drawn last time.", D::kPointsRendered, F::kCount},
    {u"polylinesrendered", u"Polylines", u"The number of polylines drawn last time.", D::kPolylinesRendered,
     F::kCount},
    {u"polygonsrendered", u"Polygons", u"The number of polygons drawn last time.", D::kPolygonsRendered,
     F::kCount},
    {u"pointsinpolylinesrendered", u"Points in polylines",
     u"The number of points in polylines drawn last time.", D::kPointsInPolylinesRendered, F::kCount},
    {u"pointsinpolygonsrendered", u"Points in polygons", u"The number of points in polygons drawn last time.",
     D::kPointsInPolygonsRendered, F::kCount},
    {u"pointsinpgramsrendered", u"Points in pgrams",
     u"The number of points in parallelograms drawn last time.", D::kPointsInPgramsRendered, F::kCount},
    {u"labelsinpointsrendered", u"Labels in points", u"The number of labels in points drawn last time.",
     D::kLabelsInPointsRendered, F::kCount},
    {u"labelsinpolylinesrendered", u"Labels in polylines",
     u"The number of labels in polylines drawn last time.", D::kLabelsInPolylinesRendered, F::kCount},
    {u"labelsinpolygonsrendered", u"Labels in polygons", u"The number of labels in polygons drawn last time.",
     D::kLabelsInPolygonsRendered, F::kCount},
    {u"maprenderings", u"Map Renderings", u"Count of map redrawings.", D::kMapRenderings, F::kCount},
    {u"mapsincache", u"Maps in Cache",
     u"The number of map files currently loaded in the cache. This value affects the amount of RAM consumed.",
     D::kMapsInCache, F::kPlain},
    {u"fntime", u"Map infotip",
     u"Time spent finding nearest objects on map tapping point to show their properties.", D::kFnTime,
     F::kMs},
    {u"fn1st", u"First element search time",
     u"Time of the nearest objects search till the first element is shown.", D::kFn1st, F::kMs},
    {u"sfn1st", u"First element search time by script",
     u"Time of the nearest objects search till the first element is shown (script emulation).", D::kSfn1st,
     F::kMs},
    {u"fc1st", u"First element (city search) time",
     u"Time of the city search till the first element is shown.", D::kFc1st, F::kMs},
    {u"fs1st", u"First element (street search) time",
     u"Time of the street search till the first element is shown.", D::kFs1st, F::kMs},
    {u"fb1st", u"First element (building search) time",
     u"Time of the building search till the first element is shown.", D::kFb1st, F::kMs},
    {u"fc1sh", u"First element (city search) heap",
     u"Heap usage in the city search when the first element is shown.", D::kFc1sh, F::kHeap},
    {u"fs1sh", u"First element (street search) heap",
     u"Heap usage in the street search when the first element is shown.", D::kFs1sh, F::kHeap},
    {u"fb1sh", u"First element (building search) heap",
     u"Heap usage in the building search when the first element is shown.", D::kFb1sh, F::kHeap},
    {u"fnheap", u"Map infotip heap",
     u"Heap usage in finding nearest objects on map tapping point to show their properties.", D::kFnHeap,
     F::kHeap},
    {u"fn1sh", u"First element search heap",
     u"Heap usage in the nearest objects search when the first element is shown.", D::kFn1sh, F::kHeap},
    {u"sfn1sh", u"First element search heap by script",
     u"Heap usage in the nearest objects search when the first element is shown (script emulation).",
     D::kSfn1sh, F::kHeap},
    {u"indexchecktime", u"Check atlas time", u"Time spent opening map.", D::kIndexCheckTime, F::kMs},
    {u"indexingtime", u" Indexation", u"Time spent opening map.", D::kIndexingTime, F::kMs},
    {u"3drenderingtime", u"3D rendering",
     u"Time spent for the last rendering of 3D models. If this value is more than 1 s, then models may need "
     u"special "
     u"optimization.",
     D::k3DRenderingTime, F::kMs},
    {u"3dbuildingstime", u"3D buildings rendering", u"Time spent for the last rendering of 3D buildings.",
     D::k3DBuildingsTime, F::kMs},
    {u"3dbuildingsoutlinetime", u"3D buildings outline rendering",
     u"Time spent for the last rendering of 3D buildings outlines.", D::k3DBuildingsOutlineTime, F::kMs},
    {u"3drenderingtrianglescount", u"3D triangles count",
     u"Count of the triangles used for rendering of 3D buildings last frame.", D::k3DRenderingTrianglesCount,
     F::kPcs},
    {u"3drenderinglinescount", u"3D lines count",
     u"Count of the lines used for rendering of 3D buildings last frame.", D::k3DRenderingLinesCount,
     F::kPcs},
    {u"modelsloadingtime", u"Models loading", u"Time spent for the last loading of 3D-models.",
     D::kModelsLoadingTime, F::kMs},
    {u"glrenderingtime", u"GL rendering", u"Time spent for GL-rendering", D::kGLRenderingTime, F::kMs},
    {u"modelsloaded", u"Loaded models", u"Count of loaded models.", D::kModelsLoaded, F::kPlain},
    {u"modelsupdated", u"Updated models", u"Count of updated models.", D::kModelsUpdated, F::kPlain},
    {u"modelscount", u"Models", u"Count of 3D-models.", D::kModelsCount, F::kPlain},
    {u"texturesize", u"Textures memory", u"Size of memory allocated for textures.", D::kTextureSize,
     F::kBytes},
    {u"texturepoolsize", u"Textures pool", u"Size of free memory in textures pool.", D::kTexturePoolSize,
     F::kBytes},
    {u"gldrawcalls", u"GL Draw Calls", u"Count of gl draw calls.", D::kGLDrawCalls, F::kCount},
    {u"labelprocessingtime", u"Label processing",
     u"Time spent on the latest arrangement of labels on the map.", D::kLabelProcessingTime, F::kMs},
};

// The draw-call count and the texture sizes follow the application's unit
// preferences whatever the drawing passes.
bool usesApplicationUnits(D::Counter c) {
    return c == D::kGLDrawCalls || c == D::kTextureSize || c == D::kTexturePoolSize;
}

GaugeSource readySource(std::unique_ptr<GaugeField> field, const char16_t* caption,
                        const char16_t* description) {
    GaugeSource source;
    source.field = std::move(field);
    source.readyCaption = os::String(caption);
    source.readyDescription = os::String(description);
    return source;
}

GaugeSource translatedSource(std::unique_ptr<GaugeField> field, const char16_t* caption,
                             const char16_t* description) {
    GaugeSource source;
    source.field = std::move(field);
    source.caption = {caption, nullptr};
    source.description = {description, nullptr};
    return source;
}

}  // namespace

CounterField::CounterField(D::Counter counter, Format format, bool applicationUnits, bool resettable)
    : counter_(counter), format_(format), applicationUnits_(applicationUnits), resettable_(resettable) {}

void CounterField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    const os::UnitPreferences& preferences = applicationUnits_ ? os::ApplicationSeam::units() : units;
    const std::int32_t n = D::at(counter_);
    switch (format_) {
    case Format::kMs:
        millisecondsText(value, unit, n, preferences);
        break;
    case Format::kCount:
        os::Units::formatGrouped(value, n, preferences);
        break;
    case Format::kPcs:
        os::Units::formatGrouped(value, n, preferences);
        unit = os::tr(u"pcs.");
        break;
    case Format::kPlain:
        value = os::String::format(u"%d", n);
        break;
    case Format::kHeap:
        if (n == -1) {
            value = os::tr(u"N/A");
            unit = os::String();
            break;
        }
        [[fallthrough]];
    case Format::kBytes:
        os::Units::byteSizeParts(value, unit, static_cast<std::uint32_t>(n), false, preferences);
        break;
    }
}

void CounterField::reset() {
    if (resettable_) D::at(counter_) = 0;
}

void VertexPoolField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    (void)units;
    os::Units::byteSizeParts(value, unit, 0, false, os::ApplicationSeam::units());
}

void CpuField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    (void)units;
    value = os::String::format(u"%d", meter_.usagePercent());
    unit = os::String(u"%");
}

void SettingsWritesField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    (void)units;
    const os::SettingsStorage* storage = registry_.storage();
    value = os::String::format(u"%u", storage != nullptr ? storage->saveCount() : 0u);
    unit = os::String();
}

void SystemTimeField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    (void)unit;
    (void)units;
    value = os::DateTime(false).format(u"%X");
}

void DgpsAgeField::onFix(const app::GpsFix& fix) {
    valid_ = (fix.flags & app::GpsFix::FIX_DGPS_AGE) != 0 ? 1 : 0;
    age_ = fix.dgpsAge;
}

void DgpsAgeField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    (void)units;
    if (valid_ == 0) return;
    value = os::String::format(u"%.1f", static_cast<double>(age_));
    unit = os::tr(u"s");
}

void DgpsStationField::onFix(const app::GpsFix& fix) {
    valid_ = (fix.flags & app::GpsFix::FIX_DGPS_STATION) != 0 ? 1 : 0;
    station_ = fix.dgpsStation;
}

void DgpsStationField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    (void)unit;
    (void)units;
    if (valid_ == 0) return;
    value = os::String::format(u"%04d", static_cast<int>(station_));
}

void FreeMemoryField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    os::Units::byteSizeParts(value, unit, static_cast<std::uint64_t>(os::Memory::availableBytes()), false,
                             units);
}

void MemoryCleanerField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    (void)units;
    value = os::String::format(u"%d", os::MemoryPressure::instance().releaseCount());
    unit = os::String();
}

void HeapField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    const std::size_t used = os::Memory::usedBytes();
    if (used == static_cast<std::size_t>(-1)) {
        value = os::tr(u"N/A");
        unit = os::String();
        return;
    }
    os::Units::byteSizeParts(value, unit, static_cast<std::uint64_t>(used), false, units);
}

void addMapDiagnosticFields(GaugeFactories& factories) {
    for (const MapDiagnostic& d : kMapDiagnostics) {
        factories.add(os::String(d.key), [&d] {
            return readySource(std::make_unique<CounterField>(d.counter, d.format,
                                                              usesApplicationUnits(d.counter),
                                                              d.counter == D::kMapRenderings),
                               d.caption, d.description);
        });
    }
    factories.add(os::String(u"vbmpoolmem"), [] {
        return readySource(std::make_unique<VertexPoolField>(), u"VBManager Pools memory",
                           u"Size of memory allocated for VBManager pool.");
    });
}

void addSystemDiagnosticFields(GaugeFactories& factories, os::SettingsRegistry& settings) {
    factories.add(os::String(u"cpu"), [] {
        return translatedSource(std::make_unique<CpuField>(), u"CPU Usage",
                                u"CPU usage by this application.");
    });
    factories.add(os::String(u"SettingsWrites"), [&settings] {
        return translatedSource(std::make_unique<SettingsWritesField>(settings), u"Settings writes",
                                u"The number of times the settings were written.");
    });
    factories.add(os::String(u"systemtime"), [] {
        return translatedSource(std::make_unique<SystemTimeField>(), u"System time", u"System time");
    });
    factories.add(os::String(u"dgpsupdateage"), [] {
        return translatedSource(std::make_unique<DgpsAgeField>(), u"DGPS Age",
                                u"Time elapsed since last DGPS update.");
    });
    factories.add(os::String(u"dgpsstationid"), [] {
        return translatedSource(std::make_unique<DgpsStationField>(), u"DGPS Station",
                                u"DGPS station ID number.");
    });
    factories.add(os::String(u"poitime"), [] {
        return translatedSource(std::make_unique<CounterField>(D::kPoiTime, F::kMs), u"POI Render",
                                u"Time spent rendering POIs.");
    });
}

void addMemoryFields(GaugeFactories& factories) {
    factories.add(os::String(u"memory"), [] {
        return translatedSource(std::make_unique<FreeMemoryField>(), u"Free Memory",
                                u"The amount of free RAM available to applications.");
    });
    factories.add(os::String(u"memorycleaner"), [] {
        return readySource(std::make_unique<MemoryCleanerField>(), u"Memory Cleaner",
                           u"The amount of attempts to clean memory.");
    });
    factories.add(os::String(u"heap"), [] {
        return translatedSource(std::make_unique<HeapField>(), u"Memory used",
                                u"The amount of RAM used by Orvalis.");
    });
}

}  // namespace gauges
}  // namespace screens
