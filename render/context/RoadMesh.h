// The 3D road mesh store of a map window: vertices and rows of road pieces,
// under a lock of its own.  The render context owns one and empties it at
// the start of every frame.
#pragma once

#include <cstdint>

namespace render {

class RoadMesh {
public:
    // Map units between two height rows; the frame start sets it.
    static constexpr std::int32_t kFrameRowHeight = 512;
    static std::int32_t rowHeight();
    static void setRowHeight(std::int32_t height);

    virtual ~RoadMesh() = default;
    // Empties the rows and the vertices under the store's lock.
    virtual void reset() = 0;
};

}  // namespace render
