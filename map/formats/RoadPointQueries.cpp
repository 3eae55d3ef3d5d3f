/*
 * Answers three questions about the roads of a routing map: which segments lie within a radius of
 * a point, which road point suits a routing request best, and which road is nearest to a screen
 * position. Each query checks that the road data is ready, builds a visitor with a search area and
 * a reference to the caller's result, and passes it to the road enumeration, which calls back per
 * edge. The visitors write into that result as they go, and found() becomes the query's answer.
 * Distances and values in the results are squared, while radii are plain lengths.
 */
#include "map/formats/RoadPointQueries.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/geometry/FixedTrig.h"
#include "base/geometry/PolygonGeometry.h"
#include "base/system/Geo.h"
#include "graphics/display/Screen.h"
#include "graphics/view/MapViewportSeam.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/RoadEnumeration.h"

namespace map {

namespace {

// Both directions, with their opposite carriageways.  Bit 3 is set as the
// road queries always have; the walk gives it no meaning.
constexpr std::uint32_t kPointQueryWalk =
    RoadVisitor::kOppositeCarriageway | RoadVisitor::kBothDirections | (1u << 3);
// Lengths in screen units, scaled by Screen::toPixels.
constexpr float kNearestPointRadius = 5000.0f;
constexpr float kAvoidedSegmentPenalty = 200.0f;
constexpr float kScreenHalfSize = 50.0f;
// Heading classes: a segment against the request's heading, which the
// request would rather avoid, and one along it; 3 (across, or no test made)
// and 0 (no heading) leave both directions open.
constexpr std::int32_t kSegmentAvoided = 2;
constexpr std::int32_t kSegmentOrdinary = 1;
constexpr std::int32_t kSegmentUntested = 3;

// Rounds to the nearest whole unit, halves upwards: 2.25 has the root 1.5 and gives 2. It turns a
// squared value back into a length that can be added to or used as a half height.
std::int32_t roundedRoot(float squared) {
    return static_cast<std::int32_t>(std::floor(std::sqrt(static_cast<double>(squared)) + 0.5));
}

// A box at the edge of the coordinate range stops there instead of wrapping to the far side:
// 2000000000 + 200000000 becomes 2147483647. The sum must arrive in 64 bits, as clamping after a
// 32-bit overflow would come too late.
std::int32_t clampToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

// halfHeight map units of latitude around point, and as many ground units
// of longitude at the latitude cosine.  A cosine of 0 leaves longitudes
// unbounded.
os::Rect rectAround(const os::Point& point, std::int32_t halfHeight, std::int32_t cosine) {
    // Cosines are fixed point with 0x8000 for 1.0. At 0x4000, which is 60 degrees, a halfHeight of
    // 100 gives a halfWidth of 200.
    const std::int64_t halfWidth =
        cosine > 0 ? std::int64_t{halfHeight} * 0x8000 / cosine : std::int64_t{INT_MAX};
    return os::Rect(clampToInt32(point.x - halfWidth), clampToInt32(std::int64_t{point.y} - halfHeight),
                    clampToInt32(point.x + halfWidth), clampToInt32(std::int64_t{point.y} + halfHeight));
}

// The sign of (p - start) x (end - start) in 64-bit arithmetic, wrapping
// as the machine word does at the extremes.
std::int64_t sideOf(const os::Point& p, const os::Point& start, const os::Point& end) {
    // Unsigned, because the product of two full-range differences can exceed a signed 64-bit
    // value, and only unsigned overflow is defined to wrap.
    const auto d = [](std::int32_t a, std::int32_t b) {
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(a) - b);
    };
    // For a segment from (0, 0) to (0, 10) and p at (5, 0) this is 5 * 10 - 0 = 50: with y as
    // latitude, positive means right of the segment's direction and 0 means on its line. No cosine
    // is needed, since each product holds one longitude difference and a positive scale leaves the
    // sign alone.
    return static_cast<std::int64_t>(d(p.x, start.x) * d(end.y, start.y) -
                                     d(p.y, start.y) * d(end.x, start.x));
}

// The graph is tested first, so load(2) is not tried on a map without one. False ends a query
// before its visitor is made.
bool readyForRoadQueries(RoutingVectorMap& map) { return map.graph() != nullptr && map.load(2); }

// The walk of the point queries over the roads whose bounds meet an area
// around the point; a visitor may narrow the area as it finds nearer roads.
class PointQueryVisitor : public RoadVisitor {
public:
    bool accepts(const os::Rect& area) override { return area.overlaps(area_); }
    std::uint32_t walkFlags() const override { return kPointQueryWalk; }

    bool found() const { return found_; }

protected:
    explicit PointQueryVisitor(const os::Rect& area) : area_(area) {}

    // A coarse test against the area as it is now, which may have narrowed since accepts was
    // asked. A long bent road can pass it without coming near the point, so the visitors still
    // measure each segment.
    bool meetsArea(const EdgeVisit& record) const { return record.bounds.overlaps(area_); }

    os::Rect area_;
    bool found_ = false;
};

// Collects each segment closer than the radius, in both directions where the edge has an opposite.
// Distances use the cosine at the point's own latitude, while the nearest-road queries use the
// map's middleCosine().
class SegmentsNearVisitor final : public PointQueryVisitor {
public:
    SegmentsNearVisitor(const os::Point& point, float radius, std::vector<RoadSegmentRecord>& out)
        : PointQueryVisitor(os::Rect().setAround(point, radius)),
          point_(point),
          radius_(radius),
          cosine_(os::fixedCos(point.y)),
          out_(out) {}

    // The area stays as it was made: a fix's neighbourhood, which the
    // index may answer from the entries it keeps around the last fixes.
    bool fixedArea(os::Rect& out) const override {
        out = area_;
        return true;
    }

    void visit(const EdgeVisit& record, const os::Point* points) override {
        if (!meetsArea(record)) return;
        for (std::uint32_t i = 0; i + 1 < record.pointCount; ++i) {
            const os::Point& start = points[i];
            const os::Point& end = points[i + 1];
            os::Point projection;
            const float distance =
                os::geom::squaredDistanceToSegment(start, end, point_, cosine_, projection);
            // The squared distance cannot be compared with the radius, hence the separate plain
            // one. A segment exactly at the radius is left out.
            if (!(os::geo::distanceWithCos(point_, projection, cosine_) < radius_)) continue;
            out_.push_back(RoadSegmentRecord{record.directedId, i, start, end, projection, distance,
                                             record.noOpposite, record.noOpposite ? -1 : record.opposite});
            found_ = true;
            // The same segment seen from the other direction: its ends swap and its index counts
            // from the other end. An edge of 5 points has segments 0 to 3, so 0 becomes 5 - 0 - 2
            // = 3 and 3 becomes 0. Projection and distance do not depend on the direction.
            if (!record.noOpposite)
                out_.push_back(RoadSegmentRecord{record.opposite, record.pointCount - i - 2, end, start,
                                                 projection, distance, record.noOpposite, record.directedId});
        }
    }

private:
    os::Point point_;
    float radius_;
    std::int32_t cosine_;
    std::vector<RoadSegmentRecord>& out_;
};

// The nearest segment for a routing request; each improvement goes to
// improved.
class NearestPointVisitor : public PointQueryVisitor {
public:
    NearestPointVisitor(std::int32_t cosine, const app::RouteOptions* parameters, const os::Point& point,
                        std::int32_t radius, bool useParameters, bool sideSelector)
        : PointQueryVisitor(rectAround(point, radius, cosine)),
          cosine_(cosine),
          parameters_(parameters),
          point_(point),
          useParameters_(useParameters),
          sideSelector_(sideSelector) {}

    void visit(const EdgeVisit& record, const os::Point* points) override {
        if (!meetsArea(record)) return;
        for (std::uint32_t i = 0; i + 1 < record.pointCount; ++i) {
            const os::Point& start = points[i];
            const os::Point& end = points[i + 1];
            os::Point projection;
            float value = os::geom::squaredDistanceToSegment(start, end, point_, cosine_, projection);
            std::int32_t code = kSegmentUntested;
            // The heading can only make a value worse, so it is not asked for a segment that best_
            // already beats. Such a segment keeps the untested code, but it cannot win below
            // either.
            if (useParameters_ && parameters_ != nullptr && (!found_ || !(value > best_))) {
                code = parameters_->headingClass(start, end);
                // Only an edge without an opposite pays for a bad heading; any other can be used
                // the other way, which improved() decides from the code.
                if (record.noOpposite && code == kSegmentAvoided) {
                    const std::int32_t penalty = graphics::ScreenInfo::toPixels(kAvoidedSegmentPenalty);
                    if (penalty > 0) {
                        // The penalty is a length, so it is added to the root and the sum squared
                        // again. With a penalty of 200, a segment 30 away goes from 900 to 230 *
                        // 230 = 52900 and loses to an unpenalised one less than 230 away.
                        const double length = static_cast<double>(penalty) + roundedRoot(value);
                        value = static_cast<float>(length * length);
                    }
                }
            }
            // Of a divided road only the carriageway on the map's driving
            // side counts.
            bool sideTaken = true;
            if (!record.noOpposite) {
                // With sideSelector_ set the point must lie to the right of the segment or on its
                // line, otherwise to the left or on it. Walked the other way the sign flips, so
                // off the line just one direction passes.
                const std::int64_t side = sideOf(point_, start, end);
                sideTaken = sideSelector_ ? side >= 0 : side <= 0;
            }
            // The strict comparison keeps the first of equally good segments. best_ means nothing
            // until found_ is set.
            if ((!found_ || best_ > value) && sideTaken) {
                found_ = true;
                best_ = value;
                improved(record, value, start, end, projection, code);
                // From here on, roads beyond the best value are dropped by their bounds. The root
                // of a penalised value includes the penalty, so the area stays wide enough for a
                // better road farther out.
                area_ = rectAround(point_, roundedRoot(value), cosine_);
            }
        }
    }

protected:
    // Called for each new best, so a later call must overwrite everything an earlier one stored.
    // code is the segment's heading class.
    virtual void improved(const EdgeVisit& record, float value, const os::Point& start, const os::Point& end,
                          const os::Point& projection, std::int32_t code) = 0;

private:
    std::int32_t cosine_;
    const app::RouteOptions* parameters_;
    os::Point point_;
    bool useParameters_;
    bool sideSelector_;
    float best_ = 0;
};

class NearestPointResultVisitor final : public NearestPointVisitor {
public:
    NearestPointResultVisitor(std::int32_t cosine, const app::RouteOptions* parameters,
                              const os::Point& point, std::int32_t radius, bool sideSelector,
                              NearestPointResult& out)
        : NearestPointVisitor(cosine, parameters, point, radius, true, sideSelector), out_(out) {}

protected:
    void improved(const EdgeVisit& record, float value, const os::Point& start, const os::Point& end,
                  const os::Point& projection, std::int32_t code) override {
        // The end points are those of the visited direction, whichever id is chosen below.
        out_.start = os::Point3{start.x, start.y, 0};
        out_.end = os::Point3{end.x, end.y, 0};
        out_.projection = projection;
        out_.value = value;
        // An avoided segment of a two-way road is taken in its other
        // direction.
        if (record.noOpposite || code == kSegmentOrdinary) {
            out_.directedId = record.directedId;
            out_.secondId = -1;
        } else if (code == kSegmentAvoided) {
            out_.directedId = record.opposite;
            out_.secondId = -1;
        } else {
            // The heading favours neither direction, so both are offered.
            out_.directedId = record.directedId;
            out_.secondId = record.opposite;
        }
    }

private:
    NearestPointResult& out_;
};

// Judges roads by their distance in screen pixels as well as on the map. Unlike the routing query
// it leaves its area as constructed.
class ScreenNearestVisitor final : public PointQueryVisitor {
public:
    ScreenNearestVisitor(std::int32_t cosine, const graphics::MapViewportSeam& viewport,
                         const os::Point& point, const os::Rect& area, NearestPointResult& out,
                         std::int32_t& height)
        : PointQueryVisitor(area),
          cosine_(cosine),
          viewport_(viewport),
          point_(point),
          screen_(viewport.mapToScreenClipped(point, nullptr)),
          out_(out),
          height_(height) {}

    void visit3D(const EdgeVisit& record, const os::Point3* points) override {
        if (!meetsArea(record)) return;
        for (std::uint32_t i = 0; i + 1 < record.pointCount; ++i) {
            const os::Point3& start = points[i];
            const os::Point3& end = points[i + 1];
            os::Point screenStart;
            os::Point screenEnd;
            if (viewport_.segmentToScreen(start, end, screenStart, screenEnd) != 2) continue;
            os::Point onScreen;
            // 0x8000 is a cosine of 1.0: both screen axes have the same scale, so x must not be
            // shrunk.
            const float pixels =
                os::geom::squaredDistanceToSegment(screenStart, screenEnd, screen_, 0x8000, onScreen);
            // A negative bestPixels_ means that there is no best yet. Equal pixel distances go on
            // to the map distance below.
            if (bestPixels_ >= 0 && pixels > bestPixels_) continue;

            // A raised road passes under the screen point at another map
            // point than the ground does.
            os::Point projection;
            float value = 0;
            std::int32_t height = 0;
            if (start.z == 0 && end.z == 0) {
                value = os::geom::squaredDistanceToSegment(start.xy(), end.xy(), point_, cosine_, projection);
            } else {
                // A sloping segment is tried at the heights of both ends, and the closer fit gives
                // value, projection and height. With end.z 8 and start.z 0, distances of 40 and 25
                // give 1600 and 625, so 625 and height 0 are kept; on a tie the end's height
                // stays.
                const os::Point underEnd = viewport_.screenToMap(screen_, end.z);
                value =
                    os::geom::squaredDistanceToSegment(start.xy(), end.xy(), underEnd, cosine_, projection);
                height = end.z;
                if (start.z != end.z) {
                    const os::Point underStart = viewport_.screenToMap(screen_, start.z);
                    os::Point startProjection;
                    const float startValue =
                        os::geom::squaredDistanceToSegment(start.xy(), end.xy(), underStart, cosine_,
                                                           startProjection);
                    if (startValue < value) {
                        value = startValue;
                        projection = startProjection;
                        height = start.z;
                    }
                }
            }
            // A segment must be no farther than the best on the map too, so one that is nearer in
            // pixels alone does not replace it. Among equals the later one wins.
            if (!found_ || !(best_ < value)) {
                found_ = true;
                best_ = value;
                bestPixels_ = pixels;
                out_.directedId = record.directedId;
                out_.secondId = record.noOpposite ? -1 : record.opposite;
                out_.start = start;
                out_.end = end;
                out_.projection = projection;
                out_.value = value;
                height_ = height;
            }
        }
    }

private:
    std::int32_t cosine_;
    const graphics::MapViewportSeam& viewport_;
    os::Point point_;
    os::Point screen_;
    NearestPointResult& out_;
    std::int32_t& height_;
    float best_ = 0;
    float bestPixels_ = -1;
};

}  // namespace

// Found records are appended to out, so earlier contents stay. parameters plays no part in the
// radius test and goes to the enumeration alone.
bool RoutingVectorMap::segmentsNear(const os::Point& point, float radius, std::vector<RoadSegmentRecord>& out,
                                    const app::RouteOptions* parameters) {
    if (!readyForRoadQueries(*this)) return false;
    SegmentsNearVisitor visitor(point, radius, out);
    enumerateRoads(visitor, parameters);
    return visitor.found();
}

bool RoutingVectorMap::segmentsNear(const os::Point& point, float radius, std::vector<RoadSegmentRecord>& out,
                                    MapGraphSection& section) {
    // The caller's section is walked through this map's own index, so that must exist as well.
    if (!readyForRoadQueries(*this) || !spatialIndex_) return false;
    SegmentsNearVisitor visitor(point, radius, out);
    map::enumerateRoads(visitor, section, *spatialIndex_);
    return visitor.found();
}

// out is written only when a segment is accepted, so on false it is as the caller left it.
bool RoutingVectorMap::nearestRoadPoint(const os::Point& point, const app::RouteOptions* parameters,
                                        NearestPointResult& out) {
    if (!readyForRoadQueries(*this)) return false;
    const std::int32_t radius = graphics::ScreenInfo::toPixels(kNearestPointRadius);
    // The radius just sets the starting area and is not compared with the distances: a long edge
    // whose bounds touch the area can yield a point farther away.
    NearestPointResultVisitor visitor(middleCosine(), parameters, point, radius, header().graphFlag(), out);
    enumerateRoads(visitor, parameters);
    return visitor.found();
}

bool RoutingVectorMap::nearestRoadToScreenPoint(std::int32_t& height, const os::Point& point,
                                                const graphics::MapViewportSeam& viewport,
                                                const os::Rect& screenArea, NearestPointResult& out) {
    // Set before the early returns, so the caller gets a defined height on false too.
    height = 0;
    if (!readyForRoadQueries(*this)) return false;
    // Kept in 64 bits so that the sums below cannot overflow before they are clamped.
    const std::int64_t half = graphics::ScreenInfo::toPixels(kScreenHalfSize);
    os::Rect area(clampToInt32(point.x - half), clampToInt32(point.y - half), clampToInt32(point.x + half),
                  clampToInt32(point.y + half));
    area.intersectWith(viewport.mapRectOfScreenArea(screenArea));
    // A tap beyond what the view shows of the area finds nothing; the
    // inverted rectangle would still overlap roads on either side.
    if (area.isNull()) return false;
    // The 3D walk supplies the heights that visit3D needs to place raised roads; no route options
    // are passed to it.
    ScreenNearestVisitor visitor(middleCosine(), viewport, point, area, out, height);
    enumerateRoads3D(visitor, nullptr);
    return visitor.found();
}

}  // namespace map
