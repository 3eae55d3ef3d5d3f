// The Sound and Voice pages over the navigator's sound output and voice
// packs: the map screen's sound menu opens the first, the start-up's notice
// of an outdated pack the second.
#pragma once

#include <memory>

namespace screens {
class VoiceScreenServices;
}  // namespace screens

namespace program {

class Navigator;

// Each runs its page; false, and nothing opens, while the navigator's sound
// output or voice packs are not built.
bool openSoundPage(Navigator& navigator);
bool openVoicePage(Navigator& navigator);
// The same services for a block that another page shows (the System page's
// audio block); null while they are not built.
std::unique_ptr<screens::VoiceScreenServices> voiceScreenServices(Navigator& navigator);

}  // namespace program
