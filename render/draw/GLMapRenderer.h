// The owner of the GL state of the 3D map.  The label drawing asks it how
// text can be masked on a GL frame; the 3D area pass asks the renderer of
// the process to clear the GL buffers before the first building of a
// frame.  Until a renderer is installed there is none, and the tilted view
// draws no buildings.
#pragma once

#include <cstdint>

namespace render {

class GLMapRenderer {
public:
    // Uninstalls itself when it is the installed renderer.
    virtual ~GLMapRenderer();

    // Clears the colour buffer to the colour (red, green and blue in its
    // first three bytes in memory), with withDepth the depth buffer too,
    // and the stencil buffer when the surface has one.
    virtual void clear(std::uint32_t colour, bool withDepth) = 0;

    // The installed renderer (not owned), null when there is none.
    static GLMapRenderer* instance();
    // Null removes it.
    static void install(GLMapRenderer* renderer);

    // Whether the surface of the current GL scene context was made with a
    // stencil buffer; false while there is no context.
    static bool hasStencil();
};

}  // namespace render
