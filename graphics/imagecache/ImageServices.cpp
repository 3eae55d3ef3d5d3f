#include "graphics/imagecache/ImageServices.h"

#include <algorithm>

namespace graphics {

namespace {
// Installed and cleared by the application thread at start-up and shut-down.
FrameServices* gFrames = nullptr;
AvatarSource* gAvatars = nullptr;
}  // namespace

namespace {

// Margins {lead, trail} of a state on one axis: state 0, or an axis the states do not vary,
// take the picture's own; mode 2 varies the horizontal axis, mode 3 the vertical one.
void stateMargins(const Picture& p, std::int32_t state, bool horizontal, std::int32_t& lead,
                  std::int32_t& trail) {
    lead = horizontal ? p.left : p.top;
    trail = horizontal ? p.right : p.bottom;
    const bool varies = horizontal ? p.stateMode == 2 : p.stateMode == 3;
    if (state > 0 && state <= 2 && varies) {
        lead = p.stateLead[state - 1];
        trail = p.stateTrail[state - 1];
    }
}

void innerSpan(std::int32_t& first, std::int32_t& last, std::int32_t lead, std::int32_t trail, bool stretches,
               std::int32_t natural) {
    first += lead;
    if (stretches && last - (first - lead) > natural) {
        last -= trail;
    } else {
        last = std::min(last, first - (lead + trail) + natural);
    }
}

}  // namespace

Rect frameInnerRect(const Picture& picture, const Rect& rect, std::int32_t state) {
    Rect inner = rect;
    std::int32_t lead = 0, trail = 0;
    stateMargins(picture, state, true, lead, trail);
    innerSpan(inner.x0, inner.x1, lead, trail, (picture.stretch & 1) != 0, picture.naturalWidth);
    stateMargins(picture, state, false, lead, trail);
    innerSpan(inner.y0, inner.y1, lead, trail, (picture.stretch & 2) != 0, picture.naturalHeight);
    return inner;
}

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
