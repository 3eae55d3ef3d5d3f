// Junction tables come from atlas indexes: whatever the bytes, opening the
// table either refuses them with the map format error or gives a table
// whose every look-up stays inside it and answers within its counts.
//
// Input: one byte whose low 4 bits move the directory that many bytes
// before the last 33, then the table bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "map/MapExceptions.h"
#include "map/atlas/AtlasJunctionTable.h"
#include "map/testing/BorrowedSource.h"

namespace {

constexpr std::size_t kJunctionDirectoryBytes = 33;

void checkJunction(const map::AtlasJunctionTable& table, std::int32_t junction) {
    std::vector<map::JunctionTable::Member> members;
    table.members(junction, members);
    for (const map::JunctionTable::Member& m : members) {
        const std::int32_t found = table.junctionOf(m.elementId);
        if (found < -1 || found >= static_cast<std::int32_t>(table.junctionCount())) std::abort();
        const std::int32_t map = app::RoutingGraph::mapOfElementId(m.elementId);
        const std::uint32_t member = table.memberIn(junction, map);
        if (member != 0xFFFFFFFFu && app::RoutingGraph::mapOfElementId(member) != map) std::abort();
    }
    (void)table.point(junction);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t* bytes = data + 1;
    const std::size_t length = size - 1;
    const std::size_t back = kJunctionDirectoryBytes + (data[0] & 15);
    const std::uint32_t directory = length >= back ? static_cast<std::uint32_t>(length - back) : 0;
    map::testing::BorrowedSource source(bytes, length);
    try {
        const map::AtlasJunctionTable table(source, directory);
        const std::uint32_t count = table.junctionCount();
        for (std::uint32_t j = 0; j < count && j < 256; ++j)
            checkJunction(table, static_cast<std::int32_t>(j));
        checkJunction(table, -1);
        checkJunction(table, static_cast<std::int32_t>(count));
        // Ids of every map line, found or not.
        for (std::uint32_t m = 0; m < table.mapCount() && m < 160; ++m) {
            for (std::int32_t local = 0; local < 4; ++local) {
                const std::int32_t found =
                    table.junctionOf(app::RoutingGraph::makeElementId(static_cast<std::int32_t>(m), local));
                if (found < -1 || found >= static_cast<std::int32_t>(count)) std::abort();
            }
        }
    } catch (const map::MapFormatException&) {
    }
    return 0;
}
