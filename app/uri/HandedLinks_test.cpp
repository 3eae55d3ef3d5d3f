/*
 * Checks the link source from both ends: what it raises before, during and after delivery, and
 * which arguments count as links. RaisedLinks records the raised texts, so order and number can be
 * compared. The slot test uses a fake platform window and looks the source up through
 * PlatformUriSource::find as well.
 */
#include "app/uri/HandedLinks.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/testing/HostFakes.h"
#include "base/testing/Printers.h"
#include "base/threads/EventHandlers.h"

namespace app {
namespace {

using os::testing::toUtf8;

// Must be declared after the source it listens to, as in the first test, so that it is destroyed
// while that source still exists.
class RaisedLinks {
public:
    explicit RaisedLinks(PlatformUriSource& source) : connections_(this) {
        connections_.add(source.events(), &RaisedLinks::received);
    }
    std::vector<std::string> texts;

private:
    void received(UriReceivedEvent& event) { texts.push_back(toUtf8(event.text)); }
    os::EventConnections connections_;
};

// Links handed over before the queue listens (a command-line link, a second
// start racing the first one's start-up) wait and keep their order; while
// the queue listens, each is raised as it comes, also from another thread.
TEST(HandedLinks, KeepsLinksUntilDeliveringThenRaisesThemInOrder) {
    HandedLinks links;
    RaisedLinks raised(links);
    links.deliver(os::String(u"geo:1,2"));
    links.deliver(os::String(u"orvalis.api://page/show/map"));
    EXPECT_TRUE(raised.texts.empty());

    links.beginDelivering();
    EXPECT_EQ(raised.texts, (std::vector<std::string>{"geo:1,2", "orvalis.api://page/show/map"}));
    std::thread other([&] { links.deliver(os::String(u"geo:3,4")); });
    // The join ends the other thread's write to texts before the next line reads it.
    other.join();
    EXPECT_EQ(raised.texts.back(), "geo:3,4");

    links.stopDelivering();
    links.deliver(os::String(u"geo:5,6"));
    // Still three, the two kept links and the one from the thread: the fourth waits for the next
    // beginDelivering.
    EXPECT_EQ(raised.texts.size(), 3u);
    links.beginDelivering();
    EXPECT_EQ(raised.texts.back(), "geo:5,6");
}

TEST(HandedLinks, OneSourceLivesInThePlatformWindowsLinkSlot) {
    EXPECT_EQ(HandedLinks::installIn(nullptr), nullptr);
    testing::FakePlatformWindow window(nullptr);
    EXPECT_EQ(PlatformUriSource::find(&window), nullptr);
    HandedLinks* installed = HandedLinks::installIn(&window);
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(PlatformUriSource::find(&window), installed);
    EXPECT_EQ(HandedLinks::installIn(&window), installed);
}

// The scheme must stand at the very start and be complete: "/maps/geo:x" has it too late and "geo"
// lacks the colon, while "GEO:" shows that case does not matter.
TEST(HandedLinks, OnlyTheSchemesOfTheLinkLayerAreLinkArguments) {
    const struct {
        const char16_t* argument;
        bool link;
    } cases[] = {
        {u"geo:48.1,11.5", true},
        {u"GEO:0,0?q=x", true},
        {u"google.navigation:q=48.1,11.5", true},
        {u"orvalis.api://page/show/map", true},
        {u"town.ym2", false},
        {u"/maps/geo:x", false},
        {u"http://example.invalid/", false},
        {u"geo", false},
        {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isLinkArgument(os::String(c.argument)), c.link) << toUtf8(c.argument);
}

}  // namespace
}  // namespace app
