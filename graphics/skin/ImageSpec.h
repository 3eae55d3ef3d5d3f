// The descriptor by which every image of the program is asked for: what the
// image is, never where it lives.  The image cache keys its bitmaps by it, so
// it is a plain record copied bit for bit.
//
// Kind 1 names a skin file; every other kind describes a picture that a
// producer of the image cache generates.  Equality and hashing look only at
// the fields of the kind, so two descriptors built apart name one image.
#pragma once

#include <cstdint>
#include <type_traits>

#include "base/collections/Vector.h"
#include "graphics/raster/core/GeometryNames.h"

namespace graphics {

struct ImageSpec {
    // Kind 1: a file of the skin package, known by its number.  The required byte sits in
    // the low byte of its word; the name points at a constant that is never copied.
    struct Named {
        std::int32_t id;
        std::uint8_t required;  // 1: a skin without this file is incomplete
        std::int32_t frames;    // 1 for a still image, else the frames of an animation strip
        std::int32_t baseId;    // the still image that stands for an animation, -1 when none
        const char16_t* name;   // file name in the skin package; null in derived descriptors
    };

    // The skin image inside a derived descriptor (kinds 6, 9, 10).  The name is not
    // carried: a 64-bit pointer would not leave room in ten words, and nothing reads the
    // name of a derived descriptor (the still form of one has none either).
    struct NamedBase {
        std::int32_t id;
        std::uint8_t required;
        std::int32_t frames;
        std::int32_t baseId;
    };
    // Kind 2.  Edge flags: 1 top, 2 bottom, 4 left, 8 right.  Corner mask: 1 top-left,
    // 2 top-right, 4 bottom-right, 8 bottom-left.  A negative radius is chosen from the size.
    struct RoundedBox {
        std::int32_t width, height;
        std::uint32_t fill, outside;
        std::uint8_t cornerMask;
        std::uint32_t border;
        std::uint8_t hasBorder;
        std::int32_t radius;
        std::uint32_t edgeColour;
        std::uint8_t edgeFlags;
    };
    // Kind 3: the three bytes share one word.
    struct GradientBox {
        std::int32_t width, height;
        std::uint32_t colourA, colourB, border;
        std::uint8_t vertical, hasBorder, dithered;
    };
    // Kind 4: the image is 2r+1 pixels square.
    struct ShadedDisc {
        std::int32_t radius;
        std::uint32_t light, dark, mark;
    };
    // Kind 5.  The fourth colour takes part in identity only.
    struct Guidance {
        std::int32_t width, height;
        std::int32_t turnAngle;  // heading degrees
        std::int32_t pictureType;
        std::uint8_t flag;       // traffic on the left
        std::uint32_t exitWord;  // four packed exits, 2 degrees a unit, 255 ends the list
        std::uint32_t road, outline, route, fourth;
    };
    // Kinds 6 and 9.  A scale above 1 is stored as 1; -1 means none given.
    struct Scaled {
        std::int32_t width, height;
        NamedBase base;
        float xScale, yScale;
        std::int32_t contentId;  // kind 9 only
    };
    // Kind 7.
    struct FadeGradient {
        std::int32_t width, height;
        std::uint32_t colourA, colourB;
    };
    // Kind 8.
    struct FriendAvatar {
        std::uint16_t avatarKey;
        std::uint32_t owner;
    };
    // Kind 10: the strip (base.id), its frame count and still image (base.baseId).
    struct AnimationFrame {
        NamedBase base;
        std::int32_t currentFrame;
    };
    // Kind 11: the source key is the CRC-32 of the source text's UTF-16LE bytes.
    struct SourceAvatar {
        std::uint32_t sourceKey;
        std::uint16_t width, height;
        std::uint8_t asynchronous;
    };
    // Kind 12.  A width or height of 1 means that side follows from the other.
    struct Vector {
        std::int16_t frameId;    // -1 when none
        std::int16_t contentId;  // -1 when none
        std::uint16_t width, height;
        std::uint8_t fitWithFrame, fitWithoutFrame;
        float rotation;  // radians
        float tilt;
    };

    union {
        Named named;
        RoundedBox roundedBoxFields;
        GradientBox gradientBoxFields;
        ShadedDisc disc;
        Guidance guidance;
        Scaled scaled;
        FadeGradient fade;
        FriendAvatar friendAvatar;
        AnimationFrame animation;
        SourceAvatar sourceAvatar;
        Vector vector;
        std::uint32_t words[10];
    };
    std::int32_t kind = 0;    // 0 no image, 1 to 12 as the structs above say
    std::int32_t effect = 0;  // 0 none, 1 highlighted, 2 grey, 3 darkened, 4 tinted

    // All zero: kind 0, effect 0.
    constexpr ImageSpec() : words{} {}

    // The registration constructor: stores the effect, fills the kind-1 fields and, when
    // addToList is set and the list can grow, appends this descriptor's address to
    // ms_registeredImages.  A list that cannot grow leaves the descriptor unlisted, silently:
    // this runs before main, where there is nobody to tell.  The number is the caller's to
    // take (ms_nextImageNumber++ for registrations); temporary descriptors pass addToList 0.
    ImageSpec(const char16_t* name, std::int32_t id, std::uint8_t required, std::uint8_t addToList,
              std::int32_t effect, std::int32_t frames, const ImageSpec* parent);

    // Kind 1 with the parent's number as base id (-1 without a parent).  The effect and the
    // payload words kind 1 does not use are left as they were.
    void initNamed(const char16_t* name, std::int32_t id, std::uint8_t required, std::int32_t frames,
                   const ImageSpec* parent);
    // Kind 1 without a name; the base id is *parentId, or -1 when parentId is null.
    void initNamedById(std::int32_t id, std::uint8_t required, std::int32_t frames,
                       const std::int32_t* parentId);

    // Builders of the generated kinds; each starts from an all-zero descriptor (effect 0).
    static ImageSpec roundedBox(Point size, std::uint32_t fill, std::uint32_t outside, std::uint32_t border,
                                std::uint8_t hasBorder, std::int32_t radius, std::uint8_t cornerMask,
                                std::uint32_t edgeColour, std::uint8_t edgeFlags);
    static ImageSpec gradientBox(Point size, std::uint32_t colourA, std::uint32_t colourB,
                                 std::uint32_t border, std::uint8_t hasBorder, std::uint8_t vertical,
                                 std::uint8_t dithered);
    static ImageSpec shadedDisc(std::int32_t radius, std::uint32_t light, std::uint32_t dark,
                                std::uint32_t mark);
    static ImageSpec guidancePicture(Point size, std::int32_t turnAngle, std::int32_t pictureType,
                                     std::uint8_t flag, std::uint32_t exitWord, std::uint32_t road,
                                     std::uint32_t outline, std::uint32_t route, std::uint32_t fourth);
    static ImageSpec scaledImage(Point size, const ImageSpec& base, float xScale, float yScale);
    static ImageSpec scaledFrame(Point size, const ImageSpec& frame, const std::int32_t* contentId,
                                 float xScale, float yScale);
    static ImageSpec fadeGradient(Point size, std::uint32_t colourA, std::uint32_t colourB);
    static ImageSpec friendAvatarImage(std::uint32_t owner, std::uint16_t avatarKey);
    static ImageSpec sourceAvatarImage(std::uint32_t sourceKey, std::uint16_t width, std::uint16_t height,
                                       std::uint8_t asynchronous);
    // Kind 10 from a kind-1 animation: frame = frames * ((now - start) mod 1000) / 1000 with
    // now from os::getTickCount, so an animation runs once a second whatever its frames.
    static ImageSpec animationFrame(const ImageSpec& animation, std::uint32_t startTicks);
    static ImageSpec vectorImage(std::int16_t frameId, std::int16_t contentId, std::uint16_t width,
                                 std::uint16_t height, std::uint8_t fitWithFrame,
                                 std::uint8_t fitWithoutFrame, float rotation, float tilt);
    static ImageSpec vectorImageOfSize(std::int16_t contentId, Point size);
    // The frame of a kind-12 descriptor alone: content -1, rotation and tilt 0, effect 0.
    static ImageSpec frameOnly(const ImageSpec& descriptor);

    // Equality and hashing by kind (the kind and effect must be equal).
    static bool equals(const ImageSpec& a, const ImageSpec& b);
    static bool differs(const ImageSpec& a, const ImageSpec& b) { return !equals(a, b); }
    // For kind 10 also the current frame must agree.
    static bool sameAnimationFrame(const ImageSpec& a, const ImageSpec& b);
    static std::uint32_t hash(const ImageSpec& descriptor);
    // The still image of an animation (kind 10, or kind 1 with frames > 1) unless keep is set;
    // every other descriptor is copied as it is.
    static ImageSpec resolvedForm(const ImageSpec& descriptor, bool keep);

    // The numbers the registrations take, from 0 up without gaps.
    static std::int32_t ms_nextImageNumber;
    // Every registered descriptor: in registration order until the first sort, by name after.
    // It owns none of them.  Constant-initialised, so it is usable by the first initialiser
    // of any unit.
    static constinit os::Vector<const ImageSpec*> ms_registeredImages;

    // The registration with the empty name: the value that means "no picture".  It has a
    // number and a list entry like every other, but no file.
    static const ImageSpec& noImage();

    // Sorts the list by name (UTF-16 code units; equal names by number), once per process:
    // later calls do nothing.  From then on a slot of the list says nothing about a number.
    static void sortRegisteredImages();

    // The first slot of the sorted list whose name equals the length code units at name, or -1.
    // Sorts the list first if that has not happened yet.
    static std::int32_t findRegistered(const char16_t* name, std::uint32_t length);
};

static_assert(sizeof(ImageSpec::Named) <= sizeof(ImageSpec::words), "kind-1 payload exceeds ten words");
static_assert(std::is_trivially_copyable_v<ImageSpec>, "the image cache copies descriptors as bytes");

}  // namespace graphics
