/*
 * Passes range queries to the platform's extension and turns the follow-audio flag into a mode of
 * the application's module, keeping no state of its own.
 */
#include "device/fm/FmTransmitter.h"

#include "app/modules/FmTransmitterModule.h"

namespace device {

namespace {
// The module's switching modes.
constexpr std::int32_t kOnWhileSelected = 0;
constexpr std::int32_t kFollowingAudio = 1;
}  // namespace

FmRange ModuleFmTransmitter::range() {
    FmRange r;
    extension_.getRange(r.minimum, r.maximum, r.step);
    return r;
}

void ModuleFmTransmitter::setFollowAudio(bool follow) {
    module_.setMode(follow ? kFollowingAudio : kOnWhileSelected);
}

}  // namespace device
