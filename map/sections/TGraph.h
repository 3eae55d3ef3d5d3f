// The atlas's routing graph as the atlas and the per-map graph sections hold
// it: the graph that joins the maps of one atlas, read from an image inside
// one of its map files.  The routing area implements it and installs its
// factory at start-up; until then no atlas gets a routing graph.
//
// Graph slots number the maps that take part (at most 256); ids of routing
// elements carry the graph slot in place of the map number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/datetime/TimeRule.h"

namespace os {
class StreamSource;
}

namespace map {

class RoutingProfile;
struct TurnTable;

// Two raw words; their fields belong to the routing graph's reader of them.
struct TGraphEdge {
    std::uint32_t w0 = 0;
    std::uint32_t w1 = 0;
};

struct TGraphNode {
    // The node's position relative to the node data, as the index gave it.
    std::uint32_t offset = 0;
    // Bits 0-4 the edge count, 5-16 the cost class, 17-31 the turn table.
    std::uint32_t head = 0;
    std::vector<TGraphEdge> edges;
    // edges x columns of the cost class, column-major.
    std::vector<std::uint32_t> costs;

    std::uint32_t edgeCount() const { return head & 0x1F; }
    std::uint32_t costClass() const { return (head >> 5) & 0xFFF; }
    std::uint32_t turnTableIndex() const { return head >> 17; }
};

// 24 bytes kept as stored; an item the file does not fill has type 13.
struct ConditionItem {
    static constexpr std::size_t kSize = 24;
    std::array<std::uint8_t, kSize> bytes{13};

    std::uint32_t type() const { return word(0); }
    std::uint32_t value() const { return word(8); }
    std::uint8_t flags() const { return bytes[16]; }
    // 0: the item always applies.
    std::uint32_t ruleList() const { return word(20); }
    std::uint32_t word(std::size_t at) const {
        return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
               std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
    }
};

// The twelve stored bytes of a date-time rule, in the form the time rules
// are tested in.
using DateTimeRule = os::TimeRule;

// What the atlas tells the graph of one of its maps.
struct RoutableMap {
    static constexpr std::uint8_t kRoutableType = 26;
    static constexpr std::uint8_t kRoutableFlag = 1;

    std::int32_t stamp = 0;
    std::uint16_t number = 0;
    std::uint8_t firstPart = 0;
    std::uint8_t secondPart = 0;
    std::uint8_t type = 0;
    std::uint8_t flags = 0;
};

// Atlas map number -> entry; null entries are skipped.
using RoutableMapList = std::vector<const RoutableMap*>;

class TGraph {
public:
    static constexpr std::uint32_t kSlotCount = 256;
    // Atlas map numbers that a routing element id can carry.
    static constexpr std::uint32_t kMapNumbers = 158;

    virtual ~TGraph();
    virtual bool isLoaded() const = 0;
    // Index kind + 4 x variant when the first profile's version is 3 or
    // more, else kind; cut to 8 bits; beyond the last profile, the last.
    virtual const RoutingProfile* profile(std::uint32_t kind, std::uint32_t variant) const = 0;
    virtual bool isSharedElement(std::uint32_t slot, std::uint32_t localId) const = 0;
    // Every element of the id's equivalence group, the id itself included;
    // empty when it has none.
    virtual void equivalentElements(std::uint32_t elementId, std::vector<std::uint32_t>& out) const = 0;
    // -1 for none.
    virtual std::int32_t graphSlotOfMap(std::int32_t mapNumber) const = 0;
    virtual std::int32_t mapOfGraphSlot(std::int32_t slot) const = 0;
    // direction 0 reads for the forward search, 1 for the backward one;
    // each through streams of its own.  A node outside its tables throws
    // MapFormatException.
    virtual TGraphNode& readNode(std::uint32_t direction, std::uint32_t slot, std::uint32_t localId,
                                 TGraphNode& out) = 0;
    virtual std::uint32_t turnTableIndex(std::uint32_t slot, std::uint32_t localId) = 0;
    // An index beyond the tables throws MapFormatException (so do the
    // other look-ups below with indexes beyond theirs).
    virtual const TurnTable* turnTable(std::uint32_t index) const = 0;
    virtual std::uint32_t conditionGroupCount() const = 0;
    virtual std::uint32_t costClassCount() const = 0;
    // The first position of the key; 0 when absent.
    virtual std::uint32_t findProfileKey(const std::uint32_t* key) const = 0;
    // The first column of the class that applies at the key position; 0
    // when none does.
    virtual std::uint32_t costColumn(std::uint32_t costClass, std::uint32_t keyPosition) const = 0;
    virtual const ConditionItem* conditionGroup(std::uint32_t group, std::uint32_t& count) const = 0;
    virtual const DateTimeRule* ruleList(std::uint32_t list, std::uint32_t& count) const = 0;

    // Reads the image at imageOffset of source (a clone of which it keeps).
    // Throws MapFormatException for a damaged image.
    virtual void readHeader(os::StreamSource& source, std::uint64_t imageOffset,
                            const RoutableMapList& routableMaps) = 0;
};

// Makes an empty graph, not loaded.
using TGraphFactory = std::unique_ptr<TGraph> (*)();

// The routing area installs its graph at start-up; null uninstalls.
void installTGraphFactory(TGraphFactory factory);
// Null while none is installed.
TGraphFactory tGraphFactory();

}  // namespace map
