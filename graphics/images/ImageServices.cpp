#include "graphics/images/ImageServices.h"

namespace graphics {

namespace {
// Installed and cleared by the application thread at start-up and shut-down.
FrameServices* gFrames = nullptr;
AvatarSource* gAvatars = nullptr;
}  // namespace

FrameServices::~FrameServices() {
    if (gFrames == this) gFrames = nullptr;
}
FrameServices* FrameServices::current() { return gFrames; }
void FrameServices::setCurrent(FrameServices* services) { gFrames = services; }

AvatarSource::~AvatarSource() {
    if (gAvatars == this) gAvatars = nullptr;
}
AvatarSource* AvatarSource::current() { return gAvatars; }
void AvatarSource::setCurrent(AvatarSource* source) { gAvatars = source; }

}  // namespace graphics
