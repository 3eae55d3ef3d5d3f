#include "app/map/CurrentMapModule.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "base/testing/Printers.h"
#include "base/threads/EventHandlers.h"

namespace app {
namespace {

using Log = std::vector<std::string>;

class FakeMap final : public OpenedMap {
public:
    FakeMap(Log& log, std::vector<OpenedMapDescription> descriptions)
        : log_(log), descriptions_(std::move(descriptions)) {}
    ~FakeMap() override { log_.push_back("map deleted"); }
    void setLanguage(std::uint16_t language) override {
        log_.push_back("language " + std::to_string(language));
    }
    std::vector<OpenedMapDescription> descriptions() override {
        if (unreadable) throw os::IOException(u"unreadable descriptions");
        return descriptions_;
    }

    bool unreadable = false;

private:
    Log& log_;
    std::vector<OpenedMapDescription> descriptions_;
};

class FakeOpener final : public MapOpener {
public:
    explicit FakeOpener(Log& log) : log_(log) {}
    std::unique_ptr<OpenedMap> open(const PathAndIndex& location, std::uint16_t a, std::uint16_t b) override {
        log_.push_back("open " + os::testing::toUtf8(location.path) + " " + std::to_string(location.index) +
                       " " + std::to_string(a) + " " + std::to_string(b));
        if (fails) throw os::IOException(u"unreadable");
        if (!makes) return nullptr;
        auto map = std::make_unique<FakeMap>(log_, descriptions);
        map->unreadable = unreadableDescriptions;
        return map;
    }

    bool makes = true;
    bool fails = false;
    bool unreadableDescriptions = false;
    std::vector<OpenedMapDescription> descriptions;

private:
    Log& log_;
};

class FakeSkin final : public LoadedSkin {
public:
    void setNewerMap(bool newer) override { newerMap = newer; }
    std::optional<bool> newerMap;
};

class FakeSkins final : public SkinSource {
public:
    std::shared_ptr<LoadedSkin> current() override { return skin; }
    std::shared_ptr<FakeSkin> skin = std::make_shared<FakeSkin>();
};

// Logs both events, with what the current-map pointer showed at the time.
class Listener {
public:
    Listener(os::EventDispatcher& events, Log& log)
        : log_(log),
          opened_(&events, this,
                  [](void* self, MapOpenedEvent&) { static_cast<Listener*>(self)->note("opened"); }),
          closing_(&events, this,
                   [](void* self, MapClosingEvent&) { static_cast<Listener*>(self)->note("closing"); }) {}

private:
    void note(const std::string& what) {
        log_.push_back(what + (currentMap() != nullptr ? " with map" : " without map"));
    }

    Log& log_;
    os::EventHandler<MapOpenedEvent> opened_;
    os::EventHandler<MapClosingEvent> closing_;
};

class CurrentMapModuleTest : public ::testing::Test {
protected:
    Log log;
    FakeOpener opener{log};
    FakeSkins skins;
};

TEST_F(CurrentMapModuleTest, OpenAndCloseTellTheListenersWhileTheMapIsThere) {
    {
        CurrentMapModule module(opener, &skins);
        Listener listener(module.events(), log);
        ASSERT_TRUE(module.open(u"\\Maps\\atlas", 0xFFFF, 1031));
        EXPECT_EQ(currentMap(), module.map());
        module.close();
        EXPECT_EQ(currentMap(), nullptr);
        EXPECT_EQ(module.map(), nullptr);
        module.close();  // nothing open: nothing dispatched
    }
    EXPECT_EQ(log,
              (Log{"open \\Maps\\atlas 0 65535 1031", "opened with map", "closing with map", "map deleted"}));
}

TEST_F(CurrentMapModuleTest, DestroyingTheModuleClosesItsMapFirst) {
    // Subscribed without a handler object, as the dispatcher goes with the module.
    struct Observer final : os::EventObserver {
        explicit Observer(Log& log) : log(log) {}
        void onEvent(os::EventBase& event) override {
            log.push_back(event.classId() == MapClosingEvent::staticClassId() && currentMap()
                              ? "closing with map"
                              : "other");
        }
        Log& log;
    } observer(log);
    auto module = std::make_unique<CurrentMapModule>(opener, &skins);
    ASSERT_TRUE(module->events().subscribe(MapClosingEvent::staticClassId(), &observer));
    ASSERT_TRUE(module->open(u"a", 1, 2));
    log.clear();
    module.reset();
    EXPECT_EQ(log, (Log{"closing with map", "map deleted"}));
    EXPECT_EQ(currentMap(), nullptr);
}

TEST_F(CurrentMapModuleTest, NoMapOrAFailedOpeningChangesNothingAndDispatchesNothing) {
    CurrentMapModule module(opener, &skins);
    Listener listener(module.events(), log);
    opener.makes = false;
    EXPECT_FALSE(module.open(u"x", 1, 2));
    opener.fails = true;
    EXPECT_THROW(module.open(u"y", 1, 2), os::IOException);
    EXPECT_EQ(module.map(), nullptr);
    EXPECT_EQ(currentMap(), nullptr);
    EXPECT_FALSE(skins.skin->newerMap.has_value());
    EXPECT_EQ(log, (Log{"open x 0 1 2", "open y 0 1 2"}));
}

TEST_F(CurrentMapModuleTest, AMapWhoseDescriptionsCannotBeReadIsNotInstalled) {
    CurrentMapModule module(opener, &skins);
    Listener listener(module.events(), log);
    opener.unreadableDescriptions = true;
    EXPECT_THROW(module.open(u"broken", 1, 2), os::IOException);
    EXPECT_EQ(module.map(), nullptr);
    EXPECT_EQ(currentMap(), nullptr);
    EXPECT_FALSE(skins.skin->newerMap.has_value());
    // The half-opened map is gone and no listener heard of it.
    EXPECT_EQ(log, (Log{"open broken 0 1 2", "map deleted"}));

    // The module is still usable.
    opener.unreadableDescriptions = false;
    log.clear();
    ASSERT_TRUE(module.open(u"good", 1, 2));
    EXPECT_EQ(currentMap(), module.map());
    EXPECT_EQ(log, (Log{"open good 0 1 2", "opened with map"}));
}

TEST_F(CurrentMapModuleTest, OpeningOverAnOpenMapIsRefusedAndTheOpenMapStays) {
    // Replacing it silently would delete a map its listeners still hold.
    CurrentMapModule module(opener, &skins);
    ASSERT_TRUE(module.open(u"first", 1, 2));
    OpenedMap* first = module.map();
    EXPECT_THROW(module.open(u"second", 1, 2), os::Exception);
    EXPECT_EQ(module.map(), first);
    EXPECT_EQ(currentMap(), first);
}

TEST_F(CurrentMapModuleTest, TheSkinLearnsWhetherTheFirstMapIsNewerThanItsRules) {
    struct Case {
        const char* name;
        std::vector<OpenedMapDescription> descriptions;
        bool newer;
    };
    const Case cases[] = {
        {"no descriptions", {}, false},
        {"version 20181", {{20181, 9}}, false},
        {"version 20182", {{20182, 0}}, true},
        {"only the first counts", {{20100, 0}, {20190, 0}}, false},
        // The comparison is unsigned: the top bit set is far above 20181.
        {"top bit", {{0x80000000u, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        skins.skin->newerMap.reset();
        CurrentMapModule module(opener, &skins);
        opener.descriptions = c.descriptions;
        ASSERT_TRUE(module.open(u"m", 1, 2));
        EXPECT_EQ(skins.skin->newerMap, std::optional<bool>(c.newer));
    }
}

TEST_F(CurrentMapModuleTest, WithoutALoadedSkinTheMapStillOpens) {
    skins.skin.reset();
    CurrentMapModule withoutSkin(opener, &skins);
    EXPECT_TRUE(withoutSkin.open(u"m", 1, 2));
    withoutSkin.close();
    CurrentMapModule withoutSource(opener, nullptr);
    EXPECT_TRUE(withoutSource.open(u"m", 1, 2));
}

}  // namespace
}  // namespace app
