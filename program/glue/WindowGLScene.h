// The window layer's 3D scene: OpenGL ES bound to the painter of the main
// window's surface through the process-wide GL scene, so that the map's 3D
// passes draw and lay their frames over what the window shows.  Without a
// usable EGL or GLES 1.1 binding fails and the program draws without GL.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "app/base/SceneContext.h"

namespace program {

class WindowGLScene final : public app::SceneContext {
public:
    bool isBoundTo(const app::WindowSurface& surface, std::int32_t width, std::int32_t height) override;
    // Also makes the map's GL renderer, which needs a bound scene.
    bool bind(app::WindowSurface& surface, std::int32_t width, std::int32_t height) override;
    void release() override;
    bool isLit() override;
    // The map's frames lay their GL pictures over the page themselves.
    void finishFrame() override {}
    std::int32_t brightness() override;
    std::int32_t contrast() override;

private:
    const app::WindowSurface* surface_ = nullptr;
};

}  // namespace program
