#include "program/root/Subsystems.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "app/core/Services.h"
#include "app/modules/Module.h"
#include "app/modules/ModuleTable.h"
#include "app/monitors/BatteryMonitor.h"
#include "app/monitors/GpsTimeListener.h"
#include "app/monitors/MemoryMonitor.h"
#include "app/testing/HostFakes.h"
#include "app/window/Window.h"
#include "program/glue/GpsTimeHolder.h"
#include "program/glue/InternetPolicy.h"
#include "program/glue/MapPositionSettings.h"
#include "program/root/Navigator.h"
#include "program/root/PlaceholderMapWindow.h"
#include "program/root/ProgramSubsystems.h"
#include "program/testing/RecordingSubsystems.h"

namespace program {
namespace {

using testing::Log;
using testing::RecordingSubsystems;

// A navigator over a fake screen, for subsystems that take one along.
struct NavigatorFixture {
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramSubsystems programSubsystems;
    Navigator navigator{programSubsystems};
};

class SubsystemsTest : public ::testing::Test {
protected:
    NavigatorFixture fixture_;
    Navigator& navigator_ = fixture_.navigator;
};

TEST_F(SubsystemsTest, RecordedObjectsLogTheirBuildingAndDeletionInOrder) {
    Log log;
    RecordingSubsystems subsystems(log);
    {
        std::unique_ptr<app::Service> net = subsystems.service(ServiceId::NetService, navigator_);
        std::unique_ptr<app::Service> talk = subsystems.service(ServiceId::TalkConnection, navigator_);
        subsystems.run(Step::LoadWaypoints);
        std::unique_ptr<app::Window> window = subsystems.mapWindow(navigator_);
        talk.reset();
    }
    EXPECT_EQ(log, (Log{"build NetService", "build TalkConnection", "run LoadWaypoints", "build MapWindow",
                        "delete TalkConnection", "delete MapWindow", "delete NetService"}));
}

TEST_F(SubsystemsTest, RecordedModulesTakeOneSlotEachAndLeaveTheTableLastFirst) {
    Log log;
    RecordingSubsystems subsystems(log);
    {
        app::ModuleTable table;
        std::set<std::uint32_t> ids;
        for (ModuleId id : {ModuleId::HostConnectors, ModuleId::MemoryMonitor, ModuleId::Route,
                            ModuleId::UriQueue}) {
            app::Module* module = table.enter(subsystems.module(id, navigator_));
            ASSERT_NE(module, nullptr) << nameOf(id);
            ids.insert(module->typeId());
        }
        EXPECT_EQ(ids.size(), 4u);
    }
    EXPECT_EQ(log, (Log{"build HostConnectors", "build MemoryMonitor", "build Route", "build UriQueue",
                        "delete UriQueue", "delete Route", "delete MemoryMonitor", "delete HostConnectors"}));
}

TEST_F(SubsystemsTest, QuestionsAreLoggedAndAnsweredAsSetElseAsIfAgreed) {
    Log log;
    RecordingSubsystems subsystems(log);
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
    closing->show();
    EXPECT_TRUE(closing->closed);

    int shown = 0;
    subsystems.setMapWindowShown([&](app::Window&) { ++shown; });
    std::unique_ptr<app::Window> staying = subsystems.mapWindow(navigator_);
    staying->show();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(staying->closed);
}

// What belongs to the program is built through the door; a subsystem that
// is not part of it yet builds nothing, and its question takes the answer
// that lets the start-up go on.
TEST_F(SubsystemsTest, TheProgramsSubsystemsBuildWhatTheProgramHolds) {
    ProgramSubsystems subsystems;
    struct Case {
        ServiceId id;
        bool (*isRightKind)(app::Service*);
    };
    const Case built[] = {
        {ServiceId::GpsTime, [](app::Service* s) { return dynamic_cast<GpsTimeHolder*>(s) != nullptr; }},
        {ServiceId::MapPositionSettings,
         [](app::Service* s) { return dynamic_cast<MapPositionSettings*>(s) != nullptr; }},
        {ServiceId::InternetPolicy, [](app::Service* s) { return dynamic_cast<InternetPolicy*>(s) != nullptr; }},
        {ServiceId::GpsTimeListener,
         [](app::Service* s) { return dynamic_cast<app::GpsTimeListener*>(s) != nullptr; }},
        {ServiceId::BatteryMonitor, [](app::Service* s) { return dynamic_cast<app::BatteryMonitor*>(s) != nullptr; }},
    };
    for (const Case& c : built) {
        std::unique_ptr<app::Service> service = subsystems.service(c.id, navigator_);
        EXPECT_TRUE(c.isRightKind(service.get())) << nameOf(c.id);
    }
    std::unique_ptr<app::Module> memory = subsystems.module(ModuleId::MemoryMonitor, navigator_);
    EXPECT_NE(dynamic_cast<app::MemoryMonitor*>(memory.get()), nullptr);
    // The navigator built its own battery monitor through its subsystems.
    EXPECT_NE(dynamic_cast<app::BatteryMonitor*>(navigator_.batteryMonitor()), nullptr);

    EXPECT_EQ(subsystems.service(ServiceId::NetService, navigator_), nullptr);
    EXPECT_EQ(subsystems.module(ModuleId::Route, navigator_), nullptr);
    EXPECT_EQ(subsystems.ask(Dialog::Language), 1);
    EXPECT_EQ(subsystems.ask(Dialog::SafetyWarning), 1);
    EXPECT_EQ(subsystems.ask(Dialog::GpsSource), 1);
    EXPECT_EQ(subsystems.ask(Dialog::AtlasBuilding), 0);
    std::unique_ptr<app::Window> window = subsystems.mapWindow(navigator_);
    EXPECT_NE(dynamic_cast<PlaceholderMapWindow*>(window.get()), nullptr);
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
    for (int value = 0; value < 1000; ++value) {
        const std::string name = nameOf(static_cast<Enum>(value));
        if (name == "?") {
            ended = true;
            continue;
        }
        EXPECT_FALSE(ended) << "value " << value << " (" << name << ") follows one without a name";
        EXPECT_TRUE(seen.insert(name).second) << "the name " << name << " is given twice";
        EXPECT_TRUE(!name.empty() && name[0] >= 'A' && name[0] <= 'Z') << name;
        ++named;
    }
    EXPECT_TRUE(ended);
    EXPECT_GE(named, atLeast);
}

TEST(SubsystemNames, EveryEnumeratorHasItsOwnName) {
    expectOwnNames<ServiceId>("ServiceId", 50);
    expectOwnNames<ModuleId>("ModuleId", 10);
    expectOwnNames<Step>("Step", 90);
    expectOwnNames<Dialog>("Dialog", 9);
    expectOwnNames<Query>("Query", 2);
    EXPECT_STREQ(nameOf(ServiceId::MenuStack), "MenuStack");
    EXPECT_STREQ(nameOf(Step::RegisterGauges), "RegisterGauges");
}

}  // namespace
}  // namespace program
