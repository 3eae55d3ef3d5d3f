// The system's EGL and GLES 1.1 libraries as the loader's symbol source.
#pragma once

#include "graphics/display/gl/GLFunctionTable.h"
#include "platform/GLLibrary.h"

namespace graphics {

class GLLibrarySymbols final : public GLSymbolSource {
public:
    GLLibrarySymbols() = default;
    // Other library names, for tests of a machine without GL.
    GLLibrarySymbols(const char* eglName, const char* glesName) : library_(eglName, glesName) {}

    bool loaded() const { return library_.loaded(); }
    void* resolve(const char* name) const override { return library_.resolve(name); }

private:
    platform::GLLibrary library_;
};

}  // namespace graphics
