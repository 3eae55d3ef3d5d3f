/*
 * Keeps one process-wide, unowned pointer to the map renderer in use and builds the 2D bracket
 * from the renderer's own virtual matrix calls.
 */
#include "render/draw/GLMapRenderer.h"

#include "graphics/display/gl/GLSceneContext.h"

namespace render {

namespace {

GLMapRenderer* installedMapRenderer = nullptr;

}  // namespace

GLMapRenderer::~GLMapRenderer() {
    // A renderer that is not the installed one leaves the pointer alone.
    if (installedMapRenderer == this) installedMapRenderer = nullptr;
}

void GLMapRenderer::begin2D(std::int32_t width, std::int32_t height) {
    matrixMode(0);
    pushAndLoadMatrix(nullptr);
    matrixMode(0);
    const auto toFixed = [](std::int32_t v) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 16);
    };
    // Bottom is -height and top is 0, so a 24-row surface spans y from -24 to 0 and row 5 lies at
    // y = -5.
    orthoFixed(0, toFixed(width), -toFixed(height), 0, 0, 0x10000);
    matrixMode(1);
    pushAndLoadMatrix(nullptr);
}

void GLMapRenderer::end2D() {
    matrixMode(0);
    popMatrix();
    matrixMode(1);
    popMatrix();
}

GLMapRenderer* GLMapRenderer::instance() { return installedMapRenderer; }

void GLMapRenderer::install(GLMapRenderer* renderer) { installedMapRenderer = renderer; }

bool GLMapRenderer::hasStencil() {
    // current(), not instance(): asking must not load the system's GL.
    const graphics::GLSceneContext* context = graphics::GLSceneContext::current();
    return context != nullptr && context->hasStencil();
}

}  // namespace render
