/*
 * Runs a road walk and a CorridorQueue together to give out objects along a route one at a time,
 * with a time budget for each step. The walker's more reports to onSegment, which passes the
 * segment to the queue; step then asks the queue whether its best candidate is final. When the
 * walk ends far short of the next object, advanceAlongRoute starts another farther along the route
 * elements. After a timeout current carries on searching, so null can mean either not yet or
 * nothing left.
 */
#include "guidance/corridor/RouteCorridorSearch.h"

#include "base/geometry/MapUnits.h"
#include "base/system/Clock.h"
#include "map/formats/objects/FoundObject.h"

namespace guidance {

namespace {

// The corridor's width as map units, worked out once.
std::int32_t corridorWidthUnits(std::int32_t width) {
    static const std::int32_t units = os::geo::metresToUnits(static_cast<float>(width));
    return units;
}

}  // namespace

std::unique_ptr<RouteCorridorSearch> RouteCorridorSearch::create(
    CorridorAtlas* atlas, const app::RouteOptions& options, os::Point start, os::Point origin,
    const os::Rect& area, const CorridorPath& path, const map::SearchRequest& request,
    std::int32_t budgetMs) {
    if (atlas == nullptr) return nullptr;
    return std::unique_ptr<RouteCorridorSearch>(
        new RouteCorridorSearch(*atlas, options, start, origin, area, path, request, budgetMs));
}

RouteCorridorSearch::RouteCorridorSearch(CorridorAtlas& atlas, const app::RouteOptions& options,
                                         os::Point start, os::Point origin, const os::Rect& area,
                                         const CorridorPath& path, const map::SearchRequest& request,
                                         std::int32_t budgetMs)
    : atlas_(atlas), budget_(static_cast<std::uint32_t>(budgetMs)), options_(options) {
    os::Rect inflated = area;
    const std::int32_t grow = corridorWidthUnits(width_);
    inflated.x0 -= grow;
    inflated.y0 -= grow;
    inflated.x1 += grow;
    inflated.y1 += grow;

    walker_ = atlas_.createCorridorWalker(start, options_, *this, 0, -1);

    auto collect = [this](std::int32_t id) {
        // emplace takes an id only once, so the stored index matches its place in routeElements_,
        // which advanceAlongRoute relies on.
        if (routeIndex_.emplace(id, static_cast<std::uint32_t>(routeElements_.size())).second) {
            routeElements_.push_back(id);
        }
    };
    if (path.continuation.size() >= 2) collect(path.continuation[1]);
    // An element repeated by its successor, and the last, are where the
    // path starts rather than roads ahead.
    for (std::size_t i = 0; i < path.elements.size(); ++i) {
        const bool last = i + 1 == path.elements.size();
        if (last || path.elements[i + 1] == path.elements[i]) {
            originElement_ = path.elements[i];
        } else {
            collect(path.elements[i]);
        }
    }
    if (!routeElements_.empty()) currentElement_ = routeElements_.front();

    // The shared list gains its user before step can fetch objects. The destructor drops the
    // queue, whose records point at those objects, before it removes the user.
    map::SharedObjectList::instance().addUser();
    queue_ = std::make_unique<CorridorQueue>(atlas_, options_, request, inflated, origin, originElement_);
    step();
}

RouteCorridorSearch::~RouteCorridorSearch() {
    queue_.reset();
    map::SharedObjectList::instance().removeUser();
    walker_.reset();
}

const CorridorResult* RouteCorridorSearch::current() {
    if (queue_ == nullptr) return nullptr;
    if (timedOut_) {
        step();
        if (timedOut_) return nullptr;
    }
    return queue_->top();
}

const CorridorResult* RouteCorridorSearch::next() {
    if (queue_ != nullptr && !queue_->empty()) queue_->pop();
    step();
    if (timedOut_) return nullptr;
    return current();
}

bool RouteCorridorSearch::onSegment(const CorridorSegment& segment) {
    segment_ = segment;
    // The constructor makes the walker before the queue, so a segment reported that early finds no
    // queue.
    if (queue_ == nullptr || segment.elementId() == -1) return true;
    if (segment.b() == 0) currentElement_ = segment.elementId();
    return queue_->setSegment(segment, remaining_);
}

bool RouteCorridorSearch::isRouteElement(std::int32_t elementId) { return routeIndex_.count(elementId) != 0; }

bool RouteCorridorSearch::overBudget(std::uint32_t start) const {
    // Unsigned: a budget of all bits set never runs out.
    return os::getTickCount() - start > budget_;
}

void RouteCorridorSearch::step() {
    const std::uint32_t start = os::getTickCount();
    timedOut_ = false;
    for (;;) {
        while (walker_ != nullptr && walker_->more()) {
            // A finished result is handed out before the clock is looked at, and a segment is
            // walked first, so even a tiny budget makes progress.
            if (queue_->popReady(walker_.get(), segment_, width_)) return;
            if (overBudget(start)) {
                timedOut_ = true;
                return;
            }
        }
        // For -1, no object beyond, advanceAlongRoute empties the queue, creates no walker and
        // sets 0, so the next round ends here.
        if (remaining_ == 0) break;
        advanceAlongRoute();
    }
    while (!queue_->empty()) {
        if (queue_->popReady(walker_.get(), segment_, -1)) return;
        if (overBudget(start)) {
            timedOut_ = true;
            return;
        }
    }
}

// The walk ran out before the objects did: it starts again on the route
// element where the distance still to walk ends.
void RouteCorridorSearch::advanceAlongRoute() {
    // Records hold link indexes of the old walk; if kept, they would be looked up in the new
    // walker.
    queue_->discardAll();
    walker_.reset();
    if (remaining_ != -1) {
        remaining_ -= segment_.b() + width_;
        std::int32_t walked = segment_.a() - segment_.b();
        auto at = routeIndex_.find(currentElement_);
        std::size_t i = at == routeIndex_.end() ? routeElements_.size() : at->second + 1;
        for (; i < routeElements_.size(); ++i) {
            CorridorElement element;
            if (!atlas_.readElement(routeElements_[i], CorridorAtlas::kSummary, element)) continue;
            // Say remaining_ was 25000, b 300, width_ 50 and a 1200: 24650 m are left, with 900
            // walked. Elements of 10000 and 9000 m are passed, 5650 is less than the next one's
            // 8000, and the new walk starts there at 19900.
            if (static_cast<std::uint32_t>(remaining_) < static_cast<std::uint32_t>(element.length)) {
                walker_ =
                    atlas_.createCorridorWalker(os::Point{0, 0}, options_, *this, walked, routeElements_[i]);
                break;
            }
            remaining_ -= element.length;
            currentElement_ = routeElements_[i];
            walked += element.length;
        }
    }
    remaining_ = 0;
}

}  // namespace guidance
