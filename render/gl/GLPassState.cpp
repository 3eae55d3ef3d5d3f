/*
 * Switches the fixed-function OpenGL ES state that one batch kind needs and issues its draw calls.
 * The calls nest: beginPass, then for each style beginStyle, the draws and endStyle, then endPass.
 * The begin calls note in members such as modelPushed_, blendOn_, fogOn_ and textured_ what they
 * switched on, and the end calls read these notes. GL is not asked for its earlier state: the end
 * calls write fixed values, so the caller has to hand the same depthTested and the same style to
 * both halves of a pair. PassStateTable creates one state per kind in index order and owns them.
 */
#include "render/gl/GLPassState.h"

#include "graphics/display/gl/GLState.h"
#include "map/formats/PackedStyle16.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/GLMapRenderer.h"
#include "render/draw/Skin.h"

namespace render {

namespace {

namespace gl = graphics::gl;
using graphics::GLenum;
using graphics::GLint;

// The OpenGL ES 1.1 enumerants of the pass states beyond the shared ones.
constexpr GLenum kPassFalse = 0;
constexpr GLenum kPassTrue = 1;
constexpr GLenum kPassOne = 1;
constexpr GLenum kPassGreater = 0x0204;
constexpr GLenum kPassNotEqual = 0x0205;
constexpr GLenum kPassSrcColor = 0x0300;
constexpr GLenum kPassFog = 0x0B60;
constexpr GLenum kPassStencilTest = 0x0B90;
constexpr GLenum kPassAlphaTest = 0x0BC0;
constexpr GLenum kPassSmooth = 0x1D01;
constexpr GLenum kPassKeep = 0x1E00;
constexpr GLenum kPassWrapS = 0x2802;
constexpr GLenum kPassWrapT = 0x2803;
constexpr GLenum kPassRepeat = 0x2901;
constexpr GLenum kPassClampToEdge = 0x812F;
constexpr GLenum kPassCombine = 0x8570;
constexpr GLenum kPassCombineRgb = 0x8571;
constexpr GLenum kPassCombineAlpha = 0x8572;
constexpr GLenum kPassPrimaryColor = 0x8577;
constexpr GLenum kPassSrc0Rgb = 0x8580;
constexpr GLenum kPassSrc0Alpha = 0x8588;
constexpr GLenum kPassSrc1Alpha = 0x8589;
constexpr GLenum kPassOperand0Rgb = 0x8590;
constexpr GLenum kPassOperand0Alpha = 0x8598;
constexpr GLenum kPassOperand1Alpha = 0x8599;
// The far end of the depth range in 16.16, short of 1.0 as the fallback of
// the stencil wants it.
constexpr graphics::GLclampx kPassDepthFar = 65535;

// Kind 5 also blends during its pass but is not listed, so its textures follow the style's own
// wrap and blend rules in beginStyle.
bool passBlendedKind(std::int32_t kind) { return kind == 2 || kind == 4 || kind == 7 || kind == 8; }
// These kinds also get the alpha test for a bound texture that is not drawn as alpha only. None of
// them is a blended kind.
bool passFoggedKind(std::int32_t kind) { return kind == 3 || kind == 9 || kind == 10; }
// The blended kinds less kind 4, which has depth writes off for its whole pass and so needs no
// switch around single faces.
bool passTranslucentKind(std::int32_t kind) { return kind == 2 || kind == 7 || kind == 8; }

// A colour byte as a 16.16 value: byte / 256.
graphics::GLfixed passColourByte(std::uint32_t byte) {
    // The mask lets callers pass a shifted colour without cutting it down first. 0x40 gives 64 <<
    // 8 = 16384, a quarter; 0xFF gives 65280, slightly under the 65536 that is 1.0.
    return static_cast<graphics::GLfixed>((byte & 0xFF) << 8);
}

}  // namespace

namespace passstyle {

bool clamplessS(std::uint16_t packed) {
    const map::PackedStyle16 style(packed);
    if (style.kind() != 3) return false;
    // Bits 7 to 10 hold the sub-value. For 3 | (9 << 7) = 1155 it is 9, so S stays unclamped; 3 |
    // (4 << 7) = 515 gives 4 and is clamped unless bit 14 is set.
    const std::uint32_t sub = (packed >> 7) & 0xF;
    return sub == 1 || sub == 2 || sub == 7 || sub == 9 || (packed & 0x4000) != 0;
}

// Type 1029 lies in the gap that premultiplied() leaves between 1026 and 1032, so a style never
// matches both tests.
bool roadSheet(const MapDrawingStyle& style) { return style.category == 2 && style.typeCode == 1029; }

bool premultiplied(const MapDrawingStyle& style) {
    if (style.category != 2) return false;
    const std::int32_t t = style.typeCode;
    return t == 1025 || t == 1026 || (t >= 1032 && t <= 1035);
}

}  // namespace passstyle

// blended_ and fogged_ follow from the kind and stay fixed, while the other flags are rewritten as
// passes and styles begin.
GLPassState::GLPassState(std::int32_t kind, graphics::GLState& glState, GLMapRenderer& renderer)
    : kind_(kind),
      blended_(passBlendedKind(kind)),
      fogged_(passFoggedKind(kind)),
      glState_(glState),
      gl_(glState.functions()),
      renderer_(renderer) {}

// Read from the flags at each call instead of being kept, so beginStyle and endStyle of kind 12
// take matching branches as long as the flags do not change between them.
bool GLPassState::hasStencil() const { return (glState_.flags() & graphics::GLState::kHasStencil) != 0; }

void GLPassState::texParameter(GLenum name, GLint value) const {
    gl_.glTexParameterx(gl::kTexture2D, name, value);
}

void GLPassState::texEnv(GLenum name, GLint value) const { gl_.glTexEnvx(gl::kTextureEnv, name, value); }

void GLPassState::pushModelMatrix(const MapRenderContext& ctx) {
    const std::int32_t* model = ctx.modelMatrix();
    // Without a matrix modelPushed_ stays false, which makes the later popModelMatrix do nothing
    // and keeps the matrix stack balanced.
    if (model == nullptr) return;
    renderer_.matrixMode(1);
    renderer_.pushAndLoadMatrix(model);
    modelPushed_ = true;
}

void GLPassState::popModelMatrix() {
    // A matrix given to the context while the pass ran must not pop the
    // model-view of whoever drew before.
    if (!modelPushed_) return;
    // The mode is selected again because other code may have switched the matrix stack since the
    // push, and the pop acts on the current one.
    renderer_.matrixMode(1);
    renderer_.popMatrix();
    modelPushed_ = false;
}

// The model matrix goes in last, after the other state of the pass. Kinds without a case here need
// nothing beyond what beginStyle sets.
void GLPassState::beginPass(const MapRenderContext& ctx, bool depthTested) {
    switch (kind_) {
    case 0:
        gl_.glDepthMask(kPassFalse);
        gl_.glDepthFunc(gl::kAlways);
        break;
    case 2:
    case 7:
    case 8:
        gl_.glEnable(gl::kBlend);
        // Greater passes where the stored depth is nearer than the fragment, so the pass shows
        // just the parts hidden behind something. Always draws regardless of depth.
        gl_.glDepthFunc(depthTested ? kPassGreater : gl::kAlways);
        pushModelMatrix(ctx);
        break;
    case 4:
        gl_.glDisable(gl::kCullFace);
        gl_.glEnable(gl::kBlend);
        gl_.glDepthMask(kPassFalse);
        // Without depthTested the depth function stays as it was found, and endPass likewise
        // leaves it alone. A different depthTested in endPass would leave greater in force for
        // later kinds.
        if (depthTested) gl_.glDepthFunc(kPassGreater);
        pushModelMatrix(ctx);
        break;
    case 5:
        gl_.glEnable(gl::kBlend);
        gl_.glDepthFunc(kPassGreater);
        break;
    case 6:
        pushModelMatrix(ctx);
        break;
    case 10: {
        // The skin's outline width, at least a pixel.
        const Skin* skin = ctx.skin();
        std::int32_t width = skin != nullptr ? skin->generalInt(Skin::kOutlineWidth) : 1;
        if (width < 1) width = 1;
        // The upper bound keeps the shift in range: 0x7FFF << 16 still fits a signed 32-bit value,
        // 0x8000 << 16 does not. A width of 3 becomes 196608.
        if (width > 0x7FFF) width = 0x7FFF;
        gl_.glLineWidthx(width << 16);
        renderer_.beginDepthOffset(ctx, kLineDepthBias);
        break;
    }
    default:
        break;
    }
}

// Mirrors beginPass case by case. Less with depth writes on is the state later passes count on.
void GLPassState::endPass(const MapRenderContext&, bool depthTested) {
    switch (kind_) {
    case 0:
        gl_.glDepthMask(kPassTrue);
        gl_.glDepthFunc(gl::kLess);
        break;
    case 2:
    case 7:
    case 8:
        gl_.glDisable(gl::kBlend);
        gl_.glDepthFunc(gl::kLess);
        popModelMatrix();
        break;
    case 5:
        gl_.glDisable(gl::kBlend);
        gl_.glDepthFunc(gl::kLess);
        break;
    case 4:
        gl_.glEnable(gl::kCullFace);
        gl_.glDisable(gl::kBlend);
        gl_.glDepthMask(kPassTrue);
        if (depthTested) gl_.glDepthFunc(gl::kLess);
        popModelMatrix();
        break;
    case 6:
        popModelMatrix();
        break;
    case 10:
        gl_.glLineWidthx(kRestingLineWidth);
        renderer_.endDepthOffset();
        break;
    default:
        break;
    }
}

// Takes the colour from the primary colour alone. Modulated, alpha is the primary alpha times the
// texture's; otherwise replace reads just source 0, so the texture's alpha has no effect and the
// source 1 setting is idle.
void GLPassState::setTextureCombiner(bool modulated) const {
    gl_.glEnable(gl::kTexture2D);
    texParameter(kPassWrapS, kPassClampToEdge);
    texParameter(kPassWrapT, kPassClampToEdge);
    texEnv(gl::kTextureEnvMode, kPassCombine);
    texEnv(kPassCombineRgb, gl::kReplace);
    texEnv(kPassCombineAlpha, modulated ? gl::kModulate : gl::kReplace);
    texEnv(kPassSrc0Rgb, kPassPrimaryColor);
    texEnv(kPassSrc0Alpha, kPassPrimaryColor);
    texEnv(kPassSrc1Alpha, gl::kTexture);
}

void GLPassState::beginStyle(const MapRenderContext& ctx, const MapDrawingStyle& style, bool textured,
                             std::uint32_t colour, std::int32_t textureId) {
    // The colour's lowest byte is red: 0x80FF4020 gives red 8192, green 16384, blue 65280 and
    // alpha 32768.
    gl_.glColor4x(passColourByte(colour), passColourByte(colour >> 8), passColourByte(colour >> 16),
                  passColourByte(colour >> 24));
    if ((style.flags & MapDrawingStyle::kKeepCulling) == 0) gl_.glDisable(gl::kCullFace);
    if ((style.flags & MapDrawingStyle::kLit) != 0) gl_.glEnable(gl::kLighting);

    const std::uint8_t blendKind = style.blendKind >= 13 ? 0 : style.blendKind;
    blendOn_ = false;
    // Kept for endStyle, which is not given the texture id and needs to know whether there is
    // texture state to undo.
    textureBound_ = textureId != -1;
    textured_ = textured;
    if (textureBound_) {
        texParameter(gl::kTextureMinFilter, gl::kNearest);
        texParameter(gl::kTextureMagFilter, gl::kNearest);
        gl_.glEnable(gl::kTexture2D);
        gl_.glBindTexture(gl::kTexture2D, static_cast<graphics::GLuint>(textureId));
        // This branch comes first, so for these kinds a bound texture leaves blendOn_ false
        // whatever the style's blend kind. Kinds 2, 4, 7 and 8 already blend through beginPass.
        if (blended_ || kind_ == 11 || kind_ == 12) {
            // Clamping S would stretch the edge texel over a texture that is meant to repeat along
            // that side. T is clamped in either case.
            if (!passstyle::clamplessS(style.packedTexture)) texParameter(kPassWrapS, kPassClampToEdge);
            texParameter(kPassWrapT, kPassClampToEdge);
        } else if (passstyle::roadSheet(style)) {
            texParameter(kPassWrapT, kPassClampToEdge);
            blendOn_ = true;
        } else if (passstyle::premultiplied(style)) {
            // The texture's colour is already multiplied by its alpha. The usual source-alpha
            // factor would multiply it a second time and darken the edges.
            gl_.glBlendFunc(kPassOne, gl::kOneMinusSrcAlpha);
            blendOn_ = true;
        } else if (textured && blendKind == MapDrawingStyle::kBlendKind) {
            blendOn_ = true;
        }
    } else {
        blendOn_ = blendKind == MapDrawingStyle::kBlendKind;
    }
    // Drops fragments with an alpha of 0.425 or less, so the nearly clear parts of a texture write
    // neither colour nor depth.
    if (textureBound_ && fogged_ && !textured_) {
        gl_.glEnable(kPassAlphaTest);
        gl_.glAlphaFuncx(kPassGreater, kAlphaReference);
    }
    if (blendOn_) gl_.glEnable(gl::kBlend);
    // The answer is stored so that endStyle undoes just what was done here, even if the renderer's
    // fog flag changes in between.
    fogOn_ = renderer_.fogEnabled() && fogged_;
    if (fogOn_) {
        gl_.glEnable(kPassFog);
        gl_.glShadeModel(gl::kFlat);
    }
    if (textured_) {
        const MapViewport& view = ctx.view();
        // Equal tilts mean a view from straight above, where the texture's alpha is left out; a
        // tilted view multiplies it in.
        setTextureCombiner(view.tiltInUse != view.topDownTilt());
        // The textured combiner replaces the one below, so kinds 11 and 12 skip their own set-up,
        // including the stencil or depth trick, when textured is set.
        return;
    }
    if (kind_ != 11 && kind_ != 12) return;
    texEnv(gl::kTextureEnvMode, kPassCombine);
    texEnv(kPassCombineRgb, gl::kReplace);
    texEnv(kPassSrc0Rgb, kPassPrimaryColor);
    texEnv(kPassOperand0Rgb, kPassSrcColor);
    texEnv(kPassCombineAlpha, gl::kModulate);
    texEnv(kPassSrc0Alpha, gl::kTexture);
    texEnv(kPassOperand0Alpha, gl::kSrcAlpha);
    texEnv(kPassSrc1Alpha, kPassPrimaryColor);
    texEnv(kPassOperand1Alpha, gl::kSrcAlpha);
    if (kind_ != 12) return;
    if (hasStencil()) {
        gl_.glEnable(kPassStencilTest);
        gl_.glDisable(gl::kDepthTest);
        // The first fragment at a pixel finds a value other than 1, passes and writes 1; a second
        // one finds 1 and fails. Overlapping shadows therefore darken a pixel once.
        gl_.glStencilFunc(kPassNotEqual, 1, 0xFF);
        gl_.glStencilOp(kPassKeep, kPassKeep, gl::kReplace);
    } else {
        // Without a stencil the shadow is kept to one layer by drawing it at
        // the far end of the depth range where nothing else was drawn.
        gl_.glDepthFunc(kPassNotEqual);
        // Both ends equal give every fragment the same depth. The first one differs from the
        // stored depth and replaces it; the next compares equal and is rejected.
        gl_.glDepthRangex(kPassDepthFar, kPassDepthFar);
    }
    // GL applies the alpha test before the stencil and depth tests, so a nearly clear fragment
    // does not use up the pixel's single layer.
    gl_.glEnable(kPassAlphaTest);
    gl_.glAlphaFuncx(kPassGreater, kAlphaReference);
}

void GLPassState::endStyle(const MapRenderContext&, const MapDrawingStyle& style) {
    if (textured_) {
        // The wrap mode belongs to the bound texture object, so it has to be put back while this
        // style's texture is still bound.
        texParameter(kPassWrapS, kPassRepeat);
        texParameter(kPassWrapT, kPassRepeat);
        texEnv(gl::kTextureEnvMode, gl::kModulate);
        texEnv(kPassCombineRgb, gl::kModulate);
        texEnv(kPassCombineAlpha, gl::kReplace);
        texEnv(kPassSrc0Rgb, kPassPrimaryColor);
    } else if (kind_ == 11 || kind_ == 12) {
        texEnv(gl::kTextureEnvMode, gl::kModulate);
        if (kind_ == 11) return;
        if (hasStencil()) {
            gl_.glDisable(kPassStencilTest);
            gl_.glEnable(gl::kDepthTest);
        } else {
            gl_.glDepthFunc(gl::kAlways);
            gl_.glDepthRangex(0, kPassDepthFar);
        }
        gl_.glDisable(kPassAlphaTest);
        return;
    }
    if (fogOn_) {
        gl_.glDisable(kPassFog);
        gl_.glShadeModel(kPassSmooth);
    }
    if (textureBound_) {
        if (blended_) {
            if (!passstyle::clamplessS(style.packedTexture)) texParameter(kPassWrapS, kPassRepeat);
            texParameter(kPassWrapT, kPassRepeat);
        } else if (passstyle::roadSheet(style)) {
            texParameter(kPassWrapT, kPassRepeat);
        } else if (passstyle::premultiplied(style)) {
            gl_.glBlendFunc(gl::kSrcAlpha, gl::kOneMinusSrcAlpha);
        }
        gl_.glDisable(gl::kTexture2D);
    }
    if (textureBound_ && fogged_ && !textured_) gl_.glDisable(kPassAlphaTest);
    if (blendOn_) gl_.glDisable(gl::kBlend);
    if ((style.flags & MapDrawingStyle::kKeepCulling) == 0) gl_.glEnable(gl::kCullFace);
    if ((style.flags & MapDrawingStyle::kLit) != 0) gl_.glDisable(gl::kLighting);
}

void GLPassState::beforeTranslucent() {
    // Depth writes off let several see-through faces overlap without the first one hiding those
    // behind it.
    if (passTranslucentKind(kind_)) gl_.glDepthMask(kPassFalse);
}

void GLPassState::afterTranslucent() {
    if (passTranslucentKind(kind_)) gl_.glDepthMask(kPassTrue);
}

// Returns before touching GL when there is nothing to draw, and otherwise leaves the client arrays
// disabled and the buffers it bound released.
std::int32_t GLPassState::draw(const BatchArrays& arrays) const {
    const std::uint32_t format = arrays.vertexFormat;
    if ((format & BatchArrays::kPositions) == 0) return 0;
    // A null index pointer is valid with an index buffer, where it means offset 0. The buffer name
    // is therefore checked as well as the pointer.
    const bool indexed = arrays.indexCount > 0 && (arrays.indexBuffer != 0 || arrays.indices != nullptr);
    if (!indexed && arrays.vertexCount <= 0) return 0;
    const bool lines = kind_ == 10;
    // The buffer has to be bound before the pointer calls, since GL attaches the array buffer
    // current at that moment to each pointer.
    if (arrays.arrayBuffer != 0) gl_.glBindBuffer(gl::kArrayBuffer, arrays.arrayBuffer);
    if (arrays.indexBuffer != 0) gl_.glBindBuffer(gl::kElementArrayBuffer, arrays.indexBuffer);
    gl_.glEnableClientState(gl::kVertexArray);
    gl_.glVertexPointer(3, gl::kFixed, 0, arrays.positions);
    const bool normals = (format & BatchArrays::kNormals) != 0;
    const bool texCoords = (format & BatchArrays::kTexCoords) != 0;
    const bool colours = (format & BatchArrays::kColours) != 0;
    if (normals) {
        gl_.glEnableClientState(gl::kNormalArray);
        gl_.glNormalPointer(gl::kByte, arrays.normalStride, arrays.normals);
    }
    if (texCoords) {
        gl_.glEnableClientState(gl::kTextureCoordArray);
        gl_.glTexCoordPointer(2, gl::kFixed, 0, arrays.texCoords);
    }
    // With this array enabled the vertices bring their own colours in place of the one set by
    // beginStyle.
    if (colours) {
        gl_.glEnableClientState(gl::kColorArray);
        gl_.glColorPointer(4, gl::kUnsignedByte, 0, arrays.colours);
    }
    const GLenum mode = lines ? gl::kLines : gl::kTriangles;
    if (indexed) {
        gl_.glDrawElements(mode, arrays.indexCount, gl::kUnsignedShort, arrays.indices);
    } else {
        gl_.glDrawArrays(mode, 0, arrays.vertexCount);
    }
    if (colours) gl_.glDisableClientState(gl::kColorArray);
    if (texCoords) gl_.glDisableClientState(gl::kTextureCoordArray);
    if (normals) gl_.glDisableClientState(gl::kNormalArray);
    gl_.glDisableClientState(gl::kVertexArray);
    // Left bound, a buffer would make the next draw from client memory read its addresses as
    // offsets.
    if (arrays.indexBuffer != 0) gl_.glBindBuffer(gl::kElementArrayBuffer, 0);
    if (arrays.arrayBuffer != 0) gl_.glBindBuffer(gl::kArrayBuffer, 0);
    const std::int32_t n = indexed ? arrays.indexCount : arrays.vertexCount;
    // Whole primitives only: 6 indices are 2 triangles or 3 lines, and a leftover vertex is
    // dropped by the division.
    return lines ? n / 2 : n / 3;
}

PassStateTable::~PassStateTable() {
    for (GLPassState* item : items_) delete item;
}

// The current size is the next kind, which keeps index and kind equal. It needs a fully built
// derived object, since create is pure virtual here, and a repeated call carries on after the last
// entry made.
bool PassStateTable::fill() {
    while (items_.size() < count_) {
        GLPassState* item = create(static_cast<std::int32_t>(items_.size()));
        if (item == nullptr) return false;
        if (!items_.pushBack(item)) {
            // The vector did not take the pointer, so the destructor would not reach this object.
            delete item;
            return false;
        }
    }
    return true;
}

}  // namespace render
