// The scene host over the system's Mesa (llvmpipe, headless): a real EGL
// pbuffer bound to a painter, cleared and drawn through GL, read back and
// composed.  The setup script installs Mesa; without it this fails.
#include <gtest/gtest.h>

#include "base/testing/Sanitizers.h"
#include "graphics/display/gl/GLLibrarySymbols.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLSceneHost.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "platform/testing/SoftwareGL.h"

#if defined(ORVALIS_ADDRESS_SANITIZER)
// For this whole test program: the sanitizer's tracking of dynamic
// thread-local storage guesses a block's bounds from the words before it and,
// for LLVM's block in llvmpipe, now and then reads garbage and crashes the leak
// check at exit, depending on where the heap happened to place the block.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace graphics {
namespace {

using testing::makePainter;
using testing::nativeAt;

class GLSceneHostMesa : public ::testing::Test {
protected:
    void SetUp() override { platform::testing::useHeadlessSoftwareGL(); }
};

constexpr const char* kMissingMesa = "Mesa's EGL or GLES 1.1 is missing: scripts/setup.sh installs them";

TEST_F(GLSceneHostMesa, AClearedFrameComposesToNothingAndAScissoredClearComposesItsRows) {
    GLLibrarySymbols symbols;
    ASSERT_TRUE(symbols.loaded()) << kMissingMesa;
    const struct {
        std::int32_t format;
        std::uint32_t key;
        std::uint32_t green;
    } cases[] = {
        {Argb32, 0xFFFF00FF, 0xFF00FF00},
        {Rgb565, 0xF81F, 0x07E0},
    };
    for (const auto& c : cases) {
        GLSceneContext context(symbols);
        Painter painter(c.format, 64, 64);
        ASSERT_TRUE(context.bind(&painter, 64, 64))
            << "format " << c.format << ": no EGL pbuffer context (" << kMissingMesa << ")";
        platform::testing::keepGLDriverLoaded();
        GLState& state = *context.glState();
        const GLFunctionTable& gl = state.functions();

        // A pattern no GL read-back would produce.
        Painter target = makePainter(c.format, 64, 64);
        for (std::int32_t y = 0; y < 64; ++y) {
            for (std::int32_t x = 0; x < 64; ++x) {
                target.target->storePixel(x, y, static_cast<std::uint32_t>(x * 977 + y * 131) & 0x7BEF);
            }
        }
        const Painter before(target);

        state.clear(GLSceneHost::kKeyColour, true);
        context.host()->compose(target);
        EXPECT_EQ(gl.glGetError(), gl::kNoError);
        int wrong = 0;
        for (std::int32_t y = 0; y < 64; ++y) {
            for (std::int32_t x = 0; x < 64; ++x) {
                if (nativeAt(painter, x, y) != c.key) ++wrong;
                if (nativeAt(target, x, y) != nativeAt(before, x, y)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "format " << c.format << ": host pixel 0 " << std::hex
                            << nativeAt(painter, 0, 0);

        // GL's bottom 16 rows are the painter's last 16.
        gl.glEnable(gl::kScissorTest);
        gl.glScissor(0, 0, 64, 16);
        state.clear(0xFF00FF00, false);
        gl.glDisable(gl::kScissorTest);
        context.host()->compose(target);
        Painter reference(before);
        Painter expected = makePainter(c.format, 64, 64, c.key);
        expected.target->fillRectNative(Rect{0, 48, 64, 64}, c.green);
        Painter::copySameSize(expected, reference, 255, GLSceneHost::kKeyColour);
        EXPECT_EQ(testing::changedPixels(painter, c.key).size(), 64u * 16u);
        EXPECT_TRUE(testing::pixelsOf(painter) == testing::pixelsOf(expected)) << "format " << c.format;
        EXPECT_TRUE(testing::pixelsOf(target) == testing::pixelsOf(reference)) << "format " << c.format;

        // A new size goes through a full release and binds again.
        Painter smaller(c.format, 32, 16);
        ASSERT_TRUE(context.bind(&smaller, 32, 16));
        state.clear(GLSceneHost::kKeyColour, false);
        Painter smallTarget = makePainter(c.format, 32, 16, 0x1234);
        context.host()->compose(smallTarget);
        EXPECT_TRUE(testing::changedPixels(smallTarget, 0x1234).empty()) << "format " << c.format;
        EXPECT_EQ(nativeAt(smaller, 31, 15), c.key);

        context.host()->release();
        EXPECT_FALSE(context.isBound());
    }
}

TEST_F(GLSceneHostMesa, MissingLibrariesMakeBindAnswerFalse) {
    GLLibrarySymbols missing("liborvalis-no-egl.so.1", "liborvalis-no-gles.so.1");
    ASSERT_FALSE(missing.loaded());
    GLSceneContext context(missing);
    Painter painter(Argb32, 64, 64);
    EXPECT_FALSE(context.bind(&painter, 64, 64));
    EXPECT_FALSE(context.isBound());
    Painter target = makePainter(Argb32, 64, 64, 0x11223344);
    context.host()->compose(target);
    context.host()->beginDrawing();
    context.host()->endDrawing();
    context.host()->release();
    EXPECT_TRUE(testing::changedPixels(target, 0x11223344).empty());
}

}  // namespace
}  // namespace graphics
