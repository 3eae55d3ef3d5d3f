/*
 * Decodes an overlay packet bit by bit and hands each part to the receiver as soon as it is read.
 * Road paths arrive as a start node and step numbers; a road graph turns these into edge ids, one
 * node after the other, and each value of a path then goes out as a record of its own with those
 * edges. The packet has no markers between its fields, so the order and width of every read
 * matter. Malformed data ends in one exception type, thrown by invalid().
 */
#include "map/sections/OverlayPackets.h"

#include <bit>
#include <cstdint>
#include <tuple>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/sections/DeltaDecoder.h"
#include "map/sections/GraphRecords.h"
#include "map/sections/MapGraphSection.h"
#include "map/sections/MapSectionContext.h"
#include "map/sections/RoadGraphData.h"

namespace map {
namespace {

constexpr std::uint32_t kMagic = 0x52564F59u;  // "YOVR"
constexpr std::uint32_t kVersion = 8;

[[noreturn]] void invalid() { throw routing::RoutingJamsFormatException(u"Routing jams packet is invalid"); }

class PacketBits {
public:
    explicit PacketBits(os::InputStream& stream) : bits_(os::BitReader::BitReaderAt(stream, 0, 0)) {}

    // Widths come from the packet as 6-bit numbers and can be as large as 63, so anything over one
    // word is refused before the read.
    std::uint32_t take(std::uint32_t n) {
        if (n > 32 || left() < n) invalid();
        return bits_.read(n);
    }
    bool flag() { return take(1) != 0; }
    std::uint64_t left() const { return bitsLeft(bits_); }
    // n items of at least `each` bits must fit in what is left.
    void require(std::uint64_t n, std::uint64_t each) {
        // The product is formed in 64 bits: a 32-bit count times a width of at most 32 cannot wrap
        // and slip past the check.
        if (n * each > left()) invalid();
    }

    // An element id list: a width table, the first id, then deltas of the
    // widths the table gives.
    std::vector<std::uint32_t> idList(std::uint32_t n) {
        std::vector<std::uint32_t> ids;
        // An empty list has neither a width table nor a first id, so nothing more may be read for
        // it.
        if (n == 0) return ids;
        DeltaDecoder deltas(bits_);
        if (!deltas.readTable()) invalid();
        const std::uint32_t first = take(32);
        // Every delta costs at least one bit in any packet a sender makes;
        // without this bound a table of zero-width codes would let one word
        // ask for billions of ids.
        require(n - 1, 1);
        ids.reserve(n);
        ids.push_back(first);
        for (std::uint32_t i = 1; i < n; ++i) {
            // The bound above counts one bit per delta, but deltas may be longer, so the bits can
            // still run out midway.
            if (left() == 0) invalid();
            // Callers are promised a single exception type, so the delta decoder's own is turned
            // into it.
            try {
                ids.push_back(ids.back() + deltas.readDelta());
            } catch (const routing::jams::JamFormatException&) {
                invalid();
            }
        }
        return ids;
    }

private:
    os::BitReader bits_;
};

}  // namespace

// The first bit found wins: 0x300 has bits 8 and 9 set and gives 0.
std::uint32_t overlayValueClass(std::uint32_t value) {
    if ((value & (1u << 8)) != 0) return 0;
    if ((value & (1u << 9)) != 0) return 1;
    if ((value & (1u << 28)) != 0) return 2;
    if ((value & (1u << 29)) != 0) return 3;
    return 0;
}

// Step 5 is odd with index 2, the node's third incoming edge. An incoming edge is walked against
// its direction, so the next node is the edge's start and the two slots change places.
OverlayRoadGraph::Step SectionOverlayGraph::step(std::uint32_t node, std::uint32_t s) {
    NodeRecord n;
    section_.readNode(node, n);
    const std::uint32_t index = s / 2;
    Step out;
    EdgeRecord edge;
    if (s % 2 == 0) {
        // Testing for an empty range first keeps the unsigned subtraction from wrapping to a huge
        // count.
        if (n.outgoingEnd <= n.firstOutgoing || index >= n.outgoingEnd - n.firstOutgoing) invalid();
        out.edge = n.firstOutgoing + index;
        section_.readEdge(out.edge, edge);
        out.nextNode = edge.nodeB;
        out.enterSlot = edge.slots[0];
        out.leaveSlot = edge.slots[1];
    } else {
        if (n.incomingEnd <= n.firstIncoming || index >= n.incomingEnd - n.firstIncoming) invalid();
        std::vector<std::uint32_t> ids;
        section_.adjacency(n.firstIncoming + index, n.firstIncoming + index + 1, ids);
        if (ids.empty()) invalid();
        out.edge = ids[0];
        section_.readEdge(out.edge, edge);
        out.nextNode = section_.edgeStartNode(edge);
        out.enterSlot = edge.slots[1];
        out.leaveSlot = edge.slots[0];
    }
    return out;
}

void readOverlayPacket(OverlaySource& source, os::InputStream& packet, OverlayRoadGraph& graph,
                       std::uint32_t requestMask) {
    // Asked for before the first bit is read, so a source without a receiver accepts whatever
    // bytes the stream holds.
    OverlayReceiver* receiver = source.overlayReceiver();
    if (receiver == nullptr) return;
    PacketBits bits(packet);
    if (bits.take(32) != kMagic || bits.take(8) != kVersion) invalid();
    const bool resetFlag = bits.flag();
    const std::uint32_t levelBase = bits.take(4);
    const std::uint32_t groupCount = bits.take(5);
    if (resetFlag) receiver->reset();
    for (std::uint32_t g = 0; g < groupCount; ++g) {
        // The subtraction may go below zero: level 3 with base 5 wraps to 254 as a byte and
        // becomes -2 when signed.
        const auto level = static_cast<std::int8_t>(static_cast<std::uint8_t>(bits.take(5) - levelBase));
        for (std::uint32_t id : bits.idList(bits.take(32))) receiver->addGroupElement(id, level);
    }
    if (!resetFlag)
        for (std::uint32_t id : bits.idList(bits.take(32))) receiver->addElement(id);
    const auto listValue = static_cast<std::int32_t>(bits.take(5));
    const std::vector<std::uint32_t> list = bits.idList(bits.take(32));
    receiver->setList(list, listValue);
    // These five bits are used for nothing here but must be consumed, or every later field would
    // be read from the wrong place.
    bits.take(5);
    receiver->setLastValue(static_cast<std::int32_t>(bits.take(5)));

    std::uint32_t w[7];
    for (auto& width : w) width = bits.take(6);
    const auto [stepWidth, nodeWidth, cWidth, dWidth, extraWidth, lengthWidth, countWidth] =
        std::tuple{w[0], w[1], w[2], w[3], w[4], w[5], w[6]};
    const std::uint32_t tableSize = bits.take(countWidth);
    bits.require(tableSize, 32);
    std::vector<std::uint32_t> table(tableSize);
    for (auto& v : table) v = bits.take(32);
    // Just enough bits for the highest index: 5 entries need bit_width(4) = 3 bits, and a table of
    // one entry needs none.
    const std::uint32_t indexWidth =
        tableSize <= 1 ? 0 : static_cast<std::uint32_t>(std::bit_width(tableSize - 1));
    const std::uint32_t pathCount = bits.take(32);
    // Each path holds at least its six flags and counts' bits.
    bits.require(pathCount, 6);

    // Lives outside the loop because paths inherit fields from it; the first path inherits zeros.
    OverlayPathRecord record;
    std::vector<std::uint32_t> steps;
    std::vector<std::uint32_t> edges;
    for (std::uint32_t p = 0; p < pathCount; ++p) {
        // The first step always stands before the count, and the count includes it: both 0 and 1
        // leave a path of one step.
        steps.assign(1, bits.take(stepWidth));
        if (bits.flag()) {
            const std::uint32_t n = bits.take(lengthWidth);
            if (n >= 2) {
                // Zero-width steps cost nothing; a path still may not have
                // more steps than the packet has bits left.
                bits.require(n - 1, stepWidth == 0 ? 1 : stepWidth);
                for (std::uint32_t i = 1; i < n; ++i) steps.push_back(bits.take(stepWidth));
            }
        }
        // A set flag means "as before" and is followed by no bits for that field.
        if (!bits.flag()) record.c = static_cast<std::uint8_t>(bits.take(cWidth));
        if (!bits.flag()) record.d = bits.take(dWidth);
        if (!bits.flag()) record.startNode = bits.take(nodeWidth);
        if (!bits.flag()) record.secondNode = bits.take(nodeWidth);
        const std::uint32_t valueCount = bits.take(countWidth);
        // A value takes at least two bits: its kind or its two extra flags.
        bits.require(valueCount, 2);

        edges.clear();
        std::uint32_t node = record.startNode;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const OverlayRoadGraph::Step step = graph.step(node, steps[i]);
            edges.push_back(step.edge);
            // The slot's upper two bits are dropped to make room for the edge: edge 71 with slot
            // 0x89 gives 71 * 64 + 9 = 4553.
            if (i == 0) record.firstEdgeWord = step.edge * 64 + (step.enterSlot & 63u);
            if (i + 1 == steps.size()) record.lastEdgeWord = step.edge * 64 + (step.leaveSlot & 63u);
            node = step.nextNode;
        }

        // Extras are reused within one path and separately for first and second; a new path starts
        // again from 0.
        std::uint32_t lastExtra[2] = {0, 0};
        for (std::uint32_t v = 0; v < valueCount; ++v) {
            const std::uint32_t kind = resetFlag ? 1 : bits.take(2);
            const std::uint32_t index = bits.take(indexWidth);
            // The index width can express more than the table holds: 3 bits reach 7 with 5
            // entries. An empty table fails here for any index.
            if (index >= tableSize) invalid();
            record.value = table[index];
            record.kindWord = (record.kindWord & ~0xFu) | kind;
            std::uint32_t extras[2] = {0, 0};
            // Kind 2 has no extra flags in the packet; the record's flags then stay as the last
            // value left them, while both extras become 0.
            if (kind != 2) {
                std::uint8_t* flags[2] = {&record.firstExtraFlag, &record.secondExtraFlag};
                for (int e = 0; e < 2; ++e) {
                    const bool present = bits.flag();
                    *flags[e] = present ? 1 : 0;
                    if (!present) continue;
                    if (!bits.flag()) lastExtra[e] = bits.take(extraWidth);
                    extras[e] = lastExtra[e];
                }
            }
            record.firstExtra = extras[0];
            record.secondExtra = extras[1];
            // Class 1 in path 1 without a mask match gives 0 | 1 << 1 | 1 << 5 = 34.
            record.packed =
                (record.value == requestMask ? 1u : 0u) | overlayValueClass(record.value) << 1 | p << 5;
            receiver->addPath(record, edges);
        }
    }
    receiver->finish();
}

OverlayPacketReader::OverlayPacketReader(RoadGraphDataRef& graph, MapSectionContext& context,
                                         os::StreamSource& provider, std::uint32_t requestMask)
    : graph_(&graph), context_(&context), streams_(new GraphStreamSet(provider)), requestMask_(requestMask) {
    try {
        // The destructor does not run when a constructor throws, so the stream set must be
        // released here.
        section_ = std::make_unique<MapGraphSection>(graph.data(), *streams_, context);
    } catch (...) {
        streams_->release();
        throw;
    }
}

OverlayPacketReader::~OverlayPacketReader() {
    // The section reads through the stream set and has to go before the set is released.
    section_.reset();
    streams_->release();
}

void OverlayPacketReader::invoke(OverlaySource& source, os::InputStream& packet) {
    SectionOverlayGraph graph(*section_);
    readOverlayPacket(source, packet, graph, requestMask_);
}

}  // namespace map
