/*
 * Codes the tables beside the node and edge records into bit streams and hands them to
 * writeRoadGraph by name. The description is completed first, because field widths and decoding
 * tables follow from it. Junction payloads must be coded before the keys, which store their bit
 * offsets. Graphs with junctions take an extra run to find the key width, and node links take
 * another to find the directory's relative positions, so the table functions can run several times
 * and must give the same result for the same description.
 */
#include "mapwriter/GraphTablesWriter.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <tuple>

#include "mapwriter/BitSink.h"

namespace map::writer {
namespace {

void addValues(RoadGraphDescription& d, const std::string& table,
               std::initializer_list<std::uint32_t> values) {
    // Creates the table's list on first use and keeps duplicates, so a value used twice is listed
    // twice.
    std::vector<std::uint32_t>& v = d.tableValues[table];
    v.insert(v.end(), values.begin(), values.end());
}

void putText(BitSink& s, const OptionalText& text, std::uint32_t width) {
    s.putBit(text.has_value());
    if (text) s.put(*text, static_cast<int>(width));
}

std::vector<std::uint8_t> junctionKeys(const GraphTables& t, const RoadGraphDescription& d,
                                       const std::vector<std::uint32_t>& payloadOffsets) {
    // Every key has the same size, 2 * edgeWidth + 2 + junctionKeyExtraWidth bits, so key i starts
    // at i times that: with widths 5 and 7 a key takes 19 bits and key 2 starts at bit 38.
    // payloadOffsets must already hold one entry per junction, in the same order.
    BitSink s;
    const int edgeWidth = static_cast<int>(d.edgeOffsetWidth);
    for (std::size_t i = 0; i < t.junctions.size(); ++i) {
        const JunctionRecord& j = t.junctions[i];
        s.put(j.fromEdge, edgeWidth);
        s.putBit(j.fromDirection);
        s.put(j.toEdge, edgeWidth);
        s.putBit(j.toDirection);
        s.put(payloadOffsets[i], static_cast<int>(d.junctionKeyExtraWidth));
    }
    // The 32 zero bits keep a 32-bit read that starts at the last field inside the table.
    s.put(0, 32);
    return s.bytes();
}

// The payloads one after another; offsets receives each one's bit offset.
std::vector<std::uint8_t> junctionPayloads(const GraphTables& t, const RoadGraphDescription& d,
                                           const WrittenRoadGraph& w, std::vector<std::uint32_t>& offsets) {
    BitSink s;
    // The same vector is passed in on every run, so old offsets have to go first.
    offsets.clear();
    const auto indexC = indexTableOf(d.maskC);
    for (const JunctionRecord& j : t.junctions) {
        offsets.push_back(static_cast<std::uint32_t>(s.bitCount()));
        s.putBit(j.values.has_value());
        if (j.values)
            for (std::uint32_t v : *j.values) w.codes.at("junction").encode(s, v);
        for (const JunctionSignpostRecord& g : j.groups) {
            // Lists have no counts: a 1 bit precedes each group, text or lane and a 0 bit ends the
            // list. An absent text in a list therefore still takes two bits, 1 for the entry and 0
            // for no id.
            s.putBit(true);
            for (const OptionalText& text : g.texts) {
                s.putBit(true);
                putText(s, text, t.textIdWidth);
            }
            s.putBit(false);
            for (const JunctionLaneRecord& lane : g.lanes) {
                s.putBit(true);
                putText(s, lane.text, t.textIdWidth);
                if (d.version < 30) {
                    // Only whole thousands survive the division below: 5000 is stored as 5, while
                    // 5500 is refused rather than rounded.
                    if (lane.distance % 1000 != 0)
                        throw std::invalid_argument("lane distances are thousands");
                    s.put(lane.kind, 3);
                    s.put(lane.value, 16);
                    s.put(lane.distance / 1000, 16);
                } else {
                    w.codes.at("lane1").encode(s, lane.kind);
                    w.codes.at("lane2").encode(s, lane.value);
                    putIndexCoded(s, indexC, lane.distance);
                }
            }
            s.putBit(false);
        }
        s.putBit(false);
    }
    s.put(0, 32);
    return s.bytes();
}

std::vector<std::uint8_t> flagMatrix(const GraphTables& t, std::uint32_t rowWidth) {
    // Rows follow each other without byte alignment, so flag c of row r is bit r * rowWidth + c.
    // Shorter rows are filled up with zeros.
    BitSink s;
    for (const std::vector<bool>& row : t.flagMatrix)
        for (std::uint32_t c = 0; c < rowWidth; ++c) s.putBit(c < row.size() && row[c]);
    s.put(0, 32);
    return s.bytes();
}

// The index (one start per edge) and, from listAt bytes on, the links.
std::vector<std::uint8_t> nodeLinkTables(const GraphTables& t, const RoadGraphDescription& d,
                                         std::uint32_t& listAt, std::uint32_t& total) {
    const auto& links = *t.nodeLinks;
    BitSink index;
    // Each edge stores the number of links before it. Lists of 2, 0 and 3 links in a graph of five
    // edges give 0, 2, 2, 5, 5: an edge without links has the same start as the next one, and
    // edges past the end of links count as empty. The last edge's end is not in the index but in
    // the total.
    total = 0;
    for (std::uint32_t e = 0; e < d.edgeCount; ++e) {
        index.put(total, t.linkIndexWidth);
        if (e < links.size()) total += static_cast<std::uint32_t>(links[e].size());
    }
    index.put(0, 32);
    // Zero bytes up to a multiple of four let the link list start on a word boundary within the
    // table.
    std::vector<std::uint8_t> bytes = index.bytes();
    while (bytes.size() % 4 != 0) bytes.push_back(0);
    listAt = static_cast<std::uint32_t>(bytes.size());
    BitSink list;
    // A link names a directed edge, so it takes one bit more than an edge id does in the adjacency
    // table.
    const int linkBits = bitWidth(d.edgeCount) + 1;
    for (const auto& edgeLinks : links)
        for (std::uint32_t link : edgeLinks) list.put(link, linkBits);
    list.put(0, 32);
    bytes.insert(bytes.end(), list.bytes().begin(), list.bytes().end());
    return bytes;
}

std::vector<std::uint8_t> conditionList(const GraphTables& t) {
    BitSink s;
    // The two widths go first because the records can't be split without them. Five bits each
    // limit them to 31.
    s.put(t.conditionWidthA, 5);
    s.put(t.conditionWidthB, 5);
    s.put(t.conditionRecords->size(), 32);
    for (const ConditionListRecord& r : *t.conditionRecords) {
        putText(s, r.text, t.textIdWidth);
        putText(s, r.value, t.textIdWidth);
        s.put(r.back, static_cast<int>(t.conditionWidthA));
        s.put(r.further, static_cast<int>(t.conditionWidthB));
    }
    s.put(0, 32);
    return s.bytes();
}

}  // namespace

std::array<std::uint8_t, 33> indexTableOf(std::uint32_t mask) {
    std::array<std::uint8_t, 33> table;
    table.fill(255);
    // Each clear bit of the mask offers its position as a width, in ascending order, and 255 marks
    // unused slots. 0xFFFFFFF0 gives widths 0, 1, 2, 3 and, in the last byte, 2 bits for the
    // index. A mask of all ones offers no width, so no value can be coded with it.
    std::uint32_t clear = 0;
    for (std::uint32_t bit = 0; bit < 32; ++bit)
        if ((mask & (1u << bit)) == 0) table[clear++] = static_cast<std::uint8_t>(bit);
    table[32] = clear == 0 ? 0 : static_cast<std::uint8_t>(bitWidth(clear - 1));
    return table;
}

void putIndexCoded(BitSink& out, const std::array<std::uint8_t, 33>& table, std::uint32_t value) {
    // Widths ascend, so the first that fits is the narrowest. With widths 0 to 3, the value 5
    // skips 0, 1 and 2 and is written as index 3 in 2 bits, then 5 in 3 bits. The test for 32
    // comes first because shifting a 32-bit value that far is undefined.
    for (std::uint32_t i = 0; i < 32 && table[i] != 255; ++i)
        if (table[i] >= 32 || (value >> table[i]) == 0) {
            out.put(i, table[32]);
            out.put(value, table[i]);
            return;
        }
    throw std::invalid_argument("the index table has no width for the value");
}

void describeGraphTables(RoadGraphDescription& d, const GraphTables& t) {
    // Without junctions or matrix rows the matching fields of d stay as the caller set them,
    // whereas conditionRecordList is overwritten either way. Values are appended, so a second call
    // on the same d lists them twice.
    if (!t.junctions.empty()) {
        d.junctions = true;
        d.junctionCount = static_cast<std::uint32_t>(t.junctions.size());
        for (const JunctionRecord& j : t.junctions) {
            if (j.values) addValues(d, "junction", {(*j.values)[0], (*j.values)[1]});
            for (const JunctionSignpostRecord& g : j.groups)
                for (const JunctionLaneRecord& lane : g.lanes) {
                    addValues(d, "lane1", {lane.kind});
                    addValues(d, "lane2", {lane.value});
                }
        }
    }
    if (!t.flagMatrix.empty()) {
        std::size_t width = 0;
        for (const auto& row : t.flagMatrix) width = std::max(width, row.size());
        d.matrixRowWidth = static_cast<std::uint32_t>(width);
        d.matrixRowCount = static_cast<std::uint32_t>(t.flagMatrix.size());
    }
    d.conditionRecordList = t.conditionRecords.has_value();
}

WrittenRoadGraph writeGraphWithTables(RoadGraphDescription d, const GraphTables& t,
                                      const RoadGraphContent& content) {
    std::vector<JunctionRecord> junctions = t.junctions;
    // False sorts before true, so a from edge's false direction comes first. Junctions with equal
    // keys are all kept, in no particular order.
    std::sort(junctions.begin(), junctions.end(), [](const JunctionRecord& a, const JunctionRecord& b) {
        return std::tie(a.fromEdge, a.fromDirection, a.toEdge, a.toDirection) <
               std::tie(b.fromEdge, b.fromDirection, b.toEdge, b.toDirection);
    });
    // Payloads and keys both walk this sorted copy, which is what makes offset i belong to key i.
    GraphTables sorted = t;
    sorted.junctions = std::move(junctions);

    describeGraphTables(d, sorted);

    // Payload offsets are known once the payloads are coded; the key width
    // follows from the largest, so the payloads are coded first.
    std::vector<std::uint32_t> offsets;
    std::uint32_t linkListAt = 0;
    std::uint32_t linkTotal = 0;
    // Captures d and the offsets by reference, so each run sees the widths and positions set since
    // the last one. A table given in t wins over content; a name that neither supplies comes out
    // empty.
    const auto tables = [&](const std::string& name, const WrittenRoadGraph& w) -> std::vector<std::uint8_t> {
        if (name == "adjacency" && !sorted.adjacency.empty()) {
            BitSink s;
            for (std::uint32_t id : sorted.adjacency) s.put(id, bitWidth(d.edgeCount));
            s.put(0, 32);
            return s.bytes();
        }
        if (name == "payloads" && !sorted.junctions.empty()) return junctionPayloads(sorted, d, w, offsets);
        if (name == "keys" && !sorted.junctions.empty()) return junctionKeys(sorted, d, offsets);
        if (name == "flagmatrix" && !sorted.flagMatrix.empty()) return flagMatrix(sorted, d.matrixRowWidth);
        if (name == "further" && sorted.nodeLinks) return nodeLinkTables(sorted, d, linkListAt, linkTotal);
        if (name == "recordlist" && sorted.conditionRecords) return conditionList(sorted);
        return content ? content(name, w) : std::vector<std::uint8_t>{};
    };

    if (!sorted.junctions.empty()) {
        // A dry run finds the payload offsets, and with them the key width.
        d.junctionKeyExtraWidth = 32;
        writeRoadGraph(d, tables);
        std::uint32_t largest = 0;
        for (std::uint32_t o : offsets) largest = std::max(largest, o);
        d.junctionKeyExtraWidth = static_cast<std::uint32_t>(std::max(1, bitWidth(largest)));
    }
    if (!sorted.nodeLinks) return writeRoadGraph(d, tables);

    // The directory gives the index and list relative to itself, and lies
    // behind the tables: the first run places everything, the second
    // writes the same file with the directory filled in.
    d.nodeLinks = NodeLinkRecord{static_cast<std::uint8_t>(sorted.linkIndexWidth), 0, 0, 0};
    const WrittenRoadGraph first = writeRoadGraph(d, tables);
    const auto directory = static_cast<std::int64_t>(first.positions.at("links"));
    const auto index = static_cast<std::int64_t>(first.positions.at("further"));
    // Signed, since the tables lie before the directory: with the index at 1000, the list 200
    // bytes into it and the directory at 5000, the two positions are -4000 and -3800.
    d.nodeLinks->indexPosition = static_cast<std::int32_t>(index - directory);
    d.nodeLinks->listPosition = static_cast<std::int32_t>(index + linkListAt - directory);
    d.nodeLinks->totalLinks = static_cast<std::int32_t>(linkTotal);
    WrittenRoadGraph second = writeRoadGraph(d, tables);
    // The relative positions were taken from the first run, so they hold only if filling in the
    // directory moved nothing.
    if (second.positions != first.positions) throw std::logic_error("node link tables moved");
    return second;
}

}  // namespace map::writer
