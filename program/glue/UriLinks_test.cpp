// The program's link queue: each scheme reaches its handler through the
// queue, and the product builds the queue idle, with no link source.
#include "program/glue/UriLinks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/events/ApplicationEvents.h"
#include "app/map/CurrentMapModule.h"
#include "app/testing/HostFakes.h"
#include "app/testing/UriFakes.h"
#include "app/uri/PushActionDecoderSeam.h"
#include "app/uri/UriCommands.h"
#include "app/uri/UriQueueModule.h"
#include "base/collections/ByteBuffer.h"
#include "base/geometry/Geometry.h"
#include "base/system/Geo.h"
#include "base/testing/Printers.h"
#include "base/testing/Programs.h"
#include "base/testing/TempFolder.h"
#include "base/text/Encoding.h"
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

// python3-protobuf is installed for Debian's interpreter; a python3 found
// earlier on PATH may be another build that cannot import it.
constexpr const char* kPushPython = "/usr/bin/python3";

// Reads one action expression a line (over the module "push", protoc's
// classes of the push schema, and action(kind, inner)) and writes for each
// the link that carries it and the hex of the action's bytes.
constexpr const char* kPushLinkScript = R"(import base64, sys, urllib.parse
sys.path.insert(0, sys.argv[1])
from push import PushNotificationAction_pb2 as push

def action(kind=None, inner=None):
    message = push.PushNotificationAction()
    if kind is not None:
        message.type = kind
    if inner is not None:
        message.action = inner.SerializeToString()
    return message

with open(sys.argv[2], encoding='utf-8') as cases, open(sys.argv[3], 'w') as out:
    for expression in cases.read().split('\n')[:-1]:
        data = eval(expression).SerializeToString()
        text = urllib.parse.quote(base64.b64encode(data).decode('ascii'), safe='')
        out.write('orvalis.api://push_notification/' + text + ' ' + data.hex() + '\n')
)";

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

os::ByteBuffer bytesOfHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return os::ByteBuffer(static_cast<std::uint32_t>(bytes.size()), bytes.data());
}

// The program hands its push decoder to the link commands: a link whose
// action protoc's own classes built opens the news or the market, with the
// item or product the action names.
TEST(UriLinksProduct, PushLinksBuiltByAnotherEncoderOpenTheNewsOrTheMarket) {
    struct Case {
        const char* action;  // Python
        app::testing::Log effects;
        std::uint32_t newsId;
        bool hasProduct;
        const char* product;  // UTF-8
    } const cases[] = {
        {"action(push.SHOW_NEWS, push.ShowNewsAction(news_id=300))", {"front", "news"}, 300, false, ""},
        // An empty action (the link's text is empty too).
        {"push.PushNotificationAction()", {"front", "news"}, 0, false, ""},
        // Without its kind the action shows the news, whatever it holds.
        {"action(None, push.ShowMarketAction(product_id='p1'))", {"front", "news"}, 0, false, ""},
        // Text outside ASCII, and Base64 with "+" and "/", which the link
        // carries percent-encoded.
        {"action(push.SHOW_MARKET, push.ShowMarketAction(product_id='Karte S\\u00fcd-Ost \\U0001F5FA ~~~?'))",
         {"front", "reload", "purchase"},
         0,
         true,
         "Karte S\xc3\xbc"
         "d-Ost \xf0\x9f\x97\xba ~~~?"},
        {"action(push.SHOW_MARKET, push.ShowMarketAction(product_id=''))",
         {"front", "reload", "purchase"},
         0,
         true,
         ""},
        {"action(push.SHOW_MARKET, push.ShowMarketAction())", {"front", "purchase"}, 0, false, ""},
        {"action(push.SHOW_MARKET)", {"front", "purchase"}, 0, false, ""},
    };
    ASSERT_TRUE(os::testing::programInstalled("protoc"));
    ASSERT_TRUE(os::testing::programInstalled(kPushPython));
    os::testing::TempFolder folder("push-links");
    {
        std::ofstream script(folder.hostOf("links.py"));
        script << kPushLinkScript;
        std::ofstream actions(folder.hostOf("actions.txt"), std::ios::binary);
        for (const Case& c : cases) actions << c.action << '\n';
    }
    const std::string errors = " 2>'" + folder.hostOf("errors.txt") + "'";
    const std::string protoc = std::string("protoc --proto_path='") + ORVALIS_PROTO_SCHEMAS +
                               "' --python_out='" + folder.path() + "' push/PushNotificationAction.proto" +
                               errors;
    ASSERT_EQ(std::system(protoc.c_str()), 0) << protoc << "\n" << readWhole(folder.hostOf("errors.txt"));
    const std::string python = std::string(kPushPython) + " '" + folder.hostOf("links.py") + "' '" +
                               folder.path() + "' '" + folder.hostOf("actions.txt") + "' '" +
                               folder.hostOf("links.txt") + "'" + errors;
    ASSERT_EQ(std::system(python.c_str()), 0) << python << "\n" << readWhole(folder.hostOf("errors.txt"));

    testing::NavigatorOnScreen screen;
    Navigator& navigator = screen.navigator;
    LinkServices links(navigator);
    ASSERT_NE(links.services().pushActions, nullptr) << "the program hands its decoder to the commands";
    app::testing::Log linkLog;
    app::testing::FakeNewsAndMarket newsAndMarket{linkLog};
    app::UriCommandServices services = links.services();
    services.news = &newsAndMarket;
    services.market = &newsAndMarket;
    app::testing::FakeUriMessages messages;
    app::testing::FakeSource source{linkLog};
    auto queue = makeUriQueue(navigator, messages, &source, services);
    queue->start();
    app::testing::EmptyMapOpener opener;
    openAtlasAndBeReady(navigator, opener, messages);
    app::testing::FakeMapWindow window{linkLog};
    navigator.setMapWindow(&window);

    std::istringstream written(readWhole(folder.hostOf("links.txt")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        std::string link;
        std::string hex;
        ASSERT_TRUE(written >> link) << "the encoder wrote fewer links than it was given";
        std::getline(written, hex);
        if (!hex.empty() && hex.front() == ' ') hex.erase(0, 1);
        linkLog.clear();
        source.send(os::fromUtf8(link.data(), link.size()).c_str());
        messages.deliver();
        EXPECT_EQ(linkLog, c.effects) << link;

        app::PushAction action;
        ASSERT_TRUE(links.services().pushActions->decode(bytesOfHex(hex), action)) << hex;
        EXPECT_EQ(action.newsId, c.newsId) << hex;
        EXPECT_EQ(action.hasProduct, c.hasProduct) << hex;
        EXPECT_EQ(os::testing::toUtf8(action.product), c.product) << hex;
    }
    navigator.setMapWindow(nullptr);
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
