// One id space for every routing element of the atlas: an edge or a node of
// some map's road graph is named by one 32-bit word that carries the number
// of the map owning it, so that no table is needed to find that map.  The
// application core, the maps and the routing engine all use this one rule.
//
// Top bit clear: map number (0 to 31) in bits 26 to 30, local id in bits 0
// to 25.  Top bit set: map number minus 32 (maps 32 to 159) in bits 24 to
// 30, local id in bits 0 to 23.  All bits set is "no element" everywhere.
// Map 158 is the atlas's junction graph: the nodes shared by the borders of
// several maps, junction k having the id 0xFE000000 + k.
#pragma once

#include <cstdint>

namespace app {

class RoutingGraph {
public:
    // An id as the records of the maps and the engine carry it.
    using ElementId = std::uint32_t;
    // The word of "no element".
    static constexpr std::uint32_t kNoElement = 0xFFFFFFFFu;
    // The atlas's junction graph; routing maps carry lower numbers, and
    // per-map tables of the engine have this many slots.
    static constexpr std::int32_t junctionMapNumber = 158;

    // The local id, with the map number stored in mapNumber; for
    // kNoElement both are -1 (0xFFFFFFFF and -1), so that no caller looks
    // up a map for an id that names nothing.
    static constexpr std::uint32_t decodeElementId(std::uint32_t id, std::int32_t& mapNumber) {
        if (id == kNoElement) {
            mapNumber = -1;
            return kNoElement;
        }
        if ((id & 0x80000000u) == 0) {
            mapNumber = static_cast<std::int32_t>((id >> 26) & 0x1Fu);
            return id & 0x03FFFFFFu;
        }
        mapNumber = 32 + static_cast<std::int32_t>((id >> 24) & 0x7Fu);
        return id & 0x00FFFFFFu;
    }
    // The map number alone; -1 for kNoElement.
    static constexpr std::int32_t mapOfElementId(std::uint32_t id) {
        std::int32_t mapNumber = -1;
        decodeElementId(id, mapNumber);
        return mapNumber;
    }
    // kNoElement for a local id of kNoElement.  The local id is ORed in as
    // it is, not masked: callers pass ids that fit the field of their map
    // (26 bits below map 32, 24 bits from there on).
    static constexpr std::uint32_t makeElementId(std::int32_t mapNumber, std::uint32_t localId) {
        if (localId == kNoElement) return kNoElement;
        const auto map = static_cast<std::uint32_t>(mapNumber);
        if (mapNumber < 32) return localId | map << 26;
        return localId | 0x80000000u | (map - 32) << 24;
    }
    // The id of junction k of the atlas (kNoElement for k of kNoElement).
    static constexpr std::uint32_t junctionId(std::uint32_t k) { return makeElementId(junctionMapNumber, k); }
    static constexpr bool isJunctionId(std::uint32_t id) {
        return id != kNoElement && mapOfElementId(id) == junctionMapNumber;
    }
};

// The same rule as a value: an id that knows its map and its local id.
class ElementId {
public:
    // No element.
    constexpr ElementId() = default;
    constexpr explicit ElementId(std::uint32_t word) : word_(word) {}
    static constexpr ElementId make(std::int32_t mapNumber, std::uint32_t localId) {
        return ElementId(RoutingGraph::makeElementId(mapNumber, localId));
    }
    static constexpr ElementId junction(std::uint32_t k) { return ElementId(RoutingGraph::junctionId(k)); }

    constexpr std::uint32_t word() const { return word_; }
    constexpr bool isNone() const { return word_ == RoutingGraph::kNoElement; }
    constexpr bool isJunction() const { return RoutingGraph::isJunctionId(word_); }
    // -1 for no element.
    constexpr std::int32_t mapNumber() const { return RoutingGraph::mapOfElementId(word_); }
    // kNoElement for no element.
    constexpr std::uint32_t localId() const {
        std::int32_t mapNumber = -1;
        return RoutingGraph::decodeElementId(word_, mapNumber);
    }

    friend constexpr bool operator==(ElementId a, ElementId b) { return a.word_ == b.word_; }

private:
    std::uint32_t word_ = RoutingGraph::kNoElement;
};

}  // namespace app
