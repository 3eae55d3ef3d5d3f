// The navigator's built-in commands and its exit sequence, on a fake screen
// with the later subsystems answered by RecordingSubsystems.  Records posted
// with commands are checked for being freed exactly once: a record left
// behind is an unreachable block that the leak checker finds right after
// the command, a record freed twice stops the test under the sanitizer.
#include "program/root/Commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/base/ApplicationBase.h"
#include "app/core/Services.h"
#include "app/events/ApplicationEvents.h"
#include "app/events/WindowEvents.h"
#include "app/map/CurrentMapModule.h"
#include "app/map/MapAccess.h"
#include "app/route/RouteRecords.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietMapWindow.h"
#include "app/window/Window.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/system/Functor.h"
#include "base/testing/Sanitizers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/String.h"
#include "base/text/Translator.h"
#include "base/threads/EventHandlers.h"
#include "base/threads/StatusFlags.h"
#include "program/root/Navigator.h"
#include "program/root/Subsystems.h"
#include "program/testing/CommandTestPeer.h"
#include "program/testing/NavigatorOnScreen.h"
#include "program/testing/RecordingSubsystems.h"
#include "settings/Settings.h"

#if defined(ORVALIS_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace program {

namespace {

using app::testing::RecordingWindow;
using testing::Log;
using testing::RecordingSubsystems;

std::int32_t gProcessEnds = 0;
void countProcessEnd() { ++gProcessEnds; }

std::int32_t gCrashReports = 0;
int countCrashReport(const os::String&, std::uintptr_t) {
    ++gCrashReports;
    return 0;
}

// Unreachable blocks now; 0 where no leak checker runs.
int leakedBlocks() {
#if defined(ORVALIS_ADDRESS_SANITIZER)
    return __lsan_do_recoverable_leak_check();
#else
    return 0;
#endif
}

template <class T>
std::intptr_t word(T* pointer) {
    return reinterpret_cast<std::intptr_t>(pointer);
}

os::ESEH* crashCopy() {
    os::ExceptionRecord record;
    record.code = 0xC0000005u;
    return new os::ESEH(0, record, 0, &countCrashReport);
}

class Commands : public ::testing::Test, protected testing::NavigatorOnScreen {
protected:
    Commands() {
        navigator.host().start();
        previousEnd_ = app::ApplicationBase::setProcessEnd(&countProcessEnd);
        gProcessEnds = 0;
        gCrashReports = 0;
    }
    ~Commands() override { app::ApplicationBase::setProcessEnd(previousEnd_); }

    std::int32_t pump() { return app::testing::pumpAll(navigator.host().pump()); }
    bool pumpOne() { return navigator.host().pump().pumpOnce(0); }
    Log takeLog() {
        Log taken;
        taken.swap(log);
        return taken;
    }
    std::vector<std::u16string> boxTexts() const {
        std::vector<std::u16string> texts;
        for (const auto& box : platform.boxes) texts.push_back(box.second);
        return texts;
    }

    std::vector<std::string> windowLog;

private:
    app::ApplicationBase::ProcessEnd previousEnd_ = nullptr;
};

// --- Records -----------------------------------------------------------------------------

TEST_F(Commands, EachRecordIsFreedOnceWhetherOrNotItsCommandActs) {
    struct Case {
        const char* name;
        std::int32_t id;
        std::intptr_t (*record)();
        // The error boxes shown; "*": the out-of-memory message, the base's,
        // is not looked at.
        std::vector<std::u16string> boxes;
        std::int32_t processEnds;
        std::int32_t crashReports;
    };
    const Case cases[] = {
        {"error message",
         os::ApplicationBaseSeam::CommandErrorMessage,
         [] { return word(new os::ErrorMessageReport(new os::String(u"Card removed"), false)); },
         {u"Card removed"},
         0,
         0},
        {"fatal error message",
         os::ApplicationBaseSeam::CommandErrorMessage,
         [] { return word(new os::ErrorMessageReport(new os::String(u"Settings lost"), true)); },
         {u"Settings lost"},
         1,
         0},
        {"error message without its text",
         os::ApplicationBaseSeam::CommandErrorMessage,
         [] { return word(new os::ErrorMessageReport(nullptr, false)); },
         {},
         0,
         0},
        {"no error record",
         os::ApplicationBaseSeam::CommandErrorMessage,
         [] { return std::intptr_t{0}; },
         {},
         1,
         0},
        {"thread crash reported",
         os::ApplicationBaseSeam::CommandThreadCrash,
         [] { return word(new os::ThreadCrashReport(crashCopy(), false)); },
         {},
         0,
         1},
        {"thread crash without its copy",
         os::ApplicationBaseSeam::CommandThreadCrash,
         [] { return word(new os::ThreadCrashReport(nullptr, false)); },
         {},
         0,
         0},
        {"thread out of memory",
         os::ApplicationBaseSeam::CommandOutOfMemory,
         [] {
             return word(new os::OutOfMemoryReport{65536, 1024});
         },
         {u"*"},
         0,
         0},
        {"out of memory that ends the program",
         os::ApplicationBaseSeam::CommandOutOfMemory,
         [] {
             return word(new os::OutOfMemoryReport{-1, 1024});
         },
         {u"*"},
         1,
         0},
        {"route start",
         command::kStartRouteCalculation,
         [] {
             return word(new app::RoutePlanPoint{{1, 2}});
         },
         {},
         0,
         0},
        {"route to point",
         command::kRouteToPoint,
         [] {
             return word(new app::RoutePlanPoint{{3, 4}});
         },
         {},
         0,
         0},
        {"route point appended",
         command::kAppendRoutePoint,
         [] {
             return word(new app::RoutePlanPoint{{5, 6}});
         },
         {},
         0,
         0},
        {"route start without a point",
         command::kStartRouteCalculation,
         [] { return std::intptr_t{0}; },
         {},
         0,
         0},
    };
    ASSERT_EQ(leakedBlocks(), 0) << "blocks were lost before the commands ran";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.boxes.clear();
        gProcessEnds = 0;
        gCrashReports = 0;
        navigator.postMessage(c.id, c.record());
        EXPECT_EQ(pump(), 1);
        if (c.boxes != std::vector<std::u16string>{u"*"}) {
            EXPECT_EQ(boxTexts(), c.boxes);
        }
        EXPECT_EQ(gProcessEnds, c.processEnds);
        EXPECT_EQ(gCrashReports, c.crashReports);
        EXPECT_EQ(leakedBlocks(), 0);
    }
}

// A command the host will never deliver still has its record freed: one
// waiting when the host stops, and one posted after that.  The status
// records count their frees through the flags they share.
TEST_F(Commands, RecordsOfCommandsThatNeverRunAreFreed) {
    const auto flags = std::make_shared<os::StatusFlags>();
    const auto status = [&flags]() {
        auto* record = new os::StatusCommand;
        record->flags = flags;
        record->title = new os::String(u"title");
        return word(record);
    };
    const auto postAll = [&] {
        navigator.postMessage(os::ApplicationBaseSeam::CommandErrorMessage,
                              word(new os::ErrorMessageReport(new os::String(u"lost"), true)));
        navigator.postMessage(os::ApplicationBaseSeam::CommandThreadCrash,
                              word(new os::ThreadCrashReport(crashCopy(), true)));
        navigator.postMessage(os::ApplicationBaseSeam::CommandOutOfMemory,
                              word(new os::OutOfMemoryReport{-1, 0}));
        for (std::int32_t id :
             {command::kStartRouteCalculation, command::kRouteToPoint, command::kAppendRoutePoint})
            navigator.postMessage(id, word(new app::RoutePlanPoint{{1, 2}}));
        for (std::int32_t id :
             {os::ApplicationBaseSeam::CommandBeginStatus, os::ApplicationBaseSeam::CommandUpdateStatus,
              os::ApplicationBaseSeam::CommandEndStatus})
            navigator.postMessage(id, status());
        // Values, not records: nothing to free.
        navigator.postMessage(8, 4);
        navigator.postMessage(command::kExitStep, 0);
    };
    ASSERT_EQ(leakedBlocks(), 0) << "blocks were lost before the commands were posted";
    postAll();
    EXPECT_EQ(flags.use_count(), 4);
    navigator.host().stop();
    EXPECT_EQ(flags.use_count(), 1) << "status records left at the stop";
    EXPECT_EQ(leakedBlocks(), 0);
    postAll();
    EXPECT_EQ(flags.use_count(), 1) << "status records posted after the stop";
    EXPECT_EQ(leakedBlocks(), 0);
    // None of them ran.
    EXPECT_EQ(gProcessEnds, 0);
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(takeLog(), Log{});
}

TEST_F(Commands, RoutePointsReachTheRouteManagerAndANullPointIsIgnored) {
    std::vector<std::string> seen;
    for (Step step : {Step::StartRouteCalculation, Step::RouteToPoint, Step::AppendRoutePoint})
        subsystems.setRunHook(step, [&seen, step](std::intptr_t argument) {
            const auto* point = reinterpret_cast<const app::RoutePlanPoint*>(argument);
            seen.push_back(std::string(nameOf(step)) + " " + std::to_string(point->position().x) + "," +
                           std::to_string(point->position().y));
        });
    navigator.handleCommand(command::kStartRouteCalculation, word(new app::RoutePlanPoint{{10, -20}}));
    navigator.handleCommand(command::kRouteToPoint, word(new app::RoutePlanPoint{{30, 40}}));
    navigator.handleCommand(command::kAppendRoutePoint, word(new app::RoutePlanPoint{{-5, 6}}));
    for (std::int32_t id :
         {command::kStartRouteCalculation, command::kRouteToPoint, command::kAppendRoutePoint})
        navigator.handleCommand(id, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"StartRouteCalculation 10,-20", "RouteToPoint 30,40",
                                              "AppendRoutePoint -5,6"}));
}

// A crash of a worker thread that asks to be rethrown becomes the
// application thread's own crash; its record is freed all the same.
TEST_F(Commands, AThreadCrashToRethrowIsThrownOnTheApplicationThread) {
    auto* record = new os::ThreadCrashReport(crashCopy(), true);
    try {
        navigator.handleCommand(os::ApplicationBaseSeam::CommandThreadCrash, word(record));
        ADD_FAILURE() << "the crash was not thrown";
    } catch (const os::ESEH& crash) {
        EXPECT_EQ(crash.code(), 0xC0000005u);
        EXPECT_EQ(crash.reporter(), &countCrashReport);
    }
    EXPECT_EQ(gCrashReports, 0);
    EXPECT_EQ(leakedBlocks(), 0);
}

// --- Forwarded requests -----------------------------------------------------------------

TEST_F(Commands, ForwardedRequestsOfBothLayoutsRunOnlyTheirThreeCommands) {
    settings::Settings& settings = settings::Settings::instance();
    const std::int32_t savedSystem = settings.SystemLanguage.get();
    const std::int32_t savedMap = settings.MapLanguage.get();
    const os::String savedKeyboards = settings.KbrdLangs.get();
    settings.SystemLanguage.set(1033);
    settings.MapLanguage.set(1033);

    const std::uint16_t german = 0x0407;
    const char16_t path[] = u"\\Maps\\Europe.ym7";
    RecordingWindow dialog("dialog", windowLog);
    dialog.closesWithChild(false);
    navigator.windowStack().push(&dialog);

    struct Case {
        std::int32_t command;
        const void* data;
        std::int32_t length;
    };
    // 55 with a byte count too short for a language id is not read.
    const Case ignored[] = {{42, &german, 2}, {65, &german, 2}, {55, &german, 1}, {54, nullptr, 4}};
    for (const Case& c : ignored) {
        ForwardedRequest inner{c.command, c.data, c.length};
        const ForwardedRequest* holder = &inner;
        ForwardedRequestAlt alt{c.command, c.length, c.data};
        navigator.handleCommand(command::kForwardedRequest, word(&holder));
        navigator.handleCommand(command::kForwardedRequestAlt, word(&alt));
    }
    navigator.handleCommand(command::kForwardedRequest, 0);
    navigator.handleCommand(command::kForwardedRequestAlt, 0);
    EXPECT_EQ(takeLog(), Log{});
    EXPECT_EQ(settings.SystemLanguage.get(), 1033);
    EXPECT_FALSE(dialog.closed);

    // The language through the first layout.
    {
        ForwardedRequest inner{55, &german, 2};
        const ForwardedRequest* holder = &inner;
        navigator.handleCommand(command::kForwardedRequest, word(&holder));
        EXPECT_EQ(settings.SystemLanguage.get(), 0x0407);
        EXPECT_EQ(settings.MapLanguage.get(), 0x0407);
    }
    // The language back through the second layout.
    {
        const std::uint16_t english = 1033;
        ForwardedRequestAlt alt{55, 2, &english};
        navigator.handleCommand(command::kForwardedRequestAlt, word(&alt));
        EXPECT_EQ(settings.SystemLanguage.get(), 1033);
    }
    // A map path, its length in bytes without the terminator.
    for (std::int32_t id : {command::kForwardedRequest, command::kForwardedRequestAlt}) {
        ForwardedRequest inner{54, path, static_cast<std::int32_t>(sizeof(path) - 2)};
        const ForwardedRequest* holder = &inner;
        ForwardedRequestAlt alt{54, inner.length, path};
        navigator.handleCommand(id, id == command::kForwardedRequest ? word(&holder) : word(&alt));
    }
    EXPECT_EQ(takeLog(), (Log{"build Atlas", "run CloseOverMapWindow", "run ShowMapOnTop",
                              "run CloseOverMapWindow", "run ShowMapOnTop"}));
    // The exit sequence's step: the dialog on top closes.
    {
        ForwardedRequestAlt alt{29, 0, nullptr};
        navigator.handleCommand(command::kForwardedRequestAlt, word(&alt));
        EXPECT_TRUE(dialog.closed);
        EXPECT_EQ(dialog.result, app::Window::kCloseAll);
    }
    navigator.windowStack().clear();

    settings.SystemLanguage.set(savedSystem);
    settings.MapLanguage.set(savedMap);
    settings.KbrdLangs.set(savedKeyboards);
}

// The sender's buffer may put the data on an odd byte: it is read as it
// lies, whatever its alignment (the sanitizer stops a misaligned read).
TEST_F(Commands, ForwardedDataOnAnOddAddressIsRead) {
    settings::Settings& settings = settings::Settings::instance();
    const std::int32_t savedSystem = settings.SystemLanguage.get();
    const std::int32_t savedMap = settings.MapLanguage.get();
    const os::String savedKeyboards = settings.KbrdLangs.get();
    settings.SystemLanguage.set(1033);
    settings.MapLanguage.set(1033);

    alignas(8) unsigned char buffer[64] = {};
    unsigned char* const odd = buffer + 1;
    const std::uint16_t german = 0x0407;
    std::memcpy(odd, &german, sizeof german);
    ForwardedRequestAlt language{55, 2, odd};
    navigator.handleCommand(command::kForwardedRequestAlt, word(&language));
    EXPECT_EQ(settings.SystemLanguage.get(), 0x0407);
    EXPECT_EQ(settings.KbrdLangs.get(), os::String(u"0409 0407"));

    const char16_t path[] = u"\\Maps\\A.ym7";
    std::memcpy(odd, path, sizeof path);
    ForwardedRequest inner{54, odd, static_cast<std::int32_t>(sizeof path)};
    const ForwardedRequest* holder = &inner;
    navigator.handleCommand(command::kForwardedRequest, word(&holder));
    EXPECT_EQ(takeLog(), (Log{"build Atlas", "run CloseOverMapWindow", "run ShowMapOnTop"}));

    settings.SystemLanguage.set(savedSystem);
    settings.MapLanguage.set(savedMap);
    settings.KbrdLangs.set(savedKeyboards);
}

// --- Language -----------------------------------------------------------------------------

TEST_F(Commands, LanguageCommandChangesOnlyWhatDiffers) {
    settings::Settings& settings = settings::Settings::instance();
    const std::int32_t savedSystem = settings.SystemLanguage.get();
    const std::int32_t savedMap = settings.MapLanguage.get();
    const os::String savedKeyboards = settings.KbrdLangs.get();

    settings.SystemLanguage.set(0x0407);
    settings.MapLanguage.set(0x0407);
    settings.KbrdLangs.set(os::String(u"left alone"));
    std::uint16_t language = 0x0407;
    navigator.handleCommand(command::kSetLanguage, word(&language));
    EXPECT_EQ(settings.KbrdLangs.get(), os::String(u"left alone"));

    // The map's language alone differs: both are written, and the keyboards.
    settings.MapLanguage.set(1033);
    navigator.handleCommand(command::kSetLanguage, word(&language));
    EXPECT_EQ(settings.SystemLanguage.get(), 0x0407);
    EXPECT_EQ(settings.MapLanguage.get(), 0x0407);
    EXPECT_EQ(settings.KbrdLangs.get(), os::String(u"0409 0407"));

    language = 0x040c;
    navigator.handleCommand(command::kSetLanguage, word(&language));
    EXPECT_EQ(settings.SystemLanguage.get(), 0x040c);
    EXPECT_EQ(settings.KbrdLangs.get(), os::String(u"0409 040c"));

    settings.SystemLanguage.set(savedSystem);
    settings.MapLanguage.set(savedMap);
    settings.KbrdLangs.set(savedKeyboards);
}

// --- Commands that reach later subsystems ------------------------------------------------

TEST_F(Commands, RouteAndServiceCommandsReachTheirSubsystems) {
    struct Case {
        std::int32_t id;
        std::intptr_t parameter;
        Log expected;
    };
    const Case cases[] = {
        {2, 0, {"run RefreshRouteDisplay"}},
        {10, 0, {"run RefreshRouteDisplay"}},
        {3, 0, {"run WakeSoundPlayer"}},
        {-20, 0, {"run WakeSoundPlayer"}},
        {8, 4, {"run QueueTrafficSource 4"}},
        // A finished calculation: the flags to the route manager, the
        // alternatives on bit 1, the route display in any case.
        {9, 1, {"run FinishRouteCalculation 1", "run RefreshRouteDisplay"}},
        {9, 3, {"run FinishRouteCalculation 3", "run CheckRouteAlternatives", "run RefreshRouteDisplay"}},
        {9, 0, {"run RefreshRouteDisplay"}},
        {13, 0, {"run Reroute"}},
        {14, 0, {"run ReopenAtlas"}},
        {24, 0, {"run CalculateRouteFromPlan"}},
        {25, 0, {"run ApplyUserJams"}},
        {34, 0, {"run RecalculateRoute"}},
        {43, 7, {"run MarketCommand 7"}},
        {56, 0, {"run RunScript"}},
        {59, 9, {"run ShowChatDialog 9"}},
        {60, 0, {"run CloseMenus"}},
        // Members that are not built: nothing.
        {-33, 0, {}},
        {27, 0, {}},
        {53, 0, {}},
        {-19, 0, {}},
        {28, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        navigator.handleCommand(c.id, c.parameter);
        EXPECT_EQ(takeLog(), c.expected);
    }
}

// After a language or a profile change (message 60) the open menus close
// and the map window builds its main menu anew.
TEST_F(Commands, TheRebuildMessageReopensTheMainMenuOnTheMapWindow) {
    class MenuHostMap final : public app::testing::QuietMapWindow {
    public:
        void reopenMainMenu() override { ++reopened; }
        int reopened = 0;
    };
    navigator.handleCommand(60, 0);
    EXPECT_EQ(takeLog(), Log{"run CloseMenus"}) << "no map window: nothing to reopen";
    MenuHostMap map;
    navigator.setMapWindow(&map);
    navigator.handleCommand(60, 0);
    navigator.setMapWindow(nullptr);
    EXPECT_EQ(takeLog(), Log{"run CloseMenus"});
    EXPECT_EQ(map.reopened, 1);
}

// The GPS commands take and end the holds of their kinds.
TEST_F(Commands, GpsCommandsTakeAndEndTheirHolds) {
    class LoggingGps final : public app::GpsControllerSeam {
    public:
        explicit LoggingGps(Log& log) : log_(log) {}
        bool isHubRunning() override { return true; }
        bool isSwitchedOff() override { return false; }
        bool isRouteDemoActive() override { return false; }
        bool hasLiveSource() override { return false; }
        void switchOffOrResume(std::int32_t kind) override {
            log_.push_back("off or resume " + std::to_string(kind));
        }
        void switchOnOrHold(std::int32_t kind) override {
            log_.push_back("on or hold " + std::to_string(kind));
        }
        bool hasSourceFactory(const app::Service*) override { return false; }
        void addSourceFactory(std::unique_ptr<app::Service>) override {}

    private:
        Log& log_;
    };
    Log gps;
    // Without a controller the commands do nothing.
    for (std::int32_t id : {21, 22, 36, 37}) navigator.handleCommand(id, 0);
    CommandTestPeer::setGpsController(navigator, std::make_unique<LoggingGps>(gps));
    const std::pair<std::int32_t, const char*> cases[] = {{21, "off or resume 1"},
                                                          {22, "on or hold 1"},
                                                          {36, "on or hold 4"},
                                                          {37, "off or resume 4"}};
    for (const auto& [id, expected] : cases) {
        SCOPED_TRACE(id);
        gps.clear();
        navigator.handleCommand(id, 0);
        EXPECT_EQ(gps, Log{expected});
    }
    EXPECT_EQ(takeLog(), Log{});
}

// Command 13 reroutes; the first time it finds a map open it starts the
// online services, and never again.
TEST_F(Commands, RerouteStartsTheOnlineServicesOnceAMapIsOpen) {
    class OpenMap final : public app::OpenedMap {
    public:
        void setLanguage(std::uint16_t) override {}
        std::vector<app::OpenedMapDescription> descriptions() override { return {}; }
    };
    class Opener final : public app::MapOpener {
    public:
        std::unique_ptr<app::OpenedMap> open(const app::PathAndIndex&, std::uint16_t,
                                             std::uint16_t) override {
            return std::make_unique<OpenMap>();
        }
    } opener;
    auto* maps = static_cast<app::CurrentMapModule*>(
        navigator.modules().enter(std::make_unique<app::CurrentMapModule>(opener, nullptr)));
    navigator.handleCommand(13, 0);
    EXPECT_EQ(takeLog(), Log{"run Reroute"}) << "no map open yet";

    ASSERT_TRUE(maps->open(os::String(u"\\Maps\\A.ym7"), 1033, 1033));
    navigator.handleCommand(13, 0);
    const Log online = {"run Reroute",        "ask JamsOffer",        "ask FriendsOffer",
                        "ask CloudOffer",     "run StartTrackWriter", "build PoiCategoryListener",
                        "run PlayLaunchSound"};
    EXPECT_EQ(takeLog(), online);
    navigator.handleCommand(13, 0);
    EXPECT_EQ(takeLog(), Log{"run Reroute"});
    maps->close();
    navigator.modules().destroy<app::CurrentMapModule>();
}

// Command -34 sets the language to the one whose catalogue the program
// has for the id: without one beside the program, English; the keyboards
// follow.
TEST_F(Commands, TheLanguageCommandTakesTheCatalogueLanguage) {
    settings::Settings& settings = settings::Settings::instance();
    const std::int32_t savedSystem = settings.SystemLanguage.get();
    const std::int32_t savedMap = settings.MapLanguage.get();
    const os::String savedKeyboards = settings.KbrdLangs.get();
    const struct {
        std::uint16_t asked;
        std::int32_t language;
        const char16_t* keyboards;
    } cases[] = {{0x0416, 1033, u"0409 0409"}, {1033, 1033, u"0409 0409"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        ASSERT_EQ(os::Translator::catalogueFor(c.asked, os::String()), c.language)
            << "a catalogue lies beside the tests";
        settings.SystemLanguage.set(0x040c);
        settings.MapLanguage.set(0x0407);
        settings.KbrdLangs.set(u"left");
        navigator.handleCommand(-34, c.asked);
        EXPECT_EQ(settings.SystemLanguage.get(), c.language);
        EXPECT_EQ(settings.MapLanguage.get(), c.language);
        EXPECT_EQ(settings.KbrdLangs.get(), os::String(c.keyboards));
    }
    settings.SystemLanguage.set(savedSystem);
    settings.MapLanguage.set(savedMap);
    settings.KbrdLangs.set(savedKeyboards);
}

// Command -22, a storage device changed: the tracks are reloaded; only a
// removal (parameter 1) checks the installation, which here finds the
// skin package gone, says so and ends the program.
TEST_F(Commands, AChangedStorageDeviceReloadsTracksAndOnARemovalChecksTheInstallation) {
    settings::Settings& settings = settings::Settings::instance();
    const os::String savedSkin = settings.Skin.get();
    os::testing::TempDeviceRoot root;
    settings.Skin.set(u"\\Card\\Gone.ys2");
    Navigator::rearmInstallationCheck();

    navigator.handleCommand(-22, 0);
    EXPECT_EQ(takeLog(), Log{"run ReloadTracks"});
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(gProcessEnds, 0);

    navigator.handleCommand(-22, 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "run ReloadTracks"), 1);
    EXPECT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(gProcessEnds, 1);

    Navigator::rearmInstallationCheck();
    settings.Skin.set(savedSkin);
}

// Command -30 ends the program with code 1: every window closes with it and
// the program shuts down first.
TEST_F(Commands, TheTerminateCommandClosesEverythingAndEnds) {
    RecordingWindow dialog("dialog", windowLog);
    navigator.windowStack().push(&dialog);
    navigator.handleCommand(-30, 0);
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(dialog.result, 1);
    EXPECT_EQ(gProcessEnds, 1);
    const Log taken = takeLog();
    EXPECT_NE(std::find(taken.begin(), taken.end(), "run RemovePoiCategoryLists"), taken.end());
    navigator.windowStack().clear();
    // The shut-down destroyed the process settings registry; the tests after
    // this one in the same process need settings that still work.
    app::testing::freshSettings();
}

TEST_F(Commands, TheSplashGoneMakesTheProgramReady) {
    std::int32_t ready = 0;
    os::EventConnections connections(&ready);
    connections.addFunction<app::ApplicationReadyEvent>(navigator.events(),
                                                        [](void* count, app::ApplicationReadyEvent&) {
                                                            ++*static_cast<std::int32_t*>(count);
                                                        });
    navigator.handleCommand(command::kSplashGone, 0);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(navigator.splash(), nullptr);
    EXPECT_EQ(takeLog(), Log{"run MarkMapDirty"});
}

TEST_F(Commands, AWorkItemAfterTheSplashRunsAndStaysTheCallers) {
    struct Item final : os::Functor {
        void invoke(std::int32_t id, std::intptr_t) override { calls.push_back(id); }
        std::vector<std::int32_t> calls;
    } item;
    navigator.handleCommand(command::kRunAfterSplash, word(&item));
    navigator.handleCommand(command::kRunAfterSplash, 0);
    EXPECT_EQ(item.calls, std::vector<std::int32_t>{command::kRunAfterSplash});
}

TEST_F(Commands, UnknownCommandsGoToTheTopWindow) {
    // Without a window nothing takes it, and nothing breaks.
    navigator.handleCommand(1234, 5);
    EXPECT_EQ(takeLog(), Log{});

    RecordingWindow top("top", windowLog);
    navigator.windowStack().push(&top);
    navigator.handleCommand(app::Window::kCloseCommand, 7);
    EXPECT_TRUE(top.closed);
    EXPECT_EQ(top.result, 7);
    navigator.windowStack().clear();
}

// The jams client's report of an update it could not ask for (23 with 1)
// belongs to the window on top, which the map window answers with the
// traffic balloon of its jams button.
TEST_F(Commands, TheJamsClientsReportGoesToTheTopWindow) {
    RecordingWindow top("top", windowLog);
    navigator.windowStack().push(&top);
    windowLog.clear();
    navigator.handleCommand(23, 1);
    navigator.handleCommand(32, 0);
    EXPECT_EQ(windowLog, (std::vector<std::string>{"top.onCommand 23 1", "top.onCommand 32 0"}));
    EXPECT_EQ(takeLog(), Log{}) << "no subsystem of the program's own takes them";
    EXPECT_TRUE(boxTexts().empty());
    navigator.windowStack().clear();
}

// The power monitor may ask again while the countdown dialog runs its own
// message loop: only the first request shows it.
TEST_F(Commands, PowerOffShowsOneDialogForRequestsThatArriveWhileItRuns) {
    std::int32_t dialogs = 0;
    subsystems.setRunHook(Step::ShowPowerOffDialog, [&](std::intptr_t) {
        ++dialogs;
        EXPECT_EQ(navigator.powerDialogCount().load(), 1);
        navigator.handleCommand(command::kPowerOff, 0);
        navigator.handleCommand(command::kPowerOff, 0);
        EXPECT_EQ(navigator.powerDialogCount().load(), 1);
    });
    navigator.handleCommand(command::kPowerOff, 0);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(navigator.powerDialogCount().load(), 0);

    // Once it has closed, a new request shows it again.
    navigator.handleCommand(command::kPowerOff, 0);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(navigator.powerDialogCount().load(), 0);
}

TEST_F(Commands, ThePowerCounterIsGivenBackWhenTheDialogFails) {
    subsystems.setRunHook(Step::ShowPowerOffDialog, [](std::intptr_t) { throw os::Exception(u"no dialog"); });
    EXPECT_THROW(navigator.handleCommand(command::kPowerOff, 0), os::Exception);
    EXPECT_EQ(navigator.powerDialogCount().load(), 0);
}

// --- Exit sequence ------------------------------------------------------------------------

// The map window leaves the window manager's close to the navigator, which
// quits through the exit sequence.
class MapStandIn final : public RecordingWindow {
public:
    using RecordingWindow::RecordingWindow;
    bool onCommand(std::int32_t id, std::intptr_t value) override {
        return id == kCloseCommand || RecordingWindow::onCommand(id, value);
    }
};

class ExitSequence : public Commands {
protected:
    ExitSequence()
        : map(static_cast<RecordingWindow&>(
              CommandTestPeer::holdMapWindow(navigator, std::make_unique<MapStandIn>("map", windowLog)))) {
        map.closesWithChild(false);
        navigator.windowStack().push(&map);
    }
    ~ExitSequence() override { navigator.windowStack().clear(); }

    // One message, then what the modal runs do: a closed window on top
    // leaves the stack.  Whether a message ran.
    bool step() {
        const bool ran = pumpOne();
        while (navigator.topWindow() != nullptr && navigator.topWindow() != &map &&
               navigator.topWindow()->closed)
            navigator.windowStack().pop(800, 480);
        return ran;
    }
    void push(RecordingWindow& dialog) {
        dialog.closesWithChild(false);
        navigator.windowStack().push(&dialog);
    }

    RecordingWindow& map;
    // Members, so that the stack lets go of them before they go.
    RecordingWindow first{"first", windowLog};
    RecordingWindow second{"second", windowLog};
    RecordingWindow third{"third", windowLog};
};

TEST_F(ExitSequence, ClosesOneDialogPerStepThenTheMapWindow) {
    push(first);
    push(second);
    push(third);

    navigator.postMessage(command::kBeginExit, 0);
    ASSERT_TRUE(step());  // 30: the sequence starts
    std::vector<RecordingWindow*> order{&third, &second, &first};
    for (RecordingWindow* dialog : order) {
        ASSERT_TRUE(step());
        EXPECT_TRUE(dialog->closed);
        EXPECT_EQ(dialog->result, app::Window::kCloseAll);
        EXPECT_FALSE(map.closed);
    }
    EXPECT_EQ(navigator.topWindow(), &map);
    ASSERT_TRUE(step());
    EXPECT_TRUE(map.closed);
    EXPECT_EQ(map.result, 0);
    EXPECT_FALSE(step()) << "the sequence goes on after the map window closed";
}

// The waiting step looks again only after its short wait, on the program's
// clock: nothing runs in between, so the application thread does not spin.
TEST_F(ExitSequence, WaitsWhileARouteIsCalculatedOrTheMapIsDrawn) {
    // The timer thread reads the clock the test moves.
    navigator.host().stop();
    os::ManualTickSource clock(1000);
    os::ScopedTickSource useClock(clock);
    navigator.host().start();
    // Pumps for a while of real time; whether a message or timer ran.
    const auto ranWithin = [this](std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            if (step()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    };

    navigator.postMessage(command::kBeginExit, 0);
    ASSERT_TRUE(step());
    for (auto [query, value] :
         {std::pair{Query::RouteManagerState, 4}, std::pair{Query::RouteManagerState, 5},
          std::pair{Query::MapDrawingBusy, 1}}) {
        SCOPED_TRACE(nameOf(query));
        subsystems.setQuery(query, value);
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(step());  // the step that finds the work busy
            takeLog();
            clock.advance(99);
            EXPECT_FALSE(ranWithin(std::chrono::milliseconds(150))) << "the step came before its wait ended";
            clock.advance(1);
            ASSERT_TRUE(ranWithin(std::chrono::seconds(5))) << "the step did not come after its wait";
            // The wait ended as a new start of the step: players stopped again.
            EXPECT_EQ(takeLog(), (Log{"run StopMusic", "run StopAudioOutput"}));
            EXPECT_FALSE(map.closed);
        }
        subsystems.setQuery(query, 0);
    }
    // Other route states do not hold the exit; the timer fired only once.
    subsystems.setQuery(Query::RouteManagerState, 3);
    ASSERT_TRUE(step());
    EXPECT_TRUE(map.closed);
    clock.advance(1000);
    EXPECT_FALSE(ranWithin(std::chrono::milliseconds(150)));
}

TEST_F(ExitSequence, EachStartOfAStepStopsThePlayers) {
    push(first);

    navigator.postMessage(command::kBeginExit, 0);
    while (step()) {
    }
    EXPECT_TRUE(map.closed);
    EXPECT_EQ(takeLog(),
              (Log{"run StopMusic", "run StopAudioOutput", "run StopMusic", "run StopAudioOutput"}));
}

// --- Quitting from the desktop ------------------------------------------------------------

TEST_F(ExitSequence, TheWindowManagersCloseQuitsSilentlyOnce) {
    app::CloseRequestEvent close;
    window.eventDispatcher().dispatch(close);
    window.eventDispatcher().dispatch(close);
    while (step()) {
    }
    EXPECT_TRUE(map.closed);
    EXPECT_EQ(map.result, 0);
    // No question, and one exit sequence: its players were stopped once.
    const Log taken = takeLog();
    EXPECT_EQ(std::count(taken.begin(), taken.end(), "ask QuitPrompt"), 0);
    EXPECT_EQ(std::count(taken.begin(), taken.end(), "run StopMusic"), 1);
}

// A dialog over the map (the agreement, say) is closed by the exit
// sequence, as every quit closes it, and not by the window manager's close
// with a result of its own before the quit arrives.
TEST_F(ExitSequence, TheWindowManagersCloseLeavesTheDialogToTheExitSequence) {
    push(first);
    app::CloseRequestEvent close;
    window.eventDispatcher().dispatch(close);
    while (step()) {
    }
    EXPECT_TRUE(first.closed);
    EXPECT_EQ(first.result, app::Window::kCloseAll);
    EXPECT_EQ(std::count(windowLog.begin(), windowLog.end(), "first.onCommand -4 0"), 0);
    EXPECT_TRUE(map.closed);
}

TEST_F(ExitSequence, ATerminationSignalQuitsAsTheCloseDoes) {
    ASSERT_EQ(Navigator::requestQuitSilently(), Navigator::QuitRequest::Posted);
    // The second is refused: the caller may then end the program the hard way.
    EXPECT_EQ(Navigator::requestQuitSilently(), Navigator::QuitRequest::AlreadyRequested);
    while (step()) {
    }
    EXPECT_TRUE(map.closed);
    const Log taken = takeLog();
    EXPECT_EQ(std::count(taken.begin(), taken.end(), "ask QuitPrompt"), 0);
    EXPECT_EQ(std::count(taken.begin(), taken.end(), "run StopMusic"), 1);
}

}  // namespace
}  // namespace program
