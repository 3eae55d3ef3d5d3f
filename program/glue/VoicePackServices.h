// The voice packs as the application holds them: the registry of installed
// and downloadable packs, which the sound player reads the current pack
// from, and the list of packs the server offers.
#pragma once

#include <memory>

#include "app/core/Services.h"

namespace voice {
class VoicePackList;
class VoicePackRegistry;
}  // namespace voice

namespace program {

class VoicePacksService final : public app::Service {
public:
    // Scans the packs and becomes the current pack's source for the player.
    VoicePacksService();
    ~VoicePacksService() override;

    voice::VoicePackRegistry& registry() { return *registry_; }

    // Rescans the folders, takes the list's packs in again and selects the
    // pack the settings name.
    void refresh(const voice::VoicePackList* list);

private:
    std::unique_ptr<voice::VoicePackRegistry> registry_;
};

class VoicePackSetupService final : public app::Service {
public:
    // The list kept in the registry's download folder.
    explicit VoicePackSetupService(const voice::VoicePackRegistry* registry);
    ~VoicePackSetupService() override;

    voice::VoicePackList& list() { return *list_; }

private:
    std::unique_ptr<voice::VoicePackList> list_;
};

}  // namespace program
