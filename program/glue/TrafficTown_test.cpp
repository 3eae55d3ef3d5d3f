// The jams of the talk peer on the demo town, through the pieces the program
// builds: the navigator's talk connection, the jams client the traffic
// services make over it, its stores, the combined source and the jam source
// a route request reads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/events/ApplicationEvents.h"
#include "app/host/ApplicationHost.h"
#include "app/map/CurrentMapModule.h"
#include "app/modules/ModuleSet.h"
#include "app/route/JamSource.h"
#include "app/route/RouteOptions.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/Progress.h"
#include "map/atlas/indexwriter/AtlasCreation.h"
#include "map/formats/Map.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "net/testing/MemoryConnection.h"
#include "program/glue/TalkConnectionWiring.h"
#include "program/glue/TrafficWiring.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/testing/NavigatorOnAtlas.h"
#include "routing/multimap/routes/MapRoute.h"
#include "routing/testing/RegionAtlas.h"
#include "services/testing/JamsPeer.h"
#include "services/testing/TalkPeer.h"
#include "services/traffic/AtlasJamMaps.h"
#include "services/traffic/JamUpdateThread.h"
#include "services/traffic/SessionStore.h"
#include "services/traffic/TrafficJamsService.h"
#include "settings/Settings.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/RoutingMapOutput.h"

namespace program {
namespace {

// The program's subsystems, with the talk connection over one end of a
// memory connection whose other end the talk peer serves.
class TalkOverMemory final : public Subsystems {
public:
    explicit TalkOverMemory(net::testing::MemoryConnectionPair& pair) : pair_(pair) {}

    Member service(ServiceId id, Navigator& navigator) override { return program.service(id, navigator); }
    Member serviceWith(ServiceId id, Navigator& navigator, std::intptr_t argument) override {
        if (id != ServiceId::TalkConnectionClient) return program.serviceWith(id, navigator, argument);
        return std::make_unique<ProgramTalkConnection>(pair_.takeFirst(), nullptr);
    }
    std::unique_ptr<app::Module> module(ModuleId id, Navigator& navigator) override {
        return program.module(id, navigator);
    }
    void releasing(ServiceId id, Navigator& navigator) override { program.releasing(id, navigator); }
    void run(Step step) override { program.run(step); }
    void runWith(Step step, std::intptr_t argument) override { program.runWith(step, argument); }
    std::int32_t ask(Dialog dialog) override { return program.ask(dialog); }
    std::unique_ptr<app::Window> mapWindow(Navigator& navigator) override {
        return program.mapWindow(navigator);
    }

    ProgramSubsystems program;

private:
    net::testing::MemoryConnectionPair& pair_;
};

class TrafficOnTown : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        services::traffic::JamUpdateThread::setFirstRun(false);
        services::traffic::SessionStore::resetFolderCounter();
        app::ContentFolders::createContentRoots();
        map::registerModelAndTextureMapClasses();
        town_ = map::demo::generateTown(1);
        graph_ = map::demo::buildRoadGraph(town_);
        const std::vector<std::uint8_t> classic = map::demo::writeClassicMap(town_, 0);
        const std::vector<std::uint8_t> roads = map::demo::writeTownRoutingMap(town_, graph_, 0, true);
        map::testing::putFile(root_, "Town/" + map::demo::classicMapFileName(0, 1),
                              std::string(classic.begin(), classic.end()));
        map::testing::putFile(root_, "Town/" + map::demo::routingMapFileName(0, 1),
                              std::string(roads.begin(), roads.end()));
        const map::AtlasLocation location(u"\\Town", true);
        os::Progress progress(u"", u"", 0, 100);
        ASSERT_GT(map::CreateAtlas(map::AtlasContent(location), progress), 0);
        std::unique_ptr<map::Atlas> atlas = routing::testing::openRegionAtlas(location.indexPath);
        ASSERT_NE(atlas, nullptr);
        ASSERT_TRUE(onAtlas_.open(subsystems_, std::move(atlas), u"\\Town\\Index"));
        navigator_ = onAtlas_.navigator();
        navigator_->host().start();
    }
    void TearDown() override {
        if (navigator_ != nullptr) {
            navigator_->modules().destroy<app::ModuleSet>();
            traffic_.reset();
            navigator_->destroyTalkConnection();
        }
        onAtlas_.close();
        services::traffic::JamUpdateThread::setFirstRun(true);
        app::testing::freshSettings();
    }

    // Delivers the navigator's messages and timers until the condition
    // holds, within a generous bound.
    bool pumpUntil(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            app::testing::pumpAll(navigator_->host().pump());
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    map::testing::InstalledVectorMapClasses classes_;
    os::testing::TempDeviceRoot root_;
    routing::testing::EngineRoutingInstalled engine_;
    app::testing::FakeNativeWindow nativeWindow_{800, 480};
    app::testing::FakeDisplay display_{nativeWindow_, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform_{&display_};
    map::demo::Model town_;
    map::demo::RoadGraph graph_;
    net::testing::MemoryConnectionPair pair_;
    services::testing::TalkPeer peer_{pair_.second()};
    services::testing::JamsPeer jams_{peer_};
    TalkOverMemory subsystems_{pair_};
    testing::NavigatorOnAtlas onAtlas_;
    Navigator* navigator_ = nullptr;
    std::unique_ptr<app::Service> traffic_;
};

// A closure the peer sends reaches the jam source of a route request over
// the town's routing map; the peer taking it away again frees the road.
TEST_F(TrafficOnTown, TheJamsOfThePeerReachTheRouteRequestsJamSource) {
    // The town's routing map and its layer in the client's list of maps.
    const std::vector<std::optional<services::traffic::JamMapDescription>> maps =
        services::traffic::jamMapList(map::Map::currentMap());
    std::int32_t mapNumber = -1;
    for (std::size_t n = 0; n < maps.size() && mapNumber < 0; ++n)
        if (maps[n].has_value()) mapNumber = static_cast<std::int32_t>(n);
    ASSERT_GE(mapNumber, 0) << "the town has a routing map for jams";
    constexpr std::uint32_t kElement = 12;

    services::testing::JamsPeerAnswer closed;
    closed.score = 3;
    closed.levels = {{0, kElement, 0}};
    jams_.setAnswer(closed);

    navigator_->createTalkConnection();
    auto* talk = dynamic_cast<ProgramTalkConnection*>(navigator_->talkConnection());
    ASSERT_NE(talk, nullptr);
    traffic_ = subsystems_.program.service(ServiceId::TrafficServices, *navigator_);
    auto* maps2 = navigator_->modules().find<app::CurrentMapModule>();
    ASSERT_NE(maps2, nullptr);
    auto* traffic = static_cast<app::ModuleSet*>(
        navigator_->modules().enter(std::make_unique<app::ModuleSet>(*maps2, nullptr)));
    auto* client =
        dynamic_cast<services::traffic::TrafficJamsService*>(traffic->get(app::TrafficKind::kOnlineJams));
    ASSERT_NE(client, nullptr);
    {
        app::ApplicationReadyEvent ready;
        navigator_->events().dispatch(ready);
    }
    settings::Settings::instance().UseJams.set(true);
    client->start();
    talk->enable();

    app::RouteOptions options = app::RouteOptions::fromSettings();
    options.useJams = true;
    const auto statusOf = [&]() -> std::int32_t {
        auto* routing = dynamic_cast<routing::multimap::MultiMapJamSource*>(traffic->jamSourceFor(options));
        if (routing == nullptr) return -1;
        std::unique_ptr<app::JamSource> source = routing->forMap(mapNumber, 1, 50.0f);
        std::int32_t a = 0, b = 0;
        return source != nullptr ? source->status(kElement, a, b) : app::TrafficSource::kNoInformation;
    };
    EXPECT_NE(statusOf(), 4) << "nothing closed before the peer's jams";
    ASSERT_TRUE(pumpUntil([&] { return statusOf() == 4; })) << "closed: " << statusOf();
    EXPECT_EQ(jams_.entryLists().size(), 1u) << "the client listed the town's maps";
    EXPECT_TRUE(pumpUntil([&] { return client->statusLevel() == app::TrafficSource::kUpToDate; }))
        << client->statusLevel();
    const std::size_t asked = jams_.requests().size();

    services::testing::JamsPeerAnswer cleared;
    cleared.levels = {{0, kElement, services::testing::JamsScenarioLevel::kRemove}};
    jams_.setAnswer(cleared);
    client->updateNow();
    ASSERT_TRUE(pumpUntil([&] { return jams_.requests().size() > asked; })) << "asked again";
    EXPECT_TRUE(pumpUntil([&] { return statusOf() == app::TrafficSource::kNoInformation; }))
        << "still " << statusOf();

    client->stop();
    talk->disable();
}

}  // namespace
}  // namespace program
