/*
 * Matches GPS fixes to nearby road elements and publishes the plausible ones, best first. onFix
 * drives it all: the history accepts a fix as a node, searchCandidates gives that node one
 * candidate per road element with its distance and heading cost, linkCandidates, forbidReverse and
 * scoreChains work on those candidates, and publish sorts them and copies out the winners. The
 * order matters, because publish ranks by the scores already set. The steps share the history, the
 * atlas and the route options. bestCandidate and candidates return pointers into published_, so
 * the next update or reset makes them stale.
 */
#include "guidance/matching/RoadMatcher.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "settings/Settings.h"

namespace guidance {

namespace {

constexpr std::uint16_t kClosedRoadKind = 22;
constexpr std::int32_t kFirstExcludedVehicle = 2;
// How many of the newest nodes the heading score takes its tolerance from.
constexpr int kHeadingTolerance = 4;
constexpr float kSteadyHeadingError = 30.0f;
constexpr float kSteadySpeed = 20.0f;

}  // namespace

bool excludedForVehicle(const map::RoadPoint& point) {
    return point.roadCategory == kClosedRoadKind &&
           settings::Settings::instance().RoutingVehicle.get() >= kFirstExcludedVehicle;
}

bool isFixUsable(const app::GpsFix& fix) {
    return fix.has(app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION | app::GpsFix::FIX_SPEED);
}

RoadMatcher::RoadMatcher(AtlasSource atlas) : atlasSource_(std::move(atlas)) {}

RoadMatcher::~RoadMatcher() = default;

// The atlas pointer and the route options survive; only what came from earlier fixes goes.
void RoadMatcher::reset() {
    history_.clear();
    published_.clear();
    lastUpdateTick_ = 0;
    lastUpdateDuration_ = 0;
}

const RoadCandidate* RoadMatcher::bestCandidate() const {
    return published_.empty() ? nullptr : &published_[0];
}

const std::vector<RoadCandidate>* RoadMatcher::candidates() const {
    return published_.empty() ? nullptr : &published_;
}

bool RoadMatcher::currentDirection(float& degrees) const {
    degrees = 0.0f;
    const MatchNode* newest = history_.newest();
    if (newest == nullptr) return false;
    // Either test is enough: above 20 km/h the heading is taken even if its error is 180 degrees.
    if (newest->hasHeading() &&
        (newest->headingError < kSteadyHeadingError || newest->speed > kSteadySpeed)) {
        degrees = newest->heading;
        return true;
    }
    // Otherwise the track decides, from the first older node farther away than both radii
    // together. With radii of 5 m each, that takes more than 10 m.
    for (const MatchNode* n = newest->older; n != nullptr; n = n->older) {
        if (os::geo::distance(n->position, newest->position) > n->radius + newest->radius) {
            degrees = os::geo::bearing(n->position, newest->position);
            return true;
        }
    }
    degrees = newest->heading;
    return false;
}

void RoadMatcher::onFix(const app::GpsFix& fix) {
    os::ScopedTimer timer(lastUpdateDuration_);
    if (fix.flags == 0) reset();
    RoadQueries* atlas = atlasSource_ ? atlasSource_() : nullptr;
    // Element ids mean something only to the atlas that gave them, so the old history must go
    // before this fix is added.
    if (atlas != atlas_) {
        atlas_ = atlas;
        reset();
    }
    MatchNode* node = history_.add(fix);
    // Without a new node the earlier matches stay published. Without an atlas the node is still
    // kept, so currentDirection goes on working.
    if (node == nullptr || atlas_ == nullptr) return;
    // If the search throws, the node stays in the history, the earlier matches stay published and
    // the tick does not advance.
    try {
        searchCandidates(*node);
        if (!node->candidates.empty()) {
            linkCandidates(*node);
            forbidReverse(*node);
            scoreChains(*node);
        }
        // Also runs when nothing was found, which withdraws the matches of the previous fix.
        publish(*node);
        lastUpdateTick_ = os::getTickCount();
    } catch (const os::Exception&) {
    }
}

float RoadMatcher::headingScore(const MatchNode& node, const os::Point& start, const os::Point& end) {
    if (!node.hasHeading()) return 1.0f;
    float tolerance = -1.0f;
    int seen = 0;
    for (const MatchNode* n = &node; n != nullptr && seen < kHeadingTolerance; n = n->older) {
        // Nodes without a heading are passed over and do not use up one of the four places.
        if (!n->hasHeading()) continue;
        tolerance = std::max(tolerance, n->headingError);
        ++seen;
    }
    if (seen == 0) tolerance = 180.0f;
    const float off = headingDifference(node.heading, os::geo::bearing(start, end));
    // With a tolerance of 30 degrees, 20 off scores about 0.9997, 45 off about 0.5, and 60 or more
    // 0.
    if (off > 2.0f * tolerance) return 0.0f;
    if (off <= tolerance) return 1.0f - 0.0005f * off / tolerance;
    return (2.0f - off / tolerance) * 0.9995f;
}

// For example 10 m away with a heading score of 0.5 costs 10 + 100 = 110, so cost2 is 12100; with
// a minimum radius of 5 m, widened2 is 120 squared, 14400.
void RoadMatcher::takeCosts(MatchCandidate& c, float minimumRadius) {
    const float cost = kDistanceCostFactor * c.distance + (1.0f - c.headingScore) * kHeadingCost;
    c.cost2 = cost * cost;
    const float widened = 2.0f * minimumRadius + cost;
    c.widened2 = widened * widened;
}

void RoadMatcher::searchCandidates(MatchNode& node) {
    const float minimumRadius = MatchHistory::minimumRadius(node);
    const auto sensitivity = static_cast<float>(settings::Settings::instance().OffRouteSensitivity.get());
    const float radius = std::min(std::max(minimumRadius + kSearchMargin, sensitivity), kLargestSearchRadius);
    hits_.clear();
    atlas_->findRoadElements(node.position, radius, options_, hits_);
    for (const RoadHit& hit : hits_) {
        auto found = std::find_if(node.candidates.begin(), node.candidates.end(),
                                  [&](const MatchCandidate& c) { return c.elementId() == hit.element; });
        if (found == node.candidates.end()) {
            MatchCandidate fresh;
            // Lets the first hit of an element pass the distance test below.
            fresh.distance = FLT_MAX;
            fresh.road = history_.internRoad(hit);
            ++fresh.road->useCount;
            node.candidates.push_back(fresh);
            found = node.candidates.end() - 1;
        }
        MatchCandidate& c = *found;
        // One element can be hit on several segments. The nearest one wins, and the heading score
        // is taken from that same segment.
        if (hit.distance > c.distance) continue;
        c.projected = hit.closest;
        c.distance = hit.distance;
        c.segment = hit.segment;
        c.segmentStart = hit.segmentStart;
        c.segmentEnd = hit.segmentEnd;
        c.headingScore = headingScore(node, hit.segmentStart, hit.segmentEnd);
        takeCosts(c, minimumRadius);
    }
}

void RoadMatcher::publish(MatchNode& node) {
    published_.clear();
    if (node.candidates.empty()) return;
    // Candidates with a score come first, best first; those without go by
    // element id.  A score of 0 ranks with the scored ones: it is never
    // published, but it must not make the order circular.
    std::stable_sort(node.candidates.begin(), node.candidates.end(),
                     [](const MatchCandidate& a, const MatchCandidate& b) {
                         const bool aScored = a.score >= 0.0f;
                         const bool bScored = b.score >= 0.0f;
                         if (aScored != bScored) return aScored;
                         if (!aScored) return a.elementId() < b.elementId();
                         return a.score < b.score;
                     });
    options_.time = app::RouteOptions::localTime();
    const float limit = node.candidates.front().widenedScore;
    const bool longHistory = history_.oldest() != nullptr &&
                             os::geo::distance(history_.oldest()->position, node.position) > kPublishedSpan;
    for (MatchCandidate& c : node.candidates) {
        if (c.score > 0.0f && c.score <= limit) {
            RoadCandidate out;
            out.element.element = c.elementId();
            out.element.atlas = atlas_;
            out.params = &options_;
            out.segmentStart = c.segmentStart;
            out.segmentEnd = c.segmentEnd;
            out.projected = c.projected;
            out.distance = c.distance;
            published_.push_back(std::move(out));
        } else if (longHistory) {
            c.score = MatchCandidate::kInvalidScore;
            c.widenedScore = MatchCandidate::kInvalidScore;
        }
    }
}

}  // namespace guidance
