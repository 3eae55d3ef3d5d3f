/*
 * Draws a frame's batched 3D geometry through GL, choosing colour, texture, matrix and order for
 * each buffer. drawSets opens the pass handler of the first item's kind and hands the items to the
 * loop for that kind; drawSeeThrough is a separate path for the see-through copies. Both end in
 * drawBuffer, which wraps each draw in the handler's beginStyle and endStyle. BatchPass keeps the
 * matrix for the current origin loaded and remembers the origin, so neighbours at one place share
 * a matrix load. The area loops share list_, which drawAreas fills, sorts and empties again within
 * one call.
 */
#include "render/gl/GLBatchDrawing.h"

#include <algorithm>

#include "base/memory/GeometryBufferPool.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/display/gl/Mesh.h"
#include "graphics/display/gl/TextureCache.h"
#include "graphics/raster/core/ColorShade.h"
#include "render/context/FrameProjection.h"
#include "render/context/MapRenderContext.h"
#include "render/context/RenderCounters.h"
#include "render/draw/GLMapRenderer.h"
#include "render/draw/Skin.h"
#include "render/gl/BatchOrder.h"
#include "render/gl/GLPassState.h"
#include "render/gl/MapDrawStateGL.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

// Rows of the frame's 3D road mesh: models stand a quarter of a row above
// their origin, their see-through copies a sixteenth.
constexpr std::int32_t kDrawHeightStep = 512;
constexpr std::int32_t kDrawTopDownTilt = 90;
constexpr std::uint32_t kDrawDefaultColour = 0xFFFFFFFFu;
// Alpha 0x7F over black: 127 of 255, about half.
constexpr std::uint32_t kDrawShadowColour = 0x7F000000u;
// Skin colours: "OutlineColor", "HouseEdgeColor", "DefaultModelsColor".
constexpr std::int32_t kDrawOutlineColour = 7;
constexpr std::int32_t kDrawHouseEdgeColour = 29;
constexpr std::int32_t kDrawDefaultModelsColour = 66;
// The area type whose colour the map screen gives.
constexpr std::uint16_t kDrawScreenColourType = 1030;
// Classes of kind-0 buffers in their flags' high byte: walls, edge lines.
constexpr std::uint32_t kDrawWallClass = 3;
constexpr std::uint32_t kDrawEdgeClass = 10;
// Full-form styles drawn in their model colour by the model kinds.
constexpr std::uint16_t kDrawStyleFlag14 = 0x4000;
constexpr std::uint32_t kDrawInvisibleRouteOpacity = 13;
constexpr std::uint32_t kDrawPassedRouteOpacity = 14;
constexpr std::int32_t kDrawSeeThroughBias = 4;

bool drawIsTilted(const MapRenderContext& ctx) { return ctx.view().tiltInUse != kDrawTopDownTilt; }

// Bits 7 to 10 of the style, read only for full-form styles. Style 0x0383 has both low bits set,
// so it is full form, and 0x0383 >> 7 gives index 7.
std::uint32_t drawStyleIndex(std::uint16_t style) { return (style >> 7) & 0xFu; }
bool drawFullForm(std::uint16_t style) { return (style & 3u) == 3u; }

// The flags' high byte travels twice: inside flags and alone as the blend kind. The type is
// narrowed to signed 16 bits, so types from 0x8000 up come out negative.
MapDrawingStyle drawingStyleOf(const Batch3DBuffer& buffer) {
    MapDrawingStyle s;
    s.typeCode = static_cast<std::int16_t>(buffer.type());
    s.flags = buffer.flags();
    s.blendKind = static_cast<std::uint8_t>(buffer.flags() >> 8);
    s.packedTexture = buffer.style();
    s.category = buffer.kind();
    return s;
}

}  // namespace

// Fixes what stays the same for the whole pass: the eye, the x scale and the base matrix. The
// matrix is copied because setOrigin builds each buffer's matrix from it and resetOrigin loads it
// again unchanged.
BatchPass::BatchPass(GLMapRenderer& renderer, const MapRenderContext& ctx, std::int32_t kind,
                     bool modelHandler, bool seeThrough)
    : renderer_(renderer), ctx_(ctx) {
    const FramePerspective& p = ctx.perspective();
    globe_ = p.isGlobeProjection != 0;
    eye_ = p.eye;
    const bool in3D = ctx.is3D();
    const bool scaled = kind == 2 || kind == 7 || kind == 8 || kind == 4 || kind == 6;
    // A 16.16 factor, 0x10000 being one. Only the listed kinds are stretched along x, and only in
    // a 3D view.
    xScale_ = in3D && scaled ? p.xScale : 0x10000;
    // A see-through pass takes the model matrix whatever the view; other passes take it only in
    // 3D, for a model handler or kind 6.
    const std::int32_t* m =
        (in3D && (modelHandler || kind == 6)) || seeThrough ? p.modelView : p.modelViewPlain;
    std::copy(m, m + 16, modelView_);
}

void BatchPass::load(const std::int32_t* matrix) {
    renderer_.matrixMode(1);
    renderer_.loadMatrix(matrix);
}

// Loads the base matrix moved to the origin as seen from the eye, and sets the texture matrix to
// match the variant. Working relative to the eye keeps the numbers small. It returns with matrix
// mode 1 current.
void BatchPass::setOrigin(const os::Point3& given, Origin variant) {
    // The wrap into the clip rectangle applies to the flat map only; on the globe the origin is
    // used as given.
    const os::Point3 origin = globe_ ? given : ctx_.view().wrapPoint3ToRect(ctx_.clipRect(), given);
    const os::Point3 rel{origin.x - eye_.x, origin.y - eye_.y, origin.z - eye_.z};
    if (hasCached_ && rel.x == cached_.x && rel.y == cached_.y && rel.z == cached_.z) return;
    // The 16.16 product is rounded to the nearest unit: a scale of 0x18000 (1.5) and an offset of
    // 3 give 294912 + 32768 = 327680, which is 5 after the shift.
    const std::int32_t tx = static_cast<std::int32_t>((std::int64_t{xScale_} * rel.x + 0x8000) >> 16);
    std::int32_t m[16];
    std::copy(modelView_, modelView_ + 16, m);
    for (int i = 0; i < 3; ++i) {
        // One row of the column-major matrix times the offset, in 64 bits because a 16.16 entry
        // times a map offset can pass 32. An entry of 0x10000 with tx 5 moves the translation by
        // 5.
        const std::int64_t moved =
            std::int64_t{m[i]} * tx + std::int64_t{m[4 + i]} * rel.y + std::int64_t{m[8 + i]} * rel.z;
        // Added as unsigned so that an overflow wraps instead of being undefined.
        m[12 + i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(m[12 + i]) +
                                              static_cast<std::uint32_t>(moved >> 16));
    }
    // Clearing the third column takes the height out of every vertex, which lays the shape flat.
    // The origin's own height still counts, since it went into the translation above.
    if (variant == Origin::kFlattened) {
        for (int i = 8; i < 12; ++i) m[i] = 0;
    }
    load(m);
    // Planar texture coordinates are map positions relative to the buffer's
    // origin: moved back to the eye, the frame's distance ramp turns them
    // into how far along the view they lie.
    renderer_.matrixMode(2);
    if (variant == Origin::kTextured) {
        renderer_.loadMatrix(ctx_.perspective().rampMatrix);
        renderer_.translate(tx, rel.y, 0);
    } else {
        renderer_.loadMatrix(nullptr);
    }
    renderer_.matrixMode(1);
    cached_ = rel;
    hasCached_ = true;
}

// Goes back to the unmoved matrix and forgets the cached origin, so the next setOrigin loads its
// matrix even at the same place. The texture matrix is left as it is.
void BatchPass::resetOrigin() {
    load(modelView_);
    hasCached_ = false;
}

// Fills out with pointers into the buffer's own geometry, so they hold only while that geometry is
// neither changed nor freed. False means there is nothing to draw from client memory: no vertex
// data, no positions or a bad index.
bool batchArraysOf(const Batch3DBuffer& buffer, BatchArrays& out) {
    const os::GeometryBuffer* data = buffer.vertexData();
    if (data == nullptr || data->positions.isEmpty()) return false;
    const std::uint32_t format = buffer.vertexFormat();
    const std::uint32_t vertices = data->vertexCount();
    out = BatchArrays{};
    out.vertexFormat = BatchArrays::kPositions;
    out.positions = data->positions.begin();
    // GL reads one entry per vertex without knowing the array's length, so an array that is too
    // short is left out and the rest is still drawn. Four vertices need 12 normal bytes, 8 texture
    // words and 4 colours.
    if ((format & Batch3DBuffer::kFormatNormals) != 0 && data->byteTriples.size() >= vertices * 3) {
        out.vertexFormat |= BatchArrays::kNormals;
        out.normals = data->byteTriples.begin();
    }
    if ((format & Batch3DBuffer::kFormatTexCoords) != 0 && buffer.textured() &&
        data->wordPairs.size() >= vertices * 2) {
        out.vertexFormat |= BatchArrays::kTexCoords;
        out.texCoords = data->wordPairs.begin();
    }
    if ((format & Batch3DBuffer::kFormatColours) != 0 && data->words.size() >= vertices) {
        out.vertexFormat |= BatchArrays::kColours;
        out.colours = data->words.begin();
    }
    if ((format & Batch3DBuffer::kFormatIndices) != 0) {
        // GL would read the client arrays at every index: one past the
        // vertices (damaged data) and the buffer is not drawn.
        for (const std::uint16_t i : data->shortTriples) {
            if (i >= vertices) return false;
        }
        out.indices = data->shortTriples.begin();
        // Counts indices, not triangles. A buffer without indices sets vertexCount instead, and
        // the other count keeps its default.
        out.indexCount = static_cast<std::int32_t>(data->shortTriples.size());
    } else {
        out.vertexCount = static_cast<std::int32_t>(vertices);
    }
    return true;
}

namespace {

// Null until a source is installed, and installing null removes it. Only the pointer is kept, so
// the source has to outlive its time here.
Area1030ColourSource* gArea1030Colours = nullptr;

// The area style's fill colour of the type, else its line style's pen 1
// colour; white without either.
std::uint32_t drawAreaOrLineColour(Skin& skin, const MapViewport& view, std::uint16_t type) {
    if (const PolygonStyleBand* band = skin.polygonBandForView(view, type)) return band->fillColor;
    if (const LineStyleBand* line = skin.objectStyle(view, type, 0)) return line->color1;
    return kDrawDefaultColour;
}

}  // namespace

void Area1030ColourSource::install(Area1030ColourSource* source) { gArea1030Colours = source; }

Area1030ColourSource* Area1030ColourSource::installed() { return gArea1030Colours; }

// The buffer's kind decides first; kinds without a case of their own are then told apart by the
// class in the flags' high byte. White stands in when there is no skin.
std::uint32_t GLBatchDrawing::styleColour(const Batch3DBuffer& buffer, MapRenderContext& ctx) {
    Skin* skin = ctx.skin();
    if (skin == nullptr) return kDrawDefaultColour;
    const MapViewport& view = ctx.view();
    const std::uint16_t type = buffer.type();
    switch (buffer.kind()) {
    case Batch3DStyleKey::kPointStyle:
        // A point type is drawn in 3D only when its 3D model style names it.
        return skin->modelStyle(view, type).color;
    case Batch3DStyleKey::kAreaStyle:
        if (type == kDrawScreenColourType) {
            if (Area1030ColourSource* source = Area1030ColourSource::installed())
                return source->colourFor(view);
        }
        return drawAreaOrLineColour(*skin, view, type);
    case Batch3DStyleKey::kModel:
        return skin->colour(kDrawDefaultModelsColour);
    default:
        break;
    }
    // Flags 0x0312 give class 3, a wall, and 0x0A00 class 10, an edge line. Class 13 and up counts
    // as 0 and gets the plain area or line colour.
    std::uint32_t objectClass = buffer.flags() >> 8;
    if (objectClass >= 13) objectClass = 0;
    if (objectClass == kDrawWallClass) {
        const std::uint32_t wall = skin->polygonColor3(view, type);
        // A colour with zero alpha means the skin sets no wall colour for the type.
        return (wall >> 24) != 0 ? wall : drawAreaOrLineColour(*skin, view, type);
    }
    if (objectClass == kDrawEdgeClass) {
        const std::uint32_t edge = skin->colour(kDrawHouseEdgeColour);
        if (!buffer.transparent()) return edge;
        // Halves the alpha and keeps the colour: 0xFF808080 becomes 0x7F808080.
        return (edge & 0x00FFFFFFu) | (((edge >> 24) / 2) << 24);
    }
    return drawAreaOrLineColour(*skin, view, type);
}

// In outline mode the colour is a shade of the buffer's own fill; in the other mode it is the
// skin's outline colour for the type, or the skin's general one where that has zero alpha.
std::uint32_t GLBatchDrawing::outlineColour(const Batch3DBuffer& buffer, MapRenderContext& ctx,
                                            std::int32_t mode) {
    if (mode == kOutlineMode) {
        const std::uint32_t colour = styleColour(buffer, ctx);
        const std::uint16_t style = buffer.style();
        if (!drawFullForm(style)) return colour;
        const std::uint32_t layer = styleLayer(style);
        if (layer > 1) return colour;
        // Layer 0 gives level -4 and layer 1 gives -2; a transparent buffer is one step nearer to
        // its fill, at -3 or -1.
        const std::int32_t level = -4 + 2 * static_cast<std::int32_t>(layer) + (buffer.transparent() ? 1 : 0);
        return graphics::color::shade(colour, level);
    }
    Skin* skin = ctx.skin();
    if (skin == nullptr) return kDrawDefaultColour;
    const std::uint32_t outline = skin->polygonOutlineColor(ctx.view(), buffer.type());
    return (outline >> 24) != 0 ? outline : skin->colour(kDrawOutlineColour);
}

std::uint32_t GLBatchDrawing::modelColour(const Batch3DBuffer& buffer, MapRenderContext& ctx) {
    Skin* skin = ctx.skin();
    return skin != nullptr ? skin->modelStyle(ctx.view(), buffer.type()).color : kDrawDefaultColour;
}

// Returns the texture to bind, or -1 for none. Models without the colours flag are looked up by
// type in the texture cache; everything else asks the draw state with an object made from the
// type, the batch kind and a class.
std::int32_t GLBatchDrawing::textureOf(Batch3D& batch, const Batch3DBuffer& buffer) {
    if (buffer.kind() == Batch3DStyleKey::kModel && (buffer.flags() & Batch3DStyleKey::kColours) == 0) {
        // The cache belongs to the GL thread, which is this one: no lock.
        graphics::TextureCache* cache =
            batch.glState() != nullptr ? batch.glState()->textureRegistry() : nullptr;
        return cache != nullptr ? cache->use(buffer.type()) : -1;
    }
    MapDrawStateGL* state = batch.drawState();
    if (state == nullptr) return -1;
    Object3D object;
    object.code = buffer.type();
    // The batch kind sits in the high byte: kind 8 gives 0x0800.
    object.flags = static_cast<std::uint16_t>(batch.kind() << 8);
    object.objectClass = buffer.kind() == Batch3DStyleKey::kPointStyle  ? 0
                         : buffer.kind() == Batch3DStyleKey::kAreaStyle ? 2
                                                                        : 4;
    return state->textureFor(object);
}

// Draws one buffer with the matrix the caller has set. Colour is settled first (shadow, then
// texture and kind, then see-through alpha), then the buffer's own transform is opened, the style
// begun, the geometry drawn, and both closed in reverse order.
void GLBatchDrawing::drawBuffer(Batch3D& batch, Batch3DBuffer& buffer, GLPassState& handler,
                                MapRenderContext& ctx, std::int32_t outlineMode, bool seeThrough,
                                bool shadow) {
    if (buffer.count() == 0 || !buffer.hasGLBuffer()) return;
    MapDrawStateGL* state = batch.drawState();
    std::uint32_t colour = kDrawDefaultColour;
    std::int32_t texture = -1;
    // Has to come before the arrays are gathered: once the textured flag is cleared, batchArraysOf
    // leaves the texture coordinates out.
    if (buffer.textured()) {
        texture = textureOf(batch, buffer);
        // For good: the buffer is drawn untextured from now on.
        if (texture == -1) buffer.clearTextured();
    }
    // Only a bound texture can give the alpha of a shaded buffer.
    const bool shaded = texture != -1 && handler.shades() && state != nullptr && state->shadesBuffer(buffer);
    const std::uint16_t style = buffer.style();
    const std::uint16_t flags = buffer.flags();
    if (shadow) {
        // Every shadow, textured or not, is the same half black.
        colour = kDrawShadowColour;
    } else if (buffer.kind() != Batch3DStyleKey::kModel) {
        if (texture != -1) {
            const std::uint32_t type = buffer.type();
            // Outside the model handlers, a textured buffer takes its style colour only if its
            // type is in this list or it is shaded; the others stay white.
            const bool premultiplied = type == 1025 || type == 1026 || (type >= 1032 && type <= 1035);
            if (handler.isModel()) {
                if (drawFullForm(style) && (style & kDrawStyleFlag14) != 0) {
                    colour = modelColour(buffer, ctx);
                } else if (buffer.outlined()) {
                    colour = outlineColour(buffer, ctx, outlineMode);
                }
            } else if (premultiplied || shaded) {
                colour = styleColour(buffer, ctx);
            }
        } else if ((flags >= 0x0A00 && flags <= 0x0AFF) || (flags & Batch3DStyleKey::kColours) == 0) {
            // An untextured buffer with the colours flag stays white, except the edge lines (high
            // byte 0x0A), which take the skin's colour all the same.
            colour = styleColour(buffer, ctx);
        }
    } else if (texture == -1) {
        // A model without its texture is drawn in the skin's model colour;
        // with it, the texture gives the colours.
        colour = styleColour(buffer, ctx);
    }
    // Replaces the alpha chosen so far and keeps the colour. For full-form index 7 two settings
    // multiply: 128 and 128 give 128 * 128 / 256 = 64. The second may reach 511, so 255 * 511 /
    // 256 = 508 is possible and is cut to 255 below.
    if (seeThrough) {
        const Skin* skin = ctx.skin();
        std::uint32_t alpha =
            skin != nullptr ? static_cast<std::uint32_t>(skin->generalInt(kDrawInvisibleRouteOpacity)) & 0xFF
                            : 0xFF;
        if (drawFullForm(style) && drawStyleIndex(style) == 7 && skin != nullptr)
            alpha =
                alpha * (static_cast<std::uint32_t>(skin->generalInt(kDrawPassedRouteOpacity)) & 0x1FF) / 256;
        colour = (colour & 0x00FFFFFFu) | ((alpha > 255 ? 255 : alpha) << 24);
    }
    const std::uint16_t transform = buffer.transform();
    if (transform != 0 && state != nullptr) state->beginTransform(transform);
    const MapDrawingStyle drawing = drawingStyleOf(buffer);
    handler.beginStyle(ctx, drawing, shaded, colour, texture);
    BatchArrays arrays;
    std::int32_t primitives = 0;
    // A buffer that has vertex data but fails the check draws nothing; only one with no vertex
    // data at all goes to its mesh. The style is begun and ended either way, so the handler's
    // state stays balanced.
    if (batchArraysOf(buffer, arrays)) {
        primitives = handler.draw(arrays);
    } else if (buffer.vertexData() == nullptr) {
        // Uploaded into GL buffer objects, which draw themselves.
        if (graphics::Mesh* mesh = buffer.mesh()) primitives = mesh->draw();
    }
    RenderCounters::add(RenderCounters::k3DRenderingTrianglesCount, static_cast<std::uint32_t>(primitives));
    RenderCounters::add(RenderCounters::kGLDrawCalls);
    handler.endStyle(ctx, drawing);
    if (transform != 0 && state != nullptr) state->endTransform(transform);
}

// Draws an item's buffers in their stored order, narrowed by select to models, to everything else
// or to neither. A buffer with its own transform does not set the origin; drawBuffer opens the
// transform for it.
void GLBatchDrawing::drawKindPass(const Batch3DDrawItem& item, BatchPass& pass, GLPassState& handler,
                                  MapRenderContext& ctx, std::int32_t select) {
    Batch3D& batch = *item.batch;
    for (std::uint32_t i = 0; i < batch.bufferCount(); ++i) {
        Batch3DBuffer* buffer = batch.buffer(i);
        if (buffer == nullptr || buffer->count() == 0) continue;
        const bool model = buffer->kind() == Batch3DStyleKey::kModel;
        if ((select == kModelsOnly && !model) || (select == kOthersOnly && model)) continue;
        if (buffer->transform() == 0) {
            const bool textured = select != kUntexturedAll && buffer->textured();
            pass.setOrigin(*item.origin,
                           textured ? BatchPass::Origin::kTextured : BatchPass::Origin::kUntextured);
        }
        drawBuffer(batch, *buffer, handler, ctx, kRunMode, false, false);
        // An uncached item gives up its GL buffer straight after the draw. drawBuffer skips a
        // buffer without one, so nothing may rely on drawing it again afterwards.
        if (item.cached == 0) buffer->releaseGLBuffer();
    }
}

// In a tilted view all the copies, through the handler of kind 11, come before the first model.
// The copies stand 512 / 16 = 32 units above the origin and the models 512 / 4 = 128.
void GLBatchDrawing::drawModels(const Batch3DDrawItem* items, std::uint32_t count, BatchPass& pass,
                                GLPassState& handler, MapRenderContext& ctx) {
    if (drawIsTilted(ctx)) {
        if (GLPassState* copies = renderer_.batchKind(11)) {
            for (std::uint32_t e = 0; e < count; ++e) {
                Batch3D& batch = *items[e].batch;
                const os::Point3 raised{items[e].origin->x, items[e].origin->y,
                                        items[e].origin->z + kDrawHeightStep / 16};
                for (std::uint32_t i = 0; i < batch.bufferCount(); ++i) {
                    Batch3DBuffer* buffer = batch.buffer(i);
                    if (buffer == nullptr || buffer->count() == 0) continue;
                    pass.setOrigin(raised, BatchPass::Origin::kUntextured);
                    drawBuffer(batch, *buffer, *copies, ctx, kRunMode, false, false);
                }
            }
        }
    }
    // Buffers with their own transform are left out of this loop.
    for (std::uint32_t e = 0; e < count; ++e) {
        Batch3D& batch = *items[e].batch;
        const os::Point3 raised{items[e].origin->x, items[e].origin->y,
                                items[e].origin->z + kDrawHeightStep / 4};
        for (std::uint32_t i = 0; i < batch.bufferCount(); ++i) {
            Batch3DBuffer* buffer = batch.buffer(i);
            if (buffer == nullptr || buffer->count() == 0 || buffer->transform() != 0) continue;
            pass.setOrigin(raised, BatchPass::Origin::kUntextured);
            drawBuffer(batch, *buffer, handler, ctx, kRunMode, false, false);
        }
    }
}

void GLBatchDrawing::setListedOrigin(const Listed& l, BatchPass& pass) {
    if (l.buffer->transform() != 0) return;
    pass.setOrigin(*l.origin,
                   l.buffer->textured() ? BatchPass::Origin::kTextured : BatchPass::Origin::kUntextured);
}

// Draws the neighbours in list_ that have exactly the style of the first, and returns the index
// after the last one. Needs start < end; it then draws at least one, which is what moves the
// caller's loop on.
std::uint32_t GLBatchDrawing::drawRun(std::uint32_t start, std::uint32_t end, BatchPass& pass,
                                      GLPassState& handler, MapRenderContext& ctx) {
    const std::uint16_t style = list_[start].buffer->style();
    std::uint32_t k = start;
    for (; k < end && list_[k].buffer->style() == style; ++k) {
        setListedOrigin(list_[k], pass);
        drawBuffer(*list_[k].batch, *list_[k].buffer, handler, ctx, kRunMode, false, false);
    }
    return k;
}

// Goes over a run a second time for its outlines, so they follow all the fills of that run.
// Full-form styles with flag 0x4000 get none.
void GLBatchDrawing::drawOutlines(std::uint32_t start, std::uint32_t end, BatchPass& pass,
                                  GLPassState& handler, MapRenderContext& ctx) {
    handler.beforeTranslucent();
    for (std::uint32_t k = start; k < end; ++k) {
        Batch3DBuffer& buffer = *list_[k].buffer;
        if (!buffer.outlined()) continue;
        if (drawFullForm(buffer.style()) && (buffer.style() & kDrawStyleFlag14) != 0) continue;
        setListedOrigin(list_[k], pass);
        drawBuffer(*list_[k].batch, buffer, handler, ctx, kOutlineMode, false, false);
    }
    handler.afterTranslucent();
}

// Walks one layer's transparent buffers from the last to the first with the winding reversed.
// drawRun does not leave these buffers out, so each is drawn again afterwards with normal winding.
void GLBatchDrawing::drawTransparent(std::uint32_t start, std::uint32_t end, BatchPass& pass,
                                     GLPassState& handler, MapRenderContext& ctx) {
    renderer_.setReversedWinding();
    // Tests before it decrements, so the unsigned index stops properly at a start of 0: an end of
    // 3 visits 2, 1 and 0.
    for (std::uint32_t k = end; k-- > start;) {
        Batch3DBuffer& buffer = *list_[k].buffer;
        if (!buffer.transparent()) continue;
        // Only the low 12 bits count: type 0x1105 gives 0x105 = 261, which is in the range and
        // takes the outline colour if the buffer is outlined.
        const std::uint32_t low = buffer.type() & 0xFFFu;
        const bool outline = low >= 256 && low <= 271 && buffer.outlined();
        setListedOrigin(list_[k], pass);
        drawBuffer(*list_[k].batch, buffer, handler, ctx, outline ? kOutlineMode : kRunMode, false, false);
    }
    renderer_.setNormalWinding();
}

// Draws the listed buffers once more, flattened and half black, through the handler of kind 12;
// without that handler there are no shadows. Needs list_ filled.
void GLBatchDrawing::drawShadows(BatchPass& pass, MapRenderContext& ctx) {
    GLPassState* shadows = renderer_.batchKind(12);
    if (shadows == nullptr) return;
    const os::Point3 ground{pass.eye().x, pass.eye().y, 0};
    for (const Listed& l : list_) {
        const std::uint16_t style = l.buffer->style();
        // Only full-form styles below index 6 cast a shadow: 0x0283 has index 5 and does, 0x0303
        // has index 6 and does not.
        if (!drawFullForm(style) || drawStyleIndex(style) >= 6 || (style & kDrawStyleFlag14) != 0) continue;
        // A cached item is placed at its own origin, an uncached one at the point under the eye at
        // height 0.
        pass.setOrigin(l.cached != 0 ? *l.origin : ground, BatchPass::Origin::kFlattened);
        drawBuffer(*l.batch, *l.buffer, *shadows, ctx, kRunMode, false, true);
    }
    // The matrix still loaded is a flattened one, and the origin cache compares positions only:
    // without the reset, a buffer drawn next at the same origin would come out flat.
    pass.resetOrigin();
}

// Gathers the buffers of all items into one list and sorts it, so that drawing follows style and
// layer across batches. Then come the shadows, and after them each layer: transparent buffers
// first, then run by run the fills and their outlines.
void GLBatchDrawing::drawAreas(const Batch3DDrawItem* items, std::uint32_t count, BatchPass& pass,
                               GLPassState& handler, MapRenderContext& ctx) {
    list_.resize(0);
    for (std::uint32_t e = 0; e < count; ++e) {
        Batch3D& batch = *items[e].batch;
        for (std::uint32_t i = 0; i < batch.bufferCount(); ++i) {
            Batch3DBuffer* buffer = batch.buffer(i);
            if (buffer == nullptr || buffer->count() == 0) continue;
            // A list that cannot grow drops the buffer (it is not drawn).
            if (!list_.pushBack(Listed{&batch, buffer, items[e].origin, items[e].cached})) continue;
            // The place before sorting goes into the sort key, because std::sort does not keep
            // equal entries in order and they could otherwise change places between frames.
            buffer->index = static_cast<std::uint16_t>(list_.size() - 1);
            if (buffer->transparent()) pass.transparentSeen = true;
        }
    }
    std::sort(list_.begin(), list_.end(), [](const Listed& a, const Listed& b) {
        return batchOrderLess(BatchOrderKey{a.buffer->style(), a.buffer->type(), a.buffer->transparent(),
                                            *a.origin, a.buffer->index},
                              BatchOrderKey{b.buffer->style(), b.buffer->type(), b.buffer->transparent(),
                                            *b.origin, b.buffer->index});
    });
    const MapViewport& view = ctx.view();
    const std::uint32_t fineLevel = ProjectionMode::isMercator() ? 5 : 6;
    // Shadows come before any layer, and only for kind 8 in a tilted view at the fine levels: up
    // to 5 in Mercator, up to 6 otherwise.
    if (handler.kind() == 8 && drawIsTilted(ctx) && view.level <= fineLevel) drawShadows(pass, ctx);
    const std::uint32_t n = list_.size();
    // Takes neighbours of one layer as a group, i up to j. The first entry always matches its own
    // layer, so j passes i and the loop ends.
    for (std::uint32_t i = 0; i < n;) {
        const std::uint32_t layer = styleLayer(list_[i].buffer->style());
        std::uint32_t j = i;
        while (j < n && styleLayer(list_[j].buffer->style()) == layer) ++j;
        if (pass.transparentSeen) drawTransparent(i, j, pass, handler, ctx);
        for (std::uint32_t k = i; k < j;) {
            const std::uint32_t e = drawRun(k, j, pass, handler, ctx);
            drawOutlines(k, e, pass, handler, ctx);
            k = e;
        }
        i = j;
    }
    // The entries point at the caller's items and batches, so none may stay behind after the call.
    list_.resize(0);
}

// The first item's kind picks the handler and the loop for the whole set, so the items must share
// one kind. The early returns come before beginPass and pushMatrix, which keeps both balanced.
void GLBatchDrawing::drawSets(const Batch3DDrawItem* items, std::uint32_t count, MapRenderContext& ctx) {
    if (count == 0 || items[0].batch == nullptr || items[0].batch->glState() == nullptr) return;
    const std::int32_t kind = static_cast<std::int32_t>(items[0].batch->kind());
    GLPassState* handler = renderer_.batchKind(kind);
    if (handler == nullptr) return;
    handler->beginPass(ctx, false);
    renderer_.matrixMode(1);
    renderer_.pushMatrix();
    BatchPass pass(renderer_, ctx, kind, handler->isModel(), false);
    // The push and pop cover matrix mode 1 only. setOrigin may have left a distance ramp in the
    // texture matrix, which this clears, ending in mode 1 again.
    const auto textureIdentity = [this] {
        renderer_.matrixMode(2);
        renderer_.loadMatrix(nullptr);
        renderer_.matrixMode(1);
    };
    switch (kind) {
    case 3:
        // Models of all items come first, then the rest. Each buffer falls into just one of the
        // two walks, so releasing an uncached one in the first takes nothing from the second.
        for (std::uint32_t e = 0; e < count; ++e) drawKindPass(items[e], pass, *handler, ctx, kModelsOnly);
        for (std::uint32_t e = 0; e < count; ++e) drawKindPass(items[e], pass, *handler, ctx, kOthersOnly);
        textureIdentity();
        break;
    case 9:
    case 10:
        for (std::uint32_t e = 0; e < count; ++e) drawKindPass(items[e], pass, *handler, ctx, kAll);
        textureIdentity();
        break;
    case 4:
        drawModels(items, count, pass, *handler, ctx);
        break;
    case 2:
    case 7:
    case 8:
        drawAreas(items, count, pass, *handler, ctx);
        break;
    default:
        // These kinds never load the ramp, so the texture matrix needs no clearing afterwards.
        for (std::uint32_t e = 0; e < count; ++e) drawKindPass(items[e], pass, *handler, ctx, kUntexturedAll);
        break;
    }
    renderer_.matrixMode(1);
    renderer_.popMatrix();
    handler->endPass(ctx, false);
}

// Draws the see-through copies with depth writes off, so they hide nothing drawn later, and with a
// depth offset. The handler is looked up per item, so the batches may differ in kind, and each
// opens and closes its own pass.
void GLBatchDrawing::drawSeeThrough(const Batch3DDrawItem* items, std::uint32_t count,
                                    MapRenderContext& ctx) {
    if (count == 0 || items[0].batch == nullptr || items[0].batch->glState() == nullptr) return;
    const graphics::GLFunctionTable& gl = items[0].batch->glState()->functions();
    gl.glDepthMask(0);
    renderer_.beginDepthOffset(ctx, kDrawSeeThroughBias);
    for (std::uint32_t e = 0; e < count; ++e) {
        Batch3D& batch = *items[e].batch;
        GLPassState* handler = renderer_.batchKind(static_cast<std::int32_t>(batch.kind()));
        if (handler == nullptr) continue;
        handler->beginPass(ctx, true);
        renderer_.matrixMode(1);
        renderer_.pushMatrix();
        BatchPass pass(renderer_, ctx, static_cast<std::int32_t>(batch.kind()), handler->isModel(), true);
        os::Point3 origin = *items[e].origin;
        // The same lift of 128 units that drawModels gives the models themselves.
        if (batch.kind() == 4) origin.z += kDrawHeightStep / 4;
        pass.setOrigin(origin, BatchPass::Origin::kUntextured);
        for (std::uint32_t i = 0; i < batch.bufferCount(); ++i) {
            Batch3DBuffer* buffer = batch.buffer(i);
            if (buffer == nullptr || buffer->count() == 0) continue;
            const std::uint16_t style = buffer->style();
            // Batches of kind 4 are drawn whole, others only where the style is route-like.
            // Full-form index 8, such as style 0x0403, is left out of both.
            if (batch.kind() != 4 && !isRouteLikeStyle(style)) continue;
            if (drawFullForm(style) && drawStyleIndex(style) == 8) continue;
            drawBuffer(batch, *buffer, *handler, ctx, kRunMode, true, false);
        }
        renderer_.matrixMode(1);
        renderer_.popMatrix();
        handler->endPass(ctx, true);
    }
    renderer_.endDepthOffset();
    // Turned on again whatever it was before. The mask also governs clearing, so if it stayed off
    // the next depth clear would do nothing.
    gl.glDepthMask(1);
}

}  // namespace render
