// The outline strips of the 3D area pass (the outlines of 3D buildings),
// collected while a frame draws and drawn once at its end through GL.  The
// render context owns one when the 3D drawing is there; without one there
// are no outlines.
#pragma once

namespace graphics {
class GLState;
}

namespace render {

class StripBuilder {
public:
    virtual ~StripBuilder() = default;
    virtual bool hasPoints() const = 0;
    virtual void draw(graphics::GLState& gl) = 0;
    virtual void clear() = 0;
};

}  // namespace render
