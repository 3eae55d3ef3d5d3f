#include "guidance/route/PointRouteBase.h"

#include <algorithm>
#include <new>

#include "app/route/JamSource.h"
#include "base/system/Geo.h"
#include "base/system/IntMath.h"
#include "render/view/MapViewport.h"
#include "render/view/PolylineStore.h"

namespace guidance {

namespace {

// A run's first reservation, and the most it grows by at a time.
constexpr std::uint32_t kRunStep = 128;

// Where a point is drawn for the visibility test: in a tilted view its third
// word (the height) lifts it.
os::Point lifted(const os::Point3& p, bool tilted) {
    if (!tilted) return p.xy();
    const std::int64_t y = std::int64_t{p.y} + p.z;
    return os::Point{p.x, static_cast<std::int32_t>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX))};
}

bool segmentMeets(const os::Point& a, const os::Point& b, const os::Rect& area) {
    os::Rect box;
    box.add(a);
    box.add(b);
    return box.overlaps(area);
}

// The time of a stretch scaled by the element's jam ratio; delay takes the
// difference.  A source that gives no ratio (a zero denominator) leaves
// the time as it is.
std::uint32_t jamScaled(app::JamSource& jams, std::int32_t elementId, std::uint32_t seconds,
                        std::int32_t& delay) {
    std::int32_t a = 1;
    std::int32_t b = 1;
    if (jams.status(static_cast<std::uint32_t>(elementId), a, b) == app::JamSource::kNoInfo || b == 0)
        return seconds;
    const std::int32_t scaled = os::mulDiv(static_cast<std::int32_t>(seconds), a, b);
    delay += scaled - static_cast<std::int32_t>(seconds);
    return static_cast<std::uint32_t>(scaled);
}

}  // namespace

// --- PointRouteIterator ----------------------------------------------------------------------

bool PointRouteIterator::next() {
    const bool wasValid = isValid();
    ++index_;
    return wasValid;
}

RouteIterator* PointRouteIterator::clone() const { return new (std::nothrow) PointRouteIterator(*this); }

// --- PointRouteBase --------------------------------------------------------------------------

PointRouteBase::~PointRouteBase() = default;

const os::Rect& PointRouteBase::bounds() {
    if (bounds_.isNull()) {
        for (std::uint32_t i = static_cast<std::uint32_t>(firstUnpassed_); i < points_.size(); ++i)
            bounds_.add(points_[i].position.xy());
    }
    return bounds_;
}

bool PointRouteBase::atEnd() const { return static_cast<std::uint32_t>(firstUnpassed_) >= points_.size(); }

RouteIteratorHolder PointRouteBase::pointsFromCursor(std::int32_t offset) {
    const std::int64_t index = std::int64_t{firstUnpassed_} + offset;
    // Before the first point or beyond any index: nothing to walk.
    const std::int32_t at = index < 0 || index > INT32_MAX ? -1 : static_cast<std::int32_t>(index);
    return RouteIteratorHolder(new (std::nothrow) PointRouteIterator(points_, at));
}

bool PointRouteBase::endPositions(os::Point& from, os::Point& to, std::uint32_t a, std::uint32_t b) const {
    const std::uint32_t count = points_.size();
    if (a < count && b < count) {
        from = points_[a].position.xy();
        to = points_[b].position.xy();
        return true;
    }
    if (count != 0) from = to = points_.back().position.xy();
    return false;
}

std::int32_t PointRouteBase::remainingPart(const render::MapViewport& view, os::Point& from, os::Point& to,
                                           os::Vector<render::PolylineHandle>& pieces, std::int32_t& status,
                                           app::JamSource*) {
    pieces.resize(0);
    status = JamRun::kNoJamInformation;
    const auto first = static_cast<std::uint32_t>(firstUnpassed_);
    const std::uint32_t last = points_.size() - 1;
    if (!endPositions(from, to, first, last)) return 0;
    return collectVisibleRuns(view, pieces, bounds(), first, last);
}

std::int32_t PointRouteBase::passedPart(const render::MapViewport& view, os::Point& from, os::Point& to,
                                        os::Vector<render::PolylineHandle>& pieces) {
    pieces.resize(0);
    const std::uint32_t last = firstUnpassed_ > 0 ? static_cast<std::uint32_t>(firstUnpassed_) - 1 : 0;
    if (!endPositions(from, to, 0, last)) return 0;
    // The last passed point belongs to the rectangle: the segment that ends
    // there may be all that shows of the passed part.
    os::Rect passed;
    for (std::uint32_t i = 0; i <= last; ++i) passed.add(points_[i].position.xy());
    return collectVisibleRuns(view, pieces, passed, 0, last);
}

std::int32_t PointRouteBase::collectVisibleRuns(const render::MapViewport& view,
                                                os::Vector<render::PolylineHandle>& runs,
                                                const os::Rect& routeRect, std::uint32_t first,
                                                std::uint32_t last) const {
    os::Rect visible;
    view.visibleMapRectWithMargin(view.screenSize, visible);
    if (!visible.overlaps(routeRect)) return 0;
    const bool tilted = view.tilt() != render::MapViewport::topDownTilt();
    const std::uint32_t partCount = points_.size();
    if (partCount == 0) return 0;
    const std::uint32_t end = std::min(last, partCount - 1);
    if (first > end) return 0;

    render::PolylineRecordPool& pool = render::PolylineRecordPool::instance();
    std::int32_t made = 0;
    std::uint32_t i = first;
    os::Point previous = lifted(points_[i].position, tilted);
    ++i;
    bool roomLeft = true;
    while (i <= end && roomLeft) {
        while (i <= end && !segmentMeets(previous, lifted(points_[i].position, tilted), visible)) {
            previous = lifted(points_[i].position, tilted);
            ++i;
        }
        if (i > end) break;

        std::uint32_t reserved = std::min(partCount, kRunStep);
        const std::int32_t start = render::PointBuffer::append(reserved);
        if (start < 0) break;
        const std::int32_t record = pool.allocate();
        render::PolylineHandle handle;
        handle.record = record;
        if (record < 0 || !runs.pushBack(handle)) {
            render::PointBuffer::shrinkBy(reserved);
            break;
        }
        render::PolylineRecord& run = pool.record(record);
        run.points3d = start;
        run.count = static_cast<std::int32_t>(reserved);
        ++made;

        std::uint32_t stored = 0;
        render::PointBuffer::data()[start] = points_[i - 1].position;
        ++stored;
        while (i <= end) {
            if (stored == reserved) {
                const std::uint32_t more = std::clamp(partCount - reserved, 1u, kRunStep);
                if (render::PointBuffer::append(more) < 0) {
                    // The buffer cannot grow: the run ends here, and so does
                    // the geometry.
                    roomLeft = false;
                    break;
                }
                reserved += more;
                run.count = static_cast<std::int32_t>(reserved);
            }
            // The buffer may have moved: address the run anew.
            render::PointBuffer::data()[start + static_cast<std::int32_t>(stored)] = points_[i].position;
            ++stored;
            const os::Point point = lifted(points_[i].position, tilted);
            const bool meets = segmentMeets(previous, point, visible);
            previous = point;
            ++i;
            if (!meets) break;
        }
        render::PointBuffer::shrinkBy(reserved - stored);
        run.count = static_cast<std::int32_t>(stored);
    }
    return made;
}

float PointRouteBase::turnAngleAt(std::uint32_t i) const {
    if (i == 0 || i + 1 >= points_.size()) return 0.0f;
    return os::geo::turnAngle(points_[i - 1].position.xy(), points_[i].position.xy(),
                              points_[i + 1].position.xy());
}

bool PointRouteBase::counts(std::uint32_t i, bool everyPoint) const {
    return everyPoint || i == static_cast<std::uint32_t>(firstUnpassed_) ||
           points_[i].elementId != points_[i - 1].elementId;
}

std::int32_t PointRouteBase::sumCost(bool everyPoint) const {
    std::uint32_t sum = 0;
    for (std::uint32_t i = static_cast<std::uint32_t>(firstUnpassed_); i < points_.size(); ++i)
        if (counts(i, everyPoint)) sum += points_[i].value24();
    return static_cast<std::int32_t>(sum);
}

TravelTime PointRouteBase::sumTravelTime(app::JamSource* jams, bool everyPoint) const {
    std::uint32_t seconds = 0;
    std::int32_t delay = 0;
    for (std::uint32_t i = static_cast<std::uint32_t>(firstUnpassed_); i < points_.size(); ++i) {
        if (!counts(i, everyPoint)) continue;
        const RoutePoint& point = points_[i];
        std::uint32_t s = point.value24() >> 4;
        // A point tied to no element has no jam status.
        if (jams && point.elementId != -1) s = jamScaled(*jams, point.elementId, s, delay);
        seconds += s;
    }
    return TravelTime{static_cast<std::int32_t>(seconds), delay};
}

std::int32_t PointRouteBase::sumJamCost(app::JamSource* jams) const {
    std::uint32_t sum = 0;
    for (std::uint32_t i = static_cast<std::uint32_t>(firstUnpassed_); i < points_.size(); ++i) {
        if (!counts(i, false)) continue;
        const RoutePoint& point = points_[i];
        const std::uint32_t weight = point.value24();
        std::int32_t a = 1;
        std::int32_t b = 1;
        const std::int32_t status = jams && point.elementId != -1
                                        ? jams->status(static_cast<std::uint32_t>(point.elementId), a, b)
                                        : app::JamSource::kNoInfo;
        if (status == app::JamSource::kClosed) return -1;
        // Without a ratio (a zero denominator) the weight stays as it is.
        if (status == app::JamSource::kNoInfo || b == 0) {
            sum += weight;
            continue;
        }
        const std::int64_t scaled = std::int64_t{weight} * a / b;
        sum += scaled < 1 ? 1u : static_cast<std::uint32_t>(scaled);
    }
    return static_cast<std::int32_t>(sum);
}

TravelTime PointRouteBase::cachedTravelTime(app::JamSource* jams, bool everyPoint, std::uint32_t& stamp,
                                            std::int32_t& seconds, std::int32_t& delay) const {
    const std::uint32_t current = jams ? jams->stamp() : 0;
    if (jams && current > stamp) {
        seconds = -1;
        delay = 0;
    }
    if (seconds < 0) {
        const TravelTime sum = sumTravelTime(jams, everyPoint);
        seconds = sum.seconds;
        delay = sum.delay;
        if (jams) stamp = current;
    }
    return TravelTime{seconds, delay};
}

std::uint32_t PointRouteBase::passPoints(std::uint32_t n, std::uint32_t& passed, RoutePoint* out) {
    const auto old = static_cast<std::uint32_t>(firstUnpassed_);
    passed = std::min(n, points_.size() - old);
    firstUnpassed_ = static_cast<std::int32_t>(old + passed);
    if (out && firstUnpassed_ > 0) *out = points_[static_cast<std::uint32_t>(firstUnpassed_) - 1];
    if (passed > 0) bounds_ = os::Rect();
    return old;
}

}  // namespace guidance
