/*
 * Tests the profile operations and the transactions against a real settings store in a temporary
 * device folder, with only the running program replaced by a fake. The fixture opens a Settings
 * over its own registry, and the tests then change values, run a transaction or rename, and check
 * the live settings, the files on disk or both. The fake host and the recording steps write to one
 * shared log, so a single comparison shows what happened and in which order. RoutingVehicle serves
 * throughout as the marker value that tells whose settings are loaded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/profiles/ProfileTransaction.h"
#include "app/profiles/Profiles.h"
#include "base/collections/Vector.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Locale.h"
#include "base/text/String.h"
#include "settings/Settings.h"
#include "settings/SettingsExceptions.h"

namespace app::profile {
namespace {

// Records, in one list shared with the test's own steps, what the
// transaction asked of the program.
class RecordingHost : public ProfileHost {
public:
    // Holds a reference to the log, which must therefore outlive the host.
    explicit RecordingHost(std::vector<std::string>& log) : log_(log) {}
    bool isGpsSwitchedOff() override { return gpsOff; }
    void switchGpsOnOrHold(std::int32_t kind) override {
        log_.push_back("gps on " + std::to_string(kind));
        // Switching on has to clear the flag as the program would: in a reset both ResetGpsStep
        // and GpsResumeStep ask isGpsSwitchedOff, and the second must find the GPS on again, or
        // "gps on 1" would be logged twice.
        gpsOff = false;
    }
    void clearRouteHolderFlag() override { log_.push_back("clear holder flag"); }
    void clearRoute() override { log_.push_back("clear route"); }
    void reopenMaps() override { log_.push_back("reopen maps"); }

    // Public so that a test can set the starting state directly before each transaction.
    bool gpsOff = false;

private:
    std::vector<std::string>& log_;
};

// Logs its name with the phase, so "first.run" in the log means that the step called "first" had
// its run called. It works on the same list as the host, which puts the calls of both in one
// sequence.
class RecordingStep : public ProfileStep {
public:
    RecordingStep(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    void before() override { log_.push_back(name_ + ".before"); }
    void run() override { log_.push_back(name_ + ".run"); }
    void after() override { log_.push_back(name_ + ".after"); }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

// Turns the names into UTF-8 standard strings, so that whole lists can be compared with EXPECT_EQ
// in listing order.
std::vector<std::string> namesOf(const os::Vector<os::String>& names) {
    std::vector<std::string> out;
    for (const os::String& n : names) out.push_back(os::testing::toUtf8(n));
    return out;
}

class ProfilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_.makeFolder("Settings");
        settings_ = std::make_unique<settings::Settings>(registry_);
        settings_->openStore();
    }

    settings::Settings& s() { return *settings_; }
    // Looks at the file on the host, not at the registry's answer, so renames and deletions are
    // checked by what is really on disk. The number in the file name is a version: some tests
    // below put a 007 or 009 file beside it to stand for an older or a newer copy.
    bool profileFile(const std::string& name) const {
        return root_.existsOnHost("Settings/" + name + ".008.opt");
    }
    // Not a plain query: listProfiles may fill an empty CurrentProfile and save the current
    // profile as a file, so calling this can change what a later check sees.
    std::vector<std::string> listed() {
        os::Vector<os::String> names;
        listProfiles(s(), names);
        return namesOf(names);
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // settings go before the registry they were built on, and the folder goes after everything
    // that may use its files.
    os::testing::TempDeviceRoot root_;
    os::SettingsRegistry registry_;
    std::unique_ptr<settings::Settings> settings_;
    std::vector<std::string> log_;
    RecordingHost host_{log_};
};

// The load and reset transactions are only inspected here, never run; the phase order is shown
// with a third, plain transaction.
TEST_F(ProfilesTest, TransactionsHoldTheirStepsInOrderAndRunThemPhaseByPhase) {
    LoadProfileTransaction load(s(), host_, os::String(u"Walk"));
    ResetTransaction reset(s(), host_);
    // Mirrors the appends of ProfileTransaction's constructor. The types tell the kind of step but
    // not which setting it keeps; that the right values survive is checked by the loading test
    // further down.
    const std::vector<const std::type_info*> base = {&typeid(GpsResumeStep),
                                                     &typeid(KeepSettingStep<os::EnumSetting>),
                                                     &typeid(KeepSettingStep<os::EnumSetting>),
                                                     &typeid(KeepSettingStep<os::IntSetting>),
                                                     &typeid(KeepSettingStep<os::IntSetting>),
                                                     &typeid(KeepStringSettingStep),
                                                     &typeid(SaveCurrentProfileStep)};
    std::vector<const std::type_info*> loadSteps = base;
    loadSteps.push_back(&typeid(LoadProfileStep));
    // ResetGpsStep has to stand before the common steps. If GpsResumeStep came first, it would
    // switch the GPS on, and ResetGpsStep would return without clearing the route holder flag.
    std::vector<const std::type_info*> resetSteps = {&typeid(ResetGpsStep)};
    resetSteps.insert(resetSteps.end(), base.begin(), base.end());
    resetSteps.push_back(&typeid(ClearRouteStep));
    resetSteps.push_back(&typeid(ResetSettingsStep));
    const struct {
        const char* label;
        ProfileTransaction& transaction;
        const std::vector<const std::type_info*>& expected;
    } cases[] = {{"load", load, loadSteps}, {"reset", reset, resetSteps}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // An ASSERT, because the loop below uses the transaction's step count to index the
        // expected list.
        ASSERT_EQ(c.transaction.stepCount(), c.expected.size());
        for (std::uint32_t i = 0; i < c.transaction.stepCount(); ++i) {
            // Taken as a reference to the base class, which is polymorphic, so typeid gives the
            // step's real type; on the pointer it would give only the pointer's declared type.
            const auto& step = *c.transaction.stepAt(i);
            EXPECT_EQ(typeid(step), *c.expected[i]) << "step " << i;
        }
    }

    // Every before, then every run, then every after, each in array order.
    ProfileTransaction mine(s(), host_);
    // The transaction deletes the added steps. The common steps lie between these two and run as
    // well, but leave no trace in the log because gpsOff is false.
    mine.insertAt(0, new RecordingStep(log_, "first"));
    mine.append(new RecordingStep(log_, "last"));
    mine.run();
    EXPECT_EQ(log_, (std::vector<std::string>{"first.before", "last.before", "first.run", "last.run",
                                              "first.after", "last.after"}));
}

TEST_F(ProfilesTest, GpsSwitchOffIsWithdrawnAndAResetClearsTheRouteInOrder) {
    // With the GPS off, a reset logs three entries, all in the before phase: ResetGpsStep clears
    // the holder flag and switches on with kind 1, which is kUserSwitchOff; GpsResumeStep then
    // finds the GPS on and stays silent; ClearRouteStep clears the route. A load clears no route,
    // whatever the GPS state.
    const struct {
        bool gpsOff;
        std::vector<std::string> load;
        std::vector<std::string> reset;
    } cases[] = {
        {false, {}, {"clear route"}},
        {true, {"gps on 1"}, {"clear holder flag", "gps on 1", "clear route"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gpsOff);
        s().CurrentProfile.set(os::String(u"Car"));
        ASSERT_TRUE(registry_.saveProfile(os::String(u"Car")));

        log_.clear();
        host_.gpsOff = c.gpsOff;
        LoadProfileTransaction(s(), host_, os::String(u"Car")).run();
        EXPECT_EQ(log_, c.load);

        log_.clear();
        // Set again, since the load before it has switched the fake GPS on.
        host_.gpsOff = c.gpsOff;
        ResetTransaction(s(), host_).run();
        EXPECT_EQ(log_, c.reset);
    }
}

TEST_F(ProfilesTest, FirstListingSavesTheDefaultProfileAndKeepsTheCurrentOneListed) {
    // Nothing is stored and no current profile is named yet, so listProfiles takes the default
    // name and saves it. The expected text is the untranslated one, so the test counts on no
    // translation being in force.
    EXPECT_EQ(listed(), std::vector<std::string>{"By car"});
    EXPECT_EQ(s().CurrentProfile.get(), os::String(u"By car"));
    EXPECT_TRUE(profileFile("By car"));

    // Deleting the profile in use brings it back at the next listing.
    ASSERT_TRUE(registry_.saveProfile(os::String(u"Walk")));
    ASSERT_TRUE(registry_.deleteProfile(os::String(u"By car")));
    EXPECT_FALSE(profileFile("By car"));
    // "By car" comes last because it is no longer among the stored names and is added behind them.
    EXPECT_EQ(listed(), (std::vector<std::string>{"Walk", "By car"}));
    EXPECT_TRUE(profileFile("By car"));
}

TEST_F(ProfilesTest, LoadingAProfileSavesTheCurrentOneAndKeepsTheMapPosition) {
    s().CurrentProfile.set(os::String(u"Walk"));
    s().RoutingVehicle.set(3);
    s().LastUsedOrvalisVersion.set(os::String(u"1.0"));
    ASSERT_TRUE(registry_.saveProfile(os::String(u"Walk")));

    s().CurrentProfile.set(os::String(u"Car"));
    // At this point Car's copy still holds 3, carried over from Walk. Only the save made by the
    // transaction's before phase can put the later 1 into it.
    ASSERT_TRUE(registry_.saveProfile(os::String(u"Car")));
    // Changed after the last save of "Car": the load must save it first.
    s().RoutingVehicle.set(1);
    s().MapXc.set(1234);
    s().MapYc.set(-5678);
    s().MapZoom.set(7);
    s().TCPSessionID.set(99);
    s().LastUsedOrvalisVersion.set(os::String(u"2.0"));

    std::vector<std::string> seen;
    LoadProfileTransaction load(s(), host_, os::String(u"Walk"));
    // The folder source doubles as a probe: it notes RoutingVehicle each time the step asks for
    // the folder, giving 1 in the before phase and 3 in the after phase. It returns the same path
    // both times, so no reopening is asked for.
    load.append(new MapsFolderWatchStep(host_, [this, &seen] {
        seen.push_back(std::to_string(s().RoutingVehicle.get()));
        return os::Path(u"\\Maps");
    }));
    load.run();

    EXPECT_EQ(s().CurrentProfile.get(), os::String(u"Walk"));
    EXPECT_EQ(s().RoutingVehicle.get(), 3u);
    EXPECT_EQ(s().MapXc.get(), 1234);
    EXPECT_EQ(s().MapYc.get(), -5678);
    EXPECT_EQ(s().MapZoom.get(), 7u);
    EXPECT_EQ(s().TCPSessionID.get(), 99u);
    EXPECT_EQ(s().LastUsedOrvalisVersion.get(), os::String(u"2.0"));
    // The watch looked before and after the switch; the folder stayed.
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "3"}));
    EXPECT_TRUE(log_.empty());

    // Going back to Car yields 1, not the 3 of its first save, which proves that the earlier load
    // saved the settings in use before replacing them.
    LoadProfileTransaction(s(), host_, os::String(u"Car")).run();
    EXPECT_EQ(s().RoutingVehicle.get(), 1u);
    EXPECT_EQ(s().CurrentProfile.get(), os::String(u"Car"));
}

TEST_F(ProfilesTest, MapsAreReopenedOnlyWhenTheSwitchChangedTheirFolder) {
    for (bool changes : {false, true}) {
        SCOPED_TRACE(changes);
        log_.clear();
        int calls = 0;
        // The constructor only stores the source, so call 1 comes from before and call 2 from
        // after. With changes set, the two calls give different folders and the step must ask for
        // the reopening.
        MapsFolderWatchStep step(host_, [&calls, changes] {
            ++calls;
            return os::Path(changes && calls > 1 ? u"\\Card\\Maps" : u"\\Maps");
        });
        step.before();
        step.after();
        EXPECT_EQ(log_, changes ? std::vector<std::string>{"reopen maps"} : std::vector<std::string>{});
    }
}

TEST_F(ProfilesTest, AFailedLoadThrowsAndLosesNothing) {
    s().CurrentProfile.set(os::String(u"Car"));
    s().RoutingVehicle.set(4);
    s().MapXc.set(42);
    ASSERT_TRUE(registry_.saveProfile(os::String(u"Car")));
    ASSERT_TRUE(registry_.saveProfile(os::String(u"Walk")));
    const std::string carFile = root_.readFile("Settings/Car.008.opt");
    const std::string walkFile = root_.readFile("Settings/Walk.008.opt");

    // A name that is not stored, a path that would lead back to Car's own file if it were
    // followed, and an empty name.
    for (const char16_t* name : {u"Bike", u"..\\Settings\\Car", u""}) {
        SCOPED_TRACE(os::testing::toUtf8(os::String(name)));
        try {
            LoadProfileTransaction(s(), host_, os::String(name)).run();
            ADD_FAILURE() << "no exception";
        } catch (const ProfileFormatException& e) {
            EXPECT_EQ(os::String(e.message()),
                      os::String::format(u"Can not load profile \"%ls\"", os::String(name)));
        }
        // The after steps do not run when a step throws, so the KeepSettingStep objects restore
        // nothing here; these values must have been left in place or brought back by the registry
        // itself. The files must match byte for byte although the before phase has saved Car once
        // more.
        EXPECT_EQ(s().CurrentProfile.get(), os::String(u"Car"));
        EXPECT_EQ(s().RoutingVehicle.get(), 4u);
        EXPECT_EQ(s().MapXc.get(), 42);
        EXPECT_EQ(root_.readFile("Settings/Car.008.opt"), carFile);
        EXPECT_EQ(root_.readFile("Settings/Walk.008.opt"), walkFile);
    }
    // The store on disk holds the values in use too.
    settings_.reset();
    // A second registry has nothing in memory, so what it shows was read from disk. The fixture's
    // Settings is gone by now, and s() must not be used after this.
    os::SettingsRegistry fresh;
    settings::Settings reopened(fresh);
    reopened.openStore();
    EXPECT_EQ(reopened.RoutingVehicle.get(), 4u);
    EXPECT_EQ(reopened.CurrentProfile.get(), os::String(u"Car"));
}

TEST_F(ProfilesTest, RenamingFollowsTheCurrentProfileAndLeavesTheSettingsInUse) {
    s().CurrentProfile.set(os::String(u"Car"));
    s().RoutingVehicle.set(1);
    ASSERT_TRUE(registry_.saveProfile(os::String(u"Car")));
    s().CurrentProfile.set(os::String(u"Walk"));
    s().RoutingVehicle.set(3);
    ASSERT_TRUE(registry_.saveProfile(os::String(u"Walk")));
    s().CurrentProfile.set(os::String(u"Car"));
    s().RoutingVehicle.set(1);
    // A change not yet in the current profile's copy survives renaming another.
    s().MapZoom.set(11);

    // Walk is not the current profile, so silentStep does the work. It saves Car with zoom 11,
    // renames, loads and saves Hike, then loads Car back; without that first save the zoom would
    // be lost on the way.
    RenameProfileCommand other(s(), os::String(u"Walk"), os::String(u"Hike"));
    EXPECT_TRUE(runRenameProfile(s(), other));
    EXPECT_FALSE(profileFile("Walk"));
    EXPECT_TRUE(profileFile("Hike"));
    EXPECT_EQ(s().CurrentProfile.get(), os::String(u"Car"));
    EXPECT_EQ(s().RoutingVehicle.get(), 1u);
    EXPECT_EQ(s().MapZoom.get(), 11u);

    // Car is the current profile, so this rename goes through loudStep, which moves the copy and
    // updates CurrentProfile without loading anything.
    RenameProfileCommand current(s(), os::String(u"Car"), os::String(u"Van"));
    EXPECT_TRUE(runRenameProfile(s(), current));
    EXPECT_EQ(s().CurrentProfile.get(), os::String(u"Van"));
    EXPECT_FALSE(profileFile("Car"));
    EXPECT_TRUE(profileFile("Van"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"Hike", "Van"}));

    // The renamed copy records its new name and keeps its values.
    ASSERT_TRUE(registry_.loadProfile(os::String(u"Hike")));
    // Loaded through the registry directly, not by a LoadProfileStep, which would set
    // CurrentProfile itself. The name seen here is therefore the one recorded in the copy.
    EXPECT_EQ(s().CurrentProfile.get(), os::String(u"Hike"));
    EXPECT_EQ(s().RoutingVehicle.get(), 3u);

    // Failures report false and change nothing.
    for (const char16_t* to : {u"..\\..\\escape", u"a/b", u""}) {
        SCOPED_TRACE(os::testing::toUtf8(os::String(to)));
        // Hike was loaded just above and is now current, so renaming Van takes the silent path.
        RenameProfileCommand bad(s(), os::String(u"Van"), os::String(to));
        EXPECT_FALSE(runRenameProfile(s(), bad));
        EXPECT_TRUE(profileFile("Van"));
    }
    RenameProfileCommand missing(s(), os::String(u"Nope"), os::String(u"Other"));
    EXPECT_FALSE(runRenameProfile(s(), missing));
    EXPECT_FALSE(root_.existsOnHost("escape.008.opt"));
    EXPECT_FALSE(root_.existsOnHost("Settings/Other.008.opt"));
}

TEST_F(ProfilesTest, RenamingOverAnotherProfileReplacesItOnlyWhenTheMoveSucceeds) {
    for (const char16_t* name : {u"Walk", u"Bike"}) {
        s().CurrentProfile.set(os::String(name));
        // Three different markers, Walk 3, Bike 2 and Car 1, let the end of the test tell whose
        // values ended up under the name Bike.
        s().RoutingVehicle.set(name[0] == u'W' ? 3 : 2);
        ASSERT_TRUE(registry_.saveProfile(os::String(name)));
    }
    s().CurrentProfile.set(os::String(u"Car"));
    s().RoutingVehicle.set(1);
    ASSERT_TRUE(registry_.saveProfile(os::String(u"Car")));

    // The settings in use cannot be saved first: nothing moves, nothing goes.
    root_.makeFolder("Settings/Car.008.opt.tmp");
    // The inner folder keeps the blocking folder from being empty, so a plain delete cannot clear
    // it out of the way. The save of Car then fails, and silentStep returns before it reaches
    // makeRoom or the move.
    root_.makeFolder("Settings/Car.008.opt.tmp/blocked");
    RenameProfileCommand blocked(s(), os::String(u"Walk"), os::String(u"Bike"), true);
    EXPECT_FALSE(runRenameProfile(s(), blocked));
    EXPECT_TRUE(profileFile("Walk"));
    EXPECT_TRUE(profileFile("Bike"));
    // Must go before the next case, which would otherwise fail already at saving Car and never
    // reach the check it is meant for.
    std::filesystem::remove_all(root_.hostOf("Settings/Car.008.opt.tmp"));

    // No profile to move: the one in the way stays.
    RenameProfileCommand missing(s(), os::String(u"Nope"), os::String(u"Bike"), true);
    // makeRoom does not find "Nope" among the stored names, so renameProfile is not called at all.
    EXPECT_FALSE(runRenameProfile(s(), missing));
    EXPECT_TRUE(profileFile("Bike"));

    // The move itself fails (a folder holds the place of the moved file):
    // the profile in the way, here in an older version's file, stays.
    root_.writeFile("Settings/Bike.007.opt", root_.readFile("Settings/Bike.008.opt"));
    // The file's content was copied to the 007 name first; now its own name is freed for the
    // folder that blocks the move.
    std::filesystem::remove(root_.hostOf("Settings/Bike.008.opt"));
    root_.makeFolder("Settings/Bike.008.opt");
    root_.makeFolder("Settings/Bike.008.opt/blocked");
    RenameProfileCommand failing(s(), os::String(u"Walk"), os::String(u"Bike"), true);
    EXPECT_FALSE(runRenameProfile(s(), failing));
    EXPECT_TRUE(root_.existsOnHost("Settings/Bike.007.opt"));
    EXPECT_TRUE(profileFile("Walk"));
    std::filesystem::remove_all(root_.hostOf("Settings/Bike.008.opt"));

    RenameProfileCommand replace(s(), os::String(u"Walk"), os::String(u"Bike"), true);
    // The same rename as the failed one, now with nothing in the way. Its success shows that the
    // failure left Walk in a state that can still be moved.
    EXPECT_TRUE(runRenameProfile(s(), replace));
    EXPECT_FALSE(root_.existsOnHost("Settings/Bike.007.opt")) << "no older copy left behind";
    EXPECT_FALSE(profileFile("Walk"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"Bike", "Car"}));
    ASSERT_TRUE(registry_.loadProfile(os::String(u"Bike")));
    EXPECT_EQ(s().RoutingVehicle.get(), 3u) << "Walk's values under the new name";
}

TEST_F(ProfilesTest, RenamingWhoseReloadFailsLeavesTheValuesUnderTheirOwnName) {
    s().CurrentProfile.set(os::String(u"Walk"));
    s().RoutingVehicle.set(3);
    ASSERT_TRUE(registry_.saveProfile(os::String(u"Walk")));
    s().CurrentProfile.set(os::String(u"Car"));
    s().RoutingVehicle.set(1);
    ASSERT_TRUE(registry_.saveProfile(os::String(u"Car")));
    // A newer copy of "Car" that cannot be read: loading "Car" back fails
    // after "Hike" was loaded to record its name.
    std::filesystem::create_symlink(root_.hostOf("Settings/gone"), root_.hostOf("Settings/Car.009.opt"));

    // Saving Car, moving Walk and loading Hike all succeed; only the last load of Car fails. The
    // command then reports false although the file was moved, and CurrentProfile stays at Hike,
    // matching the values in use.
    RenameProfileCommand command(s(), os::String(u"Walk"), os::String(u"Hike"));
    EXPECT_FALSE(runRenameProfile(s(), command));
    EXPECT_EQ(s().CurrentProfile.get(), os::String(u"Hike"));
    EXPECT_EQ(s().RoutingVehicle.get(), 3u);

    // Saving now does not put Hike's values into Car's copy.
    saveCurrentProfile(s());
    // With the unreadable copy gone, the load reads the 008 file again. The 1 found there shows
    // that the save above went to Hike and left Car's copy alone.
    std::filesystem::remove(root_.hostOf("Settings/Car.009.opt"));
    ASSERT_TRUE(registry_.loadProfile(os::String(u"Car")));
    EXPECT_EQ(s().RoutingVehicle.get(), 1u);
}

TEST_F(ProfilesTest, ProfilesCarryNoSessionOrLoginToken) {
    s().TCPSessionID.set(4711);
    s().FriendsToken.set(os::String(u"token-secret"));
    s().RoutingVehicle.set(4);
    ASSERT_TRUE(registry_.saveProfile(os::String(u"Walk")));
    const std::string copy = root_.readFile("Settings/Walk.008.opt");
    // Checked first so that the searches below mean something: the copy is readable text that does
    // hold settings. They look for the values as well as a key, which would also find a value
    // written under another name.
    EXPECT_NE(copy.find("RoutingVehicle"), std::string::npos) << copy;
    EXPECT_EQ(copy.find("TCPSessionID"), std::string::npos) << copy;
    EXPECT_EQ(copy.find("4711"), std::string::npos) << copy;
    EXPECT_EQ(copy.find("token-secret"), std::string::npos) << copy;
    // Loading a profile keeps the session.
    s().TCPSessionID.set(4712);
    ASSERT_TRUE(registry_.loadProfile(os::String(u"Walk")));
    // The load went straight through the registry, with no KeepSettingStep to put the number back,
    // so the 4712 set after the save survives because the copy does not carry it.
    EXPECT_EQ(s().TCPSessionID.get(), 4712u);
}

TEST_F(ProfilesTest, ResetReturnsToDefaultsButKeepsTheProfileAndTheMapPosition) {
    s().CurrentProfile.set(os::String(u"Car"));
    s().RoutingVehicle.set(4);
    s().MapXc.set(77);
    s().SystemLanguage.set(1031);
    ResetTransaction(s(), host_).run();

    EXPECT_EQ(s().RoutingVehicle.get(), s().RoutingVehicle.defaultValue());
    // Survives through its KeepSettingStep, which sets it again in the after phase, once
    // everything has been reset.
    EXPECT_EQ(s().MapXc.get(), 77);
    // The reset does not leave the languages at their defaults: ResetSettingsStep sets both to the
    // system's language after resetAll.
    EXPECT_EQ(s().SystemLanguage.get(), os::Locale::systemLangId());
    EXPECT_EQ(s().MapLanguage.get(), os::Locale::systemLangId());
    EXPECT_EQ(s().CurrentProfile.get(), os::String(u"Car"));
    // The profile holds the reset settings.
    s().RoutingVehicle.set(2);
    // The before phase had saved Car with 4, and 2 was set only in memory. Getting the default
    // back shows that the reset saved the profile again with the new values.
    ASSERT_TRUE(registry_.loadProfile(os::String(u"Car")));
    EXPECT_EQ(s().RoutingVehicle.get(), s().RoutingVehicle.defaultValue());
}

// Two checks share the work. Names with a listed character, such as "v1.2" with its dot, are
// refused by the character loop; the empty name, the leading blank, the tab and the over-long name
// pass that loop and are left to SettingsFile::isValidProfileName.
TEST(ProfileNames, OnlyNamesThatStayPlainFileNamesAreAccepted) {
    const struct {
        const char16_t* name;
        bool accepted;
    } cases[] = {
        {u"By car", true},     {u"Walk 2", true},
        {u"Fahrrad ü", true},  {u"", false},
        {u"a\\b", false},      {u"a/b", false},
        {u"why?", false},      {u"c:", false},
        {u"*", false},         {u"say \"hi\"", false},
        {u"a>b", false},       {u"a<b", false},
        {u"a|b", false},       {u"v1.2", false},
        {u"..", false},        {u" lead", false},
        {u"tab\there", false}, {u"x0123456789012345678901234567890123456789012345678901234567890123", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isAcceptableProfileName(os::String(c.name)), c.accepted)
            << os::testing::toUtf8(os::String(c.name));
    }
    // The ten characters are written out again instead of looping over kForbiddenNameCharacters,
    // so dropping one from that array makes the test fail.
    for (char16_t c : std::u16string(u"\\/?:*\"><|.")) EXPECT_TRUE(isForbiddenNameCharacter(c)) << char(c);
    for (char16_t c : std::u16string(u"aZ0 -_()")) EXPECT_FALSE(isForbiddenNameCharacter(c)) << char(c);
}

}  // namespace
}  // namespace app::profile
