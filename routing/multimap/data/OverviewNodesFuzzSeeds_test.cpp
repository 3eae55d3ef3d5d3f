// The overviewnodes_fuzz corpus, made by the map file writer: groups of
// short and long ids, a full group of 256, an element in two groups, no
// groups at all, and the damaged data the reader refuses (a group of 257, a
// count above its ids, no end, a count cut short).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/OverviewDataWriter.h"
#include "mapwriter/RoutingGraphFileWriter.h"

namespace routing::multimap {
namespace {

namespace w = map::writer;

w::OverviewNodeDescription seedOverviewNodes() {
    w::OverviewNodeDescription d;
    d.groups = {{{w::routingGraphElementId(3, 1), w::routingGraphElementId(40, 2)}, {}},
                {{w::routingGraphElementId(3, 7)}, {}},
                {{w::routingGraphElementId(7, 9), w::routingGraphElementId(3, 1),
                  w::routingGraphElementId(157, 5)},
                 {}}};
    return d;
}

std::vector<std::uint32_t> idsOfOneMap(std::uint32_t count) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < count; ++i) ids.push_back(w::routingGraphElementId(5, i));
    return ids;
}

TEST(OverviewNodesFuzzSeeds, CommittedSeedsAreWhatTheWriterMakes) {
    const auto seed = [](void (*change)(w::OverviewNodeDescription&)) {
        w::OverviewNodeDescription d = seedOverviewNodes();
        change(d);
        return w::writeOverviewNodes(d);
    };
    const map::testing::FuzzSeeds seeds = {
        {"three_groups", seed([](auto&) {})},
        {"no_groups", seed([](auto& d) { d.groups.clear(); })},
        {"full_group", seed([](auto& d) {
             d.groups = {{idsOfOneMap(256), {}}};
         })},
        {"group_of_257", seed([](auto& d) {
             d.groups = {{idsOfOneMap(257), {}}};
         })},
        {"count_above_ids", seed([](auto& d) { d.groups[2].count = 9; })},
        {"no_end", seed([](auto& d) { d.terminated = false; })},
        {"count_cut_short", seed([](auto& d) { d.cutTo = w::writeOverviewNodes(d).size() - 2; })},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "overviewnodes_fuzz", seeds);
}

}  // namespace
}  // namespace routing::multimap
