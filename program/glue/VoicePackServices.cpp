/*
 * Ties the lifetime of the pack registry to its role as the application's pack source, and holds
 * the downloadable list in a second service built from the registry's folder.
 */
#include "program/glue/VoicePackServices.h"

#include "app/sound/VoicePack.h"
#include "base/files/Path.h"
#include "voice/packs/VoicePackList.h"
#include "voice/packs/VoicePackRegistry.h"

namespace program {

VoicePacksService::VoicePacksService() : registry_(std::make_unique<voice::VoicePackRegistry>()) {
    app::installVoicePackSource(registry_.get());
}

// A source that someone else installed in the meantime is left in place.
VoicePacksService::~VoicePacksService() {
    // The player may hold the pack: it lets it go before the source goes.
    if (app::voicePackSource() == registry_.get()) app::installVoicePackSource(nullptr);
}

// The merge works on a fresh scan, and the change is announced last, over the complete set. A null
// list skips just the merge.
void VoicePacksService::refresh(const voice::VoicePackList* list) {
    registry_->scan();
    if (list != nullptr) registry_->mergeList(*list);
    registry_->onVoicePackChanged();
}

// Without a registry the list is built over an empty path.
VoicePackSetupService::VoicePackSetupService(const voice::VoicePackRegistry* registry)
    : list_(std::make_unique<voice::VoicePackList>(registry != nullptr ? registry->downloadFolder()
                                                                       : os::Path())) {}

VoicePackSetupService::~VoicePackSetupService() = default;

}  // namespace program
