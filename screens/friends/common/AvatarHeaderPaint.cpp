#include "screens/friends/common/AvatarHeaderPaint.h"

#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/ImageSpec.h"

namespace screens {

namespace {
constexpr std::int32_t kNoEffect = 0;
constexpr std::int32_t kGreyEffect = 2;
constexpr std::int32_t kContentState = 1;
}  // namespace

AvatarHeader::~AvatarHeader() = default;

void AvatarHeader::paint(graphics::Canvas& canvas) {
    const graphics::Rect r = getBounds();
    // The effect is part of an image's identity, so the grey frame is a
    // descriptor of its own.
    graphics::ImageSpec frame = frameImage();
    frame.effect = isDisabled() ? kGreyEffect : kNoEffect;

    graphics::FrameServices* frames = graphics::FrameServices::current();
    if (frames) frames->drawBox(canvas, r, frame);
    drawAvatar(canvas, r, 0);
    graphics::Picture picture(1, 1);
    if (frames) {
        frames->setImage(picture, frame, r.width(), r.height());
        frames->drawContent(canvas, r, picture, statusImage(), kContentState);
    }
    drawTexts(canvas, r, picture);
}

}  // namespace screens
