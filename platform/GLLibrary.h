// The OpenGL ES 1.1 and EGL libraries, opened at run time the way the
// program opens its driver: a machine without them still runs (and draws in
// software), it only learns here that GL is not there.
#pragma once

namespace platform {

class GLLibrary {
public:
    // Mesa's EGL and GLES 1.1 libraries (through the GL vendor dispatch).
    static constexpr const char* kEglName = "libEGL.so.1";
    static constexpr const char* kGlesName = "libGLESv1_CM.so.1";

    GLLibrary() : GLLibrary(kEglName, kGlesName) {}
    // Opens both; when either is missing, neither stays open.  Once open,
    // they stay loaded after the object goes, for the reason above
    // keepDriverLoaded.
    GLLibrary(const char* eglName, const char* glesName);
    ~GLLibrary();
    GLLibrary(const GLLibrary&) = delete;
    GLLibrary& operator=(const GLLibrary&) = delete;

    // True when both libraries are open.
    bool loaded() const { return egl_ != nullptr && gles_ != nullptr; }

    // The function of that name, or null when neither library has it (or
    // nothing is loaded).  EGL names go to eglGetProcAddress first so that
    // EGL extensions are found; everything else is looked up as an exported
    // symbol only, since the dispatch layer's eglGetProcAddress hands out a
    // stub for any name that merely looks like a GL function.
    void* resolve(const char* name) const;

    // Keeps the GL driver modules loaded now (Mesa's driver, its EGL vendor
    // library and the dispatch layer) for the rest of the process.  They
    // register per-thread data with destructors: unloaded at eglTerminate
    // or with the libraries, a thread that ends later would call into code
    // that is gone.  Call once a display has been initialised.
    static void keepDriverLoaded();
    // eglReleaseThread for the calling thread when EGL is loaded: a thread
    // that called EGL gives its state back before it ends.  Left to the
    // thread's own end, it races the library's teardown at exit, which
    // frees the state of every thread.
    static void releaseThread();

private:
    void* egl_ = nullptr;
    void* gles_ = nullptr;
    void* (*getProcAddress_)(const char*) = nullptr;
};

}  // namespace platform
