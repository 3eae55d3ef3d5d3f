// The owner of the GL state of the 3D map: the scene state of a tilted
// frame and its reset, the matrix stack, the depth-offset projection of
// layers drawn over others, the winding of front faces, buffer clearing and
// the pass states of the 13 batch kinds.  The label drawing asks it how text
// can be masked on a GL frame; the 3D area pass asks it to clear the GL
// buffers before the first building of a frame.  Until a renderer is
// installed there is none, and the tilted view draws no buildings.
//
// The program's renderer over OpenGL ES 1.1 is made by create() (in
// render/gl/); tests derive their own.
#pragma once

#include <cstdint>

namespace render {

class GLPassState;
class MapRenderContext;

class GLMapRenderer {
public:
    // Batch kinds, each with its pass state.
    static constexpr std::int32_t kBatchKinds = 13;
    // Bit of setupSceneState's flags: no fog, whatever the skin says.
    static constexpr std::uint32_t kNoFog = 0x04;

    // Uninstalls itself when it is the installed renderer.
    virtual ~GLMapRenderer();

    // The GL state the batches of a tilted frame are drawn in: the frame's
    // matrices, culling, light 0 configured (lighting itself is switched on
    // by the pass states), colour material, depth test and, when the skin
    // has fog for the view, the fog parameters.
    virtual void setupSceneState(const MapRenderContext& ctx, std::uint32_t flags) = 0;
    // Lighting, light 0, culling, colour material and depth test off.
    virtual void resetSceneState() = 0;
    // 0 projection, 1 model-view, 2 texture; any other kind the model-view.
    virtual void matrixMode(std::int32_t kind) = 0;
    // Sixteen 16.16 values in GL's column order; null loads the identity.
    virtual void loadMatrix(const std::int32_t* matrix) = 0;
    virtual void pushMatrix() = 0;
    virtual void pushAndLoadMatrix(const std::int32_t* matrix) = 0;
    virtual void popMatrix() = 0;
    // 16.16 values; the angle in 16.16 degrees.
    virtual void translate(std::int32_t x, std::int32_t y, std::int32_t z) = 0;
    virtual void rotate(std::int32_t angle, std::int32_t x, std::int32_t y, std::int32_t z) = 0;
    virtual void scale(std::int32_t x, std::int32_t y, std::int32_t z) = 0;
    virtual void orthoFloat(float left, float right, float bottom, float top, float zNear, float zFar) = 0;
    virtual void orthoFixed(std::int32_t left, std::int32_t right, std::int32_t bottom, std::int32_t top,
                            std::int32_t zNear, std::int32_t zFar) = 0;
    // Pushes the projection and loads the frame's projection with its depth
    // term (element 10) moved by offset (16.16); endDepthOffset pops it.
    virtual void beginDepthOffset(const MapRenderContext& ctx, std::int32_t offset) = 0;
    virtual void endDepthOffset() = 0;
    // Counter-clockwise front faces (the back faces of see-through objects
    // first), and back to clockwise.
    virtual void setReversedWinding() = 0;
    virtual void setNormalWinding() = 0;
    // Clears the colour buffer to the colour (red, green and blue in its
    // first three bytes in memory), with withDepth the depth buffer too,
    // and the stencil buffer when the surface has one.
    virtual void clear(std::uint32_t colour, bool withDepth) = 0;

    // The pass state of a batch kind (0 to 12); null for any other kind.
    virtual GLPassState* batchKind(std::int32_t kind) const = 0;
    // Whether the last setupSceneState found fog for the view; the pass
    // states of the fogged kinds switch GL_FOG on by it.
    virtual bool fogEnabled() const = 0;

    // Bracket 2D drawing on a GL frame: a pixel projection (origin top
    // left, rows at y = -row) and an identity model-view, both pushed.
    void begin2D(std::int32_t width, std::int32_t height);
    void end2D();

    // The installed renderer (not owned), null when there is none.
    static GLMapRenderer* instance();
    // Null removes it.
    static void install(GLMapRenderer* renderer);

    // At start-up: when none is installed and the current GL scene context
    // has a complete function table, makes the program's renderer over it
    // and installs it.  Answers the installed renderer, null without GL.
    static GLMapRenderer* create();
    // Deletes what create() made (a renderer installed by other means is
    // only uninstalled).
    static void destroyInstance();

    // Whether the surface of the current GL scene context was made with a
    // stencil buffer; false while there is no context.
    static bool hasStencil();
};

}  // namespace render
