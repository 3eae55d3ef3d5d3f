#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/Services.h"
#include "app/events/ApplicationEvents.h"
#include "app/events/WindowEvents.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/fixdispatch/FixListener.h"
#include "app/host/ApplicationHost.h"
#include "app/map/CurrentMapModule.h"
#include "app/modules/ModuleSet.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietRouteManager.h"
#include "app/window/Window.h"
#include "base/files/Path.h"
#include "base/memory/MemoryPressure.h"
#include "base/system/Clock.h"
#include "base/system/SingleInstance.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/testing/TempFolder.h"
#include "base/threads/EventHandlers.h"
#include "base/threads/MainThreadQueue.h"
#include "base/threads/Thread.h"
#include "guidance/ahead/PathAhead.h"
#include "guidance/ahead/RoadAheadRoute.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/planning/RouteCalcModule.h"
#include "guidance/route/CompositeRoute.h"
#include "guidance/route/RouteJamRuns.h"
#include "map/formats/objects/MapObject.h"
#include "map/sections/TGraph.h"
#include "program/dialogs/HeadlessQuestions.h"
#include "program/root/Commands.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/root/Subsystems.h"
#include "program/testing/RecordingSubsystems.h"
#include "render/view/MapViewport.h"
#include "routing/graph/TGraphFile.h"
#include "screens/mapscreen/AutoZoom.h"
#include "services/traffic/tmc/RdsGroupReplay.h"
#include "services/traffic/tmc/TmcModule.h"
#include "settings/Settings.h"
#include "voice/sound/SoundModule.h"

namespace program {
namespace {

using testing::Log;
using testing::RecordingSubsystems;

// --- Fakes ------------------------------------------------------------------------------------

// Writes its life to the log, as the recorded subsystems do.
class Life {
public:
    Life(Log& log, std::string name) : log_(log), name_(std::move(name)) { log_.push_back("build " + name_); }
    ~Life() { log_.push_back("delete " + name_); }
    Life(const Life&) = delete;
    Life& operator=(const Life&) = delete;
    const std::string& name() const { return name_; }

private:
    Log& log_;
    std::string name_;
};

// A fix listener member: it notes when it is told the GPS state (which a
// subscription with "send now" does at once) and which fixes reach it.
class RecordedListener final : public app::Service, public app::FixListener {
public:
    RecordedListener(Log& log, const char* name) : life_(log, name), log_(log) {}
    void onGpsStopped(bool) override { log_.push_back("state " + life_.name()); }
    void onFix(const app::GpsFix&) override { fixes_.push_back(life_.name()); }
    static std::vector<std::string> fixes_;

private:
    Life life_;
    Log& log_;
};
std::vector<std::string> RecordedListener::fixes_;

// The fix processor: a fix listener that also tells its speed.
class RecordedFixProcessor final : public app::FixProcessorAccess, public app::FixListener {
public:
    static constexpr float kSpeed = 57.5f;

    explicit RecordedFixProcessor(Log& log) : life_(log, "GpsFixProcessor"), log_(log) {}
    void onGpsStopped(bool) override { log_.push_back("state GpsFixProcessor"); }
    void onFix(const app::GpsFix&) override { RecordedListener::fixes_.push_back("GpsFixProcessor"); }
    bool lastFixPosition(std::int32_t&, std::int32_t&) override { return false; }
    float currentSpeed() override { return kSpeed; }

private:
    Life life_;
    Log& log_;
};

// The route manager: route state and fix listener in one.
class RecordedRouteManager final : public app::testing::QuietRouteManager, public app::FixListener {
public:
    explicit RecordedRouteManager(Log& log) : life_(log, "RouteManager"), log_(log) {}
    void onGpsStopped(bool) override { log_.push_back("state RouteManager"); }
    void onFix(const app::GpsFix&) override { RecordedListener::fixes_.push_back("RouteManager"); }

private:
    Life life_;
    Log& log_;
};

// The recorded subsystems, with the members the sequences talk to built as what
// they are, and answers given one after the other.
class SequenceSubsystems final : public Subsystems {
public:
    explicit SequenceSubsystems(Log& log) : log_(log), recording_(log) {}

    Member service(ServiceId id, Navigator& navigator) override {
        switch (id) {
        case ServiceId::RouteManager:
            if (programRoutes_) return program_->service(id, navigator);
            return std::make_unique<RecordedRouteManager>(log_);
        case ServiceId::GpsFixProcessor:
            return std::make_unique<RecordedFixProcessor>(log_);
        case ServiceId::PositionTracker:
        case ServiceId::LastPositionStore:
        case ServiceId::FixHistory:
        case ServiceId::GpsTimeListener:
            return std::make_unique<RecordedListener>(log_, nameOf(id));
        case ServiceId::SoundModule:
            if (program_ != nullptr) return program_->service(id, navigator);
            return recording_.service(id, navigator);
        case ServiceId::TrafficServices:
            if (programTraffic_) return program_->service(id, navigator);
            return recording_.service(id, navigator);
        default:
            return recording_.service(id, navigator);
        }
    }
    std::unique_ptr<app::Module> module(ModuleId id, Navigator& navigator) override {
        if (programRoutes_ && (id == ModuleId::RouteCalculationService || id == ModuleId::RouteCalculation ||
                               id == ModuleId::PathAhead || id == ModuleId::RouteJamRuns))
            return program_->module(id, navigator);
        if (programTraffic_ && id == ModuleId::TmcReceiver) return program_->module(id, navigator);
        return recording_.module(id, navigator);
    }
    // Logged; what the program handed of its route manager is taken back.
    void releasing(ServiceId id, Navigator& navigator) override {
        if (programRoutes_ && id == ServiceId::RouteManager) program_->releasing(id, navigator);
        recording_.releasing(id, navigator);
    }
    void run(Step step) override {
        if (programRoutes_ && isRouteStep(step)) return program_->run(step);
        recording_.run(step);
    }
    void runWith(Step step, std::intptr_t argument) override {
        if (programRoutes_ && isRouteStep(step)) return program_->runWith(step, argument);
        recording_.runWith(step, argument);
    }
    std::int32_t query(Query query) override { return recording_.query(query); }
    // The next answer queued for the dialog, else the one that lets the
    // start-up go on.
    std::int32_t ask(Dialog dialog) override {
        log_.push_back(std::string("ask ") + nameOf(dialog));
        std::deque<std::int32_t>& queued = answers_[dialog];
        if (queued.empty()) return unbuiltAnswer(dialog);
        const std::int32_t answer = queued.front();
        queued.pop_front();
        if (answer == kQuitWhileShown) {
            // What the quit request does to a dialog on screen: the exit
            // sequence starts and closes it, and the dialog answers as if
            // declined.
            Navigator::instance()->beginExit();
            return 0;
        }
        if (answer == kQuitWhileAskedOnTerminal) {
            // A signal at the terminal's prompt: the quit is requested, and
            // the question it cuts short gets no answer.
            Navigator::requestQuitSilently();
            return kAgreementUnanswered;
        }
        return answer;
    }
    std::unique_ptr<app::Window> mapWindow(Navigator& navigator) override {
        return recording_.mapWindow(navigator);
    }

    // An answer that stands for the user quitting while the dialog shows.
    static constexpr std::int32_t kQuitWhileShown = -100;
    // One for a quit while the terminal asks it.
    static constexpr std::int32_t kQuitWhileAskedOnTerminal = -101;
    void answer(Dialog dialog, std::initializer_list<std::int32_t> answers) {
        answers_[dialog].insert(answers_[dialog].end(), answers);
    }
    RecordingSubsystems& recording() { return recording_; }
    // The sound module as the program builds it, in place of a recorded
    // member.
    void buildProgramSound() { program_ = std::make_unique<ProgramSubsystems>(); }
    // The route manager, the calculation service, the route planner and
    // the route steps as the program builds and runs them.
    void buildProgramRoutes() {
        if (program_ == nullptr) program_ = std::make_unique<ProgramSubsystems>();
        programRoutes_ = true;
    }
    // The traffic services and the TMC receiver as the program builds them.
    void buildProgramTraffic() {
        if (program_ == nullptr) program_ = std::make_unique<ProgramSubsystems>();
        programTraffic_ = true;
    }

private:
    Log& log_;
    RecordingSubsystems recording_;
    static bool isRouteStep(Step step) {
        switch (step) {
        case Step::LoadRoute:
        case Step::StartRouteCalculation:
        case Step::RouteToPoint:
        case Step::AppendRoutePoint:
        case Step::FinishRouteCalculation:
        case Step::CheckRouteAlternatives:
            return true;
        default:
            return false;
        }
    }

    std::unique_ptr<ProgramSubsystems> program_;
    bool programRoutes_ = false;
    bool programTraffic_ = false;
    std::map<Dialog, std::deque<std::int32_t>> answers_;
};

// The platform window, keeping what a second start hands over.
class HandOverPlatform final : public app::PlatformWindow {
public:
    explicit HandOverPlatform(app::Display* display) : display_(display) {}

    app::Display* display() override { return display_; }
    void messageBox(const os::String&, const os::String& text) override {
        boxes.emplace_back(text.c_str(), text.length());
    }
    std::int32_t askYesNoNever(const os::String&, const os::String&, const os::String&, const os::String&,
                               const os::String&) override {
        return kNo;
    }
    void sendToOtherInstances(std::uint32_t command, const void* data, std::uint32_t length) override {
        const auto* bytes = static_cast<const char*>(data);
        sent.push_back({command, length == 0 ? std::string() : std::string(bytes, length)});
    }
    void close() override {}

    struct Sent {
        std::uint32_t command;
        std::string bytes;
        bool operator==(const Sent&) const = default;
    };
    std::vector<Sent> sent;
    std::vector<std::u16string> boxes;

private:
    app::Display* display_;
};

// Notes the application's milestones in the log.
class MilestoneLog final : public os::EventObserver {
public:
    MilestoneLog(os::EventDispatcher& events, Log& log) : events_(events), log_(log) {
        for (std::uint32_t id : ids()) events_.subscribe(id, this);
    }
    ~MilestoneLog() override {
        for (std::uint32_t id : ids()) events_.unsubscribe(id, this);
    }
    void onEvent(os::EventBase& event) override {
        if (event.classId() == app::MainWindowShownEvent::staticClassId())
            log_.push_back("event MainWindowShown");
        if (event.classId() == app::ApplicationQuittingEvent::staticClassId())
            log_.push_back("event Quitting");
        if (event.classId() == app::ApplicationShutdownEvent::staticClassId())
            log_.push_back("event Shutdown");
    }

private:
    static std::vector<std::uint32_t> ids() {
        return {app::MainWindowShownEvent::staticClassId(), app::ApplicationQuittingEvent::staticClassId(),
                app::ApplicationShutdownEvent::staticClassId()};
    }
    os::EventDispatcher& events_;
    Log& log_;
};

// One run of the program on fakes: a screen whose window reports itself
// shown, a device root of its own with the settings file the case presets,
// and subsystems that record.
struct ProgramRun {
    explicit ProgramRun(const std::vector<std::string>& settingsLines) {
        os::Thread::isMainThread();
        root.makeFolder("Settings");
        std::string text;
        for (const std::string& line : settingsLines) text += line + "\r\n";
        root.writeFile("Settings/settings.008.ini", text);
        nativeWindow.onShow = [this] {
            app::WindowActivatedEvent activated(800, 480);
            nativeWindow.eventDispatcher().dispatch(activated);
        };
        // The full order has the message store: the chat service is there.
        subsystems.recording().setQuery(Query::ChatServiceAvailable, 1);
        navigator.emplace(subsystems);
        milestones.emplace(navigator->events(), log);
        navigator->setSkinLoader([this](bool first) {
            log.push_back(first ? "skin first" : "skin full");
            return first ? skinFirst : skinFull;
        });
        // The map window's first show runs the second stage.  A start-up
        // the user ended leaves the exit sequence to close the window;
        // else it closes here, as a quit would close it.
        subsystems.recording().setMapWindowShown([this](app::Window& window) {
            log.push_back("shown MapWindow");
            holdersDuringRun = os::MemoryPressure::instance().holderCount();
            if (beforeSecondStage) beforeSecondStage(*navigator);
            secondStage = navigator->initializeMaps();
            settings::Settings& settings = settings::Settings::instance();
            showLicense = settings.ShowLicense.get();
            streetAddressFormat = settings.OptionPA_StreetAddressFormat.get();
            loadActiveRoute = settings.LoadActiveRoute.get();
            if (whileShown) whileShown(*navigator);
            if (*secondStage) window.closed = true;
        });
    }
    ~ProgramRun() {
        milestones.reset();
        navigator.reset();
    }

    // Runs as the application thread does; the log from the start to the
    // end of the shut-down.  status: what the start returns (0, or
    // Navigator::kStartFailed for a start that could not go on).
    Log start(std::vector<std::u16string> arguments = {}, std::int32_t status = 0) {
        os::Vector<os::String> list;
        for (const std::u16string& argument : arguments) list.pushBack(os::String(argument.c_str()));
        holdersBefore = os::MemoryPressure::instance().holderCount();
        EXPECT_EQ(navigator->handleStartup(u"\\Program\\orvalis", list, guard), status);
        return log;
    }

    os::testing::TempDeviceRoot root;
    os::testing::TempFolder lockFolder{"lock"};
    os::SingleInstance guard{lockFolder.path().c_str()};
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    HandOverPlatform platform{&display};
    Log log;
    SequenceSubsystems subsystems{log};
    std::optional<Navigator> navigator;
    std::optional<MilestoneLog> milestones;
    bool skinFirst = true;
    bool skinFull = true;
    std::optional<bool> secondStage;
    std::function<void(Navigator&)> whileShown;
    std::function<void(Navigator&)> beforeSecondStage;
    std::uint32_t holdersBefore = 0;
    std::uint32_t holdersDuringRun = 0;
    // The settings as the second stage left them.
    bool showLicense = false;
    std::uint32_t streetAddressFormat = 0;
    bool loadActiveRoute = false;
};

// A run builds the process's settings and takes them down for good at its
// end, so every run has a process of its own: the body runs in a child,
// which writes its failures where the parent shows them (stderr) and ends
// with code 1 when there were any.  The child is a fresh start of the test
// program, not a fork: settings other tests of this program read before
// are kept in memory and would stand in for the run's own settings file.
template <class Body>
void inOwnProcess(Body body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::testing::TestPartResultArray results;
            {
                ::testing::ScopedFakeTestPartResultReporter reporter(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
                body();
            }
            int failures = 0;
            for (int i = 0; i < results.size(); ++i) {
                const ::testing::TestPartResult& result = results.GetTestPartResult(i);
                if (!result.failed()) continue;
                ++failures;
                std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?",
                             result.line_number(), result.message());
            }
            std::exit(failures == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Settings of a start that asks nothing: language chosen, agreement and
// safety warning seen, GPS source chosen.
const std::vector<std::string> kQuietStart = {"GpsSource = 1", "ShowLicense = 0", "ShowSafetyWarning = 0",
                                              "SystemLanguage = 1033"};

Log concat(std::initializer_list<Log> parts) {
    Log all;
    for (const Log& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The first stage up to the first skin load.
const Log kFirstStageToSkin = {
    "build MenuStack",     "build HostConnectors", "build MemoryMonitor",    "build DeveloperCommands",
    "build TrafficStats",  "run RegisterGauges",   "run ReadAudioOutput",    "build MusicPlayer",
    "build FmTransmitter", "run SetSkinDayFlag",   "run ApplySceneSettings", "build SoundModule",
    "skin first",
};
// From the first skin load to the full one.
const Log kFirstStageToFullSkin = {
    "run CreateMapRenderer", "event MainWindowShown", "build GpsFixProcessor", "build LastPositionStore",
    "build FixHistory",      "build PositionTracker", "build GpsTimeListener", "skin full",
};
// From the full skin to the modal run of the map window.
const Log kFirstStageRest = {
    "build Units",
    "build GpsTime",
    "build MapPositionSettings",
    "build PowerNotifications",
    "build RouteCalculationService",
    "build RouteManager",
    "build PathAhead",
    "build RouteJamRuns",
    "build RouteFollowing",
    "build SpeedcamDatabase",
    "build WarningProvider1",
    "build WarningProvider2",
    "build WarningProvider3",
    "build WarningProvider4",
    "build WarningsEngine",
    "build RouteCalculation",
    "build Weather",
    "build UpdaterClient",
    "build ProductPackages",
    "build DownloadManager",
    "build UpdateTasks",
    "build Market",
    "build InternetPolicy",
    "build TalkConnectionClient",
    "run StartTalkConnection",
    "build PositionSharing",
    "build TrafficServices",
    "build TmcReceiver",
    "build NetService",
    "build RoadEvents",
    "build AccountSession",
    "build AvatarStore",
    "build FriendsService",
    "build FriendsOnMap",
    "build CloudSync",
    "build OnlinePoiService",
    "build ChatService",
    "build NewsService",
    "build News",
    "build DispatchClient",
    "build MessageStore",
    "build ScriptEngine",
    "build MapWindow",
    "build Route",
    "build TrackWriter",
};
// The second stage of a start that asks nothing.  The listeners that
// subscribe with "send now" are told the GPS state at once, in priority order.
const Log kSecondStage = {
    "shown MapWindow",
    "run HandPowerNotifications",
    "run ApplyPowerSettings",
    "run StartPowerMonitor",
    "run BuildKeyNames",
    "run RegisterMapFileTypes",
    "build DayNightSwitch",
    "run EvaluateDayNight",
    "run ApplyUnitFormats",
    "run EnableGaugeDrawing",
    "run ConnectGps",
    "state PositionTracker",
    "state GpsFixProcessor",
    "state LastPositionStore",
    "state FixHistory",
    "build TimeZones",
    "run LoadTimeZones",
    "build VoicePacks",
    "build VoicePackSetup",
    "run TakeInstalledVoicePacks",
    "run PreparePlayer",
    "run LoadPoiFilters",
    "build UriQueue",
    "run StartUriQueue",
    "run LoadWaypoints",
    "run SwitchGps",
    "build Atlas",
    "run CloseOverMapWindow",
    "run StartMarket",
    "run LoadRoute",
};
const Log kFullShutdown = {
    "run StopNews",
    "run StopGuidance",
    "run StopOnlineServices",
    "delete Route",
    "delete ScriptEngine",
    "delete MemoryMonitor",
    "delete DayNightSwitch",
    "run RemovePoiCategoryLists",
    "run StopUriQueue",
    "delete UriQueue",
    "run StopResolver",
    "delete Market",
    "delete UpdateTasks",
    "delete DownloadManager",
    "delete UpdaterClient",
    "delete ProductPackages",
    "delete PowerNotifications",
    "delete MapPositionSettings",
    "delete MapWindow",
    "run StopTalkConnection",
    "delete TrafficServices",
    "delete MessageStore",
    "delete DispatchClient",
    "delete News",
    "delete NewsService",
    "delete ChatService",
    "delete DeveloperCommands",
    "delete TrackWriter",
    "delete OnlinePoiService",
    "delete CloudSync",
    "delete FriendsOnMap",
    "delete FriendsService",
    "delete AvatarStore",
    "delete AccountSession",
    "delete RoadEvents",
    "delete NetService",
    "delete PositionSharing",
    "delete TalkConnectionClient",
    "delete InternetPolicy",
    "delete Units",
    "run StopRequestListener",
    "run ReleaseTimeZones",
    "run ReleaseWaypoints",
    "run DisconnectGps",
    "delete FmTransmitter",
    "delete MusicPlayer",
    "run ShutDownSound",
    "delete SoundModule",
    "delete VoicePacks",
    "delete VoicePackSetup",
    "delete GpsTime",
    "delete RouteCalculation",
    "delete WarningsEngine",
    "delete WarningProvider1",
    "delete WarningProvider2",
    "delete WarningProvider3",
    "delete WarningProvider4",
    "delete SpeedcamDatabase",
    "delete RouteFollowing",
    "delete RouteJamRuns",
    "delete PathAhead",
    "release RouteManager",
    "delete RouteManager",
    "delete RouteCalculationService",
    "release GpsFixProcessor",
    "delete GpsFixProcessor",
    "release LastPositionStore",
    "delete LastPositionStore",
    "release FixHistory",
    "delete FixHistory",
    "release PositionTracker",
    "delete PositionTracker",
    "delete GpsTimeListener",
    "run ReleaseSkin",
    "run StopWeather",
    "delete Weather",
    "run DisableGaugeDrawing",
    "run StopPowerMonitor",
    "run ReleaseRil",
    "run SaveGauges",
    "delete TrafficStats",
    "run ReleaseLocale",
    "run ReleaseBackgroundServices",
    "run ReleasePowerMonitor",
    "run ReleaseMapRenderer",
    "run ReleaseSceneContext",
    "delete MenuStack",
    "event Shutdown",
    "delete TmcReceiver",
    "delete HostConnectors",
};
// The shut-down after the start-up ended at the first skin load: the same
// order, over what was built.
const Log kShutdownAfterFirstSkin = {
    "delete MemoryMonitor",    "run RemovePoiCategoryLists",
    "run StopResolver",        "delete DeveloperCommands",
    "run StopRequestListener", "run ReleaseTimeZones",
    "run ReleaseWaypoints",    "run DisconnectGps",
    "delete FmTransmitter",    "delete MusicPlayer",
    "run ShutDownSound",       "delete SoundModule",
    "run ReleaseSkin",         "run DisableGaugeDrawing",
    "run StopPowerMonitor",    "run ReleaseRil",
    "run SaveGauges",          "delete TrafficStats",
    "run ReleaseLocale",       "run ReleaseBackgroundServices",
    "run ReleasePowerMonitor", "run ReleaseMapRenderer",
    "run ReleaseSceneContext", "delete MenuStack",
    "event Shutdown",          "delete HostConnectors",
};
// ... and at the full skin load: the fix listeners exist as well.
const Log kShutdownAfterFullSkin = {
    "delete MemoryMonitor",
    "run RemovePoiCategoryLists",
    "run StopResolver",
    "delete DeveloperCommands",
    "run StopRequestListener",
    "run ReleaseTimeZones",
    "run ReleaseWaypoints",
    "run DisconnectGps",
    "delete FmTransmitter",
    "delete MusicPlayer",
    "run ShutDownSound",
    "delete SoundModule",
    "release GpsFixProcessor",
    "delete GpsFixProcessor",
    "release LastPositionStore",
    "delete LastPositionStore",
    "release FixHistory",
    "delete FixHistory",
    "release PositionTracker",
    "delete PositionTracker",
    "delete GpsTimeListener",
    "run ReleaseSkin",
    "run DisableGaugeDrawing",
    "run StopPowerMonitor",
    "run ReleaseRil",
    "run SaveGauges",
    "delete TrafficStats",
    "run ReleaseLocale",
    "run ReleaseBackgroundServices",
    "run ReleasePowerMonitor",
    "run ReleaseMapRenderer",
    "run ReleaseSceneContext",
    "delete MenuStack",
    "event Shutdown",
    "delete HostConnectors",
};

std::string linesOf(const Log& log) {
    std::string text;
    for (const std::string& line : log) text += "  " + line + "\n";
    return text;
}

// --- The three orders ---------------------------------------------------------------------------

TEST(StartupOrder, FullStartAndShutdownBuildAndStopEverythingInOrder) {
    inOwnProcess([] {
        ProgramRun run(kQuietStart);
        const Log log = run.start();
        const Log expected = concat({kFirstStageToSkin,
                                     kFirstStageToFullSkin,
                                     kFirstStageRest,
                                     kSecondStage,
                                     {"event Quitting"},
                                     kFullShutdown});
        EXPECT_EQ(log, expected) << "got:\n" << linesOf(log);
        EXPECT_EQ(run.secondStage, std::optional<bool>(true));
        EXPECT_EQ(run.nativeWindow.shows, 1);
        // The memory holder is there for the run only.
        EXPECT_EQ(run.holdersDuringRun, run.holdersBefore + 1);
        EXPECT_EQ(os::MemoryPressure::instance().holderCount(), run.holdersBefore);
        EXPECT_TRUE(run.platform.sent.empty());
        // One line per stage, in the program's log.
        const std::string programLog = run.root.readFile("log.txt");
        for (const char* stage : {"startup: main window at ", "startup: splash at ", "startup: skin at ",
                                  "startup: first frame at ", "startup: ready at "})
            EXPECT_NE(programLog.find(stage), std::string::npos) << stage << "\n" << programLog;
    });
}

// A skin package that does not open ends the start-up at either load; the
// quitting event comes once, and the shut-down runs in the same order over
// what had been built.
TEST(StartupOrder, AFailedSkinLoadQuitsAndShutsDownWhatWasBuilt) {
    struct Case {
        const char* name;
        bool first;
        bool full;
        Log expected;
    };
    const Case cases[] = {
        {"first load", false, true, concat({kFirstStageToSkin, {"event Quitting"}, kShutdownAfterFirstSkin})},
        {"full load", true, false,
         concat({kFirstStageToSkin, kFirstStageToFullSkin, {"event Quitting"}, kShutdownAfterFullSkin})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inOwnProcess([&c] {
            ProgramRun run(kQuietStart);
            run.skinFirst = c.first;
            run.skinFull = c.full;
            // A start that cannot go on says so by its status.
            const Log log = run.start({}, Navigator::kStartFailed);
            EXPECT_EQ(log, c.expected) << "got:\n" << linesOf(log);
            EXPECT_FALSE(run.secondStage.has_value());
        });
    }
}

// The options that leave out windows and questions: which questions a
// first start asks, whether the main window shows and what becomes of the
// last route.
TEST(StartupOrder, OptionsLeaveOutTheWindowAndQuestionsTheyName) {
    struct Case {
        std::vector<std::u16string> arguments;
        Log questions;
        std::int32_t mainWindowShows;
        bool loadActiveRoute;
    };
    const std::vector<std::string> firstStart = {"GpsSource = -1", "ShowLicense = 1", "ShowSafetyWarning = 1",
                                                 "SystemLanguage = 1033"};
    const Case cases[] = {
        {{}, {"ask Language", "ask Agreement", "ask SafetyWarning", "ask GpsSource"}, 1, true},
        // In the background: no main window, no first-start dialogs, no
        // GPS source dialog; the safety warning still shows.
        {{u"-StartInBG"}, {"ask SafetyWarning"}, 0, true},
        // Without messages: the first-start dialogs only; the last route
        // is not loaded again.
        {{u"-SuppressMessages"}, {"ask Language", "ask Agreement"}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "no options"
                                         : std::string(c.arguments[0].begin(), c.arguments[0].end()));
        inOwnProcess([&] {
            ProgramRun run(firstStart);
            const Log log = run.start(c.arguments);
            Log questions;
            for (const std::string& line : log)
                if (line.rfind("ask ", 0) == 0) questions.push_back(line);
            EXPECT_EQ(questions, c.questions) << "got:\n" << linesOf(log);
            EXPECT_EQ(run.nativeWindow.shows, c.mainWindowShows);
            EXPECT_EQ(run.secondStage, std::optional<bool>(true));
            EXPECT_EQ(run.loadActiveRoute, c.loadActiveRoute);
        });
    }
}

// --- The first-start dialogs ------------------------------------------------------------------

TEST(FirstStart, LanguageComesBeforeTheAgreementAndADeclineAsksBothAgain) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> languageAnswers;
        std::vector<std::int32_t> agreementAnswers;
        Log questions;
        bool secondStage;
        // What the start returns: only the missing text and an agreement
        // nobody answered are failures; what the user chose is not.
        std::int32_t status = 0;
        // What the failure says; null: not looked at.
        const char* failure = nullptr;
    };
    const Case cases[] = {
        {"accepted", {1}, {1}, {"ask Language", "ask Agreement", "ask SafetyWarning"}, true},
        {"declined once",
         {1, 1},
         {0, 1},
         {"ask Language", "ask Agreement", "ask Language", "ask Agreement", "ask SafetyWarning"},
         true},
        {"language cancelled", {0}, {}, {"ask Language"}, false},
        {"declined, then language cancelled",
         {1, 0},
         {0},
         {"ask Language", "ask Agreement", "ask Language"},
         false},
        {"no agreement text", {1}, {2}, {"ask Language", "ask Agreement"}, false, Navigator::kStartFailed},
        {"quit while the agreement shows",
         {1},
         {SequenceSubsystems::kQuitWhileShown},
         {"ask Language", "ask Agreement"},
         false},
        // The terminal's input ended: asked once, and the start fails.
        {"agreement unanswered",
         {1, 1},
         {kAgreementUnanswered, 1},
         {"ask Language", "ask Agreement"},
         false,
         Navigator::kStartFailed,
         "the end-user agreement was not accepted"},
        {"quit while the terminal asks the agreement",
         {1, 1},
         {SequenceSubsystems::kQuitWhileAskedOnTerminal, 1},
         {"ask Language", "ask Agreement"},
         false,
         0,
         ""},
        {"quit while the language dialog shows",
         {SequenceSubsystems::kQuitWhileShown},
         {},
         {"ask Language"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inOwnProcess([&c] {
            ProgramRun run(
                {"GpsSource = 1", "ShowLicense = 1", "ShowSafetyWarning = 1", "SystemLanguage = 1049"});
            for (std::int32_t answer : c.languageAnswers) run.subsystems.answer(Dialog::Language, {answer});
            for (std::int32_t answer : c.agreementAnswers) run.subsystems.answer(Dialog::Agreement, {answer});
            // An ended start-up leaves the exit sequence running, which
            // closes the map window: the run ends.
            const Log log = run.start({}, c.status);
            Log questions;
            for (const std::string& line : log)
                if (line.rfind("ask ", 0) == 0) questions.push_back(line);
            EXPECT_EQ(questions, c.questions) << "got:\n" << linesOf(log);
            if (c.failure != nullptr) {
                const std::string& failure = run.navigator->startFailure();
                if (*c.failure == '\0')
                    EXPECT_EQ(failure, "");
                else
                    EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
            }
            EXPECT_EQ(run.secondStage, std::optional<bool>(c.secondStage));
            // Nothing after the dialogs runs when the start-up was ended.
            const bool filtersLoaded = std::find(log.begin(), log.end(), "run LoadPoiFilters") != log.end();
            EXPECT_EQ(filtersLoaded, c.secondStage);
            EXPECT_EQ(run.showLicense, !c.secondStage);
            // Russian as the program's language takes the address format
            // that puts the street first.
            if (c.secondStage) {
                EXPECT_EQ(run.streetAddressFormat, 1u);
            }
        });
    }
}

TEST(FirstStart, ADeclinedSafetyWarningEndsTheStartUp) {
    inOwnProcess([] {
        ProgramRun run(
            {"GpsSource = 1", "ShowLicense = 0", "ShowSafetyWarning = 1", "SystemLanguage = 1033"});
        run.subsystems.answer(Dialog::SafetyWarning, {0});
        const Log log = run.start();
        EXPECT_EQ(run.secondStage, std::optional<bool>(false));
        EXPECT_EQ(std::find(log.begin(), log.end(), "run LoadWaypoints"), log.end()) << linesOf(log);
    });
}

// The start-up time is 0 until the maps are initialised; then it is the
// time from the start of the run to the end of that stage.
TEST(StartupOrder, TheStartUpTimeIsKeptWhenTheMapsAreInitialised) {
    inOwnProcess([] {
        os::ManualTickSource ticks(900000);
        os::ScopedTickSource installed(ticks);
        ProgramRun run(kQuietStart);
        std::int32_t before = -1;
        std::int32_t after = -1;
        run.beforeSecondStage = [&](Navigator& navigator) {
            before = navigator.initTime();
            ticks.advance(4321);
        };
        run.whileShown = [&](Navigator& navigator) {
            after = navigator.initTime();
            ticks.advance(50);
        };
        run.start();
        EXPECT_EQ(run.secondStage, std::optional<bool>(true));
        EXPECT_EQ(before, 0);
        EXPECT_EQ(after, 4321);
        EXPECT_EQ(run.navigator->initTime(), 4321);
    });
}

// --- The fix listeners ------------------------------------------------------------------------

// Priorities and streams: a fix of each stream reaches the listeners of that
// stream in priority order.
TEST(StartupOrder, FixListenersHearTheirStreamInPriorityOrder) {
    inOwnProcess([] {
        ProgramRun run(kQuietStart);
        std::vector<std::string> fast, complete;
        run.whileShown = [&](Navigator& navigator) {
            app::GpsFix fix;
            RecordedListener::fixes_.clear();
            navigator.fixDispatcher()->deliverFix(fix, app::FixDispatcher::kFastStream);
            fast = RecordedListener::fixes_;
            RecordedListener::fixes_.clear();
            navigator.fixDispatcher()->deliverFix(fix, app::FixDispatcher::kCompleteStream);
            complete = RecordedListener::fixes_;
        };
        run.start();
        EXPECT_EQ(fast, (std::vector<std::string>{"LastPositionStore", "FixHistory", "GpsTimeListener"}));
        EXPECT_EQ(complete, (std::vector<std::string>{"PositionTracker", "GpsFixProcessor", "RouteManager"}));
        EXPECT_EQ(run.navigator->fixDispatcher()->subscriberCount(), 0u);
    });
}

// The map screen's automatic zoom reads the application's members as the
// start-up built them: the fix processor's speed and the route manager.
TEST(StartupOrder, TheMapScreenReadsTheSpeedAndTheRouteManagerOfTheBuiltMembers) {
    inOwnProcess([] {
        ProgramRun run(kQuietStart);
        float speed = -1.0f;
        app::RouteManagerSeam* seen = nullptr;
        app::RouteManagerSeam* built = nullptr;
        run.whileShown = [&](Navigator& navigator) {
            speed = screens::AutoZoomSources::application().speed();
            seen = screens::AutoZoomSources::application().routeManager();
            built = navigator.routeManager();
        };
        run.start();
        EXPECT_EQ(speed, RecordedFixProcessor::kSpeed);
        EXPECT_NE(built, nullptr);
        EXPECT_EQ(seen, built);
    });
}

// Guidance queues its sounds on the module the start-up built, when that
// is one: the program builds the voice's, whose lines go to the program
// log; a member that is no sound module leaves guidance without one.
TEST(StartupOrder, GuidanceReachesTheSoundModuleTheStartUpBuilt) {
    for (const bool programSound : {true, false}) {
        SCOPED_TRACE(programSound ? "the program's" : "a recorded member");
        inOwnProcess([programSound] {
            ProgramRun run(kQuietStart);
            if (programSound) run.subsystems.buildProgramSound();
            bool any = false;
            bool recorder = false;
            run.whileShown = [&any, &recorder](Navigator& navigator) {
                app::SoundModuleSeam* sound = navigator.soundModule();
                any = sound != nullptr;
                recorder = dynamic_cast<voice::SoundModule*>(sound) != nullptr;
                if (sound != nullptr) sound->playRouteCalculated(nullptr);
            };
            run.start();
            const bool logged =
                run.root.readFile("log.txt").find("sound: RouteCalculated") != std::string::npos;
            EXPECT_EQ(any, programSound);
            EXPECT_EQ(recorder, programSound);
            EXPECT_EQ(logged, programSound);
            EXPECT_EQ(run.navigator->soundModule(), nullptr) << "the module outlived the shut-down";
        });
    }
}

// The route commands reach the route manager and the route planner the
// program built: a destination starts a new route; jam data that changed
// (bit 0 of command 9) reach the route's listeners each time, and data that
// may affect the route (bit 1) also calculate the planner's plan again.
TEST(StartupOrder, TheRouteCommandsReachTheProgramsRouteManagerAndPlanner) {
    struct JamsHeard final : app::RouteManagerListener {
        void onJamsUpdated() override { ++count; }
        std::int32_t count = 0;
    };
    struct PlannerStates {
        static void heard(void* context, guidance::RouteCalcStateEvent& event) {
            static_cast<std::vector<std::int32_t>*>(context)->push_back(event.state);
        }
    };
    inOwnProcess([] {
        ProgramRun run(kQuietStart);
        run.subsystems.buildProgramRoutes();
        bool built = false;
        std::int32_t stateAfterDestination = -1;
        std::vector<std::int32_t> jamsHeard;
        std::vector<std::int32_t> plannerStates;
        run.whileShown = [&](Navigator& navigator) {
            auto* routes = dynamic_cast<guidance::RouteManager*>(navigator.routeManager());
            auto* planner = navigator.modules().find<guidance::RouteCalcModule>();
            built = routes != nullptr && planner != nullptr;
            if (!built) return;
            JamsHeard listener;
            routes->addListener(&listener);
            navigator.handleCommand(command::kStartRouteCalculation,
                                    reinterpret_cast<std::intptr_t>(
                                        new app::RoutePlanPoint(os::Point{1000, 2000})));
            stateAfterDestination = routes->getState();

            planner->routeTo(app::RoutePlanPoint(os::Point{3000, 4000}));
            os::EventHandler<guidance::RouteCalcStateEvent> states(&planner->events(), &plannerStates,
                                                                   &PlannerStates::heard);
            for (const std::intptr_t flags : {1, 3}) {
                navigator.handleCommand(9, flags);
                jamsHeard.push_back(listener.count);
            }
            routes->removeListener(&listener);
        };
        run.start();
        ASSERT_TRUE(built);
        EXPECT_EQ(stateAfterDestination, 5) << "a new route is being calculated";
        EXPECT_EQ(jamsHeard, (std::vector<std::int32_t>{1, 2}));
        // The plan's pending request is dropped (ready), then the plan is
        // calculated again.
        EXPECT_EQ(plannerStates, (std::vector<std::int32_t>{2, 1}));
    });
}

// The start-up installs the traffic services before the traffic sources are
// made: with TMCDataPath naming a file of RDS groups, the replay is the TMC
// receiver and the traffic sources hold a TMC source over it.  The
// shut-down removes the services after the sources.
TEST(StartupOrder, TheTrafficSourcesHoldTheTmcSourceOverTheReplayFile) {
    inOwnProcess([] {
        std::vector<std::string> settings = kQuietStart;
        settings.push_back("TMCDataPath = \\town.rds");
        ProgramRun run(settings);
        run.root.writeFile("town.rds", "D123 3410 0A93 CD46\nD123 3410 4065 3039\n");
        run.subsystems.buildProgramTraffic();
        bool installed = false;
        bool tmcSource = false;
        bool replaying = false;
        run.whileShown = [&](Navigator& navigator) {
            installed = app::TrafficServices::installed() != nullptr;
            auto* traffic = navigator.modules().find<app::ModuleSet>();
            tmcSource = traffic != nullptr && dynamic_cast<services::traffic::TmcModule*>(
                                                  traffic->get(app::TrafficKind::kTmc)) != nullptr;
            replaying = navigator.modules().find<services::traffic::TmcReceiver>() != nullptr;
        };
        run.start();
        EXPECT_TRUE(installed);
        EXPECT_TRUE(tmcSource);
        EXPECT_TRUE(replaying);
        EXPECT_EQ(app::TrafficServices::installed(), nullptr) << "removed at the shut-down";
        EXPECT_NE(run.root.readFile("log.txt").find("TMC: replaying 2 RDS groups from \\town.rds"),
                  std::string::npos);
    });
}

// The sources are gathered before a map opens: its opening starts them
// while ShowJams or UseJams is on; with both off they wait.
TEST(StartupOrder, TheMapOpeningStartsTheTrafficSourcesWhileJamsAreOn) {
    for (const char* jams : {"ShowJams = 1", "UseJams = 1", "ShowJams = 0"}) {
        SCOPED_TRACE(jams);
        inOwnProcess([jams] {
            std::vector<std::string> settings = kQuietStart;
            settings.push_back("TMCDataPath = \\town.rds");
            settings.push_back(jams);
            ProgramRun run(settings);
            run.root.writeFile("town.rds", "D123 3410 0A93 CD46\n");
            run.subsystems.buildProgramTraffic();
            bool before = true;
            bool started = false;
            bool replaying = false;
            run.whileShown = [&](Navigator& navigator) {
                auto* traffic = navigator.modules().find<app::ModuleSet>();
                auto* tmc =
                    traffic != nullptr
                        ? dynamic_cast<services::traffic::TmcModule*>(traffic->get(app::TrafficKind::kTmc))
                        : nullptr;
                auto* maps = navigator.modules().find<app::CurrentMapModule>();
                if (tmc == nullptr || maps == nullptr) return;
                before = tmc->started();
                // What the module tells once the map window opened the atlas.
                app::MapOpenedEvent opened;
                maps->events().dispatch(opened);
                started = tmc->started();
                auto* replay = dynamic_cast<services::traffic::RdsGroupReplay*>(
                    navigator.modules().find<services::traffic::TmcReceiver>());
                replaying = replay != nullptr && replay->isOn();
            };
            run.start();
            const bool on = std::string(jams).back() == '1';
            EXPECT_FALSE(before) << "no map was open";
            EXPECT_EQ(started, on);
            EXPECT_EQ(replaying, on);
        });
    }
}

// The path ahead and the jam runs are modules of the running program over
// its route manager: a route installed reaches both (the path ahead queues
// a rebuild, the jam runs a note for the map window).  Shut-down takes them
// out of the table before the manager goes, as the order above shows.
TEST(StartupOrder, ThePathAheadAndTheJamRunsFollowTheProgramsRouteManager) {
    inOwnProcess([] {
        ProgramRun run(kQuietStart);
        run.subsystems.buildProgramRoutes();
        bool built = false;
        std::uint32_t rebuildsBefore = 0;
        std::uint32_t rebuildsAfter = 0;
        std::uint32_t notesBefore = 0;
        std::uint32_t notesAfter = 0;
        run.whileShown = [&](Navigator& navigator) {
            auto* routes = dynamic_cast<guidance::RouteManager*>(navigator.routeManager());
            auto* ahead = navigator.modules().find<guidance::PathAheadModule>();
            auto* jams = navigator.modules().find<guidance::RouteJamRuns>();
            built = routes != nullptr && ahead != nullptr && jams != nullptr;
            if (!built) return;
            auto leg = std::make_unique<guidance::RoadAheadRoute>();
            // Points go in from the last.
            leg->appendPoint(os::Point3{1000, 3000, 0}, 5, 7);
            leg->appendPoint(os::Point3{1000, 1000, 0}, 5, 7);
            leg->finish();
            guidance::CompositeRoute route;
            app::RoutePlanPoint end(os::Point{1000, 3000});
            ASSERT_TRUE(route.appendLeg(std::move(leg), end));
            rebuildsBefore = ahead->mainThread().pendingCount();
            notesBefore = jams->mainThread().pendingCount();
            routes->installPlannedRoute(route, app::RouteOptions{}, 0);
            rebuildsAfter = ahead->mainThread().pendingCount();
            notesAfter = jams->mainThread().pendingCount();
        };
        run.start();
        ASSERT_TRUE(built);
        EXPECT_EQ(rebuildsAfter, rebuildsBefore + 1);
        EXPECT_EQ(notesAfter, notesBefore + 1);
    });
}

// The maps and the atlas read the view's scale levels while the program
// runs: the level value of a scale level gives that level back.
TEST(StartupOrder, TheMapsReadTheViewsScaleLevelsWhileTheProgramRuns) {
    inOwnProcess([] {
        ProgramRun run(kQuietStart);
        std::int32_t level = -1;
        run.whileShown = [&](Navigator&) {
            level = map::ScaleLevels::levelOf(render::MapViewport::levelZoom(8));
        };
        run.start();
        EXPECT_EQ(level, 8);
    });
}

// The atlas makes its routing graph with the routing area's reader while
// the program runs.
TEST(StartupOrder, TheAtlasRoutingGraphIsTheRoutingAreasWhileTheProgramRuns) {
    inOwnProcess([] {
        ProgramRun run(kQuietStart);
        bool installed = false;
        bool notLoaded = false;
        run.whileShown = [&](Navigator&) {
            const map::TGraphFactory factory = map::tGraphFactory();
            installed = factory == &routing::createTGraphFile;
            if (factory) {
                const std::unique_ptr<map::TGraph> graph = factory();
                notLoaded = dynamic_cast<routing::TGraphFile*>(graph.get()) != nullptr && !graph->isLoaded();
            }
        };
        run.start();
        EXPECT_TRUE(installed);
        EXPECT_TRUE(notLoaded);
    });
}

// --- A second start -----------------------------------------------------------------------------

std::string utf16Bytes(const std::u16string& text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

TEST(SecondStart, HandsTheRequestToTheRunningInstanceAndBuildsNothing) {
    using Sent = HandOverPlatform::Sent;
    struct Case {
        std::vector<std::u16string> arguments;
        std::vector<Sent> sent;
    };
    const std::u16string map = u"\\My Maps\\europe.ym7";
    const Case cases[] = {
        {{}, {{65, ""}}},
        {{map}, {{65, ""}, {54, utf16Bytes(map + u'\0')}}},
        {{u"-Language", u"419"}, {{65, ""}, {55, std::string("\x19\x04", 2)}}},
        {{u"-Language", u"419", map},
         {{65, ""}, {54, utf16Bytes(map + u'\0')}, {55, std::string("\x19\x04", 2)}}},
        {{u"-HideActive"}, {{66, ""}}},
        {{u"-HideActive", u"-Language", u"419", map}, {{66, ""}}},
    };
    os::Thread::isMainThread();
    os::testing::TempFolder lockFolder("lock");
    os::SingleInstance running(lockFolder.path().c_str());
    ASSERT_FALSE(running.isAlreadyRunning());
    for (const Case& c : cases) {
        os::SingleInstance second(lockFolder.path().c_str());
        ASSERT_TRUE(second.isAlreadyRunning());
        app::testing::FakeNativeWindow nativeWindow{800, 480};
        app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
        HandOverPlatform platform{&display};
        Log log;
        RecordingSubsystems subsystems(log);
        Navigator navigator(subsystems);
        os::Vector<os::String> arguments;
        for (const std::u16string& argument : c.arguments) arguments.pushBack(os::String(argument.c_str()));
        EXPECT_EQ(navigator.handleStartup(u"\\Program\\orvalis", arguments, second), 0);
        EXPECT_EQ(platform.sent, c.sent) << c.arguments.size() << " arguments";
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(nativeWindow.shows, 0);
    }
}

// A folder of personal data of its own makes a full instance, even while
// another one runs, and becomes the documents folder of the run.
TEST(SecondStart, SandboxAndPersonalFolderAlwaysRunAFullInstance) {
    struct Case {
        std::vector<std::u16string> arguments;
        const char16_t* documents;
        const char* madeFolder;
    };
    const Case cases[] = {
        {{u"-sandbox"}, u"\\Program\\SandboxUserData", "Program/SandboxUserData"},
        {{u"-personalDir", u"\\Mine"}, u"\\Mine", "Mine"},
        // The named folder wins over the sandbox.
        {{u"-sandbox", u"-personalDir", u"\\Mine"}, u"\\Mine", "Mine"},
    };
    for (const Case& c : cases) {
        inOwnProcess([&] {
            ProgramRun run(kQuietStart);
            os::Path::setApplicationFolder(os::Path(u"\\Program"));
            // The run's own guard holds the lock: this one finds it taken.
            os::SingleInstance second(run.lockFolder.path().c_str());
            ASSERT_TRUE(second.isAlreadyRunning());
            os::Vector<os::String> list;
            for (const std::u16string& argument : c.arguments) list.pushBack(os::String(argument.c_str()));
            EXPECT_EQ(run.navigator->handleStartup(u"\\Program\\orvalis", list, second), 0);
            EXPECT_TRUE(run.platform.sent.empty());
            EXPECT_EQ(run.secondStage, std::optional<bool>(true));
            EXPECT_NE(std::find(run.log.begin(), run.log.end(), "build MenuStack"), run.log.end());
            const os::String documents = os::Path::documentsFolder().text();
            EXPECT_EQ(std::u16string(documents.c_str(), documents.length()), std::u16string(c.documents));
            EXPECT_TRUE(std::filesystem::is_directory(run.root.hostOf(c.madeFolder)));
        });
    }
}

// A personal folder that cannot be made ends the start: the run would
// otherwise share the folder of the instance already running.
TEST(SecondStart, APersonalFolderThatCannotBeMadeEndsTheStartWithAnError) {
    const std::vector<std::vector<std::u16string>> cases = {{u"-personalDir", u"\\Taken\\Mine"},
                                                            {u"-sandbox"}};
    for (const auto& arguments : cases) {
        inOwnProcess([&] {
            ProgramRun run(kQuietStart);
            os::Path::setApplicationFolder(os::Path(u"\\Program"));
            // A file stands where each folder would have to be made.
            run.root.writeFile("Taken", "x");
            run.root.makeFolder("Program");
            run.root.writeFile("Program/SandboxUserData", "x");
            os::SingleInstance second(run.lockFolder.path().c_str());
            os::Vector<os::String> list;
            for (const std::u16string& argument : arguments) list.pushBack(os::String(argument.c_str()));
            EXPECT_NE(run.navigator->handleStartup(u"\\Program\\orvalis", list, second), 0);
            EXPECT_TRUE(run.log.empty()) << linesOf(run.log);
            EXPECT_TRUE(run.platform.sent.empty());
            ASSERT_EQ(run.platform.boxes.size(), 1u);
            EXPECT_NE(run.platform.boxes[0].find(u"personal data folder"), std::u16string::npos);
        });
    }
}

// Second stage: the raw GPS log stays on only when the user left it on and
// the developer command that keeps it is active; the TMC log always goes off.
TEST(StartupOrder, TheGpsLogStaysOnOnlyWhileItsDeveloperCommandIsActive) {
    struct Case {
        const char* stored;
        std::int32_t command;
        bool expected;
    };
    const Case cases[] = {{"1", 0, false}, {"1", 1, true}, {"0", 1, false}, {"0", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("stored ") + c.stored + ", command " + std::to_string(c.command));
        inOwnProcess([&] {
            std::vector<std::string> lines = kQuietStart;
            lines.push_back(std::string("LogCOMPorts = ") + c.stored);
            lines.push_back("LogTMCData = 1");
            ProgramRun run(lines);
            run.subsystems.recording().setQuery(Query::SaveGpsLogCommand, c.command);
            bool logCom = !c.expected;
            bool logTmc = true;
            run.whileShown = [&](Navigator&) {
                logCom = settings::Settings::instance().LogCOMPorts.get();
                logTmc = settings::Settings::instance().LogTMCData.get();
            };
            run.start();
            EXPECT_EQ(logCom, c.expected);
            EXPECT_FALSE(logTmc);
        });
    }
}

// The received-messages store comes only when the chat service says it is
// available; a built service that is not leaves it out.
TEST(StartupOrder, TheMessageStoreWaitsForAnAvailableChatService) {
    inOwnProcess([] {
        ProgramRun run(kQuietStart);
        run.subsystems.recording().setQuery(Query::ChatServiceAvailable, 0);
        const Log log = run.start();
        EXPECT_NE(std::find(log.begin(), log.end(), "build ChatService"), log.end());
        EXPECT_EQ(std::find(log.begin(), log.end(), "build MessageStore"), log.end()) << linesOf(log);
        EXPECT_EQ(std::find(log.begin(), log.end(), "delete MessageStore"), log.end());
    });
}

// --- Quitting -----------------------------------------------------------------------------------

TEST(Quit, AsksUnlessSilentAndRestartsOnlyThroughTheGuard) {
    struct Case {
        const char* name;
        bool restart;
        bool silent;
        bool dontAsk;
        std::int32_t answer;
        std::int32_t result;
        bool asked;
        bool quitSound;
        bool restartRequested;
    };
    const Case cases[] = {
        {"asked, yes", false, false, false, 1, 1, true, true, false},
        {"asked, no", false, false, false, 0, 0, true, false, false},
        {"not asked", false, false, true, 0, 1, false, true, false},
        {"silent", false, true, false, 0, 1, false, false, false},
        {"restart", true, false, false, 0, 1, false, false, true},
        {"silent restart", true, true, false, 0, 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inOwnProcess([&c] {
            std::vector<std::string> lines = kQuietStart;
            lines.push_back(std::string("QuitPromptDontAsk = ") + (c.dontAsk ? "1" : "0"));
            ProgramRun run(lines);
            run.guard.setRestartExecutable(u"/bin/true");
            run.subsystems.answer(Dialog::QuitPrompt, {c.answer});
            std::int32_t result = -1;
            run.whileShown = [&](Navigator& navigator) { result = navigator.quit(c.restart, c.silent); };
            const Log log = run.start({u"-SuppressMessages"});
            EXPECT_EQ(result, c.result);
            const auto has = [&log](const char* line) {
                return std::find(log.begin(), log.end(), line) != log.end();
            };
            EXPECT_EQ(has("ask QuitPrompt"), c.asked);
            EXPECT_TRUE(has("run SaveMapCenter"));
            // The "onQuit" sound follows a quit the user confirmed only.
            EXPECT_EQ(has("run PlayQuitSound"), c.quitSound) << linesOf(log);
            EXPECT_EQ(run.guard.isRestartRequested(), c.restartRequested);
            if (c.restartRequested) {
                ASSERT_EQ(run.guard.restartArguments().size(), 1u);
                EXPECT_EQ(run.guard.restartArguments()[0], os::String(u"-SuppressMessages"));
            }
        });
    }
}

TEST(Quit, TheQuittingEventComesOnce) {
    inOwnProcess([] {
        ProgramRun run(kQuietStart);
        run.whileShown = [](Navigator& navigator) {
            navigator.notifyQuitting();
            navigator.notifyQuitting();
        };
        const Log log = run.start();
        EXPECT_EQ(std::count(log.begin(), log.end(), "event Quitting"), 1);
        // It came from the map window, before the modal run ended.
        const auto quitting = std::find(log.begin(), log.end(), "event Quitting");
        EXPECT_LT(std::find(log.begin(), log.end(), "run LoadRoute"), quitting);
        EXPECT_LT(quitting, std::find(log.begin(), log.end(), "run StopNews"));
    });
}

}  // namespace
}  // namespace program

namespace program {
namespace {

// A termination signal may come while the program still sets itself up:
// before the navigator exists, or before its messages run.  The request is
// kept and the start-up ends as a silent quit would end it; a second one
// while it waits is reported as a quit already under way.
TEST(Quit, ATerminationRequestDuringSetUpEndsTheStartUpWithoutTheQuestion) {
    for (const bool beforeTheNavigator : {true, false}) {
        SCOPED_TRACE(beforeTheNavigator ? "before the navigator" : "before its messages run");
        inOwnProcess([beforeTheNavigator] {
            if (beforeTheNavigator) {
                EXPECT_EQ(Navigator::requestQuitSilently(), Navigator::QuitRequest::Pending);
            }
            ProgramRun run(kQuietStart);
            EXPECT_EQ(Navigator::requestQuitSilently(), beforeTheNavigator
                                                            ? Navigator::QuitRequest::AlreadyRequested
                                                            : Navigator::QuitRequest::Pending);
            EXPECT_EQ(Navigator::requestQuitSilently(), Navigator::QuitRequest::AlreadyRequested);
            // What the map window's modal run does while it shows: the
            // messages waiting for the application run.
            run.whileShown = [](Navigator& navigator) { app::testing::pumpAll(navigator.host().pump()); };
            const Log log = run.start();
            const auto has = [&log](const char* line) {
                return std::find(log.begin(), log.end(), line) != log.end();
            };
            EXPECT_TRUE(has("run SaveMapCenter")) << linesOf(log);
            EXPECT_FALSE(has("ask QuitPrompt"));
            EXPECT_FALSE(has("run PlayQuitSound"));
            EXPECT_EQ(std::count(log.begin(), log.end(), "event Quitting"), 1);
        });
    }
}

// When the waiting quit runs before the map window exists (a dialog of the
// first stage pumps the messages), its exit sequence finds nothing to close:
// the map window must then not be run at all, or nothing would ever close it.
TEST(Quit, AQuitThatRanBeforeTheMapWindowKeepsItFromRunning) {
    inOwnProcess([] {
        EXPECT_EQ(Navigator::requestQuitSilently(), Navigator::QuitRequest::Pending);
        ProgramRun run(kQuietStart);
        Navigator& navigator = *run.navigator;
        run.subsystems.recording().setRunHook(Step::RegisterGauges, [&navigator](std::intptr_t) {
            app::testing::pumpAll(navigator.host().pump());
        });
        // The window closes only when something closes it; a run of it here
        // would never return.
        run.subsystems.recording().setMapWindowShown([](app::Window&) {});
        const Log log = run.start();
        const auto has = [&log](const char* line) {
            return std::find(log.begin(), log.end(), line) != log.end();
        };
        // The exit sequence ran, and found no window.
        EXPECT_TRUE(has("run StopMusic")) << linesOf(log);
        EXPECT_FALSE(has("shown MapWindow"));
        EXPECT_EQ(std::count(log.begin(), log.end(), "event Quitting"), 1);
    });
}

}  // namespace
}  // namespace program
