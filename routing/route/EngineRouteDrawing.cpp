/*
 * Turns a route's elements into polyline pieces by walking forwards from the current position, or
 * backwards to the route's start, and leaving out what lies outside the view. Both drawing
 * functions build a RouteDrawingWalk for a single call; it holds the scale, the smoothing distance
 * and the piece builder. Each round moves an element cursor to an element in view, makes a shape
 * cursor from it and feeds points to the builder until the view or the route is left. The forward
 * walk reads the clip rectangle in the route's drawing state, so drawRemainingPart sets it, and
 * any smoothing, before the walk starts.
 */
#include "routing/route/EngineRouteDrawing.h"

#include "app/route/JamSource.h"
#include "render/view/MapViewport.h"
#include "routing/route/EngineRoute.h"
#include "routing/route/RoutePieces.h"

namespace routing {

namespace {

constexpr std::int32_t kSmoothingPixelsPerDensity = 40;

// Gives 1 for a rise, -1 for a fall and 0 for level, from the heights of the first and last
// points; what happens between them does not count. A shape of fewer than two points is level.
std::int32_t slopeOf(RouteElement& element) {
    const std::vector<os::Point3>& shape = element.shape();
    if (shape.size() < 2) return 0;
    const std::int32_t rise = shape.back().z - shape.front().z;
    return (rise > 0) - (rise < 0);
}

// Metres from the start of the chain element a half belongs to, to the
// half's start.
std::uint32_t offsetInTop(RouteElement& element) {
    // Climbs towards the chain element and adds the first half's length at each level reached from
    // the second half. If a top holds 300 m and then a half split into 200 m and 100 m, the 100 m
    // element gives 200 + 300 = 500.
    std::uint32_t offset = 0;
    for (RouteElement* e = &element; e->parent() != nullptr; e = e->parent()) {
        RouteElement* first = e->parent()->half(0);
        if (e != first && first != nullptr) offset += first->length();
    }
    return offset;
}

// One walk over the route's elements for one view.
class RouteDrawingWalk {
public:
    RouteDrawingWalk(EngineRoute& route, const render::MapViewport& view,
                     os::Vector<render::PolylineHandle>& pieces, app::JamSource* jams)
        : route_(route),
          store_(route.store()),
          scale_(RouteDrawingScale::of(view)),
          builder_(pieces, scale_.dedupeShift),
          jams_(jams) {
        view.visibleMapRectWithMargin(view.screenSize, visible_);
    }

    const os::Rect& visible() const { return visible_; }
    const RouteDrawingScale& scale() const { return scale_; }
    // Flat views drop the height, so the points handed to the builder have z 0; tilted views keep
    // it.
    os::Point3 pointOf(const os::Point3& p) const { return scale_.tilted ? p : os::Point3{p.x, p.y, 0}; }

    // Zero, the starting value, turns smoothing off: shortcuts are then unpacked by level alone
    // and elements are not pooled into stretches.
    void setSmoothing(std::uint32_t metres) { smoothing_ = metres; }

    // --- The part ahead ---------------------------------------------------------------------

    void drawAhead() {
        // Each round draws one unbroken run through the view, so a route that leaves the view and
        // comes back takes several rounds.
        RouteElementCursor at = store_.currentPosition().elements();
        while (!at.onEmpty() && !builder_.failed()) {
            skipToViewport(at);
            if (at.onEmpty()) break;
            // Elements shorter than half the smoothing distance are pooled; with smoothing at 100
            // m, a 50 m element already keeps its own status.
            run_.setThreshold(smoothing_ / 2);
            run_.clear();
            // A status decided before a gap must not be carried across it, so each round decides
            // afresh.
            stretchEnd_ = nullptr;
            RouteShapeCursor walk = startOf(at);
            if (!emitAhead(walk)) break;
            // The walk stopped on an element that does not meet the view, so stepping past it
            // loses nothing.
            at = walk.elements();
            at.next();
        }
    }

    // --- The part driven ------------------------------------------------------------------------

    void drawPassed(const RouteShapeCursor& current) {
        RouteElementCursor at = current.elements();
        bool fromCurrent = true;
        while (!builder_.failed()) {
            RouteShapeCursor walk;
            // Only the first round may begin in the middle of an element, at the current position;
            // later ones begin at the last point of the element found.
            if (fromCurrent && !at.onEmpty() && overlaps(at)) {
                walk = current;
            } else {
                skipBackToViewport(at);
                if (at.onEmpty()) break;
                walk = RouteShapeCursor(at, 0);
                walk.toLastPoint();
            }
            fromCurrent = false;
            if (!emitPassed(walk)) break;
            at = walk.elements();
            at.prev();
            if (at.onEmpty()) break;
        }
    }

private:
    bool overlaps(const RouteElementCursor& at) const { return at.element()->bounds().overlaps(visible_); }
    bool unpacks(RouteElement& element) const {
        const RouteElementRecord& record = element.record();
        if (!record.isShortcut()) return false;
        // Two reasons open a shortcut: its level is too coarse for the scale, or it is long enough
        // that one status for the whole of it would hide changes along it.
        return record.level() < scale_.detailLevel || (smoothing_ != 0 && element.length() >= smoothing_);
    }
    std::uint8_t detailLimit() const {
        // Tilted views go down to full detail because pieces split by slope, and a shortcut's two
        // end heights could hide a climb and a descent between them.
        return static_cast<std::uint8_t>(scale_.tilted ? RouteElementCursor::kFullDetail
                                                       : scale_.detailLevel);
    }

    void skipToViewport(RouteElementCursor& at) {
        // With the limits at zero the cursor is not asked to unpack anything itself, so shortcuts
        // out of view are passed whole and this loop opens just those that meet the view.
        at.setLevelLimit(0);
        at.setLengthLimit(0);
        for (;;) {
            while (!at.onEmpty() && !overlaps(at)) at.next();
            // A shortcut whose half cannot be had is kept and drawn whole. After a descent the
            // loop runs again, since the half entered may itself lie outside the view.
            if (at.onEmpty() || !unpacks(*at.element()) || at.element()->split(0) == nullptr) break;
            at.descend(0);
        }
        // The limits go back on so that the walk made from this cursor unpacks to the right detail
        // by itself.
        at.setLevelLimit(static_cast<std::uint8_t>(scale_.detailLevel));
        if (smoothing_ != 0) at.setLengthLimit(smoothing_);
    }

    void skipBackToViewport(RouteElementCursor& at) {
        at.setLevelLimit(0);
        at.setLengthLimit(0);
        for (;;) {
            while (!at.onEmpty() && !overlaps(at)) at.prev();
            // Going backwards, the second half comes first, hence split and descend with 1 where
            // the forward search uses 0.
            if (at.onEmpty() || !unpacks(*at.element()) || at.element()->split(1) == nullptr) break;
            at.descend(1);
        }
        at.setLevelLimit(detailLimit());
    }

    // Where the walk over the element at begins: its first point, or the
    // current position inside it, found by walking the halves the limits
    // unpack to the same metres as the store's own cursor stands at.
    RouteShapeCursor startOf(const RouteElementCursor& at) {
        const RouteShapeCursor current = store_.currentPosition();
        RouteElement* top = current.hasShape() ? current.element()->top() : nullptr;
        // Only the first walk may start at the current position: a later
        // one in another half of the same element lies ahead of it.
        const bool first = firstWalk_;
        firstWalk_ = false;
        if (!first || top == nullptr || at.element()->top() != top) {
            RouteShapeCursor start(at, 0);
            if (scale_.tilted) start.setLevel(RouteElementCursor::kFullDetail, false);
            return start;
        }
        // The store's cursor may stand at another level of detail than the one drawn, so its place
        // is carried over as metres from the top's start, not as a point index.
        const std::uint32_t metres = offsetInTop(*current.element()) +
                                     current.element()->metresTo(static_cast<std::uint32_t>(current.index()));
        RouteElementCursor fine(&store_, top);
        fine.setLevelLimit(detailLimit());
        if (smoothing_ != 0) fine.setLengthLimit(smoothing_);
        RouteShapeCursor walk(fine, 0);
        std::uint32_t walked = 0;
        while (walk.hasShape()) {
            const std::uint32_t segment = walk.segmentLength();
            // Stops at the last point not beyond the target. With segments of 100, 150 and 200 m
            // and a target of 250 m, two are taken and the third, reaching 450, is not.
            if (walked + segment > metres) break;
            // The step is tried on a copy, so walk stays inside the top element when the next
            // point belongs to another one.
            RouteShapeCursor ahead = walk;
            if (!ahead.nextPoint() || ahead.element()->top() != top) break;
            walked += segment;
            walk = ahead;
        }
        return walk;
    }

    std::uint8_t rawStatus(const RouteElementCursor& at) {
        if (!at.element()->bounds().overlaps(route_.drawingState().clip)) return kNoJamStatus;
        return static_cast<std::uint8_t>(route_.jamStatus(at, *jams_));
    }

    // The element after at whose bounds meet the view, or at's own when
    // there is none.
    const RouteElement* nextMeeting(const RouteElementCursor& at) {
        RouteElementCursor ahead = at;
        for (ahead.next(); !ahead.onEmpty(); ahead.next())
            if (overlaps(ahead)) return ahead.element();
        return at.element();
    }

    // The status an element is drawn with: its own when it is long, else
    // the status of most of the stretch of short elements it begins.
    std::uint8_t smoothedStatus(const RouteElementCursor& at, std::int32_t slope, std::uint8_t current) {
        RouteElement& element = *at.element();
        if (!element.bounds().overlaps(route_.drawingState().clip)) return kNoJamStatus;
        const std::uint32_t threshold = run_.threshold();
        if (threshold == 0 || element.length() >= threshold) {
            stretchEnd_ = nextMeeting(at);
            return rawStatus(at);
        }
        // Inside a stretch already decided, the element keeps the status being drawn until the
        // walk reaches the stretch's end.
        if (stretchEnd_ != nullptr && stretchEnd_ != &element) return current;
        run_.clear();
        stretchEnd_ = &element;
        if (run_.add(element.length(), rawStatus(at))) {
            stretchEnd_ = nextMeeting(at);
        } else {
            RouteElementCursor ahead = at;
            for (;;) {
                ahead.next();
                if (ahead.onEmpty()) {
                    // The route ends within the stretch. Its own first element serves as the end
                    // mark: the walk is past it from here on, so the remaining elements keep this
                    // status.
                    stretchEnd_ = &element;
                    break;
                }
                RouteElement& next = *ahead.element();
                if (!overlaps(ahead) || (scale_.tilted && slopeOf(next) != slope) ||
                    next.length() >= threshold) {
                    stretchEnd_ = &next;
                    break;
                }
                if (run_.add(next.length(), rawStatus(ahead))) {
                    stretchEnd_ = nextMeeting(ahead);
                    break;
                }
            }
        }
        const std::uint8_t status = run_.dominant(current);
        run_.clear();
        return status;
    }

    std::uint8_t statusOf(const RouteElementCursor& at, std::int32_t slope, std::uint8_t current) {
        // The null check here is what allows rawStatus to dereference jams_.
        return jams_ != nullptr ? smoothedStatus(at, slope, current) : kNoJamStatus;
    }

    // Answers whether the walk is still on the route.
    bool emitAhead(RouteShapeCursor& walk) {
        const os::Point3 first = pointOf(walk.point());
        RouteElementCursor firstElement = walk.elements();
        std::int32_t slope = slopeOf(*firstElement.element());
        // A piece is started only once a second point is known to exist.
        if (!walk.nextPoint()) return false;
        builder_.start(statusOf(firstElement, slope, kNoJamStatus), false);
        builder_.append(first);
        builder_.append(pointOf(walk.point()));
        const RouteElement* inside = firstElement.element();
        // The test is on the element's bounds, so an element that meets the view is drawn to its
        // end, even where it runs outside.
        while (!builder_.failed() && overlaps(walk.elements())) {
            if (walk.element() != inside) {
                inside = walk.element();
                const std::int32_t newSlope = slopeOf(*walk.element());
                const std::uint8_t status = statusOf(walk.elements(), newSlope, builder_.status());
                // Runs before the next point is appended, so the split falls on the joint between
                // the two elements.
                if (status != builder_.status() || (scale_.tilted && newSlope != slope))
                    builder_.start(status, false);
                slope = newSlope;
            }
            if (!walk.hasMore()) {
                // Nothing is left to append; this step takes the walk off the route, which the
                // answer below reports.
                walk.nextPoint();
                break;
            }
            walk.nextPoint();
            builder_.append(pointOf(walk.point()));
        }
        builder_.finish();
        return walk.hasShape();
    }

    bool emitPassed(RouteShapeCursor& walk) {
        const os::Point3 first = pointOf(walk.point());
        if (!walk.prevPoint()) return false;
        builder_.start(kNoJamStatus, true);
        builder_.append(first);
        builder_.append(pointOf(walk.point()));
        while (!builder_.failed() && overlaps(walk.elements())) {
            if (!walk.prevPoint()) break;
            builder_.append(pointOf(walk.point()));
        }
        builder_.finish();
        return walk.hasShape();
    }

    EngineRoute& route_;
    RouteElementStore& store_;
    // Must stay declared before builder_, whose initialiser reads dedupeShift from it.
    RouteDrawingScale scale_;
    RoutePieceBuilder builder_;
    app::JamSource* jams_;
    os::Rect visible_;
    std::uint32_t smoothing_ = 0;
    JamRunAccumulator run_;
    // Where the stretch whose status was decided ends; null for none.
    const RouteElement* stretchEnd_ = nullptr;
    bool firstWalk_ = true;
};

}  // namespace

std::int32_t smoothingPixels(const render::MapViewport& view) {
    return view.density * kSmoothingPixelsPerDensity;
}

std::int32_t drawRemainingPart(EngineRoute& route, const render::MapViewport& view, os::Point& from,
                               os::Point& to, os::Vector<render::PolylineHandle>& pieces,
                               std::int32_t& status, app::JamSource* jams) {
    RouteElementStore& store = route.store();
    RouteElementStore::Work work(store);
    if (jams != nullptr && route.locations() != nullptr)
        jams->attach(route.locations(), route.section().bounds());
    pieces.resize(0);
    const os::Rect& bounds = route.bounds();
    RouteDrawingWalk walk(route, view, pieces, jams);

    const RouteShapeCursor current = store.currentPosition();
    // The ends are set before the view is tested, so callers get them even when no piece is drawn.
    if (current.hasShape()) {
        from = current.point().xy();
        RouteShapeCursor last(store.endCursor(), 0);
        to = last.prevPoint() ? last.point().xy() : from;
    }
    os::Rect clip;
    if (jams == nullptr || !jams->coverage(clip)) clip = route.section().bounds();
    // rawStatus and smoothedStatus give elements outside this rectangle no status without asking
    // the jam source.
    route.drawingState().clip = clip;
    status = kNoJamStatus;
    if (jams != nullptr && route.passedPoints() > 0) {
        RouteShapeCursor under = current;
        under.setLevel(RouteElementCursor::kFullDetail, false);
        // At the route's end there is no shape under the cursor, so the last point stands in for
        // it.
        if (!under.hasShape()) under.prevPoint();
        if (under.hasShape()) status = route.jamStatus(under.elements(), *jams);
    }
    if (!current.hasShape() || !walk.visible().overlaps(bounds))
        return static_cast<std::int32_t>(pieces.size());

    // Smoothing exists to steady jam colours, so it stays off without a jam source and in tilted
    // views.
    if (jams != nullptr && !walk.scale().tilted)
        walk.setSmoothing(static_cast<std::uint32_t>(view.pixelsToMetres(smoothingPixels(view))));
    walk.drawAhead();
    return static_cast<std::int32_t>(pieces.size());
}

std::int32_t drawPassedPart(EngineRoute& route, const render::MapViewport& view, os::Point& from,
                            os::Point& to, os::Vector<render::PolylineHandle>& pieces) {
    RouteElementStore& store = route.store();
    RouteElementStore::Work work(store);
    const RouteShapeCursor first = store.startCursor();
    if (!first.hasShape()) return 0;
    pieces.resize(0);
    // Without a jam source the driven part has no statuses, and its smoothing stays zero.
    RouteDrawingWalk walk(route, view, pieces, nullptr);
    from = first.point().xy();
    if (!route.hasPassedPoints()) {
        to = from;
        return 0;
    }
    RouteShapeCursor current = store.currentPosition();
    current.setLevel(walk.scale().tilted ? RouteElementCursor::kFullDetail
                                         : static_cast<std::uint8_t>(walk.scale().detailLevel),
                     false);
    // A route driven to its end leaves the position after the last point; one step back lets the
    // whole route be drawn as passed.
    if (!current.hasShape()) current.prevPoint();
    if (!current.hasShape()) return 0;
    to = current.point().xy();
    walk.drawPassed(current);
    return static_cast<std::int32_t>(pieces.size());
}

}  // namespace routing
