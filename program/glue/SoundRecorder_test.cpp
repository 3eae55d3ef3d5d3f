// The recorder that stands in for the sound module: one log line per queued
// item, an empty queue and sounds of two seconds.
#include "program/glue/SoundRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/Services.h"
#include "base/log/Log.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "guidance/guide/ManeuverAnnouncer.h"
#include "guidance/route/Maneuver.h"
#include "guidance/route/RoutePoint.h"
#include "guidance/testing/RoutePoints.h"

namespace program {
namespace {

// A program log of its own in a temporary device root.
class SoundRecorderTest : public ::testing::Test {
protected:
    // The log is reset on both sides of a test because it is process-wide. Members are built
    // before this body and destroyed after the destructor's, so the temporary root exists during
    // both resets.
    SoundRecorderTest() { os::Log::resetForTests(); }
    ~SoundRecorderTest() override { os::Log::resetForTests(); }

    // The messages of the log's lines, without the time prefix or the
    // run's header.
    std::vector<std::string> recordedMessages() const {
        // Keeps what follows the first "]: " of a line, three characters further on, so a line
        // ending in "]: sound: RouteOut" gives "sound: RouteOut". Lines without that mark are
        // skipped.
        std::vector<std::string> messages;
        std::istringstream lines(root_.readFile("log.txt"));
        for (std::string line; std::getline(lines, line);) {
            const std::size_t prefixEnd = line.find("]: ");
            if (prefixEnd != std::string::npos) messages.push_back(line.substr(prefixEnd + 3));
        }
        return messages;
    }

    os::testing::TempDeviceRoot root_;
    SoundRecorder recorder_;
};

TEST_F(SoundRecorderTest, EveryQueuedItemIsOneLineOfTheLog) {
    struct Case {
        app::SoundItem item;
        bool forced;
        const char* line;
    };
    using Item = app::SoundItem;
    // The numbers 5 and -1 lie just outside the named route sounds 0 to 4, so they take the branch
    // that logs the number. The voice cases add zeros and a negative distance, which must be
    // printed as they are.
    const Case cases[] = {
        {Item::routeSound(Item::kRouteOut), false, "sound: RouteOut"},
        {Item::routeSound(Item::kRouteCalculated), false, "sound: RouteCalculated"},
        {Item::routeSound(Item::kRouteViaPoint), true, "sound: RouteViaPoint (forced)"},
        {Item::routeSound(Item::kRouteIncludesVignettes), false, "sound: RouteIncludesVignettes"},
        {Item::routeSound(Item::kRouteEnd), true, "sound: RouteEnd (forced)"},
        // A number without a name still leaves a trace.
        {Item::routeSound(5), false, "sound: route sound 5"},
        {Item::routeSound(-1), true, "sound: route sound -1 (forced)"},
        {Item::voiceEvent(7, 2, 300), false, "sound: voice 7 stage 2 distance 300"},
        {Item::voiceEvent(0, 0, 0), true, "sound: voice 0 stage 0 distance 0 (forced)"},
        {Item::voiceEvent(12, 3, -50), false, "sound: voice 12 stage 3 distance -50"},
    };
    // The whole log is compared once after the loop, so a missing, extra or misplaced line fails
    // as well as a wrong one.
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        recorder_.enqueue(c.item, c.forced);
        expected.push_back(c.line);
        // Nothing is played, so nothing waits.
        EXPECT_EQ(recorder_.queuedMs(), 0) << c.line;
    }
    EXPECT_EQ(recordedMessages(), expected);
}

// Two turns close together are said in one breath: each event of the chain
// is a line of its own, in the order said, the first turn's first.
TEST_F(SoundRecorderTest, AChainedAnnouncementIsALinePerTurn) {
    os::Vector<guidance::RoutePoint> points;
    // Appends a built point with a turn of the given angle. The lambda returns nothing, which
    // ASSERT_TRUE needs; a failed assertion leaves only the lambda, not the test.
    const auto turn = [&points](std::int32_t distance, std::int32_t angle) {
        guidance::RoutePoint point;
        point.setWithManeuver(os::Point3{101000, 0, 0}, 7, guidance::RoutePoint::kBuilt, os::String(), 0, 0,
                              0, angle,
                              guidance::Maneuver::turn(angle, 0, guidance::RouteIteratorHolder(),
                                                       guidance::RouteIteratorHolder()),
                              0, distance, 0);
        ASSERT_TRUE(points.pushBack(point));
    };
    // The distances fall along the route: 5025 at the start, then 5000 and 4950. The first turn is
    // thus 25 ahead and the second 50 after it, near enough to be chained.
    ASSERT_TRUE(points.pushBack(guidance::testing::pointAt(100000, 5025)));
    turn(5000, 90);
    turn(4950, -90);
    // The announcer is given the recorder as its sound module, so what it queues ends up in the
    // log read below.
    guidance::ManeuverAnnouncer announcer(&recorder_);
    guidance::AnnounceInputs in;
    in.state = guidance::AnnounceInputs::kFollowing;
    in.position = os::Point{100000, 0};
    in.speedKmh = 50.0f;
    in.points = guidance::testing::iterate(points);
    announcer.announceManeuvers(in);
    // Voice 2 comes from the turn of 90 and voice 1 from the turn of -90, so the two lines also
    // prove the order.
    EXPECT_EQ(recordedMessages(), (std::vector<std::string>{"sound: voice 2 stage 1 distance 0",
                                                            "sound: voice 1 stage 1 distance 0"}));
}

TEST_F(SoundRecorderTest, TheRouteCalculatedSoundIsQueuedForAnyOwner) {
    // A null owner and a real address must give the same line, as the recorder does not look at
    // the owner.
    const int owner = 0;
    recorder_.playRouteCalculated(nullptr);
    recorder_.playRouteCalculated(&owner);
    EXPECT_EQ(recordedMessages(),
              (std::vector<std::string>{"sound: RouteCalculated", "sound: RouteCalculated"}));
}

TEST_F(SoundRecorderTest, EverySoundLastsTwoSeconds) {
    using Item = app::SoundItem;
    // Two route sounds and a voice event with a distance of 1000 show that neither the kind nor
    // the distance changes the length.
    for (const Item& item : {Item::routeSound(Item::kRouteOut), Item::routeSound(Item::kRouteEnd),
                             Item::voiceEvent(3, 1, 1000)}) {
        EXPECT_EQ(recorder_.durationMs(item), 2000);
    }
    EXPECT_EQ(recorder_.queuedMs(), 0);
    // The constructor's reset leaves no log file in the fresh root, so the file would exist only
    // if one of the queries had written a line.
    EXPECT_FALSE(root_.existsOnHost("log.txt")) << "asking queued nothing";
}

// Tests the name lookup by itself, without the recorder or a log, hence no fixture. The numbers -1
// and 5 are the nearest ones outside the named range, and INT32_MIN is the far end.
TEST(RouteSoundNames, TheFiveRouteSoundsHaveNamesAndNoOtherNumber) {
    const struct {
        std::int32_t sound;
        const char* name;
    } cases[] = {{-1, ""},
                 {0, "RouteOut"},
                 {1, "RouteCalculated"},
                 {2, "RouteViaPoint"},
                 {3, "RouteIncludesVignettes"},
                 {4, "RouteEnd"},
                 {5, ""},
                 {INT32_MIN, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(os::testing::toUtf8(app::routeSoundName(c.sound)), c.name) << c.sound;
}

}  // namespace
}  // namespace program
