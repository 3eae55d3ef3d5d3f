/*
 * Drives the stencil query and the installed pointer, both process-wide state, through a recording
 * GL in place of a driver, and looks at them again once the scoped objects are gone.
 */
#include "render/draw/GLMapRenderer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/RecordingGL.h"
#include "render/gl/GLES1MapRenderer.h"

namespace render {

namespace {

constexpr std::int32_t kEglStencilSize = 0x3026;

TEST(GLMapRenderer, HasStencilFollowsTheSurfaceOfTheCurrentSceneContext) {
    // A context from elsewhere in the process would make the last check meaningless, so its
    // presence is noted first.
    const bool before = graphics::GLSceneContext::current() != nullptr;
    for (const std::int32_t stencil : {8, 0}) {
        graphics::RecordingGL gl;
        graphics::Painter painter{graphics::Argb32, 32, 24};
        graphics::GLSceneContext context{gl};
        // Answers the config query by writing the size through the fourth argument; other
        // attributes are left unwritten but still report success.
        gl.onCall("eglGetConfigAttrib", [stencil](const graphics::GLCall& call) -> std::int64_t {
            if (call.integer(2) == kEglStencilSize)
                *static_cast<std::int32_t*>(const_cast<void*>(call.pointer(3))) = stencil;
            return 1;
        });
        ASSERT_TRUE(context.bind(&painter, 32, 24));
        EXPECT_EQ(GLMapRenderer::hasStencil(), stencil > 0) << stencil;
    }
    // With the contexts gone, a process that had none has no stencil.
    if (!before) {
        EXPECT_FALSE(GLMapRenderer::hasStencil());
    }
}

class NoClear final : public GLES1MapRenderer {
public:
    using GLES1MapRenderer::GLES1MapRenderer;
    void clear(std::uint32_t, bool) override {}
};

TEST(GLMapRenderer, NoneUntilOneIsInstalledAndNoneOnceItIsGone) {
    EXPECT_EQ(GLMapRenderer::instance(), nullptr);
    {
        graphics::RecordingGL gl;
        graphics::GLState state(gl);
        NoClear renderer(state);
        GLMapRenderer::install(&renderer);
        EXPECT_EQ(GLMapRenderer::instance(), &renderer);
        // Declared after renderer and so destroyed before it: its destructor finds another pointer
        // installed and must not clear it.
        NoClear other(state);
    }
    EXPECT_EQ(GLMapRenderer::instance(), nullptr);
}

}  // namespace

}  // namespace render
