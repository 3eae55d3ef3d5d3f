// The GL half of the texture store: turns the images of texture sources
// into GL textures (power-of-two sizes, small images packed into shared
// atlas pages with a one-texel border, large ones uploaded tile by tile),
// keeps them up to date through dirty regions, counts their memory and
// deletes them again.
#pragma once

#include <cstdint>

#include "graphics/display/gl/TextureStoreBase.h"

namespace graphics {

class GLState;

class TextureStore final : public TextureStoreBase {
public:
    explicit TextureStore(GLState& glState);
    // Deletes the GL names still held (the host normally released them all
    // before).
    ~TextureStore() override;

    void release(std::int32_t index) override;
    void releaseAll() override;
    std::int32_t frameCounter() const override;
    std::int32_t textureBytes() const override { return textureBytes_; }
    // GL's maximum, but never more than 512: the edge of an atlas page.
    std::int32_t maxTextureSize() override;
    bool load(std::int32_t index) override;

    // The memory of the texture, with its whole mip pyramid down to 1 x 1
    // when mipmapped.
    static std::int32_t textureByteSize(const GLTexture& texture, bool mipmapped);

private:
    enum class LoadResult { kFailed, kLoaded, kAllocatedOnly };

    // false when the source has no dirty region (the source is not finished
    // then); otherwise the region was handled and the source finished.
    bool updateFromDirtyRegion(TextureEntry& record, const GLTexture& texture);
    LoadResult fullLoad(TextureEntry& record);
    // Deletes the texture's GL name (when it has one) and its record, and
    // empties its slot.  The byte count is the caller's.
    void dropTexture(std::int32_t index);

    GLState& glState_;
    std::int32_t textureBytes_ = 0;
};

}  // namespace graphics
