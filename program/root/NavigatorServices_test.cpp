/*
 * Drives a real Navigator over fake windows, settings and subsystems and checks what its services
 * and root operations leave behind. The fixture ServicesTest builds the fakes first and the
 * navigator last; GivenSubsystems logs each build, step and question as text, so many tests
 * compare whole logs and with them the order of calls. NavigatorServicesAccess puts fakes into the
 * navigator's members and reads them back. Settings, locale, translator and the process end are
 * shared by the whole test process, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/events/ApplicationEvents.h"
#include "app/map/CurrentMapModule.h"
#include "app/route/RouteOptions.h"
#include "app/testing/EmptyMaps.h"
#include "app/testing/FakeVehiclePosition.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietHost.h"
#include "app/testing/QuietMapWindow.h"
#include "app/testing/QuietRouteManager.h"
#include "app/window/Window.h"
#include "base/collections/ByteBuffer.h"
#include "base/collections/List.h"
#include "base/files/Path.h"
#include "base/settingsfile/Setting.h"
#include "base/testing/MOWriter.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Locale.h"
#include "base/text/Translate.h"
#include "base/text/Translator.h"
#include "program/glue/UnitPreferences.h"
#include "program/root/Navigator.h"
#include "program/testing/ServicesAccess.h"
#include "settings/Settings.h"

namespace program {
namespace {

using Access = NavigatorServicesAccess;
using Log = std::vector<std::string>;

std::string utf8(const os::String& text) { return os::testing::toUtf8(text); }

settings::Settings& settingsObject() { return settings::Settings::instance(); }

// Holds the factories it is given, so that the plain pointers the navigator keeps stay valid and a
// second registration can find them.
class FakeGps final : public app::GpsControllerSeam {
public:
    bool isHubRunning() override { return false; }
    bool isSwitchedOff() override { return false; }
    bool isRouteDemoActive() override { return false; }
    bool hasLiveSource() override { return false; }
    void switchOffOrResume(std::int32_t) override {}
    void switchOnOrHold(std::int32_t) override {}
    bool hasSourceFactory(const app::Service* factory) override {
        // Compares addresses, so a factory counts as known when it is the very same object.
        for (const auto& held : factories)
            if (held.get() == factory) return true;
        return false;
    }
    void addSourceFactory(std::unique_ptr<app::Service> factory) override {
        factories.push_back(std::move(factory));
    }

    std::vector<std::unique_ptr<app::Service>> factories;
};

// Writes the calls it receives to the test's log. Flags appear as 0 or 1, so jams 1 1 0 means
// shown, used, and the use not marked as changed.
class FakeRoutes final : public app::testing::QuietRouteManager {
public:
    explicit FakeRoutes(Log& log) : log_(log) {}
    void setLanguage(std::uint16_t language) override {
        log_.push_back("routes language " + std::to_string(language));
    }
    void setJamsOptions(bool show, bool use, bool useChanged) override {
        log_.push_back("jams " + std::to_string(show) + " " + std::to_string(use) + " " +
                       std::to_string(useChanged));
    }
    void clearRoute() override { log_.push_back("routes clear"); }
    void clearHolderFlag() override { log_.push_back("routes clear holder flag"); }

private:
    Log& log_;
};

// A fix history whose matched position a test can switch off and on through valid. It is also a
// Service, so the navigator can own it as one.
class FakeHistory final : public app::testing::FakeVehiclePosition, public app::Service {
public:
    app::MatchedFix matchedFix(std::uint32_t fields) override {
        // Decided anew at every request, so a test may change valid between two calls without
        // building another history.
        if (valid)
            place(os::Point{7, 8});
        else
            unplace();
        return FakeVehiclePosition::matchedFix(fields);
    }
    bool valid = true;
};

// Answers a heading of 30 degrees at every request, a value that a test can tell from the 123 of
// the fix history.
class FakeLastPosition final : public app::LastPositionAccess {
public:
    bool lastHeading(float& heading) override {
        heading = 30.0f;
        return true;
    }
};

int gProcessEnds = 0;
// Stands in for the real process end: it counts and returns, so terminate comes back to the test.
// The handler is process-wide, so a test that installs it restores the previous one.
void noProcessEnd() { ++gProcessEnds; }

// Keeps the paths the module is asked to open.
class PathOpener final : public app::MapOpener {
public:
    std::unique_ptr<app::OpenedMap> open(const app::PathAndIndex& location, std::uint16_t,
                                         std::uint16_t) override {
        paths.push_back(os::testing::toUtf8(location.path));
        // An empty map is a success for the caller, so the command under test runs through without
        // a real map file being read.
        return std::make_unique<app::testing::EmptyMap>();
    }
    std::vector<std::string> paths;
};

// Settings the tests change, back to their defaults.
void resetSettings() {
    // The settings object outlives every fixture, so a value left by one test would reach the
    // next. A test that changes a setting not listed here, such as Skin, resets it itself.
    auto& s = settingsObject();
    for (os::Setting* setting : std::initializer_list<os::Setting*>{
             &s.SystemLanguage, &s.InetPermission, &s.EnableOrvalisJams, &s.ShowJams, &s.UseJams,
             &s.EnableOrvalisFriends, &s.FriendsServiceEnabled, &s.EnableOrvalisCloud, &s.CloudServiceEnabled,
             &s.MapXc, &s.MapYc, &s.OrvalisMessageEnabled, &s.UpdateSpeedcams, &s.MapLanguage})
        setting->reset();
}

// Gives each test a started navigator over fakes, with the listed settings at their defaults
// before and after it.
class ServicesTest : public ::testing::Test {
protected:
    ServicesTest() {
        // Runs before the navigator is built, so that its constructor already meets the defaults.
        resetSettings();
        navigator.emplace(subsystems);
        navigator->host().start();
    }
    ~ServicesTest() override {
        // The navigator goes before the settings are reset, so that it does not live to see those
        // changes.
        navigator.reset();
        resetSettings();
    }

    // Runs what has been posted to the host and answers a count, which the reaction test compares
    // with the number of commands it expects.
    std::int32_t pump() { return app::testing::pumpAll(navigator->host().pump()); }

    // The order of the members matters: the display is built on the window, the platform on the
    // display and the navigator on the subsystems, and destruction runs the other way round.
    os::testing::TempDeviceRoot root;
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    testing::GivenSubsystems subsystems;
    // Optional, so that it can be built in the constructor's body after the settings have been
    // reset, and destroyed early.
    std::optional<Navigator> navigator;
};

// Makes a record of exactly byteCount bytes: longer text is cut and shorter text is filled up with
// zero bytes. A literal passed here ends at its first zero unit, so the zeros after it come from
// the filling: \Maps with a count of 11 gives ten bytes of text and one zero byte.
os::ByteBuffer bytesOf(const std::u16string& units, std::size_t byteCount) {
    std::string raw(byteCount, '\0');
    std::memcpy(raw.data(), units.data(), std::min(byteCount, units.size() * 2));
    return os::ByteBuffer(static_cast<std::uint32_t>(raw.size()), raw.data());
}

// A second start's records are checked before anything is opened: only a
// whole, terminated path and a language id of exactly two bytes pass.
TEST(InstanceRecords, OnlyWellFormedPathsAndLanguageIdsArePassedOn) {
    // The path has 12 units, so the whole record is 26 bytes with its terminator; the odd case
    // drops the last byte and the unterminated case ends after 24.
    const std::u16string path = u"\\Maps\\Europe";
    const std::u16string terminated = path + u'\0';
    // Exactly the limit of readHandedPath. With its terminator it is 8194 bytes and passes; one
    // more character gives 4097 units and is refused.
    const std::u16string longest(4096, u'a');
    struct Case {
        const char* name;
        os::ByteBuffer data;
        bool accepted;
        std::string text;
    };
    // Among the refused records, the one with a zero inside has 14 bytes, so its terminator is
    // expected at index 6, but the first zero is already at index 3.
    const Case paths[] = {
        {"terminated path", bytesOf(terminated, terminated.size() * 2), true, "\\Maps\\Europe"},
        {"longest path", bytesOf(longest + u'\0', (longest.size() + 1) * 2), true, std::string(4096, 'a')},
        {"empty", os::ByteBuffer(), false, ""},
        {"terminator only", bytesOf(u"\0", 2), false, ""},
        {"odd length", bytesOf(terminated, terminated.size() * 2 - 1), false, ""},
        {"unterminated", bytesOf(path, path.size() * 2), false, ""},
        {"zero inside", bytesOf(u"\\Ma\0ps\0", 14), false, ""},
        {"oversize", bytesOf(longest + u"b" + u'\0', (longest.size() + 2) * 2), false, ""},
    };
    for (const Case& c : paths) {
        SCOPED_TRACE(c.name);
        // A start value that no record contains, so the check below also shows that a refused
        // record leaves the caller's string as it was.
        os::String read(u"untouched");
        EXPECT_EQ(Navigator::readHandedPath(c.data, read), c.accepted);
        EXPECT_EQ(utf8(read), c.accepted ? c.text : "untouched");
    }

    // Three bytes, so that the oversize case reads no further than the array. The first two give
    // 0x0407 on a little-endian machine.
    const std::uint8_t german[] = {0x07, 0x04, 0x00};
    struct LanguageCase {
        const char* name;
        std::uint32_t size;
        bool accepted;
    };
    for (const LanguageCase& c : {LanguageCase{"two bytes", 2, true}, LanguageCase{"short", 1, false},
                                  LanguageCase{"oversize", 3, false}, LanguageCase{"none", 0, false}}) {
        SCOPED_TRACE(c.name);
        std::uint16_t language = 0;
        EXPECT_EQ(Navigator::readHandedLanguage(os::ByteBuffer(c.size, german), language), c.accepted);
        // A refused record must leave the 0 from above, even the one whose first two bytes would
        // make a good id.
        EXPECT_EQ(language, c.accepted ? 0x0407 : 0);
    }
}

// 65 brings the window forward; 66 starts the exit sequence only while the
// window is in front, else it too brings the window forward; records of
// other commands or of the wrong shape change nothing.
TEST_F(ServicesTest, SecondStartsShowTheWindowOrLeaveItToTheExitSequence) {
    struct Case {
        const char* name;
        std::uint32_t command;
        bool foreground;
        os::ByteBuffer data;
        std::int32_t shows;
    };
    // The commands are written as plain numbers, so a change to the numbers two copies of the
    // program exchange fails here. The malformed map paths are ten bytes without a terminator and
    // eleven bytes, which is no whole number of units.
    const Case cases[] = {
        {"show", 65, true, os::ByteBuffer(), 1},
        {"hide in front: exit sequence", 66, true, os::ByteBuffer(), 0},
        {"hide behind others: show", 66, false, os::ByteBuffer(), 1},
        {"unknown command", 67, false, os::ByteBuffer(), 0},
        {"unterminated map path", 54, false, bytesOf(u"\\Maps", 10), 0},
        {"odd map path", 54, false, bytesOf(u"\\Maps\0", 11), 0},
        {"language too long", 55, false, bytesOf(u"ab", 4), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted anew in each case, so shows is the number of times this one record brought the
        // window forward.
        nativeWindow.shows = 0;
        nativeWindow.foreground = c.foreground;
        // Read again after the message, to prove that a language record of four bytes does not
        // reach the setting.
        const std::uint32_t languageBefore = settingsObject().SystemLanguage.get();
        // Messages come from other starts, so a bad one must not come back as an exception either.
        EXPECT_NO_THROW(navigator->onInstanceMessage(c.command, c.data));
        EXPECT_EQ(nativeWindow.shows, c.shows);
        EXPECT_EQ(settingsObject().SystemLanguage.get(), languageBefore);
    }
}

// The catalogue follows SystemLanguage, else the system's language, and
// falls back to English when the language has none; the answer tells
// whether the language came from the settings.
struct QuittingCounter final : os::EventObserver {
    void onEvent(os::EventBase&) override { ++count; }
    int count = 0;
};

// 66 with the window in front runs a step of the exit sequence: the
// program is told it quits and the dialog on top closes with every window
// beneath; behind others it only shows the window.
TEST_F(ServicesTest, HideInFrontTakesTheExitSequenceAStep) {
    QuittingCounter quitting;
    navigator->events().subscribe(app::ApplicationQuittingEvent::staticClassId(), &quitting);
    Log windowLog;
    // A recording window on the stack makes the step visible: it keeps whether it was closed and
    // with which result.
    app::testing::RecordingWindow dialog("dialog", windowLog);
    navigator->windowStack().push(&dialog);

    // The same record is first sent with the window behind others, where nobody may be told of
    // quitting and the dialog must stay open.
    nativeWindow.foreground = false;
    navigator->onInstanceMessage(66, os::ByteBuffer());
    EXPECT_EQ(quitting.count, 0);
    EXPECT_FALSE(dialog.closed);

    nativeWindow.foreground = true;
    nativeWindow.shows = 0;
    navigator->onInstanceMessage(66, os::ByteBuffer());
    EXPECT_EQ(quitting.count, 1);
    EXPECT_TRUE(dialog.closed);
    // The dialog closes with the close-all result rather than one of its own, which is what takes
    // the windows beneath it along.
    EXPECT_EQ(dialog.result, app::Window::kCloseAll);
    EXPECT_EQ(nativeWindow.shows, 0);
    // The dialog and the counter are locals and the navigator outlives them, so both are taken out
    // of it before the test returns.
    navigator->windowStack().clear();
    navigator->events().unsubscribe(app::ApplicationQuittingEvent::staticClassId(), &quitting);
}

// A whole record 54 opens the maps at exactly the handed path; a whole
// record 55 makes its id the program's language.
TEST_F(ServicesTest, WholeRecordsOpenTheHandedPathAndTakeTheHandedLanguage) {
    PathOpener opener;
    navigator->modules().enter(std::make_unique<app::CurrentMapModule>(opener, nullptr));
    root.makeFolder("Maps");
    root.writeFile("Maps/Europe.ym7", "map");
    const std::u16string path = u"\\Maps\\Europe.ym7";
    // The byte count includes the terminator: 16 units of path and one zero unit make 34 bytes.
    navigator->onInstanceMessage(54, bytesOf(path + u'\0', (path.size() + 1) * 2));
    // The opener must see the path once and unchanged, in the form it was handed over.
    EXPECT_EQ(opener.paths, (std::vector<std::string>{"\\Maps\\Europe.ym7"}));

    const std::uint16_t german = 0x0407;
    navigator->onInstanceMessage(55, os::ByteBuffer(2, &german));
    EXPECT_EQ(settingsObject().SystemLanguage.get(), german);
}

// Turns the two flags into one text. A distance change alone reads as distance with a leading
// space, which is why the expected text below begins with one.
class UnitsMapWindow final : public app::testing::QuietMapWindow {
public:
    void unitsChanged(bool elevation, bool distance) override {
        told.push_back(std::string(elevation ? "elevation" : "") + (distance ? " distance" : ""));
    }
    Log told;
};

// The unit preferences start with both settings, read both again on a
// change of either and tell the map window which one changed; other
// settings are not theirs.
TEST_F(ServicesTest, UnitPreferencesFollowBothUnitSettings) {
    auto& s = settingsObject();
    // The two settings get different values, so that a mix-up of elevation and distance would
    // show.
    s.OptionElevationUnit.set(1);
    s.OptionDistanceUnit.set(2);
    UnitPreferences units(*navigator);
    EXPECT_EQ(units.elevationUnit(), 1);
    EXPECT_EQ(units.distanceUnit(), 2);
    UnitsMapWindow window;
    navigator->setMapWindow(&window);

    struct Case {
        const char* name;
        std::vector<os::Setting*> changed;
        Log told;
    };
    const Case cases[] = {
        {"elevation", {&s.OptionElevationUnit}, {"elevation"}},
        {"distance", {&s.OptionDistanceUnit}, {" distance"}},
        {"both", {&s.OptionElevationUnit, &s.OptionDistanceUnit}, {"elevation distance"}},
        {"another setting", {&s.OptionAreaUnit}, {}},
    };
    // Both settings get new numbers in each case: 3 and 4 in the first, then 4 and 5, 5 and 6, and
    // finally 6 and 7. A value read in an earlier case can therefore not pass for a fresh one.
    std::int32_t value = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.told.clear();
        ++value;
        s.OptionElevationUnit.set(value);
        s.OptionDistanceUnit.set(value + 1);
        os::List<os::Setting*> changed;
        // The list names what is reported as changed, although both settings have been changed;
        // this proves that a report of one makes both be read.
        for (os::Setting* setting : c.changed) changed.pushBack(setting);
        units.settingsChanged(changed);
        EXPECT_EQ(window.told, c.told);
        // For the unrelated setting nothing is told and nothing is read: the preferences still
        // hold 5 and 6 while the settings are at 6 and 7.
        const bool read = !c.told.empty();
        EXPECT_EQ(units.elevationUnit() == value, read);
        EXPECT_EQ(units.distanceUnit() == value + 1, read);
    }
    // The window is a local, so the navigator must let go of it before it is destroyed. The two
    // unit settings are not covered by resetSettings and are put back here.
    navigator->setMapWindow(nullptr);
    s.OptionElevationUnit.reset();
    s.OptionDistanceUnit.reset();
}

// Exactly three characters, "ym" then 3 or 7, in any case.
TEST(YmFileExtension, OnlyYm3AndYm7InAnyCase) {
    struct Case {
        const char16_t* text;
        bool expected;
    };
    for (const Case& c : {Case{u"YM7", true}, Case{u"ym3", true}, Case{u"Ym7", true}, Case{u"ym2", false},
                          Case{u"ym37", false}, Case{u"ym", false}, Case{u"", false}, Case{u"xm3", false}}) {
        EXPECT_EQ(Navigator::isYmFileExtension(os::String(c.text)), c.expected)
            << os::testing::toUtf8(c.text);
    }
}

// Only a started program freezes the matched position for a frame.
TEST_F(ServicesTest, RedrawTakesThePositionSnapshotOnlyOnceStarted) {
    auto history = std::make_unique<FakeHistory>();
    // Kept before the ownership moves to the navigator, so the test can look at the recorded holds
    // afterwards.
    FakeHistory* held = history.get();
    Access::setFixHistory(*navigator, std::move(history));
    navigator->redraw(true);
    // The drawing still takes place before the start; what is missing is the call to the history.
    EXPECT_TRUE(held->holds.empty());
    Access::setStarted(*navigator, true);
    navigator->redraw(true);
    // One frame makes one pair: the hold is taken first and released last.
    EXPECT_EQ(held->holds, (std::vector<bool>{true, false}));
}

// terminate tells that the program quits and ends the process; with a code
// every window closes with it and the program shuts down first, with 0
// nothing is closed or saved.
TEST_F(ServicesTest, TerminateClosesEveryWindowWithItsCodeOnlyWhenItHasOne) {
    // The previous handler is kept and put back at the end, since later tests share it.
    const auto previous = app::ApplicationBase::setProcessEnd(&noProcessEnd);
    struct Case {
        std::int32_t code;
        bool closes;
    };
    // Code 0 must leave the windows open with result 0, while code 5 must close both and appear as
    // their result.
    for (const Case& c : {Case{0, false}, Case{5, true}}) {
        SCOPED_TRACE(c.code);
        gProcessEnds = 0;
        subsystems.log.clear();
        Log windowLog;
        app::testing::RecordingWindow map("map", windowLog), dialog("dialog", windowLog);
        navigator->windowStack().push(&map);
        navigator->windowStack().push(&dialog);
        navigator->terminate(c.code);
        EXPECT_EQ(gProcessEnds, 1);
        for (app::Window* window : {static_cast<app::Window*>(&map), static_cast<app::Window*>(&dialog)}) {
            EXPECT_EQ(window->closed, c.closes);
            EXPECT_EQ(window->result, c.closes ? c.code : 0);
        }
        EXPECT_EQ(navigator->windowStack().isEmpty(), c.closes);
        // The step RemovePoiCategoryLists serves as the mark of a shut-down; its presence in the
        // log tells that shutdown ran.
        const bool shutDown = std::find(subsystems.log.begin(), subsystems.log.end(),
                                        "run RemovePoiCategoryLists") != subsystems.log.end();
        EXPECT_EQ(shutDown, c.closes);
        // After code 0 the stack still points at the two windows of this round, which are
        // destroyed at its end, so it is emptied first.
        navigator->windowStack().clear();
        // A shut-down destroyed the process settings registry: the next case
        // and the tests after this one need settings that still work.
        if (c.closes) app::testing::freshSettings();
    }
    app::ApplicationBase::setProcessEnd(previous);
}

TEST_F(ServicesTest, TranslationsFollowTheSettingThenTheSystemThenEnglish) {
    const std::uint16_t german = 1031;
    // The file name comes from the locale's own code, so the test writes the catalogue under the
    // name the translator looks for.
    const std::string germanCatalogue = utf8(os::Locale(german).languageCode()) + ".mo";
    root.makeFolder("Program");
    os::Path::setApplicationFolder(os::Path(u"\\Program"));
    const char* previousLcAll = std::getenv("LC_ALL");
    // Copied at once, because the pointer from getenv may no longer be good after setenv.
    const std::string savedLcAll = previousLcAll != nullptr ? previousLcAll : "";
    // LC_ALL outranks the other locale variables, so the system's language is German whatever
    // machine the test runs on.
    setenv("LC_ALL", "de_DE.UTF-8", 1);

    struct Case {
        const char* name;
        std::uint32_t setting;
        bool force;
        bool catalogue;
        std::uint16_t language;
        bool fromSettings;
        const char* profileName;
    };
    // The missing catalogue changes the language to 1033 but not the answer about where the
    // language came from. In the last case the setting holds 1036 and force is on, so the setting
    // is passed over for the system's German.
    const Case cases[] = {
        {"setting with catalogue", german, false, true, german, true, "Mit dem Auto"},
        {"setting without catalogue", german, false, false, 1033, true, "By car"},
        {"unset: the system's", 0xFFFF, false, true, german, false, "Mit dem Auto"},
        {"unset, system without catalogue", 0xFFFF, false, false, 1033, false, "By car"},
        {"forced: the system's", 1036, true, true, german, false, "Mit dem Auto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.catalogue) {
            // A catalogue with a header and one message is enough; the header names the character
            // set of the translated text.
            os::testing::MOWriter writer({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                          {"By car", "Mit dem Auto"}},
                                         {});
            root.writeFile("Program/" + germanCatalogue, writer.bytes());
        } else {
            // The result is not looked at, since the file may already be gone from an earlier
            // case.
            std::remove(root.hostOf("Program/" + germanCatalogue).c_str());
        }
        // Texts loaded in the case before would otherwise still be there and hide a failed load.
        os::Translator::instance().unload();
        settingsObject().SystemLanguage.set(c.setting);
        EXPECT_EQ(navigator->loadTranslations(c.force), c.fromSettings);
        EXPECT_EQ(Access::languageNotChosen(*navigator), !c.fromSettings);
        EXPECT_EQ(os::Locale::instance().langId(), c.language);
        os::String name;
        // The default profile name is used as a probe: it reads Mit dem Auto when the German
        // catalogue is in use and By car when no translation is.
        Navigator::defaultProfileName(name);
        EXPECT_EQ(utf8(name), c.profileName);
    }

    // Translator, locale, application folder and environment belong to the whole process, so all
    // four are put back for the tests that follow.
    os::Translator::instance().unload();
    os::Locale::instance().setLanguage(1033);
    os::Path::setApplicationFolder(os::Path());
    if (previousLcAll != nullptr)
        setenv("LC_ALL", savedLcAll.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

// Start-up registers the factories once; a second registration finds them
// in the controller's list and adds nothing.
TEST_F(ServicesTest, GpsSourceFactoriesAreRegisteredOnce) {
    navigator->registerGpsSourceFactories();
    EXPECT_TRUE(subsystems.log.empty()) << "nothing is built without a GPS controller";

    auto gps = std::make_unique<FakeGps>();
    // Kept before the fake moves into the navigator, to count the factories it receives.
    FakeGps* controller = gps.get();
    Access::setGpsController(*navigator, std::move(gps));
    navigator->registerGpsSourceFactories();
    navigator->registerGpsSourceFactories();
    // Two after two registrations: the second run adds neither factory again.
    EXPECT_EQ(controller->factories.size(), 2u);
    // The log is compared as a whole, so it also proves that the second run did not build a
    // factory only to throw it away.
    EXPECT_EQ(subsystems.log, (Log{"build SerialGpsSourceFactory", "build DemoTrackSourceFactory"}));
}

// Each offer asks once, only while its feature has never been offered and
// is not on already; only a yes counts.
TEST_F(ServicesTest, FirstUseOffersAskOnlyTheFirstTime) {
    struct Case {
        const char* name;
        bool offered;
        bool enabled;
        std::int32_t answer;
        bool asked;
        bool result;
    };
    // The last two cases would be accepted if they were asked, so a false result there comes from
    // the missing question and not from the answer.
    const Case cases[] = {
        {"first time, yes", false, false, 1, true, true},
        {"first time, no", false, false, 0, true, false},
        {"first time, already on", false, true, 1, false, false},
        {"offered before", true, false, 1, false, false},
    };
    auto& s = settingsObject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Friends and cloud get the same start values, so one table covers both and the log shows
        // two questions or none.
        s.EnableOrvalisFriends.set(c.offered);
        s.FriendsServiceEnabled.set(c.enabled);
        s.EnableOrvalisCloud.set(c.offered);
        s.CloudServiceEnabled.set(c.enabled);
        subsystems.answers[Dialog::FriendsOffer] = c.answer;
        subsystems.answers[Dialog::CloudOffer] = c.answer;
        subsystems.log.clear();
        EXPECT_EQ(navigator->offerFriends(), c.result);
        EXPECT_EQ(navigator->offerCloud(), c.result);
        // Marked as offered in every case, also after a no and when the service was already on.
        EXPECT_TRUE(s.EnableOrvalisFriends.get());
        EXPECT_TRUE(s.EnableOrvalisCloud.get());
        EXPECT_EQ(subsystems.log, (c.asked ? Log{"ask FriendsOffer", "ask CloudOffer"} : Log{}));
    }

    Log routes;
    Access::setRouteManager(*navigator, std::make_unique<FakeRoutes>(routes));
    subsystems.answers[Dialog::JamsOffer] = 1;
    navigator->offerJams();
    navigator->offerJams();
    // Two calls with a ready yes lead to one change of the route manager: the first call marked
    // the offer as made. The final 0 is the useChanged flag.
    EXPECT_EQ(routes, (Log{"jams 1 1 0"}));
}

// The online start takes the accepted offers into the settings, starts
// what exists, builds the setting reactions once and plays the start sound.
TEST_F(ServicesTest, TheOnlineStartTakesTheOffersAndBuildsTheReactionsOnce) {
    // One yes and one no, so that the two settings checked below must end up different and cannot
    // both follow one answer.
    subsystems.answers[Dialog::FriendsOffer] = 1;
    subsystems.answers[Dialog::CloudOffer] = 0;
    navigator->startOnlineServices();
    auto& s = settingsObject();
    EXPECT_TRUE(s.FriendsServiceEnabled.get());
    EXPECT_FALSE(s.CloudServiceEnabled.get());
    // The order is part of the check: all three questions come before the track writer starts, and
    // the launch sound is last.
    EXPECT_EQ(subsystems.log, (Log{"ask JamsOffer", "ask FriendsOffer", "ask CloudOffer",
                                   "run StartTrackWriter", "run PlayLaunchSound"}));
    // Nine reactions are owned after the start. Asking for them again below must leave nine, or a
    // changed setting would be answered twice.
    EXPECT_EQ(Access::ownedObjects(*navigator).size(), 9u);
    navigator->createSettingListeners();
    EXPECT_EQ(Access::ownedObjects(*navigator).size(), 9u);
}

// Each reaction, told of a change of its settings, does its own work.
TEST_F(ServicesTest, EachSettingReactionDoesItsWork) {
    Log routes;
    Access::setRouteManager(*navigator, std::make_unique<FakeRoutes>(routes));
    navigator->createSettingListeners();
    auto& listeners = Access::ownedObjects(*navigator);
    // Stops the test here if the count differs, because the cases below reach the reactions by
    // index, up to 8.
    ASSERT_EQ(listeners.size(), 9u);
    auto& s = settingsObject();
    // The language case expects this number at the route manager: a change of SystemLanguage is
    // reported there, but what is passed on is the map language.
    s.MapLanguage.set(1049);
    s.UpdateSpeedcams.set(true);

    struct Case {
        const char* name;
        std::size_t listener;
        os::Setting* changed;
        Log steps;
        Log routeCalls;
        std::int32_t posted = 0;
    };
    // The index is the place in the order in which createSettingListeners builds the reactions, so
    // a reaction inserted in the middle shifts those after it. Reactions 4 and 7 appear twice
    // because each tells two settings apart: a change of UseJams sets the last flag, and a change
    // of RoutingVehicle runs another step than a warning type.
    const Case cases[] = {
        {"coordinate formats", 1, &s.OptionAreaUnit, {"run ApplyUnitFormats"}, {}},
        {"message receiver off", 2, &s.OrvalisMessageEnabled, {"run StopMessageReceiver"}, {}},
        {"power", 3, &s.KeepPowerOn, {"run ApplyPowerSettings"}, {}},
        {"jams shown", 4, &s.ShowJams, {}, {"jams 0 0 0"}, 1},
        {"jams used", 4, &s.UseJams, {}, {"jams 0 0 1"}},
        {"language", 5, &s.SystemLanguage, {}, {"routes language 1049"}},
        {"speed camera update", 6, &s.UpdateSpeedcams, {"run StartSpeedcamUpdate"}, {}},
        {"a warning type", 7, &s.SpeedCamEnabled_wtRedLight, {"run ApplyWarningTypes"}, {}},
        {"the vehicle", 7, &s.RoutingVehicle, {"run ReevaluateSpeedcamsForVehicle"}, {}},
        {"hotel service without a map", 8, &s.EnableHotelBookingService, {}, {}},
    };
    s.OrvalisMessageEnabled.set(false);
    // Clears what the preparation has posted, so that the counts in the loop belong to the cases
    // alone.
    pump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        subsystems.log.clear();
        routes.clear();
        os::List<os::Setting*> changed;
        changed.pushBack(c.changed);
        // The cast is to a reference, so an object of the wrong kind throws and fails the test
        // instead of being skipped.
        dynamic_cast<os::SettingListener&>(*listeners[c.listener]).settingsChanged(changed);
        EXPECT_EQ(subsystems.log, c.steps);
        EXPECT_EQ(routes, c.routeCalls);
        // Showing jams also posts one command for the map; the other cases must post none.
        EXPECT_EQ(pump(), c.posted) << "the map's jams command";
    }

    // The receiver is only ever stopped from here.
    s.OrvalisMessageEnabled.set(true);
    subsystems.log.clear();
    os::List<os::Setting*> changed;
    changed.pushBack(&s.OrvalisMessageEnabled);
    // With the setting on, the same reaction must do nothing, so the stop in the table above comes
    // from the value and not from the mere report.
    dynamic_cast<os::SettingListener&>(*listeners[2]).settingsChanged(changed);
    EXPECT_TRUE(subsystems.log.empty());

    // With a map open the hotel types are taken again.
    app::testing::EmptyMapOpener opener;
    auto* maps = static_cast<app::CurrentMapModule*>(
        navigator->modules().enter(std::make_unique<app::CurrentMapModule>(opener, nullptr)));
    // The map has to be open before the reaction is told, since the table above has shown that
    // without a map it does nothing.
    ASSERT_TRUE(maps->open(os::String(u"\\m.ym7"), 0xFFFF, 1049));
    subsystems.log.clear();
    changed.clear();
    changed.pushBack(&s.EnableHotelBookingService);
    dynamic_cast<os::SettingListener&>(*listeners[8]).settingsChanged(changed);
    EXPECT_EQ(subsystems.log, (Log{"run RefreshHotelTypeFilter"}));
    s.OrvalisMessageEnabled.reset();
    s.SpeedCamEnabled_wtRedLight.reset();
}

// An embedding host is told the interface language when the reactions are
// built and after each language change.
TEST_F(ServicesTest, AnInstalledHostFollowsTheInterfaceLanguage) {
    struct LanguageHost final : app::testing::QuietHost {
        void languageChanged(std::uint16_t language) override { languages.push_back(language); }
        std::vector<std::uint16_t> languages;
    } host;
    auto& s = settingsObject();
    // Set before the reactions are built, so the first language the host hears is 1031 and not a
    // default.
    s.SystemLanguage.set(1031);
    app::HostIntegration::install(&host);
    navigator->createSettingListeners();
    EXPECT_EQ(host.languages, (std::vector<std::uint16_t>{1031}));
    s.SystemLanguage.set(1049);
    os::List<os::Setting*> changed;
    changed.pushBack(&s.SystemLanguage);
    // The reaction is called directly, without waiting for the settings to report the change
    // themselves.
    dynamic_cast<os::SettingListener&>(*Access::ownedObjects(*navigator)[5]).settingsChanged(changed);
    // The host is a local of this test, so it is uninstalled before it goes; what is still posted
    // then runs without it.
    app::HostIntegration::install(nullptr);
    EXPECT_EQ(host.languages, (std::vector<std::uint16_t>{1031, 1049}));
    pump();
    s.SystemLanguage.reset();
}

// The "here" point: the matched position when asked for and valid, else
// the map's centre (stored doubled while no map window is there).
TEST_F(ServicesTest, HereIsTheMatchedPositionElseTheMapCentre) {
    // Stored doubled, so 200 and -100 come back as the point 100, -50. The answer 2 stands for the
    // map's centre and 1 for the matched position.
    settingsObject().MapXc.set(200);
    settingsObject().MapYc.set(-100);
    os::Point point;
    EXPECT_EQ(navigator->hereLocation(point, true), 2);
    EXPECT_EQ(point, (os::Point{100, -50}));

    auto history = std::make_unique<FakeHistory>();
    FakeHistory* fixes = history.get();
    Access::setFixHistory(*navigator, std::move(history));
    EXPECT_EQ(navigator->hereLocation(point, true), 1);
    EXPECT_EQ(point, (os::Point{7, 8}));
    // The history is valid here, but the caller did not ask for the matched position, so the
    // centre is taken.
    EXPECT_EQ(navigator->hereLocation(point, false), 2);
    // Asked for but not valid: the point must go back to the centre instead of keeping 7, 8.
    fixes->valid = false;
    EXPECT_EQ(navigator->hereLocation(point, true), 2);
    EXPECT_EQ(point, (os::Point{100, -50}));
}

// New route options take the last fix's heading from the last position
// store, and a snapshot of the settings the matched one from the fix
// history, both through the navigator's seams.
TEST_F(ServicesTest, RouteOptionsTakeTheirHeadingsThroughTheNavigatorsSeams) {
    // Without a last position store the options must say that no heading is known.
    EXPECT_FALSE(app::RouteOptions().headingKnown);
    Access::setLastPositionStore(*navigator, std::make_unique<FakeLastPosition>());
    const app::RouteOptions fresh;
    EXPECT_TRUE(fresh.headingKnown);
    EXPECT_EQ(fresh.heading, 30.0f);

    auto history = std::make_unique<FakeHistory>();
    // The flag tells that the fix carries a route heading; the number alone would not be enough.
    history->fix.flags = app::MatchedFix::kRouteHeading;
    history->fix.routeHeading = 123.0f;
    Access::setFixHistory(*navigator, std::move(history));
    const app::RouteOptions snapshot = app::RouteOptions::fromSettings();
    EXPECT_TRUE(snapshot.headingKnown);
    // Both sources are present now, 30 in the store and 123 in the history, and the snapshot must
    // take the matched one.
    EXPECT_EQ(snapshot.heading, 123.0f);
}

TEST_F(ServicesTest, OutOfMemoryIsReportedInMegabytes) {
    // Two times 1048576 bytes must read as 2.000 and half of that unit as 0.500.
    navigator->reportOutOfMemory(2 * 1048576, 524288);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(os::testing::toUtf8(platform.boxes[0].first), "Orvalis Navigator");
    EXPECT_EQ(os::testing::toUtf8(platform.boxes[0].second),
              "Not enough free memory:\n 2.000 MB are requested.\n 0.500 MB are free (but may be highly "
              "fragmented).\nPress ok to close application.");
}

// A removed card is reported once, with the early text, and the program
// ends without saving; what is there, or not known, is no reason.
TEST_F(ServicesTest, AMissingInstallationIsReportedOnceAndEndsTheProgram) {
    // The flag behind the single report is process-wide, so an earlier test may have used it up.
    Navigator::rearmInstallationCheck();
    const auto previous = app::ApplicationBase::setProcessEnd(&noProcessEnd);
    auto& skin = settingsObject().Skin;
    navigator->checkInstallation();
    root.makeFolder("Card");
    root.writeFile("Card/Orvalis.ys2", "skin");
    skin.set(os::String(u"\\Card\\Orvalis.ys2"));
    // With the skin file in place nothing is shown, and the check must not use up the report that
    // the removal below needs.
    navigator->checkInstallation();
    EXPECT_TRUE(platform.boxes.empty());

    std::remove(root.hostOf("Card/Orvalis.ys2").c_str());
    navigator->checkInstallation();
    // The file is still missing at this second check, but the box must not appear again.
    navigator->checkInstallation();
    // Put back before the first assertion that can leave the test, so that a failure does not
    // carry the fake end into other tests.
    app::ApplicationBase::setProcessEnd(previous);
    skin.reset();
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(os::testing::toUtf8(platform.boxes[0].first), "Orvalis Navigator");
    EXPECT_EQ(os::testing::toUtf8(platform.boxes[0].second), "Card removed!");
}

// Once start-up has translated the installation message the box shows it
// in place of the early text.
TEST_F(ServicesTest, TheInstallationMessageIsTheOneStartUpTranslated) {
    const auto previous = app::ApplicationBase::setProcessEnd(&noProcessEnd);
    auto& skin = settingsObject().Skin;
    // This file is never created, so every check in this test finds it missing.
    skin.set(os::String(u"\\Card\\Gone.ys2"));
    struct Case {
        const char* name;
        const char16_t* translated;
        const char* box;
    };
    for (const Case& c :
         {Case{"before start-up", u"", "Card removed!"},
          Case{"after start-up", u"Karte und Programm fehlen.", "Karte und Programm fehlen."}}) {
        SCOPED_TRACE(c.name);
        // Both cases report, so the flag set by the first has to be cleared before the second.
        Navigator::rearmInstallationCheck();
        platform.boxes.clear();
        // An empty text stands for the time before start-up has translated the message, when the
        // built-in text is shown.
        Access::setMissingInstallationText(*navigator, os::String(c.translated));
        navigator->checkInstallation();
        ASSERT_EQ(platform.boxes.size(), 1u);
        EXPECT_EQ(os::testing::toUtf8(platform.boxes[0].second), c.box);
    }
    app::ApplicationBase::setProcessEnd(previous);
    skin.reset();
}

struct EventCounter final : os::EventObserver {
    void onEvent(os::EventBase&) override { ++count; }
    int count = 0;
};

// Without a splash the end of the splash mode is the moment the program is
// ready; the hard end tells its listeners before the process goes.
TEST_F(ServicesTest, ReadyWithoutASplashAndExitAreDispatched) {
    EventCounter ready, exit;
    navigator->events().subscribe(app::ApplicationReadyEvent::staticClassId(), &ready);
    navigator->events().subscribe(app::ApplicationExitEvent::staticClassId(), &exit);
    // Entering a splash mode must not announce readiness; leaving it must, exactly once.
    navigator->setSplashMode(1, 0);
    EXPECT_EQ(ready.count, 0);
    navigator->setSplashMode(0, 0);
    EXPECT_EQ(ready.count, 1);
    navigator->onExit();
    EXPECT_EQ(exit.count, 1);
    // The counters are locals and the navigator outlives them, so they are unsubscribed before the
    // test returns.
    navigator->events().unsubscribe(app::ApplicationReadyEvent::staticClassId(), &ready);
    navigator->events().unsubscribe(app::ApplicationExitEvent::staticClassId(), &exit);
}

TEST_F(ServicesTest, TheTalkConnectionIsHeldUntilDestroyed) {
    navigator->createTalkConnection();
    EXPECT_NE(Access::talkConnection(*navigator), nullptr);
    // The connection is first built and then started, each once.
    EXPECT_EQ(subsystems.log, (Log{"build TalkConnectionClient", "run StartTalkConnection"}));
    navigator->destroyTalkConnection();
    EXPECT_EQ(Access::talkConnection(*navigator), nullptr);
    // The member and the accessor are checked separately, because they answer different objects,
    // as the next test shows.
    EXPECT_EQ(navigator->talkConnection(), nullptr);
}

// The connection is built over the holder's policy and endpoint, and the
// accessor answers the connection, not the holder around it.
TEST_F(ServicesTest, TheTalkConnectionStandsOnTheHoldersPolicyAndEndpoint) {
    auto policy = std::make_unique<app::Service>();
    // Plain pointers are kept before the objects are given away, to recognise them when they come
    // back from the navigator.
    const app::Service* givenPolicy = policy.get();
    subsystems.give(ServiceId::InternetPolicy, std::move(policy));
    auto connection = std::make_unique<app::Service>();
    const app::Service* givenConnection = connection.get();
    subsystems.give(ServiceId::TalkConnectionClient, std::move(connection));

    navigator->createTalkConnection();
    EXPECT_EQ(navigator->talkConnection(), givenConnection);
    EXPECT_NE(Access::talkConnection(*navigator), givenConnection) << "the holder stays the member";
    // The ground is what the connection was built over: its policy must be the object given above,
    // not another one made on the way.
    EXPECT_EQ(subsystems.talkGround.policy, givenPolicy);
    EXPECT_NE(subsystems.talkGround.endpoint, nullptr);
}

}  // namespace
}  // namespace program
