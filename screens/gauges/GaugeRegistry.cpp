/*
 * Holds the fixed table of dashboard gauges and builds, feeds, resets and writes out the fields
 * behind them. Families first put their factories into GaugeFactories; create() then walks the
 * table once, runs the factory of each slot or falls back to an empty field, and files the
 * resulting kind under its group. From then on fixes, lost fixes and resets travel through
 * forEachKind() to the fields, and lookups go by key. One registry can be installed as the
 * process-wide one, which refers to it without owning it. Destroying the groups destroys the
 * fields, inside one settings batch if settings were given.
 */
#include "screens/gauges/GaugeRegistry.h"

#include <utility>

#include "app/fixdispatch/GpsFix.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/streams/DataWriter.h"
#include "base/streams/FileStreams.h"
#include "base/streams/Stream.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace screens {

namespace {

using R = GaugeRegistry;

// Not owned. The destructor clears it if it still points at the dying registry.
GaugeRegistry* gInstalled = nullptr;

// Flag words of the table's rows.
constexpr bool kReset = true;
// The two flag pairs are both plain bool, so the compiler will not notice when a row has them
// swapped. The first ends up in the kind's resettable flag, the second in ignoresSimulatedFixes.
constexpr bool kKeep = false;
constexpr bool kLiveOnly = true;
constexpr bool kAnyFix = false;
constexpr std::uint32_t kBoth = R::kMapScreen | R::kDashboard;
constexpr std::uint32_t kDashOnly = R::kDashboard;
// An empty display mask shares no bit with a requested mask, so isSelectable() accepts such a
// gauge only while gauges are unlocked.
constexpr std::uint32_t kUnlocked = 0;

// In registration order: each family's keys where its factory runs.
constexpr std::array<R::Slot, R::kFieldCount> kSlots{{
    {u"area", R::kArea, kReset, kAnyFix, kBoth},
    {u"avespeed_moving", R::kTrip1, kKeep, kLiveOnly, kBoth},
    {u"avespeed_overall", R::kTrip1, kKeep, kLiveOnly, kBoth},
    {u"avespeed_moving2", R::kTrip2, kKeep, kLiveOnly, kBoth},
    {u"avespeed_overall2", R::kTrip2, kKeep, kLiveOnly, kBoth},
    {u"avespeed_5sec", R::kNavigation, kKeep, kAnyFix, kBoth},
    {u"avespeed_5min", R::kNavigation, kReset, kAnyFix, kBoth},
    {u"azimuth", R::kGpsData, kKeep, kAnyFix, kDashOnly},
    {u"bearing", R::kNavigation, kKeep, kAnyFix, kDashOnly},
    {u"clockdrift", R::kSystem, kKeep, kAnyFix, kBoth},
    {u"clockfixups", R::kSystem, kReset, kAnyFix, kBoth},
    {u"course_deviation", R::kNavigation, kKeep, kAnyFix, kBoth},
    {u"cpu", R::kSystem, kKeep, kAnyFix, kBoth},
    {u"depth", R::kSonar, kKeep, kAnyFix, kBoth},
    {u"wpt_next", R::kNavigation, kKeep, kAnyFix, kDashOnly},
    {u"wpt_final", R::kNavigation, kKeep, kAnyFix, kDashOnly},
    {u"dgpsupdateage", R::kDgps, kKeep, kAnyFix, kBoth},
    {u"dgpsstationid", R::kDgps, kKeep, kAnyFix, kBoth},
    {u"distance_cur", R::kNavigation, kKeep, kAnyFix, kBoth},
    {u"distance_final", R::kNavigation, kKeep, kAnyFix, kBoth},
    {u"elev", R::kAltitude, kKeep, kAnyFix, kBoth},
    {u"elevprec", R::kPrecision, kKeep, kAnyFix, kBoth},
    {u"ete", R::kNavigation, kKeep, kAnyFix, kBoth},
    {u"ete_final", R::kNavigation, kKeep, kAnyFix, kBoth},
    {u"eta", R::kNavigation, kKeep, kAnyFix, kBoth},
    {u"eta_final", R::kNavigation, kKeep, kAnyFix, kBoth},
    {u"gpsfix", R::kPrecision, kKeep, kAnyFix, kBoth},
    {u"SettingsWrites", R::kSystem, kKeep, kAnyFix, kBoth},
    {u"geoid", R::kAltitude, kKeep, kAnyFix, kBoth},
    {u"glideratio", R::kAltitude, kKeep, kAnyFix, kBoth},
    {u"incline", R::kAltitude, kKeep, kAnyFix, kBoth},
    {u"hdop", R::kPrecision, kKeep, kAnyFix, kBoth},
    {u"trafficcurrentinbound", R::kInet, kReset, kLiveOnly, kBoth},
    {u"trafficcurrentoutbound", R::kInet, kReset, kLiveOnly, kBoth},
    {u"trafficcurrent", R::kInet, kReset, kLiveOnly, kBoth},
    {u"traffictotalinbound", R::kInet, kReset, kLiveOnly, kBoth},
    {u"traffictotaloutbound", R::kInet, kReset, kLiveOnly, kBoth},
    {u"traffictotal", R::kInet, kReset, kLiveOnly, kBoth},
    {u"inittime", R::kSystem, kKeep, kAnyFix, kBoth},
    {u"warnloadtime", R::kSystem, kKeep, kAnyFix, kBoth},
    {u"y", R::kGpsData, kKeep, kAnyFix, kDashOnly},
    {u"x", R::kGpsData, kKeep, kAnyFix, kDashOnly},
    {u"lortime", R::kSystem, kKeep, kAnyFix, kBoth},
    {u"systemtime", R::kSystem, kKeep, kAnyFix, kBoth},
    {u"maneuver", R::kNavigation, kKeep, kAnyFix, kDashOnly},
    {u"mapcovertime", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"mapopeningtime", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"maprenderingtime", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"mapfastrenderingtime", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"jamsrenderingtime", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"trackrenderingtime", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"waypointrenderingtime", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"routesrenderingtime", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"labelsiconsrenderingtime", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"drawtexttime", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"pointsrendered", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"polylinesrendered", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"polygonsrendered", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"pointsinpolylinesrendered", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"pointsinpolygonsrendered", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"pointsinpgramsrendered", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"labelsinpointsrendered", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"labelsinpolylinesrendered", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"labelsinpolygonsrendered", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"maprenderings", R::kMap, kReset, kAnyFix, kUnlocked},
    {u"mapfile", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"mapsincache", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"fntime", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"fn1st", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"sfn1st", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"fc1st", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"fs1st", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"fb1st", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"fc1sh", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"fs1sh", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"fb1sh", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"fnheap", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"fn1sh", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"sfn1sh", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"indexchecktime", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"indexingtime", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"3drenderingtime", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"3dbuildingstime", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"3dbuildingsoutlinetime", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"3drenderingtrianglescount", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"3drenderinglinescount", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"modelsloadingtime", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"glrenderingtime", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"modelsloaded", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"modelsupdated", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"modelscount", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"texturesize", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"texturepoolsize", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"gldrawcalls", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"labelprocessingtime", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"vbmpoolmem", R::kMap, kKeep, kAnyFix, kUnlocked},
    {u"maxelev", R::kMax, kReset, kLiveOnly, kBoth},
    {u"minelev", R::kMax, kReset, kLiveOnly, kBoth},
    {u"maxspeed", R::kMax, kReset, kLiveOnly, kBoth},
    {u"maxvaccent", R::kMax, kReset, kLiveOnly, kBoth},
    {u"maxvdecent", R::kMax, kReset, kLiveOnly, kBoth},
    {u"memory", R::kSystem, kKeep, kAnyFix, kBoth},
    {u"memorycleaner", R::kSystem, kKeep, kAnyFix, kUnlocked},
    {u"heap", R::kSystem, kKeep, kAnyFix, kBoth},
    {u"odometer", R::kMax, kKeep, kLiveOnly, kBoth},
    {u"tripodometer", R::kTrip1, kReset, kLiveOnly, kBoth},
    {u"tripodometer2", R::kTrip2, kReset, kLiveOnly, kBoth},
    {u"pointer", R::kNavigation, kKeep, kAnyFix, kDashOnly},
    {u"power", R::kSystem, kKeep, kAnyFix, kBoth},
    {u"xyprec", R::kPrecision, kKeep, kAnyFix, kBoth},
    {u"protocolerrors", R::kSystem, kReset, kAnyFix, kBoth},
    {u"redrawtime", R::kSystem, kKeep, kAnyFix, kBoth},
    {u"routingtime", R::kSystem, kKeep, kAnyFix, kBoth},
    {u"satellites", R::kPrecision, kKeep, kAnyFix, kBoth},
    {u"speed", R::kGpsData, kKeep, kAnyFix, kBoth},
    {u"temperature", R::kSonar, kKeep, kAnyFix, kBoth},
    {u"time", R::kGpsData, kKeep, kAnyFix, kBoth},
    {u"date", R::kGpsData, kKeep, kAnyFix, kBoth},
    {u"time_utc", R::kGpsData, kKeep, kAnyFix, kBoth},
    {u"date_utc", R::kGpsData, kKeep, kAnyFix, kBoth},
    {u"timezone", R::kNavigation, kKeep, kAnyFix, kDashOnly},
    {u"triptime_measured", R::kTrip1, kReset, kLiveOnly, kBoth},
    {u"triptime_moving", R::kTrip1, kReset, kLiveOnly, kBoth},
    {u"triptime_stopped", R::kTrip1, kReset, kLiveOnly, kBoth},
    {u"triptime_measured2", R::kTrip2, kReset, kLiveOnly, kBoth},
    {u"triptime_moving2", R::kTrip2, kReset, kLiveOnly, kBoth},
    {u"triptime_stopped2", R::kTrip2, kReset, kLiveOnly, kBoth},
    {u"magvar", R::kPrecision, kKeep, kAnyFix, kBoth},
    {u"vdop", R::kPrecision, kKeep, kAnyFix, kBoth},
    {u"vmg", R::kNavigation, kKeep, kAnyFix, kBoth},
    {u"vspeed", R::kAltitude, kKeep, kAnyFix, kBoth},
    {u"sunrise", R::kNavigation, kKeep, kAnyFix, kDashOnly},
    {u"sunset", R::kNavigation, kKeep, kAnyFix, kDashOnly},
    {u"WeatherTemperature", R::kWeather, kKeep, kAnyFix, kBoth},
    {u"WeatherPressure", R::kWeather, kKeep, kAnyFix, kBoth},
    {u"WeatherWind", R::kWeather, kKeep, kAnyFix, kDashOnly},
    {u"WeatherCloudiness", R::kWeather, kKeep, kAnyFix, kDashOnly},
    {u"WeatherForecastDay1", R::kWeather, kKeep, kAnyFix, kDashOnly},
    {u"WeatherForecastDay2", R::kWeather, kKeep, kAnyFix, kDashOnly},
    {u"WeatherForecastDay3", R::kWeather, kKeep, kAnyFix, kDashOnly},
    {u"WeatherForecastDay4", R::kWeather, kKeep, kAnyFix, kDashOnly},
    {u"WeatherMore", R::kWeather, kKeep, kAnyFix, kUnlocked},
    {u"poitime", R::kSystem, kKeep, kAnyFix, kBoth},
    {u"warns_search_time", R::kSystem, kKeep, kAnyFix, kUnlocked},
    {u"skinloadtime", R::kSystem, kKeep, kAnyFix, kUnlocked},
}};

// A row's index is the group's number: create() builds groups_[i] from row i, and slots address
// groups_ with their group constant. Rows and constants must be reordered together.
struct GroupRow {
    const char16_t* id;
    const char16_t* caption;
};

constexpr GroupRow kGroups[R::kGroupCount] = {
    {u"trip1", u"Trip computer 1"},
    {u"trip2", u"Trip computer 2"},
    {u"max", u"Max values"},
    {u"navigation", u"Navigation"},
    {u"gpsdata", u"GPS data"},
    {u"altitude", u"Altitude"},
    {u"precision", u"GPS data precision"},
    {u"dgps", u"DGPS data"},
    {u"area", u"Area"},
    {u"sonar", u"Sonar data"},
    {u"map", u"Map"},
    {u"system", u"System"},
    {u"weather", u"Weather"},
    {u"inet", u"Internet traffic"},
};

constexpr const char16_t* kResetQuestion = u"Do you really want to reset all dashboard fields?";
// Written to the output file as it stands, whereas the reset question goes through os::tr first.
constexpr const char16_t* kMissingGauge =
    u"Unable to find the gauge. It may be unavailable under the current platform";

// The field of a slot whose family is not there yet: it has no value.
class EmptySlotField final : public GaugeField {
public:
    // Clears both strings, so a caller that reuses them does not see the text of another gauge.
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences&) override {
        value = os::String();
        unit = os::String();
    }
};

// A gauge that the application describes in its own terms.
class AppGaugeField final : public GaugeField {
public:
    // The source must not be null, since its styles are read at once. They are read through
    // source_ because the parameter has already been moved from. Their order is units big, units
    // small, data big, data small.
    explicit AppGaugeField(std::unique_ptr<app::GaugeValueSource> source) : source_(std::move(source)) {
        const std::array<std::int32_t, 4> styles = source_->styles();
        unitsBigFont = styles[0];
        unitsSmallFont = styles[1];
        dataBigFont = styles[2];
        dataSmallFont = styles[3];
    }
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences&) override {
        // Cleared first, so a string that the source leaves untouched comes back empty and not
        // with the caller's old text.
        value = os::String();
        unit = os::String();
        source_->valueAndUnit(value, unit);
    }

private:
    std::unique_ptr<app::GaugeValueSource> source_;
};

// Turns a key into the type the factory map uses. The length is passed along, so the copy does not
// depend on a terminating zero.
std::u16string keyOf(const os::String& key) { return std::u16string(key.c_str(), key.length()); }

// A linear search that builds a string per slot. It runs when a factory is added, not while fields
// draw or receive fixes.
bool isSlotKey(const os::String& key) {
    for (const R::Slot& slot : kSlots)
        if (key.equals(os::String(slot.key))) return true;
    return false;
}

}  // namespace

// --- GaugeKind -----------------------------------------------------------------------------------

GaugeKind::GaugeKind(std::unique_ptr<GaugeField> source, std::int32_t group, const os::String& key,
                     const os::TrText& caption, const os::TrText& description, bool resettable,
                     bool ignoresSimulatedFixes, std::uint32_t displayMask)
    : source_(std::move(source)),
      group_(group),
      key_(key),
      resettable_(resettable),
      ignoresSimulatedFixes_(ignoresSimulatedFixes),
      displayMask_(displayMask),
      captionRecord_(caption),
      descriptionRecord_(description) {}

// For texts that are ready to show. The two records get no value here; caption() and description()
// use the ready texts when a record's text pointer is null.
GaugeKind::GaugeKind(std::unique_ptr<GaugeField> source, std::int32_t group, const os::String& key,
                     const os::String& caption, const os::String& description, bool resettable,
                     bool ignoresSimulatedFixes, std::uint32_t displayMask)
    : source_(std::move(source)),
      group_(group),
      key_(key),
      resettable_(resettable),
      ignoresSimulatedFixes_(ignoresSimulatedFixes),
      displayMask_(displayMask),
      captionText_(caption),
      descriptionText_(description) {}

// The record is translated on each call and the result is not kept, so the text follows whatever
// os::tr returns at that moment.
os::String GaugeKind::caption() const {
    return captionRecord_.text != nullptr ? os::tr(captionRecord_) : captionText_;
}

os::String GaugeKind::description() const {
    return descriptionRecord_.text != nullptr ? os::tr(descriptionRecord_) : descriptionText_;
}

// The text starts empty, so a field that leaves it alone counts as having no override. A field
// that sets it to "Mine" gets "Mine"; an empty override shows the kind's caption.
os::String GaugeKind::shownCaption() const {
    os::String text;
    if (source_) source_->captionOverride(text);
    return text.isEmpty() ? caption() : text;
}

// --- GaugeFactories ------------------------------------------------------------------------------

bool GaugeFactories::add(const os::String& key, GaugeFactory factory) {
    // An empty factory or a key that is not in kSlots is refused, because create() looks up slot
    // keys only and would never run it.
    if (!factory || !isSlotKey(key)) return false;
    // emplace does not overwrite: the second factory for a key is dropped, the first stays and the
    // result is false.
    return factories_.emplace(keyOf(key), std::move(factory)).second;
}

// Only the pointers of caption and description are captured, and they go on into the kind's
// records. Both texts must therefore outlive the factories and the kinds, as string literals do.
// make must not be empty: the lambda around it passes the check in the other add(), and the call
// in create() would then throw std::bad_function_call.
bool GaugeFactories::add(const char16_t* key, const char16_t* caption, const char16_t* description,
                         std::function<std::unique_ptr<GaugeField>()> make) {
    return add(os::String(key), [caption, description, make = std::move(make)] {
        GaugeSource source;
        source.field = make();
        source.caption = {caption, nullptr};
        source.description = {description, nullptr};
        return source;
    });
}

// The pointer refers to the entry inside the map and is good only as long as that entry exists.
// Null means that no factory was added for the key.
const GaugeFactory* GaugeFactories::find(const os::String& key) const {
    const auto it = factories_.find(keyOf(key));
    return it == factories_.end() ? nullptr : &it->second;
}

// The key and texts come from the gauge's own description. The result of add() is ignored, so if
// the key already has a factory, that one stays in use.
void addSkinLoadTimeGauge(GaugeFactories& factories, app::SkinLoadTimeGauge::LoadTime loadTime) {
    constexpr const app::GaugeKindDescription& kKind = app::SkinLoadTimeGauge::kKind;
    factories.add(os::String(kKind.key), [loadTime = std::move(loadTime)] {
        GaugeSource source;
        // loadTime is copied, not moved, into the new gauge, so the factory can run again on a
        // later create().
        source.field = std::make_unique<AppGaugeField>(std::make_unique<app::SkinLoadTimeGauge>(loadTime));
        // caption.text is left alone here, and create() takes the ready texts when it is null.
        source.readyCaption = os::String(kKind.caption);
        source.readyDescription = os::String(kKind.description);
        return source;
    });
}

// --- GaugeRegistry -------------------------------------------------------------------------------

const std::array<GaugeRegistry::Slot, GaugeRegistry::kFieldCount>& GaugeRegistry::slots() { return kSlots; }

// Both arguments may be empty: without ask the standard yes/no dialog is used, and without
// settings destroy() runs without a batch. The settings are not owned and must outlive the
// registry, since the destructor still uses them.
GaugeRegistry::GaugeRegistry(Ask ask, os::SettingsRegistry* settings)
    : ask_(std::move(ask)), settings_(settings) {}

// The global is cleared before the fields are destroyed, so code that runs during their
// destruction cannot reach this half-emptied registry through installed(). If another registry has
// been installed meanwhile, it stays.
GaugeRegistry::~GaugeRegistry() {
    if (gInstalled == this) gInstalled = nullptr;
    destroy();
}

GaugeRegistry* GaugeRegistry::installed() { return gInstalled; }
void GaugeRegistry::install(GaugeRegistry* registry) { gInstalled = registry; }

// Null both when no registry is installed and when the installed one has no such key.
GaugeKind* GaugeRegistry::findInstalled(const os::String& key) {
    return gInstalled != nullptr ? gInstalled->findField(key) : nullptr;
}

// Visits groups by number and, inside a group, kinds in slot order. Groups are null before
// create() and after destroy(), hence the check. f must not create or destroy the registry's
// fields, as that would pull the lists away under the loop.
template <class F>
void GaugeRegistry::forEachKind(F&& f) const {
    for (const std::unique_ptr<GaugeGroup>& group : groups_) {
        if (!group) continue;
        for (const std::unique_ptr<GaugeKind>& kind : group->kinds_) f(*kind);
    }
}

void GaugeRegistry::create(const GaugeFactories& factories) {
    // The old fields go before the new ones are made, so whatever they store on destruction is
    // there before a factory runs.
    destroy();
    // All groups have to exist before the slots are walked, because a slot's group is used as an
    // index without a check.
    for (std::int32_t i = 0; i < kGroupCount; ++i)
        groups_[i] = std::make_unique<GaugeGroup>(kGroups[i].id, os::TrText{kGroups[i].caption, nullptr});
    // The slot table sets the order of the kinds within each group. Keys, flags and masks come
    // from the slot, not from the factory, so a factory decides only the field and its texts.
    for (const Slot& slot : kSlots) {
        const os::String key(slot.key);
        GaugeSource source;
        if (const GaugeFactory* factory = factories.find(key)) source = (*factory)();
        // Covers both a key without a factory and a factory that returned no field. A "cpu" slot
        // without a factory still gets a kind, with "cpu" as its caption, no description and an
        // empty value.
        if (!source.field) {
            source.field = std::make_unique<EmptySlotField>();
            // A factory may have filled in the record although it gave no field. Without clearing
            // it, the choice below would take that caption instead of the key.
            source.caption = {nullptr, nullptr};
            source.readyCaption = key;
            source.readyDescription = os::String();
        }
        std::unique_ptr<GaugeKind> kind;
        // The caption record alone decides for both texts. A source has to give caption and
        // description in the same form; a ready description beside a caption record is ignored.
        if (source.caption.text != nullptr)
            kind = std::make_unique<GaugeKind>(std::move(source.field), slot.group, key, source.caption,
                                               source.description, slot.resettable,
                                               slot.ignoresSimulatedFixes, slot.displayMask);
        else
            kind = std::make_unique<GaugeKind>(std::move(source.field), slot.group, key, source.readyCaption,
                                               source.readyDescription, slot.resettable,
                                               slot.ignoresSimulatedFixes, slot.displayMask);
        // Taken before the move, after which kind is null. The object itself stays where it is,
        // since only its owner changes, so the reference remains good.
        GaugeKind& added = *kind;
        groups_[slot.group]->kinds_.push_back(std::move(kind));
        // Attached only once its kind is in the group, so a field that looks itself up by key in
        // this registry finds its kind. Kinds of later slots do not exist yet at that point.
        added.source()->attach();
    }
}

void GaugeRegistry::destroy() {
    if (settings_ != nullptr) {
        // Fields that store their state as they go save it once, not one
        // setting after another.
        settings_->beginUpdate();
        const os::SettingsUpdateGuard batch(*settings_);
        // Must run while batch is alive, which lasts until the return, so that what the fields
        // store as they go falls inside the batch. The groups are left null, so a second destroy()
        // finds nothing more to do there.
        for (std::unique_ptr<GaugeGroup>& group : groups_) group.reset();
        return;
    }
    for (std::unique_ptr<GaugeGroup>& group : groups_) group.reset();
}

const GaugeGroup* GaugeRegistry::group(std::int32_t number) const {
    // Checked before the array is indexed. A valid number also gives null before create() or after
    // destroy().
    if (number < 0 || number >= kGroupCount) return nullptr;
    return groups_[number].get();
}

// Looks at neither the display mask nor the unlocked state, so it also finds gauges that
// isSelectable() turns down. An empty key gives null without a search.
GaugeKind* GaugeRegistry::findField(const os::String& key) const {
    if (key.isEmpty()) return nullptr;
    for (const std::unique_ptr<GaugeGroup>& group : groups_) {
        if (!group) continue;
        for (const std::unique_ptr<GaugeKind>& kind : group->kinds_)
            if (kind->key().equals(key)) return kind.get();
    }
    return nullptr;
}

bool GaugeRegistry::isSelectable(const GaugeKind& kind, std::uint32_t mask) const {
    // For a kind with an empty display mask the requested mask does not matter once gauges are
    // unlocked. While they are locked the line below gives 0 for it, as with "mapcovertime".
    if (gaugesUnlocked_ && kind.displayMask() == 0) return true;
    return (kind.displayMask() & mask) != 0;
}

void GaugeRegistry::broadcastFix(const app::GpsFix& fix) {
    const bool simulated = (fix.flags & app::GpsFix::FIX_SIMULATED) != 0;
    forEachKind([&](GaugeKind& kind) {
        if (kind.source() == nullptr) return;
        // Keeps simulated driving out of the statistics: "maxspeed" and "odometer" are marked
        // live-only in the table and skip such a fix, while "speed" still gets it.
        if (simulated && kind.ignoresSimulatedFixes()) return;
        kind.source()->onFix(fix);
    });
}

// Sent whether or not a kind ignores simulated fixes, since a lost fix carries no flags to test.
void GaugeRegistry::broadcastFixLost() {
    forEachKind([](GaugeKind& kind) {
        if (kind.source() != nullptr) kind.source()->onFixLost();
    });
}

// Reaches each kind that has a source; the kind's resettable flag is not looked at here. The
// result is always true, so confirmAndResetAll() returns false only when the user declines.
bool GaugeRegistry::resetAll() {
    forEachKind([](GaugeKind& kind) {
        if (kind.source() != nullptr) kind.source()->reset();
    });
    return true;
}

bool GaugeRegistry::confirmAndResetAll() {
    const os::String question = os::tr(kResetQuestion);
    // ask_ takes the place of the dialog when one was given, which lets a caller answer without
    // any user interface.
    const bool yes = ask_ ? ask_(question) : ui::askYesNoText(question);
    if (!yes) return false;
    return resetAll();
}

void GaugeRegistry::writeValue(const GaugeKind* kind, const os::String& path,
                               const os::UnitPreferences& units) {
    os::FileOutputStream file(path, false);
    // Moves behind what the file already holds, so repeated calls add lines. writeAllValues()
    // depends on this, as it opens the same file anew for each kind.
    file.seek(0, os::kSeekEnd);
    os::DataWriter writer(file);
    writer.setMode(os::DataWriter::kUtf8);
    if (kind != nullptr && kind->source() != nullptr) {
        os::String value;
        os::String unit;
        // valueText() always fills a pair, but only the value is written; the unit is dropped.
        kind->source()->valueText(value, unit, units);
        writer.writeStringRaw(value);
    } else {
        writer.writeStringRaw(os::String(kMissingGauge));
    }
    // Ends the line after an empty value too, so each call adds one line.
    writer.newLine();
    // Closed before returning, because the next call from writeAllValues() opens the same path
    // again.
    file.close();
}

// Writes one line per kind in the order of forEachKind(), without keys, so a reader has to know
// that order. A slot with the empty placeholder field adds an empty line. Kinds without a source
// are skipped, so the message about a missing gauge does not appear here.
void GaugeRegistry::writeAllValues(const os::String& path, const os::UnitPreferences& units) const {
    forEachKind([&](const GaugeKind& kind) {
        if (kind.source() != nullptr) writeValue(&kind, path, units);
    });
}

}  // namespace screens
