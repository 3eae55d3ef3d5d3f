/*
 * Builds the records by which images are asked for and decides when two of them mean the same
 * image. The static builders start from an all-zero record, set the kind and fill the one union
 * arm that goes with it; readers then pick the arm by the kind, or rely on the caller to pass the
 * right one. Comparison and hashing form a pair: descriptors that compare equal must hash alike,
 * so a change to one has to be checked against the other. The state shared beyond the records is
 * the registration list, which the registration constructor can append to.
 */
#include "graphics/skin/ImageSpec.h"

#include <cstring>

#include "base/system/Clock.h"

namespace graphics {

ImageSpec::ImageSpec(const char16_t* name, std::int32_t id, std::uint8_t required, std::uint8_t addToList,
                     std::int32_t effect, std::int32_t frames, const ImageSpec* parent)
    : ImageSpec() {
    // The delegated default constructor has zeroed every payload word, and initNamed leaves the
    // effect alone, so it has to be stored here.
    this->effect = effect;
    initNamed(name, id, required, frames, parent);
    // A refused growth simply leaves this descriptor out (pushBack reports it by its result).
    if (addToList != 0) static_cast<void>(ms_registeredImages.pushBack(this));
}

void ImageSpec::initNamed(const char16_t* name, std::int32_t id, std::uint8_t required, std::int32_t frames,
                          const ImageSpec* parent) {
    kind = 1;
    named.id = id;
    named.required = required;
    named.frames = frames;
    // The parent's number is copied out now, so the parent must be constructed before its child;
    // later changes to the parent are not seen.
    named.baseId = parent ? parent->named.id : -1;
    named.name = name;
}

void ImageSpec::initNamedById(std::int32_t id, std::uint8_t required, std::int32_t frames,
                              const std::int32_t* parentId) {
    kind = 1;
    named.id = id;
    named.required = required;
    named.frames = frames;
    named.baseId = parentId ? *parentId : -1;
    named.name = nullptr;
}

namespace {

// Reads the kind-1 arm without checking the kind, so the argument must be a named image; another
// kind would have its payload words misread as id, frames and base id.
ImageSpec::NamedBase baseOf(const ImageSpec& named) {
    return {named.named.id, named.named.required, named.named.frames, named.named.baseId};
}

// Copies the bytes because reading a float through an integer pointer would break the aliasing
// rules. 0.5f gives 0x3F000000.
std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Both zeros count 0, so that +0 and -0, which compare equal, hash alike.
std::uint32_t scaleHash(float value) { return value == 0.0f ? 0u : bitsOf(value); }

// Any nonzero byte counts 1. equals compares the raw bytes, so flags 1 and 200 are unequal yet
// hash alike, which a hash may do.
std::uint32_t flagOf(std::uint8_t value) { return value != 0 ? 1u : 0u; }

// Keeps the sums in unsigned arithmetic, where overflow wraps modulo 2^32 instead of being
// undefined; -1 adds 0xFFFFFFFF.
std::uint32_t u(std::int32_t value) { return static_cast<std::uint32_t>(value); }

}  // namespace

ImageSpec ImageSpec::roundedBox(Point size, std::uint32_t fill, std::uint32_t outside, std::uint32_t border,
                                std::uint8_t hasBorder, std::int32_t radius, std::uint8_t cornerMask,
                                std::uint32_t edgeColour, std::uint8_t edgeFlags) {
    ImageSpec d;
    d.kind = 2;
    // The values follow the order of the struct's fields, not of the parameters: the corner mask
    // stands before the border colour.
    d.roundedBoxFields = {size.x, size.y,    fill,   outside,    cornerMask,
                          border, hasBorder, radius, edgeColour, edgeFlags};
    return d;
}

ImageSpec ImageSpec::gradientBox(Point size, std::uint32_t colourA, std::uint32_t colourB,
                                 std::uint32_t border, std::uint8_t hasBorder, std::uint8_t vertical,
                                 std::uint8_t dithered) {
    ImageSpec d;
    d.kind = 3;
    // vertical comes before hasBorder here but after it in the parameter list. Both are bytes, so
    // a swap would compile without a word.
    d.gradientBoxFields = {size.x, size.y, colourA, colourB, border, vertical, hasBorder, dithered};
    return d;
}

ImageSpec ImageSpec::shadedDisc(std::int32_t radius, std::uint32_t light, std::uint32_t dark,
                                std::uint32_t mark) {
    ImageSpec d;
    d.kind = 4;
    d.disc = {radius, light, dark, mark};
    return d;
}

ImageSpec ImageSpec::guidancePicture(Point size, std::int32_t turnAngle, std::int32_t pictureType,
                                     std::uint8_t flag, std::uint32_t exitWord, std::uint32_t road,
                                     std::uint32_t outline, std::uint32_t route, std::uint32_t fourth) {
    ImageSpec d;
    d.kind = 5;
    d.guidance = {size.x, size.y, turnAngle, pictureType, flag, exitWord, road, outline, route, fourth};
    return d;
}

ImageSpec ImageSpec::scaledImage(Point size, const ImageSpec& base, float xScale, float yScale) {
    // Images are only ever shrunk by a scale; -1 (below 1) stays as "no scale given".
    ImageSpec d;
    d.kind = 6;
    // A request for 2.5 is stored as 1 and so names the same image as a request for 1. The final 0
    // is the content id, which kind 6 ignores and scaledFrame overwrites.
    d.scaled = {size.x, size.y, baseOf(base), xScale > 1.0f ? 1.0f : xScale, yScale > 1.0f ? 1.0f : yScale,
                0};
    return d;
}

ImageSpec ImageSpec::scaledFrame(Point size, const ImageSpec& frame, const std::int32_t* contentId,
                                 float xScale, float yScale) {
    // Takes the size, the base and the limit on the scales from the kind-6 builder, then turns the
    // result into kind 9, which makes the content id part of its identity.
    ImageSpec d = scaledImage(size, frame, xScale, yScale);
    d.kind = 9;
    d.scaled.contentId = contentId ? *contentId : -1;
    return d;
}

ImageSpec ImageSpec::fadeGradient(Point size, std::uint32_t colourA, std::uint32_t colourB) {
    ImageSpec d;
    d.kind = 7;
    d.fade = {size.x, size.y, colourA, colourB};
    return d;
}

ImageSpec ImageSpec::friendAvatarImage(std::uint32_t owner, std::uint16_t avatarKey) {
    ImageSpec d;
    d.kind = 8;
    // The key comes first in the struct although the owner is the first parameter.
    d.friendAvatar = {avatarKey, owner};
    return d;
}

ImageSpec ImageSpec::sourceAvatarImage(std::uint32_t sourceKey, std::uint16_t width, std::uint16_t height,
                                       std::uint8_t asynchronous) {
    ImageSpec d;
    d.kind = 11;
    d.sourceAvatar = {sourceKey, width, height, asynchronous};
    return d;
}

// The argument must be a kind-1 animation, since its frame count and base id are read from that
// arm.
ImageSpec ImageSpec::animationFrame(const ImageSpec& animation, std::uint32_t startTicks) {
    ImageSpec d;
    d.kind = 10;
    d.animation.base = baseOf(animation);
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFF00 to 100 it gives
    // 356.
    const std::uint32_t elapsed = (os::getTickCount() - startTicks) % 1000u;
    // The product is formed in 64 bits so that a large frame count cannot overflow it. With 8
    // frames, 500 ms gives 4 and 999 ms gives 7; as elapsed is at most 999, a positive count is
    // never reached.
    d.animation.currentFrame =
        static_cast<std::int32_t>(static_cast<std::int64_t>(animation.named.frames) * elapsed / 1000);
    return d;
}

ImageSpec ImageSpec::vectorImage(std::int16_t frameId, std::int16_t contentId, std::uint16_t width,
                                 std::uint16_t height, std::uint8_t fitWithFrame,
                                 std::uint8_t fitWithoutFrame, float rotation, float tilt) {
    ImageSpec d;
    d.kind = 12;
    d.vector = {frameId, contentId, width, height, fitWithFrame, fitWithoutFrame, rotation, tilt};
    return d;
}

// Each side must lie in 0 to 65535, because the casts keep only the low 16 bits.
ImageSpec ImageSpec::vectorImageOfSize(std::int16_t contentId, Point size) {
    return vectorImage(-1, contentId, static_cast<std::uint16_t>(size.x), static_cast<std::uint16_t>(size.y),
                       0, 0, 0.0f, 0.0f);
}

// Reads the kind-12 arm unchecked, so the caller must pass that kind. Images that differ only in
// content, rotation, tilt or effect yield equal frames.
ImageSpec ImageSpec::frameOnly(const ImageSpec& descriptor) {
    const Vector& v = descriptor.vector;
    return vectorImage(v.frameId, -1, v.width, v.height, v.fitWithFrame, v.fitWithoutFrame, 0.0f, 0.0f);
}

bool ImageSpec::equals(const ImageSpec& a, const ImageSpec& b) {
    // The kinds must agree before the switch, because it reads the same arm of both records.
    if (a.kind != b.kind || a.effect != b.effect) return false;
    switch (a.kind) {
    case 0:
        return true;
    case 1:
        return a.named.id == b.named.id;
    case 10:
        // The current frame is left out, so all frames of a strip are one image;
        // sameAnimationFrame is the stricter test.
        return a.animation.base.id == b.animation.base.id;
    case 2: {
        const RoundedBox &x = a.roundedBoxFields, &y = b.roundedBoxFields;
        return x.width == y.width && x.height == y.height && x.fill == y.fill && x.outside == y.outside &&
               x.cornerMask == y.cornerMask && x.hasBorder == y.hasBorder && x.border == y.border &&
               x.radius == y.radius && x.edgeColour == y.edgeColour && x.edgeFlags == y.edgeFlags;
    }
    case 3: {
        const GradientBox &x = a.gradientBoxFields, &y = b.gradientBoxFields;
        return x.width == y.width && x.height == y.height && x.colourA == y.colourA &&
               x.colourB == y.colourB && x.border == y.border && x.vertical == y.vertical &&
               x.hasBorder == y.hasBorder && x.dithered == y.dithered;
    }
    case 4:
        return a.disc.radius == b.disc.radius && a.disc.light == b.disc.light && a.disc.dark == b.disc.dark &&
               a.disc.mark == b.disc.mark;
    case 5: {
        const Guidance &x = a.guidance, &y = b.guidance;
        return x.width == y.width && x.height == y.height && x.turnAngle == y.turnAngle &&
               x.pictureType == y.pictureType && x.road == y.road && x.outline == y.outline &&
               x.route == y.route && x.fourth == y.fourth && x.exitWord == y.exitWord && x.flag == y.flag;
    }
    case 6:
    case 9: {
        const Scaled &x = a.scaled, &y = b.scaled;
        // Fields are compared one by one rather than as bytes: padding must not count, and the
        // scales compare by value, so +0 equals -0. The content id counts for kind 9 alone.
        return x.width == y.width && x.height == y.height && x.base.id == y.base.id && x.xScale == y.xScale &&
               x.yScale == y.yScale && (a.kind == 6 || x.contentId == y.contentId);
    }
    case 7:
        return a.fade.width == b.fade.width && a.fade.height == b.fade.height &&
               a.fade.colourA == b.fade.colourA && a.fade.colourB == b.fade.colourB;
    case 8:
        return a.friendAvatar.owner == b.friendAvatar.owner &&
               a.friendAvatar.avatarKey == b.friendAvatar.avatarKey;
    case 11: {
        const SourceAvatar &x = a.sourceAvatar, &y = b.sourceAvatar;
        return x.sourceKey == y.sourceKey && x.width == y.width && x.height == y.height &&
               x.asynchronous == y.asynchronous;
    }
    case 12: {
        const Vector &x = a.vector, &y = b.vector;
        return x.frameId == y.frameId && x.contentId == y.contentId && x.width == y.width &&
               x.height == y.height && x.fitWithFrame == y.fitWithFrame &&
               x.fitWithoutFrame == y.fitWithoutFrame && x.rotation == y.rotation && x.tilt == y.tilt;
    }
    // A kind without a case is unequal even to itself, so a new kind needs a case both here and in
    // hash.
    default:
        return false;
    }
}

bool ImageSpec::sameAnimationFrame(const ImageSpec& a, const ImageSpec& b) {
    // When only b is of kind 10, equals already refuses the pair by its kind.
    if (a.kind != 10) return equals(a, b);
    return b.kind == 10 && a.effect == b.effect && a.animation.base.id == b.animation.base.id &&
           a.animation.currentFrame == b.animation.currentFrame;
}

// Uses only fields that equals compares. The effect is not added, so a plain and a highlighted
// image collide and equals separates them; sums also ignore order, so 30 by 20 collides with 20 by
// 30.
std::uint32_t ImageSpec::hash(const ImageSpec& d) {
    switch (d.kind) {
    case 1:
        return u(d.named.id);
    case 10:
        return u(d.animation.base.id);
    case 2: {
        const RoundedBox& x = d.roundedBoxFields;
        return u(x.width) + u(x.height) + x.fill + x.outside + x.border + u(x.radius) + x.edgeColour +
               x.cornerMask + x.edgeFlags + flagOf(x.hasBorder);
    }
    case 3: {
        const GradientBox& x = d.gradientBoxFields;
        return u(x.width) + u(x.height) + x.colourA + x.colourB + x.border + flagOf(x.vertical) +
               flagOf(x.hasBorder) + flagOf(x.dithered);
    }
    case 4:
        return u(d.disc.radius) + d.disc.light + d.disc.dark + d.disc.mark;
    case 7:
        return u(d.fade.width) + u(d.fade.height) + d.fade.colourA + d.fade.colourB;
    case 5: {
        const Guidance& x = d.guidance;
        return u(x.width) + u(x.height) + u(x.turnAngle) + u(x.pictureType) + x.exitWord + x.road +
               x.outline + x.route + x.fourth + flagOf(x.flag);
    }
    case 6: {
        const Scaled& x = d.scaled;
        return u(x.width) + u(x.height) + u(x.base.id) + scaleHash(x.xScale) + scaleHash(x.yScale);
    }
    case 8:
        return d.friendAvatar.avatarKey + d.friendAvatar.owner;
    case 9: {
        const Scaled& x = d.scaled;
        // The scales are not added: boxed images differing only in scale share a hash and are told
        // apart by equals.
        return u(x.width) + u(x.height) + u(x.base.id) + u(x.contentId);
    }
    case 11: {
        const SourceAvatar& x = d.sourceAvatar;
        return x.sourceKey + x.width + x.height + flagOf(x.asynchronous);
    }
    case 12: {
        const Vector& x = d.vector;
        // The content id is preferred and the frame id stands in when there is none, so one
        // content in different frames of the same size collides.
        const std::int16_t id = x.contentId != -1 ? x.contentId : x.frameId;
        // Going through 16 unsigned bits keeps an id of -1 at 0xFFFF; sign extension would fill
        // the upper half, where the size goes.
        return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(id))) |
               (static_cast<std::uint32_t>(x.width + x.height) << 16);
    }
    default:
        return 0;
    }
}

ImageSpec ImageSpec::resolvedForm(const ImageSpec& d, bool keep) {
    // A kind-1 strip and a frame cut from it both count as animated; a named image with one frame
    // does not.
    const bool animated = d.kind == 10 || (d.kind == 1 && d.named.frames > 1);
    if (keep || !animated) return d;
    // Starting from zero leaves no trace of the source, so a strip and its frame give the same
    // bytes when their effects agree.
    ImageSpec out;
    out.kind = 1;
    out.effect = d.effect;
    // An animation without a still image has base id -1, and the result then carries -1 as its id.
    out.named.id = d.kind == 10 ? d.animation.base.baseId : d.named.baseId;
    out.named.required = 0;
    out.named.frames = 1;
    out.named.baseId = -1;
    out.named.name = nullptr;
    return out;
}

}  // namespace graphics
