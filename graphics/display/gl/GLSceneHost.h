// Binds OpenGL ES to the pixels of an ordinary painter: sets up EGL, the GL
// defaults of the program and the light, and lays the finished GL frame over
// a target painter with the key colour left out.
//
// The GL frame is an EGL pbuffer of the painter's size; compose reads it back
// into the painter before the keyed copy.  Without EGL or GLES 1.1 bind
// answers false and the program draws without GL.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/display/gl/GLFunctionTable.h"
#include "graphics/raster/core/PixelFormat.h"

namespace graphics {

class GLState;
class NativeWindowRecord;
class Painter;

// What captureInto redirected: all zero when nothing was.
struct CaptureRecord {
    void* previous = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;  // in pixels
    std::uint8_t bits = 0;    // per pixel
};

class GLSceneHost {
public:
    // Opaque magenta: what GL clears to and compose leaves out.
    static constexpr Color kKeyColour = 0xFFFF00FF;
    // A directional light (w = 0) from (-k, k, -k), k = 0.57735 in 16.16.
    static constexpr GLfixed kLight[4] = {-37837, 37837, -37837, 0};

    // The state loads its table from the source, which must outlive the host.
    explicit GLSceneHost(const GLSymbolSource& symbols);
    ~GLSceneHost();
    GLSceneHost(const GLSceneHost&) = delete;
    GLSceneHost& operator=(const GLSceneHost&) = delete;

    // Null only when it could not be allocated.
    GLState* glState() const { return glState_.get(); }
    Painter* painter() const { return painter_; }
    const NativeWindowRecord* nativeWindow() const { return nativeWindow_.get(); }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    bool isBound() const { return width_ != 0 && height_ != 0; }
    EGLDisplay eglDisplay() const { return eglDisplay_; }
    EGLSurface eglSurface() const { return eglSurface_; }
    EGLContext eglContext() const { return eglContext_; }

    // Binds GL to the painter for frames of that size.  The same painter and
    // size again keeps the binding; anything else releases first.  False,
    // and unbound, when EGL or GL cannot be had or a size is 0.
    bool bind(Painter* painter, std::int32_t width, std::int32_t height);

    // While bound: finishes the GL frame, reads it into the host's painter
    // and lays it over the target (equal sizes only) with the state's
    // opacity, leaving out pixels of the key colour.
    void compose(Painter& target);

    // Points the renderer's colour buffer at the painter's pixels when the
    // implementation offers that; out tells how to undo it.
    void captureInto(CaptureRecord& out, Painter& painter);
    void restoreCapture(const CaptureRecord& record);

    // Bracket the start-up splash screen's GL frames.
    void beginDrawing();
    void endDrawing();

    // While bound, deletes every texture and buffer object; then EGL goes.
    // The painter stays until the next bind replaces it.
    void release();

private:
    void initNativeWindow();
    EGLConfig chooseConfig();
    bool setupEGL();
    void teardownEGL();
    void setupLight();
    bool readBack();

    std::unique_ptr<GLState> glState_;
    Painter* painter_ = nullptr;
    std::unique_ptr<NativeWindowRecord> nativeWindow_;
    EGLSurface eglSurface_ = nullptr;
    EGLContext eglContext_ = nullptr;
    EGLDisplay eglDisplay_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    // The pbuffer's size, for the read-back.
    std::int32_t surfaceWidth_ = 0;
    std::int32_t surfaceHeight_ = 0;
};

}  // namespace graphics
