#include "app/uri/UriCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "app/events/ApplicationEvents.h"
#include "app/map/CurrentMapModule.h"
#include "app/modules/ModuleTable.h"
#include "app/testing/UriFakes.h"
#include "app/uri/PushActionDecoderSeam.h"
#include "app/uri/UriQueueModule.h"
#include "base/testing/Printers.h"
#include "base/threads/EventDispatcher.h"

namespace app {
namespace {

using os::testing::toUtf8;
using testing::Log;

std::vector<std::string> utf8Segments(const UriSegments& segments) {
    std::vector<std::string> out;
    for (const os::String& segment : segments) out.push_back(toUtf8(segment));
    return out;
}

TEST(UriSegments, SplitAtEverySlashAndQuestionMarkKeepingEmptyOnes) {
    struct Case {
        const char16_t* text;
        std::vector<std::string> segments;
    } const cases[] = {
        {u"", {""}},
        {u"page/show/map", {"page", "show", "map"}},
        {u"show_dispatch?host=x", {"show_dispatch", "host=x"}},
        {u"navigate/to/waypoint/", {"navigate", "to", "waypoint", ""}},
        {u"a//b?/c?", {"a", "", "b", "", "c", ""}},
        // Escapes are split as they stand: decoding comes later, per command.
        {u"a%2Fb/c%3Fd", {"a%2Fb", "c%3Fd"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8Segments(splitUriSegments(c.text)), c.segments) << toUtf8(c.text);
}

// A command that only records what it was given.
class RecordingCommand final : public UriCommand {
public:
    RecordingCommand(const char16_t* pattern, std::string name, Log& log)
        : UriCommand(pattern), name_(std::move(name)), log_(log) {}
    void accept(const UriSegments& segments) override {
        log_.push_back(name_ + " " + std::to_string(segments.size()));
    }

private:
    std::string name_;
    Log& log_;
};

TEST(UriCommandDispatcher, BestScoreWinsEarlierOnTiesAndZeroNever) {
    Log log;
    UriCommandDispatcher dispatcher;
    dispatcher.addCommand(std::make_unique<RecordingCommand>(u"a/%ls", "a-any", log));
    dispatcher.addCommand(std::make_unique<RecordingCommand>(u"a/b/c", "a-b-c", log));
    dispatcher.addCommand(std::make_unique<RecordingCommand>(u"a/%LS", "a-ANY", log));
    dispatcher.addCommand(std::make_unique<RecordingCommand>(u"a/b", "a-b", log));
    struct Case {
        const char16_t* link;
        const char* taken;  // nullptr: dropped
    } const cases[] = {
        {u"orvalis.api://a/b/c/d", "a-b-c 4"},
        {u"orvalis.api://a/x", "a-any 2"},
        // "a/%ls" and "a/b" both score 2: the one added first takes it.
        {u"orvalis.api://a/b", "a-any 2"},
        {u"orvalis.api://a/b/C", "a-any 3"},
        {u"orvalis.api://a", nullptr},
        {u"orvalis.api://A/b", nullptr},
        {u"ORVALIS.API://a/q", "a-any 2"},
    };
    for (const Case& c : cases) {
        log.clear();
        dispatcher.handle(Uri(os::String(c.link)));
        EXPECT_EQ(log, c.taken ? Log{c.taken} : Log{}) << toUtf8(c.link);
    }
    log.clear();
    dispatcher.handle(Uri());
    EXPECT_TRUE(log.empty()) << "an invalid link is dropped";
}

// The whole path of a link: fake source, queue module, dispatcher, commands
// and the fake subsystems.
class UriLinkTest : public ::testing::Test {
protected:
    UriLinkTest() {
        services.mapWindow = &window;
        services.routeCalc = &routeCalc;
        services.lastPosition = &position;
        services.waypoints = &waypoints;
        services.dispatch = &dispatch;
        services.dispatchConfirmation = &dispatch;
        services.news = &newsAndMarket;
        services.market = &newsAndMarket;
        services.pushActions = &pushes;
        map = static_cast<CurrentMapModule*>(
            modules.enter(std::make_unique<CurrentMapModule>(opener, nullptr)));
        std::unique_ptr<UriCommandDispatcher> commands = makeUriCommandDispatcher(context, services);
        dispatcher = commands.get();
        queue.addHandler(std::move(commands));
        queue.start();
        log.clear();
    }

    void ready() {
        ApplicationReadyEvent event;
        applicationEvents.dispatch(event);
        messages.deliver();
    }
    void openMap() {
        ASSERT_TRUE(map->open(u"atlas", 0xFFFF, 1031));
        messages.deliver();
    }
    // Sends the link and lets the application thread run.
    void send(const std::u16string& link) {
        source.send(link.c_str());
        messages.deliver();
    }
    Log take() { return std::exchange(log, {}); }

    Log log;
    testing::FakeUriMessages messages;
    os::EventDispatcher applicationEvents;
    ModuleTable modules;
    testing::EmptyMapOpener opener;
    CurrentMapModule* map = nullptr;
    testing::FakeSource source{log};
    testing::FakeMapWindow window{log};
    testing::FakeRouteCalc routeCalc;
    testing::FakePosition position;
    testing::FakeWaypoints waypoints{log};
    testing::FakeDispatch dispatch{log};
    testing::FakeNewsAndMarket newsAndMarket{log};
    testing::FakePushDecoder pushes{log};
    UriCommandServices services;
    UriCommandContext context{messages, applicationEvents, modules};
    UriQueueModule queue{messages, &source};
    UriCommandDispatcher* dispatcher = nullptr;
};

constexpr const char16_t* kOwn = u"orvalis.api://";

TEST_F(UriLinkTest, PageAndPushLinksOnceReadyWithAMap) {
    ready();
    openMap();
    struct Case {
        const char16_t* path;
        Log effects;
        std::vector<std::int32_t> commands;
    } const cases[] = {
        {u"page/show/map", {"front"}, {}},
        {u"page/show/Map", {"front"}, {}},
        {u"page/show/map/extra", {"front"}, {}},
        {u"page/show/MAP?x=1", {"front"}, {}},
        {u"page/show/route", {"front"}, {ShowPageCommand::kShowRouteCommand}},
        {u"page/show/ROUTE/", {"front"}, {ShowPageCommand::kShowRouteCommand}},
        {u"page/show/atlas", {}, {}},
        {u"page/show/", {}, {}},
        {u"Page/show/map", {}, {}},
        {u"page/Show/map", {}, {}},
        {u"page/show", {}, {}},
        {u"unknown/command", {}, {}},
        {u"push_notification", {"front"}, {}},
        // The decoder is handed the bytes of the percent-decoded Base64 text
        // (the fake's action shows the news).  An empty text gives no bytes.
        {u"push_notification/", {"decode", "front", "news"}, {}},
        {u"push_notification/CAESBAoCcDE%3D", {"decode 08 01 12 04 0a 02 70 31", "front", "news"}, {}},
        {u"push_notification/CAESBAoCcDE=", {"decode 08 01 12 04 0a 02 70 31", "front", "news"}, {}},
        {u"push_notification/CAESAA%3D%3D", {"decode 08 01 12 00", "front", "news"}, {}},
        {u"push_notification/CAASAggH", {"decode 08 00 12 02 08 07", "front", "news"}, {}},
        {u"push_notification/CAI%3D", {"decode 08 02", "front", "news"}, {}},
        // A "%" that starts no escape stays; it is no Base64 symbol, so the
        // decoder is handed no bytes, as for the empty text.
        {u"push_notification/%ZZ", {"decode", "front", "news"}, {}},
        // A last group without its padding gives no byte.
        {u"push_notification/CAESCQ", {"decode 08 01 12", "front", "news"}, {}},
        // Decoding stops at the first unit above ASCII.
        {u"push_notification/CAI%3D%C3%A9CAES", {"decode 08 02", "front", "news"}, {}},
        // The product "x>?" makes a "/" in the Base64 text: it must come
        // percent-encoded, as a bare one cuts the payload.
        {u"push_notification/CAESBQoDeD4%2F", {"decode 08 01 12 05 0a 03 78 3e 3f", "front", "news"}, {}},
        {u"push_notification/CAESBQoDeD4/", {"decode 08 01 12 05 0a 03", "front", "news"}, {}},
    };
    for (const Case& c : cases) {
        messages.commands.clear();
        send(std::u16string(kOwn) + c.path);
        EXPECT_EQ(take(), c.effects) << toUtf8(c.path);
        EXPECT_EQ(messages.commands, c.commands) << toUtf8(c.path);
    }
}

TEST_F(UriLinkTest, PushLinksPerformWhatTheDecoderReads) {
    ready();
    openMap();
    const auto market = [](bool hasProduct, const char16_t* product) {
        PushAction action;
        action.kind = PushAction::Kind::ShowMarket;
        action.hasProduct = hasProduct;
        action.product = product;
        return action;
    };
    PushAction news;
    news.newsId = 7;
    struct Case {
        const char* name;
        bool accepts;
        PushAction action;
        Log effects;
    } const cases[] = {
        {"refused", false, news, {"front"}},
        {"news", true, news, {"front", "news"}},
        {"market with a product", true, market(true, u"p1"), {"front", "reload", "purchase"}},
        // An empty product text is still a product the action names.
        {"market with an empty product", true, market(true, u""), {"front", "reload", "purchase"}},
        {"market without a product", true, market(false, u""), {"front", "purchase"}},
    };
    for (const Case& c : cases) {
        pushes.accepts = c.accepts;
        pushes.answer = c.action;
        send(std::u16string(kOwn) + u"push_notification/CAESAA%3D%3D");
        Log effects = take();
        ASSERT_FALSE(effects.empty()) << c.name;
        EXPECT_EQ(effects.front(), "decode 08 01 12 00") << c.name;
        effects.erase(effects.begin());
        EXPECT_EQ(effects, c.effects) << c.name;
    }
}

TEST_F(UriLinkTest, MarketForgetsTheProductOfAnEarlierLink) {
    ready();
    openMap();
    pushes.answer.kind = PushAction::Kind::ShowMarket;
    pushes.answer.hasProduct = true;
    pushes.answer.product = u"p1";
    send(std::u16string(kOwn) + u"push_notification/CAESBAoCcDE%3D");
    const auto* command = static_cast<const PushNotificationCommand*>(dispatcher->commands().front().get());
    EXPECT_EQ(toUtf8(command->market().product()), "p1");
    pushes.answer.hasProduct = false;
    pushes.answer.product = os::String();
    send(std::u16string(kOwn) + u"push_notification/CAESAA%3D%3D");
    EXPECT_FALSE(command->market().hasProduct());
    EXPECT_EQ(take(), (Log{"decode 08 01 12 04 0a 02 70 31", "front", "reload", "purchase",
                           "decode 08 01 12 00", "front", "purchase"}));
}

TEST_F(UriLinkTest, WithoutADecoderAPushLinkOnlyBringsTheMapToFront) {
    services.pushActions = nullptr;
    std::unique_ptr<UriCommandDispatcher> withoutDecoder = makeUriCommandDispatcher(context, services);
    ready();
    openMap();
    for (const char16_t* link : {u"push_notification/", u"push_notification/CAASAggH"}) {
        withoutDecoder->handle(Uri(os::String((std::u16string(kOwn) + link).c_str())));
        messages.deliver();
        EXPECT_EQ(take(), (Log{"front"})) << toUtf8(link);
    }
}

TEST_F(UriLinkTest, ShowDispatchConfiguresOnlyWhatTheUserConfirms) {
    ready();
    openMap();
    struct Case {
        const char16_t* path;
        bool agree;
        Log effects;
    } const cases[] = {
        {u"show_dispatch?host=h&login=l&password=p", true, {"ask h|l", "connect h|l|p"}},
        {u"show_dispatch?host=h&login=l&password=p", false, {"ask h|l"}},
        {u"show_dispatch?host=h&login=l", true, {}},
        {u"show_dispatch?host=h&password=p", true, {}},
        {u"show_dispatch/x?login=l&password=p", true, {}},
        {u"show_dispatch", true, {}},
        // Names in any case; a later parameter replaces an earlier one;
        // parameters that do not split into two parts are ignored.
        {u"show_dispatch?LOGIN=l&Password=p&login=m&host&x=1=2&other=3", true, {"ask |m", "connect |m|p"}},
        // The query is decoded as a whole before it is split.
        {u"show_dispatch?login%3Dl%26password%3Dp+q%26host%3Dh%2Fx",
         true,
         {"ask h/x|l", "connect h/x|l|p q"}},
        {u"show_dispatch?login=l&password=%E2%82", true, {}},
        // A host or login that would not show as it is used is never asked
        // about: a zero unit, a line break, a turn of the reading order.
        {u"show_dispatch?host=good%00.evil&login=l&password=p", true, {}},
        {u"show_dispatch?host=h&login=l%0Aroot&password=p", true, {}},
        {u"show_dispatch?host=h%C2%85&login=l&password=p", true, {}},
        {u"show_dispatch?host=lave.%E2%80%AEgood&login=l&password=p", true, {}},
        {u"show_dispatch?host=h&login=%E2%81%A6l&password=p", true, {}},
        // The password is never shown: it may hold anything.
        {u"show_dispatch?host=h%C3%A4&login=l%7E&password=p%0A",
         true,
         {"ask h\xC3\xA4|l~", "connect h\xC3\xA4|l~|p\n"}},
        {u"show_dispatch?login=l&password=p&imei=35", true, {"ask |l", "listener", "connect |l|p"}},
        {u"show_dispatch?login=l&password=p&imei=36", false, {"ask |l"}},
    };
    for (const Case& c : cases) {
        dispatch.agree = c.agree;
        send(std::u16string(kOwn) + c.path);
        EXPECT_EQ(take(), c.effects) << toUtf8(c.path) << (c.agree ? " confirmed" : " declined");
    }
    ASSERT_EQ(dispatch.listeners.size(), 1u);
    auto* filter = static_cast<DispatchImeiFilter*>(dispatch.listeners[0]);
    EXPECT_EQ(toUtf8(filter->imei()), "35") << "a declined link leaves the filter alone";

    dispatch.agree = true;
    send(std::u16string(kOwn) + u"show_dispatch?login=l&password=p&imei=77");
    EXPECT_EQ(take(), (Log{"ask |l", "connect |l|p"})) << "the same filter is not added twice";
    EXPECT_EQ(toUtf8(filter->imei()), "77");
}

TEST_F(UriLinkTest, ImeiFilterShowsMatchingVehiclesFromTheApplicationThread) {
    ready();
    openMap();
    send(std::u16string(kOwn) + u"show_dispatch?login=l&password=p&imei=123");
    take();
    ASSERT_EQ(dispatch.listeners.size(), 1u);
    std::thread client([this] {
        dispatch.listeners[0]->onVehicles({{u"car-123-a"}, {u"truck-456"}, {u"123"}});
    });
    client.join();
    EXPECT_TRUE(take().empty()) << "nothing touches the map window on the client's thread";
    messages.deliver();
    EXPECT_EQ(take(), (Log{"front", "vehicle car-123-a", "front", "vehicle 123"}));

    // The client lives on after the links stop: it keeps no filter that is gone.
    queue.stop();
    EXPECT_TRUE(dispatch.listeners.empty());
}

TEST_F(UriLinkTest, NavigateRoutesToTheNearestWaypointOfTheName) {
    ready();
    openMap();
    position.position = {0, 0};
    // About 1.1 km, 0.6 km and 0.1 km north of the last position.
    auto at = [](std::int32_t y) { return os::Point{0, y}; };
    waypoints.list = {
        {u"Home", at(60000), 0, 0}, {u"home", at(30000), 0, 0},  {u"HOME", at(5000), 1, 0},  // removed
        {u"Office", at(100), 0, 0}, {u"twin", at(-20000), 0, 0}, {u"Twin", at(20000), 0, 0},
        {u"", at(700), 0, 0},
    };
    struct Case {
        const char16_t* path;
        Log effects;
    } const cases[] = {
        {u"navigate/to/waypoint/HOME", {"object 0 30000", "cursor 18", "front"}},
        {u"navigate/to/waypoint/office/ignored", {"object 0 100", "cursor 18", "front"}},
        // Equal distances: the first one found.
        {u"navigate/to/waypoint/TWIN", {"object 0 -20000", "cursor 18", "front"}},
        // The trailing slash names the empty name.
        {u"navigate/to/waypoint/", {"object 0 700", "cursor 18", "front"}},
        // The name is not decoded.
        {u"navigate/to/waypoint/H%6Fme",
         {"dialog H%6Fme 0 0", "add H%6Fme 1234", "object 0 0", "cursor 18", "front"}},
        {u"navigate/to/waypoint", {}},
    };
    for (const Case& c : cases) {
        send(std::u16string(kOwn) + c.path);
        EXPECT_EQ(take(), c.effects) << toUtf8(c.path);
    }
}

TEST_F(UriLinkTest, NavigateToAnUnknownNameAsksForANewWaypoint) {
    ready();
    openMap();
    position.position = {500, -600};
    waypoints.dialogResult = 0;
    send(std::u16string(kOwn) + u"navigate/to/waypoint/Cafe");
    EXPECT_EQ(take(), (Log{"dialog Cafe 500 -600"})) << "a cancelled dialog adds nothing and routes nowhere";
    waypoints.dialogResult = 1;
    send(std::u16string(kOwn) + u"navigate/to/waypoint/Cafe");
    EXPECT_EQ(take(),
              (Log{"dialog Cafe 500 -600", "add Cafe 1234", "object 500 -600", "cursor 18", "front"}));
}

TEST_F(UriLinkTest, RouteToLeavesThePlannerInFrontAndStopsOnFailure) {
    ready();
    openMap();
    waypoints.list = {{u"W", {7, 8}, 0, 0}};
    const std::u16string link = std::u16string(kOwn) + u"navigate/to/waypoint/w";
    struct Case {
        bool present;
        bool routes;
        std::int32_t state;
        bool planning;
        bool calcModule;
        Log effects;
    } const cases[] = {
        {true, true, 2, true, true, {"object 7 8", "cursor 18"}},
        {true, true, 1, true, true, {"object 7 8", "cursor 18", "front"}},
        {true, true, 3, false, true, {"object 7 8", "cursor 18", "front"}},
        {true, true, 3, true, false, {"object 7 8", "cursor 18", "front"}},
        {true, false, 0, false, true, {"object 7 8", "cursor 18"}},
        {false, true, 0, false, true, {}},
    };
    for (const Case& c : cases) {
        window.present = c.present;
        window.routes = c.routes;
        routeCalc.state = c.state;
        routeCalc.planning = c.planning;
        services.routeCalc = c.calcModule ? &routeCalc : nullptr;
        NavigateToWaypointCommand command(context, services);
        command.routeTo({7, 8});
        EXPECT_EQ(take(), c.effects) << "state " << c.state << " planning " << c.planning;
    }
    window.present = true;
    window.routes = true;
    window.throws = true;
    send(link);
    EXPECT_EQ(take(), (Log{"object 7 8", "cursor 18", "front"})) << "the window's exception is swallowed";
}

TEST_F(UriLinkTest, LinksBeforeReadyAndMapWaitAndEachCommandKeepsItsLast) {
    send(std::u16string(kOwn) + u"page/show/route");
    send(std::u16string(kOwn) + u"push_notification/");
    send(std::u16string(kOwn) + u"page/show/map");
    EXPECT_TRUE(take().empty()) << "nothing runs before the application is ready";
    ready();
    EXPECT_TRUE(take().empty()) << "nothing runs without a map";
    send(std::u16string(kOwn) + u"push_notification");
    send(std::u16string(kOwn) + u"unknown");
    openMap();
    // Each command runs its own last link: the push link without payload
    // (not the news one before it), and the map page (not the route page).
    EXPECT_EQ(take(), (Log{"front", "front"}));
    EXPECT_TRUE(messages.commands.empty()) << "the replaced route page posts no command";

    // Ready with a map: each link runs at once, and runs once.
    send(std::u16string(kOwn) + u"page/show/map");
    send(std::u16string(kOwn) + u"push_notification");
    EXPECT_EQ(take(), (Log{"front", "front"}));
    map->close();
    openMap();
    EXPECT_TRUE(take().empty()) << "a map opened again runs nothing that is done";
}

TEST_F(UriLinkTest, WhileNoMapIsOpenEachCommandKeepsItsLastLink) {
    ready();
    waypoints.dialogResult = 0;
    struct Case {
        std::vector<const char16_t*> paths;
        Log effects;
    } const cases[] = {
        // Two commands wait: both run.
        {{u"navigate/to/waypoint/none", u"page/show/map"}, {"dialog none 0 0", "front"}},
        // Two links for one command: only the second one runs.
        {{u"navigate/to/waypoint/first", u"navigate/to/waypoint/second"}, {"dialog second 0 0"}},
        {{u"page/show/map", u"page/show/atlas"}, {}},
        // Both at once, with links that match nothing or do nothing between.
        {{u"navigate/to/waypoint/a", u"nothing", u"page/show/route", u"navigate/to/waypoint/b",
          u"page/show/map"},
         {"dialog b 0 0", "front"}},
    };
    for (const Case& c : cases) {
        for (const char16_t* path : c.paths) send(std::u16string(kOwn) + path);
        EXPECT_TRUE(take().empty()) << "nothing runs without a map";
        openMap();
        EXPECT_EQ(take(), c.effects) << toUtf8(c.paths.front());
        EXPECT_TRUE(messages.commands.empty()) << "the replaced route page posts no command";
        map->close();
        openMap();
        EXPECT_TRUE(take().empty()) << "nothing runs twice";
        map->close();
    }
}

TEST_F(UriLinkTest, LinksOfOneBurstAfterReadyAllRun) {
    ready();
    openMap();
    source.send((std::u16string(kOwn) + u"page/show/map").c_str());
    source.send((std::u16string(kOwn) + u"push_notification/").c_str());
    EXPECT_EQ(messages.posts.size(), 2u);
    messages.deliver();
    EXPECT_EQ(take(), (Log{"front", "decode", "front", "news"}));
}

TEST_F(UriLinkTest, ReadyWithTheMapOpenAlreadyRunsThePendingLink) {
    openMap();
    send(std::u16string(kOwn) + u"navigate/to/waypoint/none");
    send(std::u16string(kOwn) + u"page/show/map");
    EXPECT_TRUE(take().empty());
    waypoints.dialogResult = 0;
    ready();
    EXPECT_EQ(take(), (Log{"dialog none 0 0", "front"}));
}

TEST(UriCommandDispatcher, WithoutACurrentMapModuleCommandsWait) {
    Log log;
    testing::FakeUriMessages messages;
    os::EventDispatcher events;
    ModuleTable modules;
    testing::FakeMapWindow window(log);
    UriCommandServices services;
    services.mapWindow = &window;
    UriCommandContext context{messages, events, modules};
    {
        std::unique_ptr<UriCommandDispatcher> dispatcher = makeUriCommandDispatcher(context, services);
        EXPECT_EQ(messages.registeredCount(), 7u) << "four commands, news, market and the IMEI filter";
        ApplicationReadyEvent event;
        events.dispatch(event);
        dispatcher->handle(Uri(os::String(u"orvalis.api://page/show/map")));
        messages.deliver();
        EXPECT_TRUE(log.empty());
        EXPECT_TRUE(messages.posts.empty());
    }
    EXPECT_EQ(messages.registeredCount(), 0u) << "every message is released with the commands";
}

}  // namespace
}  // namespace app
