// What one drawing walk over a map's drawing data runs with: the frame's
// render context when it draws or places labels, or what a search, an
// identify, an object sink or an object visitor wants of it, and the state
// of the walk that changes on the way down the tree (visibility mode, level,
// shift, language).  Both the tree walk and the group section readers take
// it; the render context fills its drawing members (MapDrawParams::init).
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "map/formats/geometry/GroupGeometry.h"

namespace map {

class MapObjectSink;
class MapObjectVisitor;
class MapRenderContextSeam;
class MapSearchFilter;
class ObjectLocator;
class TinsDataBlock;
class TrafficProvider;
struct ObjectInfo;

// What the boxes and points of a walk are tested against: the frame's view
// region when drawing, a rectangle around the point when searching near it.
class MapRegion {
public:
    static constexpr std::int32_t kOutside = 0;
    static constexpr std::int32_t kInside = 1;
    static constexpr std::int32_t kPartly = 2;

    virtual ~MapRegion();
    // kOutside, kInside or kPartly.  An unknown box is partly inside.
    virtual std::int32_t testBox(const ObjectBox& box) const = 0;
    virtual bool testPoint(const os::Point& point) const = 0;

protected:
    MapRegion() = default;
    MapRegion(const MapRegion&) = default;
    MapRegion& operator=(const MapRegion&) = default;
};

// A map rectangle as a region (inclusive bounds); heights are not tested.
class RectRegion final : public MapRegion {
public:
    explicit RectRegion(const os::Rect& rect) : rect_(rect) {}
    // The square of side 2 * halfWidth + 1 around the point.
    static RectRegion aroundPoint(const os::Point& point, std::int32_t halfWidth);

    std::int32_t testBox(const ObjectBox& box) const override;
    bool testPoint(const os::Point& point) const override;
    const os::Rect& rect() const { return rect_; }

private:
    os::Rect rect_;
};

struct MapDrawParams {
    // visibilityMode: kNoCulling, everything below is inside and is not
    // tested; kTestEach, each child is tested; kNotSet before a walk.
    static constexpr std::int32_t kNotSet = 0;
    static constexpr std::int32_t kNoCulling = 1;
    static constexpr std::int32_t kTestEach = 2;

    // The map's drawing data.
    TinsDataBlock* data = nullptr;
    // Null when the walk only searches, identifies, lists or visits.
    MapRenderContextSeam* ctx = nullptr;
    std::int32_t visibilityMode = kNotSet;

    // --- identify: the record to fill for the object at its id ---
    ObjectInfo* identifyTarget = nullptr;
    std::uint32_t identifyFlags = 0;
    // The point whose nearest object point identify flag 0x100 asks for.
    os::Point identifyPoint{0, 0};
    // Reading an identified object's points again: room for pointCount.
    os::Point* pointsOut = nullptr;
    std::uint32_t pointCount = 0;

    // --- the state of the walk ---
    std::uint16_t language = 0;
    // The current detail level, 0 at the top.
    std::uint8_t levelIndex = 0;
    // 32 minus the level's shift byte; 0 at the top.
    std::uint8_t shift = 0;
    std::uint8_t sameShift = 1;
    // Walk the data's second tree (the models of 3D model maps).
    std::uint8_t alternateTree = 0;

    // --- what is wanted ---
    // The view's level zoom: the detail drawn.
    std::uint8_t level = 0;
    // The detail range collected by searches.
    std::uint8_t searchDetailLow = 0;
    std::uint8_t searchDetailHigh = 0;
    // A copy of the render context's byte of that name.
    std::uint8_t simplifiedTypes = 0;
    const MapRegion* frustum = nullptr;
    // Object offsets (tree leaves) or object addresses (group objects).
    std::vector<std::uint32_t>* results = nullptr;
    MapObjectSink* sink = nullptr;
    const MapSearchFilter* filter = nullptr;
    // The group readers' one-object consumers and the object visitor.
    ObjectLocator* locator = nullptr;
    MapObjectVisitor* visitor = nullptr;
    // Copied into every decoded group object.
    std::uint16_t consumerTag = 0;
    // Group objects are decoded with their edge refinements merged in (full
    // detail) unless a walk asks for the coarse rings.
    bool mergeRefinements = true;
    // The traffic classes of the roads' directions: a side line beside each
    // road direction with traffic; null draws none.
    TrafficProvider* trafficProvider = nullptr;
    // z per height step of raised objects.
    std::int32_t heightUnit = 0;
    // Smallest size on screen, in pixels, of a filled group object.
    std::int32_t minimumSize = 0;

    // --- the render context's drawing members ---
    os::Rect clipRect;
    // The clip rectangle grown by a display pixel on each side.
    os::Rect searchRect;
    std::int32_t iconMargin = 0;

    // Sets ctx and lets the context fill the drawing members; without a
    // context the frustum is null.
    static void init(MapDrawParams& params, MapRenderContextSeam* ctx);
};

}  // namespace map
