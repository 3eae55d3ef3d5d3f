/*
 * Works out route weights by a plain exhaustive search, to compare with those of other searches. A
 * road network is first turned into a reference graph of elements and a turn function. The search
 * then settles states made of a node and the class of the road end by which it was reached,
 * because the cost of the next turn depends on both. Weights from one source, weights between seed
 * edges and the weight of a given path all use the same turn costs, with kNoWeight for whatever
 * cannot be reached or travelled.
 */
#include "routing/testing/ReferenceSearch.h"

#include <algorithm>
#include <queue>
#include <tuple>

#include "map/testing/RoutingNetworks.h"

namespace routing::testing {

namespace w = map::writer;

ReferenceGraph referenceGraphOf(const w::RoadNetwork& network) {
    ReferenceGraph g;
    g.nodeCount = static_cast<std::uint32_t>(network.nodes.size());
    for (const w::RoadNetworkEdge& e : network.edges) {
        ReferenceElement r;
        r.from = e.from;
        r.to = e.to;
        // Roads of this class stay in the list, so that element indices match the network's edges,
        // but their cost closes them to search and path alike.
        r.cost = e.roadClass == map::testing::kCategory22Road ? kNoWeight : e.length;
        r.along = e.forward;
        r.against = e.backward;
        r.startClass = static_cast<std::uint8_t>(e.slots[0]);
        r.endClass = static_cast<std::uint8_t>(e.slots[1]);
        g.elements.push_back(r);
    }
    for (const w::RoadNetworkNode& n : network.nodes) g.junctions.push_back(n.turnTable);
    // Tables and costs are copied into the function, so the graph can outlive the network it came
    // from.
    const std::vector<w::TurnTableContent> tables = network.graph.dictionary.tables;
    const std::vector<std::int32_t> costs = network.graph.profile0.turnCosts;
    g.turn = [tables, costs](std::uint32_t junction, std::uint32_t from, std::uint32_t to) -> std::uint32_t {
        if (junction >= tables.size()) return 0;
        const w::TurnTableContent& t = tables[junction];
        if (from > t.rows || to > t.columns) return 0;
        // Classes count from 1 in the table, so both must be at least 1 here: with 3 columns, from
        // 2 to 1 reads code 3. Classes beyond the table, and codes without a cost, turn for free.
        const std::uint32_t code = t.codes[(from - 1) * t.columns + (to - 1)];
        return code < costs.size() ? static_cast<std::uint32_t>(costs[code]) : 0;
    };
    return g;
}

namespace {

struct Arc {
    std::uint32_t element;
    bool along;
};

class StateSearch {
public:
    StateSearch(const ReferenceGraph& g, bool withShortcuts, const std::vector<std::uint32_t>* penalties)
        : g_(g), penalties_(penalties), leaving_(g.nodeCount) {
        for (std::uint32_t i = 0; i < g.elements.size(); ++i) {
            const ReferenceElement& e = g.elements[i];
            if (e.cost == kNoWeight || (e.shortcut && !withShortcuts)) continue;
            if (e.along) leaving_[e.from].push_back({i, true});
            if (e.against) leaving_[e.to].push_back({i, false});
            classes_ = std::max<std::uint32_t>(classes_, std::max(e.startClass, e.endClass) + 1u);
        }
        // Sized only now, when the loop has found the highest class. A state's place is node *
        // classes_ + class: with 3 classes, node 2 and class 1 share entry 7.
        best_.assign(std::size_t{g.nodeCount} * classes_, kNoWeight);
    }

    void push(std::uint64_t weight, std::uint32_t node, std::uint32_t cls) {
        // Sums are kept in 64 bits so that they cannot wrap, and those at or above kNoWeight are
        // dropped, which lets run() store the rest in 32 bits.
        if (weight < kNoWeight) queue_.push({weight, node, cls});
    }

    // Runs to exhaustion; final weights by state.
    void run() {
        while (!queue_.empty()) {
            const auto [weight, node, cls] = queue_.top();
            queue_.pop();
            std::uint32_t& known = best_[std::size_t{node} * classes_ + cls];
            // A state can be queued several times. The smallest weight leaves the queue first and
            // no step lowers a weight, so the first one is final and later ones are skipped.
            if (known != kNoWeight) continue;
            known = static_cast<std::uint32_t>(weight);
            for (const Arc& arc : leaving_[node]) {
                const ReferenceElement& e = g_.elements[arc.element];
                // Travel against the element swaps its ends: it is left by the end class and
                // arrived at by the start class.
                const std::uint32_t leave = arc.along ? e.startClass : e.endClass;
                const std::uint32_t arrive = arc.along ? e.endClass : e.startClass;
                const std::uint32_t next = arc.along ? e.to : e.from;
                const std::uint32_t turn = g_.turnAt(node, cls, leave);
                if (turn == kNoWeight) continue;
                std::uint64_t cost = e.cost;
                if (penalties_ != nullptr) cost += (*penalties_)[arc.element];
                if (best_[std::size_t{next} * classes_ + arrive] == kNoWeight)
                    push(weight + turn + cost, next, arrive);
            }
        }
    }

    std::uint32_t at(std::uint32_t node, std::uint32_t cls) const {
        return cls < classes_ ? best_[std::size_t{node} * classes_ + cls] : kNoWeight;
    }
    std::uint32_t classes() const { return classes_; }

private:
    using Item = std::tuple<std::uint64_t, std::uint32_t, std::uint32_t>;
    const ReferenceGraph& g_;
    const std::vector<std::uint32_t>* penalties_;
    std::vector<std::vector<Arc>> leaving_;
    std::uint32_t classes_ = 1;
    std::vector<std::uint32_t> best_;
    // std::greater puts the smallest weight on top; equal weights come out by node, then by class.
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue_;
};

}  // namespace

std::vector<std::uint32_t> referenceWeights(const ReferenceGraph& graph, std::uint32_t source,
                                            bool withShortcuts, const std::vector<std::uint32_t>* penalties) {
    StateSearch search(graph, withShortcuts, penalties);
    search.push(0, source, 0);
    search.run();
    std::vector<std::uint32_t> result(graph.nodeCount, kNoWeight);
    for (std::uint32_t n = 0; n < graph.nodeCount; ++n) {
        // A node's weight is the least over all the classes it was reached by; an unreached node
        // keeps kNoWeight.
        for (std::uint32_t c = 0; c < search.classes(); ++c) result[n] = std::min(result[n], search.at(n, c));
    }
    return result;
}

std::uint32_t referenceSeedWeight(const ReferenceGraph& graph, const ReferenceEnds& ends) {
    StateSearch search(graph, false, nullptr);
    for (const ReferenceSeedEdge& s : ends.start) {
        if (s.cost != kNoWeight) search.push(s.cost, s.node, s.nodeClass);
    }
    search.run();
    std::uint64_t best = kNoWeight;
    for (const ReferenceSeedEdge& t : ends.target) {
        if (t.cost == kNoWeight) continue;
        for (std::uint32_t c = 0; c < search.classes(); ++c) {
            const std::uint32_t w = search.at(t.node, c);
            if (w == kNoWeight) continue;
            // The turn onto the target edge is charged here, as the search stops at the node. A
            // start cost of 10, a road of 30, a turn of 5 and a target cost of 20 give 65.
            const std::uint32_t turn = graph.turnAt(t.node, c, t.nodeClass);
            if (turn == kNoWeight) continue;
            best = std::min<std::uint64_t>(best, std::uint64_t{w} + turn + t.cost);
        }
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(best, kNoWeight));
}

std::uint32_t referencePathWeight(const ReferenceGraph& graph, std::uint32_t start, std::uint32_t target,
                                  const std::vector<PathItem>& path,
                                  const std::vector<std::uint32_t>* penalties, bool withShortcuts) {
    // Starts in class 0 like referenceWeights, so that the two results can be compared. An empty
    // path weighs 0 if start and target are the same node.
    std::uint32_t node = start;
    std::uint32_t cls = 0;
    std::uint64_t sum = 0;
    for (const PathItem& item : path) {
        if (item.element >= graph.elements.size()) return kNoWeight;
        const ReferenceElement& e = graph.elements[item.element];
        if (e.cost == kNoWeight || (e.shortcut && !withShortcuts)) return kNoWeight;
        const bool along = item.along != 0;
        // Each element must be open in the direction travelled and begin where the last one ended;
        // otherwise the whole path has no weight.
        if (along ? (!e.along || e.from != node) : (!e.against || e.to != node)) return kNoWeight;
        const std::uint32_t turn = graph.turnAt(node, cls, along ? e.startClass : e.endClass);
        if (turn == kNoWeight) return kNoWeight;
        // Costs 10 and 20 with a turn of 3 between them and a penalty of 5 on the second add up to
        // 38.
        sum += turn + std::uint64_t{e.cost} + (penalties != nullptr ? (*penalties)[item.element] : 0u);
        node = along ? e.to : e.from;
        cls = along ? e.endClass : e.startClass;
    }
    if (node != target || sum >= kNoWeight) return kNoWeight;
    return static_cast<std::uint32_t>(sum);
}

}  // namespace routing::testing
