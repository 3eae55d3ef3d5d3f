/*
 * Drives a ProgramWaypoints through its store, in a temporary folder, and checks both ways out of
 * it: the notices the application's listeners receive and the cards the cursor reads. load() is
 * not called, so the object follows no fixes and the waypoints are those each test adds.
 */
#include "program/glue/WaypointWiring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/modules/WaypointListener.h"
#include "base/datetime/DateTime.h"
#include "base/files/SystemName.h"
#include "base/testing/TempFolder.h"
#include "base/text/Encoding.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "tracks/waypoints/Waypoint.h"

namespace program {
namespace {

// Writes each notification down as text in the order it arrives, so one comparison checks content,
// order and the absence of extra calls. It is registered for exactly its own lifetime.
class HeardWaypoints final : public app::WaypointListener {
public:
    HeardWaypoints() { app::WaypointListeners::add(this); }
    ~HeardWaypoints() override { app::WaypointListeners::remove(this); }
    void waypointsReloaded() override { heard.push_back("reloaded"); }
    void waypointAdded(const app::NamedWaypoint& w) override { heard.push_back("added " + utf8(w)); }
    void waypointRemoved(const app::NamedWaypoint& w) override { heard.push_back("removed " + utf8(w)); }
    std::vector<std::string> heard;

private:
    static std::string utf8(const app::NamedWaypoint& w) { return os::toUtf8String(w.displayName()); }
};

class ProgramWaypointsTest : public ::testing::Test {
protected:
    // Creates through the store, so the listeners are told as well. The record belongs to the
    // store; the returned pointer is for marking it or passing it back.
    tracks::Waypoint* add(const char16_t* name, os::Point at) {
        const os::String text(name);
        return waypoints.store().create(at, os::DateTime::fromFields(2026, 12, 1, 8, 0, 0, 0, true), 0, false,
                                        &text, nullptr, true);
    }

    // Declared before the waypoints: its path is needed to build them, and it is destroyed after
    // them.
    os::testing::TempFolder folder;
    // The empty lambda is still a callable redraw, so the fallback to the running map window is
    // not chosen.
    ProgramWaypoints waypoints{os::Path(os::fromSystemName(folder.path().c_str())), [] {}};
};

// The application's listeners hear what the store tells: additions, a
// removal (the one change they are told of), and every commit.
TEST_F(ProgramWaypointsTest, TheApplicationsListenersHearTheStore) {
    HeardWaypoints listener;
    tracks::Waypoint* shop = add(u"Shop", {1000, 2000});
    ASSERT_NE(shop, nullptr);
    // Not removed yet, so this change must leave no entry; the same call after markRemoved() gives
    // "removed Shop".
    waypoints.store().notifyChanged(shop);
    shop->markRemoved();
    waypoints.store().notifyChanged(shop);
    waypoints.store().commit();
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"added Shop", "removed Shop", "reloaded"}));
}

// The cursor card keeps a waypoint's card beyond the listing it came from:
// the same record gives the same card, and a removed record reads as removed.
TEST_F(ProgramWaypointsTest, TheCursorCardsStayTheSameAcrossListings) {
    add(u"Shop", {1000, 2000});
    add(u"home", {3000, 4000});
    screens::CursorWaypoints& cursor = waypoints;
    std::vector<const screens::CardWaypoint*> first;
    cursor.waypoints(first);
    ASSERT_EQ(first.size(), 2u);
    // The newest waypoint comes first; "home" shows as "Home".
    EXPECT_EQ(os::toUtf8String(first[0]->displayName()), "Home");
    EXPECT_EQ(first[0]->position(), (os::Point{3000, 4000}));
    EXPECT_EQ(os::toUtf8String(first[1]->displayName()), "Shop");
    EXPECT_EQ(first[1]->typeByte(), tracks::Waypoint::kDefaultType);

    add(u"Park", {5000, 6000});
    std::vector<const screens::CardWaypoint*> second;
    cursor.waypoints(second);
    ASSERT_EQ(second.size(), 3u);
    // "Park" went in at the head, so the earlier cards moved from places 0 and 1 to 1 and 2. The
    // pointers themselves must be equal, not just the contents.
    EXPECT_EQ(second[1], first[0]);
    EXPECT_EQ(second[2], first[1]);
    EXPECT_FALSE(cursor.isRemoved(*first[1]));

    // The list runs Park, home, Shop, so two steps from the head reach the record behind first[1].
    // It is only marked and stays in the list, so the answer comes from the record's own flag.
    waypoints.store().head()->next->next->markRemoved();
    EXPECT_TRUE(cursor.isRemoved(*first[1]));
    // Its address matches no card held for a record, so the search runs to the end of the list and
    // answers removed.
    struct Foreign final : screens::CardWaypoint {
        os::String displayName() const override { return os::String(); }
        os::String description() const override { return os::String(); }
        os::Point position() const override { return {0, 0}; }
        std::uint8_t typeByte() const override { return 0; }
        std::uint8_t secondTypeByte() const override { return 0; }
    } foreign;
    EXPECT_TRUE(cursor.isRemoved(foreign)) << "a card the store never gave stands for nothing";
}

}  // namespace
}  // namespace program
