// What the program's sound steps queue: the start, quit, power and speed
// warning sounds, each of its family.
#include "program/glue/SoundService.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/sound/SoundItems.h"
#include "app/testing/FreshSettings.h"
#include "base/system/WaveOut.h"
#include "base/testing/TempDeviceRoot.h"
#include "platform/Audio.h"
#include "settings/Settings.h"
#include "voice/sound/SoundModule.h"

namespace program {
namespace {

// Runs a real SoundService over a null wave output. The output is put in place before the service
// is made, and the earlier one is remembered so that it can be given back.
class SoundSteps : public ::testing::Test {
protected:
    SoundSteps() {
        app::testing::freshSettings();
        previous_ = platform::setWaveOutput(&output_);
        service_ = std::make_unique<SoundService>();
        service_->module().setWakePoster(nullptr, nullptr);
    }
    ~SoundSteps() override {
        // The order matters: the service's destructor shuts the sound device down, so it must run
        // while output_ is still installed and the settings still exist.
        service_.reset();
        platform::setWaveOutput(previous_);
        app::testing::dropSettings();
    }
    // What waits in the queue, as (kind, value or warning type).
    std::vector<std::pair<std::int32_t, std::int32_t>> queued() const {
        std::vector<std::pair<std::int32_t, std::int32_t>> items;
        for (const app::SoundItem* i = service_->module().queueHead(); i != nullptr; i = i->queueLink) {
            if (const auto* e = dynamic_cast<const app::EventSoundItem*>(i))
                items.push_back({i->kind, e->value});
            else if (const auto* w = dynamic_cast<const app::WarningSoundItem*>(i))
                items.push_back({i->kind, static_cast<std::int32_t>(w->message.warningType)});
        }
        return items;
    }

    os::testing::TempDeviceRoot root_;
    platform::NullWaveOutput output_;
    platform::WaveOutput* previous_ = nullptr;
    std::unique_ptr<SoundService> service_;
};

using Items = std::vector<std::pair<std::int32_t, std::int32_t>>;

TEST_F(SoundSteps, EachStepQueuesItsFamily) {
    service_->playLaunchSound();
    EXPECT_EQ(queued(), (Items{{app::kLifecycleSound, 0}}));
    service_->playPowerSound(app::PowerSoundItem::kBatteryDischarged);
    service_->playSpeedWarning(true, 50);
    EXPECT_EQ(queued(), (Items{{app::kLifecycleSound, 0}, {app::kPowerSound, 1}, {app::kWarningSound, 0}}));
    // The spoken form replaces the tone: both are warnings.  It says the
    // limit at once, as the additional type does.
    service_->playSpeedWarning(false, 60);
    // The queue is launch, power, warning, so the warning is two links after the head. The spoken
    // warning has taken the tone's place and is third, not fourth.
    const app::SoundItem* last = service_->module().queueHead()->queueLink->queueLink;
    const auto* spoken = dynamic_cast<const app::WarningSoundItem*>(last);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->message.warningType, app::VoiceMessage::kSpeedLimit);
    EXPECT_EQ(spoken->message.type, app::VoiceMessage::kAdditional);
    EXPECT_EQ(spoken->message.speed, 60);
    EXPECT_EQ(spoken->message.distance, 0);
}

TEST_F(SoundSteps, QuittingWithoutAPlayerLeavesOnlyTheQuitSoundAndClosesTheDevice) {
    // Opened by hand, so that the check at the end can see playQuitSound() close it.
    ASSERT_EQ(service_->module().device().open(22050, 16, 1), 0);
    service_->playLaunchSound();
    service_->playPowerSound(0);
    // Its stop(-1) first clears the launch and power sounds, then the quit sound, value 1, is
    // queued. With no player running, the wait of up to ten seconds is skipped and nothing takes
    // the sound out, so it is still there to be read.
    service_->playQuitSound();
    EXPECT_EQ(queued(), (Items{{app::kLifecycleSound, 1}}));
    EXPECT_FALSE(output_.isOpen());
}

}  // namespace
}  // namespace program
