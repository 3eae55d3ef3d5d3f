/*
 * Turns counters and figures of the running program into gauge texts and registers a factory for
 * each under a string key. The add functions store only factories; a call of one builds a new
 * field and wraps it in a GaugeSource with its caption and description. valueText() then fetches
 * the figure anew each time it is asked, from shared state such as DiagCounters and os::Memory or
 * from the application, and copes with a source that is absent. The two DGPS fields differ: they
 * show what the last onFix() left in them. The application and settings registry are captured by
 * reference and must outlive the factories.
 */
#include "screens/gauges/DiagnosticFields.h"

#include <cstddef>
#include <memory>

#include "app/core/Application.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/fixdispatch/GpsFix.h"
#include "app/route/RouteManagerSeam.h"
#include "base/datetime/DateTime.h"
#include "base/files/Path.h"
#include "base/memory/Memory.h"
#include "base/memory/MemoryPressure.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/system/ApplicationSeam.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "gps/source/GpsSourceHub.h"
#include "guidance/matching/RoadMatcher.h"
#include "map/formats/Map.h"
#include "screens/gauges/GaugeRegistry.h"
#include "warnings/engine/WarningsEngine.h"

namespace screens {

namespace {

using DiagCounters = app::DiagnosticCounters;
using DiagFormat = CounterField::Format;

// A figure in milliseconds: grouped, with the unit "ms".
void diagMilliseconds(os::String& value, os::String& unit, std::int32_t ms,
                      const os::UnitPreferences& units) {
    // Shared by the kMs counters and MillisecondsField, so that both write their times alike. The
    // unit is translated here, at the time of drawing.
    os::Units::formatGrouped(value, ms, units);
    unit = os::tr(u"ms");
}

// One row of the table below: the key it is registered under, its two texts, the counter to read
// and the way to write it. A new counter gauge needs only a new row, unless it is to use the
// application's units or be resettable, which the code decides by counter.
struct DiagMapKey {
    const char16_t* key;
    const char16_t* caption;
    const char16_t* description;
    DiagCounters::Counter counter;
    DiagFormat format;
};

// In registration order; "mapfile" has its own source, and "vbmpoolmem"
// comes last.  Captions and descriptions are the program's own, stray
// blanks and full stops included.
const DiagMapKey kDiagMapKeys[] = {
    {u"mapcovertime", u"Map covering", u"Time spent searching maps that cover visible area.",
     DiagCounters::kMapCoverTime, DiagFormat::kMs},
    {u"mapopeningtime", u"Map Opening", u"Time spent opening map.", DiagCounters::kMapOpeningTime,
     DiagFormat::kMs},
    {u"maprenderingtime", u"Map Rendering",
     u"Time spent rendering the map. If this value is above 1 second, then the map probably should be "
     u"specially "
     u"optimized.",
     DiagCounters::kMapRenderingTime, DiagFormat::kMs},
    {u"mapfastrenderingtime", u"Fast Rendering", u"Time spent rendering the map in fast mode.",
     DiagCounters::kMapFastRenderingTime, DiagFormat::kMs},
    {u"jamsrenderingtime", u"Jams Draw.", u"Time spent to draw traffic jams.",
     DiagCounters::kJamsRenderingTime, DiagFormat::kMs},
    {u"trackrenderingtime", u"Trk Rendering", u"Time spent rendering tracks.",
     DiagCounters::kTrackRenderingTime, DiagFormat::kMs},
    {u"waypointrenderingtime", u"Wpts Rendering", u"Time spent rendering waypoints.",
     DiagCounters::kWaypointRenderingTime, DiagFormat::kMs},
    {u"routesrenderingtime", u"Routes Rendering", u"Time spent rendering routes.",
     DiagCounters::kRoutesRenderingTime, DiagFormat::kMs},
    {u"labelsiconsrenderingtime", u"Label redraw.", u"Label redraw time.",
     DiagCounters::kLabelsIconsRenderingTime, DiagFormat::kMs},
    {u"drawtexttime", u"Text redraw.", u"Text redraw time.", DiagCounters::kDrawTextTime, DiagFormat::kMs},
    {u"pointsrendered", u"Points", u"The number of points drawn last time.", DiagCounters::kPointsRendered,
     DiagFormat::kCount},
    {u"polylinesrendered", u"Polylines", u"The number of polylines drawn last time.",
     DiagCounters::kPolylinesRendered, DiagFormat::kCount},
    {u"polygonsrendered", u"Polygons", u"The number of polygons drawn last time.",
     DiagCounters::kPolygonsRendered, DiagFormat::kCount},
    {u"pointsinpolylinesrendered", u"Points in polylines",
     u"The number of points in polylines drawn last time.", DiagCounters::kPointsInPolylinesRendered,
     DiagFormat::kCount},
    {u"pointsinpolygonsrendered", u"Points in polygons", u"The number of points in polygons drawn last time.",
     DiagCounters::kPointsInPolygonsRendered, DiagFormat::kCount},
    {u"pointsinpgramsrendered", u"Points in pgrams",
     u"The number of points in parallelograms drawn last time.", DiagCounters::kPointsInPgramsRendered,
     DiagFormat::kCount},
    {u"labelsinpointsrendered", u"Labels in points", u"The number of labels in points drawn last time.",
     DiagCounters::kLabelsInPointsRendered, DiagFormat::kCount},
    {u"labelsinpolylinesrendered", u"Labels in polylines",
     u"The number of labels in polylines drawn last time.", DiagCounters::kLabelsInPolylinesRendered,
     DiagFormat::kCount},
    {u"labelsinpolygonsrendered", u"Labels in polygons", u"The number of labels in polygons drawn last time.",
     DiagCounters::kLabelsInPolygonsRendered, DiagFormat::kCount},
    {u"maprenderings", u"Map Renderings", u"Count of map redrawings.", DiagCounters::kMapRenderings,
     DiagFormat::kCount},
    {u"mapsincache", u"Maps in Cache",
     u"The number of map files currently loaded in the cache. This value affects the amount of RAM consumed.",
     DiagCounters::kMapsInCache, DiagFormat::kPlain},
    {u"fntime", u"Map infotip",
     u"Time spent finding nearest objects on map tapping point to show their properties.",
     DiagCounters::kFnTime, DiagFormat::kMs},
    {u"fn1st", u"First element search time",
     u"Time of the nearest objects search till the first element is shown.", DiagCounters::kFn1st,
     DiagFormat::kMs},
    {u"sfn1st", u"First element search time by script",
     u"Time of the nearest objects search till the first element is shown (script emulation).",
     DiagCounters::kSfn1st, DiagFormat::kMs},
    {u"fc1st", u"First element (city search) time",
     u"Time of the city search till the first element is shown.", DiagCounters::kFc1st, DiagFormat::kMs},
    {u"fs1st", u"First element (street search) time",
     u"Time of the street search till the first element is shown.", DiagCounters::kFs1st, DiagFormat::kMs},
    {u"fb1st", u"First element (building search) time",
     u"Time of the building search till the first element is shown.", DiagCounters::kFb1st, DiagFormat::kMs},
    {u"fc1sh", u"First element (city search) heap",
     u"Heap usage in the city search when the first element is shown.", DiagCounters::kFc1sh,
     DiagFormat::kHeap},
    {u"fs1sh", u"First element (street search) heap",
     u"Heap usage in the street search when the first element is shown.", DiagCounters::kFs1sh,
     DiagFormat::kHeap},
    {u"fb1sh", u"First element (building search) heap",
     u"Heap usage in the building search when the first element is shown.", DiagCounters::kFb1sh,
     DiagFormat::kHeap},
    {u"fnheap", u"Map infotip heap",
     u"Heap usage in finding nearest objects on map tapping point to show their properties.",
     DiagCounters::kFnHeap, DiagFormat::kHeap},
    {u"fn1sh", u"First element search heap",
     u"Heap usage in the nearest objects search when the first element is shown.", DiagCounters::kFn1sh,
     DiagFormat::kHeap},
    {u"sfn1sh", u"First element search heap by script",
     u"Heap usage in the nearest objects search when the first element is shown (script emulation).",
     DiagCounters::kSfn1sh, DiagFormat::kHeap},
    {u"indexchecktime", u"Check atlas time", u"Time spent opening map.", DiagCounters::kIndexCheckTime,
     DiagFormat::kMs},
    {u"indexingtime", u" Indexation", u"Time spent opening map.", DiagCounters::kIndexingTime,
     DiagFormat::kMs},
    {u"3drenderingtime", u"3D rendering",
     u"Time spent for the last rendering of 3D models. If this value is more than 1 s, then models may need "
     u"special "
     u"optimization.",
     DiagCounters::k3DRenderingTime, DiagFormat::kMs},
    {u"3dbuildingstime", u"3D buildings rendering", u"Time spent for the last rendering of 3D buildings.",
     DiagCounters::k3DBuildingsTime, DiagFormat::kMs},
    {u"3dbuildingsoutlinetime", u"3D buildings outline rendering",
     u"Time spent for the last rendering of 3D buildings outlines.", DiagCounters::k3DBuildingsOutlineTime,
     DiagFormat::kMs},
    {u"3drenderingtrianglescount", u"3D triangles count",
     u"Count of the triangles used for rendering of 3D buildings last frame.",
     DiagCounters::k3DRenderingTrianglesCount, DiagFormat::kPcs},
    {u"3drenderinglinescount", u"3D lines count",
     u"Count of the lines used for rendering of 3D buildings last frame.",
     DiagCounters::k3DRenderingLinesCount, DiagFormat::kPcs},
    {u"modelsloadingtime", u"Models loading", u"Time spent for the last loading of 3D-models.",
     DiagCounters::kModelsLoadingTime, DiagFormat::kMs},
    {u"glrenderingtime", u"GL rendering", u"Time spent for GL-rendering", DiagCounters::kGLRenderingTime,
     DiagFormat::kMs},
    {u"modelsloaded", u"Loaded models", u"Count of loaded models.", DiagCounters::kModelsLoaded,
     DiagFormat::kPlain},
    {u"modelsupdated", u"Updated models", u"Count of updated models.", DiagCounters::kModelsUpdated,
     DiagFormat::kPlain},
    {u"modelscount", u"Models", u"Count of 3D-models.", DiagCounters::kModelsCount, DiagFormat::kPlain},
    {u"texturesize", u"Textures memory", u"Size of memory allocated for textures.",
     DiagCounters::kTextureSize, DiagFormat::kBytes},
    {u"texturepoolsize", u"Textures pool", u"Size of free memory in textures pool.",
     DiagCounters::kTexturePoolSize, DiagFormat::kBytes},
    {u"gldrawcalls", u"GL Draw Calls", u"Count of gl draw calls.", DiagCounters::kGLDrawCalls,
     DiagFormat::kCount},
    {u"labelprocessingtime", u"Label processing",
     u"Time spent on the latest arrangement of labels on the map.", DiagCounters::kLabelProcessingTime,
     DiagFormat::kMs},
};

// The draw-call count and the texture sizes follow the application's unit
// preferences whatever the drawing passes.
bool diagUsesApplicationUnits(DiagCounters::Counter c) {
    // The result is fixed into the CounterField when it is built. Any counter not named here, such
    // as kMapsInCache, gives false and follows the preferences passed to valueText().
    return c == DiagCounters::kGLDrawCalls || c == DiagCounters::kTextureSize ||
           c == DiagCounters::kTexturePoolSize;
}

// Fills the ready texts, which are shown as they stand. The source takes over the field; caption
// and description must not be null-terminated by chance, so literals are passed.
GaugeSource diagReadySource(std::unique_ptr<GaugeField> field, const char16_t* caption,
                            const char16_t* description) {
    GaugeSource source;
    source.field = std::move(field);
    source.readyCaption = os::String(caption);
    source.readyDescription = os::String(description);
    return source;
}

// The counterpart of diagReadySource() for texts that go through translation: it sets caption and
// description and leaves the ready texts empty. The choice between the two helpers decides whether
// a gauge's name can change with the language.
GaugeSource diagTranslatedSource(std::unique_ptr<GaugeField> field, const char16_t* caption,
                                 const char16_t* description) {
    GaugeSource source;
    source.field = std::move(field);
    source.caption = {caption, nullptr};
    source.description = {description, nullptr};
    return source;
}

// The hub of the application's GPS controller; null without one.
gps::GpsSourceHub* diagGpsHub(app::Application& application) {
    // Fetched anew at each call and not kept, so a controller that is set up or replaced later is
    // picked up.
    app::GpsControllerSeam* controller = application.gpsController();
    // dynamic_cast gives null both for a null hub and for a hub of another type, so callers have a
    // single null check to make for all three cases.
    return controller != nullptr ? dynamic_cast<gps::GpsSourceHub*>(controller->sourceHub()) : nullptr;
}

}  // namespace

// The counter is stored by its index, not by its value, so the field can be built before anything
// has been counted.
CounterField::CounterField(DiagCounters::Counter counter, Format format, bool applicationUnits,
                           bool resettable)
    : counter_(counter), format_(format), applicationUnits_(applicationUnits), resettable_(resettable) {}

// Reads the counter once and writes it in the field's format. kCount and kPlain have no unit and
// leave that text as the caller passed it.
void CounterField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    // With applicationUnits_ set, the preferences passed by the drawing are ignored.
    const os::UnitPreferences& preferences = applicationUnits_ ? os::ApplicationSeam::units() : units;
    const std::int32_t n = DiagCounters::at(counter_);
    switch (format_) {
    case Format::kMs:
        diagMilliseconds(value, unit, n, preferences);
        break;
    // Grouped by the unit preferences, unlike kPlain below, which writes bare digits whatever the
    // preferences are.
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
        // In a heap figure -1 stands for no measurement. Without this check the cast below would
        // turn it into 4294967295 and show a size of about 4 GB.
        if (n == -1) {
            value = os::tr(u"N/A");
            unit = os::String();
            break;
        }
        // Any other heap figure is an ordinary size and is written just as kBytes does, so the two
        // cases must stay next to each other in this order.
        [[fallthrough]];
    case Format::kBytes:
        // The counter is a signed 32-bit number but a size is not, so it is read as unsigned: a
        // stored -1294967296 is shown as 3000000000 bytes.
        os::Units::byteSizeParts(value, unit, static_cast<std::uint32_t>(n), false, preferences);
        break;
    }
}

// For a field that is not resettable the call does nothing. In the map table only kMapRenderings
// is registered as resettable. The counter itself is shared, so a reset shows in every field that
// reads it.
void CounterField::reset() {
    if (resettable_) DiagCounters::at(counter_) = 0;
}

void VertexPoolField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    (void)units;
    os::Units::byteSizeParts(value, unit, 0, false, os::ApplicationSeam::units());
}

// The percent sign is the same in every language and is not translated; the number is a whole one.
void CpuField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    (void)units;
    value = os::String::format(u"%d", meter_.usagePercent());
    unit = os::String(u"%");
}

// The unit is cleared on purpose, so nothing left by an earlier text stands behind the count.
void SettingsWritesField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    (void)units;
    // The registry may have no storage attached; the count is then shown as 0. It is asked for at
    // each drawing, so a storage attached later is counted.
    const os::SettingsStorage* storage = registry_.storage();
    value = os::String::format(u"%u", storage != nullptr ? storage->saveCount() : 0u);
    unit = os::String();
}

// figure_ is called at each drawing, so the text follows its source. An empty function is allowed
// and shows 0 ms.
void MillisecondsField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    diagMilliseconds(value, unit, figure_ ? figure_() : 0, units);
}

// Without a GPS hub the count reads 0, which looks the same as a hub that has met no errors.
void DataFailuresField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    (void)unit;
    (void)units;
    gps::GpsSourceHub* hub = diagGpsHub(application_);
    const std::uint32_t count = hub != nullptr ? hub->dataErrorCount() : 0;
    os::Units::formatGrouped(value, static_cast<std::int32_t>(count), os::ApplicationSeam::units());
}

// The count belongs to the hub and not to the field, so a reset starts it again for everyone who
// reads it. Without a hub there is nothing to do.
void DataFailuresField::reset() {
    if (gps::GpsSourceHub* hub = diagGpsHub(application_)) hub->resetDataErrorCount();
}

void SpeedcamLoadTimeField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    (void)units;
    // Both start at 0 so that a missing loadTimes_ function ends in the same "Undefined" text as a
    // load that has not reported any time.
    std::int32_t first = 0;
    std::int32_t second = 0;
    if (loadTimes_) loadTimes_(first, second);
    // One time other than 0 is enough to show both: 120 and 35 give "120 (35)", 0 and 35 give "0
    // (35)". Only 0 and 0 give the word, and the unit below is set in either case.
    if (first != 0 || second != 0)
        value = os::String::format(u"%d (%d)", first, second);
    else
        value = os::String(u"Undefined");
    unit = os::tr(u"ms");
}

// Looks the warnings engine up among the application's modules at each drawing and shows 0 while
// there is none. The unit is plain text here, in line with the gauge's ready caption.
void WarnsSearchTimeField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    (void)units;
    const warnings::WarningsEngine* engine = application_.modules().find<warnings::WarningsEngine>();
    value = os::String::format(u"%u", engine != nullptr ? engine->lastSearchTime() : 0u);
    unit = os::String(u"ms");
}

void MapFileField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    (void)unit;
    (void)units;
    map::Map* shown = map::Map::currentMap();
    // With no map open, value stays as the caller passed it.
    if (shown == nullptr) return;
    os::String name;
    shown->getName(name);
    // The map's name may hold a whole path; only its last part is shown.
    value = os::Path(name).fileName();
}

void SystemTimeField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    (void)unit;
    (void)units;
    value = os::DateTime(false).format(u"%X");
}

// Called with each new fix. The age is copied even when the flag says that it is not there, so
// age_ means something only while valid_ is 1. One fix without the flag is enough to make the
// gauge stop showing an age.
void DgpsAgeField::onFix(const app::GpsFix& fix) {
    valid_ = (fix.flags & app::GpsFix::FIX_DGPS_AGE) != 0 ? 1 : 0;
    age_ = fix.dgpsAge;
}

void DgpsAgeField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    (void)units;
    // Without a valid age neither text is touched.
    if (valid_ == 0) return;
    // One digit after the point: an age of 12.34 is shown as 12.3.
    value = os::String::format(u"%.1f", static_cast<double>(age_));
    unit = os::tr(u"s");
}

// Keeps the flag and the number together in the way DgpsAgeField does; the station is to be read
// only while valid_ is 1.
void DgpsStationField::onFix(const app::GpsFix& fix) {
    valid_ = (fix.flags & app::GpsFix::FIX_DGPS_STATION) != 0 ? 1 : 0;
    station_ = fix.dgpsStation;
}

void DgpsStationField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    (void)unit;
    (void)units;
    if (valid_ == 0) return;
    // Padded with zeros to four digits: station 7 becomes 0007, while 1023 stays as it is.
    value = os::String::format(u"%04d", static_cast<int>(station_));
}

// Follows the preferences of the drawing, not the application's own. The figure is widened to 64
// bits so that more than 4 GB is not cut off.
void FreeMemoryField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    os::Units::byteSizeParts(value, unit, static_cast<std::uint64_t>(os::Memory::availableBytes()), false,
                             units);
}

// A running count kept by the one MemoryPressure instance, so each such gauge shows the same
// number. The unit is cleared because a count has none.
void MemoryCleanerField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    (void)units;
    value = os::String::format(u"%d", os::MemoryPressure::instance().releaseCount());
    unit = os::String();
}

void HeapField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    const std::size_t used = os::Memory::usedBytes();
    // The largest size_t marks a figure that cannot be had. It must be caught before formatting,
    // or it would be shown as an enormous size.
    if (used == static_cast<std::size_t>(-1)) {
        value = os::tr(u"N/A");
        unit = os::String();
        return;
    }
    os::Units::byteSizeParts(value, unit, static_cast<std::uint64_t>(used), false, units);
}

// Adds a gauge for each table row and then the two that do not read a counter.
void addMapDiagnosticFields(GaugeFactories& factories) {
    for (const DiagMapKey& d : kDiagMapKeys) {
        // d refers to a row of the table and not to a copy. The table lives as long as the
        // program, so the factory may be called long after this loop has ended.
        factories.add(os::String(d.key), [&d] {
            return diagReadySource(std::make_unique<CounterField>(d.counter, d.format,
                                                                  diagUsesApplicationUnits(d.counter),
                                                                  d.counter == DiagCounters::kMapRenderings),
                                   d.caption, d.description);
        });
    }
    // Has a factory of its own because it shows a name and not a counter, so it does not fit a
    // table row.
    factories.add(os::String(u"mapfile"), [] {
        return diagReadySource(
            std::make_unique<MapFileField>(), u"File Name",
            u"Name of map file currently shown. Only one name is displayed if several files "
            u"from the atlas are visible.");
    });
    factories.add(os::String(u"vbmpoolmem"), [] {
        return diagReadySource(std::make_unique<VertexPoolField>(), u"VBManager Pools memory",
                               u"Size of memory allocated for VBManager pool.");
    });
}

// Most of these gauges need nothing from the caller; only the count of settings writes uses the
// registry that is passed in.
void addSystemDiagnosticFields(GaugeFactories& factories, os::SettingsRegistry& settings) {
    factories.add(os::String(u"cpu"), [] {
        return diagTranslatedSource(std::make_unique<CpuField>(), u"CPU Usage",
                                    u"CPU usage by this application.");
    });
    // The registry is captured by reference and read at drawing time, so it must outlive both the
    // factory and the fields it builds.
    factories.add(os::String(u"SettingsWrites"), [&settings] {
        return diagTranslatedSource(std::make_unique<SettingsWritesField>(settings), u"Settings writes",
                                    u"The number of times the settings were written.");
    });
    factories.add(os::String(u"systemtime"), [] {
        return diagTranslatedSource(std::make_unique<SystemTimeField>(), u"System time", u"System time");
    });
    factories.add(os::String(u"dgpsupdateage"), [] {
        return diagTranslatedSource(std::make_unique<DgpsAgeField>(), u"DGPS Age",
                                    u"Time elapsed since last DGPS update.");
    });
    factories.add(os::String(u"dgpsstationid"), [] {
        return diagTranslatedSource(std::make_unique<DgpsStationField>(), u"DGPS Station",
                                    u"DGPS station ID number.");
    });
    // A counter like those in the map table, but registered here because its texts are translated,
    // while the table's are ready ones. The last two constructor arguments are left at their
    // defaults.
    factories.add(os::String(u"poitime"), [] {
        return diagTranslatedSource(std::make_unique<CounterField>(DiagCounters::kPoiTime, DiagFormat::kMs),
                                    u"POI Render", u"Time spent rendering POIs.");
    });
}

// The two access functions are taken by value and moved into their factories, so the caller need
// not keep them. The application is only referred to and must stay alive.
void addRunDiagnosticFields(GaugeFactories& factories, app::Application& application,
                            RoadMatcherAccess roadMatcher, SpeedcamLoadTimes speedcamLoadTimes) {
    factories.add(os::String(u"inittime"), [&application] {
        return diagTranslatedSource(std::make_unique<MillisecondsField>(
                                        [&application] { return application.initTime(); }),
                                    u"Initialization", u"Time spent to initialize the application.");
    });
    // The function stays in the factory after a call, so the factory can build more than one
    // field.
    factories.add(os::String(u"warnloadtime"), [loadTimes = std::move(speedcamLoadTimes)] {
        return diagTranslatedSource(std::make_unique<SpeedcamLoadTimeField>(loadTimes), u"SpeedCam load time",
                                    u"Time spent to load speedcam data.");
    });
    factories.add(os::String(u"lortime"), [matcher = std::move(roadMatcher)] {
        // The inner function takes its own copy of matcher and does not depend on the factory that
        // made it.
        return diagTranslatedSource(std::make_unique<MillisecondsField>([matcher] {
                                        // Either the access function or the matcher it returns may
                                        // be missing; both end in 0 ms. Asking at each drawing,
                                        // and not once here, lets a matcher created later show up.
                                        const guidance::RoadMatcher* m = matcher ? matcher() : nullptr;
                                        return m != nullptr ? m->lastUpdateDuration() : 0;
                                    }),
                                    u"Lock on Road", u"Time spent to find nearest road to lock on road.");
    });
    factories.add(os::String(u"protocolerrors"), [&application] {
        return diagTranslatedSource(std::make_unique<DataFailuresField>(application), u"Data Failures",
                                    u"The increasing counter of damaged data (CRC failures) obtained from "
                                    u"the GPS receiver. If the value "
                                    u"is non-zero and steadily rises, this may be caused by a faulty "
                                    u"electrical connection in the serial "
                                    u"cable.");
    });
    factories.add(os::String(u"redrawtime"), [&application] {
        return diagTranslatedSource(std::make_unique<MillisecondsField>(
                                        [&application] { return application.lastRedrawTime(); }),
                                    u"Redraw", u"Redraw time");
    });
    // The route manager is asked for at each drawing, and the time is 0 while the application has
    // none.
    factories.add(os::String(u"routingtime"), [&application] {
        return diagTranslatedSource(std::make_unique<MillisecondsField>([&application] {
                                        app::RouteManagerSeam* routes = application.routeManager();
                                        return routes != nullptr ? routes->getLastBuildMs() : 0;
                                    }),
                                    u"Routing", u"Time spent on automatic routing.");
    });
    // The warnings' own field: its caption is ready text, never translated.
    factories.add(os::String(u"warns_search_time"), [&application] {
        return diagReadySource(std::make_unique<WarnsSearchTimeField>(application), u"Warns search time",
                               u"");
    });
}

// Three gauges that read figures of the whole process or device and need no arguments. The
// cleaner's texts are ready ones; the other two are translated.
void addMemoryFields(GaugeFactories& factories) {
    factories.add(os::String(u"memory"), [] {
        return diagTranslatedSource(std::make_unique<FreeMemoryField>(), u"Free Memory",
                                    u"The amount of free RAM available to applications.");
    });
    factories.add(os::String(u"memorycleaner"), [] {
        return diagReadySource(std::make_unique<MemoryCleanerField>(), u"Memory Cleaner",
                               u"The amount of attempts to clean memory.");
    });
    factories.add(os::String(u"heap"), [] {
        return diagTranslatedSource(std::make_unique<HeapField>(), u"Memory used",
                                    u"The amount of RAM used by Orvalis.");
    });
}

}  // namespace screens
