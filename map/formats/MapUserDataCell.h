// What the maps carry as their user data: a cell naming the map it stands
// for (the atlas puts itself there; the atlas creation run leaves it null)
// and owning the working record of its owner.  Element references compare the
// cell's map with their own before they use a map, so a map that is no
// longer the one in its cell is left alone.
//
// Both are plain records, filled and read by the atlas; no locking.
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace map {

class Map;

// One entry of the workspace's table; the atlas adds its plain data.
struct AtlasWorkspaceEntry {
    std::int32_t key = -1;
};

// The atlas's and the atlas creation run's working record.  Created empty:
// every key -1, both vectors without storage, both texts empty.  Members are
// destroyed in reverse order, which releases the inner text, the second
// vector, the text and the first vector in that order, as the owners expect;
// the rest is plain data, and the inner vector pointers are not owned.
class AtlasWorkspace {
public:
    struct Inner {
        os::Vector<std::uint32_t>* first = nullptr;
        os::Vector<std::uint32_t>* second = nullptr;
        os::String text;
        AtlasWorkspaceEntry entry;
    };

    AtlasWorkspaceEntry entries[32];
    std::uint32_t counters = 0;
    os::Vector<std::uint32_t> firstVector;
    os::String text;
    os::Vector<std::uint32_t> secondVector;
    std::uint8_t flag = 0;
    Inner inner;
};

struct MapUserDataCell {
    // Not owned, and never read or changed by the cell itself.
    Map* map = nullptr;
    std::unique_ptr<AtlasWorkspace> workspace;
};

}  // namespace map
