// The warning types: their translated names and setting keys, the vehicle
// rules over the managed types with the events they send, a change of one
// unmanaged type, and the flags before and after the maps open.
#include "warnings/types/SpeedcamTypes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/testing/MOWriter.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "base/text/Locale.h"
#include "base/text/Translator.h"
#include "base/threads/EventHandlers.h"
#include "graphics/skin/NamedImages.h"
#include "settings/Settings.h"
#include "warnings/database/SpeedcamRecords.h"
#include "warnings/database/WarnRecord.h"
#include "warnings/engine/WarningSource.h"

namespace warnings {
namespace {

std::string typesUtf8(const os::String& value) { return os::toUtf8String(value); }

// A speed-camera source that only records what goes out on its dispatcher.
class RecordingModule final : public WarningSource {
public:
    // Both handlers attach to the inherited events_, which exists by now because the base class is
    // constructed before the members.
    RecordingModule()
        : sourceChanged_(&events_, this, &RecordingModule::onSourceChanged),
          typesChanged_(&events_, this, &RecordingModule::onTypesChanged) {}
    std::int32_t kind() const override { return kSpeedcamSource; }
    // These tests never ask the module for warnings, so there is no query to supply.
    std::unique_ptr<WarningQuery> createQuery(const os::RefPtr<PathContext>&) override { return nullptr; }

    // "source:0", "types", in the order they went out.
    std::vector<std::string> seen;

private:
    void onSourceChanged(WarningsSourceChangedEvent& e) {
        seen.push_back("source:" + std::to_string(e.kind));
    }
    // Both handlers append to the same list, which is what makes the order between the two event
    // kinds checkable.
    void onTypesChanged(WarningTypesChangedEvent&) { seen.push_back("types"); }

    // Declared after seen, the handlers are destroyed before it, and events_ in the base outlives
    // them both.
    os::EventMethodHandler<WarningsSourceChangedEvent, RecordingModule> sourceChanged_;
    os::EventMethodHandler<WarningTypesChangedEvent, RecordingModule> typesChanged_;
};

// Stands in for the file set and counts update checks, so a test can tell that exactly one was
// requested.
class CountingFiles final : public SpeedcamRecords {
public:
    void queryRect(const os::Rect&, std::vector<WarnRecord>&) override {}
    void checkUpdates() override { ++checks; }
    int checks = 0;
};

// The 31 types the vehicle rules switch.
const std::set<std::int32_t> kManaged = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 17,
                                         18, 22, 23, 25, 26, 31, 32, 34, 35, 36, 37, 38, 39, 40, 41};

// Settings and WarnTypeFilter are process-wide singletons, so both are reset before and after each
// test; otherwise one test's switches would carry over into the next.
class SpeedcamTypesTest : public ::testing::Test {
protected:
    SpeedcamTypesTest() {
        app::testing::freshSettings();
        WarnTypeFilter::instance().reset();
    }
    ~SpeedcamTypesTest() override {
        WarnTypeFilter::instance().reset();
        app::testing::freshSettings();
    }
    // Writes the settings alone. The filter's flags stay as they are until loadEnabledFlags or one
    // of its callers runs, and several tests depend on that gap.
    static void setAll(bool value) {
        for (std::int32_t t = 0; t < SpeedcamTypes::kTypeCount; ++t) SpeedcamTypes::setting(t)->set(value);
    }
};

// The catalogue holds the same name twice, once bare and once under the context, with different
// texts. Getting "Transponder (ru)" therefore proves that the lookup used the context.
TEST_F(SpeedcamTypesTest, NamesAreTranslatedInTheirContextAndOnlyTheTableHasThem) {
    os::testing::TempDeviceRoot root;
    root.makeFolder("lang");
    // In a .mo file a contextual key is the context, the byte 4 and the name. The literal ends
    // right after \x04 because the E of "E-toll" is a hex digit and would otherwise be read as
    // part of the escape.
    root.writeFile("lang/ru_RU.mo",
                   os::testing::moBytes({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                         {"E-toll/transponder", "without context"},
                                         {std::string("Warning type description\x04") + "E-toll/transponder",
                                          "Transponder (ru)"}}));
    os::Translator& translator = os::Translator::instance();
    ASSERT_TRUE(translator.loadLanguage(os::Locale(1049), os::String(u"\\lang")));
    const std::string translated = typesUtf8(SpeedcamTypes::displayName(41));
    // Unloaded before the first EXPECT, since the cases below compare with the untranslated names
    // and the translator is shared by the whole process.
    translator.unload();
    EXPECT_EQ(translated, "Transponder (ru)");

    struct Case {
        std::int32_t type;
        const char* name;
    };
    const Case cases[] = {{0, "Speed"},
                          {15, "Endangering a pedesterian"},
                          {26, "Attention change of speed"},
                          {42, "Jams"},
                          {43, ""},
                          {46, ""},
                          {-1, ""}};
    for (const Case& c : cases) EXPECT_EQ(typesUtf8(SpeedcamTypes::displayName(c.type)), c.name) << c.type;

    // A set drops repeats, so two rows sharing a name would leave 42 entries.
    std::set<std::string> names;
    for (std::int32_t t = 0; t < SpeedcamTypes::kTypeCount; ++t)
        names.insert(typesUtf8(SpeedcamTypes::displayName(t)));
    EXPECT_EQ(names.size(), 43u) << "43 distinct names, none empty";
    EXPECT_EQ(names.count(""), 0u);
}

// Keys are compared as literal text because users' files store them: a renamed key would no longer
// find the saved choice. The samples cover both prefixes, "SpeedCamEnabled_" and "SpeedCam_".
TEST_F(SpeedcamTypesTest, EachTypeHasItsOwnSettingUnderTheStoredKey) {
    struct Case {
        std::int32_t type;
        const char* key;
    };
    const Case cases[] = {{0, "SpeedCamEnabled_StaticCamera"},
                          {3, "SpeedCamEnabled_wtLaneForTaxi"},
                          {15, "SpeedCam_wtPedesterianCamera"},
                          {20, "SpeedCamEnabled_Crosswalk"},
                          {26, "SpeedCamEnabled_wtAttantionChangeOfSpeed"},
                          {41, "SpeedCam_wtTransponder"},
                          {42, "SpeedCamEnabled_wtJams"}};
    for (const Case& c : cases) {
        ASSERT_NE(SpeedcamTypes::setting(c.type), nullptr) << c.type;
        EXPECT_EQ(typesUtf8(SpeedcamTypes::setting(c.type)->key()), c.key);
    }
    // Compares addresses, so two rows pointing at one setting, which would make two types switch
    // together, would leave fewer than 43.
    std::set<os::BoolSetting*> distinct;
    for (std::int32_t t = 0; t < SpeedcamTypes::kTypeCount; ++t) distinct.insert(SpeedcamTypes::setting(t));
    EXPECT_EQ(distinct.size(), 43u);
    EXPECT_EQ(SpeedcamTypes::setting(43), nullptr);
    EXPECT_EQ(SpeedcamTypes::setting(-1), nullptr);
}

TEST_F(SpeedcamTypesTest, TheListIconIsTheTypesNumberInTheWarningIconGroup) {
    const std::int32_t first = graphics::skinImageBlockFirst(graphics::SkinImageBlock::PmWarn);
    // Stops here if the group is not found, because listIcon would then return empty images and
    // the id comparisons would mean nothing.
    ASSERT_GE(first, 0);
    for (std::int32_t type : {0, 20, 41}) {
        const graphics::ImageSpec icon = SpeedcamTypes::listIcon(type);
        EXPECT_EQ(icon.kind, 1) << type;
        EXPECT_EQ(icon.named.id, first + type) << type;
    }
    EXPECT_EQ(SpeedcamTypes::listIcon(64).kind, 0) << "past the group's 64 numbers";
    EXPECT_EQ(SpeedcamTypes::listIcon(-1).kind, 0);
}

// The vehicle's class decides every managed type, whatever the user chose
// before; the unmanaged ones keep their values.  Both events go out, the
// source's first.
TEST_F(SpeedcamTypesTest, TheVehicleRulesSetTheManagedTypesAndLeaveTheOthers) {
    struct Case {
        std::uint32_t vehicle;
        std::set<std::int32_t> off;
    };
    // The managed types without 22, 23 and 25, which makes 28.
    const std::set<std::int32_t> bicycleOff = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                               14, 17, 18, 26, 31, 32, 34, 35, 36, 37, 38, 39, 40, 41};
    const Case cases[] = {
        {0, kManaged},                  // pedestrian: all 31 off
        {1, bicycleOff},                // bicycle: 22, 23 and 25 stay on
        {2, {14, 17, 32, 34, 35, 39}},  // car: the six truck types off
        {8, {}},                        // truck (class 7): all 31 on
    };
    settings::Settings& s = settings::Settings::instance();
    // Each vehicle is tried from both starting values. From one alone, a type the rules failed to
    // touch could hold the expected value by chance.
    for (const bool before : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("vehicle " + std::to_string(c.vehicle) +
                         (before ? ", all on before" : ", all off before"));
            setAll(before);
            s.RoutingVehicle.set(c.vehicle);
            // A new module for each case starts with an empty list, so the events counted belong
            // to this one call.
            RecordingModule module;
            SpeedcamTypes::applyVehicleDefaults(module);
            for (std::int32_t t = 0; t < SpeedcamTypes::kTypeCount; ++t) {
                // For the car, type 14 is managed and listed as off, so false is expected; type 0
                // is managed and not listed, so true; type 20 is unmanaged and must still equal
                // before.
                const bool expected = kManaged.count(t) ? c.off.count(t) == 0 : before;
                EXPECT_EQ(SpeedcamTypes::setting(t)->get(), expected) << "type " << t;
                // Flags are compared for managed types alone: setAll changes settings without the
                // filter, so an unmanaged type's flag need not match its setting here.
                if (kManaged.count(t)) {
                    EXPECT_EQ(WarnTypeFilter::instance().isEnabled(t), expected) << "flag of type " << t;
                }
            }
            EXPECT_EQ(module.seen, (std::vector<std::string>{"source:0", "types"}));
        }
    }
}

TEST_F(SpeedcamTypesTest, GoingFromCarToTruckAndBackOverwritesTheUsersChoices) {
    settings::Settings& s = settings::Settings::instance();
    RecordingModule module;
    s.RoutingVehicle.set(2);
    SpeedcamTypes::applyVehicleDefaults(module);
    EXPECT_FALSE(s.SpeedCamEnabled_wtNoTrucks.get());
    // Both choices go against the car's rules, one in each direction. The second call has the same
    // vehicle as the first, which shows that the rules are applied even when the vehicle has not
    // changed.
    s.SpeedCamEnabled_wtLaneForTaxi.set(false);
    s.SpeedCamEnabled_wtNoTrucks.set(true);
    SpeedcamTypes::applyVehicleDefaults(module);
    EXPECT_TRUE(s.SpeedCamEnabled_wtLaneForTaxi.get()) << "the user's off is overwritten";
    EXPECT_FALSE(s.SpeedCamEnabled_wtNoTrucks.get()) << "the user's on is overwritten";

    // Vehicle 9 is expected to switch all managed types on, as 8 does above, and vehicle 3 below
    // to switch off the same six as 2.
    s.RoutingVehicle.set(9);
    SpeedcamTypes::applyVehicleDefaults(module);
    for (std::int32_t t : kManaged) EXPECT_TRUE(SpeedcamTypes::setting(t)->get()) << t;

    s.RoutingVehicle.set(3);
    SpeedcamTypes::applyVehicleDefaults(module);
    for (std::int32_t t : {14, 17, 32, 34, 35, 39}) EXPECT_FALSE(SpeedcamTypes::setting(t)->get()) << t;
    EXPECT_TRUE(s.SpeedCamEnabled_StaticCamera.get());
}

TEST_F(SpeedcamTypesTest, ACrosswalkChangeAloneReReadsTheFlagsAndSendsOnlyTheTypesEvent) {
    settings::Settings& s = settings::Settings::instance();
    WarnTypeFilter& filter = WarnTypeFilter::instance();
    setAll(true);
    // Type 14 is a managed type that is off by choice. Were the vehicle rules run by mistake, they
    // would rewrite it, so it serves as the marker that reloading leaves settings alone.
    s.SpeedCamEnabled_wtNoTrucks.set(false);
    SpeedcamTypes::loadEnabledFlags();
    ASSERT_FALSE(filter.isEnabled(14));

    // This changes the setting but not yet the flag of type 20; the reload below carries it over.
    s.SpeedCamEnabled_Crosswalk.set(false);
    RecordingModule module;
    SpeedcamTypes::reloadEnabledFlags(module);
    EXPECT_EQ(module.seen, (std::vector<std::string>{"types"}));
    EXPECT_FALSE(filter.isEnabled(20));
    EXPECT_FALSE(filter.isEnabled(14));
    // The remaining 41 flags must stay on, so the reload may not disturb types whose settings did
    // not change.
    for (std::int32_t t = 0; t < SpeedcamTypes::kTypeCount; ++t) {
        if (t != 20 && t != 14) {
            EXPECT_TRUE(filter.isEnabled(t)) << t;
        }
    }
    EXPECT_FALSE(s.SpeedCamEnabled_Crosswalk.get()) << "the user's choice stays";
}

TEST_F(SpeedcamTypesTest, TheFlagsAreAllOnUntilTheMapsOpenThenFollowTheSettings) {
    // Settings are all off while the fixture's reset left the flags on, so the first loop shows
    // that the filter does not read the settings by itself.
    setAll(false);
    settings::Settings::instance().SpeedCamEnabled_wtJams.set(true);
    WarnTypeFilter& filter = WarnTypeFilter::instance();
    for (std::int32_t t = 0; t < SpeedcamTypes::kTypeCount; ++t) EXPECT_TRUE(filter.isEnabled(t)) << t;

    CountingFiles files;
    SpeedcamTypes::onMapsOpened(files);
    EXPECT_EQ(files.checks, 1) << "the update check follows";
    // Only type 42, the jams setting switched on above, may remain enabled; the other 42 flags
    // must have gone from on to off.
    for (std::int32_t t = 0; t < SpeedcamTypes::kTypeCount; ++t) EXPECT_EQ(filter.isEnabled(t), t == 42) << t;
}

}  // namespace
}  // namespace warnings
