/*
 * Fills kind-1 descriptors: the registration constructor starts from the all-zero record, sets the
 * effect, runs initNamed and lists the address once the fields are complete.
 */
#include "graphics/images/ImageSpec.h"

namespace graphics {

ImageSpec::ImageSpec(const char16_t* name, std::int32_t id, std::uint8_t required, std::uint8_t addToList,
                     std::int32_t effect, std::int32_t frames, const ImageSpec* parent)
    : ImageSpec() {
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
    // The parent's number is read here and its address is not kept, so the parent must already be
    // built: parent 41 gives baseId 41.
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
    // Clears a name left by an earlier use of the record.
    named.name = nullptr;
}

}  // namespace graphics
