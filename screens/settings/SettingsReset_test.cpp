// The reset of the settings: the confirmation dialog, the job's phases, and
// the command over real settings, profile, waypoint and history files with
// the GPS controller, the route, the chats and the first-start dialogs
// played by the test.
#include "screens/settings/SettingsReset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/base/ApplicationBase.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/profiles/ProfileTransaction.h"
#include "app/profiles/Profiles.h"
#include "app/testing/FreshSettings.h"
#include "base/datetime/DateTime.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Functor.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "screens/testing/PageFixture.h"
#include "search/history/HistoryItem.h"
#include "search/history/SearchHistory.h"
#include "settings/Settings.h"
#include "tracks/waypoints/Waypoint.h"
#include "tracks/waypoints/WaypointStore.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

using os::testing::toUtf8;

// --- The dialog ---------------------------------------------------------------------------------

class ResetSettingsDlgTest : public testing::PageFixture {};

// The dialog is built but not shown, so these texts and the clear box come from the constructor
// alone.
TEST_F(ResetSettingsDlgTest, ShowsTheWarningAndTheQuestionWithTheBoxClear) {
    ResetSettingsDlg dlg;
    EXPECT_EQ(toUtf8(dlg.caption()), "Reset settings");
    EXPECT_EQ(toUtf8(dlg.warningLabel()->text()), "WARNING: You will lose all your settings!");
    EXPECT_EQ(toUtf8(dlg.questionLabel()->text()), "Do you really want to continue?");
    EXPECT_EQ(toUtf8(dlg.clearBox()->caption()), "Clear personal data");
    EXPECT_FALSE(dlg.clearPersonalData());
}

TEST_F(ResetSettingsDlgTest, FocusStartsOnCancelAndGoesBetweenTheBoxAndCancel) {
    ResetSettingsDlg dlg;
    dlg.setScreenSize(800, 480);
    dlg.show();
    EXPECT_EQ(dlg.focusedWidget(), dlg.cancelButton());
    // From the start of the chain: each step moves to the next position.
    // "Ok", the bar's wide touch button, is tapped only, as on every dialog.
    ASSERT_TRUE(dlg.setFocus(dlg.clearBox()));
    // The chain has two stops, so the third entry is the box again: stepping on from Cancel wraps
    // round to the start.
    const std::vector<const ui::Widget*> expected = {dlg.clearBox(), dlg.cancelButton(), dlg.clearBox()};
    std::vector<const ui::Widget*> order;
    // The focused widget is noted before the step, so the first entry is the box that setFocus
    // chose and the place reached by the last focusNext is not checked.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        order.push_back(dlg.focusedWidget());
        dlg.focusNext();
    }
    EXPECT_EQ(order, expected);
}

// The labels hold a colour of their own, taken in the constructor and again in resume. Changing
// the skin does not reach them by itself, which is why resume has to be called before the second
// pair of checks.
TEST_F(ResetSettingsDlgTest, ComingBackToTheTopTakesTheSkinsTextColoursAgain) {
    skin_.skin().setColour(ResetSettingsDlg::kWarningColour, 0xFFAA0000u);
    skin_.skin().setColour(ResetSettingsDlg::kTextColour, 0xFF000011u);
    ResetSettingsDlg dlg;
    EXPECT_EQ(dlg.warningLabel()->colour(), 0xFFAA0000u);
    EXPECT_EQ(dlg.questionLabel()->colour(), 0xFF000011u);
    // A night skin, say, while another window was on top.
    skin_.skin().setColour(ResetSettingsDlg::kWarningColour, 0xFFFF4040u);
    skin_.skin().setColour(ResetSettingsDlg::kTextColour, 0xFFEEEEEEu);
    dlg.resume();
    EXPECT_EQ(dlg.warningLabel()->colour(), 0xFFFF4040u);
    EXPECT_EQ(dlg.questionLabel()->colour(), 0xFFEEEEEEu);
}

// What the user does once the dialog is up, run on the application thread
// inside the modal run.
class OnTheDialog final : public os::Functor {
public:
    OnTheDialog(app::ApplicationBase& application, bool tick, bool ok)
        : application_(application), tick_(tick), ok_(ok) {}
    // Both arguments are ignored. If some other window is on top the cast gives null and the
    // assertion leaves the function, so no button is clicked from here.
    void invoke(std::int32_t, std::intptr_t) override {
        auto* dlg = dynamic_cast<ResetSettingsDlg*>(application_.topWindow());
        ASSERT_NE(dlg, nullptr);
        if (tick_) dlg->clearBox()->setChecked(1);
        ui::Widget* button = ok_ ? dlg->okButton() : dlg->cancelButton();
        // The click is handed straight to the dialog's command handler, so the test depends
        // neither on the layout nor on where a tap would land.
        ui::Command click(ui::ClickableImage::kClickCommand, button);
        dlg->onWidgetCommand(button, click);
    }

private:
    app::ApplicationBase& application_;
    bool tick_;
    bool ok_;
};

// All four pairs of box and button are run, because the box's state has to come back after Cancel
// as well as after Ok.
TEST_F(ResetSettingsDlgTest, TheRunnerAnswersOkAndTheBox) {
    const struct Case {
        bool tick;
        bool ok;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ok ? "Ok" : "Cancel") + (c.tick ? " ticked" : ""));
        // Posted before the dialog exists: runResetSettingsDlg returns only when the dialog is
        // closed, so the click must already be waiting when the modal run starts.
        app_.postToHandler(new OnTheDialog(app_, c.tick, c.ok));
        // Starts as the opposite of the expected answer, so a runner that left it untouched would
        // fail. For the ticked Cancel case it starts false and must come back true.
        bool clear = !c.tick;
        EXPECT_EQ(runResetSettingsDlg(clear), c.ok);
        EXPECT_EQ(clear, c.tick);
        // The dialog must have left the window stack, or the next case's functor could find the
        // old one on top.
        EXPECT_EQ(app_.topWindow(), nullptr);
    }
}

// --- The job ------------------------------------------------------------------------------------

class RecordingStep : public app::profile::ProfileStep {
public:
    // throwsIn is the name of the phase that throws, \"before\", \"run\" or \"after\"; an empty
    // string matches none of them, so that step never throws. The log is held by reference and
    // must outlive the step, whose destructor still writes to it.
    RecordingStep(std::vector<std::string>& log, std::string name, std::string throwsIn)
        : log_(log), name_(std::move(name)), throwsIn_(std::move(throwsIn)) {}
    ~RecordingStep() override { log_.push_back("free " + name_); }
    void before() override { note("before"); }
    void run() override { note("run"); }
    void after() override { note("after"); }

private:
    // The entry is written before the throw, so a phase that fails still shows in the log and the
    // test can tell it was called.
    void note(const std::string& phase) {
        log_.push_back(phase + " " + name_);
        if (phase == throwsIn_) throw std::runtime_error("refused");
    }

    std::vector<std::string>& log_;
    std::string name_;
    std::string throwsIn_;
};

// The gps step throws in its first phase and the settings step in its second, yet both must still
// get their later phases: \"run gps\", \"after gps\" and \"after settings\" are expected in the
// log.
TEST(SettingsResetJob, RunsPhaseByPhaseAndAThrowingPhaseStopsNothingElse) {
    std::vector<std::string> log;
    {
        SettingsResetJob::Steps steps;
        steps[0] = std::make_unique<RecordingStep>(log, "gps", "before");
        steps[1] = std::make_unique<RecordingStep>(log, "route", "");
        steps[2] = std::make_unique<RecordingStep>(log, "settings", "run");
        // The move leaves the local array with null pointers, so the steps belong to the job alone
        // and each \"free\" entry appears once.
        SettingsResetJob job(std::move(steps));
        job.run();
        EXPECT_EQ(log, (std::vector<std::string>{"before gps", "before route", "before settings", "run gps",
                                                 "run route", "run settings", "after gps", "after route",
                                                 "after settings"}));
        // Emptied while the job is still alive, so that the check after the block sees nothing but
        // the destructors' entries.
        log.clear();
    }
    // The steps are freed from last to first, the reverse of the order in which their phases run.
    EXPECT_EQ(log, (std::vector<std::string>{"free settings", "free route", "free gps"}));
}

// --- The command --------------------------------------------------------------------------------

class RecordingProfileHost : public app::profile::ProfileHost {
public:
    explicit RecordingProfileHost(std::vector<std::string>& log) : log_(log) {}
    // Answers without logging, so a mere question about the GPS does not appear in the expected
    // logs.
    bool isGpsSwitchedOff() override { return gpsOff; }
    // Withdraws the switch-off as well as logging the call, so a later isGpsSwitchedOff answers
    // false.
    void switchGpsOnOrHold(std::int32_t kind) override {
        log_.push_back("gps on " + std::to_string(kind));
        gpsOff = false;
    }
    void clearRouteHolderFlag() override { log_.push_back("clear holder flag"); }
    void clearRoute() override { log_.push_back("clear route"); }
    void reopenMaps() override { log_.push_back("reopen maps"); }

    bool gpsOff = false;

private:
    std::vector<std::string>& log_;
};

class FakeGps : public app::GpsControllerSeam {
public:
    explicit FakeGps(std::vector<std::string>& log) : log_(log) {}
    bool isHubRunning() override { return hubRunning; }
    bool isSwitchedOff() override { return false; }
    bool isRouteDemoActive() override { return false; }
    bool hasLiveSource() override { return hubRunning; }
    // Only logs and leaves hubRunning as it was. A stopped hub therefore still looks stopped after
    // the resume, and the command goes on to toggle it.
    void switchOffOrResume(std::int32_t kind) override {
        log_.push_back("gps resume " + std::to_string(kind));
    }
    void switchOnOrHold(std::int32_t kind) override { log_.push_back("gps hold " + std::to_string(kind)); }
    // Flips the state, so a second toggle would stop the hub again; the log shows how often it was
    // called.
    void toggle() override {
        log_.push_back("gps toggle");
        hubRunning = !hubRunning;
    }
    bool hasSourceFactory(const app::Service*) override { return false; }
    void addSourceFactory(std::unique_ptr<app::Service>) override {}

    bool hubRunning = true;

private:
    std::vector<std::string>& log_;
};

class FakeResetHost : public SettingsResetHost {
public:
    // All the fakes write to one log, which is what lets a test check the order of calls across
    // the GPS, the route and the dialogs. profiles and gps are declared before log_ and so are
    // initialised first; they must be given the parameter, not the member.
    FakeResetHost(std::vector<std::string>& log, tracks::WaypointStore& waypoints)
        : profiles(log), gps(log), log_(log), waypoints_(waypoints) {}

    // Replaces the modal dialog. The box is answered even when ok is false, as the real runner
    // does, so a test can cancel with the box ticked.
    bool confirm(bool& clearPersonalData) override {
        log_.push_back("confirm");
        clearPersonalData = clear;
        return ok;
    }
    app::profile::ProfileHost& profileHost() override { return profiles; }
    app::GpsControllerSeam* gpsController() override { return &gps; }
    tracks::WaypointStore* waypoints() override { return &waypoints_; }
    void dropChats() override { log_.push_back("drop chats"); }
    bool chooseLanguage() override {
        log_.push_back("language page");
        // Runs before the answer is given, so a test can look at the settings in the middle of the
        // command. The check is needed because calling an empty std::function throws.
        if (onLanguagePage) onLanguagePage();
        return languageChosen;
    }
    void quit() override { log_.push_back("quit"); }
    void forgetOnlineStart() override { log_.push_back("forget online start"); }
    void detectGps() override { log_.push_back("detect gps"); }

    // By default the user presses Ok, leaves the box clear and chooses a language; a test changes
    // just the answers it is about.
    bool ok = true;
    bool clear = false;
    bool languageChosen = true;
    std::function<void()> onLanguagePage;
    RecordingProfileHost profiles;
    FakeGps gps;

private:
    std::vector<std::string>& log_;
    tracks::WaypointStore& waypoints_;
};

// The POSIX locale the system language is read from, for one test.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* locale) {
        // The value is copied into a string because the pointer from getenv may no longer be valid
        // after setenv. LC_ALL is used because it takes precedence over LANG and the other LC_
        // variables.
        if (const char* old = std::getenv("LC_ALL")) saved_ = old;
        setenv("LC_ALL", locale, 1);
    }
    ~ScopedLocale() {
        if (saved_) {
            setenv("LC_ALL", saved_->c_str(), 1);
        } else {
            // A variable that was not set is removed again rather than set to an empty string, so
            // the environment ends as it began.
            unsetenv("LC_ALL");
        }
    }

private:
    std::optional<std::string> saved_;
};

// A device root with the user's own state in it, all of it away from the
// defaults: a profile "Walk", a waypoint, a place in the search history.
struct ResetWorld {
    explicit ResetWorld(std::vector<std::string>& log) {
        root.makeFolder("Settings");
        settings = std::make_unique<settings::Settings>(registry);
        settings->openStore();
        tracks::WaypointStoreEnvironment environment;
        // Store errors go to the same log as the calls, so an unexpected one makes the comparison
        // with the expected log fail.
        environment.showError = [&log](const os::String& text) { log.push_back("error " + toUtf8(text)); };
        store = std::make_unique<tracks::WaypointStore>(environment);
        host = std::make_unique<FakeResetHost>(log, *store);
        settings->CurrentProfile.set(os::String(u"Walk"));
        settings->MapTilt.set(10);
        settings->Contrast.set(70);
        settings->ShowSafetyWarning.set(false);
        // Saved after the values above are set, so the profile on disk holds tilt 10 and not the
        // default. That is what lets tiltInProfile show that the reset wrote the profile anew.
        EXPECT_TRUE(registry.saveProfile(os::String(u"Walk")));
        const os::String name(u"Harbour");
        store->create(os::Point{100, 200}, os::DateTime(), 0, false, &name, nullptr, true);
        // Commits the new waypoint so that the separate store in waypointNames can read
        // \"Harbour\" back.
        store->commit();
        // With this one place added, historyCount gives 2, the sum over the two lists it loads;
        // the tests that keep the personal data expect that number.
        search::SearchHistory::addPlace(os::String(u"Pier"), os::String(u"Old town"), os::Point{7, 8}, -1, 1,
                                        0);
        // The scene context keeps a contrast of its own. It is set to 3, apart from the setting's
        // 70, so that a reset which changed the setting and forgot the display would be noticed.
        graphics::GLSceneContext::instance().setContrast(3);
        // Drops whatever the preparation logged, so each test's log begins with \"confirm\".
        log.clear();
    }

    // The order of the members matters, as they are destroyed from last to first: the host goes
    // before the store it refers to, the settings before their registry, and the device root after
    // all of them.
    os::testing::TempDeviceRoot root;
    os::SettingsRegistry registry;
    std::unique_ptr<settings::Settings> settings;
    std::unique_ptr<tracks::WaypointStore> store;
    std::unique_ptr<FakeResetHost> host;
};

// The defaults, from settings over no store.
struct Defaults {
    // The store is never opened, so no saved value can replace a default. The registry is declared
    // first because the settings are built over it.
    Defaults() : settings(registry) {}
    os::SettingsRegistry registry;
    settings::Settings settings;
};

class ResetCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        fresh();
    }
    void TearDown() override {
        world_.reset();
        app::testing::dropSettings();
    }

    // A new world for the next case of a table.
    void fresh() {
        // The old world goes first. Assigning directly would build the new one while the old still
        // stood, with two device roots alive at once.
        world_.reset();
        world_ = std::make_unique<ResetWorld>(log_);
        // A plain pointer into world_, so it has to be taken again for every new world. Answers
        // set on the old host are lost, which is why the tests set theirs after calling fresh.
        host_ = world_->host.get();
    }
    settings::Settings& s() { return *world_->settings; }
    std::int32_t run() { return resetSettingsCommand(s(), *host_); }

    // Reads through a second store instead of the world's own, so the names are those that were
    // saved and not those still in memory.
    std::vector<std::string> waypointNames() {
        std::vector<std::string> names;
        tracks::WaypointStore reread;
        os::String message;
        reread.load(message);
        for (tracks::Waypoint* w = reread.head(); w != nullptr; w = w->next) {
            // The list can still hold waypoints marked as removed; they are passed over.
            if (!w->isRemoved()) names.push_back(toUtf8(w->name));
        }
        return names;
    }
    static std::size_t historyCount() {
        search::HistoryList history;
        search::HistoryList favourites;
        search::SearchHistory::load(&history, &favourites);
        return history.size() + favourites.size();
    }
    // The value the profile holds, as loading it gives it.
    static std::int32_t tiltInProfile(const char16_t* profile) {
        // A registry and settings of its own, so that loading the profile does not overwrite the
        // live settings under test.
        os::SettingsRegistry registry;
        settings::Settings copy(registry);
        copy.openStore();
        EXPECT_TRUE(registry.loadProfile(os::String(profile)));
        return static_cast<std::int32_t>(copy.MapTilt.get());
    }

    std::vector<std::string> log_;
    std::unique_ptr<ResetWorld> world_;
    FakeResetHost* host_ = nullptr;
};

// The box is ticked on purpose: Cancel must win over it, with the waypoint and the history still
// there and \"confirm\" as the sole call.
TEST_F(ResetCommandTest, CancelChangesNothing) {
    host_->ok = false;
    host_->clear = true;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(log_, std::vector<std::string>{"confirm"});
    EXPECT_EQ(s().MapTilt.get(), 10);
    EXPECT_EQ(toUtf8(s().CurrentProfile.get()), "Walk");
    EXPECT_FALSE(s().ShowSafetyWarning.get());
    EXPECT_EQ(graphics::GLSceneContext::instance().contrast(), 3);
    EXPECT_EQ(waypointNames(), std::vector<std::string>{"Harbour"});
    EXPECT_EQ(historyCount(), 2u);
}

TEST_F(ResetCommandTest, EverySettingGoesBackToItsDefaultAndThePersonalDataAsAsked) {
    // The temporary lives until the end of this statement, and the value is copied into a plain
    // number before it goes.
    const std::int32_t defaultTilt = static_cast<std::int32_t>(Defaults().settings.MapTilt.get());
    const struct Case {
        const char* what;
        bool clear;
        std::vector<std::string> waypoints;
        std::size_t history;
        std::vector<std::string> log;
    } cases[] = {
        {"personal data kept",
         false,
         {"Harbour"},
         2,
         {"confirm", "clear route", "language page", "forget online start", "detect gps", "gps resume 0",
          "reopen maps"}},
        {"personal data cleared",
         true,
         {},
         0,
         {"confirm", "clear route", "clear route", "drop chats", "language page", "forget online start",
          "detect gps", "gps resume 0", "reopen maps"}},
    };
    // The two expected logs differ by a second \"clear route\" and \"drop chats\". The first
    // \"clear route\" belongs to the reset job and comes either way; the other calls come with
    // clearing the personal data, before the Language page.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        host_->clear = c.clear;
        EXPECT_EQ(run(), 1);
        EXPECT_EQ(log_, c.log);
        EXPECT_EQ(s().MapTilt.get(), defaultTilt);
        EXPECT_TRUE(s().ShowSafetyWarning.get()) << "the next start shows the safety warning again";
        EXPECT_FALSE(s().ShowLicense.get()) << "the first-start steps ran now";
        EXPECT_EQ(static_cast<std::int32_t>(graphics::GLSceneContext::instance().contrast()),
                  static_cast<std::int32_t>(s().Contrast.get()));
        EXPECT_EQ(toUtf8(s().CurrentProfile.get()), "Walk");
        EXPECT_EQ(tiltInProfile(u"Walk"), defaultTilt) << "the profile holds the reset settings";
        EXPECT_EQ(waypointNames(), c.waypoints);
        EXPECT_EQ(historyCount(), c.history);
    }
}

TEST_F(ResetCommandTest, TheProfileNameIsKeptUnlessThereWasNone) {
    const std::string byDefault = toUtf8(Defaults().settings.CurrentProfile.get());
    const struct Case {
        const char16_t* before;
        std::string after;
    } cases[] = {{u"Walk", "Walk"}, {u"", byDefault}};
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(os::String(c.before)));
        fresh();
        // Set after fresh, which has just put \"Walk\" there. With an empty name there is nothing
        // to keep, so the default name must stand after the reset.
        s().CurrentProfile.set(os::String(c.before));
        EXPECT_EQ(run(), 1);
        EXPECT_EQ(toUtf8(s().CurrentProfile.get()), c.after);
    }
}

TEST_F(ResetCommandTest, TheSystemLanguageSetsTheLanguagesAndTheAddressFormat) {
    const struct Case {
        const char* locale;
        std::int32_t language;
        std::int32_t addressFormat;
    } cases[] = {{"ru_RU.UTF-8", 1049, 1}, {"de_DE.UTF-8", 1031, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        fresh();
        // In place before the command runs and put back at the end of each pass, so the second
        // locale does not build on the first.
        ScopedLocale locale(c.locale);
        // Starts from the other format: the Russian case goes from 0 to 1 and the German one from
        // 1 to 0. A reset that left the format alone would fail in both.
        s().OptionPA_StreetAddressFormat.set(1 - c.addressFormat);
        EXPECT_EQ(run(), 1);
        EXPECT_EQ(static_cast<std::int32_t>(s().SystemLanguage.get()), c.language);
        EXPECT_EQ(static_cast<std::int32_t>(s().MapLanguage.get()), c.language);
        EXPECT_EQ(s().OptionPA_StreetAddressFormat.get(), c.addressFormat);
    }
}

// The reset and the clearing come before the Language page, so cancelling there undoes neither.
// The log ends at \"quit\", with no GPS detection and no reopening of the maps, and the answer is
// still 1 because 0 is kept for a cancelled confirmation.
TEST_F(ResetCommandTest, ACancelledLanguagePageQuitsWithTheSettingsAlreadyReset) {
    host_->languageChosen = false;
    host_->clear = true;
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(log_, (std::vector<std::string>{"confirm", "clear route", "clear route", "drop chats",
                                              "language page", "quit"}));
    EXPECT_EQ(toUtf8(s().CurrentProfile.get()), "Walk");
    EXPECT_TRUE(s().ShowSafetyWarning.get());
    EXPECT_TRUE(s().ShowLicense.get()) << "the first start is not over";
    EXPECT_EQ(waypointNames(), std::vector<std::string>{});
}

// Two separate states are set up. gpsOff is the user's switch-off, withdrawn by the job with
// \"clear holder flag\" and \"gps on 1\"; hubRunning is the controller's, and while it is false
// the command adds \"gps toggle\" after the resume.
TEST_F(ResetCommandTest, TheUsersGpsSwitchOffIsWithdrawnAndAStoppedGpsIsSwitchedOn) {
    host_->profiles.gpsOff = true;
    host_->gps.hubRunning = false;
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(log_, (std::vector<std::string>{"confirm", "clear holder flag", "gps on 1", "clear route",
                                              "language page", "forget online start", "detect gps",
                                              "gps resume 0", "gps toggle", "reopen maps"}));
}

TEST_F(ResetCommandTest, TheLanguagePageSeesTheResetSettings) {
    // If the page were never opened this would stay -1 and fail the last check, although it would
    // pass the comparison with 10.
    std::int32_t tiltOnThePage = -1;
    host_->onLanguagePage = [&] { tiltOnThePage = static_cast<std::int32_t>(s().MapTilt.get()); };
    EXPECT_EQ(run(), 1);
    EXPECT_NE(tiltOnThePage, 10);
    EXPECT_EQ(tiltOnThePage, static_cast<std::int32_t>(s().MapTilt.get()));
}

}  // namespace
}  // namespace screens
