// The window's 3D scene over Mesa's software renderer: bound to a surface's
// painter at its size, lit while bound, the map's GL renderer made with the
// binding, and dark again once released.
#include "program/glue/WindowGLScene.h"

#include <gtest/gtest.h>

#include "app/window/NativeWindow.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLSceneHost.h"
#include "graphics/raster/core/PixelFormat.h"
#include "platform/testing/SoftwareGL.h"
#include "render/draw/GLMapRenderer.h"

namespace program {
namespace {

TEST(WindowGLScene, BindsTheSurfacesPainterAtItsSizeUntilReleased) {
    platform::testing::useHeadlessSoftwareGL();
    app::WindowSurface surface(graphics::Argb32, 320, 240, 0);
    app::WindowSurface other(graphics::Argb32, 320, 240, 0);
    WindowGLScene scene;
    EXPECT_FALSE(scene.isLit());
    EXPECT_FALSE(scene.isBoundTo(surface, 320, 240));

    ASSERT_TRUE(scene.bind(surface, 320, 240))
        << "Mesa's EGL or GLES 1.1 is missing: scripts/setup.sh installs them";
    platform::testing::keepGLDriverLoaded();
    EXPECT_TRUE(scene.isLit());
    EXPECT_TRUE(scene.isBoundTo(surface, 320, 240));
    EXPECT_FALSE(scene.isBoundTo(surface, 640, 480));
    EXPECT_FALSE(scene.isBoundTo(other, 320, 240));
    EXPECT_EQ(graphics::GLSceneContext::current()->host()->painter(), &surface.painter());
    EXPECT_NE(render::GLMapRenderer::instance(), nullptr) << "no map renderer for the bound scene";
    // Neutral colour levels until the settings give others.
    EXPECT_EQ(scene.brightness(), graphics::GLSceneContext::kDefaultLevel);

    scene.release();
    EXPECT_FALSE(scene.isLit());
    EXPECT_FALSE(scene.isBoundTo(surface, 320, 240));
    ASSERT_TRUE(scene.bind(other, 320, 240));
    EXPECT_TRUE(scene.isBoundTo(other, 320, 240));
    scene.release();
    render::GLMapRenderer::destroyInstance();
}

}  // namespace
}  // namespace program
