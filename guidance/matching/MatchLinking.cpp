// The consistency half of the road matcher: a candidate of the newest fix
// continues a candidate of the previous fix only when the road graph leads
// there within the distance the vehicle can have covered.
#include <algorithm>
#include <cmath>

#include "base/datetime/DateTime.h"
#include "base/system/Geo.h"
#include "guidance/matching/RoadMatcher.h"

namespace guidance {

namespace {

// Without a link, each candidate starts a chain of its own in scoreChains.
void clearMatchLinks(MatchNode& node) {
    for (MatchCandidate& c : node.candidates) c.link = nullptr;
}

// Metres from the segment's start; comparable only between candidates on the same segment.
float alongSegment(const MatchCandidate& c) { return os::geo::distance(c.segmentStart, c.projected); }

}  // namespace

// Walks the road graph breadth first and stores in the record what it reaches. A limit of 300
// becomes a reach of 301. The stored set is reused while its overflow covers the reach, but still
// has to fit the budget. False means that the budget ran out, the element is unknown or an
// insertion failed.
bool RoadMatcher::expandReach(MatchRoad& road, float limit, std::uint32_t budget) {
    // Truncated after adding 1; a limit that is not a number reaches
    // nothing beyond the road itself.
    const float raised = limit + 1.0f;
    const auto reach = raised >= 0.0f ? static_cast<std::uint32_t>(std::min(raised, 4.0e9f)) : 0u;
    if (road.reached.count() != 0 && road.overflow >= reach) return road.reached.count() <= budget;

    point_ = map::RoadPoint();
    if (atlas_ == nullptr || !atlas_->elementInfo(road.elementId, point_)) return false;
    queue_.clear();
    queue_.push_back({road.elementId, point_.endNode, 0});
    if (road.oneWay == 0) queue_.push_back({road.oppositeId, point_.startNode, 0});
    road.reached.clear(false);
    road.overflow = 0;
    links_.reserve(atlas_->maxLinksPerNode());

    for (std::size_t head = 0; head < queue_.size(); ++head) {
        // Copied, because pushing to the queue below may move its elements.
        const ReachedElement entry = queue_[head];
        // Skipping known elements ends the walk on loops in the graph; the entry met first is the
        // one kept.
        if (road.reached.find(entry.element) != nullptr) continue;
        if (road.reached.count() >= budget) return false;
        if (road.reached.insert(entry.element, entry) == nullptr) return false;
        // The distance runs to the element's far end, so one that begins within the reach and ends
        // beyond it is still recorded. It is just not followed further.
        if (entry.distance > reach) {
            if (road.overflow == 0 || road.overflow > entry.distance) road.overflow = entry.distance;
            continue;
        }
        links_.clear();
        atlas_->elementLinks(entry.element, entry.node, options_, links_);
        for (const RoadLink& link : links_) {
            // Lengths add in 32 bits; a path that long is beyond every
            // limit anyway.
            const std::uint32_t step = link.length();
            const std::uint32_t total =
                entry.distance > UINT32_MAX - step ? UINT32_MAX : entry.distance + step;
            queue_.push_back({link.element, link.farNode, total});
        }
    }
    return true;
}

// Needs the older node's scores, so scoreChains must have run on that node first. forbidReverse
// and scoreChains then work on the links set here. The result is true on every path; a failed walk
// shows only as missing links.
bool RoadMatcher::linkCandidates(MatchNode& node) {
    MatchNode* older = node.older;
    if (node.candidates.empty() || older == nullptr || older->candidates.empty()) {
        clearMatchLinks(node);
        node.flags |= MatchNode::kLinked;
        return true;
    }
    if ((node.flags & MatchNode::kLinked) != 0) return true;

    const float apart = os::geo::distance(older->position, node.position);
    const double seconds = static_cast<double>(os::TimeStamp::diffMs(node.time, older->time)) / 1000.0;
    float travel = apart;
    if (seconds >= 0.0) {
        const double driven = static_cast<double>(std::max(older->speed, node.speed)) * seconds / 3.6;
        travel = std::max(apart, static_cast<float>(driven));
    }
    const float minimumRadius = MatchHistory::minimumRadius(node);
    // With a smallest radius of 5 m and 10 m travelled, this is 10 + 15 m plus the margin. A
    // travel that is not a number adds nothing.
    const float limit = 2.0f * minimumRadius + kSearchMargin + (travel >= 0.0f ? 1.5f * travel : 0.0f);

    std::uint32_t used = 0;
    for (MatchCandidate& from : older->candidates) {
        if (from.score < 0.0f || from.road == nullptr) continue;
        const std::uint32_t budget = used < kReachBudget ? kReachBudget - used : 0;
        if (!expandReach(*from.road, limit, budget)) {
            // Links already found are dropped too, so no predecessor wins merely because it was
            // examined before the walk failed.
            clearMatchLinks(node);
            break;
        }
        for (MatchCandidate& c : node.candidates) {
            if (from.road->reached.find(c.elementId()) == nullptr) continue;
            // The lowest score wins, and the later candidate on a tie. The link points into the
            // older node's vector, which must not grow or shrink from now on.
            if (c.link == nullptr || c.link->score < 0.0f || c.link->score >= from.score) c.link = &from;
        }
        used += from.road->reached.count();
    }
    node.flags |= MatchNode::kLinked;
    return true;
}

// Scatter in the fixes can put a candidate behind its predecessor on the same element. It is then
// moved to the predecessor's point and its distance, heading score and costs are taken anew, so
// scoreChains has to run afterwards.
void RoadMatcher::forbidReverse(MatchNode& node) {
    const float minimumRadius = MatchHistory::minimumRadius(node);
    for (MatchCandidate& c : node.candidates) {
        const MatchCandidate* link = c.link;
        if (link == nullptr || link->score < 0.0f || link->elementId() != c.elementId()) continue;
        const bool ahead = link->segment > c.segment ||
                           (link->segment == c.segment && alongSegment(*link) > alongSegment(c));
        if (!ahead) continue;
        if (link->road != c.road) {
            // Releasing clears c.road; the shared record then gets one more use for this
            // candidate.
            history_.releaseRoad(c);
            c.road = link->road;
            ++c.road->useCount;
        }
        c.segment = link->segment;
        c.segmentStart = link->segmentStart;
        c.segmentEnd = link->segmentEnd;
        c.projected = link->projected;
        c.distance = os::geo::distance(node.position, c.projected);
        c.headingScore = headingScore(node, c.segmentStart, c.segmentEnd);
        takeCosts(c, minimumRadius);
    }
}

// Scores are root mean squares over the chain, so costs of 4, 3 and 2 give the root of 29 / 3,
// about 3.11. A chain ends at a missing link or before a candidate with an invalid score. Only
// chains of the greatest length keep their scores.
void RoadMatcher::scoreChains(MatchNode& node) {
    std::size_t longest = 0;
    std::size_t leader = 0;
    bool haveLeader = false;
    for (std::size_t i = 0; i < node.candidates.size(); ++i) {
        MatchCandidate& c = node.candidates[i];
        std::size_t length = 0;
        double cost2 = 0.0;
        double widened2 = 0.0;
        for (const MatchCandidate* x = &c;;) {
            ++length;
            cost2 += x->cost2;
            widened2 += x->widened2;
            x = x->link;
            if (x == nullptr || x->score < 0.0f) break;
        }
        if (length < longest) {
            c.score = MatchCandidate::kInvalidScore;
            c.widenedScore = MatchCandidate::kInvalidScore;
            continue;
        }
        c.score = static_cast<float>(std::sqrt(cost2 / static_cast<double>(length)));
        c.widenedScore = static_cast<float>(std::sqrt(widened2 / static_cast<double>(length)));
        if (length > longest) {
            longest = length;
            leader = i;
            haveLeader = true;
        }
    }
    if (!haveLeader) return;
    // Candidates ahead of the leader were scored while a shorter chain was still the longest.
    // Those after it were already compared with the final length.
    for (std::size_t i = 0; i < leader; ++i) {
        node.candidates[i].score = MatchCandidate::kInvalidScore;
        node.candidates[i].widenedScore = MatchCandidate::kInvalidScore;
    }
}

}  // namespace guidance
