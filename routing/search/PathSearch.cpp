/*
 * Repeats one bidirectional search until the path it finds brings no new penalty. A pass seeds the
 * nodes the last penalties named, starts or continues the search, collects the path in path_, and
 * turns its delays and static jams into penalties. These go through addPenalty, which raises
 * pending_, the counter runToCompletion loops on, and drops and re-opens labels so that the next
 * pass can continue from the same trees. The search sees the penalties through adjustWeight.
 * Penalties, handled marks and delays all share one key, element * 2 + direction.
 */
#include "routing/search/PathSearch.h"

#include <algorithm>
#include <new>

#include "routing/search/PathWalker.h"
#include "routing/search/RoadGraphSource.h"
#include "routing/search/RoutingStatistics.h"
#include "routing/search/SearchGraph.h"

namespace routing {

namespace {

constexpr std::int32_t kStageCounter = 4;
constexpr std::uint32_t kRestrictedFlags = 12;
constexpr std::uint32_t kPlainFlags = 10;

// The dearest weight that still counts as open.
constexpr std::uint32_t kDearest = kNoWeight - 1;

// Direction 0 is along and 1 against, the reverse of the item's along flag: element 7 gives key 14
// when travelled along and 15 against. Key / 2 and key & 1 give the two parts back.
std::uint32_t keyOf(const PathItem& item) { return item.element * 2 + (item.along != 0 ? 0u : 1u); }

}  // namespace

PathSearch::PathSearch(RoadGraphSource& graph, BidirectionalSearch& search, JamStoreView* jamSource,
                       StaticJamFilter* staticJamFilter)
    : PathSearch(graph, search, jamSource != nullptr, jamSource, staticJamFilter) {}

// The displaced adjuster and flags are saved by the member initialisers, before the body installs
// this object's own. A jam store counts as a jam source even when hasJamSource is false.
PathSearch::PathSearch(RoadGraphSource& graph, BidirectionalSearch& search, bool hasJamSource,
                       JamStoreView* jamStore, StaticJamFilter* staticJamFilter)
    : graph_(graph),
      search_(search),
      jamList_(jamStore),
      previousAdjuster_(search.weightAdjuster()),
      previousFlags_(search.flags()),
      staticJamFilter_(staticJamFilter),
      hasJamSource_(hasJamSource || jamStore != nullptr) {
    const RoutingGraphParams params = graph_.routingParams();
    jams_ = params.jams;
    search_.setFlags(params.restrictedRoads ? kRestrictedFlags : kPlainFlags);
    search_.setNodeHook(this);
    search_.setWeightAdjuster(this);
}

// Must run while the search and the displaced adjuster still exist, since both are used to put the
// old state back. The node hook is set to null, as no earlier one is saved.
PathSearch::~PathSearch() {
    search_.setWeightAdjuster(previousAdjuster_);
    search_.setNodeHook(nullptr);
    search_.setFlags(previousFlags_);
}

// --- the adjuster and the node hook ---

std::uint32_t PathSearch::adjustWeight(std::uint32_t edgeIndex, std::uint32_t direction, std::uint32_t cost,
                                       std::uint32_t, std::uint32_t, std::uint32_t) {
    // The displaced adjuster is not asked here, so the first pass finds the path by plain costs; a
    // jam delay counts only once processPath has made it a penalty.
    const std::uint32_t key = edgeIndex * 2 + (direction & 1);
    // Most keys have no penalty: the filter answers for them without the map.
    if ((penaltyFilter_[(key & kFilterMask) / 64] & (std::uint64_t{1} << (key % 64))) == 0) return cost;
    // A set filter bit is only a hint: keys 5 and 65541 share their low 16 bits and so one bit,
    // and the map decides between them.
    const std::uint32_t* penalty = penalties_.find(key);
    if (penalty == nullptr) return cost;
    if (*penalty == kNoWeight) return kNoWeight;
    const std::uint64_t sum = std::uint64_t{cost} + *penalty;
    // The sum is made in 64 bits and capped one below kNoWeight, so a very large penalty neither
    // wraps to a cheap weight nor reads as closed.
    return sum > kDearest ? kDearest : static_cast<std::uint32_t>(sum);
}

std::uint32_t PathSearch::startCost(std::uint32_t element, std::uint32_t towardStart) {
    return previousAdjuster_ != nullptr ? previousAdjuster_->startCost(element, towardStart) : element;
}

std::uint32_t PathSearch::extraCost(std::uint32_t element, std::uint32_t direction) {
    return previousAdjuster_ != nullptr ? previousAdjuster_->extraCost(element, direction) : 0;
}

// True only for nodes given to seedNode itself, not for those its walk merely reached.
bool PathSearch::isSeedNode(std::uint32_t node, std::uint32_t) { return seedNodes_.find(node) != nullptr; }

void PathSearch::addSeedEdges(std::uint32_t node, std::vector<SearchEdge>& edges) {
    std::uint32_t count = 0;
    const SearchEdge* records = seedEdgesOf(node, count);
    edges.insert(edges.end(), records, records + count);
}

// The pointer leads into the node's own list and holds until a later seeding walk adds a record
// there. Growth of seedEdgeMaps_ does not move the lists, since each is held by its own pointer.
const SearchEdge* PathSearch::seedEdgesOf(std::uint32_t node, std::uint32_t& count) {
    count = 0;
    const std::uint32_t index = seedIndexOf(node);
    if (index == kNoSeeds) return nullptr;
    const std::vector<SearchEdge>& records = seedEdgeMaps_[index]->records;
    count = static_cast<std::uint32_t>(records.size());
    return records.data();
}

// Before the first seeding the array is empty and the lookup falls through to the map, which is
// empty too, so the answer is kNoSeeds.
std::uint32_t PathSearch::seedIndexOf(std::uint32_t node) const {
    if (node < seedIndex_.size()) return seedIndex_[node];
    const std::uint32_t* index = seedEdges_.find(node);
    return index != nullptr ? *index : kNoSeeds;
}

// Replaces the key's earlier value, which spreadPenalty relies on when it stores a sum. The filter
// bit must be set with every insert, or adjustWeight would pass over the penalty; bits are not
// cleared again.
void PathSearch::setPenalty(std::uint32_t key, std::uint32_t value) {
    if (penalties_.insert(key, value) == nullptr) throw std::bad_alloc();
    penaltyFilter_[(key & kFilterMask) / 64] |= std::uint64_t{1} << (key % 64);
}

std::uint32_t PathSearch::penalty(std::uint32_t key) const {
    const std::uint32_t* value = penalties_.find(key);
    return value != nullptr ? *value : 0;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> PathSearch::penalties() {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    os::HashMap<std::uint32_t, std::uint32_t>::Iterator it(penalties_);
    while (const std::uint32_t* value = it.next()) out.emplace_back(it.key(), *value);
    // Sorted by key, so the result does not depend on the order of the hash map.
    std::sort(out.begin(), out.end());
    return out;
}

// --- passes ---

std::uint32_t PathSearch::run(std::uint32_t startNode, std::uint32_t targetNode) {
    // Seeding comes before the search continues, so that it meets the re-opened labels. With
    // pending_ back at zero, its value after this pass counts the new penalties alone.
    if (pending_ != 0) {
        RoutingStageTimer timer(os::String(u"[0] Seed nodes"), kStageCounter);
        for (const std::uint32_t node : jamList_.reopened()) seedNode(node);
        jamList_.clearReopened();
        pending_ = 0;
    }
    // Only passes that found a path are counted, so after a first run without one the next call
    // starts afresh instead of continuing.
    if (passes_ == 0) {
        RoutingStageTimer timer(os::String(u"[1] Dijkstra (start)"), kStageCounter);
        result_ = search_.run(startNode, targetNode);
    } else {
        RoutingStageTimer timer(os::String(u"[1] Dijkstra (continue)"), kStageCounter);
        result_ = search_.run(kNoWeight, kNoWeight);
    }
    // Without a path there is nothing to inspect; pending_ is zero here, which also ends
    // runToCompletion.
    if (result_ == kNoWeight) return kNoWeight;
    // With a jam source path_ holds only the plain elements of the prepared stretch; without one
    // it holds the whole path with its shortcuts unsplit. The static jam step below walks
    // whichever it gets.
    if (hasJamSource_) {
        preparePath();
        processPath();
    } else {
        searchPath(path_);
    }
    if (jams_) handleStaticJams();
    ++passes_;
    return result_;
}

// The loop ends because a pass asks for another only after handling or closing a key that no later
// pass takes again, and the keys are finite. The last pass adds no delay, so its weight is the
// search's own.
std::uint32_t PathSearch::runToCompletion(std::uint32_t startNode, std::uint32_t targetNode) {
    do {
        run(startNode, targetNode);
    } while (pending_ != 0);
    return result_;
}

void PathSearch::searchPath(std::vector<PathItem>& out) {
    out.clear();
    if (search_.bestWeight() == kNoWeight || search_.meetingPairs().empty()) return;
    // The forward half up to the last meeting pair goes first and the backward half follows, so
    // the items run from start to target.
    const MeetingPair last = search_.meetingPairs().back();
    search_.appendPath(out, last.forward, 0, true);
    search_.appendPath(out, last.backward, 1, false);
}

// --- seeding ---

void PathSearch::reopenBackwardLabels(std::uint32_t node) {
    // Labels at a node are chained by next, with 0 as the end. The step count limits the walk to
    // the number of labels, so even a chain that loops comes to an end.
    std::uint32_t steps = search_.labelCount(1);
    for (std::uint32_t label = search_.labelAt(1, node); label != 0 && steps-- != 0;
         label = search_.label(1, label).next) {
        if (label >= search_.labelCount(1)) break;
        search_.markForReopen(1, label);
    }
}

void PathSearch::seedNode(std::uint32_t node) {
    // Jam records name nodes of the store's graph; one beyond this graph
    // has no tree to re-open.
    if (node >= search_.graph().realNodeCount()) return;
    // The walk reaches most of the graph's nodes: their seed lists by node.
    if (seedIndex_.empty()) seedIndex_.assign(search_.graph().realNodeCount(), kNoSeeds);
    // Done outside the walk, so a node visited earlier still gets its own labels re-opened when it
    // is seeded again.
    reopenBackwardLabels(node);
    stack_.clear();
    stack_.push_back(node);
    while (!stack_.empty()) {
        const std::uint32_t c = stack_.back();
        stack_.pop_back();
        // A node can be on the stack several times, because it is pushed for each element that
        // reaches it. The check on popping expands it once and ends cycles: with 1 -> 2 -> 3 -> 1
        // the second 1 is dropped here.
        if (visited_.find(c) != nullptr) continue;
        search_.graph().adjacentEdges(0, c, 1, edges_);
        for (const SearchEdge& e : edges_) {
            if (!e.along()) continue;
            const std::uint32_t f = e.target();
            std::uint32_t index = seedIndexOf(f);
            if (index == kNoSeeds) {
                seedEdgeMaps_.push_back(std::make_unique<SeedEdges>());
                index = static_cast<std::uint32_t>(seedEdgeMaps_.size() - 1);
                if (f < seedIndex_.size()) {
                    seedIndex_[f] = index;
                } else if (seedEdges_.insert(f, index) == nullptr) {
                    throw std::bad_alloc();
                }
            }
            SeedEdges& elements = *seedEdgeMaps_[index];
            // An element is recorded once per node it reaches, so a repeated meeting adds no
            // second record and re-opens nothing.
            if (elements.nodes.find(e.element) == nullptr) {
                if (elements.nodes.insert(e.element, c) == nullptr) throw std::bad_alloc();
                // Made from the along record the walk met, without
                // reading the element again: the search asks for these at
                // every node it expands.
                elements.records.push_back(SearchGraph::reversedOf(e, c));
                reopenBackwardLabels(f);
            }
            stack_.push_back(f);
        }
        if (visited_.insert(c, 1) == nullptr) throw std::bad_alloc();
    }
    // Set even when the walk stopped at once, so an already visited node still becomes a seed
    // node.
    if (seedNodes_.insert(node, 1) == nullptr) throw std::bad_alloc();
}

// --- preparation and processing ---

void PathSearch::preparePath() {
    RoutingStageTimer timer(os::String(u"[2] Prepare path"), kStageCounter);
    std::vector<PathItem> found;
    searchPath(found);
    path_.clear();
    const std::uint32_t realEdges = search_.graph().realEdgeCount();
    PathWalker walker(graph_, found);
    std::uint64_t sum = 0;
    // The length is tested before an element is added, so the one that reaches the limit is kept:
    // of 60 elements of 1000 m, the 50th brings the sum to 50000 and the walk stops with 50.
    while (walker.hasCurrent() && sum < kPreparedLength) {
        // Indices from realEdges up are not real edges of the search graph and are left out of
        // path_.
        if (walker.current().element < realEdges) {
            const PathItem plain = walker.expand(0);
            path_.push_back(plain);
            // An element outside the graph's range is kept but not read, and adds no length.
            if (plain.element < graph_.elementCount()) {
                graph_.element(plain.element, read_);
                sum += read_.length();
            }
        }
        walker.next();
    }
}

void PathSearch::processPath() {
    RoutingStageTimer timer(os::String(u"[3] Path processing"), kStageCounter);
    std::vector<DelayRecord> records;
    for (const PathItem& item : path_) {
        const std::uint32_t key = keyOf(item);
        if (handled_.find(key) != nullptr) continue;
        // The delay is the displaced adjuster's cost less the plain edge cost: 10 against 2010
        // gives 2000. This object's own penalties stay out of both figures.
        const std::uint32_t w = search_.graph().edge(item.element).cost;
        const std::uint32_t a = previousAdjuster_ != nullptr
                                    ? previousAdjuster_->adjustWeight(item.element, key & 1, w, 0, 0, 0)
                                    : w;
        if (a == kNoWeight) {
            records.push_back(DelayRecord{key, kNoWeight});
        } else if (a <= w) {
            // A jam cost below the plain cost delays nothing: there is
            // nothing to penalise, and the difference must not wrap.
            if (handled_.insert(key, 1) == nullptr) throw std::bad_alloc();
        } else {
            records.push_back(DelayRecord{key, a - w});
        }
    }
    // kNoWeight is the largest value, so closures come first, then larger delays, with the lower
    // key first among equals. Delays of 2000, closed, 5000, 2000 and 900 are taken as closed,
    // 5000, 2000, 2000, and 900 is left.
    std::sort(records.begin(), records.end(), [](const DelayRecord& x, const DelayRecord& y) {
        return x.delay != y.delay ? x.delay > y.delay : x.key < y.key;
    });
    for (const DelayRecord& r : records) {
        // The records are sorted, so the rest are no larger. A delay of 960 stops here and 961
        // does not; keys left behind are not marked handled and are looked at again if a later
        // path uses them.
        if (r.delay <= kPenaltyThreshold) break;
        // A path may cross one directed element twice.
        if (handled_.find(r.key) != nullptr) continue;
        if (r.delay == kNoWeight) {
            result_ = kNoWeight;
        } else if (result_ != kNoWeight) {
            // The pass reports the found path with its new delays: a weight of 30 and a delay of
            // 2000 give 2030. Once a closure has set the result to kNoWeight, further delays leave
            // it there.
            const std::uint64_t sum = std::uint64_t{result_} + r.delay;
            result_ = sum > kDearest ? kDearest : static_cast<std::uint32_t>(sum);
        }
        addPenalty(r.key, r.delay);
    }
}

// The key's own penalty is replaced by the delay, while related keys add it to what they carry.
// One call raises pending_ by one, however many related keys follow.
void PathSearch::addPenalty(std::uint32_t key, std::uint32_t delay) {
    if (handled_.insert(key, 1) == nullptr) throw std::bad_alloc();
    jamList_.addDelay(key, delay);
    ++pending_;
    setPenalty(key, delay);
    spreadPenalty(key, delay);
}

void PathSearch::spreadPenalty(std::uint32_t key, std::uint32_t delay) {
    invalidateElement(key / 2);
    related_.clear();
    if (!graph_.relatedKeys(key, related_)) return;
    // The list is the graph's; a copy, since invalidation reads the graph.
    const std::vector<std::uint32_t> related = related_;
    for (const std::uint32_t r : related) {
        invalidateElement(r / 2);
        // Its delay is counted now: a later path over it must not count
        // the same jam again.
        if (handled_.insert(r, 1) == nullptr) throw std::bad_alloc();
        jamList_.addDelay(r, delay);
        // The old value is read before setPenalty writes to the same map. A sum that reaches
        // kNoWeight closes the key: 0xFFFFF000 plus 0x1000 does, while plus 0xFFE gives 0xFFFFFFFE
        // and stays open.
        const std::uint32_t* old = penalties_.find(r);
        std::uint32_t value = delay;
        if (old != nullptr) {
            const std::uint64_t sum = std::uint64_t{*old} + delay;
            value = sum < kNoWeight ? static_cast<std::uint32_t>(sum) : kNoWeight;
        }
        setPenalty(r, value);
    }
}

// Invalidation drops every label that arrived over the element, with its
// subtree.  The labels that led into the lost region stay settled and
// would never relax into it again, so the continued search would find no
// path or a dearer one: they are re-opened here, the lost labels'
// predecessors and every label at a neighbour of a lost node.
void PathSearch::invalidateElement(std::uint32_t element) {
    // Both trees are treated, each with its re-opening directly after its invalidation, because
    // invalidated_ is reused for the next one.
    for (std::uint32_t d = 0; d < 2; ++d) {
        invalidated_.clear();
        search_.invalidateEdgeUsers(d, element, &invalidated_);
        reopenAround(d);
    }
}

void PathSearch::reopenAround(std::uint32_t d) {
    // Re-opening changes neither the list nor the labels' fields read here.
    for (const std::uint32_t x : invalidated_) {
        const SearchLabel& label = search_.label(d, x);
        // A lost root: nothing leads to it, so the tree grows anew from a
        // root at its node.
        if (label.predecessor == 0) {
            // Remembered by tree and label, so a root that turns up in a later invalidation does
            // not get a second replacement.
            if (lostRoots_.find(os::PairKey{d, x}) != nullptr) continue;
            if (lostRoots_.insert(os::PairKey{d, x}, 1) == nullptr || !search_.addRoot(d, label.node))
                throw std::bad_alloc();
            continue;
        }
        // A predecessor whose key is kNoWeight has no weight to continue from, so it is not
        // marked.
        if (label.predecessor != 0 && label.predecessor < search_.labelCount(d) &&
            search_.label(d, label.predecessor).key() != kNoWeight) {
            search_.markForReopen(d, label.predecessor);
        }
        const std::uint32_t node = label.node;
        reopenLabelsAt(d, node);
        search_.graph().adjacentEdges(d, node, 0, neighbours_);
        for (const SearchEdge& e : neighbours_) reopenLabelsAt(d, e.target());
    }
}

void PathSearch::reopenLabelsAt(std::uint32_t d, std::uint32_t node) {
    std::uint32_t steps = search_.labelCount(d);
    for (std::uint32_t label = search_.labelAt(d, node); label != 0 && steps-- != 0;
         label = search_.label(d, label).next) {
        if (label >= search_.labelCount(d)) break;
        // Labels without a weight cannot be relaxed, and those in the heap are still waiting their
        // turn; only the remaining ones need marking.
        if (search_.label(d, label).key() != kNoWeight && !search_.inHeap(d, label))
            search_.markForReopen(d, label);
    }
}

// --- static jams ---

void PathSearch::handleStaticJams() {
    RoutingStageTimer timer(os::String(u"[2.1] Handle static jams"), kStageCounter);
    const std::uint32_t realEdges = search_.graph().realEdgeCount();
    PathWalker walker(graph_, path_);
    while (walker.hasCurrent()) {
        const PathItem item = walker.current();
        if (item.element >= realEdges || item.element >= graph_.elementCount()) {
            walker.next();
            continue;
        }
        graph_.element(item.element, read_);
        const bool checked = (read_.lengthFlags & GraphElement::kConditional) != 0;
        const bool shortcut = (read_.lengthFlags & GraphElement::kModeOneOnly) != 0;
        if (checked && shortcut) {
            // Expanding by one level puts the first part in the shortcut's place, so the loop
            // looks at that part without stepping on.
            const PathItem before = walker.current();
            walker.expand(1);
            // A shortcut that does not split is walked past.
            if (walker.current() == before) walker.next();
            continue;
        }
        // One closure ends the walk, since the next pass may find another path and the rest of
        // this one need not matter. The closure does not change result_: the pass still returns
        // the weight found, and pending_ asks for the next.
        if (checked && applyStaticJam(item.along, item.element)) return;
        walker.next();
    }
}

bool PathSearch::applyStaticJam(std::uint8_t along, std::uint32_t element) {
    // The along flag is turned into a direction: element 7 with along 0 gives direction 1 and key
    // 15.
    const std::uint32_t d = along == 0 ? 1 : 0;
    const std::uint32_t key = element * 2 + d;
    // Closed already: closing it again would only ask for another pass.
    const std::uint32_t* closed = penalties_.find(key);
    if (closed != nullptr && *closed == kNoWeight) return false;
    if (staticJamFilter_ == nullptr || !staticJamFilter_->applies(element, d)) return false;
    // Read here again, so the method also works when called on its own. Both end nodes are taken
    // out before further calls, as read_ is shared.
    graph_.element(element, read_);
    const std::uint32_t start = graph_.startNode(read_);
    const std::uint32_t end = read_.endNode;
    // Both ends are seeded directly, so they are re-opened whether or not the jam list names a
    // node for this key.
    seedNode(start);
    seedNode(end);
    addPenalty(key, kNoWeight);
    return true;
}

// --- the runner ---

std::uint32_t PathSearchRunner::run(std::uint32_t start, std::uint32_t target) {
    // The path search lives for this call only; its destructor unplugs it on return or on an
    // exception, while the search keeps its trees for reading the path afterwards.
    PathSearch jamAware(graph_, search(), hasJamSource_, jamSource_, staticJamFilter_);
    return jamAware.runToCompletion(start, target);
}

}  // namespace routing
