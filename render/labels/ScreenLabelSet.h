// The register of what the label drawing has put on the screen in one frame.
// Label tiles keep their own labels apart in tile pixels, but labels of
// different tiles can still meet on the screen (above all in a rotated or
// tilted view), and labels must leave free the lines drawn over the map.
// Every label is offered here just before it is drawn; the set answers
// whether it may be drawn and remembers it.  All coordinates are screen
// coordinates in 16.16 fixed point unless a name says pixels.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"

namespace render {

struct MapLabel;

// A band on the screen given by its two long edges A and B (such as the
// upper and lower edge of a curved street name), closed by the segments from
// A's first point to B's first point and from A's last to B's last.  The
// edges are runs of the owning set's point store.
struct LabelShape {
    const os::Vector<os::Point>* points = nullptr;
    // Only active shapes block others.
    bool active = false;
    // Of every point of both edges, maxima inclusive.
    os::Rect bounds;
    // -1 when the edge is absent.
    std::int32_t firstA = -1;
    std::int32_t countA = 0;
    std::int32_t firstB = -1;
    std::int32_t countB = 0;
};

// A rectangle offered by a point-like label.  A refused one stays, unplaced,
// and still blocks what is offered after it.
struct ScreenRectEntry {
    bool placed = false;
    os::Rect rect;
    MapLabel* owner = nullptr;
};

// Where a segment meets the border of a width x height pixel rectangle: the
// first border point found and, when the segment meets the border twice,
// the second, the two then in the segment's direction.
struct SegmentClip {
    bool hit = false;
    bool twoPoints = false;
    os::Point firstClip;
    os::Point secondClip;
};

// The border edges are searched top, right, bottom, left, each from corner
// to corner clockwise.  A segment wholly to one side of the rectangle, or a
// rectangle without pixels, gives no hit.
SegmentClip clipSegmentToRect(const os::Point& a, const os::Point& b, std::int32_t width,
                              std::int32_t height);

// Ends included; parallel segments never intersect, even when they overlap.
bool segmentsIntersect(const os::Point& a, const os::Point& b, const os::Point& c, const os::Point& d);
// Exactly one end in the half-open rectangle, or both outside and the
// segment across one of its diagonals.  A segment wholly inside does not
// cross; neither does anything cross an empty rectangle.
bool segmentCrossesScreenRect(const os::Point& a, const os::Point& b, const os::Rect& rect);
bool polylineCrossesRect(const os::Point* points, std::int32_t count, const os::Rect& rect);
// The shape's bounds meet the rectangle and one of its edges crosses it.
bool shapeTouchesRect(const LabelShape& shape, const os::Rect& rect);
// The bounds meet and a segment of s's edges intersects one of t's edges or
// closing segments.
bool shapeCrossesShape(const LabelShape& s, const LabelShape& t);

class ScreenLabelSet {
public:
    // The tests a label asks for.
    static constexpr std::uint32_t kTestRects = 1;
    static constexpr std::uint32_t kTestStreetShapes = 2;
    static constexpr std::uint32_t kTestObstacles = 4;

    // Modes: accept everything and record nothing (a top-down, unrotated
    // view, where the tiles' grids already keep labels apart); keep labels
    // off the first exclusion rectangle only; every test.
    static constexpr std::int32_t kModeAcceptAll = 0;
    static constexpr std::int32_t kModeExclusionsOnly = 1;
    static constexpr std::int32_t kModeFull = 2;

    // A label hidden in the last frame comes back only with this much free
    // room around it (10 pixels), so that labels do not flicker.
    static constexpr std::int32_t kNearMargin = 0xA0000;

    ScreenLabelSet() = default;
    ScreenLabelSet(const ScreenLabelSet&) = delete;
    ScreenLabelSet& operator=(const ScreenLabelSet&) = delete;

    // Empties the set for a new frame, keeping the storage.
    void reset(std::int32_t mode);
    // Screen areas no label may touch.  A non-empty list turns mode 0 into
    // mode 1.  False when the list could not be stored; it is then empty.
    bool setExclusions(const os::Rect* rects, std::uint32_t count);
    // A line of the given width in pixels drawn over the map: the band it
    // covers blocks labels that ask for kTestObstacles.  The points are
    // pixels unless inFixedPoint.  False when nothing could be stored.
    bool addObstacle(const os::Point* points, std::int32_t count, std::int32_t width, bool inFixedPoint);

    // wasHidden is the label's state in the last frame; the caller keeps
    // the negated result as its new state.  A rectangle that overlaps another
    // entry sets that entry's owner stale through markStale.
    bool placeRect(const os::Rect& rect, bool wasHidden, std::uint32_t tests, MapLabel* owner);
    bool placePixelRect(const os::Rect& rect, bool wasHidden, std::uint32_t tests, MapLabel* owner);
    // A street name's outline.  Other street shapes are always tested.
    bool placeShape(const os::Point* edgeA, std::int32_t countA, const os::Point* edgeB, std::int32_t countB,
                    bool wasHidden, std::uint32_t tests);

    std::int32_t mode() const { return mode_; }
    const os::Vector<ScreenRectEntry>& rects() const { return rects_; }
    const os::Vector<LabelShape>& streetShapes() const { return streetShapes_; }
    const os::Vector<LabelShape>& obstacleShapes() const { return obstacleShapes_; }
    const os::Vector<os::Point>& points() const { return points_; }
    const os::Vector<os::Rect>& exclusionRects() const { return exclusionRects_; }

    // Sets the stale flag of a label whose rectangle blocked a newcomer; the
    // layout that owns the labels installs it.
    void (*markStale)(MapLabel*) = nullptr;

private:
    // In modes 1 and 2: whether the rectangle overlaps an exclusion.
    bool rectExcluded(const os::Rect& rect) const;
    bool shapeExcluded(const os::Point* edgeA, std::int32_t countA, const os::Point* edgeB,
                       std::int32_t countB) const;
    // Appends the edges to the point store and the shape to the list; false,
    // with nothing kept, when the storage cannot grow.
    bool appendShape(os::Vector<LabelShape>& list, const os::Point* edgeA, std::int32_t countA,
                     const os::Point* edgeB, std::int32_t countB, bool active);
    bool addObstaclePiece(const os::Point* points, std::int32_t count, std::int32_t halfWidth);

    std::int32_t mode_ = kModeFull;
    os::Vector<ScreenRectEntry> rects_;
    os::Vector<LabelShape> streetShapes_;
    os::Vector<LabelShape> obstacleShapes_;
    os::Vector<os::Point> points_;
    os::Vector<os::Rect> exclusionRects_;
    // An obstacle's points in 16.16 and its two edges while it is built.
    os::Vector<os::Point> fixedScratch_;
    os::Vector<os::Point> edgeScratchA_;
    os::Vector<os::Point> edgeScratchB_;
};

}  // namespace render
