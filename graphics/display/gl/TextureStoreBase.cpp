#include "graphics/display/gl/TextureStoreBase.h"

#include <new>

namespace graphics {

TextureStoreBase::~TextureStoreBase() {
    // The GL half deleted the textures' GL names before; what is left here is
    // memory only.
    for (std::uint32_t i = 0; i < entries_.size(); ++i) delete entries_[i];
    for (std::uint32_t i = 0; i < textures_.size(); ++i) delete textures_[i];
}

std::int32_t TextureStoreBase::addRecord(std::uint32_t flags, TextureSource* source,
                                         std::int32_t* ownerIndex) {
    auto* record = new TextureEntry;
    record->flags = flags;
    record->source = source;
    record->ownerIndex = ownerIndex;
    if (!entries_.pushBack(record)) {
        delete record;
        throw std::bad_alloc();
    }
    if (ownerIndex != nullptr) *ownerIndex = static_cast<std::int32_t>(entries_.size() - 1);
    return 1;
}

std::int32_t TextureStoreBase::textureName(std::int32_t index, TextureSource* /*source*/) {
    if (index == -1 || !load(index)) return -1;
    const TextureEntry* record = entry(index);
    const GLTexture* placed = record != nullptr ? texture(record->texIndex) : nullptr;
    return placed != nullptr ? placed->glName : -1;
}

std::int32_t TextureStoreBase::allocateInPage(std::int32_t width, std::int32_t height,
                                              std::uint8_t bytesPerTexel, std::int32_t* x, std::int32_t* y,
                                              std::int32_t alignment) {
    std::int32_t boxWidth = width + 2;
    std::int32_t boxHeight = height + 2;
    if (alignment > 1) {
        boxWidth = (boxWidth + alignment - 1) / alignment * alignment;
        boxHeight = (boxHeight + alignment - 1) / alignment * alignment;
    }
    const auto answer = [&](std::uint32_t page, const PackingNode* node) {
        *x = node->x + 1;
        *y = node->y + 1;
        return static_cast<std::int32_t>(page);
    };
    for (std::uint32_t i = 0; i < pages_.size(); ++i) {
        // GL cannot put texels of another format into a page's texture.
        if (!pages_[i].packer || pages_[i].bytesPerTexel != bytesPerTexel) continue;
        if (const PackingNode* node = pages_[i].packer->place(boxWidth, boxHeight)) return answer(i, node);
    }

    std::uint32_t slot = 0;
    while (slot < pages_.size() && pages_[slot].packer) ++slot;
    const bool appended = slot == pages_.size();
    if (appended && !pages_.pushBack()) return -1;
    const std::int32_t side = maxTextureSize();
    auto packer = std::make_unique<RectPacker>();
    packer->reset(side, side);
    const PackingNode* node = packer->place(boxWidth, boxHeight);
    if (node == nullptr) {
        if (appended) pages_.eraseAt(slot);
        return -1;
    }
    pages_[slot].packer = std::move(packer);
    pages_[slot].textureIndex = -1;
    pages_[slot].bytesPerTexel = bytesPerTexel;
    return answer(slot, node);
}

void TextureStoreBase::freeInPage(std::int32_t page, std::int32_t x, std::int32_t y) {
    if (page < 0 || static_cast<std::uint32_t>(page) >= pages_.size()) return;
    AtlasPage& held = pages_[static_cast<std::uint32_t>(page)];
    if (!held.packer || !held.packer->unplace(x - 1, y - 1)) return;
    // An empty page without a texture frees its slot for a page of any
    // format.
    if (held.textureIndex == -1 && held.packer->root().isLeaf()) held.packer.reset();
}

TextureEntry* TextureStoreBase::entry(std::int32_t index) const {
    if (index < 0 || static_cast<std::uint32_t>(index) >= entries_.size()) return nullptr;
    return entries_[index];
}

GLTexture* TextureStoreBase::texture(std::int32_t index) const {
    if (index < 0 || static_cast<std::uint32_t>(index) >= textures_.size()) return nullptr;
    return textures_[index];
}

}  // namespace graphics
