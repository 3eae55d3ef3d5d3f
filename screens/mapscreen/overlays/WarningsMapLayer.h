// The layer of the warning objects (speed cameras and other warning points)
// that the map screen draws after the map.  The warnings subsystem sits above
// the screens and installs the factory of its layer at start-up; until then
// no layer is made and no warning is drawn.
//
// Application thread only.
#pragma once

#include <memory>

namespace render {
class MapRenderContext;
}

namespace screens {

class WarningsMapLayer {
public:
    using Factory = std::unique_ptr<WarningsMapLayer> (*)();

    // Releases the layer's object list and its event connections.
    virtual ~WarningsMapLayer() = default;
    // The warning objects of the frame, each as its icon at its screen point
    // in the map icon size of its screen row.
    virtual void draw(render::MapRenderContext& ctx) = 0;

    // Null puts back the factory that makes none.
    static void install(Factory factory);
    // A new layer from the installed factory; null while none is installed.
    static std::unique_ptr<WarningsMapLayer> make();
    // The factory installed; null while none is.
    static Factory installed();
};

}  // namespace screens
