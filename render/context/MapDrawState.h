// The 3D drawing state of one map, as the render context drives it through
// a frame: its batches, the draw key of the object being drawn and the GL
// scene of the frame.  The render context holds it without owning it; a
// frame without one draws no 3D batches.
#pragma once

#include <cstdint>

namespace map {
class DrawnObjectRegistry;
class MapMeshStore;
}  // namespace map

namespace render {

class MapRenderContext;

class MapDrawState {
public:
    // Bits of flags().
    static constexpr std::uint32_t kFlatOnly = 0x02;
    static constexpr std::uint32_t kNoRamp = 0x20;

    virtual ~MapDrawState() = default;

    // Drops the batches of the previous scale level.
    virtual void clearBatches() = 0;
    // The frame starts: the state points back at the context.
    virtual void beginFrame(MapRenderContext& ctx) = 0;
    // The frame ended: the back pointer is cleared.
    virtual void detachContext() = 0;
    virtual std::uint32_t currentKey() const = 0;
    virtual void selectKey(std::uint32_t key) = 0;
    // A GL scene is active for the batches.
    virtual bool hasActiveScene() const = 0;
    virtual void setupScene() = 0;
    // Draws the batches; what endFrame is given.
    virtual std::int32_t drawBatches(std::int32_t mode) = 0;
    virtual void endFrame(std::int32_t result) = 0;
    virtual std::uint32_t flags() const = 0;
    // Which objects the frame drew already, and where decoded meshes go;
    // null when the state keeps neither.
    virtual map::DrawnObjectRegistry* drawnObjects() { return nullptr; }
    virtual map::MapMeshStore* meshStore() { return nullptr; }
};

}  // namespace render
