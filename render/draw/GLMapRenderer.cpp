#include "render/draw/GLMapRenderer.h"

#include "graphics/display/gl/GLSceneContext.h"

namespace render {

namespace {

GLMapRenderer* installedMapRenderer = nullptr;

}  // namespace

GLMapRenderer::~GLMapRenderer() {
    if (installedMapRenderer == this) installedMapRenderer = nullptr;
}

GLMapRenderer* GLMapRenderer::instance() { return installedMapRenderer; }

void GLMapRenderer::install(GLMapRenderer* renderer) { installedMapRenderer = renderer; }

bool GLMapRenderer::hasStencil() {
    // current(), not instance(): asking must not load the system's GL.
    const graphics::GLSceneContext* context = graphics::GLSceneContext::current();
    return context != nullptr && context->hasStencil();
}

}  // namespace render
