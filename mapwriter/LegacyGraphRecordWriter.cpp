/*
 * Codes a road network of version 25 or 26 into bit-packed tables and has writeRoadGraph build the
 * graph around them. The values to be coded are gathered first, because the prefix codes are made
 * from them. Then each stage supplies the positions the next one stores: details give byte
 * positions to the edge records, the records give bit positions to the edge index, and the
 * adjacency list gives the nodes their ranges. Field widths are settled on the way and copied into
 * the description. Input that does not fit its field or breaks the edge order throws
 * std::invalid_argument.
 */
#include "mapwriter/LegacyGraphRecordWriter.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>

#include "mapwriter/BitSink.h"

namespace map::writer {
namespace {

// Added to every shape delta before coding, since the tables hold unsigned values: a delta of -5
// is coded as 32762, a delta of 0 as 32767. shapeValues and putShape must apply it alike, or the
// value to encode is not in its table.
constexpr std::uint32_t kDeltaBias = 0x7FFF;

// The codes writeRoadGraph gives a table of these values: every value once.
PrefixCode codeOf(const std::set<std::uint32_t>& values) {
    // Equal frequencies make the code depend only on which values occur, not on how often the
    // records use them. That has to agree with what writeRoadGraph builds from the same values;
    // the callback at the end compares the two.
    std::map<std::uint32_t, std::uint64_t> frequencies;
    for (std::uint32_t v : values) frequencies[v] = 1;
    return PrefixCode::fromFrequencies(frequencies, 32, true);
}

void putField(BitSink& out, std::uint64_t value, int width) {
    // Stops a value from being cut off silently. The test for 64 comes first because shifting a
    // 64-bit value by 64 is undefined.
    if (width < 64 && (value >> width) != 0) throw std::invalid_argument("a value wider than its field");
    out.put(value, width);
}

struct Codes {
    PrefixCode x, y, shapes, attribute, junction, restriction, names, old;
};

// Writes the number of points, then one x and one y code per point, so an empty shape is just the
// code of 0. The values must have gone through shapeValues in writeLegacyRoadGraph beforehand.
void putShape(BitSink& s, const Codes& c, const std::vector<std::pair<std::int32_t, std::int32_t>>& shape) {
    c.shapes.encode(s, static_cast<std::uint32_t>(shape.size()));
    for (const auto& [dx, dy] : shape) {
        c.x.encode(s, static_cast<std::uint32_t>(dx) + kDeltaBias);
        c.y.encode(s, static_cast<std::uint32_t>(dy) + kDeltaBias);
    }
}

}  // namespace

// Writes a value as a width index followed by the value in that width. The clear bits of the mask,
// from the lowest up, are the available widths, and the first that holds the value is taken. With
// bits 4, 8 and 12 clear, 300 does not fit 8 bits, so index 2 is written and then 300 in 12 bits.
void putIndexCoded(BitSink& out, std::uint32_t mask, std::uint32_t value) {
    std::vector<int> widths;
    for (int bit = 0; bit < 32; ++bit)
        if ((mask & (1u << bit)) == 0) widths.push_back(bit);
    if (widths.empty()) throw std::invalid_argument("a mask without a clear bit codes nothing");
    // Sized for the largest index, so it depends on the mask alone and is the same for every value
    // written with that mask.
    const int indexBits = bitWidth(widths.size() - 1);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (std::uint64_t{value} >> widths[i] == 0) {
            out.put(i, indexBits);
            out.put(value, widths[i]);
            return;
        }
    }
    throw std::invalid_argument("a value wider than the mask's widest field");
}

// Edges must come sorted by their from node, and the border nodes must be the first nodes. In the
// result, detailPositions are bytes and recordPositions are bits, both indexed by edge id.
WrittenLegacyGraph writeLegacyRoadGraph(const LegacyRoadNetwork& n) {
    if (n.version != 25 && n.version != 26)
        throw std::invalid_argument("legacy graphs are versions 25 and 26");
    const auto nodeCount = static_cast<std::uint32_t>(n.nodes.size());
    const auto edgeCount = static_cast<std::uint32_t>(n.edges.size());
    // Version 25 gets no via tables even when the network asks for them; the per-edge conditional
    // bit below follows this flag, not n.viaTables.
    const bool hasVia = n.version >= 26 && n.viaTables;

    RoadGraphDescription d;
    d.version = n.version;
    d.nodeCount = nodeCount;
    d.edgeCount = edgeCount;
    d.coordinateBits = n.coordinateBits;
    d.classes = n.classes;
    d.viaTables = hasVia;
    d.storedFlag74 = n.storedFlag74;
    d.junctions = n.junctionTable;
    d.extraEdgeLists = n.extraEdgeLists;
    d.flagFieldWidth = n.flagFieldWidth;
    d.maskA = n.maskA;
    d.maskB = n.maskB;
    d.laneFieldCount = 0;
    d.matrixRowWidth = 0;
    d.matrixRowCount = 0;
    // Border nodes are not marked one by one: they are the ids from 0 up to the count.
    for (std::uint32_t i = 0; i < n.borderNodeCount; ++i) d.borderNodes.push_back(i);
    d.dictionary = n.dictionary;
    // A network without dictionary tables gets four small ones so that node codes and edge slots
    // can still be coded. Slot values the caller did give are kept.
    if (d.dictionary.tables.empty()) {
        for (int i = 0; i < 4; ++i) d.dictionary.tables.push_back({1, 2, {0, 1}, {}});
        if (d.dictionary.slotValues.empty()) d.dictionary.slotValues = {0, 1, 2, 3, 4, 5, 6, 7};
    }
    // Needed before any record is written: encodeSlot and the width of the nodes' dictionary code
    // both depend on it.
    const WrittenAttributeDictionary dictionary = writeAttributeDictionary(d.dictionary);

    std::array<std::int32_t, 3> minimum{};
    std::array<std::int32_t, 3> maximum{};
    if (!n.nodes.empty()) {
        minimum = {n.nodes[0].x, n.nodes[0].y, n.nodes[0].z};
        maximum = minimum;
        for (const LegacyNode& node : n.nodes) {
            const std::int32_t p[3] = {node.x, node.y, node.z};
            for (int a = 0; a < 3; ++a) {
                minimum[a] = std::min(minimum[a], p[a]);
                maximum[a] = std::max(maximum[a], p[a]);
            }
        }
    }
    // A given corner replaces the computed one on all three axes. Without nodes the computed box
    // is all zeros.
    d.minimum = n.minimum.value_or(minimum);
    d.maximum = n.maximum.value_or(maximum);

    // Every value a record or detail codes, so that its table holds it.
    std::set<std::uint32_t> xs{0}, ys{0}, shapes{0}, attributes{0}, junctions{0}, kinds{0}, names{0}, old{0};
    // Mirrors putShape: whatever that encodes has to be inserted here.
    auto shapeValues = [&](const std::vector<std::pair<std::int32_t, std::int32_t>>& shape) {
        shapes.insert(static_cast<std::uint32_t>(shape.size()));
        for (const auto& [dx, dy] : shape) {
            xs.insert(static_cast<std::uint32_t>(dx) + kDeltaBias);
            ys.insert(static_cast<std::uint32_t>(dy) + kDeltaBias);
        }
    };
    // Starts from the class list, so with five classes the width covers index 4 even if no edge
    // uses it; an edge with a higher index widens it further.
    std::uint32_t largestClass = n.classes.empty() ? 0 : static_cast<std::uint32_t>(n.classes.size() - 1);
    for (const LegacyEdge& e : n.edges) {
        largestClass = std::max(largestClass, e.classIndex);
        // A composite edge codes its two part offsets and, if it has details, only a shape and a
        // class value. The latter shares the attribute table with the simple edges.
        if (e.composite) {
            old.insert(e.firstPartOffset);
            old.insert(e.secondPartOffset);
            if (e.compositeDetails) {
                shapeValues(e.compositeDetails->shape);
                attributes.insert(e.compositeDetails->classValue);
            }
            continue;
        }
        shapeValues(e.details.shape);
        attributes.insert(e.details.attribute);
        junctions.insert(e.details.junctionAlong);
        junctions.insert(e.details.junctionAgainst);
        kinds.insert(e.details.restrictionKind);
        names.insert(static_cast<std::uint32_t>(e.details.edges.size()));
    }
    auto values = [](const std::set<std::uint32_t>& s) {
        return std::vector<std::uint32_t>(s.begin(), s.end());
    };
    d.tableValues["x"] = values(xs);
    d.tableValues["y"] = values(ys);
    d.tableValues["shapes"] = values(shapes);
    d.tableValues["attribute"] = values(attributes);
    d.tableValues["junction"] = values(junctions);
    d.tableValues["names"] = values(names);
    d.tableValues["old"] = values(old);
    // The restriction kinds go into the description by their own optional member instead of
    // tableValues; leaving it unset means no such table.
    if (n.restrictionKindTable) d.restrictionKinds = values(kinds);
    // The order must follow the members of Codes. They all have the same type, so a swapped pair
    // would still compile.
    const Codes codes{codeOf(xs),        codeOf(ys),    codeOf(shapes), codeOf(attributes),
                      codeOf(junctions), codeOf(kinds), codeOf(names),  codeOf(old)};

    const int nodeIdBits = bitWidth(nodeCount);
    // Taken from the count, not the last id: a node behind the last outgoing edge stores the count
    // itself as its range start. With 8 edges that is 8, which 3 bits could not hold.
    const int edgeIdBits = bitWidth(edgeCount);
    const int textIdWidth = static_cast<int>(n.textIdWidth);
    WrittenLegacyGraph result;

    // Details, each on a byte of its own; nothing starts at 0, which a
    // composite edge's record cannot point at.
    BitSink details;
    details.put(0, 32);
    result.detailPositions.assign(edgeCount, 0);
    for (std::uint32_t id = 0; id < edgeCount; ++id) {
        const LegacyEdge& e = n.edges[id];
        // Such an edge keeps position 0, and its record holds a 0 bit in place of a position.
        if (e.composite && !e.compositeDetails) continue;
        // The division is exact: the leading word is 32 bits and each detail ends with
        // alignToByte, so the first detail is at byte 4.
        result.detailPositions[id] = static_cast<std::uint32_t>(details.bitCount() / 8);
        if (e.composite) {
            putShape(details, codes, e.compositeDetails->shape);
            codes.attribute.encode(details, e.compositeDetails->classValue);
            details.alignToByte();
            continue;
        }
        const LegacyEdgeDetails& x = e.details;
        putShape(details, codes, x.shape);
        details.putBit(x.nameA.has_value());
        if (x.nameA) putField(details, *x.nameA, textIdWidth);
        details.putBit(x.nameB.has_value());
        if (x.nameB) putField(details, *x.nameB, textIdWidth);
        codes.attribute.encode(details, x.attribute);
        if (n.junctionTable) {
            codes.junction.encode(details, x.junctionAlong);
            codes.junction.encode(details, x.junctionAgainst);
        }
        if (n.restrictionKindTable) codes.restriction.encode(details, x.restrictionKind);
        codes.names.encode(details, static_cast<std::uint32_t>(x.edges.size()));
        for (std::uint32_t other : x.edges) putField(details, other, edgeIdBits);
        details.putBit(x.packedBit);
        putField(details, x.flagField, static_cast<int>(n.flagFieldWidth));
        // The list has no count: each value follows a 1 bit and a 0 bit ends it. Two values give
        // 1, value, 1, value, 0; an empty list is a single 0 bit.
        if (n.extraEdgeLists) {
            for (std::uint32_t v : x.extra) {
                details.putBit(true);
                putField(details, v, textIdWidth);
            }
            details.putBit(false);
        }
        details.alignToByte();
    }
    std::uint32_t largestDetail = 0;
    for (std::uint32_t at : result.detailPositions) largestDetail = std::max(largestDetail, at);
    // A width given by the caller wins over the computed one; if it is too small, putField throws
    // while the records are written.
    const int edgeOffsetWidth =
        static_cast<int>(n.edgeOffsetWidth.value_or(std::max(1, bitWidth(largestDetail))));
    d.edgeOffsetWidth = static_cast<std::uint32_t>(edgeOffsetWidth);

    // Edge records, one after the other.
    BitSink records;
    for (const LegacyEdge& e : n.edges) {
        result.recordPositions.push_back(records.bitCount());
        records.putBit(e.forward);
        records.putBit(e.backward);
        records.putBit(e.reversed);
        // This edge's position has just been pushed, so the size less one is its id.
        const std::uint32_t detail = result.detailPositions[result.recordPositions.size() - 1];
        // Only composite records say whether a detail position follows; simple edges always have
        // one.
        if (e.composite) {
            records.putBit(e.compositeDetails.has_value());
            if (e.compositeDetails) putField(records, detail, edgeOffsetWidth);
        } else {
            putField(records, detail, edgeOffsetWidth);
        }
        putField(records, e.nodeB, nodeIdBits);
        putIndexCoded(records, n.maskA, e.length);
        if (e.composite) {
            putIndexCoded(records, n.maskB, e.cost);
            putField(records, e.middleNode, nodeIdBits);
            codes.old.encode(records, e.firstPartOffset);
            codes.old.encode(records, e.secondPartOffset);
            encodeSlot(records, dictionary, e.slotA);
            encodeSlot(records, dictionary, e.slotB);
            if (n.storedFlag74) records.putBit(e.startsAtB);
        } else {
            putField(records, e.nodeA, nodeIdBits);
            encodeSlot(records, dictionary, e.slotA);
            encodeSlot(records, dictionary, e.slotB);
        }
        if (hasVia) records.putBit(e.conditional);
    }
    // Records are appended in order, so the last one has the largest byte position.
    const std::uint64_t lastRecord = result.recordPositions.empty() ? 0 : result.recordPositions.back() / 8;
    const int restrictionValueWidth =
        static_cast<int>(n.restrictionValueWidth.value_or(std::max(1, bitWidth(lastRecord))));
    const int classIndexWidth =
        static_cast<int>(n.classIndexWidth.value_or(std::max(1, bitWidth(largestClass))));
    d.restrictionValueWidth = static_cast<std::uint32_t>(restrictionValueWidth);
    d.classIndexWidth = static_cast<std::uint32_t>(classIndexWidth);

    BitSink index;
    for (std::uint32_t id = 0; id < edgeCount; ++id) {
        const LegacyEdge& e = n.edges[id];
        index.putBit(e.composite);
        putField(index, e.classIndex, classIndexWidth);
        // Records are not aligned, so a position is split into a byte and a bit within it: bit 77
        // is stored as byte 9 and bit 5.
        putField(index, result.recordPositions[id] / 8, restrictionValueWidth);
        index.put(result.recordPositions[id] % 8, 3);
    }

    // Outgoing ranges by the edges' nodes; incoming ones from the adjacency
    // of simple edges by end node.
    for (std::uint32_t id = 1; id < edgeCount; ++id)
        if (n.edges[id].from < n.edges[id - 1].from) throw std::invalid_argument("edges out of node order");
    // The order checked above lets one forward sweep find every range start. Edges from nodes 0, 0
    // and 2 give the starts 0, 2, 2: node 1 has no edges, so its start equals that of node 2.
    std::uint32_t next = 0;
    for (std::uint32_t node = 0; node < nodeCount; ++node) {
        while (next < edgeCount && n.edges[next].from < node) ++next;
        result.firstOutgoing.push_back(next);
        result.firstIncoming.push_back(static_cast<std::uint32_t>(result.adjacency.size()));
        // Goes through all edges for every node, so the time grows with nodes times edges. Ids
        // within a node's range come out ascending.
        for (std::uint32_t id = 0; id < edgeCount; ++id)
            if (!n.edges[id].composite && n.edges[id].nodeB == node) result.adjacency.push_back(id);
    }
    // The edges the adjacency leaves out: with 10 edges of which 3 are composite, and every end
    // node in the list, it holds 7 ids and the shortfall is 3.
    d.incomingShortfall = edgeCount - static_cast<std::uint32_t>(result.adjacency.size());
    BitSink adjacency;
    for (std::uint32_t id : result.adjacency) putField(adjacency, id, edgeIdBits);

    BitSink nodes;
    // Coordinates are stored relative to the minimum in the description, so corners given by the
    // caller also change these widths.
    const int axisBits[3] = {bitWidth(static_cast<std::uint32_t>(d.maximum[0] - d.minimum[0])),
                             bitWidth(static_cast<std::uint32_t>(d.maximum[1] - d.minimum[1])),
                             bitWidth(static_cast<std::uint32_t>(d.maximum[2] - d.minimum[2]))};
    for (std::uint32_t i = 0; i < nodeCount; ++i) {
        const LegacyNode& node = n.nodes[i];
        putField(nodes, result.firstOutgoing[i], edgeIdBits);
        putField(nodes, result.firstIncoming[i], edgeIdBits);
        putField(nodes, node.dictionaryCode, dictionary.codeWidth);
        const std::int32_t p[3] = {node.x, node.y, node.z};
        for (int a = 0; a < 3; ++a)
            putField(nodes, static_cast<std::uint32_t>(p[a] - d.minimum[a]), axisBits[a]);
    }

    // Runs after all five tables are coded, so a change to a width or corner here reaches the
    // description but not the bits already written.
    if (n.adjust) n.adjust(d);

    // A word behind each table, so that reads of a last field near the end
    // of the file stay inside it.
    auto padded = [](BitSink s) {
        s.put(0, 32);
        return s.bytes();
    };
    const std::map<std::string, std::vector<std::uint8_t>> tables = {{"nodes", padded(nodes)},
                                                                     {"edges", padded(records)},
                                                                     {"edgeindex", padded(index)},
                                                                     {"details", padded(details)},
                                                                     {"adjacency", padded(adjacency)}};
    std::map<std::string, const PrefixCode*> mine = {{"x", &codes.x},
                                                     {"y", &codes.y},
                                                     {"shapes", &codes.shapes},
                                                     {"attribute", &codes.attribute},
                                                     {"names", &codes.names},
                                                     {"old", &codes.old}};
    // These two tables are optional, so they are compared only if the description, as adjust left
    // it, has them.
    if (d.junctions) mine["junction"] = &codes.junction;
    if (d.restrictionKinds) mine["restriction"] = &codes.restriction;
    result.graph = writeRoadGraph(d, [&](const std::string& name, const WrittenRoadGraph& written) {
        // The records were coded before the tables were written: their
        // codes must be the ones the tables hold.
        for (const auto& [table, code] : mine)
            if (written.codes.at(table).codes() != code->codes())
                throw std::logic_error("the records' codes differ from the tables'");
        // A table name that is not one of the five above gets no bytes from here.
        auto it = tables.find(name);
        return it == tables.end() ? std::vector<std::uint8_t>{} : it->second;
    });
    return result;
}

}  // namespace map::writer
