/*
 * Turns a road network into the tables of a routing graph. describeRoadNetwork() first measures
 * the network and completes a description: bounds, the values each code must cover, and the field
 * widths. graphRecordContent() then produces one table per name from that description and the
 * codes built from it. Tables refer to each other by position, so the record writers also report
 * where each edge's entry begins, and they are run again wherever those positions are needed. They
 * must therefore give identical output for identical input.
 */
#include "mapwriter/GraphRecordWriter.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "mapwriter/BitSink.h"
#include "mapwriter/RoadSpatialIndexWriter.h"

namespace map::writer {
namespace {

// Added to the shape point deltas so that small negative steps become non-negative code values: a
// step of 0 is coded as 0x7FFF and a step of -1 as 0x7FFE.
constexpr std::uint32_t kDeltaBias = 0x7FFF;

// The widths of the section's fields as the description gives them.
struct Widths {
    // Each record writer rebuilds these from the description, so tables agree on their widths only
    // when they are written from the same one.
    explicit Widths(const RoadGraphDescription& d) {
        version = d.version;
        nodeId = bitWidth(d.nodeCount);
        // Sized by the count, not by the last id: the running edge totals in the node table reach
        // the count itself. With 8 edges a node behind the last of them stores 8, which takes 4
        // bits, while ids up to 7 would fit in 3.
        edgeId = bitWidth(d.edgeCount);
        x = bitWidth(static_cast<std::uint32_t>(d.maximum[0] - d.minimum[0]));
        y = bitWidth(static_cast<std::uint32_t>(d.maximum[1] - d.minimum[1]));
        z = bitWidth(static_cast<std::uint32_t>(d.maximum[2] - d.minimum[2]));
        classMask = d.version >= 29 ? bitWidth(d.classMaskWidth) : bitWidth(d.classMaskCount);
        laneField = static_cast<int>(d.laneFieldCount * (d.version >= 29 ? d.matrixUnit : 4));
        matrixRow = bitWidth(d.matrixRowWidth);
        rowCount = bitWidth(d.matrixRowCount);
        laneIndex = d.laneIndex ? bitWidth(d.laneIndex->values.size()) : 0;
        const std::size_t groups = d.classEntryGroups ? d.classEntryGroups->size() : 0;
        // Sized by the last index, so a single group takes no bits and five groups take
        // bitWidth(4) = 3.
        classEntryIndex = groups == 0 ? 0 : bitWidth(groups - 1);
        via = d.version >= 26 && d.viaTables;
        locationWordBits = 0;
        if (d.version <= 28) {
            // A field count of 10 and a stored byte of 3 give words of 8 bits. From version 29 the
            // width stays 0, and putting the words then writes nothing.
            const int k = static_cast<int>(d.laneFieldCount) - static_cast<int>(d.storedBytes76[1]) + 1;
            if (k < 0 || k > 32) throw std::invalid_argument("edge index words of a negative width");
            locationWordBits = k;
        }
        locationValueBits = d.version >= 29 ? classMask : 0;
    }

    std::uint32_t version;
    int nodeId, edgeId, x, y, z, classMask, laneField, matrixRow, rowCount, laneIndex, classEntryIndex;
    bool via;
    int locationWordBits, locationValueBits;
};

// Widths of the values an index table codes: the positions of the mask's
// clear bits, ascending; the index takes bitWidth(count - 1) bits.
struct IndexCoder {
    // A mask of 0xFFFFFF0F leaves bits 4 to 7 clear, so the widths are 4, 5, 6 and 7 and an index
    // takes 2 bits. A mask of all ones leaves no widths, and then no value can be coded, not even
    // 0.
    explicit IndexCoder(std::uint32_t mask) {
        for (int bit = 0; bit < 32; ++bit)
            if ((mask & (1u << bit)) == 0) widths.push_back(bit);
        indexBits = widths.empty() ? 0 : bitWidth(widths.size() - 1);
    }
    // The widths ascend, so the last one decides whether a value fits at all.
    bool codes(std::uint32_t value) const { return !widths.empty() && bitWidth(value) <= widths.back(); }
    // Takes the first, and so the narrowest, width that holds the value. With widths 4 to 7, the
    // value 20 needs 5 bits: index 1 goes out in 2 bits, then 20 in 5.
    void put(BitSink& s, std::uint32_t value) const {
        for (std::size_t i = 0; i < widths.size(); ++i)
            if (bitWidth(value) <= widths[i]) {
                s.put(i, indexBits);
                s.put(value, widths[i]);
                return;
            }
        throw std::invalid_argument("a value the index table cannot code");
    }

    std::vector<int> widths;
    int indexBits = 0;
};

// Room behind the last record, so that a reader taking whole words stays
// inside the table.
std::vector<std::uint8_t> padded(std::vector<std::uint8_t> bytes) {
    bytes.insert(bytes.end(), 4, 0);
    return bytes;
}

// An edge with parts is composite. It has a different edge record, a part list instead of a
// details entry, and no length or shape of its own.
bool composite(const RoadNetworkEdge& e) { return !e.parts.empty(); }

std::array<std::int32_t, 2> gridOf(const RoadNetworkNode& n) { return {n.x, n.y}; }

void putClassEntry(BitSink& s, const ClassEntryRecord& e, const RoadGraphDescription& d,
                   const WrittenRoadGraph& written, bool withExtras) {
    // kind and a share one code, b and c another. describeRoadNetwork() collects the values in the
    // same grouping; a field moved to another code here has to move there too.
    written.codes.at("via1").encode(s, e.kind);
    written.codes.at("via2").encode(s, e.value);
    written.codes.at("via3").encode(s, e.b);
    if (d.newerClassEntryLayout) {
        written.codes.at("via1").encode(s, e.a);
        written.codes.at("via3").encode(s, e.c);
    }
    // The flag is written even where the extra itself is left out below.
    s.putBit(e.hasExtra);
    // The older layout reads the extra only where extras are asked for.
    if (e.hasExtra && (d.newerClassEntryLayout || (withExtras && d.conditions)))
        written.codes.at("condition").encode(s, e.extra);
}

std::vector<std::uint8_t> details(const RoadNetwork& n, const RoadGraphDescription& d,
                                  const WrittenRoadGraph& w, std::vector<std::uint32_t>& offsets) {
    // Returns the table and, as a second result, sets the byte offset of each entry in offsets,
    // which the caller must have sized to the edge count. Edges without an entry or a shared one
    // keep the value the caller put there.
    const Widths widths(d);
    BitSink s;
    // Readers take a details offset of 0 for none (no street names, no
    // rules to apply): the first entry must not start there.
    s.put(0, 8);
    for (std::uint32_t id = 0; id < n.edges.size(); ++id) {
        const RoadNetworkEdge& e = n.edges[id];
        if (composite(e) || e.sharedDetails) continue;
        // Offsets count bytes, so each entry has to begin on a byte boundary.
        s.alignToByte();
        offsets[id] = static_cast<std::uint32_t>(s.bitCount() / 8);
        w.codes.at("shapes").encode(s, static_cast<std::uint32_t>(e.shape.size()));
        // The shape is walked from the node where its points start, which is the to node for a
        // reversed edge. Each point is stored relative to the one before: from x = 100, points at
        // 103 and 101 are steps of 3 and -2, coded as 0x8002 and 0x7FFD.
        std::array<std::int32_t, 2> at = gridOf(n.nodes[e.reversed ? e.to : e.from]);
        for (const auto& p : e.shape) {
            w.codes.at("x").encode(s, static_cast<std::uint32_t>(p[0] - at[0] + kDeltaBias));
            w.codes.at("y").encode(s, static_cast<std::uint32_t>(p[1] - at[1] + kDeltaBias));
            at = p;
        }
        // A negative name means none and costs a single 0 bit.
        for (std::int32_t name : {e.nameA, e.nameB}) {
            s.putBit(name >= 0);
            if (name >= 0) s.put(static_cast<std::uint32_t>(name), static_cast<int>(n.textIdWidth));
        }
        w.codes.at("attribute").encode(s, e.attribute);
        if (d.junctions)
            for (std::uint32_t v : e.junctionValues) w.codes.at("junction").encode(s, v);
        if (d.restrictionKinds) w.codes.at("restriction").encode(s, e.restrictionKind);
        // Without an explicit list the entry names its own edge, with a count of 1.
        // describeRoadNetwork() adds that 1 to the values of the names code.
        const std::vector<std::uint32_t> own{id};
        const std::vector<std::uint32_t>& list = e.detailEdges ? *e.detailEdges : own;
        w.codes.at("names").encode(s, static_cast<std::uint32_t>(list.size()));
        for (std::uint32_t x : list) s.put(x, widths.edgeId);
        s.putBit(e.packedBit0);
        s.put(e.flagField, static_cast<int>(d.flagFieldWidth));
        // No count is stored: a 1 bit announces each id and a 0 bit ends the list. The class
        // entries below are framed in the same way.
        if (d.extraEdgeLists) {
            for (std::uint32_t x : e.extra) {
                s.putBit(true);
                s.put(x, static_cast<int>(n.textIdWidth));
            }
            s.putBit(false);
        }
        if (d.version <= 28 && widths.via) {
            for (const ClassEntryRecord& c : e.classEntries) {
                s.putBit(true);
                putClassEntry(s, c, d, w, false);
            }
            s.putBit(false);
            if (d.conditions) {
                for (const ClassEntryRecord& c : e.classEntriesWithExtras) {
                    s.putBit(true);
                    putClassEntry(s, c, d, w, true);
                }
                s.putBit(false);
            }
        }
        if (d.version >= 31) {
            const std::array<std::optional<std::uint32_t>, 2> second{e.secondAttribute, e.secondClassValue};
            // The presence bit exists only where the header's stored value is non-zero, so an
            // edge's second value is dropped if its slot is switched off there.
            for (int i = 0; i < 2; ++i)
                if (d.storedBits85[i]) {
                    s.putBit(second[i].has_value());
                    if (second[i]) w.codes.at("attribute").encode(s, *second[i]);
                }
        }
    }
    // Runs after all own entries are placed, since an edge may share the details of one with a
    // higher id. at() throws if the shared id is no edge.
    for (std::uint32_t id = 0; id < n.edges.size(); ++id)
        if (n.edges[id].sharedDetails) offsets[id] = offsets.at(*n.edges[id].sharedDetails);
    s.alignToByte();
    return s.bytes();
}

std::vector<std::uint8_t> partLists(const RoadNetwork& n, const RoadGraphDescription& d,
                                    const WrittenRoadGraph& w, std::vector<std::uint32_t>& offsets) {
    // Sets the offsets of composite edges only, so that details() and this function can fill one
    // array between them. The first list lies at offset 0, without the leading byte of the details
    // table.
    const Widths widths(d);
    BitSink s;
    for (std::uint32_t id = 0; id < n.edges.size(); ++id) {
        const RoadNetworkEdge& e = n.edges[id];
        if (!composite(e)) continue;
        s.alignToByte();
        offsets[id] = static_cast<std::uint32_t>(s.bitCount() / 8);
        w.codes.at("classmask").encode(s, static_cast<std::uint32_t>(e.parts.size()));
        // From version 29 the edge record holds the first and last part.
        const std::size_t first = d.version >= 29 ? 1 : 0;
        // Four parts leave the parts at 1 and 2 to write; one or two parts leave none. The count
        // written above is still that of the whole list.
        const std::size_t end =
            d.version >= 29 ? (e.parts.size() >= 2 ? e.parts.size() - 1 : 1) : e.parts.size();
        for (std::size_t i = first; i < end; ++i) s.put(e.parts[i], widths.edgeId);
    }
    s.alignToByte();
    return s.bytes();
}

// One position per edge, in id order. Records follow each other without alignment, so a position
// is a bit number and not a byte offset.
struct EdgeRecords {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint64_t> positions;  // bits
};

// Needs no WrittenRoadGraph: only the description, the index tables and the dictionary's slot code
// shape the records. That lets describeRoadNetwork() measure them before any code of the graph
// exists.
EdgeRecords edgeRecords(const RoadNetwork& n, const RoadGraphDescription& d) {
    const Widths widths(d);
    const WrittenAttributeDictionary dictionary = writeAttributeDictionary(d.dictionary);
    const bool slots = !d.dictionary.slotValues.empty();
    const IndexCoder lengths(d.maskA);
    const IndexCoder lanes(d.laneIndex ? d.laneIndex->mask : 0xFFFFFFFFu);
    EdgeRecords out;
    BitSink s;
    for (const RoadNetworkEdge& e : n.edges) {
        out.positions.push_back(s.bitCount());
        if (composite(e)) {
            s.put(e.from, widths.nodeId);
            s.put(e.to, widths.nodeId);
        } else {
            s.putBit(e.reversed);
            s.put(e.to, widths.nodeId);
            lengths.put(s, e.length);
            s.put(e.from, widths.nodeId);
            s.put(e.roadClass, static_cast<int>(d.classIndexWidth));
        }
        // Slots take no bits at all when the dictionary has no slot values.
        if (slots)
            for (std::uint32_t slot : e.slots) dictionary.slotCode.encode(s, slot);
        if (composite(e)) {
            const std::array<const std::vector<RoadNetworkLane>*, 2> directions{&e.forwardLanes,
                                                                                &e.backwardLanes};
            const std::array<bool, 2> passable{e.forward, e.backward};
            // A passable direction writes its lanes, each behind a 1 bit, and then a 0 bit. A
            // direction that is not passable writes nothing, not even the closing 0, so reading
            // this part depends on the forward and backward bits in the edge index.
            for (int dir = 0; dir < 2; ++dir) {
                if (!passable[dir]) continue;
                for (const RoadNetworkLane& lane : *directions[dir]) {
                    s.putBit(true);
                    s.put(lane.laneIndex, widths.laneIndex);
                    lanes.put(s, lane.value);
                }
                s.putBit(false);
            }
        } else {
            if (widths.via) s.putBit(e.conditional);
            s.put(e.matrixRow, widths.matrixRow);
        }
        s.putBit(e.rowValues.has_value());
        if (e.rowValues)
            for (std::uint32_t v : *e.rowValues) s.put(v, widths.rowCount);
        // An edge of one part stores that id twice, as first and as last.
        if (composite(e) && d.version >= 29) {
            s.put(e.classEntryGroup, widths.classEntryIndex);
            s.put(e.parts.front(), widths.edgeId);
            s.put(e.parts.back(), widths.edgeId);
        }
    }
    s.alignToByte();
    out.bytes = s.bytes();
    return out;
}

std::vector<std::uint32_t> offsetsOf(const RoadNetwork& n, const RoadGraphDescription& d,
                                     const WrittenRoadGraph& w) {
    // Runs both writers for their offsets alone and drops the bytes. Edges that neither of them
    // places keep 0.
    std::vector<std::uint32_t> offsets(n.edges.size(), 0);
    details(n, d, w, offsets);
    partLists(n, d, w, offsets);
    return offsets;
}

}  // namespace

RoadGraphDescription describeRoadNetwork(const RoadNetwork& n) {
    // Works on a copy, and the order of the steps matters: value sets first, then the code tables,
    // then the edge records for their positions, then the written codes, and last the offsets,
    // which depend on those codes.
    RoadGraphDescription d = n.graph;
    d.nodeCount = static_cast<std::uint32_t>(n.nodes.size());
    d.edgeCount = static_cast<std::uint32_t>(n.edges.size());
    d.incomingShortfall = 0;
    // A network without nodes keeps the bounds its description came with.
    if (!n.nodes.empty()) {
        d.minimum = {n.nodes[0].x, n.nodes[0].y, n.nodes[0].z};
        d.maximum = d.minimum;
        for (const RoadNetworkNode& node : n.nodes) {
            const std::array<std::int32_t, 3> p{node.x, node.y, node.z};
            for (int i = 0; i < 3; ++i) {
                d.minimum[i] = std::min(d.minimum[i], p[i]);
                d.maximum[i] = std::max(d.maximum[i], p[i]);
            }
        }
    }

    const IndexCoder lengths(d.maskA);
    const IndexCoder lanes(d.laneIndex ? d.laneIndex->mask : 0xFFFFFFFFu);
    std::set<std::uint32_t> x, y, shapes, names, attributes, junctions, parts, via1, via2, via3, conditions;
    std::set<std::uint32_t> restrictions;
    if (d.restrictionKinds) restrictions.insert(d.restrictionKinds->begin(), d.restrictionKinds->end());
    std::uint32_t previousFrom = 0;
    for (std::uint32_t id = 0; id < n.edges.size(); ++id) {
        const RoadNetworkEdge& e = n.edges[id];
        if (e.from >= d.nodeCount || e.to >= d.nodeCount) throw std::invalid_argument("an edge to no node");
        // The node table stores running totals of outgoing edges, so the edges leaving one node
        // must have consecutive ids. Start nodes 0, 0, 1 pass; 0, 1, 0 throws.
        if (e.from < previousFrom) throw std::invalid_argument("edges out of the order of their nodes");
        previousFrom = e.from;
        if (composite(e)) {
            parts.insert(static_cast<std::uint32_t>(e.parts.size()));
            for (const auto* list : {&e.forwardLanes, &e.backwardLanes})
                for (const RoadNetworkLane& lane : *list)
                    if (!lanes.codes(lane.value))
                        throw std::invalid_argument("a lane value the index cannot code");
            // The rest of the loop collects what a details entry or a simple edge record holds,
            // and a composite edge has neither.
            continue;
        }
        if (!lengths.codes(e.length)) throw std::invalid_argument("a length index table A cannot code");
        shapes.insert(static_cast<std::uint32_t>(e.shape.size()));
        // Has to follow the same walk as details(), or the steps written there would lack codes.
        std::array<std::int32_t, 2> at = gridOf(n.nodes[e.reversed ? e.to : e.from]);
        for (const auto& p : e.shape) {
            x.insert(static_cast<std::uint32_t>(p[0] - at[0] + static_cast<std::int32_t>(kDeltaBias)));
            y.insert(static_cast<std::uint32_t>(p[1] - at[1] + static_cast<std::int32_t>(kDeltaBias)));
            at = p;
        }
        attributes.insert(e.attribute);
        if (e.secondAttribute) attributes.insert(*e.secondAttribute);
        if (e.secondClassValue) attributes.insert(*e.secondClassValue);
        junctions.insert(e.junctionValues.begin(), e.junctionValues.end());
        restrictions.insert(e.restrictionKind);
        names.insert(e.detailEdges ? static_cast<std::uint32_t>(e.detailEdges->size()) : 1u);
        for (const auto* list : {&e.classEntries, &e.classEntriesWithExtras})
            for (const ClassEntryRecord& c : *list) {
                via1.insert(c.kind);
                via2.insert(c.value);
                via3.insert(c.b);
                if (d.newerClassEntryLayout) {
                    via1.insert(c.a);
                    via3.insert(c.c);
                }
                if (c.hasExtra) conditions.insert(c.extra);
            }
    }
    // Merges into the values the description already lists, sorted and without duplicates: {5, 2}
    // and {2, 9} become {2, 5, 9}. An empty set returns early, so that no empty table is created
    // under the name.
    auto add = [&d](const std::string& name, const std::set<std::uint32_t>& values) {
        if (values.empty()) return;
        std::vector<std::uint32_t>& table = d.tableValues[name];
        std::set<std::uint32_t> all(table.begin(), table.end());
        all.insert(values.begin(), values.end());
        table.assign(all.begin(), all.end());
    };
    // Slots are coded with the dictionary's slot table, which then codes
    // every slot the edges use; without slots it stays empty.
    std::set<std::uint32_t> slots(d.dictionary.slotValues.begin(), d.dictionary.slotValues.end());
    bool anySlot = !slots.empty();
    for (const RoadNetworkEdge& e : n.edges)
        for (std::uint32_t slot : e.slots) {
            slots.insert(slot);
            anySlot = anySlot || slot != 0;
        }
    // Once a slot is non-zero, the zeros need a code too, so the whole set is taken: slots 0 and 7
    // give {0, 7}. If all slots are 0 and the description lists none, the table stays empty and
    // the records omit slots.
    if (anySlot) d.dictionary.slotValues.assign(slots.begin(), slots.end());
    add("x", x);
    add("y", y);
    add("shapes", shapes);
    add("names", names);
    add("attribute", attributes);
    if (d.junctions) add("junction", junctions);
    if (d.restrictionKinds)
        d.restrictionKinds = std::vector<std::uint32_t>(restrictions.begin(), restrictions.end());
    if (d.version >= 27) add("classmask", parts);
    add("via1", via1);
    add("via2", via2);
    add("via3", via3);
    add("condition", conditions);

    // The widths of the positions the records take.
    const EdgeRecords records = edgeRecords(n, d);
    std::uint64_t lastByte = 0;
    for (std::uint64_t p : records.positions) lastByte = std::max(lastByte, p / 8);
    d.restrictionValueWidth = static_cast<std::uint32_t>(bitWidth(lastByte));
    // Written here without record content, just to obtain the codes that the offsets are measured
    // with.
    WrittenRoadGraph codes = writeRoadGraph(d);
    std::uint32_t largestOffset = 0;
    for (std::uint32_t o : offsetsOf(n, d, codes)) largestOffset = std::max(largestOffset, o);
    // At least one bit, even if every offset is 0.
    d.edgeOffsetWidth = static_cast<std::uint32_t>(std::max(1, bitWidth(largestOffset)));
    return d;
}

namespace {

// The road spatial index: one item per details entry, its box the bounds of
// the polylines of the edges it lists (grid units), its id the entry's
// offset in the details table.
std::vector<std::uint8_t> roadIndex(const RoadNetwork& n, const RoadGraphDescription& d,
                                    const WrittenRoadGraph& w) {
    // The items carry details offsets as ids, so the entries are laid out again with the same
    // description and codes as the details table.
    std::vector<std::uint32_t> offsets(n.edges.size(), 0);
    details(n, d, w, offsets);
    std::vector<RoadIndexItem> items;
    for (std::uint32_t id = 0; id < n.edges.size(); ++id) {
        const RoadNetworkEdge& e = n.edges[id];
        if (composite(e) || e.sharedDetails) continue;
        const std::vector<std::uint32_t> own{id};
        // Starts inverted, so that the first point added sets all four sides.
        IndexBox box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        auto add = [&box](const std::array<std::int32_t, 2>& p) {
            box = {std::min(box[0], p[0]), std::min(box[1], p[1]), std::max(box[2], p[0]),
                   std::max(box[3], p[1])};
        };
        for (std::uint32_t listed : e.detailEdges ? *e.detailEdges : own) {
            // A listed id that is no edge adds nothing to the box.
            if (listed >= n.edges.size()) continue;
            const RoadNetworkEdge& l = n.edges[listed];
            add(gridOf(n.nodes.at(l.from)));
            add(gridOf(n.nodes.at(l.to)));
            for (const auto& p : l.shape) add(p);
        }
        items.push_back({offsets[id], box});
    }
    return writeRoadSpatialIndex(layoutRoadIndex(items, n.spatialIndexLeafItems, true)).bytes;
}

}  // namespace

std::vector<std::uint8_t> graphRecordContent(const RoadNetwork& n, const RoadGraphDescription& d,
                                             const std::string& name, const WrittenRoadGraph& written) {
    // The description should come from describeRoadNetwork() for the same network, as the widths
    // used here are not checked again against the values. Unknown names yield an empty table.
    const Widths widths(d);
    BitSink s;
    if (name == "nodes") {
        const WrittenAttributeDictionary dictionary = writeAttributeDictionary(d.dictionary);
        // Counts go in one place behind their node, so that summing turns them into starts: 2, 0
        // and 1 outgoing edges become 0, 2, 2, 3. The edges of node i are then those from
        // outgoing[i] up to, but not including, outgoing[i + 1]. The incoming starts index the
        // adjacency table in the same way.
        std::vector<std::uint32_t> outgoing(n.nodes.size() + 1, 0), incoming(n.nodes.size() + 1, 0);
        for (const RoadNetworkEdge& e : n.edges) {
            ++outgoing[e.from + 1];
            ++incoming[e.to + 1];
        }
        for (std::size_t i = 1; i < outgoing.size(); ++i) {
            outgoing[i] += outgoing[i - 1];
            incoming[i] += incoming[i - 1];
        }
        for (std::size_t i = 0; i < n.nodes.size(); ++i) {
            const RoadNetworkNode& node = n.nodes[i];
            s.put(outgoing[i], widths.edgeId);
            s.put(incoming[i], widths.edgeId);
            s.put(node.turnTable, dictionary.codeWidth);
            s.put(node.classMaskA, widths.classMask);
            s.put(node.classMaskB, widths.classMask);
            s.put(node.laneField, widths.laneField);
        }
    } else if (name == "adjacency") {
        // Node by node, the edges that end there in id order: a counting
        // sort, so that graphs of a million edges are written in time.
        std::vector<std::uint32_t> start(n.nodes.size() + 1, 0);
        for (const RoadNetworkEdge& e : n.edges)
            if (e.to < n.nodes.size()) ++start[e.to + 1];
        for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
        std::vector<std::uint32_t> ending(start.back());
        // start[] now serves as a write cursor per node, and ascending ids keep each node's edges
        // in id order. Edges ending at nodes 1, 0, 1 give starts 0, 1, 3 and the table 1, 0, 2.
        for (std::uint32_t id = 0; id < n.edges.size(); ++id)
            if (n.edges[id].to < n.nodes.size()) ending[start[n.edges[id].to]++] = id;
        for (std::uint32_t id : ending) s.put(id, widths.edgeId);
    } else if (name == "coordinates") {
        for (const RoadNetworkNode& node : n.nodes) {
            // Stored relative to the minimum, which keeps the differences non-negative and within
            // widths taken from the bounds.
            s.put(static_cast<std::uint32_t>(node.x - d.minimum[0]), widths.x);
            s.put(static_cast<std::uint32_t>(node.y - d.minimum[1]), widths.y);
            s.put(static_cast<std::uint32_t>(node.z - d.minimum[2]), widths.z);
        }
    } else if (name == "edges") {
        return padded(edgeRecords(n, d).bytes);
    } else if (name == "edgeindex") {
        // The records are written again for their positions alone. A position is split into its
        // byte and a 3-bit remainder, so bit 1003 is stored as 125 and 3.
        const EdgeRecords records = edgeRecords(n, d);
        for (std::size_t id = 0; id < n.edges.size(); ++id) {
            const RoadNetworkEdge& e = n.edges[id];
            s.putBit(composite(e));
            s.putBit(e.forward);
            s.putBit(e.backward);
            s.put(records.positions[id] / 8, static_cast<int>(d.restrictionValueWidth));
            s.put(records.positions[id] % 8, 3);
            // The words and the value exclude each other by version: whichever does not belong has
            // width 0 and writes nothing.
            for (std::uint32_t word : e.locationWords) s.put(word, widths.locationWordBits);
            s.put(e.locationValue, widths.locationValueBits);
        }
    } else if (name == "details") {
        std::vector<std::uint32_t> offsets(n.edges.size(), 0);
        // The offsets are dropped here; the edgeoffsets table obtains the same ones by laying out
        // the entries again.
        return padded(details(n, d, written, offsets));
    } else if (name == "spatial") {
        if (!n.spatialIndex) return {};
        return roadIndex(n, d, written);
    } else if (name == "vianodes") {
        std::vector<std::uint32_t> offsets(n.edges.size(), 0);
        return padded(partLists(n, d, written, offsets));
    } else if (name == "edgeoffsets") {
        for (std::uint32_t o : offsetsOf(n, d, written)) s.put(o, static_cast<int>(d.edgeOffsetWidth));
    } else {
        return {};
    }
    return padded(s.bytes());
}

WrittenRoadGraph writeRoutingGraph(const RoadNetwork& network) {
    // The description has to be complete before writing starts, because the callback uses it for
    // every table. The callback holds the network and the description by reference, so it must not
    // outlive this call.
    const RoadGraphDescription d = describeRoadNetwork(network);
    return writeRoadGraph(d, [&](const std::string& name, const WrittenRoadGraph& written) {
        return graphRecordContent(network, d, name, written);
    });
}

}  // namespace map::writer
