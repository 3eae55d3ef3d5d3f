// The player thread over a null output on the manual clock: what a run of
// queued sounds plays, the events around the run, a phone that rings, no
// voice pack, and a stop in the middle of a long file.
#include "voice/player/SoundPlayerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "app/modules/PlaybackEvents.h"
#include "app/sound/SoundItems.h"
#include "app/sound/VoicePack.h"
#include "app/testing/FreshSettings.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/WaveOut.h"
#include "base/testing/TempDeviceRoot.h"
#include "platform/Audio.h"
#include "voice/player/SoundFileReader.h"
#include "voice/sound/SoundModule.h"
#include "voice/testing/SoundFixtures.h"
#include "voice/testing/TestPhone.h"

namespace voice {
namespace {

using testing::Bytes;

// A pack of WAV sounds in memory, installed as the current pack.
class MemoryPack final : public app::VoicePack, public app::VoicePackSource {
public:
    explicit MemoryPack(std::map<std::u16string, Bytes> sounds) : sounds_(std::move(sounds)) {
        previous_ = app::installVoicePackSource(this);
    }
    ~MemoryPack() override { app::installVoicePackSource(previous_); }

    app::SoundFile* composeManeuver(const app::ManeuverSoundItem&) const override { return nullptr; }
    app::SoundFile* composeWarning(const app::WarningSoundItem&) const override { return nullptr; }
    std::int32_t maneuverDuration(const app::ManeuverSoundItem&) const override { return 0; }
    std::int32_t warningDuration(const app::WarningSoundItem&) const override { return 0; }
    std::int32_t soundDuration(const os::String& name) const override {
        const Bytes* bytes = find(name);
        if (!bytes) return 0;
        os::CMemoryInputStream stream(bytes->data(), static_cast<std::uint32_t>(bytes->size()));
        return measureSound(stream);
    }
    bool hasSound(const os::String& name) const override { return find(name) != nullptr; }
    os::InputStream* openSound(const os::String& name) const override {
        const Bytes* bytes = find(name);
        opened_ += bytes != nullptr;
        return bytes ? new os::CMemoryInputStream(bytes->data(), static_cast<std::uint32_t>(bytes->size()))
                     : nullptr;
    }

    const app::VoicePack* lockRead() override { return this; }
    void unlockRead() override {}

    mutable std::atomic<int> opened_{0};

private:
    const Bytes* find(const os::String& name) const {
        const auto it = sounds_.find(std::u16string(name.c_str(), static_cast<std::size_t>(name.length())));
        return it == sounds_.end() ? nullptr : &it->second;
    }

    std::map<std::u16string, Bytes> sounds_;
    app::VoicePackSource* previous_ = nullptr;
};

class RunEvents final : public os::EventObserver {
public:
    void onEvent(os::EventBase& event) override {
        if (event.classId() == app::PromptStartedEvent::staticClassId()) ++started;
        if (event.classId() == app::PromptsEndedEvent::staticClassId()) ++ended;
    }
    std::atomic<int> started{0};
    std::atomic<int> ended{0};
};

Bytes bytesOfText(const char* text) { return Bytes(text, text + std::char_traits<char>::length(text)); }

Bytes samplesOf(std::size_t bytes, std::uint8_t seed) {
    Bytes pcm(bytes);
    for (std::size_t i = 0; i < bytes; ++i) pcm[i] = static_cast<std::uint8_t>(i * 3 + seed);
    return pcm;
}

class PlayerThread : public ::testing::Test {
protected:
    PlayerThread() : device(&output), module(device, &calls) {
        app::testing::freshSettings();
        module.setWakePoster([](void* self) { static_cast<SoundModule*>(self)->wakePlayer(); }, &module);
        module.dispatcher().subscribe(app::PromptStartedEvent::staticClassId(), &events);
        module.dispatcher().subscribe(app::PromptsEndedEvent::staticClassId(), &events);
    }
    ~PlayerThread() override {
        module.stop(-1);
        module.stopPlayer();
        module.dispatcher().unsubscribe(app::PromptStartedEvent::staticClassId(), &events);
        module.dispatcher().unsubscribe(app::PromptsEndedEvent::staticClassId(), &events);
        app::testing::dropSettings();
    }

    // Moves the clock until the run count of ended events is reached.
    void playUntilEnded(int runs) {
        while (events.ended < runs) {
            output.advance(50);
            std::this_thread::yield();
        }
    }
    // Waits until the player has let go of everything queued.
    void waitUntilQueueDropped() {
        while (module.queuedCount() != 0 || module.playingKind() != -2 || !module.idleEvent().isSet())
            std::this_thread::yield();
        // The step is over once the thread stops.
        module.stopPlayer();
    }

    // Outlives the player thread, which lets go of it at the end of a step.
    std::unique_ptr<MemoryPack> pack;
    os::testing::TempDeviceRoot root;
    platform::NullWaveOutput output;
    os::SoundDevice device;
    testing::TestPhone calls;
    SoundModule module;
    RunEvents events;
};

TEST_F(PlayerThread, ARunPlaysItsSoundsInPriorityOrderBetweenItsTwoEvents) {
    const Bytes gps = samplesOf(3000, 1);
    const Bytes route = samplesOf(5000, 2);
    pack =
        std::make_unique<MemoryPack>(std::map<std::u16string, Bytes>{{u"GPSConnected", testing::makeWav(gps)},
                                                                     {u"RouteEnd", testing::makeWav(route)}});
    // Both are queued before the player starts: the route sound (priority
    // 1) goes before the GPS sound (priority 2).
    module.enqueue(new app::GpsSoundItem(app::GpsSoundItem::kConnected), false);
    module.enqueue(new app::RouteSoundItem(app::RouteSoundItem::kEnd), false);
    module.startPlayer();
    playUntilEnded(1);
    EXPECT_EQ(events.started, 1);
    Bytes expected = route;
    expected.insert(expected.end(), gps.begin(), gps.end());
    EXPECT_EQ(output.played(), expected);

    // The next sound after the run ended starts a run of its own.
    module.enqueue(new app::GpsSoundItem(app::GpsSoundItem::kConnected), false);
    playUntilEnded(2);
    EXPECT_EQ(events.started, 2);
    EXPECT_EQ(output.played().size(), expected.size() + gps.size());
    module.stopPlayer();
    EXPECT_EQ(module.remainingMs(), 0u);
}

TEST_F(PlayerThread, ASoundThePackLacksIsSkipped) {
    const Bytes route = samplesOf(800, 3);
    pack = std::make_unique<MemoryPack>(
        std::map<std::u16string, Bytes>{{u"RouteEnd", testing::makeWav(route)},
                                        {u"GPSPoor", bytesOfText("not a sound file")}});
    module.enqueue(new app::RouteSoundItem(app::RouteSoundItem::kEnd), false);
    module.enqueue(new app::PowerSoundItem(app::PowerSoundItem::kAcPowerOff), false);  // not in the pack
    module.enqueue(new app::GpsSoundItem(app::GpsSoundItem::kPoor), false);            // not a sound file
    module.startPlayer();
    playUntilEnded(1);
    EXPECT_EQ(events.started, 1);
    EXPECT_EQ(output.played(), route);
}

TEST_F(PlayerThread, ARingingPhoneDropsTheQueueAndPlaysNothing) {
    pack = std::make_unique<MemoryPack>(
        std::map<std::u16string, Bytes>{{u"RouteEnd", testing::makeWav(samplesOf(800, 1))},
                                        {u"GPSConnected", testing::makeWav(samplesOf(800, 2))}});
    calls.ringing = true;
    module.enqueue(new app::RouteSoundItem(app::RouteSoundItem::kEnd), false);
    module.enqueue(new app::GpsSoundItem(app::GpsSoundItem::kConnected), false);
    module.startPlayer();
    waitUntilQueueDropped();
    EXPECT_EQ(pack->opened_, 0);
    EXPECT_EQ(output.openCount(), 0u);
    EXPECT_EQ(events.started, 0);
    EXPECT_EQ(events.ended, 0);
}

TEST_F(PlayerThread, WithoutAVoicePackEverythingIsDropped) {
    app::VoicePackSource* previous = app::installVoicePackSource(nullptr);
    module.enqueue(new app::RouteSoundItem(app::RouteSoundItem::kEnd), false);
    module.enqueue(new app::GpsSoundItem(app::GpsSoundItem::kConnected), false);
    module.startPlayer();
    waitUntilQueueDropped();
    app::installVoicePackSource(previous);
    EXPECT_EQ(output.openCount(), 0u);
    EXPECT_EQ(events.started, 0);
    EXPECT_EQ(events.ended, 0);
}

TEST_F(PlayerThread, StopEndsALongFileWithinABlock) {
    const Bytes pcm = samplesOf(4096 * 40, 5);
    pack =
        std::make_unique<MemoryPack>(std::map<std::u16string, Bytes>{{u"RouteEnd", testing::makeWav(pcm)}});
    const std::int32_t duration = pack->soundDuration(u"RouteEnd");
    // A device that gave up waiting would also let the player go: here only
    // the stop can.
    device.setWaitMargin(3600 * 1000);
    module.startPlayer();
    module.enqueue(new app::RouteSoundItem(app::RouteSoundItem::kEnd), false);
    // The clock stands: the player waits with two blocks at the device.
    while (output.writeCount() < 2) std::this_thread::yield();
    EXPECT_EQ(module.remainingMs(), static_cast<std::uint32_t>(duration));
    EXPECT_EQ(module.playingKind(), app::kRouteSound);
    // Returns once the player let go of the file.
    module.stop(-1);
    EXPECT_EQ(module.playingKind(), -2);
    EXPECT_LE(output.writeCount(), 3u);
    playUntilEnded(1);
    EXPECT_LE(output.played().size(), 4096u);
}

// An element that tells, when it goes, whether a stop cut it short.
class WatchedFile final : public app::SoundFile {
public:
    WatchedFile(const os::String& name, std::atomic<int>& verdict)
        : app::SoundFile(app::kBeepSound, name), verdict_(verdict) {}
    ~WatchedFile() override { verdict_ = interrupted; }

private:
    std::atomic<int>& verdict_;
};

class WatchedItem final : public app::SoundItem {
public:
    WatchedItem(const os::String& name, std::atomic<int>& verdict)
        : app::SoundItem(app::kBeepSound, 3), name_(name), verdict_(verdict) {}
    app::SoundFile* makeChain() override { return new WatchedFile(name_, verdict_); }

private:
    os::String name_;
    std::atomic<int>& verdict_;
};

TEST_F(PlayerThread, AnElementCutShortByAStopIsMarkedInterrupted) {
    pack = std::make_unique<MemoryPack>(
        std::map<std::u16string, Bytes>{{u"RouteEnd", testing::makeWav(samplesOf(4096 * 40, 5))},
                                        {u"GPSPoor", testing::makeWav(samplesOf(800, 6))}});
    std::atomic<int> shortOne{-1};
    std::atomic<int> longOne{-1};
    module.startPlayer();
    module.enqueue(new WatchedItem(u"GPSPoor", shortOne), false);
    playUntilEnded(1);
    while (shortOne == -1) std::this_thread::yield();
    EXPECT_EQ(shortOne, 0);

    // The clock stands: the long file waits at the device until the stop.
    device.setWaitMargin(3600 * 1000);
    const auto written = output.writeCount();
    module.enqueue(new WatchedItem(u"RouteEnd", longOne), false);
    while (output.writeCount() <= written) std::this_thread::yield();
    module.stop(app::kBeepSound);
    EXPECT_EQ(longOne, 1);
}

}  // namespace
}  // namespace voice
