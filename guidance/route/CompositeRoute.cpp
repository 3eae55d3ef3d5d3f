/*
 * Lets a chain of legs answer as one route: it sums their measures, passes points across leg
 * borders and hands out iterators that walk the legs in turn. Legs and targets are two lists
 * matched by position, so an edit of one has to keep the other in step. Measures are kept after
 * the first request, with a null rectangle or a negative number meaning not measured. Edits that
 * take a leg with its target prepare both nodes, splice them in, then rework the target distances
 * from the new length.
 */
#include "guidance/route/CompositeRoute.h"

#include <algorithm>
#include <new>
#include <utility>

#include "app/route/JamSource.h"
#include "app/route/RouteRecords.h"
#include "base/system/IntMath.h"
#include "base/text/String.h"
#include "guidance/route/CompositeRouteIterators.h"
#include "guidance/route/Maneuver.h"

namespace guidance {

namespace {

// The lists are edited in two stages: the nodes are made first, where memory
// may run out, then spliced in, which cannot fail.  So an edit that fails
// leaves the route as it was.
bool makeLeg(CompositeRoute::LegList& out, std::unique_ptr<Route>& leg) {
    try {
        out.push_back(std::move(leg));
        return true;
    } catch (const std::bad_alloc&) {
        leg.reset();
        return false;
    }
}

bool makeTarget(CompositeRoute::PlanList& out, const app::RoutePlanPoint& target) {
    try {
        out.emplace_back(target);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

RouteIteratorHolder legPoints(CompositeRoute& route, LegSequenceFactory factory, std::int32_t offset) {
    auto* iterator = new (std::nothrow) LegPointIterator(route, factory);
    // The new iterator stands before the first item, so item offset takes offset + 1 steps: 0 and
    // -5 take one, 3 takes four. The cast comes before the addition, so the largest offset does
    // not overflow.
    if (iterator) iterator->move(static_cast<std::uint32_t>(std::max(offset, 0)) + 1);
    return RouteIteratorHolder(iterator);
}

}  // namespace

CompositeRoute::CompositeRoute() = default;

CompositeRoute::~CompositeRoute() { clear(); }

// --- Point sequences ---------------------------------------------------------------------

RouteIteratorHolder CompositeRoute::createManeuverIterator(const render::MapViewport& view) {
    RouteIteratorHolder legs(new (std::nothrow) LegManeuverIterator(*this, view));
    if (!legs) return {};
    return RouteIteratorHolder(new (std::nothrow) ManeuverShapeIterator(std::move(legs), view));
}

RouteIteratorHolder CompositeRoute::createTurnIterator(std::int32_t offset) {
    return legPoints(*this, &RouteBase::createTurnIterator, offset);
}

RouteIteratorHolder CompositeRoute::createPointIterator(std::int32_t offset) {
    return legPoints(*this, &RouteBase::createPointIterator, offset);
}

RouteIteratorHolder CompositeRoute::createShapeIterator(std::int32_t offset) {
    return legPoints(*this, &RouteBase::createShapeIterator, offset);
}

RouteIteratorHolder CompositeRoute::createMarkIterator(std::int32_t offset) {
    return legPoints(*this, &RouteBase::createMarkIterator, offset);
}

RouteIteratorHolder CompositeRoute::createElementIterator(std::int32_t skip) {
    return RouteIteratorHolder(new (std::nothrow) LegElementIterator(*this, skip));
}

RouteIteratorHolder CompositeRoute::createContinuationIterator(bool fromCurrent) {
    return RouteIteratorHolder(new (std::nothrow) LegContinuationIterator(*this, fromCurrent));
}

// --- Measures ----------------------------------------------------------------------------

const os::Rect& CompositeRoute::bounds() {
    // Edits that just add a leg widen a measured rectangle; those that drop one set it back to
    // null, because a union cannot be shrunk.
    if (bounds_.isNull()) {
        for (const auto& leg : legs_) bounds_.extendByRect(leg->bounds());
    }
    return bounds_;
}

std::int32_t CompositeRoute::length() {
    if (length_ < 0) {
        std::int32_t sum = 0;
        for (const auto& leg : legs_) sum += leg->length();
        length_ = sum;
    }
    return length_;
}

std::int32_t CompositeRoute::pathCost() {
    if (costTotal_ < 0) {
        std::int32_t sum = 0;
        for (const auto& leg : legs_) sum += leg->pathCost();
        costTotal_ = sum;
    }
    return costTotal_;
}

TravelTime CompositeRoute::travelTime(app::JamSource* jams, float speedKmh) {
    // A time taken at stamp 5 serves a source at stamp 5 and is dropped for one at 7. Without a
    // source the cached time stands.
    if (jams && jams->stamp() > jamStamp_) time_ = TravelTime{-1, 0};
    if (time_.seconds < 0) {
        TravelTime sum;
        for (const auto& leg : legs_) {
            const TravelTime part = leg->travelTime(jams, speedKmh);
            // Leaves before time_ and jamStamp_ are written, so the next call sums again.
            if (part.seconds < 0) return part;
            sum.seconds += part.seconds;
            sum.delay += part.delay;
        }
        time_ = sum;
        if (jams) jamStamp_ = jams->stamp();
    }
    return time_;
}

std::int32_t CompositeRoute::jamTime(app::JamSource* jams) {
    std::int32_t sum = 0;
    for (const auto& leg : legs_) {
        const std::int32_t part = leg->jamTime(jams);
        if (part < 0) return -1;
        sum += part;
    }
    return sum;
}

void CompositeRoute::trimCaches() {
    for (const auto& leg : legs_) leg->trimCaches();
}

// Leaves bounds_ to the callers, since some can widen it and others must clear it. jamStamp_ may
// stay: the negative time forces a new sum, which records the stamp of the source then given.
void CompositeRoute::resetCaches() {
    length_ = -1;
    costTotal_ = -1;
    time_ = TravelTime{-1, 0};
}

// --- Advance and clone -------------------------------------------------------------------

void CompositeRoute::advance(std::uint32_t n, std::uint32_t& legsPassed, LegList& passedLegs,
                             RoutePoint* out) {
    legsPassed = 0;
    const float total = static_cast<float>(length());
    // The lengths of the legs passed in this call, as they were before it:
    // the total was measured with them.
    float lengthBefore = 0;
    bool anyPassed = false;
    auto leg = legs_.begin();
    while (n > 0 && leg != legs_.end()) {
        const float legLength = static_cast<float>((*leg)->length());
        // A true flag means an earlier call ended between the first leg's last point and its
        // target, so the leg is not asked again and the target comes next.
        if (!legPassed_) {
            std::uint32_t passed = 0;
            const bool pointsLeft = (*leg)->advance(n, passed, out);
            n -= std::min(passed, n);
            // With legs of 100 and 50, a point 30 before the end of the first becomes 30 + 150 -
            // 100 = 80. When this leg passed no point, out may still hold an earlier leg's
            // distance, already converted, which must not be shifted twice.
            if (passed > 0) {
                anyPassed = true;
                // From the end of the leg to the end of the route.
                if (out) {
                    out->distance = os::floatToInt(static_cast<float>(out->distance) + total -
                                                   (lengthBefore + legLength));
                }
            }
            if (pointsLeft) break;
            // The leg's target is the next point: passed here when n allows,
            // else by the next advance.
            legPassed_ = true;
            // If a leg has three points left, n = 3 stops here with the flag set, and n = 4 goes
            // on to take the target as the fourth.
            if (n == 0) break;
        }
        legPassed_ = false;
        lengthBefore += legLength;
        ++legsPassed;
        --n;
        anyPassed = true;
        ++leg;
    }
    for (std::uint32_t i = 0; i < legsPassed; ++i) {
        // Moves the node itself, so nothing is allocated and the leg objects keep their addresses.
        // Waiting until the loop is over keeps legs_ whole while leg walks it.
        passedLegs.splice(passedLegs.end(), legs_, legs_.begin());
        // appendLegOnly may have left fewer targets than legs.
        if (!plan_.empty()) plan_.pop_front();
    }
    if (anyPassed) {
        // The remaining targets need no refresh: their distances count just the route after them,
        // which has not changed.
        bounds_ = os::Rect();
        resetCaches();
    }
}

std::unique_ptr<CompositeRoute> CompositeRoute::clone() const {
    std::unique_ptr<CompositeRoute> copy(new (std::nothrow) CompositeRoute);
    if (!copy) return nullptr;
    // Copying the targets and growing the leg list may throw, while a leg reports failure with
    // null. On either path copy deletes the legs cloned so far.
    try {
        copy->plan_ = plan_;
        for (const auto& leg : legs_) {
            std::unique_ptr<Route> legCopy = leg->clone();
            if (!legCopy) return nullptr;
            copy->legs_.push_back(std::move(legCopy));
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    copy->bounds_ = bounds_;
    copy->length_ = length_;
    copy->costTotal_ = costTotal_;
    copy->jamStamp_ = jamStamp_;
    copy->time_ = time_;
    copy->legPassed_ = legPassed_;
    return copy;
}

// --- Editing -----------------------------------------------------------------------------

bool CompositeRoute::appendLeg(std::unique_ptr<Route> leg, const app::RoutePlanPoint& target) {
    LegList legNode;
    PlanList targetNode;
    if (!makeLeg(legNode, leg) || !makeTarget(targetNode, target)) return false;
    // Done while legNode still holds the leg, as the splice empties it. A null rectangle is left
    // null: widened by this leg alone, it would pass for the bounds of the whole route.
    if (!bounds_.isNull()) bounds_.extendByRect(legNode.front()->bounds());
    legs_.splice(legs_.end(), legNode);
    plan_.splice(plan_.end(), targetNode);
    // A longer tail raises the distances before it: legs of 100 and 50 give 50 and 0, and a
    // further 30 makes them 80, 30 and 0.
    refreshTargetDistances();
    return true;
}

bool CompositeRoute::prependLeg(std::unique_ptr<Route> leg, const app::RoutePlanPoint& target) {
    LegList legNode;
    PlanList targetNode;
    if (!makeLeg(legNode, leg) || !makeTarget(targetNode, target)) return false;
    if (!bounds_.isNull()) bounds_.extendByRect(legNode.front()->bounds());
    legs_.splice(legs_.begin(), legNode);
    plan_.splice(plan_.begin(), targetNode);
    // The new first leg has not been driven.
    legPassed_ = false;
    refreshTargetDistances();
    return true;
}

bool CompositeRoute::replaceFirstLeg(std::unique_ptr<Route> leg, const app::RoutePlanPoint& target) {
    LegList legNode;
    PlanList targetNode;
    if (!makeLeg(legNode, leg) || !makeTarget(targetNode, target)) return false;
    if (!legs_.empty()) legs_.pop_front();
    legs_.splice(legs_.begin(), legNode);
    bounds_ = os::Rect();
    legPassed_ = false;
    if (!plan_.empty()) plan_.pop_front();
    plan_.splice(plan_.begin(), targetNode);
    refreshTargetDistances();
    return true;
}

void CompositeRoute::removeFirstLeg() {
    if (!legs_.empty()) legs_.pop_front();
    bounds_ = os::Rect();
    // The passed flag and the sums were the removed leg's.
    legPassed_ = false;
    resetCaches();
    if (!plan_.empty()) plan_.pop_front();
}

bool CompositeRoute::appendLegOnly(std::unique_ptr<Route> leg) {
    LegList legNode;
    if (!makeLeg(legNode, leg)) return false;
    // The sums must not go on without the new leg.
    if (!bounds_.isNull()) bounds_.extendByRect(legNode.front()->bounds());
    resetCaches();
    legs_.splice(legs_.end(), legNode);
    return true;
}

void CompositeRoute::clear() {
    legs_.clear();
    plan_.clear();
    legPassed_ = false;
    bounds_ = os::Rect();
    resetCaches();
}

// Exchanges values and list contents without allocating. A field added to the class has to be
// added here and in clone().
void CompositeRoute::swap(CompositeRoute& other) noexcept {
    std::swap(bounds_, other.bounds_);
    std::swap(length_, other.length_);
    std::swap(costTotal_, other.costTotal_);
    std::swap(jamStamp_, other.jamStamp_);
    std::swap(time_, other.time_);
    std::swap(legPassed_, other.legPassed_);
    plan_.swap(other.plan_);
    legs_.swap(other.legs_);
}

void CompositeRoute::setTargetName(std::uint32_t index, const os::String& name) {
    if (index >= plan_.size()) return;
    std::next(plan_.begin(), index)->name = name;
}

void CompositeRoute::refreshTargetDistances() {
    resetCaches();
    float d = static_cast<float>(length());
    auto target = plan_.begin();
    for (auto leg = legs_.begin(); leg != legs_.end() && target != plan_.end(); ++leg, ++target) {
        // d starts as the whole length and loses one leg per step. Large floats round, so max
        // keeps a rounding remainder from turning negative.
        d = std::max(d - static_cast<float>((*leg)->length()), 0.0f);
        if (d != static_cast<float>(target->distance)) target->distance = os::floatToInt(d);
    }
}

bool CompositeRoute::getBounds(os::Rect& out) {
    out = bounds();
    return !legs_.empty();
}

// --- Queries -----------------------------------------------------------------------------

bool CompositeRoute::allLegsHavePathCost() const {
    return std::all_of(legs_.begin(), legs_.end(), [](const auto& leg) { return leg->hasPathCost(); });
}

bool CompositeRoute::anyLegCoversElement(std::int32_t elementId) {
    return std::any_of(legs_.begin(), legs_.end(),
                       [elementId](const auto& leg) { return leg->coversElement(elementId); });
}

std::uint32_t CompositeRoute::features(std::uint32_t mask) const {
    std::uint32_t found = 0;
    // Mask 7 with a first leg that answers 1 asks the second for 6; the walk ends once nothing is
    // left to ask.
    for (auto leg = legs_.begin(); leg != legs_.end() && mask != 0; ++leg) {
        const std::uint32_t legFeatures = (*leg)->features(mask);
        found |= legFeatures;
        mask &= ~legFeatures;
    }
    return found;
}

// --- Lists -------------------------------------------------------------------------------

RouteIteratorHolder CompositeRoute::createPlanIterator(std::int32_t offset) {
    // Walks plan_ itself and not a copy, so the target it stands on must not be removed meanwhile.
    return RouteIteratorHolder(new (std::nothrow) PlanListIterator(plan_, offset));
}

// The legs stay owned by the route: the iterator holds plain pointers, so it may outlast an edit
// of the list but not the legs themselves.
RouteIteratorHolder CompositeRoute::createLegListIterator() const {
    auto* iterator = new (std::nothrow) PointerListIterator;
    RouteIteratorHolder holder(iterator);
    if (iterator && !iterator->assign(legs_)) holder.reset();
    return holder;
}

RouteIteratorHolder CompositeRoute::createFirstLegIterator() const {
    if (legs_.empty()) return {};
    auto* iterator = new (std::nothrow) PointerListIterator;
    RouteIteratorHolder holder(iterator);
    if (iterator && !iterator->assignOne(legs_.front().get())) holder.reset();
    return holder;
}

}  // namespace guidance
