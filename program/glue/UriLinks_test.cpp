// The program's link queue: each scheme reaches its handler through the
// queue, and the product builds the queue idle, with no link source.
#include "program/glue/UriLinks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/events/ApplicationEvents.h"
#include "app/map/CurrentMapModule.h"
#include "app/testing/HostFakes.h"
#include "app/testing/UriFakes.h"
#include "app/uri/UriCommands.h"
#include "app/uri/UriQueueModule.h"
#include "base/geometry/Geometry.h"
#include "base/system/Geo.h"
#include "program/glue/LinkHandlers.h"
#include "program/glue/LinkServices.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/testing/NavigatorOnScreen.h"
#include "program/testing/RecordingSubsystems.h"

namespace program {
namespace {

// An atlas open and the application ready, as the links' handlers wait
// for; the messages this posts are delivered.
void openAtlasAndBeReady(Navigator& navigator, app::MapOpener& opener,
                         app::testing::FakeUriMessages& messages) {
    auto maps = std::make_unique<app::CurrentMapModule>(opener, nullptr);
    ASSERT_TRUE(maps->open(u"atlas", 1033, 1033));
    navigator.modules().enter(std::move(maps));
    app::ApplicationReadyEvent ready;
    navigator.events().dispatch(ready);
    messages.deliver();
}

class UriLinks : public ::testing::Test, protected testing::NavigatorOnScreen {
protected:
    UriLinks() {
        subsystems.setRunHook(Step::ShowMapPoint, [this](std::intptr_t argument) {
            shown.push_back(*reinterpret_cast<const os::Point*>(argument));
        });
        services.mapWindow = &mapWindow;
        queue = makeUriQueue(navigator, messages, &source, services);
        queue->start();
    }
    ~UriLinks() override {
        queue->stop();
        queue.reset();
        navigator.modules().destroy<app::CurrentMapModule>();
    }

    void send(const char16_t* text) {
        source.send(text);
        messages.deliver();
    }

    app::testing::Log linkLog;
    app::testing::FakeUriMessages messages;
    app::testing::FakeSource source{linkLog};
    app::testing::FakeMapWindow mapWindow{linkLog};
    app::testing::EmptyMapOpener opener;
    app::UriCommandServices services;
    std::unique_ptr<app::UriQueueModule> queue;
    std::vector<os::Point> shown;
};

TEST_F(UriLinks, EverySchemeReachesItsHandlerThroughTheQueue) {
    openAtlasAndBeReady(navigator, opener, messages);
    linkLog.clear();

    send(u"geo:0,90");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (os::Point{os::geo::degreesToUnits(90), 0}));

    send(u"mailto:someone");
    send(u"not a link");
    EXPECT_EQ(takeBoxes(), (std::vector<std::u16string>{u"Scheme of URL 'mailto:someone' is not supported",
                                                        u"Malformed URL"}));

    send(u"orvalis.api://page/show/map");
    EXPECT_EQ(linkLog, (app::testing::Log{"front"}));
}

// The product's link commands act on the navigator's map window as it is
// when they run: nothing before there is one or after it went, the window
// itself while it is there; and with neither the route calculation nor the
// fix history built they see no planner and no position.
TEST(UriLinksProduct, TheCommandsReachTheMapWindowTheNavigatorHoldsWhenTheyRun) {
    testing::NavigatorOnScreen screen;
    Navigator& navigator = screen.navigator;
    LinkServices links(navigator);
    app::testing::Log linkLog;
    app::testing::FakeUriMessages messages;
    app::testing::FakeSource source{linkLog};
    auto queue = makeUriQueue(navigator, messages, &source, links.services());
    queue->start();
    app::testing::EmptyMapOpener opener;
    openAtlasAndBeReady(navigator, opener, messages);
    linkLog.clear();
    const auto send = [&](const char16_t* text) {
        source.send(text);
        messages.deliver();
    };

    app::testing::FakeMapWindow window{linkLog};
    EXPECT_FALSE(links.services().mapWindow->exists()) << "no map window yet";
    send(u"orvalis.api://page/show/map");
    EXPECT_TRUE(linkLog.empty());
    navigator.setMapWindow(&window);
    EXPECT_TRUE(links.services().mapWindow->exists());
    send(u"orvalis.api://page/show/map");
    EXPECT_EQ(linkLog, (app::testing::Log{"front"}));
    window.present = false;
    EXPECT_FALSE(links.services().mapWindow->exists()) << "the window's own answer counts";
    navigator.setMapWindow(nullptr);
    linkLog.clear();
    send(u"orvalis.api://page/show/map");
    EXPECT_TRUE(linkLog.empty()) << "the window went";

    EXPECT_EQ(links.services().routeCalc->commandState(), 0);
    EXPECT_FALSE(links.services().routeCalc->isPlanning());
    app::VehiclePosition& position = *links.services().lastPosition;
    EXPECT_FALSE(position.matchedFix(app::MatchedFix::kAll).hasPosition());
    EXPECT_EQ(position.lastKnownPosition(), (os::Point{0, 0}));
    EXPECT_FALSE(position.gpsConnected());
    queue->stop();
    queue.reset();
    navigator.modules().destroy<app::CurrentMapModule>();
}

// Without a link source, start-up builds no queue, and starting and
// stopping the queue that is not there does nothing.
TEST(UriLinksProduct, WithoutASourceNoQueueIsBuiltAndItsStepsDoNothing) {
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    EXPECT_EQ(app::PlatformUriSource::find(&platform), nullptr) << "this platform supplies no link source";
    ProgramSubsystems subsystems;
    Navigator navigator(subsystems);
    EXPECT_EQ(subsystems.module(ModuleId::UriQueue, navigator), nullptr);
    subsystems.run(Step::StartUriQueue);
    subsystems.run(Step::StopUriQueue);
    EXPECT_EQ(navigator.modules().find<app::UriQueueModule>(), nullptr);
}

}  // namespace
}  // namespace program
