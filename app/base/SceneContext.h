// The 3D scene's drawing context as the window layer sees it: it binds to
// the main window's surface, finishes 3D frames, and carries the colour
// levels applied to every frame.  None is installed while the program draws
// in 2D only.
#pragma once

#include <cstdint>

namespace app {

class WindowSurface;

class SceneContext {
public:
    // The colour levels that leave a frame as drawn.
    static constexpr std::int32_t kNeutralLevel = 50;

    virtual ~SceneContext() = default;

    virtual bool isBoundTo(const WindowSurface& surface, std::int32_t width, std::int32_t height) = 0;
    // False when the context cannot use the surface.
    virtual bool bind(WindowSurface& surface, std::int32_t width, std::int32_t height) = 0;
    // The surface is going away.
    virtual void release() = 0;
    // Whether both the display and the rendering context exist, so a 3D frame
    // can be finished.
    virtual bool isLit() = 0;
    virtual void finishFrame() = 0;
    // Brightness and contrast as the painter's colour adjustment takes them.
    virtual std::int32_t brightness() { return kNeutralLevel; }
    virtual std::int32_t contrast() { return kNeutralLevel; }
};

}  // namespace app
