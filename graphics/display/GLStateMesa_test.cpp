// GLState over the system's Mesa (llvmpipe, headless): the seed of binding a
// scene to a painter.  The setup script installs Mesa; without it this fails.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <vector>

#include "graphics/display/GLLibrarySymbols.h"
#include "graphics/display/GLState.h"
#include "platform/testing/SoftwareGL.h"

namespace graphics {
namespace {

constexpr EGLint kEglRedSize = 0x3024;
constexpr EGLint kEglGreenSize = 0x3023;
constexpr EGLint kEglBlueSize = 0x3022;
constexpr EGLint kEglSurfaceType = 0x3033;
constexpr EGLint kEglPbufferBit = 0x0001;
constexpr EGLint kEglRenderableType = 0x3040;
constexpr EGLint kEglOpenGlEsBit = 0x0001;
constexpr EGLint kEglWidth = 0x3057;
constexpr EGLint kEglHeight = 0x3056;
constexpr EGLint kEglContextClientVersion = 0x3098;
constexpr EGLint kEglNone = 0x3038;

class GLStateMesa : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::useSoftwareGL();
        // No window system here: Mesa's default display is then the
        // surfaceless one.
        setenv("EGL_PLATFORM", "surfaceless", 1);
        // Mesa keeps driver allocations that only its own globals reach; once
        // the state's library object unloads it they would read as leaks.
        // Keeping the libraries mapped for the rest of the process keeps them
        // reachable.
        dlopen("libEGL.so.1", RTLD_NOW | RTLD_NODELETE);
        dlopen("libGLESv1_CM.so.1", RTLD_NOW | RTLD_NODELETE);
    }
};

TEST_F(GLStateMesa, ClearsA64x64PbufferAndReadsItBack) {
    GLLibrarySymbols symbols;
    ASSERT_TRUE(symbols.loaded()) << "Mesa's EGL or GLES 1.1 is missing: scripts/setup.sh installs them";
    GLState state(symbols);
    ASSERT_TRUE(state.entryPointsComplete());
    const GLFunctionTable& gl = state.functions();

    EGLDisplay display = state.openDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no EGL display (error " << gl.eglGetError() << "): Mesa's surfaceless platform is missing";

    const EGLint configAttributes[] = {kEglRedSize,     8, kEglGreenSize, 8, kEglBlueSize, 8,
                                       kEglSurfaceType, kEglPbufferBit,  kEglRenderableType,
                                       kEglOpenGlEsBit, kEglNone};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    ASSERT_EQ(gl.eglChooseConfig(display, configAttributes, &config, 1, &configs), gl::kEglTrue);
    ASSERT_EQ(configs, 1);
    const EGLint surfaceAttributes[] = {kEglWidth, 64, kEglHeight, 64, kEglNone};
    EGLSurface surface = gl.eglCreatePbufferSurface(display, config, surfaceAttributes);
    ASSERT_NE(surface, nullptr) << gl.eglGetError();
    const EGLint contextAttributes[] = {kEglContextClientVersion, 1, kEglNone};
    EGLContext context = gl.eglCreateContext(display, config, nullptr, contextAttributes);
    ASSERT_NE(context, nullptr) << gl.eglGetError();
    ASSERT_EQ(gl.eglMakeCurrent(display, surface, surface, context), gl::kEglTrue);

    const std::int32_t maxSize = state.maxTextureSize();
    EXPECT_GE(maxSize, 64);
    EXPECT_LE(maxSize, 1024);

    const struct {
        std::uint32_t colour;
        std::uint8_t rgb[3];
    } cases[] = {{0xFFFF00FF, {255, 0, 255}}, {0x00336699, {0x99, 0x66, 0x33}}};
    for (const auto& c : cases) {
        state.clear(c.colour, false);
        std::vector<std::uint8_t> pixels(64 * 64 * 4, 0);
        gl.glReadPixels(0, 0, 64, 64, gl::kRgba, gl::kUnsignedByte, pixels.data());
        EXPECT_EQ(gl.glGetError(), gl::kNoError);
        int wrong = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            for (int k = 0; k < 3; ++k) {
                if (std::abs(pixels[i + k] - c.rgb[k]) > 1) ++wrong;
            }
            if (pixels[i + 3] != 255) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << std::hex << c.colour << ": first pixel " << int(pixels[0]) << " "
                            << int(pixels[1]) << " " << int(pixels[2]) << " " << int(pixels[3]);
    }

    gl.eglMakeCurrent(display, nullptr, nullptr, nullptr);
    gl.eglDestroyContext(display, context);
    gl.eglDestroySurface(display, surface);
    gl.eglTerminate(display);
}

}  // namespace
}  // namespace graphics
