// The descriptor by which every image of the program is asked for: what the
// image is, never where it lives.  The image cache keys its bitmaps by it, so
// it is a plain record copied bit for bit.
//
// Only the named skin image (kind 1) is built here; the generated kinds come
// with the image cache.
#pragma once

#include <cstdint>
#include <type_traits>

#include "base/collections/Vector.h"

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

    union {
        Named named;
        std::uint32_t words[10];
    };
    std::int32_t kind = 0;    // 0 no image, 1 named skin image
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
