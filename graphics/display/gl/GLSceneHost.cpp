/*
 * Carries a GL frame from an EGL pbuffer into an ordinary painter and from there onto a target.
 * bind runs setupEGL, which opens the display, picks a config and makes surface and context, and
 * then sets the GL defaults and the light; compose reads the pixels back and does the keyed copy.
 * A nonzero width_ and height_ are what marks the host as bound, and compose, beginDrawing and
 * endDrawing return at once without them. release goes the other way: GL objects first, while the
 * context is still current, then EGL. The capture pair needs no binding, just a complete function
 * table.
 */
#include "graphics/display/gl/GLSceneHost.h"

#include <algorithm>
#include <new>

#include "graphics/display/gl/GLState.h"
#include "graphics/display/gl/GlyphPages.h"
#include "graphics/display/gl/NativeWindowRecord.h"
#include "graphics/display/gl/TextureStore.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {
namespace {

// Black for the light's ambient and specular terms and the material's specular and emission, so
// what the light itself adds is GL's default white diffuse.
constexpr GLfixed kZeros[4] = {0, 0, 0, 0};

// A channel byte as a 16.16 fraction of 255.
constexpr GLclampx channelFixed(std::uint32_t c) { return static_cast<GLclampx>(c * 65536 / 255); }

// Alpha is forced to 255: GL never writes it (glColorMask), and the keyed
// copy compares whole pixels with the opaque key.
void convertRow(const std::uint8_t* rgba, Surface& surface, std::int32_t y, std::int32_t width) {
    switch (surface.format) {
    case Argb32: {
        std::uint32_t* out = surface.pixel32(0, y);
        for (std::int32_t x = 0; x < width; ++x, rgba += 4) {
            out[x] = color::make(rgba[0], rgba[1], rgba[2]);
        }
        break;
    }
    case Rgb565:
    case Rgb555: {
        std::uint16_t* out = surface.pixel16(0, y);
        for (std::int32_t x = 0; x < width; ++x, rgba += 4) {
            // Built as a 32-bit colour first, so toNative can pack it for either layout: the key
            // comes out as 0xF81F in Rgb565 and 0x7C1F in Rgb555.
            out[x] = static_cast<std::uint16_t>(
                color::toNative(surface.format, color::make(rgba[0], rgba[1], rgba[2])));
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace

// A failed allocation leaves glState_ null instead of throwing; setupEGL and the capture methods
// test for that. EGL is not opened before the first bind.
GLSceneHost::GLSceneHost(const GLSymbolSource& symbols) : glState_(new (std::nothrow) GLState(symbols)) {
    initNativeWindow();
}

// release comes first because it calls through the state's function table and empties the state's
// caches.
GLSceneHost::~GLSceneHost() {
    release();
    glState_.reset();
    nativeWindow_.reset();
}

void GLSceneHost::initNativeWindow() {
    if (!nativeWindow_) nativeWindow_.reset(new (std::nothrow) NativeWindowRecord());
}

// Needs an open display. Takes the first config of the first request that finds one; null means
// neither did. EGL reads colour sizes as minimums, so 5-6-5 may also answer with a deeper config,
// which readBack does not mind because it asks for RGBA bytes.
EGLConfig GLSceneHost::chooseConfig() {
    const GLFunctionTable& gl = glState_->functions();
    // A 16-bit colour buffer first, as the frame painters mostly are.
    const EGLint channelSizes[2][3] = {{5, 6, 5}, {8, 8, 8}};
    for (const auto& sizes : channelSizes) {
        // Stencil 0 sets no minimum, so a config without one still matches and setupEGL looks up
        // what it got. The renderable type is left to EGL's default, ES 1, matching the context
        // made later.
        const EGLint attributes[] = {gl::kEglRedSize,     sizes[0],           gl::kEglGreenSize,   sizes[1],
                                     gl::kEglBlueSize,    sizes[2],           gl::kEglDepthSize,   16,
                                     gl::kEglSurfaceType, gl::kEglPbufferBit, gl::kEglStencilSize, 0,
                                     gl::kEglNone};
        EGLConfig configs[10] = {};
        EGLint count = 0;
        // The call can succeed and still match nothing, hence the test of count.
        if (gl.eglChooseConfig(eglDisplay_, attributes, configs, 10, &count) != gl::kEglFalse && count > 0) {
            return configs[0];
        }
    }
    return nullptr;
}

// A null painter or an incomplete table is turned away before EGL is touched. Once the display is
// open, a failure goes through teardownEGL, so false leaves no handle behind.
bool GLSceneHost::setupEGL() {
    if (painter_ == nullptr || !glState_ || !glState_->entryPointsComplete()) return false;
    const GLFunctionTable& gl = glState_->functions();

    eglDisplay_ = glState_->openDisplay(nullptr);
    if (eglDisplay_ == nullptr) return false;
    EGLConfig config = chooseConfig();
    if (config == nullptr) {
        teardownEGL();
        return false;
    }

    EGLint stencil = 0;
    // A failed query counts as no stencil. The flag is cleared as well as set, or the last
    // config's answer would survive a rebind.
    const bool hasStencil =
        gl.eglGetConfigAttrib(eglDisplay_, config, gl::kEglStencilSize, &stencil) != gl::kEglFalse &&
        stencil > 0;
    glState_->setFlags(hasStencil ? glState_->flags() | GLState::kHasStencil
                                  : glState_->flags() & ~GLState::kHasStencil);

    if (eglSurface_ == nullptr) {
        if (nativeWindow_) nativeWindow_->bindSurface(*painter_->target);
        // No renderer here reads the native-window record: GL draws into a
        // pbuffer of the painter's size, read back by compose.
        surfaceWidth_ = painter_->width();
        surfaceHeight_ = painter_->height();
        // The size is the painter's, not the one given to bind, which goes to the frame size and
        // the viewport.
        const EGLint attributes[] = {gl::kEglWidth, surfaceWidth_, gl::kEglHeight, surfaceHeight_,
                                     gl::kEglNone};
        eglSurface_ = gl.eglCreatePbufferSurface(eglDisplay_, config, attributes);
        if (eglSurface_ == nullptr) {
            teardownEGL();
            return false;
        }
    }
    if (eglContext_ == nullptr) {
        // Version 1, because bind and setupLight use fixed-function calls that ES 2 contexts do
        // not have.
        const EGLint attributes[] = {gl::kEglContextClientVersion, 1, gl::kEglNone};
        eglContext_ = gl.eglCreateContext(eglDisplay_, config, nullptr, attributes);
        if (eglContext_ == nullptr) {
            teardownEGL();
            return false;
        }
    }
    // GL calls without a current context would go nowhere.
    if (gl.eglMakeCurrent(eglDisplay_, eglSurface_, eglSurface_, eglContext_) == gl::kEglFalse) {
        teardownEGL();
        return false;
    }
    return true;
}

// Undoes as much of setupEGL as was done; with a null display it does nothing. The context is made
// non-current first, since EGL puts off destroying a surface or context that is in use.
void GLSceneHost::teardownEGL() {
    if (eglDisplay_ != nullptr) {
        const GLFunctionTable& gl = glState_->functions();
        gl.eglMakeCurrent(eglDisplay_, nullptr, nullptr, nullptr);
        if (eglSurface_ != nullptr) gl.eglDestroySurface(eglDisplay_, eglSurface_);
        if (eglContext_ != nullptr) gl.eglDestroyContext(eglDisplay_, eglContext_);
        gl.eglTerminate(eglDisplay_);
        // The thread's EGL state, which the thread's end would otherwise
        // free after the display and its driver are gone.
        glState_->releaseThread();
        // setupEGL creates a surface and a context just when these are null.
        eglSurface_ = nullptr;
        eglContext_ = nullptr;
    }
    eglDisplay_ = nullptr;
}

// The painter is stored before set-up because setupEGL reads it, so a failed bind keeps the new
// pointer with a size of 0 x 0.
bool GLSceneHost::bind(Painter* painter, std::int32_t width, std::int32_t height) {
    Painter* const old = painter_;
    painter_ = painter;
    if (painter == old && width == width_ && height == height_) {
        // An unbound host holds 0 x 0, so equal arguments without a binding mean a repeated
        // request for 0 x 0; it goes on and is refused below.
        if (isBound()) return true;
    } else {
        release();
    }

    width_ = width;
    height_ = height;
    if (!setupEGL()) {
        width_ = 0;
        height_ = 0;
        return false;
    }
    if (width == 0 || height == 0) {
        // With a 0 in either size isBound is false, so release skips the GL objects and takes EGL
        // down.
        release();
        return false;
    }

    glState_->setFrameSize(width, height);
    // Forced, because a new context does not have the viewport the state remembers from the last
    // one.
    glState_->setViewport(0, 0, width, height, true);

    const GLFunctionTable& gl = glState_->functions();
    // In 16.16 a channel of 255 becomes 65536, exactly 1.0, so the opaque magenta key clears to
    // 65536, 0, 65536, 65536.
    gl.glClearColorx(channelFixed(color::red(kKeyColour)), channelFixed(color::green(kKeyColour)),
                     channelFixed(color::blue(kKeyColour)), channelFixed(color::alpha(kKeyColour)));
    gl.glShadeModel(gl::kFlat);
    gl.glClearDepthf(1.0f);
    gl.glBlendFunc(gl::kSrcAlpha, gl::kOneMinusSrcAlpha);
    gl.glDepthFunc(gl::kLequal);
    gl.glHint(gl::kPerspectiveCorrectionHint, gl::kFastest);
    gl.glDisable(gl::kDither);
    // Just below 1.0, so the far plane's depth stays inside the buffer.
    gl.glDepthRangex(0, 0xFFFF);
    gl.glLineWidthx(0x20000);

    // Stored before setupLight, which passes GL the position held by the state.
    glState_->setLightPosition(kLight);
    setupLight();

    gl.glEnableClientState(gl::kVertexArray);
    gl.glColorMask(1, 1, 1, 0);
    return true;
}

void GLSceneHost::setupLight() {
    const GLFunctionTable& gl = glState_->functions();
    // GL transforms a light's position by the modelview matrix of the moment; identity keeps the
    // direction as given.
    gl.glMatrixMode(gl::kModelview);
    gl.glLoadIdentity();
    gl.glEnable(gl::kLighting);
    gl.glEnable(gl::kLight0);
    gl.glLightxv(gl::kLight0, gl::kPosition, glState_->lightPosition());
    gl.glLightxv(gl::kLight0, gl::kAmbient, kZeros);
    gl.glLightxv(gl::kLight0, gl::kSpecular, kZeros);
    gl.glEnable(gl::kColorMaterial);
    gl.glMaterialxv(gl::kFrontAndBack, gl::kSpecular, kZeros);
    gl.glMaterialxv(gl::kFrontAndBack, gl::kEmission, kZeros);
    // The parameters stay; the map's lit passes switch lighting on again.
    gl.glDisable(gl::kColorMaterial);
    gl.glDisable(gl::kLight0);
    gl.glDisable(gl::kLighting);
}

// Fills the painter's top left corner, clipped to the smaller of surface and pbuffer. False means
// the painter's pixels were not touched.
bool GLSceneHost::readBack() {
    Surface& surface = *painter_->target;
    if (surface.pixels == nullptr || surface.palette != nullptr) return false;
    if (surface.format != Argb32 && surface.format != Rgb565 && surface.format != Rgb555) {
        return false;
    }
    const std::int32_t width = std::min(surface.width, surfaceWidth_);
    const std::int32_t height = std::min(surface.height, surfaceHeight_);
    if (width <= 0 || height <= 0) return false;
    // Widened before multiplying: 32768 x 32768 x 4 is 4294967296, one more than a 32-bit size can
    // hold.
    const std::uint64_t bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
    if (bytes > 0xFFFFFFFFu) return false;

    GLState::ScratchUse use(*glState_);
    std::uint8_t* rgba = use.take(static_cast<std::uint32_t>(bytes));
    if (rgba == nullptr) return false;
    // GL's rows count up from the bottom: the painter's top row is the
    // pbuffer's highest.
    glState_->functions().glReadPixels(0, surfaceHeight_ - height, width, height, gl::kRgba,
                                       gl::kUnsignedByte, rgba);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (std::int32_t y = 0; y < height; ++y) {
        // With three rows, painter row 0 takes buffer row 2 and painter row 2 takes buffer row 0.
        convertRow(rgba + static_cast<std::size_t>(height - 1 - y) * rowBytes, surface, y, width);
    }
    return true;
}

void GLSceneHost::compose(Painter& target) {
    if (!isBound()) return;
    glState_->functions().glFlush();
    // What the painter would show without a fresh frame is stale: better
    // nothing than that.
    if (!readBack()) return;
    // Opacities outside 0..100 would overflow the byte (or, negative, have
    // no unsigned value at all).
    const std::int32_t percent = std::clamp(glState_->opacityPercent(), 0, 100);
    // The added half rounds: 50 percent gives 127.5 + 0.5 = 128, and 1 percent gives 3.05, cut to
    // 3.
    const auto alpha = static_cast<unsigned>(static_cast<float>(percent) * 2.55f + 0.5f);
    Painter::copySameSize(*painter_, target, static_cast<std::uint8_t>(alpha), kKeyColour);
}

void GLSceneHost::captureInto(CaptureRecord& out, Painter& painter) {
    // Cleared first, so an early return leaves a record that restoreCapture ignores.
    out = CaptureRecord{};
    if (!glState_ || !glState_->entryPointsComplete()) return;
    const Surface& surface = *painter.target;
    const std::int32_t bytesPerPixel = surface.palette != nullptr ? 1 : surface.bytesPerPixel;
    // A format that is not drawable has no pixel size to describe.
    if (bytesPerPixel <= 0) return;
    // From bytes to pixels: a 16-bit surface with 24 bytes a row has a stride of 12.
    const std::int32_t stride = surface.stride / bytesPerPixel;
    const auto bits = static_cast<std::uint8_t>(bytesPerPixel * 8);
    const auto redirect = glState_->functions().redirectColorBuffer;
    if (redirect == nullptr || surface.pixels == nullptr) return;
    void* previous = redirect(surface.width, surface.height, stride, bits, surface.pixels);
    if (previous != nullptr) out = CaptureRecord{previous, surface.width, surface.height, stride, bits};
}

void GLSceneHost::restoreCapture(const CaptureRecord& record) {
    if (record.previous == nullptr || !glState_) return;
    const auto redirect = glState_->functions().redirectColorBuffer;
    if (redirect == nullptr) return;
    redirect(record.width, record.height, record.stride, record.bits, record.previous);
}

void GLSceneHost::beginDrawing() {
    if (!isBound()) return;
    glState_->textureStore();
}

void GLSceneHost::endDrawing() {
    if (!isBound()) return;
    // A missing store does not keep the frame from being counted.
    if (TextureStore* store = glState_->textureStore()) store->advanceFrame();
    glState_->countFrame();
}

// May be called again at will: without a binding or a display it just sets the size to 0 once
// more.
void GLSceneHost::release() {
    if (isBound() && glState_) {
        // Every GL object dies with the context: their owners must see it.
        if (TextureStore* store = glState_->textureStore()) store->releaseAll();
        if (GlyphPages* glyphs = glState_->glyphCache()) glyphs->reset();
        glState_->deleteAllBuffers();
    }
    teardownEGL();
    width_ = 0;
    height_ = 0;
}

}  // namespace graphics
