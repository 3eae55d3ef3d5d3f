/*
 * Gathers the sound output, the pack registry and the pack list from the navigator and opens the
 * voice-related pages over them. The Sound and Voice pages refuse to open when any of the three is
 * missing, while the Language and Regional pages run anyway with a null pointer in their place.
 */
#include "program/glue/VoiceScreensWiring.h"

#include <memory>
#include <optional>
#include <utility>

#include "program/dialogs/HeadlessQuestions.h"
#include "program/glue/SoundService.h"
#include "program/glue/VoicePackServices.h"
#include "program/root/Navigator.h"
#include "screens/settings/LanguagePage.h"
#include "screens/settings/RegionalPage.h"
#include "screens/voice/SoundPage.h"
#include "screens/voice/VoicePage.h"
#include "screens/voice/VoiceSideServices.h"

namespace program {

namespace {

// All or nothing: a dynamic_cast of a null service gives null too, so an absent service and one of
// another type both end in nullopt.
std::optional<screens::VoiceSideServices> voiceSide(Navigator& navigator) {
    SoundService* sound = navigator.sound();
    auto* packs = dynamic_cast<VoicePacksService*>(navigator.voicePacks());
    auto* setup = dynamic_cast<VoicePackSetupService*>(navigator.voicePackSetup());
    if (sound == nullptr || packs == nullptr || setup == nullptr) return std::nullopt;
    return std::optional<screens::VoiceSideServices>(std::in_place, sound->output(), packs->registry(),
                                                     setup->list());
}

// Lets the language pages run without a navigator: null is treated like services that are not
// built.
std::optional<screens::VoiceSideServices> voiceSideOf(Navigator* navigator) {
    if (navigator == nullptr) return std::nullopt;
    return voiceSide(*navigator);
}

}  // namespace

bool openSoundPage(Navigator& navigator) {
    std::optional<screens::VoiceSideServices> services = voiceSide(navigator);
    if (!services) return false;
    screens::openSoundPage(*services);
    return true;
}

bool openVoicePage(Navigator& navigator) {
    std::optional<screens::VoiceSideServices> services = voiceSide(navigator);
    if (!services) return false;
    screens::openVoicePage(*services);
    return true;
}

std::int32_t runLanguagePage(Navigator* navigator) {
    std::optional<screens::VoiceSideServices> services = voiceSideOf(navigator);
    // Points into the local optional, so it holds just until this function returns; the page must
    // be finished by then.
    screens::VoiceScreenServices* voices = services ? &*services : nullptr;
    if (questionsUnseen()) {
        // Building the page stores what it proposes.
        { const screens::LanguagePageDlg page(voices); }
        // Told after the page object is gone, when its proposal has already been stored.
        tellUnseen("the interface language stays as it is; " +
                   settingLine("SystemLanguage", "<language id>") + " chooses another before the start");
        // Counts as "Ok", so a run without a display is not taken for the user quitting.
        return 1;
    }
    return screens::LanguagePageDlg::show(voices) ? 1 : 0;
}

bool runRegionalPage(Navigator* navigator) {
    std::optional<screens::VoiceSideServices> services = voiceSideOf(navigator);
    return screens::RegionalPageDlg::show(services ? &*services : nullptr);
}

// The caller owns the result, unlike the pages above, which borrow a local: a block within another
// page outlives this call.
std::unique_ptr<screens::VoiceScreenServices> voiceScreenServices(Navigator& navigator) {
    std::optional<screens::VoiceSideServices> services = voiceSide(navigator);
    if (!services) return nullptr;
    return std::make_unique<screens::VoiceSideServices>(std::move(*services));
}

}  // namespace program
