#include "app/modules/DevCommandModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/testing/Printers.h"
#include "base/text/Translate.h"

namespace app {
namespace {

// The store's record: the home waypoint shows the translated "Home"
// whatever name it was stored under.
class FakeWaypoint final : public NamedWaypoint {
public:
    explicit FakeWaypoint(const char16_t* stored, bool home = false) : stored_(stored), home_(home) {}
    os::String displayName() const override { return home_ ? os::tr(u"Home") : stored_; }

private:
    os::String stored_;
    bool home_;
};

struct FlagValues {
    bool gauges, screenshot, poiFilter, lockOnRoad, resolutions, speedcams, gpsLog, atlas;
    bool operator==(const FlagValues&) const = default;
};

FlagValues currentFlags() {
    return {DevCommandFlags::gaugesUnlocked(),
            DevCommandFlags::screenshotAllowed(),
            DevCommandFlags::poiFilterWithoutRoute(),
            DevCommandFlags::lockOnRoadHidden(),
            DevCommandFlags::showBestResolutions(),
            DevCommandFlags::showSpeedcams(),
            DevCommandFlags::saveGpsLog(),
            DevCommandFlags::atlasSelection()};
}

constexpr FlagValues kStart{false, false, false, true, false, false, false, true};

class DevCommandModuleTest : public ::testing::Test {
protected:
    void SetUp() override { DevCommandFlags::reset(); }
    void TearDown() override { DevCommandFlags::reset(); }

    // A module whose environment has the switch at value (null: unset).
    std::unique_ptr<DevCommandModule> build(const char* value) {
        return std::make_unique<DevCommandModule>([this] { ++halts; },
                                                  [this, value](const char* name) -> const char* {
                                                      asked.push_back(name);
                                                      return value;
                                                  });
    }

    int halts = 0;
    std::vector<std::string> asked;
};

TEST_F(DevCommandModuleTest, EachCommandSetsAndClearsItsFlagOnlyWithTheSwitch) {
    using Reader = bool (*)();
    const struct Case {
        const char16_t* name;
        Reader flag;
        bool afterAdd;
        bool afterRemove;
    } cases[] = {
        {u"DevCmd_UnlockGauges", &DevCommandFlags::gaugesUnlocked, true, false},
        {u"DevCmd_Screenshot", &DevCommandFlags::screenshotAllowed, true, false},
        {u"DevCmd_PoiFilter", &DevCommandFlags::poiFilterWithoutRoute, true, true},  // stays set
        {u"DevCmd_LockOnRoad", &DevCommandFlags::lockOnRoadHidden, false, true},
        {u"DevCmd_ShowBestResolutions", &DevCommandFlags::showBestResolutions, true, false},
        {u"DevCmd_ShowSpeedcams", &DevCommandFlags::showSpeedcams, true, false},
        {u"DevCmd_SaveGPSLog", &DevCommandFlags::saveGpsLog, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(os::testing::toUtf8(c.name));
        const FakeWaypoint waypoint(c.name);
        for (const char* value : {"1", static_cast<const char*>(nullptr)}) {
            DevCommandFlags::reset();
            auto module = build(value);
            const bool start = c.flag();
            WaypointListeners::notifyAdded(waypoint);
            const FlagValues afterAdd = currentFlags();
            EXPECT_EQ(c.flag(), value ? c.afterAdd : start);
            WaypointListeners::notifyRemoved(waypoint);
            EXPECT_EQ(c.flag(), value ? c.afterRemove : start);
            if (!value) {
                EXPECT_EQ(afterAdd, kStart) << "without the switch nothing changes";
            }
        }
    }
    EXPECT_EQ(halts, 0);
}

TEST_F(DevCommandModuleTest, HaltEndsTheProgramOnlyWithTheSwitch) {
    const FakeWaypoint halt(u"DevCmd_Halt");
    {
        auto module = build(nullptr);
        WaypointListeners::notifyAdded(halt);
        EXPECT_EQ(halts, 0) << "an imported waypoint must not keep the program from starting";
    }
    {
        auto module = build("1");
        WaypointListeners::notifyAdded(halt);
        EXPECT_EQ(halts, 1);
        WaypointListeners::notifyRemoved(halt);
        WaypointListeners::notifyReloaded();
        EXPECT_EQ(halts, 1) << "deleting it does nothing";
        EXPECT_EQ(currentFlags(), kStart);
    }
}

TEST_F(DevCommandModuleTest, TheSwitchIsReadOnceAndOnlyTheValueOneCounts) {
    const struct Case {
        const char* value;
        bool enabled;
    } cases[] = {{"1", true},    {nullptr, false}, {"", false},  {"0", false},
                 {"yes", false}, {"1 ", false},    {"11", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        asked.clear();
        auto module = build(c.value);
        EXPECT_EQ(module->isEnabled(), c.enabled);
        EXPECT_EQ(asked, (std::vector<std::string>{"ORVALIS_DEVELOPER"}));
        EXPECT_EQ(module->isListening(), c.enabled);
        WaypointListeners::notifyAdded(FakeWaypoint(u"DevCmd_ShowSpeedcams"));
        EXPECT_EQ(asked.size(), 1u) << "not read again";
        EXPECT_EQ(DevCommandFlags::showSpeedcams(), c.enabled);
        DevCommandFlags::reset();
    }
}

TEST_F(DevCommandModuleTest, NamesMatchExactlyByDisplayName) {
    auto module = build("1");
    for (const char16_t* name : {u"DevCmd_AtlasSelection", u"devcmd_showspeedcams", u"DevCmd_ShowSpeedcams ",
                                 u"DevCmd_", u"", u"Home"}) {
        WaypointListeners::notifyAdded(FakeWaypoint(name));
        EXPECT_EQ(currentFlags(), kStart) << os::testing::toUtf8(name);
    }
    // The home waypoint is looked up as "Home", not by its stored name.
    WaypointListeners::notifyAdded(FakeWaypoint(u"DevCmd_ShowSpeedcams", true));
    EXPECT_FALSE(DevCommandFlags::showSpeedcams());
    WaypointListeners::notifyAdded(FakeWaypoint(u"DevCmd_ShowSpeedcams"));
    EXPECT_TRUE(DevCommandFlags::showSpeedcams());
}

TEST_F(DevCommandModuleTest, RegistersTheNineNamesAndRunsSharedNamesInOrder) {
    auto module = build("1");
    std::vector<std::string> names;
    for (const os::String& name : module->commandNames()) names.push_back(os::testing::toUtf8(name));
    EXPECT_EQ(names, (std::vector<std::string>{"DevCmd_AtlasSelection", "DevCmd_Halt", "DevCmd_LockOnRoad",
                                               "DevCmd_PoiFilter", "DevCmd_SaveGPSLog", "DevCmd_Screenshot",
                                               "DevCmd_ShowBestResolutions", "DevCmd_ShowSpeedcams",
                                               "DevCmd_UnlockGauges"}));

    struct Logging final : DevCommand {
        Logging(const char16_t* name, std::string tag, std::vector<std::string>& log, int& deleted)
            : name_(name), tag_(std::move(tag)), log_(log), deleted_(deleted) {}
        ~Logging() override { ++deleted_; }
        void activate() override { log_.push_back(tag_ + "+"); }
        void deactivate() override { log_.push_back(tag_ + "-"); }
        const os::String& commandName() const override { return name_; }
        os::String name_;
        std::string tag_;
        std::vector<std::string>& log_;
        int& deleted_;
    };
    std::vector<std::string> log;
    int deleted = 0;
    module->registerCommand(std::make_unique<Logging>(u"DevCmd_ShowSpeedcams", "a", log, deleted));
    module->registerCommand(std::make_unique<Logging>(u"Mine", "b", log, deleted));
    module->registerCommand(std::make_unique<Logging>(u"Mine", "c", log, deleted));
    EXPECT_EQ(module->commandNames().size(), 10u) << "a shared name is one key";

    WaypointListeners::notifyAdded(FakeWaypoint(u"Mine"));
    WaypointListeners::notifyAdded(FakeWaypoint(u"DevCmd_ShowSpeedcams"));
    WaypointListeners::notifyRemoved(FakeWaypoint(u"Mine"));
    EXPECT_EQ(log, (std::vector<std::string>{"b+", "c+", "a+", "b-", "c-"}));
    EXPECT_TRUE(DevCommandFlags::showSpeedcams()) << "the built-in command of the name ran first";

    module.reset();
    EXPECT_EQ(deleted, 3) << "the module owns its commands";
    log.clear();
    WaypointListeners::notifyAdded(FakeWaypoint(u"Mine"));
    EXPECT_TRUE(log.empty()) << "the module left the listeners";
}

// The store's listener list itself.
TEST(WaypointListenersTest, ListenersJoinOnceAndAreNotToldAfterLeaving) {
    struct Counting final : WaypointListener {
        void waypointsReloaded() override { ++reloaded; }
        void waypointAdded(const NamedWaypoint&) override {
            ++added;
            if (other != nullptr) WaypointListeners::remove(other);
        }
        void waypointRemoved(const NamedWaypoint&) override { ++removed; }
        int reloaded = 0, added = 0, removed = 0;
        WaypointListener* other = nullptr;
    } first, second;
    WaypointListeners::add(&first);
    WaypointListeners::add(&first);
    WaypointListeners::add(&second);
    first.other = &second;

    const FakeWaypoint waypoint(u"x");
    WaypointListeners::notifyAdded(waypoint);
    WaypointListeners::notifyReloaded();
    WaypointListeners::notifyRemoved(waypoint);
    EXPECT_EQ(first.added, 1) << "added twice, told once";
    EXPECT_EQ(first.reloaded, 1);
    EXPECT_EQ(first.removed, 1);
    EXPECT_EQ(second.added, 0) << "removed by the first during the same notice";
    EXPECT_EQ(second.reloaded, 0);

    WaypointListeners::remove(&first);
    EXPECT_FALSE(WaypointListeners::contains(&first));
    WaypointListeners::notifyAdded(waypoint);
    EXPECT_EQ(first.added, 1);
}

}  // namespace
}  // namespace app
