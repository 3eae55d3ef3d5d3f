/*
 * Checks the door to the subsystems from both sides: the recording double that the order tests
 * rely on, and the program's own implementation. The fixture builds a navigator over fake screen
 * objects, because building a member needs one to be passed along. Tests of the double compare a
 * shared log with the expected order of building, running and deletion; tests of the real one
 * check the class of what comes back and the seams that travel with it. The last tests need no
 * navigator and cover Member and the nameOf functions alone. Settings, network services and the
 * unseen questions are process-wide, so tests that touch them put them back.
 */
#include "program/root/Subsystems.h"
#include "program/dialogs/HeadlessQuestions.h"

#include <gtest/gtest.h>

#include <sstream>

#include <cstring>
#include <set>
#include <string>

#include "app/core/Services.h"
#include "app/fixdispatch/FixListener.h"
#include "app/modules/Module.h"
#include "app/modules/ModuleTable.h"
#include "app/monitors/BatteryMonitor.h"
#include "app/monitors/GpsTimeListener.h"
#include "app/monitors/MemoryMonitor.h"
#include "app/online/ConnectionPermission.h"
#include "app/online/TrafficCounters.h"
#include "app/testing/FakeVehiclePosition.h"
#include "app/testing/HostFakes.h"
#include "app/window/Window.h"
#include "device/network/ConnectivityService.h"
#include "device/network/DeviceConnectionChecker.h"
#include "net/socket/NetworkServices.h"
#include "program/glue/GpsTimeHolder.h"
#include "program/glue/MapPositionSettings.h"
#include "program/glue/OnlineServices.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/testing/RecordingSubsystems.h"
#include "screens/mapscreen/MapWindow.h"
#include "services/account/SettingsAccountSession.h"
#include "settings/Settings.h"

namespace program {
namespace {

using testing::Log;
using testing::RecordingSubsystems;

// A navigator over a fake screen, for subsystems that take one along.
struct NavigatorFixture {
    // The order of these members matters. Each is constructed from the one before it, the display
    // from the native window and the platform window from the display, and they are destroyed in
    // reverse.
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    // Declared before the navigator, which asks it for factories while being built and is
    // destroyed first, so the subsystems are still there when the navigator lets go of its
    // members.
    ProgramSubsystems programSubsystems;
    Navigator navigator{programSubsystems};
};

// GoogleTest makes a new fixture object for each test, so each one starts with a navigator of its
// own.
class SubsystemsTest : public ::testing::Test {
protected:
    NavigatorFixture fixture_;
    // Bound to a member of fixture_, and so has to be declared after it.
    Navigator& navigator_ = fixture_.navigator;
};

TEST_F(SubsystemsTest, RecordedObjectsLogTheirBuildingAndDeletionInOrder) {
    // Stands outside the inner block and before the subsystems because the recorded objects write
    // to it when they are deleted; the log is read only after they have gone.
    Log log;
    RecordingSubsystems subsystems(log);
    {
        // Member converts to a bare service pointer here, which drops the seams and keeps only
        // ownership.
        std::unique_ptr<app::Service> net = subsystems.service(ServiceId::NetService, navigator_);
        std::unique_ptr<app::Service> talk = subsystems.service(ServiceId::TalkConnection, navigator_);
        subsystems.run(Step::LoadWaypoints);
        std::unique_ptr<app::Window> window = subsystems.mapWindow(navigator_);
        // Released by hand ahead of the others, so the expected log can show that deletion is
        // recorded when it happens. The window and then the net service follow at the end of the
        // block, in reverse order of declaration.
        talk.reset();
    }
    EXPECT_EQ(log, (Log{"build NetService", "build TalkConnection", "run LoadWaypoints", "build MapWindow",
                        "delete TalkConnection", "delete MapWindow", "delete NetService"}));
}

TEST_F(SubsystemsTest, RecordedModulesTakeOneSlotEachAndLeaveTheTableLastFirst) {
    Log log;
    RecordingSubsystems subsystems(log);
    {
        // Owns the modules entered into it. The end of the block destroys the table, and that is
        // what produces the "delete" lines.
        app::ModuleTable table;
        std::set<std::uint32_t> ids;
        for (ModuleId id :
             {ModuleId::HostConnectors, ModuleId::MemoryMonitor, ModuleId::Route, ModuleId::UriQueue}) {
            // The module moves into the table, and the returned pointer is only borrowed. It is
            // valid until the table goes.
            app::Module* module = table.enter(subsystems.module(id, navigator_));
            ASSERT_NE(module, nullptr) << nameOf(id);
            ids.insert(module->typeId());
        }
        // Four modules with four different type ids give a set of four; two that shared an id
        // would leave three, meaning they would compete for one slot.
        EXPECT_EQ(ids.size(), 4u);
    }
    EXPECT_EQ(log, (Log{"build HostConnectors", "build MemoryMonitor", "build Route", "build UriQueue",
                        "delete UriQueue", "delete Route", "delete MemoryMonitor", "delete HostConnectors"}));
}

TEST_F(SubsystemsTest, QuestionsAreLoggedAndAnsweredAsSetElseAsIfAgreed) {
    Log log;
    RecordingSubsystems subsystems(log);
    // Only this dialog gets an answer of its own, 0 in place of the usual 1. The other three
    // questions show the unbuilt answers: 1 for Language and QuitPrompt, 0 for AtlasBuilding.
    subsystems.setAnswer(Dialog::SafetyWarning, 0);
    EXPECT_EQ(subsystems.ask(Dialog::Language), 1);
    EXPECT_EQ(subsystems.ask(Dialog::SafetyWarning), 0);
    EXPECT_EQ(subsystems.ask(Dialog::QuitPrompt), 1);
    EXPECT_EQ(subsystems.ask(Dialog::AtlasBuilding), 0);
    EXPECT_EQ(log, (Log{"ask Language", "ask SafetyWarning", "ask QuitPrompt", "ask AtlasBuilding"}));
}

TEST_F(SubsystemsTest, TheRecordedMapWindowClosesWhenShownUnlessAHookIsSet) {
    Log log;
    RecordingSubsystems subsystems(log);
    std::unique_ptr<app::Window> closing = subsystems.mapWindow(navigator_);
    // Start-up runs the map window modally, so a recorded window that stayed open would keep an
    // order test from going on. Without a hook, showing it closes it at once.
    closing->show();
    EXPECT_TRUE(closing->closed);

    int shown = 0;
    // With a hook set, showing the window calls the hook in place of closing it, which lets a test
    // act while the map is open.
    subsystems.setMapWindowShown([&](app::Window&) { ++shown; });
    std::unique_ptr<app::Window> staying = subsystems.mapWindow(navigator_);
    staying->show();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(staying->closed);
}

// The traffic counters the program builds go on from the totals of the
// earlier sessions and hand them back when they go.
TEST_F(SubsystemsTest, TrafficTotalsStartFromTheSettingsAndGoBackAtTheEnd) {
    settings::Settings& settings = settings::Settings::instance();
    // Chosen above 32 bits: 2^33 + 5 is 8589934597, and a total squeezed through a 32-bit value
    // would come back as 5.
    settings.InetTrafficInbound.set((std::uint64_t{1} << 33) + 5);
    settings.InetTrafficOutbound.set(7000);
    {
        ProgramSubsystems subsystems;
        std::unique_ptr<app::Service> service = subsystems.service(ServiceId::TrafficStats, navigator_);
        auto* counters = dynamic_cast<app::TrafficCounters*>(service.get());
        ASSERT_NE(counters, nullptr);
        EXPECT_EQ(counters->value(app::TrafficCounters::kTotalReceived), (std::uint64_t{1} << 33) + 5);
        EXPECT_EQ(counters->value(app::TrafficCounters::kTotalSent), 7000u);
        // The session count starts at zero even though the totals carry on from the settings, so
        // the two must not be read as one figure.
        EXPECT_EQ(counters->value(app::TrafficCounters::kSessionReceived), 0u);
        // The first argument counts received bytes and the second sent ones. The end of the block
        // then deletes the counters, which is when the totals are written back: 5 + 10 gives the
        // 15 checked below, and 7000 + 20 gives 7020.
        counters->add(10, 0);
        counters->add(0, 20);
    }
    EXPECT_EQ(settings.InetTrafficInbound.get(), (std::uint64_t{1} << 33) + 15);
    EXPECT_EQ(settings.InetTrafficOutbound.get(), 7020u);
    settings.InetTrafficInbound.set(0);
    settings.InetTrafficOutbound.set(0);
}

// What belongs to the program is built through the door; a subsystem that
// is not part of it yet builds nothing, and its question takes the answer
// that lets the start-up go on.
TEST_F(SubsystemsTest, TheProgramsSubsystemsBuildWhatTheProgramHolds) {
    ProgramSubsystems subsystems;
    struct Case {
        ServiceId id;
        // A plain function pointer is enough because the lambdas below capture nothing. Each does
        // a dynamic_cast, which gives null for a null service as well, so an id that built nothing
        // fails its check without crashing.
        bool (*isRightKind)(app::Service*);
    };
    const Case built[] = {
        {ServiceId::GpsTime, [](app::Service* s) { return dynamic_cast<GpsTimeHolder*>(s) != nullptr; }},
        {ServiceId::MapPositionSettings,
         [](app::Service* s) { return dynamic_cast<MapPositionSettings*>(s) != nullptr; }},
        {ServiceId::InternetPolicy,
         [](app::Service* s) { return dynamic_cast<app::ConnectionPermission*>(s) != nullptr; }},
        {ServiceId::TrafficStats,
         [](app::Service* s) { return dynamic_cast<app::TrafficCounters*>(s) != nullptr; }},
        {ServiceId::GpsTimeListener,
         [](app::Service* s) { return dynamic_cast<app::GpsTimeListener*>(s) != nullptr; }},
        {ServiceId::BatteryMonitor,
         [](app::Service* s) { return dynamic_cast<app::BatteryMonitor*>(s) != nullptr; }},
        {ServiceId::NetService,
         [](app::Service* s) { return dynamic_cast<NetServiceHolder*>(s) != nullptr; }},
        {ServiceId::AccountSession,
         [](app::Service* s) { return dynamic_cast<services::SettingsAccountSession*>(s) != nullptr; }},
    };
    for (const Case& c : built) {
        // Lives for one round of the loop, so each service is deleted before the next one is
        // built.
        std::unique_ptr<app::Service> service = subsystems.service(c.id, navigator_);
        EXPECT_TRUE(c.isRightKind(service.get())) << nameOf(c.id);
    }
    // Every connection asks the system's status the policy was built on,
    // and the device's connection is the last of the network services.
    EXPECT_NE(dynamic_cast<device::DeviceConnectionStatus*>(&app::ConnectionStatus::current()), nullptr);
    net::NetworkServices& network = net::NetworkServices::instance();
    EXPECT_NE(dynamic_cast<device::ConnectivityService*>(network.at(network.count() - 1)), nullptr);
    // Ends the process-wide instance used just above, after the last use of the reference to it.
    net::NetworkServices::destroy();
    std::unique_ptr<app::Module> memory = subsystems.module(ModuleId::MemoryMonitor, navigator_);
    EXPECT_NE(dynamic_cast<app::MemoryMonitor*>(memory.get()), nullptr);
    // The navigator built its own battery monitor through its subsystems.
    EXPECT_NE(dynamic_cast<app::BatteryMonitor*>(navigator_.batteryMonitor()), nullptr);

    EXPECT_EQ(subsystems.module(ModuleId::Route, navigator_), nullptr);
    {
        // Nobody sees this run's screen: the Language page stores what it
        // proposes and answers at once.
        std::istringstream in;
        // All three streams are local and handed over by address, so the questions must be set
        // back to their default before the block ends. The input is empty: whoever tried to read
        // an answer from it would meet the end at once.
        std::ostringstream out, err;
        setUnseenQuestions({&in, &out, &err, false});
        EXPECT_EQ(subsystems.ask(Dialog::Language), 1);
        setUnseenQuestions({});
        // The error stream has to mention the setting, which shows that the question was handled
        // by the unseen path and not merely answered with the unbuilt 1.
        EXPECT_NE(err.str().find("SystemLanguage"), std::string::npos) << err.str();
    }
    // (The safety warning is built: ProgramSubsystemsSafetyWarning asks it.)
    EXPECT_EQ(subsystems.ask(Dialog::GpsSource), 1);
    EXPECT_EQ(subsystems.ask(Dialog::AtlasBuilding), 0);
    std::unique_ptr<app::Window> window = subsystems.mapWindow(navigator_);
    EXPECT_NE(dynamic_cast<screens::MapWindow*>(window.get()), nullptr);
}

// Each member comes with the seams its class offers, pointing at the object
// itself, and with none where its class offers none; a member handed on
// keeps them.
TEST_F(SubsystemsTest, TheProgramsMembersComeWithTheSeamsOfTheirClass) {
    ProgramSubsystems subsystems;
    // Held as a Member rather than as a service pointer, since the conversion would lose the seams
    // this test looks at.
    Member time = subsystems.service(ServiceId::GpsTime, navigator_);
    EXPECT_EQ(time.seams.lastFixTime, dynamic_cast<app::LastFixTime*>(time.object.get()));
    // Needed beside the comparison above, which would also hold if the seam and the cast were both
    // null.
    EXPECT_NE(time.seams.lastFixTime, nullptr);
    EXPECT_EQ(time.seams.fixListener, nullptr);

    Member listener = subsystems.service(ServiceId::GpsTimeListener, navigator_);
    EXPECT_EQ(listener.seams.fixListener, dynamic_cast<app::FixListener*>(listener.object.get()));
    EXPECT_NE(listener.seams.fixListener, nullptr);
    EXPECT_EQ(listener.seams.lastFixTime, nullptr);

    Member battery = subsystems.service(ServiceId::BatteryMonitor, navigator_);
    EXPECT_EQ(battery.seams.batteryMonitor, dynamic_cast<app::BatteryMonitor*>(battery.object.get()));
    EXPECT_NE(battery.seams.batteryMonitor, nullptr);
    // The cast to the common base lets the compiler adjust the address, so two pointers of
    // different types can be compared as one object.
    EXPECT_EQ(static_cast<app::Service*>(navigator_.battery()), navigator_.batteryMonitor())
        << "the navigator keeps the seam of the monitor it built";

    Member plain = subsystems.service(ServiceId::MapPositionSettings, navigator_);
    ASSERT_NE(plain.object, nullptr);
    const Seams none = plain.seams;
    // The seams have unrelated types, so they are turned into const void* to share one list; only
    // whether each is null matters here.
    for (const void* seam :
         {static_cast<const void*>(none.fixListener), static_cast<const void*>(none.vehiclePosition),
          static_cast<const void*>(none.fixProcessor), static_cast<const void*>(none.atlas),
          static_cast<const void*>(none.batteryMonitor), static_cast<const void*>(none.lastFixTime),
          static_cast<const void*>(none.routeManager), static_cast<const void*>(none.lastPosition)})
        EXPECT_EQ(seam, nullptr);

    std::unique_ptr<app::Service> owner;
    // into can be called only on a Member being given up, hence the move. The object passes to
    // owner without changing its address, which is why the returned seams still point into it.
    const Seams kept = std::move(time).into(owner);
    EXPECT_EQ(kept.lastFixTime, dynamic_cast<app::LastFixTime*>(owner.get()));
    EXPECT_NE(kept.lastFixTime, nullptr);
}

// A member whose class offers two seams gets both, each at its own base of
// the one object; one handed over as a bare service offers none, and an
// empty one neither.
class HistoryWithListener final : public app::testing::FakeVehiclePosition,
                                  public app::FixListener,
                                  public app::Service {};

TEST(SubsystemsMember, TakesEverySeamOfTheMadeClassAndNoneOfABareService) {
    auto made = std::make_unique<HistoryWithListener>();
    // Noted before the move, after which made is null.
    HistoryWithListener* object = made.get();
    // The constructor deduces HistoryWithListener from the pointer and finds the seams from that
    // type at compile time. Member declares seams before object, so they are read from the pointer
    // before ownership moves.
    const Member both(std::move(made));
    EXPECT_EQ(both.object.get(), object);
    EXPECT_EQ(both.seams.vehiclePosition, static_cast<app::VehiclePosition*>(object));
    EXPECT_EQ(both.seams.fixListener, static_cast<app::FixListener*>(object));
    EXPECT_EQ(both.seams.fixProcessor, nullptr);

    // The same class behind a pointer to app::Service: the deduced type is now app::Service, which
    // derives from none of the seams. What counts is the static type at the point of conversion,
    // so a subsystem must return its own class to offer seams.
    const Member bare(std::unique_ptr<app::Service>(std::make_unique<HistoryWithListener>()));
    EXPECT_NE(bare.object, nullptr);
    EXPECT_EQ(bare.seams.vehiclePosition, nullptr);
    EXPECT_EQ(bare.seams.fixListener, nullptr);

    // A null pointer of a class with seams still yields none, because the lookup stops at null
    // before it considers the type.
    const Member empty(std::unique_ptr<HistoryWithListener>{});
    EXPECT_EQ(empty.object, nullptr);
    EXPECT_EQ(empty.seams.vehiclePosition, nullptr);
    EXPECT_EQ(empty.seams.fixListener, nullptr);
}

// The names are what the order logs compare, so a missing case ("?") or a
// name copied onto a second enumerator would let two different steps read
// alike.  The enumerators are consecutive from 0: every one up to the last
// has a name of its own, and past the last there is none.
template <class Enum>
void expectOwnNames(const char* enumName, std::size_t atLeast) {
    SCOPED_TRACE(enumName);
    std::set<std::string> seen;
    std::size_t named = 0;
    bool ended = false;
    // The limit lies far above the largest enumeration, so the walk also covers a long stretch
    // past its end. Casting is well defined for such values, since an enum class without a stated
    // type is held in an int.
    for (int value = 0; value < 1000; ++value) {
        const std::string name = nameOf(static_cast<Enum>(value));
        if (name == "?") {
            ended = true;
            // The walk goes on after the first "?" so that a later name can reveal a gap. If value
            // 5 had no case, value 6 would still have a name and fail the check below.
            continue;
        }
        EXPECT_FALSE(ended) << "value " << value << " (" << name << ") follows one without a name";
        EXPECT_TRUE(seen.insert(name).second) << "the name " << name << " is given twice";
        // An upper-case first letter is how enumerators are spelled here, and it catches an empty
        // text too.
        EXPECT_TRUE(!name.empty() && name[0] >= 'A' && name[0] <= 'Z') << name;
        ++named;
    }
    EXPECT_TRUE(ended);
    // Without a minimum, an enumeration whose first value had no name and no successors with one
    // would pass with nothing checked.
    EXPECT_GE(named, atLeast);
}

TEST(SubsystemNames, EveryEnumeratorHasItsOwnName) {
    // The figures are lower bounds, so adding enumerators needs no change here; ServiceId has 52
    // at present against the 50 asked for.
    expectOwnNames<ServiceId>("ServiceId", 50);
    expectOwnNames<ModuleId>("ModuleId", 10);
    expectOwnNames<Step>("Step", 90);
    expectOwnNames<Dialog>("Dialog", 9);
    expectOwnNames<Query>("Query", 2);
    // The template compares names only with each other. These two lines pin actual texts to their
    // enumerators, which a consistent shift of all names would break.
    EXPECT_STREQ(nameOf(ServiceId::MenuStack), "MenuStack");
    EXPECT_STREQ(nameOf(Step::RegisterGauges), "RegisterGauges");
}

}  // namespace
}  // namespace program
