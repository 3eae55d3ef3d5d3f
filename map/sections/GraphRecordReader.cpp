/*
 * Decodes the bit-packed road graph tables of versions 27 and later into node, edge and detail
 * records, and picks the reader that fits a graph's version. An edge id leads to an edge index
 * entry, whose byte and bit offsets lead to the edge record; a separate offset table leads to the
 * variable-length details or, for a composite edge, to its list of parts. Fields must be taken in
 * stored order, even unwanted ones, because each starts where the last ended. edgeSummaries leaves
 * short ranges behind for readEdge, so calls on one reader share state.
 */
#include "map/sections/GraphRecordReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/streams/BitReader.h"
#include "base/system/Exception.h"
#include "map/sections/GraphRecordBits.h"
#include "map/sections/MapGraphSection.h"

namespace map {
namespace {

namespace gb = graphbits;

// Node ids and the index entry's value share their words with other fields and own the low 26
// bits.
constexpr std::uint32_t kNodeIdMask = 0x3FFFFFFu;
// A bit of EdgeLocation::w5; bits 30 and 31 above it tell which directions are passable.
constexpr std::uint32_t kComposite = 1u << 29;
// Three-word edge locations: 24 bytes each.
constexpr std::uint32_t kEdgeIndexCacheBytes = 65536;
// At 24 bytes a location this comes to 2730 entries.
constexpr std::uint32_t kEdgeIndexCacheEntries = kEdgeIndexCacheBytes / sizeof(EdgeLocation);
// The longest outgoing range whose records edgeSummaries keeps for readEdge.
constexpr std::uint32_t kKeptEdges = 64;

// Shifting a 32-bit value by 32 or more is undefined in C++, and the shifts here derive from
// header fields, so such a shift gives 0.
std::uint32_t shiftedLeft(std::uint32_t value, std::uint32_t shift) {
    return shift >= 32 ? 0 : value << shift;
}

// The absolute bit a reader stands at.
std::uint64_t bitPositionOf(const os::BitReader& bits) {
    // The base position and word offset count bytes, the last term the bits within them.
    return static_cast<std::uint64_t>((bits.basePosition + bits.wordOffset) * 8 + bits.bitPosition);
}

// A count of entries that each take at least one bit cannot exceed the bits
// left; a larger one is damage, and would otherwise size a huge vector.
void checkCount(const os::BitReader& bits, std::uint64_t count) {
    if (count > bitsLeft(bits)) throwMapFormat();
}

std::uint32_t nodeIdOf(const RoadGraphHeader& h, os::BitReader& bits) { return gb::take(bits, h.nodeIdBits); }

// A turn table slot of an edge record; a code the slot table does not
// cover is damage of the map.
std::uint8_t slotOf(const AttributeDictionary& dictionary, os::BitReader& bits) {
    try {
        return static_cast<std::uint8_t>(dictionary.readSlot(bits));
    } catch (const os::IOException&) {
        throwMapFormat();
    }
}

// A class entry record; codes no table covers are damage of the map.
ClassEntry readClassEntry(const RoadGraphData& data, os::BitReader& bits, bool withExtras) {
    try {
        return data.readClassEntry(bits, withExtras);
    } catch (const os::IOException&) {
        throwMapFormat();
    }
}

// The class value of an edge: the speed of profile 0 that the class value
// D and A fields of its first class word pick.
std::uint8_t classValueOf(const RoadGraphData& data, std::uint32_t firstClassWord) {
    const RoutingProfiles* profiles = data.profiles();
    if (profiles == nullptr) throwMapFormat();
    // Bits 28-29 choose a row of eight and bits 0-2 the column, so the index stays within 0-31. A
    // class word of 0x20000005 gives 2 * 8 + 5 = 21.
    const std::uint32_t index = ((firstClassWord >> 28) & 3u) * 8 + (firstClassWord & 7u);
    return static_cast<std::uint8_t>((*profiles)[0].speeds[index]);
}

// position is a byte offset from the start of the details area, where an edge's shape comes first;
// the points are appended to out.
template <class Point>
std::uint32_t readShape(const RoadGraphData& data, os::InputStream& stream, std::uint64_t position,
                        const EdgeRecord& edge, std::vector<Point>& out, const os::Point& reference) {
    os::BitReader bits = gb::readerAt(stream, data.header().edgeDetails, position * 8);
    return gb::readShape(data, bits, edge.coordinateBits(), reference, out);
}

}  // namespace

// ---- GraphRecordReaderBase ----

std::unique_ptr<GraphRecordReaderBase> GraphRecordReaderBase::create(MapGraphSection& section) {
    // Version 27 is the first with the layout read here; older graphs go to the legacy reader.
    if (section.data().header().version >= 27) return std::make_unique<GraphRecordReader>(section);
    return std::make_unique<LegacyGraphRecordReader>(section);
}

GraphRecordReaderBase::GraphRecordReaderBase(MapGraphSection& section)
    : section_(section), data_(section.data()), context_(section.context()), streams_(section.streams()) {}

GraphRecordReaderBase::~GraphRecordReaderBase() = default;

// Uses only the id of the edge passed in and reads the record afresh. GraphRecordReader overrides
// it, since its readEdge leaves detailPosition 0 and the position comes from the offset table.
std::uint64_t GraphRecordReaderBase::edgeDetailPosition(const EdgeRecord& edge) {
    EdgeRecord record;
    return section_.readEdge(edge.edgeId, record).detailPosition;
}

std::uint64_t GraphRecordReaderBase::edgeDetailPositionAndDirection(std::uint32_t edge, bool& reversed) {
    EdgeRecord record;
    section_.readEdge(edge, record);
    reversed = record.isReversed();
    return record.detailPosition;
}

// ---- GraphRecordReader ----

GraphRecordReader::GraphRecordReader(MapGraphSection& section) : GraphRecordReaderBase(section) {}

GraphRecordReader::~GraphRecordReader() = default;

// A node record stores only where its edge ranges start; they end where the next node's start. If
// node 4 starts at edge 10 and node 5 at 13, node 4 has edges 10, 11 and 12. The range checks come
// last, so out may already be partly written when this throws.
NodeRecord& GraphRecordReader::readNode(std::uint32_t node, NodeRecord& out) {
    const RoadGraphHeader& h = data_.header();
    if (node >= h.nodeCount) throwMapFormat();
    const AttributeDictionary* dictionary = data_.attributeDictionary();
    if (dictionary == nullptr) throwMapFormat();
    // From version 29 the class mask width is known only once the tables
    // are loaded, so the stride is what a record holds now.
    const std::uint64_t codeWidth = dictionary->codeWidth();
    // With a code of 6 bits, masks of 4, edge ids of 10 and a lane field of 5, a record takes 6 +
    // 2 * 14 + 5 = 39 bits, and node 3 starts at bit 117 of the table.
    const std::uint64_t stride =
        codeWidth + 2 * (std::uint64_t{h.classMaskBits} + h.edgeIdBits) + h.laneFieldBits;
    os::InputStream& stream = streams_.stream(GraphStreamSet::Nodes);

    os::BitReader bits = gb::readerAt(stream, h.nodeRecords, node * stride);
    // readCode does not go through gb::take, so the room for the whole record is checked up front.
    if (bitsLeft(bits) < stride) throwMapFormat();
    out.firstOutgoing = gb::take(bits, h.edgeIdBits);
    out.firstIncoming = gb::take(bits, h.edgeIdBits);
    out.dictionaryValue = dictionary->readCode(bits);
    out.classMaskA = gb::take(bits, h.classMaskBits);
    out.classMaskB = gb::take(bits, h.classMaskBits);
    out.laneField = gb::take(bits, h.laneFieldBits);
    out.id = node;

    // The following record begins with the same two start fields, so reading those is enough.
    if (node + 1 < h.nodeCount) {
        os::BitReader next = gb::readerAt(stream, h.nodeRecords, (node + 1) * stride);
        out.outgoingEnd = gb::take(next, h.edgeIdBits);
        out.incomingEnd = gb::take(next, h.edgeIdBits);
    } else {
        // The last node has no successor, so the header's totals close its ranges. Without this
        // check the unsigned subtraction below could wrap.
        if (h.incomingShortfall > h.edgeCount) throwMapFormat();
        out.outgoingEnd = h.edgeCount;
        out.incomingEnd = h.edgeCount - h.incomingShortfall;
    }
    // Ranges that run backwards or past the edges would send the callers'
    // loops through ids that do not exist.
    if (out.firstOutgoing > out.outgoingEnd || out.outgoingEnd > h.edgeCount) throwMapFormat();
    if (out.firstIncoming > out.incomingEnd || out.incomingEnd > h.edgeCount) throwMapFormat();
    // The low 16 bits hold the outgoing count modulo 65536, so 70000 edges would show as 4464;
    // outgoingEnd has the exact end. Bit 16 marks border nodes, which have the lowest ids.
    out.countWord =
        ((out.outgoingEnd - out.firstOutgoing) & 0xFFFFu) | (node < h.borderNodeCount ? 0x10000u : 0);
    return out;
}

// Finds where an edge's record starts, from the cache if enabled, otherwise from the fixed-stride
// edge index. The id is checked before the cache is asked, so an id past the edge count throws
// either way.
void GraphRecordReader::edgeLocation(std::uint32_t edge, EdgeLocation& out) {
    const RoadGraphHeader& h = data_.header();
    if (edge >= h.edgeCount) throwMapFormat();
    if (edgeIndexCache_) {
        // The length must match before the copy, since the memcpy takes a whole EdgeLocation from
        // the block.
        if (const SectionBlockCache::Block* hit = edgeIndexCache_->lookup(edge);
            hit && hit->count == sizeof out) {
            std::memcpy(&out, hit->block, sizeof out);
            return;
        }
    }

    std::uint32_t wordBits = 0;
    const std::uint32_t wordShift = h.storedBytes76[1];
    if (h.version <= 28) {
        // Up to version 28 four words are stored without their low wordShift bits. With a
        // laneFieldCount of 9 and a shift of 2 they take 8 bits each, and a stored 5 becomes 20.
        // The check keeps the unsigned width from wrapping.
        if (wordShift > h.laneFieldCount + 1) throwMapFormat();
        wordBits = h.laneFieldCount + 1 - wordShift;
    }
    const std::uint32_t valueBits = h.version >= 29 ? h.classMaskBits : 0;
    // The fixed 6 bits are the three flags and the three-bit offset. From version 29 the value
    // field takes the place of the four words.
    const std::uint64_t stride =
        6 + std::uint64_t{h.restrictionValueWidth} + valueBits + 4 * std::uint64_t{wordBits};

    os::BitReader bits =
        gb::readerAt(streams_.stream(GraphStreamSet::EdgeIndex), h.edgeIndexTable, edge * stride);
    // Bits 29, 30 and 31 in the order they are stored.
    const std::uint32_t flags = gb::take(bits, 3) << 29;
    // Decoded aside, so a throw midway leaves the caller's location as it was and nothing half
    // read enters the cache.
    EdgeLocation location;
    location.byteOffset = gb::take(bits, h.restrictionValueWidth);
    const std::uint32_t bitOffset = gb::take(bits, 3);
    for (std::uint32_t& w : location.w) w = shiftedLeft(gb::take(bits, wordBits), wordShift);
    const std::uint32_t value = gb::take(bits, valueBits);
    // The value fills bits 0-25, the bit offset 26-28 and the flags 29-31. Value 5 at bit offset 3
    // of a composite edge gives 0x2C000005.
    location.w5 = (value & kNodeIdMask) | (bitOffset << 26) | flags;
    out = location;

    if (edgeIndexCache_)
        edgeIndexCache_->insertCopy(edge, reinterpret_cast<const std::uint8_t*>(&location), sizeof location);
}

// Serves readEdge from the range edgeSummaries kept last, and must have the same effect on out as
// a real decoding. Composite edges are refused: their costs depend on the section flags at the
// time of reading, and part of their record is the caller's.
bool GraphRecordReader::readKeptEdge(std::uint32_t edge, EdgeRecord& out) {
    // The first comparison keeps the subtraction in the second from wrapping.
    if (edge < keptFirst_ || edge - keptFirst_ >= kept_.size()) return false;
    const KeptEdge& kept = kept_[edge - keptFirst_];
    if (!kept.simple) return false;
    // edgeSummaries looks at this after each simple edge, so a kept answer has to set it as
    // decoding would.
    lastRowValues_ = kept.rowValues;
    // What a decoding leaves of the caller's record stays as it was.
    const std::uint32_t partOffsets = out.partOffsets;
    const std::uint16_t unused = out.unused;
    const std::int32_t reverseCost = out.reverseCost;
    const std::array<std::uint32_t, 4> rowValues = out.rowValues;
    out = kept.record;
    out.partOffsets = partOffsets;
    out.unused = unused;
    out.reverseCost = reverseCost;
    if (!kept.rowValues) out.rowValues = rowValues;
    return true;
}

// Decodes one of two layouts, told apart by the composite flag in the location. Passing a location
// skips both the kept edges and the index lookup. Fields that a layout does not store keep the
// caller's values: the access mask of a composite edge, or reverseCost and absent row values of a
// simple one. out is filled step by step, so it is not usable after a throw.
EdgeRecord& GraphRecordReader::readEdge(std::uint32_t edge, EdgeRecord& out, const EdgeLocation* location) {
    const RoadGraphHeader& h = data_.header();
    if (location == nullptr && readKeptEdge(edge, out)) return out;
    EdgeLocation own;
    if (location == nullptr) {
        edgeLocation(edge, own);
        location = &own;
    }
    const AttributeDictionary* dictionary = data_.attributeDictionary();
    if (dictionary == nullptr) throwMapFormat();
    // The record need not start on a byte: byte offset 100 with bit offset 3 means bit 803 of the
    // table.
    os::BitReader bits = gb::readerAt(streams_.stream(GraphStreamSet::Edges), h.edgeRecords,
                                      std::uint64_t{location->byteOffset} * 8 + location->bitOffset());
    out.edgeId = edge;
    // Moves the two direction bits from 30 and 31 down to 26 and 27, their place in
    // EdgeRecord::flags.
    const std::uint32_t passable = ((location->w5 >> 30) & 3u) << 26;
    const std::uint32_t coordinateBits = (h.coordinateBits & 31u) << 26;

    if ((location->w5 & kComposite) != 0) {
        out.nodeWord = (out.nodeWord & kNodeIdMask) | coordinateBits | EdgeRecord::kNewerComposite;
        // Composite records store node A before node B; simple records have B first, with the
        // length between them.
        out.nodeA = nodeIdOf(h, bits);
        out.nodeB = nodeIdOf(h, bits);
        out.slots[0] = slotOf(*dictionary, bits);
        out.slots[1] = slotOf(*dictionary, bits);
        // A cost per direction: the last lane whose mask holds every flag
        // of the section's requests.
        const std::uint32_t wanted = section_.sectionFlags();
        const std::vector<std::uint32_t>& masks = data_.laneIndex();
        for (std::uint32_t direction = 0; direction < 2; ++direction) {
            std::int32_t& cost = direction == 0 ? out.cost : out.reverseCost;
            cost = -1;
            // A closed direction has no lane list in the record, so it must be skipped before a
            // bit is taken, or the fields after it would be misread.
            if ((passable & (EdgeRecord::kForward << direction)) == 0) continue;
            while (gb::takeBit(bits)) {
                const std::uint32_t lane = gb::take(bits, data_.laneIndexBits());
                if (lane >= masks.size()) throwMapFormat();
                const std::uint32_t value = gb::takeIndexCoded(bits, data_.laneIndexTable());
                // The value is read even for a lane that does not fit, to reach the next one. With
                // masks 0x1 and 0x6, wanted 0x4 and values 12 and 200, the cost becomes 200. With
                // no fitting lane it stays -1, which searches take as closed.
                if ((masks[lane] & wanted) == wanted) cost = static_cast<std::int32_t>(value);
            }
        }
        if (gb::takeBit(bits)) {
            for (std::uint32_t& v : out.rowValues) v = gb::take(bits, h.rowCountBits);
        } else {
            out.rowValues = {};
        }
        out.classWords = {};
        out.firstPart = 0;
        out.lastPart = 0;
        if (h.version >= 29) {
            // The class entry index goes to bits 8-23, where readEdgeDetails looks for the group
            // in a simple edge's class words. Before version 29 the word stays 0 and the edge is
            // not marked conditional.
            out.classWords[2] = (gb::take(bits, data_.classEntryIndexBits()) & 0xFFFFu) << 8;
            out.firstPart = gb::take(bits, h.edgeIdBits);
            out.lastPart = gb::take(bits, h.edgeIdBits);
        }
        out.flags = passable | 1u | (out.classWords[2] != 0 ? EdgeRecord::kConditional : 0);
        out.matrixRow = 0;
        out.detailPosition = 0;
        return out;
    }

    std::uint32_t flags = passable;
    out.firstPart = 0;
    out.lastPart = 0;
    out.detailPosition = 0;
    if (gb::takeBit(bits)) flags |= EdgeRecord::kReversed;
    out.nodeB = nodeIdOf(h, bits);
    const std::uint32_t length = gb::takeIndexCoded(bits, data_.indexTableA());
    // The cost holds the whole length; the flags keep only the bits that fit kLengthMask.
    out.cost = static_cast<std::int32_t>(length);
    flags |= length & EdgeRecord::kLengthMask;
    out.nodeA = nodeIdOf(h, bits);
    const std::uint32_t classIndex = gb::take(bits, h.classIndexWidth);
    // One index addresses both tables, so it must lie within the shorter of them.
    if (classIndex >= data_.classDescriptors().size() || classIndex >= data_.accessMasks().size())
        throwMapFormat();
    out.classWords = data_.classDescriptors()[classIndex].words;
    out.accessMask = data_.accessMasks()[classIndex];
    out.nodeWord = (h.nodeCount & kNodeIdMask) | coordinateBits;
    out.slots[0] = slotOf(*dictionary, bits);
    out.slots[1] = slotOf(*dictionary, bits);
    // The bit exists only in graphs with via tables. The order of the condition matters, because
    // taking it in other graphs would shift the fields that follow.
    if (h.hasViaTables && gb::takeBit(bits)) flags |= EdgeRecord::kConditional;
    out.flags = flags;
    out.matrixRow = gb::take(bits, h.matrixRowWidthBits);
    // Absent row values leave out.rowValues alone, and lastRowValues_ remembers this so that a
    // kept edge can do the same.
    lastRowValues_ = gb::takeBit(bits);
    if (lastRowValues_)
        for (std::uint32_t& v : out.rowValues) v = gb::take(bits, h.rowCountBits);
    return out;
}

// Reads the details at a byte offset from the details area and returns the offset just past what
// was read. In partMask, 1 asks for the class words and value of the first listed edge, 2 for name
// texts, 4 for class entries, and 16 ends the reading early where name B is absent. Unwanted parts
// are still decoded, as their lengths are only known by reading them.
std::uint64_t GraphRecordReader::readEdgeDetails(std::uint64_t position, EdgeDetails& out,
                                                 std::uint32_t partMask) {
    const RoadGraphHeader& h = data_.header();
    const std::uint64_t area = h.edgeDetails;
    if (position > 0xFFFFFFFFu) throwMapFormat();
    os::BitReader bits = gb::readerAt(streams_.stream(GraphStreamSet::Details), area, position * 8);
    // Rounds up to whole bytes: 21 bits past the area's start give (21 + 7) / 8 = 3.
    auto endPosition = [&bits, area] { return (bitPositionOf(bits) - area * 8 + 7) / 8; };

    out.clear();

    gb::skipShape(data_, bits);

    const std::uint32_t textIdWidth = context_.textIdWidth();
    out.nameA = gb::takeBit(bits) ? static_cast<std::int32_t>(gb::take(bits, textIdWidth)) : -1;
    out.nameB = gb::takeBit(bits) ? static_cast<std::int32_t>(gb::take(bits, textIdWidth)) : -1;
    // The returned offset is then the end of the names, not of the whole record, and the later
    // fields stay as cleared.
    if (out.nameB == -1 && (partMask & 16u) != 0) return endPosition();

    out.attribute = static_cast<std::uint8_t>(gb::decode(data_, RoadGraphData::Attribute, bits));
    std::uint32_t packed = 0;
    // Packs the junction values into bits 5-9 and 10-14, the kind into 1-4 and a single flag into
    // bit 0, as edgeInfoOfDetails unpacks them. Junctions 3 and 7, kind 2 and a set flag give
    // 0x1C65.
    if (data_.table(RoadGraphData::Junction) != nullptr) {
        packed |= (gb::decode(data_, RoadGraphData::Junction, bits) & 31u) << 5;
        packed |= (gb::decode(data_, RoadGraphData::Junction, bits) & 31u) << 10;
    }
    if (data_.table(RoadGraphData::RestrictionKind) != nullptr)
        packed |= (gb::decode(data_, RoadGraphData::RestrictionKind, bits) & 15u) << 1;

    const std::uint32_t listed = gb::decode(data_, RoadGraphData::NameCount, bits);
    // Checked before the resize. Ids of zero bits are counted as one bit each, so that the count
    // stays bounded by the file even then.
    checkCount(bits, std::uint64_t{listed} * (h.edgeIdBits == 0 ? 1 : h.edgeIdBits));
    out.edges.resize(listed);
    for (std::uint32_t& id : out.edges) id = gb::take(bits, h.edgeIdBits);

    if (gb::takeBit(bits)) packed |= 1u;
    out.packed = static_cast<std::uint16_t>(packed);
    // The stored field keeps to the low 30 bits; bits 30 and 31 report below whether extra values
    // and class entries exist.
    out.flags = gb::take(bits, h.flagFieldWidth) & 0x3FFFFFFFu;

    if ((partMask & 2u) != 0) {
        out.nameAText = section_.localText(out.nameA);
        out.nameBText = section_.localText(out.nameB);
    }

    if (h.extraEdgeLists) {
        const bool keep = (partMask & 3u) != 0;
        // The list is walked and bit 30 set even when no values are kept, because the fields after
        // it start where it ends.
        if (gb::readExtraEdgeList(bits, textIdWidth, keep ? &out.extra : nullptr)) out.flags |= 1u << 30;
    }

    if (h.version >= 29) {
        // From version 29 the class entries are found through the class words of the first listed
        // edge, so these are needed in any case. Setting the bit only here leaves the choice to
        // keep extra values with the caller.
        partMask |= 1u;
    } else if (h.hasViaTables) {
        const bool keep = (partMask & 4u) != 0;
        bool any = false;
        // Two lists follow each other, each closed by a zero bit; the second, with extras, exists
        // only in graphs with conditions.
        for (const bool withExtras : {false, true}) {
            if (withExtras && !h.hasConditions) break;
            while (gb::takeBit(bits)) {
                const ClassEntry entry = readClassEntry(data_, bits, withExtras);
                any = true;
                if (keep) out.classEntries.push_back(entry);
            }
        }
        if (any) out.flags |= 1u << 31;
    }

    if ((partMask & 1u) != 0 && !out.edges.empty()) {
        EdgeRecord first;
        // Listed ids come straight from the file; GraphRecordReader's readEdge rejects one past
        // the edge count.
        section_.readEdge(out.edges.front(), first);
        out.classWords = first.classWords;
        out.classValue = classValueOf(data_, first.classWords[0]);
    }

    if (h.version >= 29 && (partMask & 4u) != 0) {
        // Class words can name a group in graphs without class entries;
        // there is nothing to append then.
        const std::uint32_t group = (out.classWords[2] >> 8) & 0xFFFFu;
        if (group != 0 && h.hasClassEntries) {
            const std::vector<std::uint32_t>& groups = data_.classEntryGroups();
            const std::vector<ClassEntry>& entries = data_.classEntries();
            if (group >= groups.size()) throwMapFormat();
            // Bits 8-23 hold the first entry and bits 24-31 the count: 0x02000500 means entries 5
            // and 6. Their sum is checked in 64 bits before the iterators are formed.
            const std::uint32_t first = (groups[group] >> 8) & 0xFFFFu;
            const std::uint32_t count = groups[group] >> 24;
            if (std::uint64_t{first} + count > entries.size()) throwMapFormat();
            out.classEntries.insert(out.classEntries.end(), entries.begin() + first,
                                    entries.begin() + first + count);
            if (count != 0) out.flags |= 1u << 31;
        }
    }

    // The second values repeat the first unless the record stores its own. The copy has to wait
    // until the class value is settled above. Both are decoded with the attribute table.
    out.secondAttribute = out.attribute;
    out.secondClassValue = out.classValue;
    if (h.storedBits85[0] && gb::takeBit(bits))
        out.secondAttribute = static_cast<std::uint8_t>(gb::decode(data_, RoadGraphData::Attribute, bits));
    if (h.storedBits85[1] && gb::takeBit(bits))
        out.secondClassValue = static_cast<std::uint8_t>(gb::decode(data_, RoadGraphData::Attribute, bits));
    return endPosition();
}

// Appends the access mask and class words of edges first to end - 1 and returns the size of out,
// which includes what the caller already had there. A range of at most 64 edges is also kept, so
// that readEdge can answer for it without decoding again.
std::uint32_t GraphRecordReader::edgeSummaries(std::uint32_t first, std::uint32_t end,
                                               std::vector<EdgeSummary>& out) {
    if (first > end || end > data_.header().edgeCount) throwMapFormat();
    // The range comes from the file: the records themselves, which end with
    // the file, say how many there are.
    out.reserve(out.size() + std::min<std::uint32_t>(end - first, 1024));
    const bool keep = end - first <= kKeptEdges;
    // Filled beside kept_, whose records serve the reads below until the
    // range is done.
    std::vector<KeptEdge>& kept = spareKept_;
    kept.clear();
    for (std::uint32_t id = first; id < end; ++id) {
        // A fresh record each time: a composite edge leaves its access mask
        // alone, and must not show the previous edge's.
        EdgeRecord record;
        readEdge(id, record, nullptr);
        out.push_back(EdgeSummary{record.accessMask, record.classWords});
        if (!keep) continue;
        const bool simple = !record.isNewerComposite();
        // A composite read does not touch lastRowValues_, so its value counts only after a simple
        // edge.
        kept.push_back(KeptEdge{record, simple, simple && lastRowValues_});
    }
    // Reached only when the whole range was read, so a throw leaves the earlier range valid. The
    // swap lets both vectors reuse their storage. A longer range leaves the kept one in place.
    if (keep) {
        keptFirst_ = first;
        kept_.swap(kept);
    }
    return static_cast<std::uint32_t>(out.size());
}

// Shapes are stored in two dimensions, so only x and y of each point are set from the file.
std::uint32_t GraphRecordReader::edgeShape3D(const EdgeRecord& edge, std::vector<os::Point3>& out,
                                             const os::Point& reference) {
    return readShape(data_, streams_.stream(GraphStreamSet::Details), edgeDetailPosition(edge), edge, out,
                     reference);
}

std::uint32_t GraphRecordReader::edgeShape(const EdgeRecord& edge, std::vector<os::Point>& out,
                                           const os::Point& reference) {
    return readShape(data_, streams_.stream(GraphStreamSet::Details), edgeDetailPosition(edge), edge, out,
                     reference);
}

// Mask 3 asks for the name texts and the first listed edge's class. The class value given out
// comes from the edge's own class words, which may differ from those of the first listed edge.
void GraphRecordReader::edgeInfo(const EdgeRecord& edge, EdgeInfo& out) {
    EdgeDetails details;
    readEdgeDetails(edgeDetailPosition(edge), details, 3);
    out.classValue = classValueOf(data_, edge.classWords[0]);
    gb::edgeInfoOfDetails(edge, details, out);
}

std::int32_t GraphRecordReader::edgeCost(std::uint32_t, std::uint32_t, std::uint32_t) { return -1; }

// The start node is part of the record here, so nothing has to be read.
std::uint32_t GraphRecordReader::edgeStartNode(const EdgeRecord& edge) { return edge.nodeA; }

// Composite edges of this layout list their parts (compositeParts).
bool GraphRecordReader::splitCompositeEdge(const EdgeReference&, EdgeReference&, EdgeReference&) {
    return false;
}

void GraphRecordReader::enableEdgeIndexCache() {
    // A second call keeps the cache that is already filled.
    if (!edgeIndexCache_)
        edgeIndexCache_ = std::make_unique<SectionBlockCache>(kEdgeIndexCacheEntries, kEdgeIndexCacheBytes);
}

// Coordinates are stored as offsets from the graph's minimum in grid units. With 28 coordinate
// bits the shift is 3, so a minimum x of -10 and a stored 4 give -6 and then -48. Unsigned sums
// let negative values wrap correctly; z is not scaled.
os::Point3& GraphRecordReader::nodePoint(std::uint32_t node, os::Point3& out) {
    const RoadGraphHeader& h = data_.header();
    if (node >= h.nodeCount) throwMapFormat();
    const std::uint64_t stride = std::uint64_t{h.xBits} + h.yBits + h.zBits;
    os::BitReader bits =
        gb::readerAt(streams_.stream(GraphStreamSet::Coordinates), h.nodeCoordinateTable, node * stride);
    const std::uint32_t shift = 31 - h.coordinateBits;
    const std::uint32_t x = gb::take(bits, h.xBits) + static_cast<std::uint32_t>(h.minimum[0]);
    const std::uint32_t y = gb::take(bits, h.yBits) + static_cast<std::uint32_t>(h.minimum[1]);
    const std::uint32_t z = gb::take(bits, h.zBits) + static_cast<std::uint32_t>(h.minimum[2]);
    out.x = static_cast<std::int32_t>(shiftedLeft(x, shift));
    out.y = static_cast<std::int32_t>(shiftedLeft(y, shift));
    out.z = static_cast<std::int32_t>(z);
    return out;
}

// Replaces out with the ids of the edges that a composite edge runs over. Meant for composite
// edges only, whose offsets count from viaNodeLists. From version 29 the first and last ids come
// from the edge passed in, so it must have been filled by readEdge. A count of 4 then means two
// ids in the list, and four before version 29.
std::uint32_t GraphRecordReader::compositeParts(const EdgeRecord& edge, std::vector<std::uint32_t>& out) {
    const RoadGraphHeader& h = data_.header();
    const std::uint64_t position = edgeDetailPosition(edge);
    os::BitReader bits = gb::readerAt(streams_.stream(GraphStreamSet::Edges), h.viaNodeLists, position * 8);
    const std::uint32_t count = gb::decode(data_, RoadGraphData::ClassMask, bits);
    out.clear();
    // Without this return, count - 1 below would wrap for an empty list.
    if (count == 0) return 0;
    // Inner ids take edge id bits each; so do the ends before version 29.
    checkCount(bits, count - 1);
    const bool endsInRecord = h.version >= 29;
    out.reserve(count);
    out.push_back(endsInRecord ? edge.firstPart : gb::take(bits, h.edgeIdBits));
    if (count == 1) return 1;
    for (std::uint32_t i = 2; i < count; ++i) out.push_back(gb::take(bits, h.edgeIdBits));
    out.push_back(endsInRecord ? edge.lastPart : gb::take(bits, h.edgeIdBits));
    return count;
}

// Depends only on the edge's id. The offset counts bytes from the details area for a simple edge
// and from the part lists for a composite one.
std::uint64_t GraphRecordReader::edgeDetailPosition(const EdgeRecord& edge) {
    const RoadGraphHeader& h = data_.header();
    if (edge.edgeId >= h.edgeCount) throwMapFormat();
    os::BitReader bits = gb::readerAt(streams_.stream(GraphStreamSet::EdgeOffsets), h.edgeOffsetTable,
                                      std::uint64_t{edge.edgeId} * h.edgeOffsetWidth);
    return gb::take(bits, h.edgeOffsetWidth);
}

std::uint64_t GraphRecordReader::edgeDetailPositionAndDirection(std::uint32_t edge, bool& reversed) {
    reversed = false;
    EdgeRecord record;
    section_.readEdge(edge, record);
    // Composite edges have no details of their own: they give 0 and leave reversed false. A simple
    // edge can also lie at offset 0, so 0 alone does not identify a composite.
    if (record.isNewerComposite()) return 0;
    reversed = record.isReversed();
    return edgeDetailPosition(record);
}

}  // namespace map
