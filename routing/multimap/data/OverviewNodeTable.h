// The nodes of an atlas's overview graph: groups of border elements, each
// group one node, numbered 0, 1, 2, ... in the order the groups are stored.
//
// Stored form: groups one after the other, each a 32-bit count followed by
// that many 32-bit element ids (little-endian); a count of 0 ends them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/HashMap.h"

namespace os {
class InputStream;
class StreamSource;
}  // namespace os

namespace routing::multimap {

class OverviewNodeTable {
public:
    // The largest group the stored form may hold; a larger count is damage.
    static constexpr std::uint32_t kMaxGroupSize = 256;

    // Reads the groups from the stream's position.  A short read, a missing
    // end of the groups or a count above kMaxGroupSize throws
    // map::MapFormatException "Map format exception"; std::bad_alloc when
    // the table cannot grow.  An element listed in two groups belongs to
    // the later one.
    explicit OverviewNodeTable(os::InputStream& stream);
    OverviewNodeTable(const OverviewNodeTable&) = delete;
    OverviewNodeTable& operator=(const OverviewNodeTable&) = delete;
    ~OverviewNodeTable();

    // The node of the element (mapNumber, localId); -1 when it is none's.
    std::int32_t nodeOf(std::int32_t mapNumber, std::int32_t localId) const;
    // Replaces out with the element ids of the node, in table order; false
    // (and out empty) when the node has none.
    bool elementsOf(std::int32_t node, std::vector<std::uint32_t>& out) const;
    std::uint32_t nodeCount() const { return nodeCount_; }

private:
    // Element id to node number.
    mutable os::HashMap<std::uint32_t, std::uint32_t> nodes_{16};
    std::uint32_t nodeCount_ = 0;
};

// The overview node table stored at nodePosition of the atlas file; null
// when the atlas has no overview (either position 0).  Exceptions as the
// reader throws them.
std::unique_ptr<OverviewNodeTable> loadOverviewNodes(os::StreamSource& atlasFile,
                                                     std::uint32_t directoryPosition,
                                                     std::uint32_t nodePosition);

}  // namespace routing::multimap
