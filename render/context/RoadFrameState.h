// The road side of a frame's render context: the row lists the decoded road
// polylines are registered in, their end-point groups, the polylines drawn
// after the map sections, the one-way arrow queue with the point indexes
// that join its segments into chevron chains, the road pieces collected for
// the tilted view's chains, and the chain mode's held piece.  All of it lives
// for one frame; the storage stays with the context.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "graphics/raster/core/PixelFormat.h"
#include "render/context/RoadNodes.h"
#include "render/draw/ChevronStrip.h"
#include "render/view/PolylineStore.h"

namespace map {
class Map;
class TrafficProvider;
}  // namespace map

namespace render {

// Traffic jams of the frame, as the frame driver and the road drawing ask
// them (the traffic module's overlay).
class JamOverlay {
public:
    virtual ~JamOverlay() = default;
    // The jams want moving chevrons on the roads.
    virtual bool animatesChevrons() const = 0;
    // Before the maps of a frame are drawn: the overlay gathers the jams of
    // the atlas's maps in view.  Nothing by default.
    virtual void prepareFrame(map::Map& atlas) { (void)atlas; }
    // The traffic classes of the road directions of one map of the atlas,
    // for the area drawn, as the side lines beside its roads show them;
    // null when the map has no traffic.  It lives until the next
    // prepareFrame.
    virtual map::TrafficProvider* sideLines(std::int32_t mapNumber, const os::Rect& area) {
        (void)mapNumber;
        (void)area;
        return nullptr;
    }
};

struct DeferredPolyline {
    PolylineHandle ref;
    os::Point start{0, 0};
    os::Point end{0, 0};
};

struct RowSortItem {
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
    PolylineHandle ref;
};

// A road whose one-way arrows are drawn after all rows.  count 0: an empty
// slot.
struct QueuedArrowSegment {
    std::int32_t flatIndex = -1;
    std::int32_t heightIndex = -1;
    std::int32_t count = 0;
    std::uint16_t roadType = 0;
    std::uint16_t halfWidth = 0;
    graphics::Color arrowColor = 0;
    graphics::Color arrowOutlineColor = 0;
    os::Point start{0, 0};
    os::Point end{0, 0};
};

// A piece of the road mesh: its row and its index in the row.
struct RoadPieceRef {
    std::int32_t row = 0;
    std::int32_t index = 0;
};

struct RoadFrameState {
    static constexpr std::int32_t kRowLists = 14;

    // A polyline of row r in 1..13 goes to list 14 - r, any other to 0.
    os::Vector<PolylineHandle> rowLists[kRowLists];
    EndPointGroups roadNodeBuckets;
    os::Vector<DeferredPolyline> deferredPolylines;
    os::Vector<RowSortItem> rowSortScratch;
    os::Vector<QueuedArrowSegment> queuedSegments;
    PointHashMap segmentStartIndex;
    PointHashMap segmentEndIndex;
    // Road pieces whose arrows are drawn as joined chevron chains.
    os::Vector<RoadPieceRef> roadLines;
    // The chain mode's held piece (a record of its own, read reversed) and
    // the caps: the held piece's start cap, the chain's end cap.
    PolylineHandle pendingPolyline;
    std::uint8_t pendingCaps[2] = {0, 0};
    ChevronScratch stripPair;
    // A chain of queued segments being joined, and its points merged.
    os::Vector<QueuedArrowSegment> chain;
    os::Vector<os::Point> chainPoints;
    os::Vector<os::Point3> chainPoints3;
};

// The height of the first point in the handle's direction: 0 for a line
// without points with heights.
std::int32_t endHeight(const PolylineHandle& ref);
// Moves the first point in the handle's direction by (dx, dy), in whichever
// buffer holds it.
void moveEnd(const PolylineHandle& ref, std::int32_t dx, std::int32_t dy);

}  // namespace render
