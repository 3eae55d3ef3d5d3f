/*
 * Builds a GL scene in a local Parts and moves it into parts_ only after every step has worked. A
 * non-null parts_ therefore means the scene is ready, and an early return leaves the object usable
 * but without GL. Frames then ask for the draw state, which is flagged afresh for each view.
 */
#include "render/testing/GLFrameScene.h"

#include "graphics/display/gl/GLLibrarySymbols.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/raster/core/Painter.h"
#include "platform/testing/SoftwareGL.h"
#include "render/gl/GLES1MapRenderer.h"
#include "render/gl/MapDrawStateGL.h"
#include "render/view/MapViewport.h"

namespace render::testing {

namespace {

// The window the scene asks about: the page, ready to draw on.
class PageWindow final : public graphics::SceneWindow {
public:
    explicit PageWindow(os::Point size) : size_(size) {}
    void windowSize(std::int32_t& width, std::int32_t& height) const override {
        width = size_.x;
        height = size_.y;
    }
    graphics::DisplayScale displayScale() const override { return graphics::DisplayScale{}; }
    bool windowSurfaceFlag() const override { return true; }

private:
    os::Point size_;
};

}  // namespace

// Declared in the order they are made; the draw state goes first, the
// library last.
struct GLFrameScene::Parts {
    explicit Parts(os::Point size) : window(size), scenePage(graphics::Argb32, size.x, size.y) {}
    // The draw state holds the renderer's pointer and the renderer was made from the scene's GL
    // state, so they go in that order. The scene is null when the GL library did not load, hence
    // the test.
    ~Parts() {
        drawState.reset();
        renderer.reset();
        if (scene) scene->setWindow(nullptr);
    }

    graphics::GLLibrarySymbols symbols;
    PageWindow window;
    graphics::Painter scenePage;
    std::unique_ptr<graphics::GLSceneContext> scene;
    std::unique_ptr<GLES1MapRenderer> renderer;
    std::unique_ptr<MapDrawStateGL> drawState;
};

GLFrameScene::GLFrameScene(os::Point size) {
    platform::testing::useHeadlessSoftwareGL();
    auto parts = std::make_unique<Parts>(size);
    if (!parts->symbols.loaded()) return;
    parts->scene = std::make_unique<graphics::GLSceneContext>(parts->symbols);
    // The GL state is fetched and dereferenced only after this bind has succeeded.
    if (!parts->scene->bind(&parts->scenePage, size.x, size.y)) return;
    platform::testing::keepGLDriverLoaded();
    parts->scene->setWindow(&parts->window);
    graphics::GLState& state = *parts->scene->glState();
    parts->renderer = std::make_unique<GLES1MapRenderer>(state);
    GLMapRenderer::install(parts->renderer.get());
    // These first flags are placeholders: drawStateFor replaces them before it hands the state
    // out.
    parts->drawState =
        std::make_unique<MapDrawStateGL>(&state, MapDrawStateGL::screenFlags(k3DQuality, true, 0),
                                         parts->renderer.get());
    parts_ = std::move(parts);
}

GLFrameScene::~GLFrameScene() = default;

bool GLFrameScene::ready() const { return parts_ != nullptr; }

// The level is cut to a whole number, so 4.75 counts as 4. The pointer returned stays owned by
// parts_ and lasts as long as this scene.
MapDrawStateGL* GLFrameScene::drawStateFor(const MapViewport& view) {
    if (!parts_) return nullptr;
    // As the map screen sets them every frame.
    parts_->drawState->setFlags(MapDrawStateGL::screenFlags(k3DQuality, view.tiltInUse == view.topDownTilt(),
                                                            static_cast<std::int32_t>(view.level)));
    return parts_->drawState.get();
}

}  // namespace render::testing
