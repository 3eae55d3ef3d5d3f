/*
 * Lays out a routing tile as one bit stream: header, node area, link lists, then a key table, grid
 * index or dictionary depending on the version. Nodes and edges are named by bit offsets, so the
 * width of a node id depends on the size of the area that holds the ids. The writer therefore
 * measures before it writes: a trial header gives the header's length, repeated trial layouts
 * settle the id width, and the link lists are built apart. Two full passes then produce the bytes,
 * the first one finding the positions that the second one stores.
 */
#include "mapwriter/RoutingTileWriter.h"

#include <algorithm>
#include <stdexcept>

#include "mapwriter/BitSink.h"

namespace map::writer {

namespace {

// Offsets are in bits from the start of the node area, by node and, for edges, by node and then
// edge.
struct Layout {
    std::vector<std::uint32_t> nodeIds;
    std::vector<std::vector<std::uint32_t>> edgeIds;
    std::uint32_t end = 0;
};

// Writes the node area with node ids of width idWidth (ids from layout, or
// 0 while they are being found) and notes where each record falls.
Layout writeNodes(BitSink& out, const RoutingTileDescription& d, const WrittenAttributeDictionary* dict,
                  int idWidth, const Layout* ids) {
    Layout layout;
    const std::size_t start = out.bitCount();
    // Taken from the stored class count, replacement included, so the width in the edges agrees
    // with the header.
    const int classWidth = bitWidth(d.classCount.value_or(static_cast<std::uint32_t>(d.classWords.size())));
    for (const TileNodeRecord& node : d.nodes) {
        layout.nodeIds.push_back(static_cast<std::uint32_t>(out.bitCount() - start));
        layout.edgeIds.emplace_back();
        out.put(node.key, static_cast<int>(d.keyWidth));
        if (dict != nullptr) out.put(node.code, dict->codeWidth);
        for (const TileEdgeRecord& e : node.edges) {
            out.putBit(false);
            // An edge's id points behind its 0 bit, at the target field. With 16-bit keys and no
            // dictionary, node 0 has id 0 and its first edge 17. A 1 bit ends the node's edges.
            layout.edgeIds.back().push_back(static_cast<std::uint32_t>(out.bitCount() - start));
            // The placeholder 0 takes as many bits as a real id, so trial and final layouts match.
            // A target that is no node throws std::out_of_range once the real ids are used.
            out.put(ids != nullptr ? ids->nodeIds.at(e.target) : 0, idWidth);
            out.put(e.length, static_cast<int>(d.lengthWidth));
            out.put(e.costValue, static_cast<int>(d.costWidth));
            out.put(e.classIndex, classWidth);
            if (dict != nullptr) {
                encodeSlot(out, *dict, e.slotA);
                encodeSlot(out, *dict, e.slotB);
            }
        }
        out.putBit(true);
    }
    layout.end = static_cast<std::uint32_t>(out.bitCount() - start);
    return layout;
}

void putMagic(BitSink& out, const std::string& magic) {
    for (std::size_t i = 0; i < 4; ++i)
        out.put(i < magic.size() ? static_cast<std::uint8_t>(magic[i]) : 0, 8);
}

}  // namespace

WrittenRoutingTile writeRoutingTile(const RoutingTileDescription& d) {
    std::optional<WrittenAttributeDictionary> dict;
    // Without a dictionary the pointer stays null, and node codes and edge slots are left out of
    // the records.
    if (d.version == 5) dict = writeAttributeDictionary(d.dictionary);
    const WrittenAttributeDictionary* dp = dict ? &*dict : nullptr;

    // The header's length does not depend on its values.
    const auto header = [&](BitSink& out, const WrittenRoutingTile& w, std::uint32_t keyLimit,
                            std::uint32_t indexPosition, std::uint32_t dictionaryPosition) {
        putMagic(out, d.magic);
        out.put(d.version, 32);
        for (const std::uint32_t v : d.stored) out.put(v, 32);
        out.put(d.nodeAreaEnd.value_or(w.nodeAreaEnd), 32);
        // An index behind the last node stores the real end of the node area, even when another
        // end is given for the header.
        out.put(d.firstInnerNode < w.nodeIds.size() ? w.nodeIds[d.firstInnerNode] : w.nodeAreaEnd, 32);
        out.put(w.lastEdgeId, 32);
        if (d.version >= 4) out.put(keyLimit, 32);
        out.put(d.classCount.value_or(static_cast<std::uint32_t>(d.classWords.size())), 32);
        for (const std::uint32_t c : d.classWords) out.put(c, 32);
        out.put(d.linkArea.value_or(w.linkArea), 32);
        out.put(indexPosition, 32);
        if (d.version == 5) {
            out.put(dictionaryPosition, 32);
            out.put(d.linkValueWidth, 8);
        }
        out.put(d.lengthWidth, 8);
        out.put(d.costWidth, 8);
        out.put(d.keyWidth, 8);
        out.put(d.gridBits, 8);
        writeRoutingProfile(out, d.profile);
    };

    WrittenRoutingTile w;
    BitSink trial;
    header(trial, w, 0, 0, 0);
    const std::size_t headerBits = trial.bitCount();

    // Wider ids lengthen the node area, which may in turn need wider ids, so the layout is
    // repeated until the width it was made with is the width its end asks for.
    int idWidth = 0;
    Layout layout;
    for (int round = 0;; ++round) {
        if (round > 40) throw std::logic_error("writeRoutingTile: node ids do not settle");
        BitSink nodes;
        layout = writeNodes(nodes, d, dp, idWidth, nullptr);
        const int width = bitWidth(d.nodeAreaEnd.value_or(layout.end));
        if (width == idWidth) break;
        idWidth = width;
    }
    w.nodeIds = layout.nodeIds;
    w.edgeIds = layout.edgeIds;
    w.nodeAreaEnd = layout.end;
    for (const auto& edges : layout.edgeIds) {
        for (const std::uint32_t id : edges) w.lastEdgeId = std::max(w.lastEdgeId, id);
    }

    // Link lists, then the key table, right behind the node area.
    w.linkArea = static_cast<std::uint32_t>(headerBits + layout.end);
    BitSink links;
    for (const auto& list : d.nodeLists) {
        w.nodeListOffsets.push_back(static_cast<std::uint32_t>(links.bitCount()));
        for (const std::uint32_t n : list) {
            links.putBit(false);
            links.put(w.nodeIds.at(n), idWidth);
        }
        links.putBit(true);
    }
    // Key lists follow the node lists in the same stream, so their offsets include the node lists'
    // bits. An empty list still takes its closing 1 bit.
    std::vector<std::uint32_t> keyListOffsets;
    for (const auto& list : d.keyLists) {
        keyListOffsets.push_back(static_cast<std::uint32_t>(links.bitCount()));
        for (const TileKeyLink& l : list) {
            links.putBit(false);
            links.put(w.nodeIds.at(l.node), idWidth);
            if (d.version == 5) links.put(l.value, static_cast<int>(d.linkValueWidth));
            links.putBit(l.withFlag);
            links.putBit(l.withoutFlag);
        }
        links.putBit(true);
    }
    std::uint32_t keyLimit = 0;
    // The largest list offset in use sets the width of the offsets in the key table. A key naming
    // a list that does not exist throws std::out_of_range.
    for (const TileKeyRecord& k : d.keys) keyLimit = std::max(keyLimit, keyListOffsets.at(k.list));
    const std::uint32_t keyTable = w.linkArea + static_cast<std::uint32_t>(links.bitCount());

    BitSink out;
    // Positions after the key table depend only on lengths, so a first pass
    // with zero positions finds them.
    std::uint32_t indexPosition = d.version == 3 ? 0 : keyTable;
    std::uint32_t dictionaryPosition = 0;
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass starts from an empty sink; otherwise the second tile would be appended to the
        // first.
        out = BitSink();
        header(out, w, keyLimit, indexPosition, dictionaryPosition);
        writeNodes(out, d, dp, idWidth, &layout);
        {
            // Copy the link bits one by one: they need not end on a byte.
            const std::vector<std::uint8_t>& lb = links.bytes();
            for (std::size_t i = 0; i < links.bitCount(); ++i) out.putBit(((lb[i / 8] >> (i % 8)) & 1) != 0);
        }
        if (d.version >= 4) {
            // A replaced count changes this word alone; the records behind it are all written.
            out.put(d.keyCount.value_or(static_cast<std::uint32_t>(d.keys.size())), 32);
            const int indexWidth = bitWidth(keyLimit);
            for (const TileKeyRecord& k : d.keys) {
                out.put(k.key, static_cast<int>(d.keyWidth));
                out.put(keyListOffsets.at(k.list), indexWidth);
            }
        }
        while (out.bitCount() % 32 != 0) out.putBit(false);
        // The padding above ends on a 32-bit boundary, so dividing by 8 is exact: 130 bits become
        // 160 and the position is byte 20. The dictionary of version 5 relies on the same padding.
        if (d.version == 3) {
            indexPosition = static_cast<std::uint32_t>(out.bitCount() / 8);
            w.spatialIndexPosition = indexPosition;
            for (const std::uint8_t b : d.spatialIndex) out.put(b, 8);
            while (out.bitCount() % 32 != 0) out.putBit(false);
        }
        if (dp != nullptr) {
            dictionaryPosition = static_cast<std::uint32_t>(out.bitCount() / 8);
            for (const std::uint8_t b : dp->bytes) out.put(b, 8);
        }
    }
    w.bytes = out.bytes();
    return w;
}

}  // namespace map::writer
