// The program log shows every item the sound module accepts, one line per
// maneuver of a chain, and the words of each chain the player takes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/sound/SoundItems.h"
#include "app/testing/FreshSettings.h"
#include "base/log/Log.h"
#include "base/system/WaveOut.h"
#include "base/testing/TempDeviceRoot.h"
#include "guidance/guide/ManeuverAnnouncer.h"
#include "guidance/route/Maneuver.h"
#include "guidance/route/RoutePoint.h"
#include "guidance/testing/RoutePoints.h"
#include "platform/Audio.h"
#include "settings/Settings.h"
#include "voice/sound/SoundModule.h"
#include "voice/testing/TestPhone.h"

namespace voice {
namespace {

// Runs a real sound module against a log file in a temporary root, with no player and no wake
// messages, so a test sees what enqueue logs and what stays queued.
class SoundLog : public ::testing::Test {
protected:
    SoundLog() : device(&output), module(device, &calls) {
        os::Log::resetForTests();
        app::testing::freshSettings();
        module.setWakePoster(nullptr, nullptr);
    }
    // Members are destroyed after this body, module first and root last, so the log is reset while
    // the directory that holds its file still exists.
    ~SoundLog() override {
        app::testing::dropSettings();
        os::Log::resetForTests();
    }

    // The messages of the log's lines, without the time prefix or the
    // run's header.
    std::vector<std::string> logged() const {
        std::vector<std::string> messages;
        std::istringstream lines(root.readFile("log.txt"));
        for (std::string line; std::getline(lines, line);) {
            // The text after the first "]: " is kept, and the 3 skips those three characters. A
            // line without the mark is dropped, which is how the header stays out.
            const std::size_t prefixEnd = line.find("]: ");
            if (prefixEnd != std::string::npos) messages.push_back(line.substr(prefixEnd + 3));
        }
        return messages;
    }

    // The order of these members matters: device is built on output, and module on device and
    // calls, so they must be declared before their users.
    os::testing::TempDeviceRoot root;
    platform::NullWaveOutput output;
    os::SoundDevice device;
    testing::TestPhone calls;
    SoundModule module;
};

TEST_F(SoundLog, EveryAcceptedItemIsALine) {
    module.enqueue(new app::RouteSoundItem(app::RouteSoundItem::kCalculated), false);
    // Value 4 has the sound name RouteEnd, and the true flag adds the "(forced)" suffix.
    module.enqueue(new app::RouteSoundItem(4), true);
    // Value 5 has no sound name, so its line falls back to the item's kind and value.
    module.enqueue(new app::RouteSoundItem(5), false);
    module.enqueue(new app::GpsSoundItem(app::GpsSoundItem::kConnected), false);
    module.enqueue(new app::ManeuverSoundItem(app::VoiceMessage::kRight, 2, 0, false, false, 300), false);
    module.enqueue(new app::WarningSoundItem(app::VoiceMessage::kSpeedLimit, 220, 60), false);
    module.enqueue(new app::BeepSoundItem(u"warning_beep_high"), false);
    // The mute comes last because enqueue tests it before it logs: the items above are already in
    // the file, while the power item is deleted without a line.
    settings::Settings::instance().SoundMute.set(true);
    module.enqueue(new app::PowerSoundItem(0), false);  // muted: not accepted
    // Lines are written before the queue is searched for items to merge or replace, so this list
    // does not depend on which of them are still queued.
    EXPECT_EQ(logged(), (std::vector<std::string>{
                            "sound: RouteCalculated",
                            "sound: RouteEnd (forced)",
                            "sound: kind 3 value 5",
                            "sound: GPSConnected",
                            "sound: voice 2 stage 2 distance 300",
                            "sound: warning 2 distance 220 speed 60",
                            "sound: warning_beep_high",
                        }));
}

// Two turns close together are said in one breath: one item, each of its
// maneuvers a line of its own, the first turn's first.
TEST_F(SoundLog, AChainedAnnouncementIsALinePerTurn) {
    os::Vector<guidance::RoutePoint> points;
    // As the route runs from 5025 down, the right turn lies at 5000 and the left one at 4950,
    // close enough for one announcement to cover both.
    const auto turn = [&points](std::int32_t distance, std::int32_t angle) {
        guidance::RoutePoint point;
        point.setWithManeuver(os::Point3{101000, 0, 0}, 7, guidance::RoutePoint::kBuilt, os::String(), 0, 0,
                              0, angle,
                              guidance::Maneuver::turn(angle, 0, guidance::RouteIteratorHolder(),
                                                       guidance::RouteIteratorHolder()),
                              0, distance, 0);
        ASSERT_TRUE(points.pushBack(point));
    };
    ASSERT_TRUE(points.pushBack(guidance::testing::pointAt(100000, 5025)));
    turn(5000, 90);
    turn(4950, -90);
    guidance::ManeuverAnnouncer announcer(&module);
    guidance::AnnounceInputs in;
    in.state = guidance::AnnounceInputs::kFollowing;
    in.position = os::Point{100000, 0};
    in.speedKmh = 50.0f;
    in.points = guidance::testing::iterate(points);
    announcer.announceManeuvers(in);
    // The lines follow the follow-up links from the first maneuver: the 90 degree turn logs as
    // voice 2, the -90 degree one as voice 1.
    EXPECT_EQ(logged(), (std::vector<std::string>{"sound: voice 2 stage 1 distance 0",
                                                  "sound: voice 1 stage 1 distance 0"}));
    // The second turn hangs on the first item as its follow-up, so two lines still mean one queued
    // item.
    EXPECT_EQ(module.queuedCount(), 1u);
}

}  // namespace
}  // namespace voice
