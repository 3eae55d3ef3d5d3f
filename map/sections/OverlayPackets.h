// Overlay packets carry traffic for the road graph of one map: groups of
// road elements with a level, element lists, and road paths with their
// values.  They arrive from the network, so every count is checked against
// the bits left before anything is allocated or handed on; a malformed
// packet throws routing::RoutingJamsFormatException.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/memory/RefObject.h"

namespace os {
class InputStream;
class StreamSource;
}  // namespace os

namespace map {

class GraphStreamSet;
class MapGraphSection;
class MapSectionContext;
class RoadGraphDataRef;

// One record serves a whole packet: fields a path does not read keep the
// values of the paths before it.
struct OverlayPathRecord {
    std::uint32_t kindWord = 0;  // the value kind in the low 4 bits
    std::uint8_t c = 0;
    std::uint8_t firstExtraFlag = 0;
    std::uint8_t secondExtraFlag = 0;
    std::uint32_t d = 0;
    // Bit 0: the value equals the request mask word; bits 1-4 its class;
    // bits 5-31 the path's number in the packet.
    std::uint32_t packed = 0;
    std::uint32_t startNode = 0;
    std::uint32_t secondNode = 0;
    std::uint32_t firstExtra = 0;
    std::uint32_t secondExtra = 0;
    // Edge id x 64 + the low 6 bits of the edge's slot byte where the path
    // enters the first edge and where it leaves the last.
    std::uint32_t firstEdgeWord = 0;
    std::uint32_t lastEdgeWord = 0;
    std::uint32_t value = 0;
};

class OverlayReceiver {
public:
    virtual ~OverlayReceiver() = default;
    virtual void addGroupElement(std::uint32_t id, std::int8_t level) = 0;
    virtual void addElement(std::uint32_t id) = 0;
    virtual void reset() = 0;
    virtual void setList(const std::vector<std::uint32_t>& ids, std::int32_t value) = 0;
    virtual void addPath(const OverlayPathRecord& path, const std::vector<std::uint32_t>& edges) = 0;
    virtual void finish() = 0;
    virtual void setLastValue(std::int32_t value) = 0;
};

// Whoever asks for a packet to be read supplies the receiver.
class OverlaySource {
public:
    virtual ~OverlaySource() = default;
    // Null when nothing is to receive the packet.
    virtual OverlayReceiver* overlayReceiver() = 0;
};

// What a path step needs of the road graph.
class OverlayRoadGraph {
public:
    struct Step {
        std::uint32_t edge = 0;
        std::uint32_t nextNode = 0;
        std::uint8_t enterSlot = 0;  // the edge's slot byte where the step enters it
        std::uint8_t leaveSlot = 0;  // and where it leaves it
    };
    virtual ~OverlayRoadGraph() = default;
    // Step s from node: s / 2 indexes the node's adjacency, s mod 2 is the
    // side (0 outgoing, 1 incoming).  A step the node does not have throws
    // routing::RoutingJamsFormatException.
    virtual Step step(std::uint32_t node, std::uint32_t s) = 0;
};

// The road graph of a map section as path steps see it.
class SectionOverlayGraph final : public OverlayRoadGraph {
public:
    explicit SectionOverlayGraph(MapGraphSection& section) : section_(section) {}
    Step step(std::uint32_t node, std::uint32_t s) override;

private:
    MapGraphSection& section_;
};

// The value class of a path value: bit 8, 9, 28 or 29 set, tested in that
// order, gives 0, 1, 2 or 3; none gives 0.
std::uint32_t overlayValueClass(std::uint32_t value);

// Decodes one packet from bit 0 of the stream into the source's receiver;
// requestMask is compared with every path value.  Without a receiver nothing
// is read.  Whatever reached the receiver before a failure stays there.
void readOverlayPacket(OverlaySource& source, os::InputStream& packet, OverlayRoadGraph& graph,
                       std::uint32_t requestMask);

// Reads the packets of one map.  It holds the map's graph data and section
// context and walks paths through a plain section of its own (no caches, no
// routing profile) over its own streams, so it lives on independently of the
// map's sections.
class OverlayPacketReader {
public:
    // requestMask: the request mask word of the map's road graph section
    // when the reader is made.
    OverlayPacketReader(RoadGraphDataRef& graph, MapSectionContext& context, os::StreamSource& provider,
                        std::uint32_t requestMask);
    ~OverlayPacketReader();
    OverlayPacketReader(const OverlayPacketReader&) = delete;
    OverlayPacketReader& operator=(const OverlayPacketReader&) = delete;

    void invoke(OverlaySource& source, os::InputStream& packet);

private:
    os::RefPtr<RoadGraphDataRef> graph_;
    os::RefPtr<MapSectionContext> context_;
    GraphStreamSet* streams_;
    std::unique_ptr<MapGraphSection> section_;
    std::uint32_t requestMask_;
};

}  // namespace map
