// The sound queue: what a new item replaces or joins, which item plays
// next, how mute and force decide, and how stop waits for the player.
#include "voice/sound/SoundModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/sound/SoundItems.h"
#include "app/testing/FreshSettings.h"
#include "base/system/WaveOut.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "platform/Audio.h"
#include "settings/Settings.h"
#include "voice/testing/TestPhone.h"

namespace voice {
namespace {

class SoundQueue : public ::testing::Test {
protected:
    SoundQueue() : device(&output), module(device, &calls) {
        app::testing::freshSettings();
        module.setWakePoster([](void* self) { ++static_cast<SoundQueue*>(self)->wakes; }, this);
    }
    ~SoundQueue() override { app::testing::dropSettings(); }

    // The queue from its head: kind and event value (-1 for items without one).
    std::vector<std::pair<std::int32_t, std::int32_t>> queue() const {
        std::vector<std::pair<std::int32_t, std::int32_t>> items;
        for (const app::SoundItem* i = module.queueHead(); i != nullptr; i = i->queueLink) {
            const auto* e = dynamic_cast<const app::EventSoundItem*>(i);
            items.push_back({i->kind, e != nullptr ? e->value : -1});
        }
        return items;
    }
    // The kinds in the order the player takes them.
    std::vector<std::int32_t> playOrder() {
        std::vector<std::int32_t> kinds;
        while (app::SoundItem* item = module.takeNext()) {
            kinds.push_back(item->kind);
            delete item;
        }
        return kinds;
    }

    os::testing::TempDeviceRoot root;
    platform::NullWaveOutput output;
    os::SoundDevice device;
    testing::TestPhone calls;
    SoundModule module;
    int wakes = 0;
};

using Items = std::vector<std::pair<std::int32_t, std::int32_t>>;

TEST_F(SoundQueue, MuteDropsAnItemUnlessItIsForced) {
    settings::Settings::instance().SoundMute.set(true);
    module.enqueue(new app::RouteSoundItem(1), false);
    EXPECT_EQ(module.queuedCount(), 0u);
    EXPECT_EQ(wakes, 0);
    module.enqueue(new app::RouteSoundItem(4), true);
    EXPECT_EQ(queue(), (Items{{3, 4}}));
    EXPECT_EQ(wakes, 1);
    module.toggleMute();
    EXPECT_FALSE(settings::Settings::instance().SoundMute.get());
    module.enqueue(new app::GpsSoundItem(2), false);
    EXPECT_EQ(module.queuedCount(), 2u);
    EXPECT_EQ(wakes, 2);
}

TEST_F(SoundQueue, ANewItemReplacesItsKindAndTheSmallestPriorityPlaysFirst) {
    module.enqueue(new app::RouteSoundItem(1), false);
    module.enqueue(new app::GpsSoundItem(0), false);
    module.enqueue(new app::RouteSoundItem(2), false);
    // The old route sound went; the new one waits behind the GPS sound but
    // plays before it.
    EXPECT_EQ(queue(), (Items{{1, 0}, {3, 2}}));
    module.enqueue(new app::GpsSoundItem(2), false);
    EXPECT_EQ(queue(), (Items{{3, 2}, {1, 2}}));
    // Equal priorities keep the order they came in.
    module.enqueue(new app::PowerSoundItem(0), false);
    module.enqueue(new app::SmsSoundItem(), false);
    module.enqueue(new app::WarningToneItem(1), false);
    module.enqueue(new app::WarningToneItem(2), false);
    EXPECT_EQ(playOrder(), (std::vector<std::int32_t>{3, 1, 4, 8, 6, 6}));
}

TEST_F(SoundQueue, WarningsQuitAndManeuvers) {
    module.enqueue(new app::WarningToneItem(0), false);
    module.enqueue(new app::WarningSoundItem(app::VoiceMessage::kBadRoad, 300, -1), false);
    // The spoken warning removed the queued tone; a tone removes nothing.
    EXPECT_EQ(queue(), (Items{{6, -1}}));
    module.enqueue(new app::WarningToneItem(1), false);
    EXPECT_EQ(queue(), (Items{{6, -1}, {6, 1}}));

    // A maneuver arriving while another is queued joins it.
    module.enqueue(new app::ManeuverSoundItem(app::VoiceMessage::kLeft, 2, 0, false, false, 300), false);
    module.enqueue(new app::ManeuverSoundItem(app::VoiceMessage::kRight, 1, 0, false, false, 0), false);
    EXPECT_EQ(queue(), (Items{{6, -1}, {6, 1}, {0, -1}}));
    const auto* first = static_cast<const app::ManeuverSoundItem*>(module.queueHead()->queueLink->queueLink);
    ASSERT_NE(first->followUp(), nullptr);
    EXPECT_EQ(first->followUp()->message.kind, app::VoiceMessage::kRight);

    // Quit empties the queue before it is queued itself.
    module.enqueue(new app::LifecycleSoundItem(app::LifecycleSoundItem::kQuit), false);
    EXPECT_EQ(queue(), (Items{{10, 1}}));
}

TEST_F(SoundQueue, TheNextElementWalksTheChainOfTheItemTaken) {
    module.enqueue(new app::GpsSoundItem(2), false);
    module.enqueue(new app::RouteSoundItem(5), false);  // no sound: no chain
    module.enqueue(new app::ManeuverSoundItem(app::VoiceMessage::kLeft, 2, 0, false, false, 300), false);
    EXPECT_EQ(module.playingKind(), -2);
    // The maneuver goes first but there is no pack to compose it; then the
    // route item, which has nothing to play: both are dropped.
    EXPECT_EQ(module.nextElement(), nullptr);
    EXPECT_EQ(module.nextElement(), nullptr);
    EXPECT_EQ(module.queuedCount(), 1u);
    std::unique_ptr<app::SoundFile> element(module.nextElement());
    ASSERT_TRUE(element);
    EXPECT_EQ(os::testing::toUtf8(element->name), "GPSConnected");
    EXPECT_EQ(module.playingKind(), 1);
    EXPECT_EQ(module.nextElement(), nullptr);
    EXPECT_EQ(module.playingKind(), -2);
    EXPECT_EQ(module.queuedCount(), 0u);
}

TEST_F(SoundQueue, RouteShortcutsHonourTheOwner) {
    int screen = 0;
    int other = 0;
    module.setRouteSoundOwner(&screen);
    module.playRouteEnd(&other);
    module.playRouteCalculated(&other);
    module.playRouteOut(nullptr);
    module.playViaPoint(&other);
    EXPECT_EQ(module.queuedCount(), 0u);
    module.playRouteIncludesVignettes();
    module.playRouteCalculated(&screen);
    EXPECT_EQ(queue(), (Items{{3, 1}}));  // the vignette sound was replaced by the owner's
    module.clearRouteSoundOwner();
    module.playRouteEnd(&other);
    EXPECT_EQ(queue(), (Items{{3, 4}}));
}

TEST_F(SoundQueue, StopWaitsForThePlayerOnlyWhenItsKindPlays) {
    module.enqueue(new app::GpsSoundItem(1), false);
    module.enqueue(new app::PowerSoundItem(0), false);
    module.enqueue(new app::SmsSoundItem(), false);
    // The player takes the GPS sound and works on it.
    module.idleEvent().reset();
    std::unique_ptr<app::SoundFile> playing(module.nextElement());
    ASSERT_TRUE(playing);
    ASSERT_EQ(module.playingKind(), 1);

    // Another kind: its items go, the playing file is left alone.
    module.stop(8);
    EXPECT_FALSE(module.stopEvent().isSet());
    EXPECT_EQ(module.playingKind(), 1);
    EXPECT_EQ(module.queuedCount(), 1u);

    // Every kind: the stop event is set and the device reset at once, and
    // stop returns only once the player says it is idle.
    std::atomic<bool> returned{false};
    std::thread stopper([&] {
        module.stop(-1);
        returned = true;
    });
    ASSERT_TRUE(module.stopEvent().wait(60000));
    EXPECT_FALSE(returned);
    EXPECT_EQ(module.playingKind(), -2);
    EXPECT_EQ(module.queuedCount(), 0u);
    module.markIdle();
    stopper.join();
    EXPECT_TRUE(returned);
}

}  // namespace
}  // namespace voice
