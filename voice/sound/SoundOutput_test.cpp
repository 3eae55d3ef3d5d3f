// The sound output: the volume and mute follow their settings, a phone
// call silences the prompts, and shut-down lets everything go.
#include "voice/sound/SoundOutput.h"

#include <gtest/gtest.h>

#include "app/sound/SoundItems.h"
#include "base/files/Path.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/WaveOut.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "platform/Audio.h"
#include "settings/Settings.h"
#include "voice/sound/SoundModule.h"
#include "voice/testing/TestPhone.h"

namespace voice {
namespace {

// Settings over a store, with an application that delivers their change
// notices when told.
class Output : public ::testing::Test {
protected:
    Output() {
        os::SettingsRegistry::instance().open(os::Path(u"\\cfg"), 8);
        settings::Settings::instance();
        device.open(22050, 16, 1);
    }
    ~Output() override {
        output.reset();
        settings::Settings::destroyInstance();
        os::SettingsRegistry::destroyInstance();
    }
    settings::Settings& cfg() { return settings::Settings::instance(); }
    void start() { output = std::make_unique<SoundOutput>(&device, &phone); }

    os::testing::TempDeviceRoot root;
    os::testing::FakeApplication app;
    platform::NullWaveOutput wave;
    os::SoundDevice device{&wave};
    testing::TestPhone phone;
    std::unique_ptr<SoundOutput> output;
};

TEST_F(Output, VolumeStepsAreTakenFromTheDevice) {
    start();
    struct Case {
        std::int32_t device;
        bool up;
        std::int32_t expected;
    };
    // The device keeps squared levels: 64300 reads back as 64516, 1000 as 1024.
    const Case cases[] = {
        {64300, true, 65535}, {1000, false, 0}, {40000, true, 41310}, {40000, false, 38690}, {0, false, 0},
    };
    for (const Case& c : cases) {
        device.setVolume(c.device);
        if (c.up)
            output->volume().volumeUp();
        else
            output->volume().volumeDown();
        EXPECT_EQ(cfg().LastSoundVolume.get(), c.expected) << c.device << (c.up ? " up" : " down");
    }
}

TEST_F(Output, TheVolumeSettingDrivesTheDeviceAndRaisingItUnmutes) {
    cfg().SoundDontChange.set(false);
    cfg().LastSoundVolume.set(10000);
    start();
    // At start the device takes the stored volume.
    EXPECT_EQ(device.getVolume(), 10000u);

    cfg().SoundMute.set(true);
    app.deliver();
    output->volume().setVolume(2500);
    app.deliver();
    EXPECT_EQ(device.getVolume(), 2500u);
    EXPECT_TRUE(cfg().SoundMute.get()) << "lowering keeps the mute";
    output->volume().setVolume(40000);
    app.deliver();
    EXPECT_FALSE(cfg().SoundMute.get()) << "raising unmutes";
    EXPECT_EQ(device.getVolume(), 40000u);

    // Left alone, the device's own volume is copied into the setting when
    // the program stops leaving it alone.
    cfg().SoundDontChange.set(true);
    app.deliver();
    device.setVolume(45000);
    cfg().SoundDontChange.set(false);
    app.deliver();
    EXPECT_EQ(cfg().LastSoundVolume.get(), static_cast<std::int32_t>(device.getVolume()));
}

TEST_F(Output, MutingStopsEverySoundAndUnmutingQueuesNothing) {
    start();
    SoundModule& module = output->module();
    module.setWakePoster(nullptr, nullptr);
    module.enqueue(new app::GpsSoundItem(1), false);
    module.enqueue(new app::PowerSoundItem(1), false);
    cfg().SoundMute.set(true);
    app.deliver();
    EXPECT_EQ(module.queuedCount(), 0u);
    EXPECT_TRUE(module.stopEvent().isSet());
    cfg().SoundMute.set(false);
    app.deliver();
    EXPECT_EQ(module.queuedCount(), 0u);
}

TEST_F(Output, ACallStopsThePromptsAndClosesTheDevice) {
    start();
    SoundModule& module = output->module();
    module.setWakePoster(nullptr, nullptr);
    module.enqueue(new app::RouteSoundItem(1), false);
    // A change of line status without a call changes nothing.
    output->onRadioEvent(3);
    EXPECT_EQ(module.queuedCount(), 1u);
    EXPECT_TRUE(wave.isOpen());
    phone.ringing = true;
    output->onRadioEvent(2);  // not the line status
    EXPECT_EQ(module.queuedCount(), 1u);
    output->onRadioEvent(3);
    EXPECT_EQ(module.queuedCount(), 0u);
    EXPECT_FALSE(wave.isOpen());
    // The next prompt opens it again.
    EXPECT_EQ(device.open(22050, 16, 1), 0);
}

TEST_F(Output, TheAudioRouteFollowsItsSetting) {
    start();
    EXPECT_EQ(output->audioRoute(), SoundOutput::kSpeaker);
    cfg().AudioOutput.set(SoundOutput::kBluetooth);
    app.deliver();
    EXPECT_EQ(output->audioRoute(), SoundOutput::kBluetooth);
    output->shutdown();
    output->shutdown();  // once is enough
    EXPECT_FALSE(wave.isOpen());
}

}  // namespace
}  // namespace voice
