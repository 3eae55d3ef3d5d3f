// The restrictedwalk_fuzz corpus, made by the map file writer: the
// restricted walk's test graph (every rule case, turn rules, two cost rows,
// a shared element group), placed at two offsets, and the damaged ones the
// walk must refuse (rule lists and turn rules beyond the file's tables, a
// turn table beyond the section, a shared element without its group).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/RoutingGraphFileWriter.h"
#include "routing/testing/GraphImageSeed.h"
#include "routing/testing/RestrictedGraphFile.h"

namespace routing::multimap {
namespace {

namespace w = map::writer;

std::vector<std::uint8_t> walkSeedOf(const std::function<void(w::RoutingGraphFileDescription&)>& change,
                                     std::uint8_t place = 0) {
    w::RoutingGraphFileDescription d = routing::testing::restrictedGraphFile(0x22);
    change(d);
    return routing::testing::graphImageSeed(d, place);
}

TEST(RestrictedWalkFuzzSeeds, CommittedSeedsAreWhatTheWriterMakes) {
    const map::testing::FuzzSeeds seeds = {
        {"full", walkSeedOf([](auto&) {})},
        {"placed_at_2", walkSeedOf([](auto&) {}, 2)},
        {"edge_rules_beyond", walkSeedOf([](auto& d) { d.slots[0][1].edges[1].w0 = 6 | 40u << 18; })},
        {"turn_rules_beyond", walkSeedOf([](auto& d) { d.turnTables.tables[1].extras[1] = 40; })},
        {"turn_table_beyond", walkSeedOf([](auto& d) { d.slots[0][1].turnTable = 9; })},
        {"no_shared_group", walkSeedOf([](auto& d) { d.equivalences.clear(); })},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "restrictedwalk_fuzz", seeds);
}

}  // namespace
}  // namespace routing::multimap
