// Home and Work routes on the navigator: the route request reaches the route
// manager's step with the waypoint's position and name; a missing waypoint
// shows the information box and posts nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/ApplicationBase.h"
#include "app/route/RouteRecords.h"
#include "app/testing/HostFakes.h"
#include "app/waypoints/NamedWaypoints.h"
#include "program/root/Commands.h"
#include "program/root/Navigator.h"
#include "program/root/Subsystems.h"
#include "program/testing/NavigatorOnScreen.h"
#include "program/testing/RecordingSubsystems.h"
#include "render/testing/DefaultMapSkinLook.h"
#include "ui/controls/ImageListItems.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBox.h"

namespace program {
namespace {

using testing::Log;
using testing::RecordingSubsystems;

struct Waypoint {
    const char16_t* name;
    bool removed;
    os::Point position;
};

// Stands in for the user's store. An index is used unchecked, so it must lie between 0 and
// waypointCount() - 1.
class Waypoints final : public app::WaypointList {
public:
    std::vector<Waypoint> points;
    std::int32_t waypointCount() const override { return static_cast<std::int32_t>(points.size()); }
    bool isRemoved(std::int32_t i) const override { return points[i].removed; }
    os::Point position(std::int32_t i) const override { return points[i].position; }
    os::String displayName(std::int32_t i) const override { return points[i].name; }
};

class Boxes final : public app::InfoBox {
public:
    // Copies the characters by length, so the recorded text does not depend on the caller's string
    // after the call.
    void showInfoBox(const os::String& text) override { texts.emplace_back(text.c_str(), text.length()); }
    std::vector<std::u16string> texts;
};

// The navigator keeps plain pointers to waypoints and boxes, so a test that changes either object
// changes what the next route request sees.
class NamedRoutes : public ::testing::Test, protected testing::NavigatorOnScreen {
protected:
    NamedRoutes() {
        navigator.host().start();
        navigator.setWaypointList(&waypoints);
        // With a box set, routeToNamedWaypoint leaves its own MessageInfoBox unused, so a missing
        // waypoint opens no dialog here.
        navigator.setInfoBox(&boxes);
        // The argument is the RoutePlanPoint that routeToNamedWaypoint released into the message.
        // The hook only reads it and keeps a text copy such as "Work 7,8"; the record is freed
        // with its command, so it must be neither deleted nor stored here.
        subsystems.setRunHook(Step::StartRouteCalculation, [this](std::intptr_t argument) {
            const auto* point = reinterpret_cast<const app::RoutePlanPoint*>(argument);
            routes.push_back(std::u16string(point->name.c_str(), point->name.length()) + u" " +
                             std::u16string(os::String::format(u"%d,%d", point->x, point->y).c_str()));
        });
    }

    // A route request is only queued by the navigator; the hook sees it once the host's messages
    // are pumped. Call this before any check of routes, also where none is expected, or an
    // unwanted post would go unnoticed.
    std::int32_t pump() { return app::testing::pumpAll(navigator.host().pump()); }

    Waypoints waypoints;
    Boxes boxes;
    std::vector<std::u16string> routes;
};

TEST_F(NamedRoutes, HomeRoutesToTheFirstHomeInTheStoresOrder) {
    // Index 0 differs in case and index 1 is removed, so index 2 is the match; index 3 shows that
    // a later duplicate neither replaces it nor adds a second route.
    waypoints.points = {{u"home", false, {1, 1}},
                        {u"Home", true, {2, 2}},
                        {u"Home", false, {30, -40}},
                        {u"Home", false, {50, 60}}};
    EXPECT_TRUE(navigator.goHome());
    pump();
    EXPECT_EQ(routes, std::vector<std::u16string>{u"Home 30,-40"});
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(NamedRoutes, WorkWithoutALiveWaypointExplainsAndPostsNothing) {
    // The only "Work" is removed, and the live waypoint has another name, so the search ends
    // without a target.
    waypoints.points = {{u"Work", true, {5, 5}}, {u"Home", false, {1, 2}}};
    EXPECT_FALSE(navigator.goToWork());
    pump();
    EXPECT_TRUE(routes.empty());
    EXPECT_EQ(boxes.texts, std::vector<std::u16string>{
                               u"To use a function 'Go to work', create a waypoint with a name 'Work'."});

    // The navigator still holds this same list, so the new entry at index 2 is found without
    // another setWaypointList.
    waypoints.points.push_back({u"Work", false, {7, 8}});
    EXPECT_TRUE(navigator.goToWork());
    pump();
    EXPECT_EQ(routes, std::vector<std::u16string>{u"Work 7,8"});
}

TEST_F(NamedRoutes, WithoutAWaypointStoreNothingIsPosted) {
    navigator.setWaypointList(nullptr);
    // An empty function name keeps the information box silent; the result alone tells of the
    // failure.
    EXPECT_FALSE(navigator.routeToNamedWaypoint(u"Home", u""));
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_FALSE(navigator.goHome());
    pump();
    EXPECT_TRUE(routes.empty());
    // The single text comes from goHome, which passes a function name; the direct call above added
    // none.
    EXPECT_EQ(boxes.texts.size(), 1u);
}

class InfoBoxLook : public render::testing::DefaultMapSkinLook {
protected:
    InfoBoxLook() : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, 800, 480) {}
};

TEST_F(InfoBoxLook, OkClosesTheBoxThatShowsTheText) {
    ui::OkMsgBox box(u"Some text", u"Orvalis Navigator", u"InfoMsgBox", ui::MsgBox::kInformation, 0, u"OK");
    box.create();
    EXPECT_EQ(std::u16string(box.message().c_str()), u"Some text");
    EXPECT_EQ(box.root()->focusedWidget(), box.firstButton());
    // The click is handed straight to the box, so the test needs neither a modal run nor a pointer
    // event.
    ui::Command command(ui::CompoundButton::kClickCommand, box.firstButton());
    box.onWidgetCommand(box.firstButton(), command);
    EXPECT_TRUE(box.closed);
    EXPECT_EQ(box.answer, ui::StdDlg::kAccepted);
}

}  // namespace
}  // namespace program
