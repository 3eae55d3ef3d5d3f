// What the jam data reader fills: the jam store of the traffic code, which
// keeps the jam items and, for every directed road element a jam touches,
// the list of items on it.  The map's jams packet reader hands the reader
// the store as a map::RoutingJamsOutput.
#pragma once

#include <cstdint>
#include <vector>

namespace routing {

class JamResolver;

// A jam as the store keeps it: its id and the three location words that
// the map's jam link table gives the id.
struct JamItem {
    std::uint32_t id = 0;
    std::uint32_t l1 = 0;
    std::uint32_t l2 = 0;
    std::uint32_t l3 = 0;
    bool operator==(const JamItem&) const = default;
};

class RoutingJamReceiver {
public:
    virtual ~RoutingJamReceiver() = default;
    virtual void setHeaderByte(std::uint8_t byte) = 0;
    // Forgets the lists of every element.
    virtual void clearElementMap() = 0;
    virtual void clearItems() = 0;
    // Removes the items whose id is in remove, then appends one item per id
    // of add, made by resolver.
    virtual void apply(const std::vector<std::uint32_t>& add, const std::vector<std::uint32_t>& remove,
                       const JamResolver& resolver) = 0;
    virtual std::uint32_t itemCount() = 0;
    virtual JamItem item(std::uint32_t index) = 0;
    // Keeps a list of item indices; the handle names it for setElementList.
    virtual std::uint32_t addList(const std::vector<std::uint32_t>& items) = 0;
    // The list of the directed element (element id x 2 + direction).
    virtual void setElementList(std::uint32_t directedElement, std::uint32_t handle) = 0;
};

}  // namespace routing

namespace map {

// The jam store as the map's jams packet reader passes it on.
class RoutingJamsOutput {
public:
    virtual ~RoutingJamsOutput() = default;
    // Asked at each use; null when the store takes no jam data.
    virtual routing::RoutingJamReceiver* routingJamReceiver() = 0;
    // Told after each item and each element of the rebuild of the element
    // lists, so a long rebuild can show its progress.
    virtual void step() = 0;
};

}  // namespace map
