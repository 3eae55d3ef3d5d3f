// The program's link queue: each scheme reaches its handler through the
// queue, and the product builds the queue idle, with no link source.
#include "program/glue/UriLinks.h"

#include <gtest/gtest.h>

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
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/testing/NavigatorOnScreen.h"
#include "program/testing/RecordingSubsystems.h"

namespace program {
namespace {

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
    auto maps = std::make_unique<app::CurrentMapModule>(opener, nullptr);
    ASSERT_TRUE(maps->open(u"atlas", 1033, 1033));
    navigator.modules().enter(std::move(maps));
    app::ApplicationReadyEvent ready;
    navigator.events().dispatch(ready);
    messages.deliver();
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
