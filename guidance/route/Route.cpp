/*
 * Supplies the default answers of a route and two ways to walk route points: along a vector by
 * index, and through two iterators joined end to end. Both walks share one convention: next()
 * tells whether there was a point to leave, not whether it arrived at one, so isValid() must be
 * checked before current() is used.
 */
#include "guidance/route/Route.h"

#include <new>
#include <utility>

#include "base/collections/Vector.h"
#include "guidance/route/RoutePoint.h"

namespace guidance {

RouteIterator::~RouteIterator() = default;

Route* RouteIterator::currentLeg() const { return nullptr; }

void RouteIterator::clone(RouteIteratorHolder& to, const RouteIteratorHolder& from) {
    // The clone is made before to lets go of its own iterator: from may be
    // the only holder that keeps a route's iterator chain alive.
    RouteIterator* copy = from ? from->clone() : nullptr;
    to.reset(copy);
}

RouteBase::~RouteBase() = default;

Route::~Route() = default;

std::uint32_t Route::features(std::uint32_t) const { return 0; }

// Appends a single run as long as the whole route, without asking the jam source; a length of 300
// gives one run of 300 and the answer 300.
std::int32_t Route::jamRuns(std::int32_t, os::Vector<JamRun>& runs, app::JamSource*) {
    const std::int32_t total = length();
    JamRun run;
    run.length = static_cast<std::uint32_t>(total);
    runs.pushBack(run);
    return total;
}

void Route::save(os::OutputStream&) {}

// --- ChainedRouteIterator --------------------------------------------------------------

ChainedRouteIterator::ChainedRouteIterator(RouteIteratorHolder first, RouteIteratorHolder second)
    : first_(std::move(first)), second_(std::move(second)), onSecond_(!first_.isValid()) {}

RoutePoint& ChainedRouteIterator::current() { return onSecond_ ? second_->current() : first_->current(); }

const RoutePoint& ChainedRouteIterator::currentConst() const {
    return onSecond_ ? second_->currentConst() : first_->currentConst();
}

bool ChainedRouteIterator::next() {
    if (onSecond_) return second_ ? second_->next() : false;
    const bool wasValid = first_->next();
    // Switching as soon as the first part runs out keeps current() from reading past its end.
    if (!first_->isValid()) onSecond_ = true;
    return wasValid;
}

Route* ChainedRouteIterator::currentLeg() const {
    const RouteIteratorHolder& inUse = onSecond_ ? second_ : first_;
    return inUse ? inUse->currentLeg() : nullptr;
}

bool ChainedRouteIterator::isValid() const { return onSecond_ ? second_.isValid() : first_.isValid(); }

RouteIterator* ChainedRouteIterator::clone() const {
    RouteIteratorHolder first(first_);
    RouteIteratorHolder second(second_);
    // A clone that could not be made would start somewhere else.
    if (static_cast<bool>(first) != static_cast<bool>(first_) ||
        static_cast<bool>(second) != static_cast<bool>(second_))
        return nullptr;
    auto* copy = new (std::nothrow) ChainedRouteIterator(std::move(first), std::move(second));
    // The constructor chooses the part from the first iterator alone, so the flag is copied to
    // keep the clone on the same part.
    if (copy) copy->onSecond_ = onSecond_;
    return copy;
}

// --- RoutePointVectorIterator ----------------------------------------------------------

RoutePoint& RoutePointVectorIterator::current() { return points_[index_]; }

const RoutePoint& RoutePointVectorIterator::currentConst() const { return points_[index_]; }

// With 3 points, a call at index 2 answers true and leaves index 3, which is no longer valid;
// further calls answer false and the index stays put.
bool RoutePointVectorIterator::next() {
    if (index_ >= points_.size()) return false;
    ++index_;
    return true;
}

bool RoutePointVectorIterator::isValid() const { return index_ < points_.size(); }

RouteIterator* RoutePointVectorIterator::clone() const {
    return new (std::nothrow) RoutePointVectorIterator(points_, index_);
}

}  // namespace guidance
