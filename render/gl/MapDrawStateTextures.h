// The textures of point and area styles that 3D objects are drawn with:
// one holder per point type and per area type, each feeding the GL texture
// store with the skin image of its type's style and giving the texture back
// when the style's image changes.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/display/gl/TextureStoreBase.h"

namespace graphics {
class GLState;
}  // namespace graphics

namespace render {

class MapRenderContext;
struct Object3D;

class SkinTextureHolder : public graphics::TextureSource {
public:
    SkinTextureHolder() = default;
    // Gives the texture back to the store.
    ~SkinTextureHolder() override;
    SkinTextureHolder(const SkinTextureHolder&) = delete;
    SkinTextureHolder& operator=(const SkinTextureHolder&) = delete;

    // The GL texture of the type's style image for the frame, or -1.
    std::int32_t bind(graphics::GLState& gl, MapRenderContext& ctx, std::uint16_t type);
    std::int32_t imageId() const { return imageId_; }

    graphics::Painter* produce() override { return image_.get(); }
    void finish() override {}
    const graphics::TileGrid* tileGrid() override { return nullptr; }
    void rectangleReady(const graphics::TextureRect& /*rect*/) override {}
    // The image of an id never changes.
    graphics::Painter* dirtyRegion(graphics::TextureRect& /*region*/) override { return nullptr; }

protected:
    // The image id of the type's style for the frame (-1 none); image gets
    // its pixels when asked.
    virtual std::int32_t imageIdFor(MapRenderContext& ctx, std::uint16_t type,
                                    std::shared_ptr<graphics::Painter>* image) = 0;

private:
    void releaseTexture();

    graphics::GLState* gl_ = nullptr;
    std::int32_t imageId_ = -1;
    std::int32_t textureIndex_ = -1;
    std::shared_ptr<graphics::Painter> image_;
};

// The 3D icon of the type's point style, a numbered skin image.
class PointTextureHolder final : public SkinTextureHolder {
protected:
    std::int32_t imageIdFor(MapRenderContext& ctx, std::uint16_t type,
                            std::shared_ptr<graphics::Painter>* image) override;
};

// The brush of the type's area style.
class AreaTextureHolder : public SkinTextureHolder {
protected:
    std::int32_t imageIdFor(MapRenderContext& ctx, std::uint16_t type,
                            std::shared_ptr<graphics::Painter>* image) override;
};

// Area type 1031, whose code lies past the area holders.
class FixedAreaTextureHolder final : public AreaTextureHolder {};

class MapDrawStateTextures {
public:
    static constexpr std::uint32_t kPointTypes = 257;
    static constexpr std::uint32_t kAreaTypes = 1178;
    static constexpr std::uint16_t kFixedAreaType = 1031;

    explicit MapDrawStateTextures(graphics::GLState& gl) : gl_(gl) {}

    // The texture of the object's style (points: class 0, areas: class 2),
    // or -1 (no frame, no holder for the code, no image).
    std::int32_t bind(const Object3D& object, MapRenderContext* ctx);

private:
    graphics::GLState& gl_;
    PointTextureHolder points_[kPointTypes];
    AreaTextureHolder areas_[kAreaTypes];
    FixedAreaTextureHolder fixedArea_;
};

}  // namespace render
