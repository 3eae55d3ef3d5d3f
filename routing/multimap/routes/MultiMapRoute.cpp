/*
 * Presents a chain of single routes as one route, with the parts still to drive in parts_ and the
 * finished ones in passed_. Most questions go to the parts in order and the answers are summed,
 * joined or cut short. Bounds, length, weight and travel time are cached, with a null rectangle
 * and negative numbers meaning not known. append extends or rebuilds the first three; advance
 * moves finished parts over and drops all the caches, so the next question rebuilds them from what
 * remains.
 */
#include "routing/multimap/routes/MultiMapRoute.h"

#include <algorithm>
#include <new>
#include <utility>

#include "app/route/JamSource.h"
#include "base/collections/Vector.h"
#include "base/streams/DataWriter.h"
#include "base/system/IntMath.h"
#include "render/view/PolylineStore.h"

namespace routing::multimap {

MultiMapRoute::MultiMapRoute() = default;

MultiMapRoute::~MultiMapRoute() = default;

bool MultiMapRoute::append(std::unique_ptr<guidance::Route> part) {
    if (!part) return false;
    // The reference is taken before the move, because part itself is null once the list owns the
    // object.
    guidance::Route& added = *part;
    try {
        // The list allocates its node before it takes the pointer over, so when that throws, part
        // still owns the route and deletes it on return.
        parts_.push_back(std::move(part));
    } catch (const std::bad_alloc&) {
        return false;
    }
    time_ = guidance::TravelTime{-1, 0};
    // The new part is already in the list, so a rebuild counts it too and must not be followed by
    // the additions below. The first append comes this way, since length_ and weight_ start at -1.
    if (bounds_.isNull() || length_ < 0 || weight_ < 0) {
        recomputeTotals();
    } else {
        bounds_.extendByRect(added.bounds());
        length_ += added.length();
        weight_ += added.pathCost();
    }
    return true;
}

// Counts parts_ only, so the totals shrink as parts are passed. An empty route gets length and
// weight 0, which count as known, and null bounds, which do not.
void MultiMapRoute::recomputeTotals() {
    bounds_ = os::Rect();
    std::int32_t length = 0;
    std::int32_t weight = 0;
    for (const auto& part : parts_) {
        bounds_.extendByRect(part->bounds());
        length += part->length();
        weight += part->pathCost();
    }
    length_ = length;
    weight_ = weight;
}

void MultiMapRoute::dropCaches() {
    bounds_ = os::Rect();
    length_ = -1;
    weight_ = -1;
    time_ = guidance::TravelTime{-1, 0};
}

// --- Measures ----------------------------------------------------------------------------

const os::Rect& MultiMapRoute::bounds() {
    // Null bounds double as the mark for not known, so a route without parts runs the cheap
    // rebuild on each call.
    if (bounds_.isNull()) recomputeTotals();
    return bounds_;
}

std::int32_t MultiMapRoute::length() {
    // The test is below zero and not zero, since 0 is a real length. The rebuild fills bounds and
    // weight as well, so one call serves all three measures.
    if (length_ < 0) recomputeTotals();
    return length_;
}

std::int32_t MultiMapRoute::pathCost() {
    if (weight_ < 0) recomputeTotals();
    return weight_;
}

guidance::TravelTime MultiMapRoute::travelTime(app::JamSource* jams, float speedKmh) {
    // A newer stamp only voids the cached time; without a jam source the cached time is answered
    // whatever stamp it was made with.
    if (jams != nullptr && jamStamp_ < jams->stamp()) time_ = guidance::TravelTime{-1, 0};
    if (time_.seconds >= 0) return time_;
    guidance::TravelTime sum;
    for (const auto& part : parts_) {
        const guidance::TravelTime one = part->travelTime(jams, speedKmh);
        // The next call asks again.
        if (one.seconds < 0) return one;
        sum.seconds += one.seconds;
        sum.delay += one.delay;
    }
    // The stamp is stored only after all parts have answered. Had it been set before the loop, a
    // part without a time would leave the stamp looking up to date.
    if (jams != nullptr) jamStamp_ = jams->stamp();
    time_ = sum;
    return time_;
}

std::int32_t MultiMapRoute::jamTime(app::JamSource* jams) {
    std::int32_t sum = 0;
    for (const auto& part : parts_) {
        const std::int32_t one = part->jamTime(jams);
        if (one < 0) return -1;
        sum += one;
    }
    return sum;
}

void MultiMapRoute::trimCaches() {
    for (const auto& part : parts_) part->trimCaches();
}

bool MultiMapRoute::hasPathCost() const {
    // True for a route without parts, as all_of is on an empty range; atEnd answers the same way.
    return std::all_of(parts_.begin(), parts_.end(), [](const auto& part) { return part->hasPathCost(); });
}

bool MultiMapRoute::coversElement(std::int32_t elementKey) {
    return std::any_of(parts_.begin(), parts_.end(),
                       [elementKey](const auto& part) { return part->coversElement(elementKey); });
}

std::uint32_t MultiMapRoute::features(std::uint32_t mask) const {
    std::uint32_t found = 0;
    // Bits already found leave the mask, and the walk ends once nothing is left to look for. With
    // mask 7 and a first part answering 2, the next part is asked for 5.
    for (auto part = parts_.begin(); part != parts_.end() && mask != 0; ++part) {
        const std::uint32_t one = (*part)->features(mask);
        found |= one;
        mask &= ~one;
    }
    return found;
}

bool MultiMapRoute::atEnd() const {
    return std::all_of(parts_.begin(), parts_.end(), [](const auto& part) { return part->atEnd(); });
}

bool MultiMapRoute::hasPassedPoints() const {
    if (std::any_of(passed_.begin(), passed_.end(), [](const auto& part) { return part->hasPassedPoints(); }))
        return true;
    // Only the first remaining part is asked, since advance stops at the first part with points
    // left and so leaves no passed points behind it.
    return !parts_.empty() && parts_.front()->hasPassedPoints();
}

// --- Geometry ----------------------------------------------------------------------------

std::int32_t MultiMapRoute::remainingPart(const render::MapViewport& view, os::Point& from, os::Point& to,
                                          os::Vector<render::PolylineHandle>& pieces, std::int32_t& status,
                                          app::JamSource* jams) {
    pieces.resize(0);
    // The caller's start point and status are those of the part the driver
    // is on: the first part that is not yet at its end.
    bool handedOver = false;
    os::Point scratchPoint;
    std::int32_t scratchStatus = 0;
    os::Vector<render::PolylineHandle> scratch;
    for (const auto& part : parts_) {
        // Each part writes to its own scratch vector, because a part may empty the vector it is
        // given, as this method does with pieces.
        scratch.resize(0);
        part->remainingPart(view, handedOver ? scratchPoint : from, to, scratch,
                            handedOver ? scratchStatus : status, jams);
        pieces.append(scratch.begin(), scratch.size());
        // Set after the part has answered, so the first part not at its end still gets the
        // caller's from and status and later ones write to the scratch pair. to goes to each part,
        // so the last one to write it decides.
        handedOver = handedOver || !part->atEnd();
    }
    return static_cast<std::int32_t>(pieces.size());
}

std::int32_t MultiMapRoute::passedPart(const render::MapViewport& view, os::Point& from, os::Point& to,
                                       os::Vector<render::PolylineHandle>& pieces) {
    pieces.resize(0);
    bool handedOver = false;
    os::Point scratchPoint;
    os::Vector<render::PolylineHandle> scratch;
    const auto ask = [&](guidance::Route& part) {
        scratch.resize(0);
        part.passedPart(view, handedOver ? scratchPoint : from, to, scratch);
        pieces.append(scratch.begin(), scratch.size());
        handedOver = handedOver || part.hasPassedPoints();
    };
    for (const auto& part : passed_) ask(*part);
    if (!parts_.empty()) ask(*parts_.front());
    return static_cast<std::int32_t>(pieces.size());
}

std::int32_t MultiMapRoute::jamRuns(std::int32_t lengthLimit, os::Vector<guidance::JamRun>& runs,
                                    app::JamSource* jams) {
    std::int32_t total = 0;
    // runs is handed on as it came, not emptied first as pieces is in the two methods above.
    for (const auto& part : parts_) total += part->jamRuns(lengthLimit, runs, jams);
    return total;
}

// --- Advance, clone, stream form ---------------------------------------------------------

bool MultiMapRoute::advance(std::uint32_t n, std::uint32_t& passed, guidance::RoutePoint* out) {
    passed = 0;
    // Starts as the length of all remaining parts and loses each part as it is reached, leaving
    // the metres behind that part. With parts of 20, 100, 50, 30 and 10 m it runs 190, 90, 40, 10.
    float offset = static_cast<float>(length());
    std::uint32_t finished = 0;
    for (auto part = parts_.begin(); n > 0 && part != parts_.end(); ++part) {
        offset -= static_cast<float>((*part)->length());
        std::uint32_t advanced = 0;
        const bool pointsLeft = (*part)->advance(n, advanced, out);
        passed += advanced;
        n -= std::min(advanced, n);
        // Corrected only when this part passed a point. Otherwise out still holds an earlier
        // part's point, whose distance already has its offset and would get a second one.
        if (advanced > 0 && out != nullptr)
            out->distance = os::floatToInt(static_cast<float>(out->distance) + offset);
        if (pointsLeft) break;
        ++finished;
    }
    // Done after the loop, since a node spliced earlier would carry the loop's iterator into
    // passed_. Splicing relinks nodes without allocating, so it cannot fail halfway and references
    // to the parts stay good.
    for (std::uint32_t i = 0; i < finished; ++i) passed_.splice(passed_.end(), parts_, parts_.begin());
    // A part moved to the passed list changes the totals even when it had
    // no point left to pass.
    if (passed > 0 || finished > 0) dropCaches();
    return !parts_.empty();
}

std::unique_ptr<guidance::Route> MultiMapRoute::clone() const {
    // This new answers null when memory runs out, but the list nodes below still throw, hence the
    // try block as well. Whatever was cloned by then is freed with copy.
    std::unique_ptr<MultiMapRoute> copy(new (std::nothrow) MultiMapRoute);
    if (!copy) return nullptr;
    const auto cloneInto = [](const PartList& from, PartList& to) {
        for (const auto& part : from) {
            std::unique_ptr<guidance::Route> one = part->clone();
            if (!one) return false;
            to.push_back(std::move(one));
        }
        return true;
    };
    try {
        if (!cloneInto(passed_, copy->passed_) || !cloneInto(parts_, copy->parts_)) return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    copy->bounds_ = bounds_;
    copy->length_ = length_;
    copy->weight_ = weight_;
    copy->jamStamp_ = jamStamp_;
    copy->time_ = time_;
    return copy;
}

void MultiMapRoute::save(os::OutputStream& out) {
    // The count covers the remaining parts only, matching the loop below; passed parts are not
    // written.
    os::DataWriter(out).writeU32(static_cast<std::uint32_t>(parts_.size()));
    for (const auto& part : parts_) part->save(out);
}

}  // namespace routing::multimap
