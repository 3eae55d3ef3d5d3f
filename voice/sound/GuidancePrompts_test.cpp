// Guidance through to the words: two turns close together reach the queue
// as one item, which the built-in rules say as one chain ending in "then"
// and the second turn, and the announcer times its phrases with the pack's
// durations.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/sound/SoundItems.h"
#include "app/sound/VoicePack.h"
#include "app/testing/FreshSettings.h"
#include "base/system/WaveOut.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "guidance/guide/ManeuverAnnouncer.h"
#include "guidance/route/Maneuver.h"
#include "guidance/route/RoutePoint.h"
#include "guidance/testing/RoutePoints.h"
#include "platform/Audio.h"
#include "voice/rules/VoiceRules.h"
#include "voice/sound/SoundModule.h"
#include "voice/testing/TestPhone.h"

namespace voice {
namespace {

// The built-in rules over sounds that each last 100 ms per letter of their
// name, installed as the current pack.
class BuiltInPack final : public app::VoicePack, public app::VoicePackSource, public DurationSource {
public:
    // The pack installs itself for its whole lifetime and keeps whatever source was there before,
    // so the destructor can put that one back while rules_ still exists.
    BuiltInPack() : rules_(VoiceRules::builtIn()) { previous_ = app::installVoicePackSource(this); }
    ~BuiltInPack() override { app::installVoicePackSource(previous_); }

    app::SoundFile* composeManeuver(const app::ManeuverSoundItem& item) const override {
        return rules_->composeManeuver(item, this);
    }
    app::SoundFile* composeWarning(const app::WarningSoundItem& item) const override {
        return rules_->composeWarning(item, this);
    }
    std::int32_t maneuverDuration(const app::ManeuverSoundItem& item) const override {
        return rules_->maneuverDuration(item, *this);
    }
    std::int32_t warningDuration(const app::WarningSoundItem& item) const override {
        return rules_->warningDuration(item, *this);
    }
    // The made-up durations make the timings easy to check by hand: "Right" lasts 500 ms, "then"
    // and "Left" 400 ms each.
    std::int32_t soundDuration(const os::String& name) const override {
        return static_cast<std::int32_t>(100 * name.length());
    }
    // Any name counts as recorded, so a composed word is not turned down for lack of a sound.
    // openSound has no stream to give, as the test reads names and times and plays nothing.
    bool hasSound(const os::String&) const override { return true; }
    os::InputStream* openSound(const os::String&) const override { return nullptr; }
    // One object is both source and pack, and a single thread uses it here, so there is nothing to
    // lock.
    const app::VoicePack* lockRead() override { return this; }
    void unlockRead() override {}

private:
    std::unique_ptr<VoiceRules> rules_;
    app::VoicePackSource* previous_ = nullptr;
};

TEST(GuidancePrompts, TwoCloseTurnsAreOneChainEndingThenAndTheSecondTurn) {
    os::testing::TempDeviceRoot root;
    app::testing::freshSettings();
    BuiltInPack pack;
    platform::NullWaveOutput output;
    os::SoundDevice device(&output);
    testing::TestPhone phone;
    SoundModule module(device, &phone);
    // Without a poster, enqueue wakes nobody, and no player is started: the test itself pulls the
    // elements below.
    module.setWakePoster(nullptr, nullptr);

    os::Vector<guidance::RoutePoint> points;
    std::vector<guidance::Maneuver*> maneuvers;
    // Distances fall along the route: 5025 at the start, 5000 at the right turn and 4950 at the
    // left one, which puts the turns 50 apart. The maneuver pointers are kept so that the
    // announcer can be asked about the first turn directly.
    const auto turn = [&](std::int32_t distance, std::int32_t angle) {
        guidance::RoutePoint point;
        guidance::Maneuver* m = guidance::Maneuver::turn(angle, 0, guidance::RouteIteratorHolder(),
                                                         guidance::RouteIteratorHolder());
        maneuvers.push_back(m);
        point.setWithManeuver(os::Point3{101000, 0, 0}, 7, guidance::RoutePoint::kBuilt, os::String(), 0, 0,
                              0, angle, m, 0, distance, 0);
        // A failed assertion in a lambda leaves the lambda, not the test around it.
        ASSERT_TRUE(points.pushBack(point));
    };
    ASSERT_TRUE(points.pushBack(guidance::testing::pointAt(100000, 5025)));
    turn(5000, 90);
    turn(4950, -90);
    // "Right" has five letters, hence the 500 ms expected of it alone, before any chaining.
    guidance::ManeuverAnnouncer announcer(&module);
    // The "now" phrase of the right turn is its one word.
    EXPECT_EQ(announcer.maneuverPhraseDuration(*maneuvers[0], 0, guidance::VoiceEvent::kNow, 0, 0), 500);

    guidance::AnnounceInputs in;
    in.state = guidance::AnnounceInputs::kFollowing;
    in.position = os::Point{100000, 0};
    in.speedKmh = 50.0f;
    in.points = guidance::testing::iterate(points);
    announcer.announceManeuvers(in);
    // Counted before the loop below, because the first nextElement takes the item off the queue.
    ASSERT_EQ(module.queuedCount(), 1u);

    std::vector<std::string> said;
    std::vector<std::uint32_t> remaining;
    // The caller owns the elements handed out, so the unique_ptr frees them one by one. A null
    // ends the loop once chain and queue are both empty.
    while (std::unique_ptr<app::SoundFile> element{module.nextElement()}) {
        said.push_back(os::testing::toUtf8(element->name));
        remaining.push_back(element->remainingMs);
    }
    EXPECT_EQ(said, (std::vector<std::string>{"Right", "then", "Left"}));
    // An element's remaining time includes its own length: 500 + 400 + 400 = 1300 at "Right", 400
    // + 400 = 800 at "then", and 400 at "Left".
    EXPECT_EQ(remaining, (std::vector<std::uint32_t>{1300, 800, 400}));
    app::testing::dropSettings();
}

}  // namespace
}  // namespace voice
