/*
 * Checks the gauge registry from the outside: its table of groups, keys and flags, exact key
 * lookup, the choice rules, the delivery of fixes and resets, the text output and the teardown.
 * Most tests fill a GaugeFactories, call create on a local registry and then look kinds up by key
 * or walk the groups. Where a test must see what reaches a field, CountingFamily supplies
 * CountingField objects and keeps plain pointers to them while the registry's kinds own them.
 * Those pointers are therefore usable only between create and destroy. The translation and
 * settings tests also work on process-wide instances, so they unload the language or compare
 * against a starting count.
 */
#include "screens/gauges/GaugeRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/testing/MOWriter.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Locale.h"
#include "base/text/Translator.h"
#include "base/text/Units.h"

namespace screens {
namespace {

// Metric units; the fields here do not format with them.
class RegistryTestUnits final : public os::UnitPreferences {
public:
    void refresh() override {}
    bool groupDigits() const override { return false; }
};

// Narrows each 16-bit unit to one char, with no real encoding step, so the result is right only
// for ASCII text. The registry's keys and group ids are ASCII, which is what it is used on.
std::string utf8Of(const os::String& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.length(); ++i) out.push_back(static_cast<char>(*text.charAt(i)));
    return out;
}

// Counts what the registry tells it; its value is fixed.
class CountingField final : public GaugeField {
public:
    // Keeps the two pointers without copying the text, so callers must pass strings that outlive
    // the field; the tests pass literals.
    explicit CountingField(const char16_t* value = u"", const char16_t* unit = u"")
        : value_(value), unit_(unit) {}
    void attach() override { ++attaches; }
    void reset() override { ++resets; }
    // Keeps the flags of the latest fix as well as the count, so a test can tell that the fix
    // arrived with its flags unchanged.
    void onFix(const app::GpsFix& fix) override {
        ++fixes;
        lastFlags = fix.flags;
    }
    void onFixLost() override { ++losses; }
    // Assigns both outputs even when the fixed texts are empty, so nothing the caller had in them
    // before survives.
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences&) override {
        value = os::String(value_);
        unit = os::String(unit_);
    }

    int attaches = 0;
    int resets = 0;
    int fixes = 0;
    int losses = 0;
    std::uint32_t lastFlags = 0;

private:
    // Borrowed, not owned; a fresh os::String is made from them at each read.
    const char16_t* value_;
    const char16_t* unit_;
};

// Gives each key it is asked for a counting field and keeps them.
struct CountingFamily {
    // Filled when create runs the factories, not when fill adds them, so it is empty until then.
    // The order is that of the registry's table, whatever order the keys were passed in. The
    // fields belong to the registry's kinds, and the pointers dangle once those are destroyed.
    std::vector<std::pair<std::string, CountingField*>> fields;

    // May be called several times with different texts for different keys, as long as no key
    // repeats. All the keys of one call share the same value and unit.
    void fill(GaugeFactories& factories, const std::vector<const char16_t*>& keys,
              const char16_t* value = u"", const char16_t* unit = u"") {
        for (const char16_t* key : keys) {
            // The factory captures this, so the family must stay in place until create has run.
            // The key is captured as a pointer by value, which outlives the vector because it
            // points to a literal. A failed assertion leaves only fill; the calling test goes on.
            ASSERT_TRUE(factories.add(os::String(key), [this, key, value, unit] {
                GaugeSource source;
                auto field = std::make_unique<CountingField>(value, unit);
                // The pointer is noted before the move below hands the ownership to the source.
                fields.emplace_back(utf8Of(os::String(key)), field.get());
                source.field = std::move(field);
                // The key doubles as the caption record, so with no language loaded caption()
                // gives back the key itself. A non-null caption text also selects the record over
                // the ready texts.
                source.caption = {key, nullptr};
                return source;
            }));
        }
    }
    // Needs at least one field to have been built, since an unknown key records a failure and then
    // falls back to the first field so that the test can finish.
    CountingField& operator[](const std::string& key) {
        for (auto& [k, f] : fields)
            if (k == key) return *f;
        ADD_FAILURE() << "no field " << key;
        return *fields.front().second;
    }
};

// Keeps the order in which the kinds joined the group, so comparing the result checks the
// registration order as well as the set of keys.
std::vector<std::string> keysOf(const GaugeGroup& group) {
    std::vector<std::string> keys;
    for (const auto& kind : group.kinds()) keys.push_back(utf8Of(kind->key()));
    return keys;
}

// Splits on any run of whitespace, so a long key list can be spread over several adjacent literals
// as long as a space remains at each join.
std::vector<std::string> split(const std::string& words) {
    std::vector<std::string> out;
    std::istringstream in(words);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The rows are indexed by group number, so they have to stay in the order of the Group enum. A
// field added, moved or renamed in the registry's table needs the same change here, along with the
// total of 145.
TEST(GaugeRegistryTest, BuildsTheFourteenGroupsWithTheirKeysInOrder) {
    const struct Row {
        const char* id;
        const char16_t* caption;
        const char* keys;
    } rows[] = {
        {"trip1", u"Trip computer 1",
         "avespeed_moving avespeed_overall tripodometer triptime_measured triptime_moving triptime_stopped"},
        {"trip2", u"Trip computer 2",
         "avespeed_moving2 avespeed_overall2 tripodometer2 triptime_measured2 triptime_moving2 "
         "triptime_stopped2"},
        {"max", u"Max values", "maxelev minelev maxspeed maxvaccent maxvdecent odometer"},
        {"navigation", u"Navigation",
         "avespeed_5sec avespeed_5min bearing course_deviation wpt_next wpt_final distance_cur "
         "distance_final ete "
         "ete_final eta eta_final maneuver pointer timezone vmg sunrise sunset"},
        {"gpsdata", u"GPS data", "azimuth y x speed time date time_utc date_utc"},
        {"altitude", u"Altitude", "elev geoid glideratio incline vspeed"},
        {"precision", u"GPS data precision", "elevprec gpsfix hdop xyprec satellites magvar vdop"},
        {"dgps", u"DGPS data", "dgpsupdateage dgpsstationid"},
        {"area", u"Area", "area"},
        {"sonar", u"Sonar data", "depth temperature"},
        {"map", u"Map",
         "mapcovertime mapopeningtime maprenderingtime mapfastrenderingtime jamsrenderingtime "
         "trackrenderingtime "
         "waypointrenderingtime routesrenderingtime labelsiconsrenderingtime drawtexttime pointsrendered "
         "polylinesrendered polygonsrendered pointsinpolylinesrendered pointsinpolygonsrendered "
         "pointsinpgramsrendered labelsinpointsrendered labelsinpolylinesrendered labelsinpolygonsrendered "
         "maprenderings mapfile mapsincache fntime fn1st sfn1st fc1st fs1st fb1st fc1sh fs1sh fb1sh fnheap "
         "fn1sh "
         "sfn1sh indexchecktime indexingtime 3drenderingtime 3dbuildingstime 3dbuildingsoutlinetime "
         "3drenderingtrianglescount 3drenderinglinescount modelsloadingtime glrenderingtime modelsloaded "
         "modelsupdated modelscount texturesize texturepoolsize gldrawcalls labelprocessingtime vbmpoolmem"},
        {"system", u"System",
         "clockdrift clockfixups cpu SettingsWrites inittime warnloadtime lortime systemtime memory "
         "memorycleaner "
         "heap power protocolerrors redrawtime routingtime poitime warns_search_time skinloadtime"},
        {"weather", u"Weather",
         "WeatherTemperature WeatherPressure WeatherWind WeatherCloudiness WeatherForecastDay1 "
         "WeatherForecastDay2 "
         "WeatherForecastDay3 WeatherForecastDay4 WeatherMore"},
        {"inet", u"Internet traffic",
         "trafficcurrentinbound trafficcurrentoutbound trafficcurrent traffictotalinbound "
         "traffictotaloutbound "
         "traffictotal"},
    };
    GaugeRegistry registry;
    // The groups do not exist until create, so even a valid number gives null.
    EXPECT_EQ(registry.group(0), nullptr);
    // No factory is given at all, yet all the slots must still appear: the catalogue does not
    // depend on which families are present.
    registry.create(GaugeFactories());
    std::size_t total = 0;
    for (std::int32_t i = 0; i < GaugeRegistry::kGroupCount; ++i) {
        const GaugeGroup* group = registry.group(i);
        ASSERT_NE(group, nullptr) << i;
        EXPECT_EQ(group->tag(), 1);
        EXPECT_EQ(utf8Of(group->id()), rows[i].id);
        // Both sides are wrapped in os::String to compare the characters; comparing the raw
        // pointers would only compare addresses.
        EXPECT_EQ(os::String(group->caption().text), os::String(rows[i].caption)) << rows[i].id;
        EXPECT_EQ(group->caption().context, nullptr);
        EXPECT_EQ(keysOf(*group), split(rows[i].keys)) << rows[i].id;
        for (const auto& kind : group->kinds()) {
            EXPECT_EQ(kind->tag(), 0);
            EXPECT_EQ(kind->group(), i);
        }
        total += group->kinds().size();
    }
    EXPECT_EQ(total, 145u);
    // The two nearest numbers outside the valid range 0..13, one on each side.
    EXPECT_EQ(registry.group(-1), nullptr);
    EXPECT_EQ(registry.group(14), nullptr);
    registry.destroy();
    // After destroy the registry must answer as it did before create, for groups and for keys
    // alike.
    EXPECT_EQ(registry.group(0), nullptr);
    EXPECT_EQ(registry.findField(os::String(u"maneuver")), nullptr);
}

// Compares each slot's flags with lists written out here independently of the table. A key that is
// missing from a list is expected to have the flag off, so a slip in either place shows up under
// that key's name.
TEST(GaugeRegistryTest, FlagsAsRegistered) {
    // The traffic counters and the trip times are both resettable and closed to simulated fixes,
    // so they are appended to both lists. The leading space keeps the first word apart from the
    // list before it.
    const std::string traffic =
        " trafficcurrentinbound trafficcurrentoutbound trafficcurrent traffictotalinbound "
        "traffictotaloutbound"
        " traffictotal";
    const std::string tripTimes =
        " triptime_measured triptime_moving triptime_stopped triptime_measured2 triptime_moving2 "
        "triptime_stopped2";
    const auto resettable = split(
        "area avespeed_5min clockfixups maprenderings maxelev minelev maxspeed maxvaccent "
        "maxvdecent tripodometer tripodometer2 protocolerrors" +
        traffic + tripTimes);
    const auto ignoring = split(
        "avespeed_moving avespeed_moving2 avespeed_overall avespeed_overall2 maxelev minelev maxspeed "
        "maxvaccent "
        "maxvdecent odometer tripodometer tripodometer2" +
        traffic + tripTimes);
    const auto dashboardOnly = split(
        "azimuth bearing wpt_next wpt_final y x maneuver pointer timezone sunrise sunset WeatherWind "
        "WeatherCloudiness WeatherForecastDay1 WeatherForecastDay2 WeatherForecastDay3 WeatherForecastDay4");
    const std::set<std::string> resettableSet(resettable.begin(), resettable.end());
    const std::set<std::string> ignoringSet(ignoring.begin(), ignoring.end());
    const std::set<std::string> dashboardSet(dashboardOnly.begin(), dashboardOnly.end());
    // 12 keys listed, 6 traffic counters and 6 trip times make 24. A key listed twice would
    // collapse in the set and lower the count.
    ASSERT_EQ(resettableSet.size(), 24u);
    ASSERT_EQ(ignoringSet.size(), 24u);

    GaugeRegistry registry;
    registry.create(GaugeFactories());
    std::size_t unlockedOnly = 0;
    for (std::int32_t i = 0; i < GaugeRegistry::kGroupCount; ++i) {
        for (const auto& kind : registry.group(i)->kinds()) {
            const std::string key = utf8Of(kind->key());
            EXPECT_EQ(kind->resettable(), resettableSet.count(key) == 1) << key;
            EXPECT_EQ(kind->ignoresSimulatedFixes(), ignoringSet.count(key) == 1) << key;
            // The whole map group, plus four single fields from the system and weather groups, is
            // offered only while the gauges are unlocked.
            const bool diagnostic = i == GaugeRegistry::kMap || key == "memorycleaner" ||
                                    key == "WeatherMore" || key == "warns_search_time" ||
                                    key == "skinloadtime";
            // Picks the expected mask: maprenderings is a map field and gets 0, pointer is in the
            // dashboard list and gets 2, and speed is in neither and gets 3, the map screen and
            // the dashboard together.
            const std::uint32_t mask = diagnostic ? 0u : dashboardSet.count(key) == 1 ? 2u : 3u;
            EXPECT_EQ(kind->displayMask(), mask) << key;
            if (mask == 0) ++unlockedOnly;
        }
    }
    // The 51 map fields and the 4 named above.
    EXPECT_EQ(unlockedOnly, 55u);
}

TEST(GaugeRegistryTest, FindsKeysExactly) {
    GaugeRegistry registry;
    registry.create(GaugeFactories());
    // An empty key, then a different case, a key one letter short and one a letter too long:
    // neither case folding nor prefix matching may find a field.
    EXPECT_EQ(registry.findField(os::String()), nullptr);
    EXPECT_EQ(registry.findField(os::String(u"Maneuver")), nullptr);
    EXPECT_EQ(registry.findField(os::String(u"maneuve")), nullptr);
    EXPECT_EQ(registry.findField(os::String(u"maneuvers")), nullptr);
    const GaugeKind* maneuver = registry.findField(os::String(u"maneuver"));
    ASSERT_NE(maneuver, nullptr);
    EXPECT_EQ(maneuver->group(), GaugeRegistry::kNavigation);
    EXPECT_EQ(maneuver->key(), os::String(u"maneuver"));
    // Every key of the table is found as its own kind.
    for (const GaugeRegistry::Slot& slot : GaugeRegistry::slots()) {
        const GaugeKind* kind = registry.findField(os::String(slot.key));
        ASSERT_NE(kind, nullptr) << utf8Of(os::String(slot.key));
        EXPECT_EQ(kind->key(), os::String(slot.key));
    }
}

TEST(GaugeRegistryTest, SelectableByMaskAndUnlocking) {
    GaugeRegistry registry;
    registry.create(GaugeFactories());
    const GaugeKind& diagnostic = *registry.findField(os::String(u"maprenderings"));  // mask 0
    const GaugeKind& dashboard = *registry.findField(os::String(u"pointer"));         // mask 2
    const GaugeKind& both = *registry.findField(os::String(u"speed"));                // mask 3
    // Unlocking matters only for a display mask of 0, which then passes for either screen. It does
    // not widen a mask that is set: pointer has 2, and 2 & 1 is 0, so it stays off the map screen
    // even when unlocked. speed has 3, so it passes for 1 and for 2 while locked.
    const struct Case {
        bool unlocked;
        const GaugeKind* kind;
        std::uint32_t mask;
        bool selectable;
    } cases[] = {
        {false, &diagnostic, 1, false}, {false, &diagnostic, 2, false}, {true, &diagnostic, 1, true},
        {true, &diagnostic, 2, true},   {false, &dashboard, 1, false},  {true, &dashboard, 1, false},
        {false, &dashboard, 2, true},   {false, &both, 1, true},        {false, &both, 2, true},
    };
    for (const Case& c : cases) {
        registry.setGaugesUnlocked(c.unlocked);
        EXPECT_EQ(registry.isSelectable(*c.kind, c.mask), c.selectable)
            << utf8Of(c.kind->key()) << " unlocked " << c.unlocked << " mask " << c.mask;
    }
}

TEST(GaugeRegistryTest, SimulatedFixesSkipTheFieldsThatIgnoreThem) {
    GaugeFactories factories;
    CountingFamily family;
    // speed and elev accept simulated fixes; the other five carry the flag that ignores them.
    family.fill(factories, {u"speed", u"elev", u"tripodometer", u"maxspeed", u"avespeed_moving2",
                            u"trafficcurrent", u"triptime_moving"});
    GaugeRegistry registry;
    registry.create(factories);

    app::GpsFix fix;
    fix.flags = app::GpsFix::FIX_POSITION | app::GpsFix::FIX_SPEED | app::GpsFix::FIX_SIMULATED;
    registry.broadcastFix(fix);
    EXPECT_EQ(family["speed"].fixes, 1);
    EXPECT_EQ(family["speed"].lastFlags, fix.flags);
    EXPECT_EQ(family["elev"].fixes, 1);
    for (const char* key :
         {"tripodometer", "maxspeed", "avespeed_moving2", "trafficcurrent", "triptime_moving"})
        EXPECT_EQ(family[key].fixes, 0) << key;

    // A live fix reaches every field, and so does the fix processor's news.
    fix.flags &= ~app::GpsFix::FIX_SIMULATED;
    // Called through the base interface, as a publisher of fixes would call it, to check that the
    // overrides lead to the same broadcast.
    gps::FixFollower& follower = registry;
    follower.onPublishedFix(fix);
    for (const char* key :
         {"tripodometer", "maxspeed", "avespeed_moving2", "trafficcurrent", "triptime_moving"})
        EXPECT_EQ(family[key].fixes, 1) << key;
    // One simulated and one live fix, where the fields above have seen only the live one.
    EXPECT_EQ(family["speed"].fixes, 2);

    follower.onPositionLost();
    // The loss of the position carries no simulated flag, so it is not filtered and the fields
    // that skipped the first fix get it too.
    for (auto& [key, field] : family.fields) EXPECT_EQ(field->losses, 1) << key;
}

TEST(GaugeRegistryTest, FactoriesFillTheirSlotsAndOthersShowNoValue) {
    GaugeFactories factories;
    CountingFamily family;
    family.fill(factories, {u"odometer"}, u"12.5", u"km");
    // Refused because fill has already given this key a factory. The next two are refused because
    // the table has no such key, the first of them differing only in case.
    EXPECT_FALSE(factories.add(os::String(u"odometer"), [] { return GaugeSource(); }));
    EXPECT_FALSE(factories.add(os::String(u"Odometer"), [] { return GaugeSource(); }));
    EXPECT_FALSE(factories.add(os::String(u"nosuchgauge"), [] { return GaugeSource(); }));
    // speed is a valid key and still free here, so it is the empty function that is refused.
    EXPECT_FALSE(factories.add(os::String(u"speed"), GaugeFactory()));

    GaugeRegistry registry;
    // attach runs once, when the kind is already in its group.
    const GaugeKind* seenAtAttach = nullptr;
    class LookingField final : public GaugeField {
    public:
        LookingField(GaugeRegistry& r, const GaugeKind*& seen) : registry_(r), seen_(seen) {}
        // Looks its own key up while it is being attached. This gives a kind only if create puts
        // the kind into its group before it calls attach; with the two steps swapped the result
        // would be null.
        void attach() override { seen_ = registry_.findField(os::String(u"heap")); }
        void valueText(os::String& value, os::String& unit, const os::UnitPreferences&) override {
            value = os::String(u"N/A");
            unit = os::String();
        }

    private:
        GaugeRegistry& registry_;
        const GaugeKind*& seen_;
    };
    // The registry is captured by reference and used only when create runs the factory, by which
    // time it is fully constructed.
    ASSERT_TRUE(factories.add(os::String(u"heap"), [&] {
        GaugeSource source;
        source.field = std::make_unique<LookingField>(registry, seenAtAttach);
        source.readyCaption = os::String(u"Heap");
        return source;
    }));
    registry.create(factories);
    EXPECT_EQ(family["odometer"].attaches, 1);
    EXPECT_EQ(seenAtAttach, registry.findField(os::String(u"heap")));
    // Rules out that the comparison above held merely because both sides were null.
    ASSERT_NE(seenAtAttach, nullptr);

    const RegistryTestUnits units;
    // Filled beforehand so that an output which valueText failed to assign would show up as
    // "stale".
    os::String value(u"stale"), unit(u"stale");
    GaugeKind& odometer = *registry.findField(os::String(u"odometer"));
    odometer.source()->valueText(value, unit, units);
    EXPECT_EQ(value, os::String(u"12.5"));
    EXPECT_EQ(unit, os::String(u"km"));
    // No language is loaded, so the caption record reads as its source text, which the family set
    // to the key.
    EXPECT_EQ(odometer.caption(), os::String(u"odometer"));

    // An empty slot has a source whose value is empty (drawn as "-").
    const GaugeKind& weather = *registry.findField(os::String(u"WeatherPressure"));
    ASSERT_NE(weather.source(), nullptr);
    value = os::String(u"stale");
    unit = os::String(u"stale");
    weather.source()->valueText(value, unit, units);
    EXPECT_TRUE(value.isEmpty());
    EXPECT_TRUE(unit.isEmpty());
}

TEST(GaugeRegistryTest, TheSkinLoadTimeGaugeTakesItsPlace) {
    GaugeFactories factories;
    // The load time is passed as a callable, and its 1234 must come out as the digits "1234" with
    // the unit "ms" kept apart.
    addSkinLoadTimeGauge(factories, [] { return 1234; });
    GaugeRegistry registry;
    registry.create(factories);
    const GaugeKind* kind = registry.findField(os::String(u"skinloadtime"));
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->group(), GaugeRegistry::kSystem);
    // Compares the kinds by address: the field must be the last of the system group, not merely
    // somewhere in it.
    EXPECT_EQ(registry.group(GaugeRegistry::kSystem)->kinds().back().get(), kind);
    EXPECT_EQ(kind->displayMask(), 0u);
    EXPECT_EQ(kind->caption(), os::String(u"Skin load time"));
    EXPECT_EQ(kind->description(), os::String(u"Time spent to load skin data."));
    os::String value, unit;
    kind->source()->valueText(value, unit, RegistryTestUnits());
    EXPECT_EQ(value, os::String(u"1234"));
    EXPECT_EQ(unit, os::String(u"ms"));
    EXPECT_EQ(kind->source()->unitsBigFont, 66);
    EXPECT_EQ(kind->source()->dataSmallFont, 63);
}

TEST(GaugeRegistryTest, ReadyCaptionsStayUntranslatedWhileRecordsAreTranslated) {
    os::testing::TempDeviceRoot root;
    root.makeFolder("lang");
    // The entry with the empty source string is the catalogue's header, which declares the
    // character set. "Heap" is given a translation on purpose: a ready caption that stays "Heap"
    // then proves that no lookup was made, not that the entry was lacking.
    root.writeFile("lang/de_DE.mo", os::testing::moBytes({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                                          {"Heap", "Haufen"},
                                                          {"Odometer", "Kilometerzaehler"}}));
    GaugeFactories factories;
    ASSERT_TRUE(factories.add(os::String(u"heap"), [] {
        GaugeSource source;
        source.field = std::make_unique<CountingField>();
        // caption.text stays null here, which is what makes the kind use the ready texts.
        source.readyCaption = os::String(u"Heap");
        source.readyDescription = os::String(u"Heap");
        return source;
    }));
    ASSERT_TRUE(factories.add(os::String(u"odometer"), [] {
        GaugeSource source;
        source.field = std::make_unique<CountingField>();
        source.caption = {u"Odometer", nullptr};
        // The same word as the ready caption of the other field, so the only difference between
        // "Heap" and "Haufen" is the way the text was given.
        source.description = {u"Heap", nullptr};
        return source;
    }));
    GaugeRegistry registry;
    registry.create(factories);
    os::Translator& translator = os::Translator::instance();
    // Loaded after create, so a translated caption shows that the lookup happens at each read and
    // not when the kind is built. 1031 is the Windows language id of German (Germany), which
    // matches the file de_DE.mo.
    ASSERT_TRUE(translator.loadLanguage(os::Locale(1031), os::String(u"\\lang")));
    const os::String heapCaption = registry.findField(os::String(u"heap"))->caption();
    const os::String heapDescription = registry.findField(os::String(u"heap"))->description();
    const os::String odometerCaption = registry.findField(os::String(u"odometer"))->caption();
    const os::String odometerDescription = registry.findField(os::String(u"odometer"))->description();
    // The translator is shared by the whole process, so the texts are copied out first and the
    // language is unloaded before the checks, leaving later tests with untranslated texts.
    translator.unload();
    EXPECT_EQ(heapCaption, os::String(u"Heap"));
    EXPECT_EQ(heapDescription, os::String(u"Heap"));
    EXPECT_EQ(odometerCaption, os::String(u"Kilometerzaehler"));
    EXPECT_EQ(odometerDescription, os::String(u"Haufen"));
}

TEST(GaugeRegistryTest, ResetAllAndTheResetQuestion) {
    GaugeFactories factories;
    CountingFamily family;
    // odometer and speed are not flagged resettable in the table but are reset all the same: the
    // flag does not limit a reset of all fields.
    family.fill(factories, {u"tripodometer", u"odometer", u"maxspeed", u"speed"});
    std::vector<os::String> asked;
    bool answer = false;
    // The answer is captured by reference, so the test can switch from No to Yes on the same
    // registry.
    GaugeRegistry registry([&](const os::String& question) {
        asked.push_back(question);
        return answer;
    });
    registry.create(factories);

    EXPECT_FALSE(registry.confirmAndResetAll());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], os::String(u"Do you really want to reset all dashboard fields?"));
    for (auto& [key, field] : family.fields) EXPECT_EQ(field->resets, 0) << key;

    answer = true;
    EXPECT_TRUE(registry.confirmAndResetAll());
    for (auto& [key, field] : family.fields) EXPECT_EQ(field->resets, 1) << key;
    // The direct reset does not ask, which is why the count of questions stays at 2 below while
    // the resets go up to 2.
    EXPECT_TRUE(registry.resetAll());
    for (auto& [key, field] : family.fields) EXPECT_EQ(field->resets, 2) << key;
    EXPECT_EQ(asked.size(), 2u);
}

TEST(GaugeRegistryTest, WritesOneLineOfValueForEachField) {
    os::testing::TempDeviceRoot root;
    // An existing line shows that the registry appends to the file instead of replacing it.
    root.writeFile("values.txt", "before\r\n");
    GaugeFactories factories;
    CountingFamily family;
    family.fill(factories, {u"area"}, u"1.5", u"ha");
    family.fill(factories, {u"skinloadtime"}, u"7", u"ms");
    GaugeRegistry registry;
    registry.create(factories);

    const RegistryTestUnits units;
    registry.writeAllValues(os::String(u"\\values.txt"), units);
    const std::string text = root.readFile("values.txt");
    std::vector<std::string> lines;
    // Takes one line per turn and steps over its two-byte end: for "before\r\n" the end is found
    // at 6 and the next line starts at 8. A last line without its line end fails the test.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "unterminated line at " << at;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    // The line that was there before and one for each of the 145 fields; a field without a value
    // still writes an empty line, so line positions match registry positions.
    ASSERT_EQ(lines.size(), 146u);
    EXPECT_EQ(lines.front(), "before");
    // area is the only field of group 8: after the 6 + 6 + 6 + 18 + 8 + 5 + 7 + 2 fields before it.
    EXPECT_EQ(lines[1 + 58], "1.5");
    // skinloadtime ends the system group, which the map's 51 fields and the sonar's 2 precede.
    EXPECT_EQ(lines[1 + 129], "7");
    // The 145 fields less the two that were given a value. The search starts after the line that
    // was there before.
    EXPECT_EQ(std::count(lines.begin() + 1, lines.end(), std::string()), 143);

    GaugeRegistry::writeValue(nullptr, os::String(u"\\one.txt"), units);
    // Goes to the same file as the notice, so both the appending and the missing unit "ha" can be
    // seen in the text below.
    GaugeRegistry::writeValue(registry.findField(os::String(u"area")), os::String(u"\\one.txt"), units);
    EXPECT_EQ(root.readFile("one.txt"),
              "Unable to find the gauge. It may be unavailable under the current platform\r\n1.5\r\n");
}

TEST(GaugeRegistryTest, FieldsGoInsideOneSettingsBatch) {
    // A field that stores its state as it goes sees the batch open while it goes.
    class BatchWatcher final : public GaugeField {
    public:
        BatchWatcher(os::SettingsRegistry& settings, std::vector<std::int32_t>& seen)
            : settings_(settings), seen_(seen) {}
        // Records how deeply the settings updates are nested at the moment the registry lets the
        // field go. The vector must outlive the fields, so it is declared before the registry.
        ~BatchWatcher() override { seen_.push_back(settings_.updateCount()); }
        void valueText(os::String& value, os::String& unit, const os::UnitPreferences&) override {
            value = os::String();
            unit = os::String();
        }

    private:
        os::SettingsRegistry& settings_;
        std::vector<std::int32_t>& seen_;
    };
    os::SettingsRegistry& settings = os::SettingsRegistry::instance();
    // The settings instance is shared by the process, so the checks are made relative to the count
    // found here instead of to 0.
    const std::int32_t before = settings.updateCount();
    std::vector<std::int32_t> seen;
    GaugeFactories factories;
    for (const char16_t* key : {u"odometer", u"area"})
        ASSERT_TRUE(factories.add(os::String(key), [&] {
            GaugeSource source;
            source.field = std::make_unique<BatchWatcher>(settings, seen);
            source.readyCaption = os::String(u"watcher");
            return source;
        }));
    {
        GaugeRegistry registry({}, &settings);
        registry.create(factories);
        registry.destroy();
        // Both fields saw the count exactly one above the start, so a batch was open during each
        // destruction and did not nest deeper for the second. The next check shows that it was
        // closed again.
        EXPECT_EQ(seen, (std::vector<std::int32_t>{before + 1, before + 1}));
        EXPECT_EQ(settings.updateCount(), before);
        EXPECT_EQ(registry.findField(os::String(u"odometer")), nullptr);
    }
    // Destroying an empty registry again touches nothing.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(settings.updateCount(), before);
}

}  // namespace
}  // namespace screens
