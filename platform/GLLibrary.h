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
    // Opens both; when either is missing, neither stays open.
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

private:
    void* egl_ = nullptr;
    void* gles_ = nullptr;
    void* (*getProcAddress_)(const char*) = nullptr;
};

}  // namespace platform
