// Routing graph images come from map files: whatever the image holds,
// reading it and then every node, turn table, condition group, rule list,
// cost column, profile and equivalence group it names must give records
// that fit their tables or the map format error, never a crash, an endless
// pass or an unbounded allocation.
//
// Input: one byte whose low 2 bits place the image in the map bytes, then
// the map bytes.  The routable maps are the identities of slots 0 to 3.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "map/sections/AttributeDictionary.h"
#include "map/sections/RoutingProfile.h"
#include "routing/graph/TGraphFile.h"
#include "routing/testing/GraphImageFuzzInput.h"

namespace {

using routing::testing::GraphImageFuzzInput;

std::uint32_t wordAt(const std::uint8_t* b) { return routing::testing::graphImageWordAt(b); }

template <class F>
void tolerate(F&& f) {
    routing::testing::tolerateFormatErrors(static_cast<F&&>(f));
}

// The one node object is filled again and again, so edges or costs left over from the previous
// read would show up in the size checks.
void exerciseNodes(routing::TGraphFile& graph) {
    map::TGraphNode node;
    for (std::uint32_t slot = 0; slot < 4; ++slot) {
        for (std::uint32_t local = 0; local < 8; ++local) {
            for (std::uint32_t direction = 0; direction < 2; ++direction) {
                tolerate([&] {
                    graph.readNode(direction, slot, local, node);
                    const std::uint32_t n = node.head & 0x1F;
                    // The low five bits of head are the edge count, so a node has at most 31
                    // edges.
                    if (node.edges.size() != n) std::abort();
                    // The top byte of a cost class entry is its number of columns, and costs holds
                    // one value per edge and column: 3 edges with 4 columns need 12 costs. at()
                    // throws on a class outside the table instead of reading past its end.
                    const std::uint32_t k = graph.costClassEntries().at(node.costClass()) >> 24;
                    if (node.costs.size() != std::size_t{n} * k) std::abort();
                    for (const map::TGraphEdge& e : node.edges) {
                        std::uint32_t count = 0;
                        // The nested boundaries keep a bad condition group from skipping the
                        // node's other edges, and a bad rule list from skipping the group's other
                        // items.
                        tolerate([&] {
                            const map::ConditionItem* items = graph.conditionGroup(e.w0 >> 18, count);
                            for (std::uint32_t i = 0; i < count; ++i) {
                                std::uint32_t rules = 0;
                                tolerate([&] {
                                    const map::DateTimeRule* r = graph.ruleList(items[i].ruleList(), rules);
                                    for (std::uint32_t j = 0; j < rules; ++j) (void)r[j].weekdays;
                                });
                            }
                        });
                    }
                    tolerate([&] {
                        const map::TurnTable* t = graph.turnTable(node.turnTableIndex());
                        for (std::uint32_t r = 0; r < t->rows; ++r)
                            for (std::uint32_t c = 0; c < t->columns; ++c)
                                if (t->turnCode(r, c) >= 7) std::abort();
                    });
                });
                tolerate([&] { (void)graph.turnTableIndex(slot, local); });
            }
            (void)graph.isSharedElement(slot, local);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < GraphImageFuzzInput::kPrefix) return 0;
    GraphImageFuzzInput input(data, size);
    const std::uint64_t offset = input.offset();
    const std::uint8_t* bytes = input.bytes();
    const std::size_t length = input.length();
    const map::RoutableMapList& list = input.maps();

    routing::TGraphFile graph;
    if (!input.readHeader(graph)) return 0;
    if (!graph.isLoaded() || graph.profileCount() == 0) std::abort();
    for (std::size_t m = 0; m < list.size(); ++m) {
        // A negative slot means the graph has no place for this map. Any other slot must lead back
        // to a map; the check does not ask that it be the same one.
        const std::int32_t slot = graph.graphSlotOfMap(static_cast<std::int32_t>(m));
        if (slot >= 0 && graph.mapOfGraphSlot(slot) < 0) std::abort();
    }
    exerciseNodes(graph);
    // Ten variants, 0 to 63 in steps of 7, are tried for each of eight kinds. None of the 80
    // lookups may give null, whatever profiles the image holds.
    for (std::uint32_t kind = 0; kind < 8; ++kind)
        for (std::uint32_t variant = 0; variant < 70; variant += 7)
            if (graph.profile(kind, variant) == nullptr) std::abort();
    const std::uint32_t keys = static_cast<std::uint32_t>(graph.profileKeys().size());
    // The caps of 64 classes and 8 keys keep this at 512 lookups at most, however large the tables
    // are.
    for (std::uint32_t c = 0; c < graph.costClassCount() && c < 64; ++c) {
        for (std::uint32_t p = 0; p < keys && p < 8; ++p) {
            const std::uint32_t column = graph.costColumn(c, p);
            // Column 0 passes even for a class with no columns. With 3 columns, 1 and 2 pass and 3
            // aborts.
            if (column != 0 && column >= (graph.costClassEntries()[c] >> 24)) std::abort();
        }
    }
    // These reads have no tolerate around them, unlike those in exerciseNodes: once the header is
    // accepted, a group index below the table's own count must be readable without a format error.
    for (std::uint32_t g = 0; g < graph.conditionGroupCount(); ++g) {
        std::uint32_t count = 0;
        const map::ConditionItem* items = graph.conditionGroup(g, count);
        for (std::uint32_t i = 0; i < count; ++i) (void)items[i].type();
    }
    for (std::uint32_t l = 0; l < graph.ruleListEntries().size(); ++l) {
        std::uint32_t count = 0;
        const map::DateTimeRule* rules = graph.ruleList(l, count);
        for (std::uint32_t i = 0; i < count; ++i) (void)rules[i].lastInGroup;
    }
    // The equivalence pairs as stored: each group holds its own id.
    const std::size_t list0 = offset + 4168;
    if (list0 + 4 <= length) {
        const std::uint32_t pairs = wordAt(bytes + list0);
        std::vector<std::uint32_t> same;
        for (std::uint32_t i = 0; i < pairs && i < 16; ++i) {
            // A pair takes 8 bytes after the count word and its id is the first word, so pair 2
            // starts 20 bytes after list0.
            const std::uint32_t id = wordAt(bytes + list0 + 4 + 8 * i);
            graph.equivalentElements(id, same);
            bool found = false;
            for (std::uint32_t e : same) found = found || e == id;
            if (!found) std::abort();
        }
    }
    return 0;
}
