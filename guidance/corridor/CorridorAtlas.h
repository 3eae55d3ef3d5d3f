// What the corridor search asks of the open atlas: a walk over the roads
// from a start, segment by segment, the objects of a request near a
// rectangle, road elements and whether an object can be reached.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"

namespace app {
class RouteOptions;
}

namespace map {
class FoundObject;
struct SearchRequest;
}  // namespace map

namespace guidance {

// One road segment of the walk: thirteen words, of which the search reads
// the link index, the element, the three distances and the end points.
struct CorridorSegment {
    std::int32_t words[13] = {0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0};

    std::int32_t linkIndex() const { return words[1]; }
    std::int32_t elementId() const { return words[4]; }
    // Metres along the walk: a where the segment ends, b the part of the
    // element before the segment, c the route distance.
    std::int32_t a() const { return words[5]; }
    std::int32_t b() const { return words[6]; }
    std::int32_t c() const { return words[7]; }
    os::Point end1() const { return {words[8], words[9]}; }
    os::Point end2() const { return {words[10], words[11]}; }
};

// How the walk reached an element: the link before it, and the two points
// of the link's last piece.
struct CorridorLink {
    std::int32_t previous = -1;
    std::int32_t elementId = -1;
    bool continues = false;
    os::Point from;
    os::Point to;
};

// A road element's polyline, its length word and class word.
struct CorridorElement {
    std::vector<os::Point> shape;
    std::int32_t length = 0;
    std::uint32_t classWord = 0;
};

class CorridorCallbacks {
public:
    virtual ~CorridorCallbacks() = default;
    // A segment walked; true asks the walk to pause after it.
    virtual bool onSegment(const CorridorSegment& segment) = 0;
    virtual bool isRouteElement(std::int32_t elementId) = 0;
    virtual std::int32_t width() = 0;
};

class CorridorWalker {
public:
    virtual ~CorridorWalker() = default;
    // Walks the next segment (reported through the callbacks); false when
    // nothing is left to walk.
    virtual bool more() = 0;
    // Null for an index the walk does not hold.
    virtual const CorridorLink* link(std::int32_t index) = 0;
};

// An object the atlas found near a segment.
class CorridorObjectSource {
public:
    virtual ~CorridorObjectSource() = default;
    // The object, from the shared object list; null when it cannot be read.
    virtual map::FoundObject* fetch() = 0;
    // Its shape points; empty for an object with a position only.
    virtual std::vector<os::Point> shape() = 0;
    // Whether it passes the request's type set and text pattern.
    virtual bool matches(const map::SearchRequest& request) = 0;
};

class CorridorObjectSink {
public:
    virtual ~CorridorObjectSink() = default;
    virtual void onObject(std::uint32_t key, std::uint32_t index, CorridorObjectSource& source,
                          bool filter) = 0;
};

class CorridorAtlas {
public:
    static constexpr std::uint64_t kNoObject = ~std::uint64_t{0};
    // Element read modes: the summary of a segment's element, its full
    // shape, and a linked element's shape.
    static constexpr std::int32_t kSummary = 2;
    static constexpr std::int32_t kLinkedShape = 4;
    static constexpr std::int32_t kShape = 5;

    virtual ~CorridorAtlas() = default;
    // A walk from start, or from the start of elementId when it is not -1,
    // counting its distances on from walked metres.
    virtual std::unique_ptr<CorridorWalker> createCorridorWalker(os::Point start,
                                                                 const app::RouteOptions& options,
                                                                 CorridorCallbacks& callbacks,
                                                                 std::int32_t walked,
                                                                 std::int32_t elementId) = 0;
    // Reports the request's objects in the rectangle; answers the squared
    // map distance of the nearest object beyond it, kNoObject for none.
    virtual std::uint64_t enumerateObjects(const os::Rect& area, const map::SearchRequest& request,
                                           CorridorObjectSink& sink) = 0;
    virtual std::int32_t isObjectAccessible(std::uint32_t key, std::uint32_t index, std::int32_t elementId,
                                            const app::RouteOptions& options) = 0;
    virtual bool readElement(std::int32_t elementId, std::int32_t mode, CorridorElement& out) = 0;
};

}  // namespace guidance
