// The choice of routes from the meetings of a finished bidirectional search:
// the meeting closest to a previous route, and further alternatives that
// differ enough from the paths taken, cost not much more than the best one
// and are locally shortest around their meeting.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/collections/HashMap.h"
#include "routing/multimap/globalsearch/SearchLabels.h"
#include "routing/multimap/globalsearch/SearchProgress.h"

namespace routing::multimap {

namespace {

constexpr std::uint32_t kAlternativesUnknown = 0xFFFFFFFFu;
// The plateau group of a label: the number (index + 1) of the candidate
// whose plateau reached it first.
constexpr std::uint32_t kPlateauGroupMask = 0xFFFFFu;
constexpr std::uint32_t kAnyPathMark = 7u << SearchLabel::kPathMarkShift;
// An alternative may share at most this per cent of the best cost with a
// path taken.
constexpr std::int64_t kAlternativeShareLimit = 80;

// a b / c through a 64-bit product, truncated toward zero.  The measures are
// per cent of the best cost, which is 0 only when start and destination
// meet at once; every measure is 0 then rather than a division by zero.
std::int64_t alternativesMulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
    return c == 0 ? 0 : a * b / c;
}

std::uint32_t alternativesPlateauGroup(const std::uint32_t* label) {
    return label[SearchLabel::kMarks] & kPlateauGroupMask;
}

// Calls edge(side, label, parent) for every edge of the candidate's two tree
// chains, from the meeting towards the roots.  A chain is walked at most as
// many steps as its side has labels, so a damaged chain cannot loop.
template <class Edge>
void alternativesChainEdges(BidirectionalSearch& search, const Candidate& candidate, Edge&& edge) {
    for (std::uint32_t s = 0; s < 2; ++s) {
        SearchLabelQueue& side = search.side(s);
        std::uint32_t n = s == BidirectionalSearch::kForward ? candidate.forward : candidate.backward;
        for (std::uint32_t guard = side.count(); n != 0 && guard > 0; --guard) {
            const std::uint32_t* label = side.record(n);
            const std::uint32_t parent = label[SearchLabel::kParent];
            if (parent == 0) break;
            edge(s, label, side.record(parent));
            n = parent;
        }
    }
}

// The cost of the step from parent to label on its tree.
std::uint32_t alternativesChainEdgeCost(const std::uint32_t* label, const std::uint32_t* parent) {
    const std::uint32_t a = label[SearchLabel::kCost], b = parent[SearchLabel::kCost];
    return a > b ? a - b : 0;
}

std::uint32_t alternativesSaturated(std::uint64_t v) {
    return v >= kAlternativesUnknown ? kAlternativesUnknown - 1 : static_cast<std::uint32_t>(v);
}

// The sharing word of c when it or its plateau group's candidate knows it
// (kept as c's own then), else kAlternativesUnknown.
std::uint32_t alternativesKnownSharing(BidirectionalSearch& search, std::uint32_t c) {
    CandidateTable& table = search.candidates();
    Candidate& candidate = table[c];
    if (candidate.insertion != kAlternativesUnknown) return candidate.insertion;
    const std::uint32_t g =
        alternativesPlateauGroup(search.side(BidirectionalSearch::kForward).record(candidate.forward));
    if (g == 0 || g - 1 == c || g - 1 >= table.count() ||
        g != alternativesPlateauGroup(
                 search.side(BidirectionalSearch::kBackward).record(candidate.backward))) {
        return kAlternativesUnknown;
    }
    candidate.insertion = table[g - 1].insertion;
    return candidate.insertion;
}

}  // namespace

// ---------------------------------------------------------------------------
// Measures of a candidate

std::uint32_t BidirectionalSearch::plateau(std::uint32_t c) {
    Candidate& candidate = candidates_[c];
    if (candidate.count != kAlternativesUnknown) return candidate.count;
    std::uint32_t* f = sides_[kForward].record(candidate.forward);
    std::uint32_t* b = sides_[kBackward].record(candidate.backward);
    const std::uint32_t g = alternativesPlateauGroup(f);
    if (g != 0 && g == alternativesPlateauGroup(b) && g - 1 != c && g - 1 < candidates_.count() &&
        candidates_[g - 1].count != kAlternativesUnknown) {
        return candidates_[g - 1].count;
    }

    // Group numbers beyond the 20 bits are not given: such a candidate
    // shares its value with nobody.
    const std::uint32_t group = c + 1 <= kPlateauGroupMask ? c + 1 : 0;
    const auto join = [group](std::uint32_t* label) {
        if (alternativesPlateauGroup(label) == 0) label[SearchLabel::kMarks] |= group;
    };
    join(f);
    join(b);

    // Each side's walk moves the meeting one step back along its own tree
    // as long as the other tree holds the same edge at the same total.
    std::uint32_t stops[2] = {candidate.forward, candidate.backward};
    bool moved = false;
    for (std::uint32_t s = 0; s < 2; ++s) {
        SearchLabelQueue& own = sides_[s];
        SearchLabelQueue& other = sides_[1 - s];
        std::uint32_t n = stops[s];
        for (std::uint32_t guard = own.count(); guard > 0; --guard) {
            const std::uint32_t* label = own.record(n);
            const std::uint32_t p = label[SearchLabel::kParent];
            if (p == 0) break;
            std::uint32_t* parent = own.record(p);
            const std::uint32_t node = parent[SearchLabel::kElement];
            const std::uint32_t edgeCode = SearchLabel::entryCode(label[SearchLabel::kMarks]);
            const std::uint32_t q = findSettled(1 - s, node, edgeCode);
            if (q == 0) break;
            // The turn as travelled: into the edge on the forward tree, out
            // of it on the backward one.
            const std::uint32_t parentCode = SearchLabel::exitCode(parent[SearchLabel::kMarks]);
            const std::uint32_t turn = s == kForward ? travelTurn(parentCode, node, edgeCode)
                                                     : travelTurn(edgeCode, node, parentCode);
            if (turn == kNoCost) break;
            std::uint32_t* beside = other.record(q);
            const std::uint64_t total =
                std::uint64_t{parent[SearchLabel::kCost]} + beside[SearchLabel::kCost] + turn;
            if (total != candidate.total) break;
            join(parent);
            join(beside);
            n = p;
            moved = true;
        }
        stops[s] = n;
    }
    std::uint32_t value = 0;
    if (moved) {
        const std::uint64_t ends = std::uint64_t{sides_[kForward].record(stops[0])[SearchLabel::kCost]} +
                                   sides_[kBackward].record(stops[1])[SearchLabel::kCost];
        value = ends < candidate.total ? candidate.total - static_cast<std::uint32_t>(ends) : 0;
    }
    candidate.count = value;
    return value;
}

std::uint32_t BidirectionalSearch::sharingWithPrevious(
    std::uint32_t c, const os::HashMap<std::uint32_t, std::uint32_t>& previousCosts) {
    if (const std::uint32_t known = alternativesKnownSharing(*this, c); known != kAlternativesUnknown)
        return known;
    Candidate& candidate = candidates_[c];
    std::uint64_t all = 0;
    std::uint64_t shared = 0;
    alternativesChainEdges(*this, candidate,
                           [&](std::uint32_t s, const std::uint32_t* label, const std::uint32_t* parent) {
                               const std::uint32_t cost = alternativesChainEdgeCost(label, parent);
                               all += cost;
                               // The forward tree travels from the parent to the label, the
                               // backward tree from the label to the parent: on the previous route
                               // the later end must lie exactly this cost beyond the earlier one.
                               const std::uint32_t* from = previousCosts.find(
                                   (s == kForward ? parent : label)[SearchLabel::kElement]);
                               const std::uint32_t* to = previousCosts.find(
                                   (s == kForward ? label : parent)[SearchLabel::kElement]);
                               if (from != nullptr && to != nullptr && *to >= *from && *to - *from == cost)
                                   shared += cost;
                           });
    const std::uint32_t best = bestCost_ == kNoCost ? 0 : bestCost_;
    candidate.insertion = all == 0 ? 0 : alternativesSaturated(std::uint64_t{best} * shared / all);
    return candidate.insertion;
}

std::uint32_t BidirectionalSearch::sharingWithChosen(std::uint32_t c) {
    if (const std::uint32_t known = alternativesKnownSharing(*this, c); known != kAlternativesUnknown)
        return known;
    Candidate& candidate = candidates_[c];
    std::uint64_t sums[3] = {0, 0, 0};
    alternativesChainEdges(*this, candidate,
                           [&sums](std::uint32_t, const std::uint32_t* label, const std::uint32_t* parent) {
                               const std::uint32_t both =
                                   label[SearchLabel::kMarks] & parent[SearchLabel::kMarks];
                               for (std::uint32_t m = 0; m < 3; ++m) {
                                   if ((both >> (SearchLabel::kPathMarkShift + m) & 1) != 0)
                                       sums[m] += alternativesChainEdgeCost(label, parent);
                               }
                           });
    candidate.insertion = alternativesSaturated(std::max({sums[0], sums[1], sums[2]}));
    return candidate.insertion;
}

// ---------------------------------------------------------------------------
// Choices

int BidirectionalSearch::pathNearPrevious(const std::vector<PathStep>& previousPath,
                                          std::vector<PathStep>& outPath, ProgressForwarder& watcher) {
    outPath.clear();
    const std::uint32_t n = candidates_.count();
    if (bestCost_ == kNoCost || n == 0) return 0;
    os::HashMap<std::uint32_t, std::uint32_t> previousCosts(64);
    if (!pathCostMap(previousPath, previousCosts)) return 0;
    for (std::uint32_t i = 0; i < n; ++i) candidates_[i].insertion = kAlternativesUnknown;

    const std::int64_t best = bestCost_;
    for (;;) {
        std::int32_t chosen = -1;
        std::int64_t top = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::int64_t p = alternativesMulDiv(plateau(i), 100, best);
            const std::int64_t s = alternativesMulDiv(sharingWithPrevious(i, previousCosts), 100, best);
            const std::int64_t o = alternativesMulDiv(std::int64_t{candidates_[i].total} - best, 100, best);
            const std::int64_t score = p * 5 / 10 + s * 20 / 10 + o * -10 / 10;
            if (chosen < 0 || score > top) {
                chosen = static_cast<std::int32_t>(i);
                top = score;
            }
            if (watcher.shouldStop(kForward, i) != 0) return 0;
        }
        if (chosen < 0) return 0;
        if (isAdmissible(static_cast<std::uint32_t>(chosen))) {
            watcher.report(100);
            const Candidate& winner = candidates_[static_cast<std::uint32_t>(chosen)];
            meetingPath(winner.forward, winner.backward, outPath);
            return 1;
        }
        // Scored again without its plateau: it may still win when nothing
        // better is left, and then passes once the tests are used up.
        candidates_[static_cast<std::uint32_t>(chosen)].count = 0;
    }
}

std::int32_t BidirectionalSearch::pickNextAlternative(ProgressForwarder& watcher) {
    const std::uint32_t n = candidates_.count();
    if (bestCost_ == kNoCost) return -1;
    const std::int64_t best = bestCost_;
    std::int32_t chosen = -1;
    std::int64_t top = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        Candidate& candidate = candidates_[i];
        // Plateau word 0: rejected.
        if (candidate.count == 0) continue;
        const std::uint32_t f = sides_[kForward].record(candidate.forward)[SearchLabel::kMarks];
        const std::uint32_t b = sides_[kBackward].record(candidate.backward)[SearchLabel::kMarks];
        if ((f & kAnyPathMark) != 0 && (b & kAnyPathMark) != 0) continue;
        const std::int64_t s = alternativesMulDiv(sharingWithChosen(i), 100, best);
        const std::int64_t o = alternativesMulDiv(std::int64_t{candidate.total} - best, 100, best);
        if (s > kAlternativeShareLimit) {
            candidate.count = 0;
            continue;
        }
        std::int64_t a = alternativesMulDiv(10 - s, 10, 10);
        std::int64_t d = alternativesMulDiv(80 - o, 50, 10);
        if (a < 0) a = alternativesMulDiv(a, 50, 10);
        if (d < 0) d = alternativesMulDiv(d, 50, 10);
        if (chosen < 0 || a + d > top) {
            chosen = static_cast<std::int32_t>(i);
            top = a + d;
        }
        if (watcher.shouldStop(kForward, i) != 0) return -1;
    }
    watcher.report(100);
    return chosen;
}

int BidirectionalSearch::nextAlternative(std::vector<PathStep>& outPath, ProgressForwarder& watcher) {
    outPath.clear();
    if (bestCost_ == kNoCost) return 0;
    const std::uint32_t n = candidates_.count();
    for (std::uint32_t i = 0; i < n; ++i) candidates_[i].insertion = kAlternativesUnknown;
    for (;;) {
        const std::int32_t picked = pickNextAlternative(watcher);
        if (picked < 0) return 0;
        const std::uint32_t c = static_cast<std::uint32_t>(picked);
        if (isAdmissible(c)) {
            const Candidate& winner = candidates_[c];
            meetingPath(winner.forward, winner.backward, outPath);
            const std::uint32_t m = pathsTaken_ == 0 ? 1 : 2;
            markPath(outPath, m);
            markTreeChain(kForward, winner.forward, m);
            markTreeChain(kBackward, winner.backward, m);
            ++pathsTaken_;
            return 1;
        }
        candidates_[c].count = 0;
    }
}

// ---------------------------------------------------------------------------
// Local optimality

bool BidirectionalSearch::isAdmissible(std::uint32_t c) {
    const std::uint32_t best = bestCost_ == kNoCost ? 0 : bestCost_;
    const std::uint32_t window = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{best} * 10 / 100, kMaxOptimalityWindow));
    if (window == 0) return true;
    // Once the tests are used up every further candidate passes untested.
    if (optimalityTests_ >= kMaxOptimalityTests) return true;
    ++optimalityTests_;
    return isLocallyOptimal(c, window);
}

bool BidirectionalSearch::isLocallyOptimal(std::uint32_t c, std::uint32_t window) {
    const Candidate candidate = candidates_[c];
    std::uint32_t ends[2] = {candidate.forward, candidate.backward};
    for (std::uint32_t s = 0; s < 2; ++s) {
        SearchLabelQueue& side = sides_[s];
        const std::uint32_t cost = side.record(ends[s])[SearchLabel::kCost];
        const std::uint32_t floor = cost > window ? cost - window : 0;
        for (std::uint32_t guard = side.count(); guard > 0; --guard) {
            const std::uint32_t p = side.record(ends[s])[SearchLabel::kParent];
            if (p == 0 || side.record(p)[SearchLabel::kCost] < floor) break;
            ends[s] = p;
        }
    }
    const std::uint32_t* f = sides_[kForward].record(ends[0]);
    const std::uint32_t* b = sides_[kBackward].record(ends[1]);
    if (f[SearchLabel::kElement] == b[SearchLabel::kElement]) return true;
    const std::uint64_t outer = std::uint64_t{f[SearchLabel::kCost]} + b[SearchLabel::kCost];
    // Chains that cost more than the meeting itself are not a path of it.
    if (outer > candidate.total) return false;
    const std::uint32_t inner = candidate.total - static_cast<std::uint32_t>(outer);

    BidirectionalSearch local(graph_, listing_);
    if (!local.ok()) return false;
    const Seed from{f[SearchLabel::kElement], SearchLabel::exitCode(f[SearchLabel::kMarks])};
    const Seed to{b[SearchLabel::kElement], SearchLabel::exitCode(b[SearchLabel::kMarks])};
    return local.runBounded(from, to, inner) == inner;
}

}  // namespace routing::multimap
