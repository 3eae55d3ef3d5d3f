/*
 * Ties the current GL scene context to one window surface and remembers which surface that is.
 * bind() sets the pair up, isBoundTo() tells whether it still fits a surface and size, and
 * release() lets both go; the level readers fall back to a neutral value without a context.
 */
#include "program/glue/WindowGLScene.h"

#include "app/window/NativeWindow.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLSceneHost.h"
#include "render/draw/GLMapRenderer.h"

namespace program {

bool WindowGLScene::isBoundTo(const app::WindowSurface& surface, std::int32_t width, std::int32_t height) {
    const graphics::GLSceneContext* scene = graphics::GLSceneContext::current();
    if (scene == nullptr || !scene->isBound() || surface_ != &surface) return false;
    // The size counts as well: the same surface at a new width or height reads as not bound.
    const graphics::GLSceneHost* host = scene->host();
    return host->width() == width && host->height() == height;
}

bool WindowGLScene::bind(app::WindowSurface& surface, std::int32_t width, std::int32_t height) {
    graphics::GLSceneContext& scene = graphics::GLSceneContext::instance();
    // Forgotten before the attempt, so a failed bind leaves no surface recorded and isLit()
    // answers false.
    surface_ = nullptr;
    if (!scene.bind(&surface.painter(), width, height)) return false;
    surface_ = &surface;
    render::GLMapRenderer::create();
    return true;
}

void WindowGLScene::release() {
    surface_ = nullptr;
    graphics::GLSceneContext* scene = graphics::GLSceneContext::current();
    if (scene != nullptr && scene->host() != nullptr) scene->host()->release();
}

bool WindowGLScene::isLit() {
    const graphics::GLSceneContext* scene = graphics::GLSceneContext::current();
    return surface_ != nullptr && scene != nullptr && scene->isBound();
}

std::int32_t WindowGLScene::brightness() {
    const graphics::GLSceneContext* scene = graphics::GLSceneContext::current();
    return scene != nullptr ? scene->brightness() : kNeutralLevel;
}

std::int32_t WindowGLScene::contrast() {
    const graphics::GLSceneContext* scene = graphics::GLSceneContext::current();
    return scene != nullptr ? scene->contrast() : kNeutralLevel;
}

}  // namespace program
