/*
 * Turns the stored groups into one hash table from element id to group number, which answers
 * nodeOf by a single lookup and elementsOf by a scan of the whole table. The loader checks the
 * positions, opens the stream at the node position and lets the constructor read up to the closing
 * zero count. Damage detected here is reported by one exception with one message.
 */
#include "routing/multimap/data/OverviewNodeTable.h"

#include <new>
#include <utility>

#include "app/modules/RoutingGraph.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "map/MapExceptions.h"
#include "routing/multimap/data/OverviewBytes.h"

namespace routing::multimap {

namespace {

[[noreturn]] void overviewNodesDamaged() { throw map::MapFormatException(u"Map format exception"); }

// Short reads and missing ends alike.
void readOverviewGroup(os::InputStream& stream, std::uint8_t* out, std::uint32_t length) {
    if (!readOverviewBytes(stream, out, length)) overviewNodesDamaged();
}

}  // namespace

OverviewNodeTable::OverviewNodeTable(os::InputStream& stream) {
    std::uint8_t group[4 * kMaxGroupSize];
    for (;;) {
        readOverviewGroup(stream, group, 4);
        const std::uint32_t count = overviewWordAt(group);
        if (count == 0) break;
        // The group would not fit the buffer it is read into.
        if (count > kMaxGroupSize) overviewNodesDamaged();
        // The bound on count comes first because 4 * count is then at most 1024, the buffer's
        // size; a count of 0x40000001 would otherwise wrap to 4 bytes.
        readOverviewGroup(stream, group, 4 * count);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (nodes_.insert(overviewWordAt(group + 4 * i), nodeCount_) == nullptr) throw std::bad_alloc();
        }
        ++nodeCount_;
    }
}

OverviewNodeTable::~OverviewNodeTable() = default;

std::int32_t OverviewNodeTable::nodeOf(std::int32_t mapNumber, std::int32_t localId) const {
    const std::uint32_t id = app::RoutingGraph::makeElementId(mapNumber, static_cast<std::uint32_t>(localId));
    // Without this, a stored id equal to kNoElement would answer for a pair that has no id.
    if (id == app::RoutingGraph::kNoElement) return -1;
    const std::uint32_t* node = nodes_.find(id);
    return node ? static_cast<std::int32_t>(*node) : -1;
}

bool OverviewNodeTable::elementsOf(std::int32_t node, std::vector<std::uint32_t>& out) const {
    // Collected apart from out, so a failed allocation leaves the caller's vector as it was.
    std::vector<std::uint32_t> elements;
    if (node >= 0) {
        os::HashMap<std::uint32_t, std::uint32_t>::Iterator it(nodes_);
        for (const std::uint32_t* value = it.next(); value; value = it.next()) {
            if (*value == static_cast<std::uint32_t>(node)) elements.push_back(it.key());
        }
    }
    out = std::move(elements);
    return !out.empty();
}

std::unique_ptr<OverviewNodeTable> loadOverviewNodes(os::StreamSource& atlasFile,
                                                     std::uint32_t directoryPosition,
                                                     std::uint32_t nodePosition) {
    // directoryPosition only tells whether an overview exists; reading starts at nodePosition.
    if (directoryPosition == 0 || nodePosition == 0) return nullptr;
    if (nodePosition >= atlasFile.size()) overviewNodesDamaged();
    const std::unique_ptr<os::InputStream> stream(atlasFile.openStream(nodePosition, 0));
    if (!stream) overviewNodesDamaged();
    return std::make_unique<OverviewNodeTable>(*stream);
}

}  // namespace routing::multimap
