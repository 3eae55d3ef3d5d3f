// The one object through which the program talks to OpenGL ES: it owns the
// function table and keeps what 3D drawing needs across frames (frame size,
// the last viewport, the maximum texture size, the buffer objects that exist,
// the scratch memory for texture uploads).
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/Vector.h"
#include "base/memory/MemoryPressure.h"
#include "graphics/display/DisplayScale.h"
#include "graphics/display/gl/GLFunctionTable.h"

namespace graphics {

class GlyphPages;
class MeshPool;
struct TileGrid;
class TextureCache;
class TextureStore;

class GLState {
public:
    // Bit of flags(): the EGL configuration in use has a stencil buffer.
    static constexpr std::uint32_t kHasStencil = 1;

    // Loads the table from the source as its last step.
    explicit GLState(const GLSymbolSource& symbols);
    ~GLState();
    GLState(const GLState&) = delete;
    GLState& operator=(const GLState&) = delete;

    const GLFunctionTable& functions() const { return functions_; }
    // False when the implementation lacks entry points the program calls:
    // there is no usable GL and nothing may be called through the table.
    bool entryPointsComplete() const { return entryPointsComplete_; }

    // eglGetDisplay and eglInitialize; null on any failure.
    EGLDisplay openDisplay(EGLNativeDisplayType nativeDisplay);
    // eglReleaseThread, where the library has it: the calling thread's EGL
    // state goes now, while the library that made it is sure to be there,
    // not when the thread ends.
    void releaseThread() const {
        if (releaseThread_ != nullptr) releaseThread_();
    }

    void setFrameSize(std::int32_t width, std::int32_t height) {
        frameWidth_ = width;
        frameHeight_ = height;
    }
    std::int32_t frameWidth() const { return frameWidth_; }
    std::int32_t frameHeight() const { return frameHeight_; }

    // The rectangle in frame pixels (origin top left) under the current
    // scene context's display scale (the identity without a context).
    void setViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool force);

    // Gives GL the viewport (x, y, width, height, each converted from device
    // pixels by the scale) unless it is the one given last, under a scale
    // equal to the last one (within DisplayScale's tolerance); force gives
    // it anyway.
    void applyViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       const DisplayScale& scale, bool force);

    void setDepthWrite(bool on);

    // colour: red, green and blue in its first three bytes in memory (alpha
    // ignored).  withDepth also clears depth, and stencil when the
    // configuration has one.
    void clear(std::uint32_t colour, bool withDepth);

    // GL's maximum texture edge as a power of two no larger than 1024; asked
    // once.
    std::int32_t maxTextureSize();

    // Buffer objects live in their owners' variables; the state remembers
    // the variables so that losing the context can zero them all.
    void genBuffer(GLuint* holder);
    // True when the holder was registered.
    bool deleteBuffer(GLuint* holder);
    void deleteAllBuffers();
    std::uint32_t bufferCount() const { return bufferHolders_.size(); }

    // Created on first call; null when memory ran out.
    MeshPool* meshPool();

    // The memory-holder callback: gives back spare capacity first, then
    // content.  Returns the bytes released.
    std::uint32_t releaseScratch(std::uint32_t bytes);
    std::uint32_t scratchSize() const { return scratch_.size(); }
    std::uint32_t scratchCapacity() const { return scratch_.capacity(); }

    // Upload code holds one while it assembles data in the scratch memory:
    // the memory holder is locked and busy, so a release cannot cut the
    // memory under it.
    class ScratchUse {
    public:
        explicit ScratchUse(GLState& state);
        ScratchUse(const ScratchUse&) = delete;
        ScratchUse& operator=(const ScratchUse&) = delete;

        // Makes the content bytes (> 0) long (undefined bytes; shrinking keeps the
        // storage for the next upload) and answers it, or null when memory is
        // short.
        std::uint8_t* take(std::uint32_t bytes);

    private:
        os::CacheWork work_;
        os::Vector<std::uint8_t>& scratch_;
    };

    // Made on first call and kept until the state goes; null when it cannot
    // be allocated.
    TextureStore* textureStore();
    // The cache of image textures over the store: made on first call, null
    // when it or the store cannot be allocated.
    TextureCache* textureRegistry();
    // The glyph pages of GL text, made with the state (null when that
    // allocation failed).
    GlyphPages* glyphCache() const { return glyphCache_.get(); }

    // --- Texture uploads into the bound GL_TEXTURE_2D, level 0 -------------
    // The 565 operations upload GL_RGB / GL_UNSIGNED_SHORT_5_6_5 (2 bytes a
    // texel), the RGBA ones GL_RGBA / GL_UNSIGNED_BYTE (4 bytes).  Source
    // images are rows of texels rowBytes apart; (x, y) is the source texel
    // where the row or column starts.

    // count x 1 texels of the row.
    void uploadRow565(const void* pixels, std::int32_t x, std::int32_t y, std::int32_t destX,
                      std::int32_t destY, std::int32_t count, std::int32_t rowBytes);
    void uploadRowRGBA(const void* pixels, std::int32_t x, std::int32_t y, std::int32_t destX,
                       std::int32_t destY, std::int32_t count, std::int32_t rowBytes);
    // A 1 x (count + caps) column at (destX, destY - topCap): the count texels
    // of the source column, with its first texel repeated above when topCap
    // and its last below when bottomCap.
    void uploadColumn565(const void* pixels, std::int32_t x, std::int32_t y, std::int32_t destX,
                         std::int32_t destY, std::int32_t count, std::int32_t rowBytes, bool topCap,
                         bool bottomCap);
    void uploadColumnRGBA(const void* pixels, std::int32_t x, std::int32_t y, std::int32_t destX,
                          std::int32_t destY, std::int32_t count, std::int32_t rowBytes, bool topCap,
                          bool bottomCap);

    // The operations below take a whole width x height image whose rows lie
    // as GL unpacks them (the row's bytes rounded up to 4, which is also a
    // surface's natural stride), and do nothing for a format/type pair other
    // than the two above.

    // Frames the image already placed at (x, y) with a one-texel border of
    // its edge texels (corners repeated), so that filtering at its edges
    // never reaches a neighbour in an atlas.
    void uploadBorder(const void* pixels, std::int32_t width, std::int32_t height, GLenum format, GLenum type,
                      std::int32_t x, std::int32_t y);
    // The image lies at (0, 0) of a textureWidth x textureHeight texture:
    // repeats its last column and last row (with the corner texel) into the
    // texels just beyond, for the same reason.
    void padEdges(const void* pixels, std::int32_t width, std::int32_t height, std::int32_t textureWidth,
                  std::int32_t textureHeight, GLenum format, GLenum type);
    // Uploads every tile of the grid two texels apart from its neighbours,
    // each framed by repeats of its own edges (none at the texture's edges).
    // sourceWidth: texels in a row of the image.
    void uploadTiles565(const void* pixels, const TileGrid& grid, std::int32_t sourceWidth,
                        std::int32_t textureWidth, std::int32_t textureHeight);
    void uploadTilesRGBA(const void* pixels, const TileGrid& grid, std::int32_t sourceWidth,
                         std::int32_t textureWidth, std::int32_t textureHeight);

    std::int32_t opacityPercent() const { return opacityPercent_; }
    void setOpacityPercent(std::int32_t percent) { opacityPercent_ = percent; }
    std::uint32_t flags() const { return flags_; }
    void setFlags(std::uint32_t flags) { flags_ = flags; }
    std::int32_t frameCounter() const { return frameCounter_; }
    void countFrame() { ++frameCounter_; }
    // Four 16.16 values: the position of light 0.
    const GLfixed* lightPosition() const { return lightPosition_; }
    void setLightPosition(const GLfixed* position) { lightPosition_ = position; }

private:
    struct TexelFormat {
        GLenum format;
        GLenum type;
        std::int32_t bytes;
    };
    static constexpr TexelFormat kTexel565{gl::kRgb, gl::kUnsignedShort565, 2};
    static constexpr TexelFormat kTexelRgba{gl::kRgba, gl::kUnsignedByte, 4};
    static const TexelFormat* texelFormatOf(GLenum format, GLenum type);

    // count texels starting at first, step bytes apart, with the first one
    // repeated before them and the last one after them as asked, uploaded
    // as one row or one column at (destX, destY).
    void uploadLine(const TexelFormat& texel, const std::uint8_t* first, std::int32_t step,
                    std::int32_t count, bool leadCap, bool trailCap, bool vertical, std::int32_t destX,
                    std::int32_t destY);
    void uploadTiles(const TexelFormat& texel, const void* pixels, const TileGrid& grid,
                     std::int32_t sourceWidth, std::int32_t textureWidth, std::int32_t textureHeight);

    static constexpr GLfixed kDefaultLight[4] = {0, 0, 0x10000, 0};

    std::int32_t opacityPercent_ = 100;
    GLFunctionTable functions_;
    bool entryPointsComplete_ = false;
    EGLBoolean (*releaseThread_)() = nullptr;
    std::uint32_t flags_ = 0;
    std::unique_ptr<TextureStore> textureStore_;
    std::unique_ptr<GlyphPages> glyphCache_;
    std::unique_ptr<TextureCache> textureRegistry_;
    std::unique_ptr<MeshPool> meshPool_;
    std::int32_t maxTextureSizeCache_ = 0;
    std::int32_t frameCounter_ = 0;
    os::Vector<GLuint*> bufferHolders_;
    os::Vector<std::uint8_t> scratch_;
    std::int32_t frameWidth_ = 0;
    std::int32_t frameHeight_ = 0;
    DisplayScale viewportScale_;
    std::int32_t viewportX_ = 0;
    std::int32_t viewportY_ = 0;
    std::int32_t viewportWidth_ = 0;
    std::int32_t viewportHeight_ = 0;
    const GLfixed* lightPosition_ = kDefaultLight;
    os::MemoryPressure::Handle scratchHolder_ = nullptr;
};

}  // namespace graphics
