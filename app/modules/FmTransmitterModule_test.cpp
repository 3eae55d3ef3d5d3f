/*
 * Runs the switching, tuning and teardown of the transmitter module against fakes, with no real
 * waiting: the sleep is recorded and the clock is moved by hand. The fixture holds the fakes, and
 * build() hands them to a fresh module. A test then calls ready() so that the module subscribes to
 * the sound events, raises prompt or music events, and uses pass() to run posted messages and move
 * time on. Results are read from the fake transmitter's log and frequencies, the recorded sleeps
 * and the module's own state. The last two tests cover the lookup of the event sources and of the
 * transmitter without the fixture.
 */
#include "app/modules/FmTransmitterModule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/core/Services.h"
#include "app/events/ApplicationEvents.h"
#include "app/modules/ModuleTable.h"
#include "app/modules/PlaybackEvents.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "app/testing/MonitorTimers.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Clock.h"
#include "base/testing/FakeApplication.h"
#include "settings/Settings.h"

namespace app {
namespace {

using Log = std::vector<std::string>;

// A transmitter tunable over [88, 108) in steps of 0.5: every value of the
// tests is exact in a float.
class FakeTransmitter final : public FmExtension {
public:
    // Switching goes into log and tuning into frequencies, so a test can compare the exact
    // switching order without the tuning done by the constructor getting in between.
    void switchOn() override { log.push_back("on"); }
    void switchOff() override { log.push_back("off"); }
    void setFrequency(float frequency) override { frequencies.push_back(frequency); }
    void getRange(float& min, float& max, float& step) override {
        min = rangeMin;
        max = rangeMax;
        step = rangeStep;
    }
    // The module asks for the range each time it applies a frequency, so a test that wants another
    // range sets these before build().
    float rangeMin = 88.0f;
    float rangeMax = 108.0f;
    float rangeStep = 0.5f;
    Log log;
    std::vector<float> frequencies;
};

class FakeSources final : public FmSoundSources {
public:
    os::EventDispatcher* soundEvents() override { return &sound; }
    // Null stands for an application without a music player. The module asks during ready, so
    // withMusic must be set before that.
    os::EventDispatcher* musicEvents() override { return withMusic ? &music : nullptr; }
    os::EventDispatcher sound;
    os::EventDispatcher music;
    bool withMusic = true;
};

class FmTransmitterModuleTest : public ::testing::Test {
protected:
    void SetUp() override { testing::freshSettings(); }
    // The order matters: the module's destructor still takes its listener out of the settings
    // registry and gives its message id back to the application, so both must exist when it runs.
    // The settings go before the application because the registry posts to it.
    void TearDown() override {
        module_.reset();
        testing::dropSettings();
        application_.reset();
        testing::openSettingsWithoutStore();
    }
    static os::IntSetting& frequency() { return settings::Settings::instance().FMFrequency; }

    // The new module is constructed before the assignment destroys an old one, so tests that build
    // repeatedly reset module_ first; otherwise two modules would be subscribed for a moment. The
    // sleep passed in returns at once unless duringSleep_ is set, and it does not move the clock.
    FmTransmitterModule& build() {
        module_ = std::make_unique<FmTransmitterModule>(*application_, events_, timers_, transmitter_,
                                                        sources_, frequency(), [this](std::uint32_t ms) {
                                                            sleeps_.push_back(ms);
                                                            if (duringSleep_) duringSleep_();
                                                        });
        return *module_;
    }
    // Needs a built module, because the subscription to this event is made in the module's
    // constructor.
    void ready() {
        ApplicationReadyEvent event;
        events_.dispatch(event);
    }
    // E cannot be deduced from the arguments, so callers name it. The dispatcher decides who hears
    // the event: prompts go through sources_.sound, music through sources_.music.
    template <class E>
    void raise(os::EventDispatcher& source) {
        E event;
        source.dispatch(event);
    }
    // The application thread runs its queue, then the clock moves on.
    void pass(std::uint32_t milliseconds) {
        // The posted message is what starts the switch-off timer, so it has to run before the
        // clock moves. The other way round, the timer would start only after the advance and
        // pass(500) would not reach its tick.
        application_->deliver();
        timers_.advance(milliseconds);
    }

    // Before the settings, so that the registry posts its change notices to it.
    std::unique_ptr<os::testing::FakeApplication> application_ =
        std::make_unique<os::testing::FakeApplication>();
    os::EventDispatcher events_;
    // Declared before timers_, which is built on it.
    os::ManualTickSource clock_;
    testing::ClockTimers timers_{clock_};
    FakeTransmitter transmitter_;
    FakeSources sources_;
    std::vector<std::uint32_t> sleeps_;
    // Runs inside the fake sleep, on the thread that raised the prompt; it lets a test hold the
    // module in its warm-up wait.
    std::function<void()> duringSleep_;
    std::unique_ptr<FmTransmitterModule> module_;
};

TEST_F(FmTransmitterModuleTest, TunesInsideTheRangeAndCorrectsTheSettingOutsideIt) {
    // A setting counts steps from zero, not from min: 200 * 0.5 = 100. For 216 the product is 108,
    // which is not below max, so the middle (88 + 108) / 2 = 98 is tuned and 98 / 0.5 = 196 is
    // stored. The largest value checks that a huge product is corrected in the same way.
    struct Case {
        std::uint32_t steps;
        float tuned;
        std::uint32_t stored;
    } const cases[] = {
        {200, 100.0f, 200},  // inside
        {176, 88.0f, 176},   // min itself is valid
        {215, 107.5f, 215},  // the last step below max
        {216, 98.0f, 196},   // max itself is not
        {175, 98.0f, 196},   // below min
        {0, 98.0f, 196},    {4294967295u, 98.0f, 196},
    };
    for (const Case& c : cases) {
        frequency().set(c.steps);
        transmitter_.frequencies.clear();
        build();
        // Exactly one tuning even when the setting is corrected: the constructor applies the
        // frequency before it adds its listener, and no queued notice is delivered here.
        ASSERT_EQ(transmitter_.frequencies.size(), 1u) << c.steps;
        EXPECT_EQ(transmitter_.frequencies[0], c.tuned) << c.steps;
        EXPECT_EQ(frequency().get(), c.stored) << c.steps;
        module_.reset();
    }
}

// Steps that a float cannot hold exactly: the corrected setting must name
// the middle itself, so that the next start tunes the middle again.
TEST_F(FmTransmitterModuleTest, TheCorrectedSettingIsTheMiddleInWholeSteps) {
    // With min 87.5 and max 108 the middle is 97.75, which is 977.5 steps of 0.1. The fraction is
    // cut off, so 977 is stored and the next start tunes 977 * 0.1 instead of 97.75. In the first
    // two rows the middle is a whole number of steps and comes back unchanged.
    struct Case {
        float min, max, step;
        std::uint32_t stored;
        float retuned;
    } const cases[] = {
        {88.0f, 108.0f, 0.1f, 980, 98.0f},
        {76.0f, 90.0f, 0.05f, 1660, 83.0f},
        {87.5f, 108.0f, 0.1f, 977, 977.0f * 0.1f},  // the middle lies between two steps
        {87500.0f, 108000.0f, 100.0f, 977, 97700.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        transmitter_.rangeMin = c.min;
        transmitter_.rangeMax = c.max;
        transmitter_.rangeStep = c.step;
        // Zero steps lie below min in each row, which forces the correction.
        frequency().set(0);
        build();
        EXPECT_EQ(frequency().get(), c.stored);
        module_.reset();
        application_->deliver();
        transmitter_.frequencies.clear();
        // Stands for the next start with the stored setting. That value must already be in range,
        // so this build tunes it and leaves the setting alone.
        build();
        EXPECT_EQ(transmitter_.frequencies, (std::vector<float>{c.retuned}));
        EXPECT_EQ(frequency().get(), c.stored) << "inside the range now";
        module_.reset();
    }
}

// 210 steps give 105. 300 steps give 150, outside the range, so 98 is tuned and 196 stored; the
// notice of that store tunes 98 again. There it ends, because 196 steps are in range and nothing
// more is stored.
TEST_F(FmTransmitterModuleTest, FollowsChangesOfTheFrequencySetting) {
    frequency().set(200);
    build();
    transmitter_.frequencies.clear();
    frequency().set(210);
    application_->deliver();
    frequency().set(300);
    application_->deliver();
    // The correction is itself a change of the setting: the middle is tuned
    // once more, and then the value is inside.
    EXPECT_EQ(transmitter_.frequencies, (std::vector<float>{105.0f, 98.0f, 98.0f}));
    EXPECT_EQ(frequency().get(), 196u);

    module_.reset();
    transmitter_.frequencies.clear();
    frequency().set(200);
    application_->deliver();
    EXPECT_TRUE(transmitter_.frequencies.empty()) << "the listener leaves with the module";
}

TEST_F(FmTransmitterModuleTest, PromptModeSwitchesOnForAPromptAndOffHalfASecondAfterIt) {
    FmTransmitterModule& module = build();
    ready();
    module.setOutputSelected(true);
    EXPECT_TRUE(transmitter_.log.empty()) << "nothing plays yet";
    EXPECT_EQ(module.switchState(), FmTransmitterModule::kOff);

    raise<PromptStartedEvent>(sources_.sound);
    EXPECT_EQ(transmitter_.log, (Log{"on"}));
    EXPECT_EQ(sleeps_, (std::vector<std::uint32_t>{300})) << "the prompt waits for the transmitter";
    EXPECT_EQ(module.switchState(), FmTransmitterModule::kOn);

    raise<PromptsEndedEvent>(sources_.sound);
    EXPECT_EQ(module.switchState(), FmTransmitterModule::kSwitchOffRequested);
    EXPECT_EQ(application_->postedIds(), (std::vector<std::int32_t>{module.messageId()}));
    // The 500 ms count from the delivery of the message, not from the end of the prompt. Here both
    // fall on the same tick, so 499 ms leaves the timer running and one more reaches it.
    pass(499);
    EXPECT_EQ(transmitter_.log, (Log{"on"}));
    EXPECT_TRUE(module.isTimerRunning());
    pass(1);
    EXPECT_EQ(transmitter_.log, (Log{"on", "off"}));
    EXPECT_EQ(module.switchState(), FmTransmitterModule::kOff);
    EXPECT_FALSE(module.isTimerRunning());
    EXPECT_TRUE(timers_.running.empty()) << "the one-shot timer was stopped at its tick";
}

TEST_F(FmTransmitterModuleTest, ContinuousModeFollowsTheOutputSelection) {
    FmTransmitterModule& module = build();
    ready();
    // With nothing selected yet this leaves the transmitter off; the selection that follows is
    // what switches it on.
    module.setMode(0);
    module.setOutputSelected(true);
    EXPECT_EQ(transmitter_.log, (Log{"on"}));
    raise<PromptStartedEvent>(sources_.sound);
    raise<PromptsEndedEvent>(sources_.sound);
    EXPECT_EQ(module.switchState(), FmTransmitterModule::kOn) << "prompts change nothing in this mode";
    EXPECT_TRUE(sleeps_.empty()) << "already on: no wait";

    module.setOutputSelected(false);
    pass(499);
    EXPECT_EQ(transmitter_.log, (Log{"on"}));
    pass(1);
    EXPECT_EQ(transmitter_.log, (Log{"on", "off"}));

    // Back to prompts only while the output is selected and nothing plays.
    module.setOutputSelected(true);
    // The change of mode alone takes away the reason to be on, since no prompt or music plays, and
    // so it starts the usual delayed switch-off.
    module.setMode(1);
    pass(500);
    EXPECT_EQ(transmitter_.log, (Log{"on", "off", "on", "off"}));
}

TEST_F(FmTransmitterModuleTest, APromptWithinTheSwitchOffDelayKeepsTheTransmitterOn) {
    FmTransmitterModule& module = build();
    ready();
    module.setOutputSelected(true);
    raise<PromptStartedEvent>(sources_.sound);
    raise<PromptsEndedEvent>(sources_.sound);
    // Starts the timer and leaves it 200 ms short of its tick.
    pass(300);
    raise<PromptStartedEvent>(sources_.sound);
    EXPECT_EQ(module.switchState(), FmTransmitterModule::kOn);
    pass(200);  // the tick of the first switch-off comes and finds it wanted again
    EXPECT_EQ(transmitter_.log, (Log{"on"})) << "no second switchOn, no switchOff";
    // The second prompt waits too, though the transmitter was still on: cancelling a requested
    // switch-off counts as a switching path, so evaluate() returns true.
    EXPECT_EQ(sleeps_, (std::vector<std::uint32_t>{300, 300}));

    raise<PromptsEndedEvent>(sources_.sound);
    pass(500);
    EXPECT_EQ(transmitter_.log, (Log{"on", "off"}));
}

// Without a selected output evaluate() finds the state already off and returns true, which is what
// makes onPlaybackBegins() sleep. The end of a prompt gets the same answer but ignores it, hence
// one wait per run and not two.
TEST_F(FmTransmitterModuleTest, EveryRunOfSoundsWaitsWhileTheTransmitterIsOffAndUnselected) {
    FmTransmitterModule& module = build();
    ready();
    for (int run = 0; run < 3; ++run) {
        raise<PromptStartedEvent>(sources_.sound);
        raise<PromptsEndedEvent>(sources_.sound);
    }
    EXPECT_EQ(sleeps_, (std::vector<std::uint32_t>{300, 300, 300}));
    EXPECT_TRUE(transmitter_.log.empty());
    EXPECT_EQ(module.switchState(), FmTransmitterModule::kOff);
    EXPECT_TRUE(application_->postedIds().empty());
}

// The player thread waits for the transmitter without the module's lock, so
// the application thread can go on switching meanwhile.
TEST_F(FmTransmitterModuleTest, TheWarmUpWaitOnThePlayerThreadHoldsNoLock) {
    FmTransmitterModule& module = build();
    ready();
    module.setOutputSelected(true);
    std::promise<void> sleeping;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // A promise can be set only once, so this works for a single sleep; the one prompt raised
    // below causes just that.
    duringSleep_ = [&] {
        sleeping.set_value();
        released.wait();
    };
    std::thread player([this] { raise<PromptStartedEvent>(sources_.sound); });
    sleeping.get_future().wait();
    // Both calls take the module's lock. If the player thread held it while sleeping, the probe
    // would hang until the release.
    auto probe = std::async(std::launch::async, [&module] {
        module.setMode(0);
        return module.switchState();
    });
    // The outcome is only noted here and checked after the release and the join. Thus a blocked
    // probe makes the test fail instead of leaving both threads waiting for ever.
    const bool answered = probe.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();
    player.join();
    EXPECT_TRUE(answered) << "the application thread was blocked by the wait";
    EXPECT_EQ(probe.get(), FmTransmitterModule::kOn);
    EXPECT_EQ(transmitter_.log, (Log{"on"}));
}

TEST_F(FmTransmitterModuleTest, MusicKeepsThePromptModeTransmitterOn) {
    FmTransmitterModule& module = build();
    ready();
    module.setOutputSelected(true);
    raise<MusicPlayingStartedEvent>(sources_.music);
    EXPECT_EQ(transmitter_.log, (Log{"on"}));
    raise<PromptStartedEvent>(sources_.sound);
    raise<PromptsEndedEvent>(sources_.sound);
    pass(1000);
    EXPECT_EQ(transmitter_.log, (Log{"on"})) << "the music still plays";
    // The start of music does not wait for the warm-up, and the prompt finds the transmitter on
    // already, so neither of them sleeps.
    EXPECT_TRUE(sleeps_.empty());
    raise<MusicPlayingStoppedEvent>(sources_.music);
    pass(500);
    EXPECT_EQ(transmitter_.log, (Log{"on", "off"}));
    EXPECT_EQ(module.switchState(), FmTransmitterModule::kOff);
}

TEST_F(FmTransmitterModuleTest, HearsTheSoundOnlyFromReadyUntilQuitting) {
    FmTransmitterModule& module = build();
    module.setOutputSelected(true);
    raise<PromptStartedEvent>(sources_.sound);
    EXPECT_TRUE(transmitter_.log.empty()) << "not subscribed before the application is ready";

    sources_.withMusic = false;
    ready();
    // The second ready must replace the subscriptions; the count of 1 below would otherwise be 2.
    ready();
    EXPECT_EQ(sources_.sound.observerCount(PromptStartedEvent::staticClassId()), 1);
    EXPECT_EQ(sources_.music.observerCount(MusicPlayingStartedEvent::staticClassId()), 0);
    raise<PromptStartedEvent>(sources_.sound);
    EXPECT_EQ(transmitter_.log, (Log{"on"}));

    ApplicationQuittingEvent quitting;
    events_.dispatch(quitting);
    EXPECT_EQ(sources_.sound.observerCount(PromptsEndedEvent::staticClassId()), 0);
    raise<PromptsEndedEvent>(sources_.sound);
    // The end of the prompt was not heard after quitting, so the state stays as it was.
    EXPECT_EQ(module.switchState(), FmTransmitterModule::kOn);
}

TEST_F(FmTransmitterModuleTest, DestructionStopsAPendingSwitchOffAndLeavesEveryone) {
    FmTransmitterModule& module = build();
    ready();
    module.setOutputSelected(true);
    raise<PromptStartedEvent>(sources_.sound);
    raise<PromptsEndedEvent>(sources_.sound);
    application_->deliver();
    ASSERT_EQ(timers_.running.size(), 1u);
    // Read now, because the reference to the module is dangling after the reset below.
    const std::int32_t id = module.messageId();
    EXPECT_LE(id, os::ApplicationBaseSeam::FirstRegisteredMessage);

    module_.reset();
    EXPECT_TRUE(timers_.running.empty());
    EXPECT_EQ(events_.observerCount(ApplicationReadyEvent::staticClassId()), 0);
    EXPECT_EQ(sources_.sound.observerCount(PromptStartedEvent::staticClassId()), 0);
    EXPECT_FALSE(application_->runRegisteredMessage(id, 0)) << "the message id was given back";
    // Killing the timer means its switch-off does not happen, and the destructor does not call
    // switchOff() itself.
    EXPECT_EQ(transmitter_.log, (Log{"on"}));
}

// Both a Service and an event source, because soundEvents() gets a Service pointer and finds the
// other base by dynamic_cast.
struct FakeSoundPart final : Service, PlaybackEventSource {
    os::EventDispatcher& playbackEvents() override { return events; }
    os::EventDispatcher events;
};
struct FakeMusicPlayer final : ModuleOf<FakeMusicPlayer>, MusicEventSource {
    os::EventDispatcher& musicEvents() override { return events; }
    os::EventDispatcher events;
};
// Fills a table slot without being a music source, so the search has something to pass over.
struct OtherModule final : ModuleOf<OtherModule> {};

TEST(ApplicationSoundSourcesTest, FindsTheSoundPartAndTheMusicPlayerWhenTheyExist) {
    ModuleTable modules;
    std::unique_ptr<Service> sound;
    // The lambda refers to the local pointer, so each later change of sound is seen by the next
    // lookup.
    ApplicationSoundSources sources([&sound] { return sound.get(); }, modules);
    EXPECT_EQ(sources.soundEvents(), nullptr);
    EXPECT_EQ(sources.musicEvents(), nullptr);

    sound = std::make_unique<Service>();
    modules.enter(std::make_unique<OtherModule>());
    EXPECT_EQ(sources.soundEvents(), nullptr) << "a sound part that raises no playback events";
    EXPECT_EQ(sources.musicEvents(), nullptr);

    auto part = std::make_unique<FakeSoundPart>();
    // Taken before the move; moving the unique_ptr leaves the object where it is, so the address
    // stays valid.
    os::EventDispatcher* expected = &part->events;
    sound = std::move(part);
    auto* player = static_cast<FakeMusicPlayer*>(modules.enter(std::make_unique<FakeMusicPlayer>()));
    EXPECT_EQ(sources.soundEvents(), expected);
    EXPECT_EQ(sources.musicEvents(), &player->events);
}

// Covers both ways to null in find(): no window at all, and a window whose slot is empty, where
// the dynamic_cast of a null pointer gives null again. The slot number itself is handed out even
// when nothing fills the slot.
TEST(FmExtensionTest, ThisPlatformOffersNoTransmitter) {
    EXPECT_EQ(FmExtension::find(), nullptr) << "no platform window";
    testing::FakePlatformWindow platform(nullptr);
    EXPECT_LT(FmExtension::fmSlot(), PlatformWindow::extensionSlotCount());
    EXPECT_EQ(platform.extension(FmExtension::fmSlot()), nullptr);
    EXPECT_EQ(FmExtension::find(), nullptr);
}

}  // namespace
}  // namespace app
