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

// A 1 x 4 texture of white texels, the last one transparent: what
// untextured 3D objects can be drawn with when a texture must be bound.
class GeneratedTexture final : public graphics::TextureSource {
public:
    GeneratedTexture();
    ~GeneratedTexture() override;
    GeneratedTexture(const GeneratedTexture&) = delete;
    GeneratedTexture& operator=(const GeneratedTexture&) = delete;

    // Paints the texels unless they are painted for the variant already;
    // true when it painted.
    bool refresh(std::uint8_t variant);
    void markDirty() { dirty_ = 1; }
    void setTransparentLastRow(bool on) {
        transparentLastRow_ = on ? 1 : 0;
        dirty_ = 1;
    }
    // The GL texture, made through the GL state's texture store on the
    // first call; -1 when it cannot be made.
    std::int32_t upload(graphics::GLState& gl, std::uint8_t variant);

    graphics::Painter* produce() override;
    void finish() override {}
    const graphics::TileGrid* tileGrid() override { return nullptr; }
    void rectangleReady(const graphics::TextureRect& /*rect*/) override {}
    // The whole texture after a refresh that painted anew, else null.
    graphics::Painter* dirtyRegion(graphics::TextureRect& region) override;
    graphics::Painter& painter() { return *painter_; }

private:
    std::unique_ptr<graphics::Painter> painter_;
    graphics::GLState* gl_ = nullptr;
    std::int32_t textureIndex_ = -1;
    std::uint8_t variant_ = 0;
    std::uint8_t valid_ = 0;
    std::uint8_t transparentLastRow_ = 1;
    std::uint8_t dirty_ = 0;
    std::uint8_t wantedVariant_ = 0;
};

class MapDrawStateTextures {
public:
    static constexpr std::uint32_t kPointTypes = 257;
    static constexpr std::uint32_t kAreaTypes = 1178;
    static constexpr std::uint16_t kFixedAreaType = 1031;

    explicit MapDrawStateTextures(graphics::GLState& gl) : gl_(gl) {}

    // The texture of the object's style (points: class 0, areas: class 2),
    // or -1 (no frame, no holder for the code, no image).
    std::int32_t bind(const Object3D& object, MapRenderContext* ctx);
    GeneratedTexture& generated() { return generated_; }

private:
    graphics::GLState& gl_;
    PointTextureHolder points_[kPointTypes];
    AreaTextureHolder areas_[kAreaTypes];
    FixedAreaTextureHolder fixedArea_;
    GeneratedTexture generated_;
};

}  // namespace render
