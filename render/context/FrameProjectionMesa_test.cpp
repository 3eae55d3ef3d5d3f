// The frame's matrices through the system's Mesa (llvmpipe, headless): a
// checkerboard of ground squares drawn in GL with the matrices exactly as
// loaded lands where the view draws the squares.  The setup script installs
// Mesa; without it this fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/testing/Sanitizers.h"
#include "graphics/display/gl/GLLibrarySymbols.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLSceneHost.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "platform/testing/SoftwareGL.h"
#include "render/context/FrameProjection.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"

#if defined(ORVALIS_ADDRESS_SANITIZER)
// For this whole test program: the sanitizer's tracking of dynamic
// thread-local storage misreads a block of llvmpipe's now and then and
// crashes the leak check at exit.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace render {

namespace {

namespace gl = graphics::gl;

constexpr const char* kMissingMesa = "Mesa's EGL or GLES 1.1 is missing: scripts/setup.sh installs them";
constexpr std::int32_t kWidth = 480;
constexpr std::int32_t kHeight = 272;
constexpr std::int32_t kSquare = 1000;
constexpr graphics::Color kWhite = graphics::color::make(0xFF, 0xFF, 0xFF);
constexpr graphics::Color kColours[2] = {graphics::color::make(0xC0, 0x30, 0x20),
                                         graphics::color::make(0x20, 0x60, 0xC0)};

graphics::GLfixed channel(std::uint32_t c) { return static_cast<graphics::GLfixed>(c * 0x10000 / 255); }

TEST(FrameProjectionMesa, GroundDrawnWithTheFrameMatricesLandsWhereTheViewDrawsIt) {
    platform::testing::useHeadlessSoftwareGL();
    graphics::GLLibrarySymbols symbols;
    ASSERT_TRUE(symbols.loaded()) << kMissingMesa;
    graphics::Painter frame{graphics::Argb32, kWidth, kHeight};
    graphics::GLSceneContext scene(symbols);
    ASSERT_TRUE(scene.bind(&frame, kWidth, kHeight)) << "no EGL pbuffer context (" << kMissingMesa << ")";
    platform::testing::keepGLDriverLoaded();
    graphics::GLState& state = *scene.glState();
    const graphics::GLFunctionTable& gl = state.functions();

    // Tilted and turned, so that a transposed matrix or a wrong sign shows.
    MapViewport view = testing::calibratedView();
    view.setTilt(testing::kScreen, 25);
    view.setRotation(20);
    FramePerspective f;
    ProjectionInput in;
    in.view = &view;
    in.drawRect = os::Rect{0, 0, kWidth, kHeight};
    f.setUpProjection(in);

    scene.host()->beginDrawing();
    state.clear(graphics::GLSceneHost::kKeyColour, true);
    f.loadGLMatrices(gl);
    // Squares from 3 south to 4 north and 4 west to 4 east of the centre,
    // as points relative to the eye in map units (16.16 world units).
    const os::Point c = view.center;
    struct Square {
        os::Point middle;
        int colour;
    };
    std::vector<Square> squares;
    std::vector<graphics::GLfixed> corners[2];
    for (std::int32_t row = -3; row < 4; ++row) {
        for (std::int32_t col = -4; col < 4; ++col) {
            const int colour = (row + col + 8) % 2;
            const std::int32_t x0 = c.x + col * kSquare;
            const std::int32_t y0 = c.y + row * kSquare;
            squares.push_back(Square{os::Point{x0 + kSquare / 2, y0 + kSquare / 2}, colour});
            const std::int32_t xy[6][2] = {
                {x0, y0},           {x0 + kSquare, y0},           {x0, y0 + kSquare},
                {x0 + kSquare, y0}, {x0 + kSquare, y0 + kSquare}, {x0, y0 + kSquare}};
            for (const auto& p : xy) {
                corners[colour].push_back(p[0] - f.eye.x);
                corners[colour].push_back(p[1] - f.eye.y);
                corners[colour].push_back(-f.eye.z);
            }
        }
    }
    gl.glEnableClientState(gl::kVertexArray);
    for (int colour = 0; colour < 2; ++colour) {
        const graphics::Color k = kColours[colour];
        gl.glColor4x(channel(graphics::color::red(k)), channel(graphics::color::green(k)),
                     channel(graphics::color::blue(k)), 0x10000);
        gl.glVertexPointer(3, gl::kFixed, 0, corners[colour].data());
        gl.glDrawArrays(gl::kTriangles, 0, static_cast<graphics::GLsizei>(corners[colour].size() / 3));
    }
    gl.glDisableClientState(gl::kVertexArray);
    EXPECT_EQ(gl.glGetError(), gl::kNoError);

    graphics::Painter target = graphics::testing::makePainter(graphics::Argb32, kWidth, kHeight, kWhite);
    scene.host()->compose(target);
    scene.host()->endDrawing();
    EXPECT_NE(graphics::testing::saveForLooking(target, "frame_projection_ground"), "");

    // The middle of every square is drawn in its colour where the view
    // puts it; nothing covers the sky above the horizon.
    std::int32_t checked = 0;
    for (const Square& s : squares) {
        os::Point at;
        view.mapToScreenInt(s.middle.x, s.middle.y, at);
        if (at.x < 0 || at.x >= kWidth || at.y < 0 || at.y >= kHeight) continue;
        ++checked;
        const std::uint32_t got = graphics::testing::nativeAt(target, at.x, at.y) & 0xFFFFFF;
        EXPECT_EQ(got, kColours[s.colour] & 0xFFFFFF)
            << "square at " << s.middle.x - c.x << ", " << s.middle.y - c.y << " pixel " << at.x << ", "
            << at.y;
    }
    EXPECT_GE(checked, 30);
    for (std::int32_t x = 0; x < kWidth; x += 40) {
        EXPECT_EQ(graphics::testing::nativeAt(target, x, 2) & 0xFFFFFF, kWhite & 0xFFFFFF) << x;
    }
}

}  // namespace

}  // namespace render
