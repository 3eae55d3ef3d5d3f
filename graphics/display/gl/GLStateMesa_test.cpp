// GLState over the system's Mesa (llvmpipe, headless): the seed of binding a
// scene to a painter.  The setup script installs Mesa; without it this fails.
#include <gtest/gtest.h>

#include "base/testing/Sanitizers.h"

#if defined(ORVALIS_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "graphics/display/gl/GLLibrarySymbols.h"
#include "graphics/display/gl/GLState.h"
#include "platform/testing/SoftwareGL.h"

namespace graphics {
namespace {

constexpr EGLint kEglRedSize = 0x3024;
// Channel sizes are minimums to eglChooseConfig: asking for 8 rules out 5-6-5 configs, whose
// coarser channels would break the tests' tolerance of one step in 255.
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

constexpr GLenum kTextureMagFilter = 0x2800;
constexpr GLenum kTextureMinFilter = 0x2801;
constexpr GLint kNearest = 0x2600;
constexpr GLenum kVertexArray = 0x8074;
constexpr GLenum kTextureCoordArray = 0x8078;
constexpr GLenum kFloat = 0x1406;
constexpr GLenum kTriangleStrip = 0x0005;

class GLStateMesa : public ::testing::Test {
protected:
    // googletest runs this before every test body, so the headless setup is in place before a
    // GLLibrarySymbols is built or a display opened.
    void SetUp() override { platform::testing::useHeadlessSoftwareGL(); }
};

// A GLES 1.1 context current on a square pbuffer of 8-bit channels, given
// back before the state that reaches it goes.
class CurrentContext {
public:
    // Keeps only a reference, so the GLState has to be declared before this object; locals go in
    // reverse order, and the destructor still calls through the state's function table.
    explicit CurrentContext(GLState& state) : state_(state) {}
    // Copes with an open() that stopped half way: handles are set in the order display, surface,
    // context, and those never reached are still null. The context is released from the thread
    // first, because EGL puts off destroying a context or surface that is still current.
    ~CurrentContext() {
        if (display_ == nullptr) return;
        const GLFunctionTable& gl = state_.functions();
        gl.eglMakeCurrent(display_, nullptr, nullptr, nullptr);
        if (context_ != nullptr) gl.eglDestroyContext(display_, context_);
        if (surface_ != nullptr) gl.eglDestroySurface(display_, surface_);
        gl.eglTerminate(display_);
    }
    // A copy would hold the same handles and destroy them a second time.
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;

    // A separate void method rather than part of the constructor, because the ASSERT macros return
    // from the function they stand in and need it to return void. They end only open(), so a
    // caller has to test HasFatalFailure() before it uses the context.
    void open(EGLint size) {
        // Comes first because everything below calls through the table, eglGetError in the failure
        // messages included.
        ASSERT_TRUE(state_.entryPointsComplete());
        const GLFunctionTable& gl = state_.functions();
        display_ = state_.openDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "no EGL display (error " << gl.eglGetError()
                                     << "): Mesa's surfaceless platform is missing";
        const EGLint configAttributes[] = {kEglRedSize,
                                           8,
                                           kEglGreenSize,
                                           8,
                                           kEglBlueSize,
                                           8,
                                           kEglSurfaceType,
                                           kEglPbufferBit,
                                           kEglRenderableType,
                                           kEglOpenGlEsBit,
                                           kEglNone};
        EGLConfig config = nullptr;
        EGLint configs = 0;
        ASSERT_EQ(gl.eglChooseConfig(display_, configAttributes, &config, 1, &configs), gl::kEglTrue);
        // eglChooseConfig also succeeds when no config matches and then reports a count of 0, so
        // the return value alone doesn't prove that config was filled in.
        ASSERT_EQ(configs, 1);
        const EGLint surfaceAttributes[] = {kEglWidth, size, kEglHeight, size, kEglNone};
        surface_ = gl.eglCreatePbufferSurface(display_, config, surfaceAttributes);
        ASSERT_NE(surface_, nullptr) << gl.eglGetError();
        const EGLint contextAttributes[] = {kEglContextClientVersion, 1, kEglNone};
        context_ = gl.eglCreateContext(display_, config, nullptr, contextAttributes);
        ASSERT_NE(context_, nullptr) << gl.eglGetError();
        // One surface serves for drawing and reading, so glReadPixels sees what the test has
        // drawn.
        ASSERT_EQ(gl.eglMakeCurrent(display_, surface_, surface_, context_), gl::kEglTrue);
        // The driver Mesa loaded for this display must outlive the leak
        // check at exit, or what it still holds shows up as leaked.
        platform::testing::keepGLDriverLoaded();
    }

private:
    GLState& state_;
    EGLDisplay display_ = nullptr;
    EGLSurface surface_ = nullptr;
    EGLContext context_ = nullptr;
};

TEST_F(GLStateMesa, ClearsA64x64PbufferAndReadsItBack) {
    GLLibrarySymbols symbols;
    ASSERT_TRUE(symbols.loaded()) << "Mesa's EGL or GLES 1.1 is missing: scripts/setup.sh installs them";
    GLState state(symbols);
    CurrentContext current(state);
    current.open(64);
    if (HasFatalFailure()) return;
    const GLFunctionTable& gl = state.functions();

    const std::int32_t maxSize = state.maxTextureSize();
    EXPECT_GE(maxSize, 64);
    // GLState limits the size to 1024 however much more the driver offers.
    EXPECT_LE(maxSize, 1024);

    // Red is the lowest byte: 0x00336699 has to read back as 0x99, 0x66, 0x33. The first colour
    // reads the same with red and blue swapped, so only the second catches a wrong order. Its top
    // byte is 0, yet the alpha read back must still be 255.
    const struct {
        std::uint32_t colour;
        std::uint8_t rgb[3];
    } cases[] = {{0xFFFF00FF, {255, 0, 255}}, {0x00336699, {0x99, 0x66, 0x33}}};
    for (const auto& c : cases) {
        state.clear(c.colour, false);
        // Starts as zeros, so a read that writes nothing leaves alpha at 0 and is counted as wrong
        // for every pixel.
        std::vector<std::uint8_t> pixels(64 * 64 * 4, 0);
        gl.glReadPixels(0, 0, 64, 64, gl::kRgba, gl::kUnsignedByte, pixels.data());
        EXPECT_EQ(gl.glGetError(), gl::kNoError);
        int wrong = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            for (int k = 0; k < 3; ++k) {
                // The bytes are promoted to int before the subtraction, so the difference can be
                // negative. One step is allowed for rounding on the way through fixed point and
                // the framebuffer.
                if (std::abs(pixels[i + k] - c.rgb[k]) > 1) ++wrong;
            }
            if (pixels[i + 3] != 255) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << std::hex << c.colour << ": first pixel " << int(pixels[0]) << " "
                            << int(pixels[1]) << " " << int(pixels[2]) << " " << int(pixels[3]);
    }
}

TEST_F(GLStateMesa, BorderOfAnOddWidth565ImageLandsAroundItInARealTexture) {
    GLLibrarySymbols symbols;
    ASSERT_TRUE(symbols.loaded()) << "Mesa's EGL or GLES 1.1 is missing: scripts/setup.sh installs them";
    GLState state(symbols);
    CurrentContext current(state);
    current.open(8);
    if (HasFatalFailure()) return;
    const GLFunctionTable& gl = state.functions();

    // 3 x 3 texels of 5-6-5, each row padded to 8 bytes as a surface's
    // natural stride (and GL's unpacking) has it; the padding is junk.
    const auto texel = [](int x, int y) {
        // The blue term x + 3 * y + 1 runs from 1 to 9 and differs for each texel, so one that
        // lands in the wrong place shows. The largest values, at (2, 2), are red 23, green 45 and
        // blue 9, all within their 5, 6 and 5 bits.
        return static_cast<std::uint16_t>(((x * 10 + 3) << 11) | ((y * 20 + 5) << 5) | (x + 3 * y + 1));
    };
    std::uint16_t image[3][4];
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) image[y][x] = texel(x, y);
        // White padding: a stride or column error that picks it up yields a colour that no real
        // texel has.
        image[y][3] = 0xFFFF;
    }
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    // uploadBorder takes no texture name; it writes to whatever is bound here.
    gl.glBindTexture(gl::kTexture2D, name);
    // GL's default minifying filter wants mipmaps, and with level 0 alone the texture would be
    // incomplete and not be sampled. Nearest also keeps neighbouring texels from blending.
    gl.glTexParameteri(gl::kTexture2D, kTextureMinFilter, kNearest);
    gl.glTexParameteri(gl::kTexture2D, kTextureMagFilter, kNearest);
    const std::vector<std::uint16_t> black(8 * 8, 0);
    gl.glTexImage2D(gl::kTexture2D, 0, gl::kRgb, 8, 8, 0, gl::kRgb, gl::kUnsignedShort565, black.data());
    // Places the image itself; uploadBorder then adds only the ring around it and takes the same
    // position, (2, 3).
    gl.glTexSubImage2D(gl::kTexture2D, 0, 2, 3, 3, 3, gl::kRgb, gl::kUnsignedShort565, image);
    state.uploadBorder(image, 3, 3, gl::kRgb, gl::kUnsignedShort565, 2, 3);
    EXPECT_EQ(gl.glGetError(), gl::kNoError);

    // One texel per pixel: texture row 0 is the frame's bottom row, as
    // glReadPixels counts them.
    const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const GLfloat coordinates[] = {0, 0, 1, 0, 0, 1, 1, 1};
    gl.glEnable(gl::kTexture2D);
    gl.glEnableClientState(kVertexArray);
    gl.glEnableClientState(kTextureCoordArray);
    gl.glVertexPointer(2, kFloat, 0, corners);
    gl.glTexCoordPointer(2, kFloat, 0, coordinates);
    std::vector<std::uint8_t> pixels(8 * 8 * 4, 0);
    {
        // llvmpipe keeps what it builds to draw in caches that only its own
        // globals reach, and never frees them.
#if defined(ORVALIS_ADDRESS_SANITIZER)
        __lsan::ScopedDisabler mesaCaches;
#endif
        // GL may put off the drawing until its result is asked for, so the read belongs in the
        // same scope.
        gl.glDrawArrays(kTriangleStrip, 0, 4);
        gl.glReadPixels(0, 0, 8, 8, gl::kRgba, gl::kUnsignedByte, pixels.data());
    }
    EXPECT_EQ(gl.glGetError(), gl::kNoError);
    gl.glDeleteTextures(1, &name);

    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The image at (2, 3) and its frame one texel around it.
            const bool framed = x >= 1 && x <= 5 && y >= 2 && y <= 6;
            // Clamping repeats the nearest edge texel: pixel (1, 2) gives (-1, -1), hence texel
            // (0, 0), and pixel (5, 6) gives (3, 3), hence texel (2, 2). Outside the frame the
            // texture keeps its black.
            const std::uint16_t v = framed ? texel(std::clamp(x - 2, 0, 2), std::clamp(y - 3, 0, 2)) : 0;
            // Widens each channel to 8 bits, truncating: red 23 gives 189, green 45 gives 182 and
            // blue 9 gives 74. GL may round instead, hence the tolerance of 1 below.
            const int expected[3] = {((v >> 11) & 31) * 255 / 31, ((v >> 5) & 63) * 255 / 63,
                                     (v & 31) * 255 / 31};
            const std::uint8_t* got = &pixels[static_cast<std::size_t>((y * 8 + x) * 4)];
            for (int k = 0; k < 3; ++k) {
                EXPECT_LE(std::abs(got[k] - expected[k]), 1) << "at " << x << "," << y << " channel " << k;
            }
        }
    }
}

}  // namespace
}  // namespace graphics
