// The owner of the GL state of the 3D map.  The label drawing asks it how
// text can be masked on a GL frame.
#pragma once

namespace render {

class GLMapRenderer {
public:
    // Whether the surface of the current GL scene context was made with a
    // stencil buffer; false while there is no context.
    static bool hasStencil();
};

}  // namespace render
