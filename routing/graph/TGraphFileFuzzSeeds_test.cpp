// The tgraphfile_fuzz corpus, made by the map file writer: a graph with
// every section, with and without the profile list and the profile tag, and
// the broken images the reader refuses (wrong signature, version 2, a short
// header, counts and indexes beyond their tables, a profile list of none).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/RoutingGraphFileWriter.h"
#include "routing/testing/GraphImageSeed.h"

namespace routing {
namespace {

namespace w = map::writer;

// Each node's costs must number its edges times the columns of its cost class, as the reader
// derives their length from that: class 1 has two columns, so two edges need four costs, and class
// 0 needs one per edge.
w::RoutingGraphFileDescription seedGraph() {
    w::RoutingGraphFileDescription d;
    d.slots.resize(2);
    w::RoutingGraphNodeRecord n;
    n.costClass = 1;
    n.turnTable = 1;
    n.edges = {{3 | 1u << 18, 0x00100001}, {4 | 2u << 18, 0x00200000}};
    n.costs = {5, 6, 7, 8};
    d.slots[0].push_back(n);
    n.costClass = 0;
    n.turnTable = 0;
    n.edges = {{1, 0x00300000}};
    n.costs = {9};
    d.slots[0].push_back(n);
    // The same record as the second node of slot 0; the node after it is a default record.
    d.slots[1].push_back(n);
    d.slots[1].push_back({});
    d.sharedElementCounts[0] = 1;
    d.identities[0] = {2024, 3, 4, 77};
    d.identities[1] = {2024, 3, 5, 78};
    d.equivalences = {{w::routingGraphElementId(0, 0), 1}, {w::routingGraphElementId(1, 0), 1}};
    // The last code of the second table, 4, is the one that the seed turn_class_7 raises to the
    // first value refused.
    d.turnTables.tables = {{1, 1, {0}, {}}, {2, 2, {0, 1, 2, 4}, {0, 1, 0, 0}}};
    d.conditionGroups = {{}, {{3, 0, 0, 0, 1, 1}}, {{6, 0, 2, 0, 2, 0}}};
    d.ruleLists = {{}, {{1, 1, 0, 0, 12, 31, 23, 59, 0x7F, 0, 0, 1}}};
    d.profileKeys = {0x11, 0x22};
    // Each mask is one column and each bit one of the two keys. That makes 1 + 2 = 3 columns,
    // which is why a stored total of 2 is wrong.
    d.costClasses = {{{0b11}}, {{0b01}, {0b10}}};
    w::RoutingProfileRecord p;
    p.tagged = true;
    p.speeds = {10, 20};
    p.turnCosts = {0, 5, 10, 20, -1, 5, 10};
    d.profiles = {p, p, p};
    d.profileList = true;
    return d;
}

// Starts from a fresh graph for each seed, so one change cannot leak into the next and a broken
// image differs from the full one in a single respect.
std::vector<std::uint8_t> seedOf(const std::function<void(w::RoutingGraphFileDescription&)>& change,
                                 std::uint8_t place = 0) {
    w::RoutingGraphFileDescription d = seedGraph();
    change(d);
    return routing::testing::graphImageSeed(d, place);
}

TEST(TGraphFileFuzzSeeds, CommittedSeedsAreWhatTheWriterMakes) {
    // Not every broken seed fails at loading. A cost class, turn table, edge count or index start
    // that is out of range lies in data that readHeader does not follow, so it shows when the node
    // is read or its table fetched.
    const map::testing::FuzzSeeds seeds = {
        {"full", seedOf([](auto&) {})},
        {"placed_at_3", seedOf([](auto&) {}, 3)},
        {"single_profile", seedOf([](auto& d) { d.profileList = false; })},
        {"untagged_profiles", seedOf([](auto& d) {
             for (auto& p : d.profiles) p.tagged = false;
         })},
        {"bad_signature", seedOf([](auto& d) { d.magic = "YRTX"; })},
        {"version_2", seedOf([](auto& d) { d.version = 2; })},
        {"short_header", seedOf([](auto& d) { d.cutTo = 4100; })},
        {"equivalence_count_beyond", seedOf([](auto& d) { d.equivalenceCount = 1000; })},
        {"equivalence_slot_158", seedOf([](auto& d) {
             // 158 is the first number the reader refuses in an element id, and the id's field can
             // still express it as 32 + 126.
             d.equivalences.push_back({w::routingGraphElementId(158, 0), 2});
         })},
        {"condition_items_short", seedOf([](auto& d) { d.conditionItemCount = 1; })},
        {"rules_short", seedOf([](auto& d) { d.ruleCount = 0; })},
        {"column_total_wrong", seedOf([](auto& d) { d.columnTotal = 2; })},
        {"profile_list_of_none", seedOf([](auto& d) { d.profileListCount = 0; })},
        {"turn_class_7", seedOf([](auto& d) { d.turnTables.tables[1].codes[3] = 7; })},
        {"node_index_beyond", seedOf([](auto& d) { d.nodeIndexStarts[1] = 0x40000000; })},
        {"cost_class_beyond", seedOf([](auto& d) { d.slots[0][1].costClass = 9; })},
        {"turn_table_beyond", seedOf([](auto& d) { d.slots[0][1].turnTable = 9; })},
        {"edges_beyond_the_image", seedOf([](auto& d) { d.slots[1][1].storedEdgeCount = 31; })},
        {"section_beyond_the_image", seedOf([](auto& d) { d.sectionOffsets[4] = 1u << 20; })},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "tgraphfile_fuzz", seeds);
}

}  // namespace
}  // namespace routing
