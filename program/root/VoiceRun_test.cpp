// The running program's sound side: the voice's module and voice packs are
// the members the start-up built, the player runs, the current pack comes
// from the registry, and the key actions, the key click and the sound menu's
// "Settings" reach them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/sound/VoicePack.h"
#include "program/glue/SoundService.h"
#include "program/glue/VoicePackServices.h"
#include "program/root/Navigator.h"
#include "program/testing/DrivenRun.h"
#include "screens/mapscreen/MapCommandIds.h"
#include "screens/mapscreen/pages/KeyActionServices.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "settings/Settings.h"
#include "ui/core/Toolkit.h"
#include "voice/packs/VoicePackRegistry.h"
#include "voice/sound/SoundModule.h"
#include "voice/sound/SoundOutput.h"

namespace program {
namespace {

using testing::Verdict;

// Called on the driver thread, but the whole body is handed to the application thread, which owns
// the objects it looks at. onApplication waits for the work to finish, so capturing the verdict by
// reference is sound. A failed check is counted and the rest still run.
void checkTheSoundSide(Verdict& verdict) {
    testing::onApplication(
        [&] {
            Navigator* navigator = Navigator::instance();
            SoundService* sound = navigator != nullptr ? navigator->sound() : nullptr;
            verdict.check(sound != nullptr, "the start-up built the sound output");
            // The check above only records the failure, and the lines below dereference the
            // pointer, so the work has to stop here.
            if (sound == nullptr) return;
            verdict.check(navigator->soundModule() == &sound->module(),
                          "guidance and the GPS queue on the voice's module");
            verdict.check(sound->module().playerRunning(), "the player thread runs");
            verdict.check(navigator->soundOutput() == &sound->volume(), "the volume is the output's");
            auto* packs = dynamic_cast<VoicePacksService*>(navigator->voicePacks());
            // The null test comes first, so a failed cast is reported as a failed check and
            // registry() is not called on null.
            verdict.check(packs != nullptr && app::voicePackSource() == &packs->registry(),
                          "the player reads the current pack from the voice pack registry");
            verdict.check(dynamic_cast<VoicePackSetupService*>(navigator->voicePackSetup()) != nullptr,
                          "the voice pack list is built");
            verdict.check(ui::Toolkit::keyClick() != nullptr, "the key click goes to the sound module");
            verdict.check(screens::SettingsPageRegistry::instance().has(screens::MenuCommand::kSoundSettings),
                          "the sound menu's Settings opens a page");

            settings::Settings& s = settings::Settings::instance();
            // The starting value is remembered, so the check holds whether the run begins muted or
            // not. The second toggle below undoes the first before the volume is tested.
            const bool muted = s.SoundMute.get();
            screens::KeyActionServices::current().toggleMute();
            verdict.check(s.SoundMute.get() != muted, "the mute key inverts SoundMute");
            screens::KeyActionServices::current().toggleMute();
            // Read before the key action, since the expected level is worked out from it. The
            // result stops at 0: if the step were 10, a level of 30 would give 20 and a level of 5
            // would give 0.
            const std::int32_t before = sound->volume().deviceVolume();
            screens::KeyActionServices::current().volumeDown();
            const std::int32_t expected =
                before < voice::SoundVolume::kStep ? 0 : before - voice::SoundVolume::kStep;
            verdict.check(static_cast<std::int32_t>(s.LastSoundVolume.get()) == expected,
                          "the volume key steps the volume down from the device's");
        },
        "the sound side");
}

// Runs once runProgram has returned and the driver thread has been joined, so it reads the two
// static hooks directly; onApplication would need a navigator to post to. Both hooks must be null
// by then, or they would point at objects of the ended run.
void checkItIsGone(Verdict& verdict) {
    verdict.check(app::voicePackSource() == nullptr, "the registry left with the program");
    verdict.check(ui::Toolkit::keyClick() == nullptr, "the key click left with the program");
}

TEST(VoiceRun, TheProgramsSoundSideIsTheVoices) {
    // Set before EXPECT_EXIT, this style runs the test binary afresh for the child, so the child
    // does not start as a bare fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The number of failed checks becomes the child's exit code, so only a run with none matches
    // 0. Giving up on a wait exits with 2 and fails here too.
    EXPECT_EXIT(std::exit(testing::runDriven(ORVALIS_DEFAULT_SKIN, checkTheSoundSide, checkItIsGone)),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace program
