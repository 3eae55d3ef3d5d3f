/*
 * Fills a table of GL entry points at construction and sends the later GL calls through it,
 * keeping results that would be costly or wrong to ask for again. The texture store, the texture
 * cache over it and the mesh pool are built on first request; a failed allocation leaves the
 * pointer null, so the next request tries again. Buffer names stay in their owners' variables,
 * whose addresses are listed here so that one call can delete and zero them together. The scratch
 * bytes are shared by upload code, which takes them through ScratchUse, and the memory-pressure
 * callback, which shrinks them.
 */
#include "graphics/display/gl/GLState.h"

#include <new>

#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GlyphPages.h"
#include "graphics/display/gl/Mesh.h"
#include "graphics/display/gl/TextureCache.h"
#include "graphics/display/gl/TextureStore.h"
#include "platform/GLLibrary.h"

namespace graphics {

GLState::GLState(const GLSymbolSource& symbols) {
    // The function table is still unfilled here, so the GlyphPages constructor may keep the
    // pointer but must not call GL through it.
    glyphCache_.reset(new (std::nothrow) GlyphPages(this));
    scratchHolder_ = os::MemoryPressure::instance().add(this, &GLState::releaseScratch, 0);
    entryPointsComplete_ = GLLoader::loadEntryPoints(functions_, symbols);
    releaseThread_ = reinterpret_cast<EGLBoolean (*)()>(symbols.resolve("eglReleaseThread"));
}

GLState::~GLState() {
    // Unregistered first, so no release reaches the scratch memory while it
    // goes away.
    os::MemoryPressure::instance().remove(scratchHolder_);
    glyphCache_.reset();
    // The cache gives its records back to the store, so it goes first.
    textureRegistry_.reset();
    // Its GL names were deleted by the host before; what it still holds
    // goes through the function table, which lives until the end.
    textureStore_.reset();
    meshPool_.reset();
}

TextureStore* GLState::textureStore() {
    if (!textureStore_) textureStore_.reset(new (std::nothrow) TextureStore(*this));
    return textureStore_.get();
}

TextureCache* GLState::textureRegistry() {
    if (!textureRegistry_) {
        TextureStore* store = textureStore();
        if (store == nullptr) return nullptr;
        try {
            // make_unique throws where the nothrow new used for the store returns null, hence the
            // catch.
            textureRegistry_ = std::make_unique<TextureCache>(store);
        } catch (const std::bad_alloc&) {
            // Its registration as a memory holder allocates too.
            return nullptr;
        }
    }
    return textureRegistry_.get();
}

EGLDisplay GLState::openDisplay(EGLNativeDisplayType nativeDisplay) {
    try {
        EGLDisplay display = functions_.eglGetDisplay(nativeDisplay);
        if (display == nullptr) return nullptr;
        EGLint major = 0;
        EGLint minor = 0;
        if (functions_.eglInitialize(display, &major, &minor) == gl::kEglFalse) return nullptr;
        platform::GLLibrary::keepDriverLoaded();
        return display;
    } catch (...) {
        return nullptr;
    }
}

void GLState::setViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          bool force) {
    const GLSceneContext* context = GLSceneContext::current();
    applyViewport(x, y, width, height, context != nullptr ? context->displayScale() : DisplayScale{}, force);
}

void GLState::applyViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            const DisplayScale& scale, bool force) {
    // The comparison uses the unconverted device values, so the scale has to match too: the same
    // rectangle under another scale is a different GL viewport. A viewport set directly through
    // the table, or a fresh context, goes unnoticed here and needs force.
    if (!force && scale.equals(viewportScale_) && x == viewportX_ && y == viewportY_ &&
        width == viewportWidth_ && height == viewportHeight_) {
        return;
    }
    const os::Point corner = scale.fromDevice(os::Point{x, y});
    const os::Point extent = scale.fromDevice(os::Point{width, height});
    functions_.glViewport(corner.x, corner.y, extent.x, extent.y);
    viewportScale_ = scale;
    viewportX_ = x;
    viewportY_ = y;
    viewportWidth_ = width;
    viewportHeight_ = height;
}

// With writing off the depth function also becomes "always", so drawing neither changes the depth
// buffer nor is rejected by it. The mask also governs glClear: clearing depth has no effect while
// writing is off.
void GLState::setDepthWrite(bool on) {
    functions_.glDepthMask(on ? 1 : 0);
    functions_.glDepthFunc(on ? gl::kLess : gl::kAlways);
}

void GLState::clear(std::uint32_t colour, bool withDepth) {
    // Byte order in memory, whatever the machine's.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&colour);
    // Maps 0..255 onto 16.16 fixed point: 255 gives exactly 65536 (1.0), 128 gives 32896. The
    // largest product, 255 * 65536, still fits an int.
    const auto toFixed = [](std::uint8_t c) { return static_cast<GLclampx>(c * 65536 / 255); };
    functions_.glClearColorx(toFixed(bytes[0]), toFixed(bytes[1]), toFixed(bytes[2]), 0x10000);
    GLbitfield bits = gl::kColorBufferBit;
    if (withDepth) {
        bits |= gl::kDepthBufferBit;
        if ((flags_ & kHasStencil) != 0) bits |= gl::kStencilBufferBit;
    }
    functions_.glClear(bits);
}

std::int32_t GLState::maxTextureSize() {
    // Zero can stand for "not asked yet" because the computed size is at least 1.
    if (maxTextureSizeCache_ != 0) return maxTextureSizeCache_;
    GLint value = 0;
    functions_.glGetIntegerv(gl::kMaxTextureSize, &value);
    // Kept for a reported 4096, and also for a value still 0 because the query wrote nothing.
    std::int32_t size = 1024;
    if (value >= 1 && value < 1024) {
        size = 1;
        while (size < value) size <<= 1;
    }
    maxTextureSizeCache_ = size;
    return size;
}

// The address itself is registered, so the variable must neither move nor die before deleteBuffer
// or deleteAllBuffers has dropped it. A zero afterwards means that no buffer was made.
void GLState::genBuffer(GLuint* holder) {
    functions_.glGenBuffers(1, holder);
    // A buffer the registry does not know would outlive its context under
    // a name the next context hands out again: without room to remember it
    // the buffer is not kept.
    if (*holder != 0 && !bufferHolders_.pushBack(holder)) {
        functions_.glDeleteBuffers(1, holder);
        *holder = 0;
    }
}

bool GLState::deleteBuffer(GLuint* holder) {
    // Runs even for an unregistered holder. The variable keeps its old number, unlike in
    // deleteAllBuffers.
    functions_.glDeleteBuffers(1, holder);
    std::uint32_t index = 0;
    if (!bufferHolders_.indexOf(holder, index)) return false;
    bufferHolders_.eraseAt(index);
    return true;
}

void GLState::deleteAllBuffers() {
    for (GLuint* holder : bufferHolders_) {
        functions_.glDeleteBuffers(1, holder);
        *holder = 0;
    }
    bufferHolders_.clearAndFree();
}

MeshPool* GLState::meshPool() {
    if (!meshPool_) {
        try {
            meshPool_.reset(new (std::nothrow) MeshPool(*this));
        } catch (const std::bad_alloc&) {
            // Registering the pool with the memory registry ran out of memory.
        }
    }
    return meshPool_.get();
}

std::uint32_t GLState::releaseScratch(std::uint32_t bytes) {
    const std::uint32_t size = scratch_.size();
    const std::uint32_t spare = scratch_.capacity() - size;
    std::uint32_t released = spare;
    // With size 300 and capacity 1000, a request for 500 is met by the 700 spare bytes, all of
    // which go. A request for 800 cuts the content to 200 and reports 800; one for 1000 or more
    // empties it and reports 1000.
    if (spare < bytes) {
        const std::uint32_t total = spare + size;
        if (bytes < total) {
            // Here bytes exceeds spare, so the new size is below the old one and the resize never
            // has to grow the storage.
            scratch_.resize(total - bytes);
            released = bytes;
        } else {
            scratch_.resize(0);
            released = total;
        }
    }
    scratch_.shrinkToFit();
    return released;
}

GLState::ScratchUse::ScratchUse(GLState& state)
    : work_(*os::MemoryPressure::holderOf(state.scratchHolder_)), scratch_(state.scratch_) {}

// The pointer holds until the next take or the end of this object; after that a release may shrink
// the storage.
std::uint8_t* GLState::ScratchUse::take(std::uint32_t bytes) {
    if (!scratch_.resizeNoInit(bytes)) return nullptr;
    return scratch_.data();
}

}  // namespace graphics
