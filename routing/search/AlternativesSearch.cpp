/*
 * Finds the best path and its alternatives by growing two label trees over a view, one from the
 * start and one from the target. Where a popped label meets one of the other tree, the pair is
 * kept as a candidate path. collect must run first: it fills the trees and candidates_, marks the
 * best path and prunes the list. nextAlternative and selectByReference then score the candidates,
 * put the winner through a local shortest-path test and unfold its two label chains into path
 * items. They refer to labels and candidates by index, so a new search or a reset makes earlier
 * results meaningless.
 */
#include "routing/search/AlternativesSearch.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/system/Geo.h"
#include "base/threads/Progress.h"
#include "routing/search/SeedNodes.h"

namespace routing {

namespace {

// Sums are formed in 64 bits and clipped here, so a weight too large for 32 bits becomes
// kNoWeight, which callers treat as no way, instead of wrapping to a small one.
std::uint32_t saturatedWeight(std::uint64_t s) {
    return s >= kNoWeight ? kNoWeight : static_cast<std::uint32_t>(s);
}

// Per cent of best, truncated toward zero (best is not 0).
std::int64_t percentOfBest(std::int64_t x, std::uint32_t best) { return x * 100 / best; }

// Negative terms weigh five times.
std::int64_t penalised(std::int64_t x) { return x >= 0 ? x : 5 * x; }

}  // namespace

// Reports the collection's progress and asks for cancellation.
struct AlternativesSearch::Tracker {
    os::ProgressBase* progress = nullptr;
    // Half the travel time at 0.045 s a metre, in weight units.
    std::uint32_t limit = 1;
    // Pops are counted per tree, so progress is looked at on each 1000th pop of one direction,
    // while cancellation is asked about at each pop.
    std::uint32_t pops[2] = {0, 0};
    float reported = 0;

    // True when the user cancelled.
    bool test(std::uint32_t d, std::uint32_t weight) {
        if (progress->isCancelled()) return true;
        if (++pops[d] % 1000 != 0) return false;
        const float pct = 100.0f * static_cast<float>(weight) / static_cast<float>(limit);
        // The shown value moves 60 % of the way towards the new one and does not fall back. From
        // 0, two readings of 10 give 6 and then 0.4 x 6 + 6 = 8.4.
        if (reported < pct) {
            reported = 0.4f * reported + 0.6f * pct;
            // A search far past its estimate would report beyond 100.
            progress->setPercent(reported >= 100.0f ? 100 : static_cast<std::int32_t>(reported));
        }
        return false;
    }
};

AlternativesSearch::AlternativesSearch(RouteBuildGraph& view)
    : view_(view), adjacency_(view, os::Point{}, 0, 0, false, 0) {
    clearTrees();
}

// Puts an empty label at index 0 of each tree, so that real labels start at 1 and 0 can stand for
// none: no parent, no label found, no meeting. Without it the first root would be taken for a
// missing label.
void AlternativesSearch::clearTrees() {
    for (Tree& tree : trees_) {
        tree.labels.clear();
        tree.nodes.clear(false);
        if (!tree.labels.push(AlternativeLabel{}) || !tree.heap.clear()) throw std::bad_alloc();
    }
}

// Also clears the view's request and tests_. collect leaves tests_ alone, so the allowance of
// local tests runs on over several collections until this is called.
void AlternativesSearch::reset() {
    clearTrees();
    view_.clearRequest();
    candidates_.clear();
    best_ = kNoWeight;
    meeting_[0] = meeting_[1] = 0;
    chosen_ = 0;
    sequence_ = 0;
    lastPrune_ = 0;
    tests_ = 0;
    met_ = false;
    meetings_ = 0;
    lastChoice_ = kNoWeight;
}

// A node can carry several labels in one tree, one for each class it was reached in, because the
// cost of the turn that follows depends on that class. Returns 0 when there is none.
std::uint32_t AlternativesSearch::labelOf(std::uint32_t direction, std::uint32_t node,
                                          std::uint32_t nodeClass) const {
    const std::uint32_t* found = trees_[direction & 1].nodes.find(os::PairKey{node, nodeClass});
    return found != nullptr ? *found : 0;
}

// The caller has made sure that no label exists yet for this node and arrival class. The label
// enters the table first, since the heap and the node map both refer to it by its index.
std::uint32_t AlternativesSearch::newLabel(std::uint32_t d, const AlternativeLabel& label) {
    Tree& tree = trees_[d];
    if (!tree.labels.push(label)) throw std::bad_alloc();
    const std::uint32_t index = tree.labels.size() - 1;
    if (!tree.heap.push(tree.labels, index, label.weight) ||
        tree.nodes.insert(os::PairKey{label.node, label.arrivalClass()}, index) == nullptr) {
        throw std::bad_alloc();
    }
    return index;
}

// The turn at the node between a label's own class and the class of an
// item or of the other tree's label: the forward side's class first.
std::uint32_t AlternativesSearch::turnAt(std::uint32_t d, std::uint32_t node, std::uint32_t ownClass,
                                         std::uint32_t otherClass) {
    return d == 0 ? view_.turnCost(node, ownClass, otherClass) : view_.turnCost(node, otherClass, ownClass);
}

// After the first meeting a tree goes on only while its key is inside a window above its own
// weight at that meeting. The narrow margin holds in any case, which helps short routes; the
// factor of 1.8 counts for longer ones and the wide margin caps it. With first 200000, 1.8 times
// would be 360000, but the cap ends the window at 315200.
bool AlternativesSearch::expands(std::uint32_t key, std::uint32_t first) {
    const float wide = static_cast<float>(first) * 180.0f * 0.01f;
    // The margins are added in 64 bits, so a large first weight cannot wrap the limit to a small
    // one.
    const std::uint64_t k = key;
    return (static_cast<float>(key) < wide && k < std::uint64_t{first} + kWideMargin) ||
           k < std::uint64_t{first} + kNarrowMargin;
}

void AlternativesSearch::prune(std::vector<AlternativeCandidate>& candidates, std::uint32_t sequence) {
    // The merge below compares neighbours only, so equal weights have to lie side by side. This
    // reorders the list: indexes into it hold only from one prune to the next.
    std::sort(candidates.begin(), candidates.end());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (kept > 0 && candidates[kept - 1].weight == candidates[i].weight) {
            // The first entry of a weight keeps its labels. Its count rises by one for each entry
            // absorbed, and it takes the later sequence number.
            AlternativeCandidate& into = candidates[kept - 1];
            into.count += 1;
            into.latest = std::max(into.latest, candidates[i].latest);
        } else {
            candidates[kept++] = candidates[i];
        }
    }
    candidates.resize(kept);
    const auto fading = [sequence](const AlternativeCandidate& c) {
        // The age is taken in 32 bits, so it stays right when the sequence number wraps, and is
        // compared in 64 bits, where the product cannot overflow. At an interval of 10000 a count
        // of 2 is kept at age 20000 and dropped at 20001.
        return c.count < kLastingCount && std::uint64_t{static_cast<std::uint32_t>(sequence - c.latest)} >
                                              std::uint64_t{kPruneInterval} * c.count;
    };
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(), fading), candidates.end());
}

// Returns false and leaves score untouched when too much is shared; best must not be 0. Weight
// 1100 with 300 shared and best 1000 gives s = 30 and o = 10, so -20 for the first term, 5 x -20 =
// -100 for sharing and 5 x 70 = 350 for length: 230.
bool AlternativesSearch::alternativeScore(std::uint32_t weight, std::uint32_t sharing, std::uint32_t best,
                                          std::int64_t& score) {
    const std::int64_t s = percentOfBest(sharing, best);
    if (s > kShareLimit) return false;
    // kShareLimit also serves as the turning point for length: a path more than that many per cent
    // longer than the best gets a negative last term, which then weighs five times.
    const std::int64_t o = percentOfBest(std::int64_t{weight} - best, best);
    // The first term stands where the reference selection has its plateau,
    // with 1 in its place.
    score = penalised(100 / std::int64_t{best} - 4) + penalised(10 - s) + penalised(5 * (kShareLimit - o));
    return true;
}

// Sharing raises this score, as it is sharing with the reference path, while alternativeScore
// counts sharing with the paths chosen before as a loss. Each term is truncated by itself. Weight
// 1200, plateau 200, sharing 500 and best 1000 give 10 + 100 - 20 = 90.
std::int64_t AlternativesSearch::referenceScore(std::uint32_t weight, std::uint32_t plateau,
                                                std::uint32_t sharing, std::uint32_t best) {
    const std::int64_t p = percentOfBest(plateau, best);
    const std::int64_t s = percentOfBest(sharing, best);
    const std::int64_t o = percentOfBest(std::int64_t{weight} - best, best);
    return p * 5 / 10 + s * 20 / 10 + o * -10 / 10;
}

// --- collection ---

std::uint32_t AlternativesSearch::collect(std::uint32_t start, std::uint32_t target,
                                          os::ProgressBase* progress) {
    Tracker tracker;
    Tracker* tracking = nullptr;
    if (progress != nullptr) {
        const float metres = os::geo::distance(view_.nodePosition(start), view_.nodePosition(target));
        const double half = std::floor(static_cast<double>(metres) * 0.045 + 0.5);
        tracker.progress = progress;
        // The added 1 keeps the divisor in Tracker above zero when both ends lie at one place. For
        // 10000 m, half is 450 and the limit 225 x 16 + 1 = 3601.
        tracker.limit = static_cast<std::uint32_t>(std::min(half, 4.0e9) / 2) * 16 + 1;
        tracking = &tracker;
    }
    lastChoice_ = kNoWeight;
    // A cancelled search still returns the best meeting found so far, so a weight here does not
    // prove that the collection ran to its end.
    search(start, 0, target, 0, tracking, kNoWeight, true);
    if (best_ == kNoWeight) {
        candidates_.clear();
        return kNoWeight;
    }
    // Mark 0 stands for the best path. Alternatives chosen later take marks 1 and 2, which lets
    // sharing measure the overlap with each of them separately.
    mark(meeting_[0], meeting_[1], 0);
    prune(candidates_, sequence_);
    // From here on the fields change their meaning. count is 0 for a candidate that is ruled out,
    // latest caches its sharing and plateau its plateau weight; kNoWeight means not worked out
    // yet. This must follow the prune, which still reads count and latest as meeting data.
    for (AlternativeCandidate& c : candidates_) {
        c.count = kNoWeight;
        c.latest = kNoWeight;
        c.plateau = kNoWeight;
    }
    chosen_ = 0;
    sequence_ = 0;
    lastPrune_ = 0;
    return best_;
}

// Serves both the collection and the local test. The classes are those in which the path arrives
// at the two ends, bound stops the search at a weight known to be enough, and candidates tells
// whether meetings are listed or just the best one kept.
std::uint32_t AlternativesSearch::search(std::uint32_t start, std::uint32_t startClass, std::uint32_t target,
                                         std::uint32_t targetClass, Tracker* tracker, std::uint32_t bound,
                                         bool candidates) {
    clearTrees();
    candidates_.clear();
    best_ = kNoWeight;
    meeting_[0] = meeting_[1] = 0;
    sequence_ = 0;
    lastPrune_ = 0;
    met_ = false;
    first_[0] = first_[1] = 0;
    meetings_ = 0;

    adjacency_.prepare();
    RouteGraphAdjacency& adjacency = *adjacency_.next();
    const std::uint32_t ends[2] = {start, target};
    for (std::uint32_t d = 0; d < 2; ++d) {
        const std::uint32_t open = d == 0 ? RouteBuildItem::kOpenAlong : RouteBuildItem::kOpenAgainst;
        const std::vector<RouteBuildItem>& items = adjacency.edgesOf(d, ends[d], 0);
        // With no open item at one end there is no path to find, and the other tree would
        // otherwise spread through all it can reach. A node without any items ends here too.
        if (std::none_of(items.begin(), items.end(),
                         [open](const RouteBuildItem& item) { return (item.flags & open) != 0; })) {
            return kNoWeight;
        }
    }
    // Roots have no parent, which is how the walks over the chains recognise their end.
    AlternativeLabel root;
    root.node = start;
    root.flags = (startClass & 0xFu) << AlternativeLabel::kArrivalShift;
    newLabel(0, root);
    root.node = target;
    root.flags = (targetClass & 0xFu) << AlternativeLabel::kArrivalShift;
    newLabel(1, root);

    for (;;) {
        const bool forwardEmpty = trees_[0].heap.empty();
        const bool backwardEmpty = trees_[1].heap.empty();
        if (forwardEmpty && backwardEmpty) break;
        std::uint32_t d = 0;
        if (forwardEmpty) {
            d = 1;
        } else if (!backwardEmpty) {
            // The tree with the smaller key goes next, and on equal keys the backward one. An
            // empty tree leaves the turn to the other, so the search ends when both are empty or
            // at one of the breaks below.
            d = trees_[0].heap.topKey() >= trees_[1].heap.topKey() ? 1 : 0;
        }
        Tree& tree = trees_[d];
        const std::uint32_t key = tree.heap.topKey();
        const std::uint32_t x = tree.heap.popMin(tree.labels);
        // A copy, because expand appends to the table this label lives in.
        const AlternativeLabel l = at(d, x);
        if (tracker != nullptr && tracker->test(d, l.weight)) break;
        // The popped label is the lightest of both heaps, so once it exceeds the bound nothing
        // lighter is left to pop in either tree.
        if (l.weight > bound) break;
        const std::vector<RouteBuildItem>& items = adjacency.edgesOf(d, l.node, l.weight);
        bool open = true;
        // Meeting comes before expansion because it decides about it: it may set met_ and first_,
        // which start the window, and may close this label through open.
        meet(d, x, items, candidates, open);
        if (open && (!met_ || expands(key, first_[d]))) expand(d, x, items);
    }
    return best_;
}

void AlternativesSearch::meet(std::uint32_t d, std::uint32_t x, const std::vector<RouteBuildItem>& items,
                              bool candidates, bool& open) {
    const std::uint32_t o = 1 - d;
    const AlternativeLabel l = at(d, x);
    // Several items may leave in one class: the other tree's label of that
    // class is met once.
    std::uint32_t seen = 0;
    for (const RouteBuildItem& item : items) {
        const std::uint32_t k = item.departureClass();
        if ((seen & (1u << k)) != 0) continue;
        seen |= 1u << k;
        // The path continues from this label into the other tree's when that tree reached the node
        // in the class the item leaves by. The turn between the two classes belongs to neither
        // label and is added to the total: 500 + 7 + 500 = 1007.
        const std::uint32_t u = labelOf(o, l.node, k);
        if (u == 0) continue;
        const AlternativeLabel& other = at(o, u);
        const std::uint32_t turn = turnAt(d, l.node, l.arrivalClass(), k);
        if (turn == kNoWeight) continue;
        const std::uint32_t total = saturatedWeight(std::uint64_t{l.weight} + turn + other.weight);
        if (total == kNoWeight) continue;
        if (!met_) {
            met_ = true;
            // Each tree keeps its own weight at the first meeting, and its window is measured from
            // that. Later meetings do not move it, even lighter ones.
            first_[d] = l.weight;
            first_[o] = other.weight;
        }
        const std::uint32_t forward = d == 0 ? x : u;
        const std::uint32_t backward = d == 0 ? u : x;
        // Strictly less, so among equal totals the meeting found first stays the best.
        if (total < best_) {
            best_ = total;
            meeting_[0] = forward;
            meeting_[1] = backward;
        }
        ++meetings_;
        if (candidates) {
            AlternativeCandidate c;
            c.weight = total;
            c.forward = forward;
            c.backward = backward;
            c.count = 1;
            c.latest = sequence_;
            candidates_.push_back(c);
            ++sequence_;
            // Pruning during the search keeps the list from growing with each meeting. A way met
            // again and again gathers a count and lasts, while one seen once fades after an
            // interval.
            if (sequence_ - lastPrune_ > kPruneInterval) {
                prune(candidates_, sequence_);
                lastPrune_ = sequence_;
            }
        }
        // Beyond a settled label of the other tree lies what that tree has
        // searched already.
        if (other.heapPosition == 0) open = false;
    }
}

void AlternativesSearch::expand(std::uint32_t d, std::uint32_t x, const std::vector<RouteBuildItem>& items) {
    // A copy, as newLabel below appends to the same table.
    const AlternativeLabel l = at(d, x);
    const std::uint32_t open = d == 0 ? RouteBuildItem::kOpenAlong : RouteBuildItem::kOpenAgainst;
    // Once a chain has used an unrestricted road it may not enter a restricted one again. Both
    // trees apply this from their own end, so restricted roads can begin and finish a path, but a
    // single one between two unrestricted roads is reached by neither side.
    const bool left = (l.flags & AlternativeLabel::kRestrictedLeft) != 0;
    for (const RouteBuildItem& item : items) {
        if (left && (item.flags & RouteBuildItem::kRestricted) != 0) continue;
        // The backward tree runs against the travel, so it needs the item open in the opposite
        // direction.
        if ((item.flags & open) == 0 || item.weight == kNoWeight) continue;
        const std::uint32_t turn = turnAt(d, l.node, l.arrivalClass(), item.departureClass());
        if (turn == kNoWeight) continue;
        const std::uint32_t weight = saturatedWeight(std::uint64_t{l.weight} + item.weight + turn);
        if (weight == kNoWeight) continue;
        // This move also brings over the arrival class, under which newLabel files the label. It
        // has to match item.arrivalClass(), used for the lookup below, or one node and class would
        // get two labels.
        std::uint32_t flags = ((item.flags >> RouteBuildItem::kDepartureShift) & 0xFFu)
                              << AlternativeLabel::kDepartureShift;
        if (left || (item.flags & RouteBuildItem::kRestricted) == 0)
            flags |= AlternativeLabel::kRestrictedLeft;
        const bool reversed = (item.flags & RouteBuildItem::kReversed) != 0;
        // An item is listed as seen from the node being expanded, and the backward tree crosses it
        // the opposite way to travel. A reversed item there is therefore travelled along its
        // element and gets 1, in the forward tree 0.
        const std::uint8_t along = (d == 0) != reversed ? 1 : 0;

        const std::uint32_t existing = labelOf(d, item.target, item.arrivalClass());
        if (existing == 0) {
            AlternativeLabel created;
            created.weight = weight;
            created.node = item.target;
            created.parent = x;
            created.flags = flags;
            created.element = item.element;
            created.along = along;
            newLabel(d, created);
        } else {
            AlternativeLabel& known = at(d, existing);
            // Position 0 in the heap means settled, and such a weight is final. On an equal weight
            // the earlier way stays.
            if (known.heapPosition == 0 || weight >= known.weight) continue;
            known.weight = weight;
            known.parent = x;
            // Classes and the restricted state belong to the new way and are replaced; the plateau
            // number and the marks belong to the label and stay.
            known.flags = (known.flags & (AlternativeLabel::kPlateauMask | AlternativeLabel::kMarks)) | flags;
            known.element = item.element;
            known.along = along;
            // The key in the heap has to follow the label's weight, or the label would be popped
            // too late.
            trees_[d].heap.decreaseKey(trees_[d].labels, existing, weight);
        }
    }
}

// Marks the chains of both labels, and beside each of their steps the other
// tree's label that continues the same way.
void AlternativesSearch::mark(std::uint32_t forward, std::uint32_t backward, std::uint32_t mark) {
    const std::uint32_t bit = 1u << (AlternativeLabel::kMarkShift + mark);
    for (std::uint32_t d = 0; d < 2; ++d) {
        const std::uint32_t o = 1 - d;
        std::uint32_t i = d == 0 ? forward : backward;
        // The count of labels bounds the walk, so a faulty chain of parents cannot keep it running
        // for ever. The other walks over chains do the same.
        for (std::uint32_t guard = labelCount(d); i != 0 && guard > 0; --guard) {
            at(d, i).flags |= bit;
            const std::uint32_t p = at(d, i).parent;
            if (p == 0) break;
            // The other tree may have come through this node by the very same element end. Marking
            // that label too lets a candidate be recognised on this stretch whichever tree covers
            // it.
            const std::uint32_t beside = labelOf(o, at(d, p).node, at(d, i).departureClass());
            if (beside != 0) at(o, beside).flags |= bit;
            i = p;
        }
    }
}

// --- paths ---

void AlternativesSearch::addChain(std::vector<PathItem>& items, const RouteBuildChain& chain,
                                  std::uint32_t node) {
    // node is where travel enters the chain. If that is its end node, the elements are taken last
    // first.
    const bool reverse = node == chain.endNode;
    std::uint32_t running = node;
    const std::size_t n = chain.elements.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t e = chain.elements[reverse ? n - 1 - k : k];
        RouteBuildElement info;
        // Without information the element is taken as travelled along, and the running node stays
        // where it was.
        if (!view_.elementInfo(e, true, info)) {
            items.push_back(PathItem{1, e});
            continue;
        }
        // The direction of each element follows from the node reached so far. Entering at node 1,
        // element 1 from 1 to 3 is travelled along; element 2 from 2 to 3 is then met at its end,
        // so it is travelled against and leads to 2.
        if (running == info.from) {
            items.push_back(PathItem{1, e});
            running = info.to;
        } else {
            items.push_back(PathItem{0, e});
            running = info.from;
        }
    }
}

void AlternativesSearch::appendHalf(std::vector<PathItem>& list, std::uint32_t d, std::uint32_t label) {
    const std::uint32_t elements = view_.elementCount();
    std::vector<PathItem> half;
    std::vector<PathItem> block;
    RouteBuildChain chain;
    for (std::uint32_t i = label, guard = labelCount(d); i != 0 && guard > 0; --guard) {
        const AlternativeLabel& l = at(d, i);
        if (l.parent == 0) break;
        const AlternativeLabel& p = at(d, l.parent);
        // Where travel enters the step.
        const std::uint32_t from = d == 0 ? p.node : l.node;
        block.clear();
        chain.elements.clear();
        // Numbers from elementCount upwards are records of the view itself, lower ones are
        // elements that may be shortcuts. If neither lookup gives a chain, the step is a single
        // element.
        if ((l.element >= elements && view_.overlay(l.element, chain)) ||
            (l.element < elements && view_.shortcut(l.element, chain))) {
            addChain(block, chain, from);
        } else {
            block.push_back(PathItem{l.along, l.element});
        }
        // The forward half is walked from its end: its blocks go in last
        // first and are turned round at the end.
        if (d == 0) {
            half.insert(half.end(), block.rbegin(), block.rend());
        } else {
            half.insert(half.end(), block.begin(), block.end());
        }
        i = l.parent;
    }
    // With a step a followed by a block b1 b2, half holds b2 b1 a and reads a b1 b2 when turned
    // round. The backward tree's parents already lead on towards the target, so its half is in
    // travel order.
    if (d == 0) {
        list.insert(list.begin(), half.rbegin(), half.rend());
    } else {
        list.insert(list.end(), half.begin(), half.end());
    }
}

void AlternativesSearch::putPath(std::vector<PathItem>& list, const AlternativeCandidate& candidate) {
    list.clear();
    appendHalf(list, 0, candidate.forward);
    appendHalf(list, 1, candidate.backward);
}

void AlternativesSearch::bestPath(std::vector<PathItem>& list) {
    list.clear();
    if (best_ == kNoWeight) return;
    appendHalf(list, 0, meeting_[0]);
    appendHalf(list, 1, meeting_[1]);
}

// --- selection ---

// A candidate whose two labels lie on the plateau of an earlier one runs
// through the same stretch: that candidate's cached values serve it too.
const AlternativeCandidate* AlternativesSearch::plateauTwin(std::uint32_t index) const {
    const AlternativeCandidate& c = candidates_[index];
    // Labels store the candidate's index plus one, so that 0 can mean no plateau. Both labels must
    // name the same candidate, it must lie within the list, and a candidate is not its own twin.
    const std::uint32_t p = trees_[0].labels[c.forward].plateau();
    if (p == 0 || p != trees_[1].labels[c.backward].plateau() || p - 1 >= candidates_.size() ||
        p - 1 == index) {
        return nullptr;
    }
    return &candidates_[p - 1];
}

bool AlternativesSearch::cachedValue(std::uint32_t index, std::uint32_t AlternativeCandidate::*field,
                                     std::uint32_t& out) {
    AlternativeCandidate& c = candidates_[index];
    // A value borrowed from the twin is written into the candidate, so later calls find it at
    // once. False means the caller has to work it out.
    if (c.*field == kNoWeight) {
        const AlternativeCandidate* twin = plateauTwin(index);
        if (twin == nullptr || twin->*field == kNoWeight) return false;
        c.*field = twin->*field;
    }
    out = c.*field;
    return true;
}

std::uint32_t AlternativesSearch::sharing(std::uint32_t index) {
    if (std::uint32_t cached = 0; cachedValue(index, &AlternativeCandidate::latest, cached)) return cached;
    AlternativeCandidate& c = candidates_[index];
    std::uint64_t sums[3] = {0, 0, 0};
    for (std::uint32_t d = 0; d < 2; ++d) {
        std::uint32_t i = d == 0 ? c.forward : c.backward;
        for (std::uint32_t guard = labelCount(d); i != 0 && guard > 0; --guard) {
            const AlternativeLabel& l = at(d, i);
            if (l.parent == 0) break;
            const AlternativeLabel& parent = at(d, l.parent);
            // A step counts for a mark when both of its ends carry it, since one marked end is no
            // more than a crossing. The marks are summed apart and the largest sum counts: 300
            // shared with one path and 450 with another give 450, not 750.
            for (std::uint32_t m = 0; m < 3; ++m) {
                if (l.hasMark(m) && parent.hasMark(m)) sums[m] += l.weight - parent.weight;
            }
            i = l.parent;
        }
    }
    c.latest = saturatedWeight(std::max({sums[0], sums[1], sums[2]}));
    return c.latest;
}

bool AlternativesSearch::nextAlternative(std::vector<PathItem>& list, os::ProgressBase* progress) {
    list.clear();
    // A best weight of 0 (start and target at one node) leaves no per cent
    // to measure alternatives by.
    if (best_ == kNoWeight || best_ == 0) return false;
    // The previous call may have laid new marks, so sharing cached before it is out of date.
    for (AlternativeCandidate& c : candidates_) c.latest = kNoWeight;
    for (;;) {
        std::size_t winner = candidates_.size();
        std::int64_t top = 0;
        for (std::size_t i = 0; i < candidates_.size(); ++i) {
            AlternativeCandidate& c = candidates_[i];
            // A candidate ruled out stays out in later calls as well: marks are only added between
            // them, so its sharing cannot shrink.
            if (c.count == 0) continue;
            // With both labels on paths already chosen, the candidate has no via node of its own.
            // It is passed over without being ruled out.
            if (at(0, c.forward).anyMark() && at(1, c.backward).anyMark()) continue;
            c.count = 1;
            std::int64_t score = 0;
            if (!alternativeScore(c.weight, sharing(static_cast<std::uint32_t>(i)), best_, score)) {
                c.count = 0;
                continue;
            }
            // Scores can be negative, so the first candidate is taken whatever its score and not
            // compared with the initial 0. On a tie the earlier one stays, which is the lighter,
            // as the list is sorted by weight.
            if (winner == candidates_.size() || score > top) {
                winner = i;
                top = score;
            }
            if (progress != nullptr && progress->isCancelled()) return false;
        }
        if (progress != nullptr) progress->setPercent(100);
        if (winner == candidates_.size()) return false;
        const AlternativeCandidate chosen = candidates_[winner];
        if (locallyOptimal(chosen)) {
            putPath(list, chosen);
            // All choices after the first alternative share mark 2.
            mark(chosen.forward, chosen.backward, chosen_ == 0 ? 1 : 2);
            lastChoice_ = static_cast<std::uint32_t>(winner);
            ++chosen_;
            return true;
        }
        // Each failed round rules out one candidate, so the loop ends. No marks were laid, so the
        // cached sharing stays valid for the next round.
        candidates_[winner].count = 0;
    }
}

// Measures the stretch around the via node on which both trees hold the same path. From each label
// it walks towards that tree's root as long as the other tree continues the same way with the same
// total.
std::uint32_t AlternativesSearch::plateau(std::uint32_t index) {
    if (std::uint32_t cached = 0; cachedValue(index, &AlternativeCandidate::plateau, cached)) return cached;
    AlternativeCandidate& c = candidates_[index];
    const std::uint32_t id = (index + 1) & AlternativeLabel::kPlateauMask;
    // The first candidate to claim a label keeps it; plateauTwin then leads later candidates on
    // that stretch to its values.
    const auto give = [id](AlternativeLabel& l) {
        if (l.plateau() == 0) l.flags |= id;
    };
    std::uint32_t stops[2] = {c.forward, c.backward};
    bool moved = false;
    for (std::uint32_t d = 0; d < 2; ++d) {
        const std::uint32_t o = 1 - d;
        std::uint32_t i = stops[d];
        give(at(d, i));
        for (std::uint32_t guard = labelCount(d); guard > 0; --guard) {
            const AlternativeLabel& l = at(d, i);
            if (l.parent == 0) break;
            const AlternativeLabel& parent = at(d, l.parent);
            const std::uint32_t q = labelOf(o, parent.node, l.departureClass());
            // A label still in the heap may yet become lighter, so its weight proves nothing.
            if (q == 0 || at(o, q).heapPosition != 0) break;
            const std::uint32_t turn = turnAt(d, parent.node, parent.arrivalClass(), l.departureClass());
            // Both trees' weights at this node and the turn between them must add up to the
            // candidate's weight. Any other sum means the trees part here.
            if (turn == kNoWeight ||
                saturatedWeight(std::uint64_t{parent.weight} + at(o, q).weight + turn) != c.weight) {
                break;
            }
            const std::uint32_t next = l.parent;
            give(at(d, next));
            give(at(o, q));
            i = next;
            moved = true;
        }
        stops[d] = i;
    }
    const std::uint64_t ends = std::uint64_t{at(0, stops[0]).weight} + at(1, stops[1]).weight;
    // What lies outside the two stops is taken off the whole. Weight 1000 with stops at 300 and
    // 250 leaves a plateau of 450. If neither walk moved, the plateau is 0, even when a turn at
    // the via node costs something.
    c.plateau = moved && ends < c.weight ? c.weight - static_cast<std::uint32_t>(ends) : 0;
    return c.plateau;
}

std::uint32_t AlternativesSearch::referenceSharing(std::uint32_t index,
                                                   const os::HashMap<std::uint32_t, std::uint32_t>& along) {
    if (std::uint32_t cached = 0; cachedValue(index, &AlternativeCandidate::latest, cached)) return cached;
    AlternativeCandidate& c = candidates_[index];
    std::uint64_t total = 0;
    std::uint64_t shared = 0;
    for (std::uint32_t d = 0; d < 2; ++d) {
        std::uint32_t i = d == 0 ? c.forward : c.backward;
        for (std::uint32_t guard = labelCount(d); i != 0 && guard > 0; --guard) {
            const AlternativeLabel& l = at(d, i);
            if (l.parent == 0) break;
            const AlternativeLabel& parent = at(d, l.parent);
            const std::uint32_t w = l.weight - parent.weight;
            total += w;
            // Travel runs from the parent's node in the forward tree and
            // towards it in the backward one.
            const std::uint32_t* from = along.find(d == 0 ? parent.node : l.node);
            const std::uint32_t* to = along.find(d == 0 ? l.node : parent.node);
            // A step lies on the reference when both its nodes do, in travel order, and the
            // reference needs exactly the step's weight between them: 400 and 650 match a step of
            // 250.
            if (from != nullptr && to != nullptr && *to >= *from && *to - *from == w) shared += w;
            i = l.parent;
        }
    }
    // The shared part of the candidate's own length is scaled to the best weight, as
    // referenceScore divides by that. With best 1000, 600 shared of 1200 gives 500, which counts
    // as 50 %.
    c.latest = total == 0 ? 0 : saturatedWeight(std::uint64_t{best_} * shared / total);
    return c.latest;
}

// Picks the candidate that best follows a given path. Marked labels are not passed over here, so
// the best path may win as well.
bool AlternativesSearch::selectByReference(const std::vector<PathItem>& reference,
                                           std::vector<PathItem>& list, os::ProgressBase* progress) {
    list.clear();
    if (best_ == kNoWeight || best_ == 0) return false;

    // Each node of the reference path with the weight of the path up to it.
    os::HashMap<std::uint32_t, std::uint32_t> along(64);
    ClosureSource* closure = adjacency_.closureSource();
    RouteBuildElement previous;
    std::uint64_t sum = 0;
    bool first = true;
    for (const PathItem& item : reference) {
        RouteBuildElement info;
        // The reference is followed up to its first unusable element; the part before it still
        // counts for sharing.
        if (!view_.elementInfo(item.element, item.along != 0, info) || !info.open) break;
        std::uint32_t w = info.weight;
        // A closure value of -1 shuts the element in the direction of travel, so the reference
        // ends there as it does at an element without a weight.
        if (closure != nullptr && w != kNoWeight &&
            closure->closure(item.element, item.along != 0 ? 0 : 1) == -1)
            w = kNoWeight;
        if (w == kNoWeight) break;
        std::uint32_t turn = 0;
        if (first) {
            if (along.insert(info.from, 0) == nullptr) throw std::bad_alloc();
        } else {
            // A path that no longer connects, or turns where it may not,
            // follows nothing further.
            if (info.from != previous.to) break;
            turn = view_.turnCost(info.from, previous.toClass, info.fromClass);
            if (turn == kNoWeight) break;
        }
        sum += std::uint64_t{w} + turn;
        if (along.insert(info.to, saturatedWeight(sum)) == nullptr) throw std::bad_alloc();
        previous = info;
        first = false;
    }

    // latest may hold sharing with chosen paths from nextAlternative. Here it caches sharing with
    // the reference, so it has to be emptied first.
    for (AlternativeCandidate& c : candidates_) c.latest = kNoWeight;
    // Winners that failed the local test count without their plateau.
    std::vector<std::uint8_t> failed(candidates_.size(), 0);
    std::size_t winner = candidates_.size();
    for (;;) {
        winner = candidates_.size();
        std::int64_t top = 0;
        for (std::size_t i = 0; i < candidates_.size(); ++i) {
            const std::uint32_t index = static_cast<std::uint32_t>(i);
            // A failed winner loses its plateau points but stays in the running and may win again.
            // The loop still ends, because locallyOptimal passes any candidate once its allowance
            // of tests is used up.
            const std::uint32_t p = failed[i] != 0 ? 0 : plateau(index);
            const std::int64_t score =
                referenceScore(candidates_[i].weight, p, referenceSharing(index, along), best_);
            if (winner == candidates_.size() || score > top) {
                winner = i;
                top = score;
            }
            if (progress != nullptr && progress->isCancelled()) return false;
        }
        if (winner == candidates_.size()) return false;
        if (locallyOptimal(candidates_[winner])) break;
        failed[winner] = 1;
    }
    if (progress != nullptr) progress->setPercent(100);
    putPath(list, candidates_[winner]);
    // No marks are laid and chosen_ stays as it is, so this choice does not affect what
    // nextAlternative finds later.
    lastChoice_ = static_cast<std::uint32_t>(winner);
    return true;
}

// Checks that the stretch around the via node is itself a shortest path, which rules out
// candidates that make a needless detour there. It passes without a search when the window is 0,
// which is so for a best weight below 10, or when the allowance of tests is spent.
bool AlternativesSearch::locallyOptimal(const AlternativeCandidate& candidate) {
    const std::uint32_t window = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{best_} * 10 / 100, kLocalWindowLimit));
    if (window == 0) return true;
    ++tests_;
    if (tests_ > kLocalTests) return true;
    std::uint32_t ends[2] = {candidate.forward, candidate.backward};
    for (std::uint32_t d = 0; d < 2; ++d) {
        const std::uint32_t w = at(d, ends[d]).weight;
        // Below the window's size the walk goes up to the root.
        const std::uint32_t floor = w > window ? w - window : 0;
        for (std::uint32_t guard = labelCount(d); guard > 0; --guard) {
            const std::uint32_t p = at(d, ends[d]).parent;
            // The walk stops at the last label still inside the window. With w 5000 and window
            // 1000 the floor is 4000, so from parents at 4500, 4100 and 3900 it ends at 4100.
            if (p == 0 || at(d, p).weight < floor) break;
            ends[d] = p;
        }
    }
    const AlternativeLabel& a = at(0, ends[0]);
    const AlternativeLabel& b = at(1, ends[1]);
    if (a.node == b.node) return true;
    const std::uint64_t outer = std::uint64_t{a.weight} + b.weight;
    if (outer > candidate.weight) return true;
    // The weight of the stretch between the two ends, including the turn at the via node, as that
    // turn is in the candidate's weight but in neither label.
    const std::uint32_t expected = candidate.weight - static_cast<std::uint32_t>(outer);
    // A search of its own, with its own trees, since search clears the trees and candidates of the
    // object it runs on.
    AlternativesSearch local(view_);
    // The end labels' arrival classes go along, so the turns at both ends cost what they cost in
    // the whole path. A lighter result means a shorter way exists, and no result fails the
    // candidate too.
    return local.search(a.node, a.arrivalClass(), b.node, b.arrivalClass(), nullptr, expected, false) ==
           expected;
}

AlternativesRunner::~AlternativesRunner() {
    // reset can throw when memory runs out while it rebuilds the trees, and an exception leaving a
    // destructor would end the program.
    try {
        search_.reset();
    } catch (...) {
    }
}

}  // namespace routing
