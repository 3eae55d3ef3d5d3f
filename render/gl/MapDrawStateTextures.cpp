/*
 * Finds the GL texture for a 3D object from its style. The object's class and code pick a holder,
 * the holder asks the skin which image the style uses in the current view, and the texture store
 * returns a name for it, with the holder acting as the source of the pixels. A holder keeps its
 * image and its store record between calls and replaces both when the image id changes.
 * GeneratedTexture goes through the store in the same way, with texels it paints itself.
 */
#include "render/gl/MapDrawStateTextures.h"

#include "graphics/display/gl/GLState.h"
#include "graphics/display/gl/TextureStore.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/gl/MapDrawStateGL.h"

namespace render {

SkinTextureHolder::~SkinTextureHolder() { releaseTexture(); }

void SkinTextureHolder::releaseTexture() {
    if (textureIndex_ != -1 && gl_) {
        if (graphics::TextureStore* store = gl_->textureStore()) store->release(textureIndex_);
    }
    textureIndex_ = -1;
}

std::int32_t SkinTextureHolder::bind(graphics::GLState& gl, MapRenderContext& ctx, std::uint16_t type) {
    std::shared_ptr<graphics::Painter> image;
    const std::int32_t id = imageIdFor(ctx, type, &image);
    if (id != imageId_) {
        // The old record has to go along with the old image: dirtyRegion() reports no changes, so
        // a new record is what brings in the new pixels.
        releaseTexture();
        imageId_ = id;
        image_ = std::move(image);
    }
    if (id == -1 || !image_) return -1;
    graphics::TextureStore* store = gl.textureStore();
    if (!store) return -1;
    gl_ = &gl;
    if (textureIndex_ == -1) store->addRecord(0, this, &textureIndex_);
    return store->textureName(textureIndex_, this);
}

std::int32_t PointTextureHolder::imageIdFor(MapRenderContext& ctx, std::uint16_t type,
                                            std::shared_ptr<graphics::Painter>* image) {
    Skin* skin = ctx.skin();
    if (!skin) return -1;
    const MapViewport& view = ctx.view();
    const PointStyleBand* band =
        skin->pointStyle(type, os::String(), Skin::kNoStars, static_cast<std::int32_t>(view.level), &view);
    const std::int32_t id = band ? band->iconA[1] : -1;
    if (id < 0) return -1;
    // The copy is made just when the id differs from the held one; bind() ignores the image
    // otherwise.
    if (image && id != imageId()) *image = skin->numberedImageCopy(id);
    return id;
}

std::int32_t AreaTextureHolder::imageIdFor(MapRenderContext& ctx, std::uint16_t type,
                                           std::shared_ptr<graphics::Painter>* image) {
    Skin* skin = ctx.skin();
    if (!skin) return -1;
    const PolygonStyleBand* band = skin->polygonBandForView(ctx.view(), type);
    if (!band || band->pattern < 0 || !band->patternTile) return -1;
    if (image) *image = band->patternTile;
    return band->pattern;
}

GeneratedTexture::GeneratedTexture()
    : painter_(std::make_unique<graphics::Painter>(graphics::Argb32, 1, 4)) {}

GeneratedTexture::~GeneratedTexture() {
    if (textureIndex_ != -1 && gl_) {
        if (graphics::TextureStore* store = gl_->textureStore()) store->release(textureIndex_);
    }
}

bool GeneratedTexture::refresh(std::uint8_t variant) {
    // Painting clears dirty_, so after produce() a call to dirtyRegion() returns null until the
    // variant changes or the texture is marked dirty again.
    if (valid_ && variant_ == variant && !dirty_) return false;
    for (std::int32_t y = 0; y < 4; ++y) painter_->setPixel(0, y, 0xFFFFFFFFu);
    if (transparentLastRow_) painter_->setPixel(0, 3, 0x00FFFFFFu);
    variant_ = variant;
    valid_ = 1;
    dirty_ = 0;
    return true;
}

graphics::Painter* GeneratedTexture::produce() {
    refresh(wantedVariant_);
    return painter_.get();
}

graphics::Painter* GeneratedTexture::dirtyRegion(graphics::TextureRect& region) {
    if (!refresh(wantedVariant_)) return nullptr;
    region = graphics::TextureRect{0, 0, 0x10000, 0x10000};
    return painter_.get();
}

std::int32_t GeneratedTexture::upload(graphics::GLState& gl, std::uint8_t variant) {
    graphics::TextureStore* store = gl.textureStore();
    if (!store) return -1;
    gl_ = &gl;
    // Set before the store is asked for the name, because produce() and dirtyRegion() have no
    // variant parameter and read it from here.
    wantedVariant_ = variant;
    if (textureIndex_ == -1) store->addRecord(0, this, &textureIndex_);
    return store->textureName(textureIndex_, this);
}

std::int32_t MapDrawStateTextures::bind(const Object3D& object, MapRenderContext* ctx) {
    if (!ctx) return -1;
    if (object.objectClass == 0) {
        if (object.code >= kPointTypes) return -1;
        return points_[object.code].bind(gl_, *ctx, object.code);
    }
    if (object.objectClass == 2) {
        // Must precede the range test: 1031 is below kAreaTypes (1178), so the code would
        // otherwise select areas_[1031].
        if (object.code == kFixedAreaType) return fixedArea_.bind(gl_, *ctx, object.code);
        if (object.code >= kAreaTypes) return -1;
        return areas_[object.code].bind(gl_, *ctx, object.code);
    }
    return -1;
}

}  // namespace render
