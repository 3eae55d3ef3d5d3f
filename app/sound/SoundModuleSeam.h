// The sound module as the areas below the voice packs play on it: guidance,
// GPS, the screens and the application queue their items here, and the
// voice area installs the module.
#pragma once

#include <cstdint>

#include "app/core/Services.h"

namespace app {

class SoundItem;

class SoundModuleSeam : public Service {
public:
    // Takes ownership of item; a forced item plays although sound is muted.
    // Any thread.
    virtual void enqueue(SoundItem* item, bool force) = 0;
    // The route events; all but the vignette one are ignored while a
    // route-sound owner is registered and requester is another object.
    virtual void playRouteOut(const void* requester) = 0;
    virtual void playRouteCalculated(const void* requester) = 0;
    virtual void playViaPoint(const void* requester) = 0;
    virtual void playRouteIncludesVignettes() = 0;
    virtual void playRouteEnd(const void* requester) = 0;
    // kind -1: every kind.  Returns once the player let go of a sound of
    // that kind.
    virtual void stop(std::int32_t kind) = 0;
    // Milliseconds left in the message now playing.
    virtual std::uint32_t remainingMs() = 0;
    virtual void setRouteSoundOwner(const void* owner) = 0;
    virtual void clearRouteSoundOwner() = 0;
    virtual void toggleMute() = 0;
    virtual void keyClick() = 0;
};

}  // namespace app
