/*
 * Runs the waypoint commands and the link access against a real store in a temporary folder. The
 * commands find that store through ProgramWaypoints::loaded, so a test reaches it only after
 * waypoints.load(), and TearDown releases it again. Questions that would open a message box go to
 * a function that records the text and gives a preset answer, so no window is needed.
 */
#include "program/glue/TrackScreensWiring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/files/SystemName.h"
#include "base/testing/TempFolder.h"
#include "base/text/Encoding.h"
#include "program/glue/WaypointWiring.h"
#include "settings/Settings.h"
#include "tracks/waypoints/Waypoint.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace program {
namespace {

// At namespace scope because the question hook is a plain function pointer and cannot carry a
// fixture's state. SetUp resets both, so no test sees another's questions or answer.
std::vector<std::string> gTrackQuestions;
std::int32_t gTrackAnswer = 1;
std::int32_t answerTrackQuestion(const ui::UnseenQuestion& question) {
    gTrackQuestions.push_back(os::toUtf8String(question.text));
    return gTrackAnswer;
}

class WaypointCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gTrackQuestions.clear();
        gTrackAnswer = 1;
        ui::setUnseenQuestions(&answerTrackQuestion);
        settings::Settings::instance().SpecialWpHomeDeleted.set(false);
    }
    void TearDown() override {
        // Released here so that the next test starts without a loaded store, which the first one
        // depends on.
        waypoints.release();
        ui::setUnseenQuestions(nullptr);
    }

    // Declared before waypoints, which takes its path: the folder is made first and removed last.
    os::testing::TempFolder folder;
    ProgramWaypoints waypoints{os::Path(os::fromSystemName(folder.path().c_str())), [] {}};
    const os::DateTime noon = os::DateTime::fromFields(2026, 12, 1, 12, 0, 0, 0, true);
};

// The map's commands change nothing before the maps open the store.
TEST_F(WaypointCommandsTest, WithoutTheLoadedStoreNothingChanges) {
    // The fixture's object exists, but load() was not called, so the commands find no store.
    EXPECT_FALSE(waypoint_commands::available());
    EXPECT_FALSE(waypoint_commands::create({100, 200}, noon, std::nullopt, false));
    EXPECT_EQ(waypoint_commands::at({100, 200}), nullptr);
    EXPECT_FALSE(waypoint_commands::remove({100, 200}));
    ProgramUriWaypoints links;
    EXPECT_TRUE(links.waypoints().empty());
    app::UriWaypoint record = links.createWaypoint(os::String(u"Cafe"), {5, 6});
    EXPECT_EQ(links.showWaypointDialog(record), 0);
    EXPECT_EQ(waypoints.store().head(), nullptr);
}

// A key's waypoint is stored where it was made; the card's removal asks and
// marks it removed, and "No" keeps it.
TEST_F(WaypointCommandsTest, AKeysWaypointIsStoredAndTheCardRemovesItAfterAsking) {
    waypoints.load();
    ASSERT_TRUE(waypoint_commands::available());
    ASSERT_TRUE(waypoint_commands::create({100, 200}, noon, 312.5f, false));
    tracks::Waypoint* made = waypoint_commands::at({100, 200});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(os::toUtf8String(made->name), "001");
    EXPECT_TRUE(made->hasAltitude());
    EXPECT_FLOAT_EQ(made->altitude, 312.5f);
    // One unit away already misses.
    EXPECT_EQ(waypoint_commands::at({100, 201}), nullptr) << "only a waypoint exactly at the point";

    // The answer 0 stands for "No": the question is asked, yet the record stays unmarked.
    gTrackAnswer = 0;
    EXPECT_FALSE(waypoint_commands::remove({100, 200}));
    EXPECT_FALSE(made->isRemoved());
    gTrackAnswer = 1;
    EXPECT_TRUE(waypoint_commands::remove({100, 200}));
    // The pointer can still be read after the removal, because the record is marked and not freed.
    EXPECT_TRUE(made->isRemoved());
    // Two entries: the refused question is recorded as well as the accepted one.
    EXPECT_EQ(gTrackQuestions,
              (std::vector<std::string>{"Are you sure you want to delete the waypoint '001'?",
                                        "Are you sure you want to delete the waypoint '001'?"}));
    EXPECT_EQ(waypoint_commands::at({100, 200}), nullptr);
}

// The links list, make and add the store's waypoints; an added one is saved.
TEST_F(WaypointCommandsTest, TheLinksAddToTheStore) {
    waypoints.load();
    ProgramUriWaypoints links;
    app::UriWaypoint record = links.createWaypoint(os::String(u"Cafe"), {5000, 6000});
    EXPECT_EQ(record.flags, tracks::Waypoint::kNoAltitude);
    EXPECT_GT(record.time, 0);
    // Replaces the time createWaypoint chose with a fixed one, so that the listed value can be
    // compared exactly.
    record.time = noon.toUnixTime();
    // No navigator runs in this test, so the redraw at the end of add does nothing.
    links.add(record);
    const std::vector<app::UriWaypoint> listed = links.waypoints();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(os::toUtf8String(listed[0].name), "Cafe");
    EXPECT_EQ(listed[0].position, (os::Point{5000, 6000}));
    EXPECT_EQ(listed[0].time, noon.toUnixTime());

    // What was added is in the file the next start reads.
    ProgramWaypoints next(os::Path(os::fromSystemName(folder.path().c_str())), [] {});
    os::String message;
    // A second object on the same folder has nothing in memory, so finding "Cafe" shows that add's
    // commit wrote the file.
    ASSERT_TRUE(next.store().load(message));
    ASSERT_NE(next.store().head(), nullptr);
    EXPECT_EQ(os::toUtf8String(next.store().head()->name), "Cafe");
}

}  // namespace
}  // namespace program
