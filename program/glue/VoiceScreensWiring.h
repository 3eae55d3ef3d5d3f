// The Sound and Voice pages over the navigator's sound output and voice
// packs: the map screen's sound menu opens the first, the start-up's notice
// of an outdated pack the second.  The language pages choose the voice
// among the same packs.
#pragma once

#include <cstdint>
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

// The Language page of the first start: 1 when it ended with "Ok", 0 when
// the user quit.  Without a display nobody can answer it: the languages it
// proposes (the current interface language) are stored and the run is told
// so.  Without voice packs its voice row offers none.
std::int32_t runLanguagePage(Navigator* navigator);
// The Regional settings page: whether the interface language changed.
bool runRegionalPage(Navigator* navigator);

}  // namespace program
