// The routing engine's reader of jam data packets ("YJRD").  A packet names
// the jams to add to and remove from the jam store of the traffic code; the
// reader applies it, then rebuilds the store's lists of jams per directed
// road element from the map's jam link table, in memory or, when memory is
// short, through a swap file.  Packets arrive from the network: everything
// in them is checked before the store is touched, so a rejected packet
// leaves the store's jams as they were.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "map/sections/MapJamsReader.h"
#include "routing/graph/RoutingJamReceiver.h"

namespace os {
class BitReader;
class InputStream;
}  // namespace os

namespace map {
class JamLinkTableHolder;
}

namespace routing {

// Turns a jam id into the store's item: its location words are those the
// map's jam link table holds for the id, (-1, 0, 0) for an id it does not
// know (which lies on no element).
class JamResolver {
public:
    explicit JamResolver(map::JamLinkTableHolder& links) : links_(links) {}

    JamItem operator()(std::uint32_t id) const;
    // Looks the ids up ahead of use, so that a damaged table fails before
    // the store is changed; later calls answer from what was found.
    void resolveAll(const std::vector<std::uint32_t>& ids);

private:
    JamItem lookUp(std::uint32_t id) const;

    map::JamLinkTableHolder& links_;
    std::unordered_map<std::uint32_t, JamItem> resolved_;
};

class RoutingJams final : public map::RoutingJams {
public:
    // The free memory that decides between the two rebuilds.
    using AvailableBytes = std::function<std::uint64_t()>;

    // Asks os::Memory.
    RoutingJams();
    explicit RoutingJams(AvailableBytes availableBytes);

    // The reader the program installs at start-up.
    static RoutingJams& instance();

    // Throws routing::jams::JamFormatException for a malformed packet; stream
    // errors (the packet's, the link table's, the swap file's) pass on.
    void readData(map::RoutingJamsInput& input, map::RoutingJamsOutput& output) override;

    // The most ids one list may hold.
    static constexpr std::uint32_t kMostListIds = 1u << 20;
    // The most (element, item) pairs the items one packet adds may bring.
    static constexpr std::uint32_t kMostElementPairs = 1u << 24;

    // Reads n ids of a delta-coded list into out (emptied first).
    static void readIdList(os::BitReader& bits, std::vector<std::uint32_t>& out, std::uint32_t n);
    // The memory the in-memory rebuild of n items is expected to need.
    static std::uint64_t rebuildEstimate(std::uint32_t n);
    // The item indices of one element in a swap file of 8-byte records (the
    // position of the element's record before, -1 for none; the item index),
    // from the record at start back to the first: latest item first.  A
    // record out of place, an index not below itemCount and a link that
    // does not point back throw os::IOException.
    static void readSwapChain(os::InputStream& swap, std::uint32_t start, std::uint32_t itemCount,
                              std::vector<std::uint32_t>& out);

private:
    struct Rebuild;

    void rebuildElementIndex(Rebuild& r) const;
    static void buildIndexInMemory(Rebuild& r);
    static void buildIndexWithSwapFile(Rebuild& r);

    AvailableBytes availableBytes_;
};

}  // namespace routing
