// Records of graph versions 25 and 26.  Their edge index entries carry the
// class index, so an edge's class data is known before its record is read;
// a composite edge names a middle node and the offsets of its two parts
// among the middle node's outgoing edges instead of a start node.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "map/sections/GraphRecordBits.h"
#include "map/sections/GraphRecordReader.h"
#include "map/sections/MapGraphSection.h"

namespace map {
namespace {

using graphbits::bitLength;
using graphbits::decode;
using graphbits::readerAt;
using graphbits::skipShape;
using graphbits::take;
using graphbits::takeBit;
using graphbits::takeIndexCoded;

// A part of a composite edge may itself be composite; a map whose parts
// lead back to the edge they belong to would otherwise recurse without end.
constexpr std::uint32_t kMaxCompositeNesting = 64;

constexpr std::uint32_t kLocationCacheBytes = 65536;
constexpr std::uint32_t kMaxNodeId = 0x3FFFFFFu;
constexpr std::uint32_t kCoordinateBitsShift = 26;

// Metres per map unit at the equator: half the equator over 2^30 units.
constexpr double kMetresPerUnit = 20037508.0 / 1073741824.0;

std::uint32_t slot(const RoadGraphData& data, os::BitReader& bits) {
    const AttributeDictionary* dictionary = data.attributeDictionary();
    if (dictionary == nullptr) return 0;
    if (bitsLeft(bits) == 0) throwMapFormat();
    try {
        return dictionary->readSlot(bits);
    } catch (const os::IOException&) {
        throwMapFormat();
    }
}

std::uint32_t dictionaryCodeWidth(const RoadGraphData& data) {
    const AttributeDictionary* dictionary = data.attributeDictionary();
    return dictionary != nullptr ? dictionary->codeWidth() : 0;
}

// A value of an optional table: 0, reading nothing, where the graph has
// no such table.
std::uint32_t optionalValue(const RoadGraphData& data, RoadGraphData::Table which, os::BitReader& bits) {
    const PrefixCodeTable* table = data.table(which);
    return table != nullptr ? decode(table, bits) : 0;
}

// Coordinates are stored in units of 2^(31 - coordinate bits).
std::int32_t scaled(std::uint32_t value, std::uint32_t shift) {
    return shift >= 32 ? 0 : static_cast<std::int32_t>(value << shift);
}

// The class value of an edge: its road class's speed in the graph's first
// profile, chosen by class values D and A.
std::uint8_t classValue(const RoadGraphData& data, std::uint32_t classWord) {
    const RoutingProfiles* profiles = data.profiles();
    if (profiles == nullptr) return 0;
    const std::uint32_t index = ((classWord >> 28) & 3) * 8 + (classWord & 7);
    return static_cast<std::uint8_t>((*profiles)[0].speeds[index]);
}

// Counts the nesting of composite edges whose reading needs one of their
// parts.
class NestingGuard {
public:
    explicit NestingGuard(std::uint32_t& depth) : depth_(depth) {
        if (depth_ >= kMaxCompositeNesting) throwMapFormat();
        ++depth_;
    }
    ~NestingGuard() { --depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    std::uint32_t& depth_;
};

// Per thread: a section is used by one thread at a time, and the parts of
// a composite edge are read on the thread that reads the edge.
thread_local std::uint32_t nestingDepth = 0;

// A composite edge's class value comes from its two parts, which may be
// composite edges again: parts shared at every level double the work per
// level well within the nesting limit, so one computation may visit only
// so many composite edges.
constexpr std::uint32_t kClassValueVisits = 1024;
thread_local std::uint32_t classValueVisits = 0;
thread_local std::uint32_t classValueDepth = 0;

class ClassValueBudget {
public:
    ClassValueBudget() {
        if (classValueDepth == 0) classValueVisits = 0;
        if (classValueVisits >= kClassValueVisits) throwMapFormat();
        ++classValueVisits;
        ++classValueDepth;
    }
    ~ClassValueBudget() { --classValueDepth; }
    ClassValueBudget(const ClassValueBudget&) = delete;
    ClassValueBudget& operator=(const ClassValueBudget&) = delete;
};

}  // namespace

LegacyGraphRecordReader::LegacyGraphRecordReader(MapGraphSection& section) : GraphRecordReaderBase(section) {}

LegacyGraphRecordReader::~LegacyGraphRecordReader() {
    // Out of the registry first: a release on another thread must not reach
    // a cache that is going away.
    os::MemoryPressure::instance().remove(registration_);
    locationCache_.reset();
}

LegacyGraphRecordReader::Location LegacyGraphRecordReader::location(std::uint32_t edge) {
    const RoadGraphHeader& h = data_.header();
    if (edge >= h.edgeCount) throwMapFormat();
    auto compute = [&] {
        const std::uint32_t entryBits = h.restrictionValueWidth + h.classIndexWidth + 4;
        os::BitReader bits = readerAt(streams_.stream(GraphStreamSet::EdgeIndex), h.edgeIndexTable,
                                      std::uint64_t{edge} * entryBits);
        Location at;
        at.composite = take(bits, 1);
        const std::uint32_t classIndex = take(bits, h.classIndexWidth);
        const std::uint64_t byteOffset = take(bits, h.restrictionValueWidth);
        const std::uint64_t bitPosition = byteOffset * 8 + take(bits, 3);
        if (bitPosition > 0xFFFFFFFFu) throwMapFormat();
        at.bitPosition = static_cast<std::uint32_t>(bitPosition);
        const auto& descriptors = data_.classDescriptors();
        if (classIndex >= descriptors.size()) throwMapFormat();
        if (at.composite != 0) {
            at.classData[0] = descriptors[classIndex].words[0];
        } else {
            at.classData[0] = data_.accessMasks()[classIndex];
            std::copy(descriptors[classIndex].words.begin(), descriptors[classIndex].words.end(),
                      at.classData.begin() + 1);
        }
        return at;
    };
    if (!locationCache_) return compute();

    os::CacheWork work(*os::MemoryPressure::holderOf(registration_));
    if (const SectionBlockCache::Block* hit = locationCache_->lookup(edge)) {
        Location at;
        std::memcpy(&at, hit->block, sizeof at);
        return at;
    }
    const Location at = compute();
    // A full budget keeps nothing; the location is still good.
    locationCache_->insertCopy(edge, reinterpret_cast<const std::uint8_t*>(&at), sizeof at);
    return at;
}

NodeRecord& LegacyGraphRecordReader::readNode(std::uint32_t node, NodeRecord& out) {
    const RoadGraphHeader& h = data_.header();
    if (node >= h.nodeCount) throwMapFormat();
    os::InputStream& stream = streams_.stream(GraphStreamSet::Nodes);
    os::BitReader bits = readerAt(stream, h.nodeRecords, std::uint64_t{node} * h.nodeRecordBits);
    out = NodeRecord{};
    out.firstOutgoing = take(bits, h.edgeIdBits);
    out.firstIncoming = take(bits, h.edgeIdBits);
    out.dictionaryValue = take(bits, dictionaryCodeWidth(data_));
    out.id = node;
    if (node + 1 < h.nodeCount) {
        os::BitReader next = readerAt(stream, h.nodeRecords, std::uint64_t{node + 1} * h.nodeRecordBits);
        out.outgoingEnd = take(next, h.edgeIdBits);
        out.incomingEnd = take(next, h.edgeIdBits);
    } else {
        // A shortfall beyond the edges would wrap the end of the last
        // node's incoming range to an enormous count.
        if (h.incomingShortfall > h.edgeCount) throwMapFormat();
        out.outgoingEnd = h.edgeCount;
        out.incomingEnd = h.edgeCount - h.incomingShortfall;
    }
    out.countWord =
        ((out.outgoingEnd - out.firstOutgoing) & 0xFFFFu) | (node < h.borderNodeCount ? 0x10000u : 0u);
    return out;
}

os::Point3& LegacyGraphRecordReader::nodePoint(std::uint32_t node, os::Point3& out) {
    const RoadGraphHeader& h = data_.header();
    if (node >= h.nodeCount) throwMapFormat();
    os::BitReader bits = readerAt(streams_.stream(GraphStreamSet::Nodes), h.nodeRecords,
                                  std::uint64_t{node} * h.nodeRecordBits + 2 * h.edgeIdBits);
    take(bits, dictionaryCodeWidth(data_));
    const std::uint32_t x = take(bits, h.xBits);
    const std::uint32_t y = take(bits, h.yBits);
    const std::uint32_t z = take(bits, h.zBits);
    // Unsigned: 31 - coordinate bits wraps for a header claiming more than
    // 31, and such a shift gives 0.
    const std::uint32_t shift = 31u - h.coordinateBits;
    out.x = scaled(x + static_cast<std::uint32_t>(h.minimum[0]), shift);
    out.y = scaled(y + static_cast<std::uint32_t>(h.minimum[1]), shift);
    out.z = static_cast<std::int32_t>(z + static_cast<std::uint32_t>(h.minimum[2]));
    return out;
}

EdgeRecord& LegacyGraphRecordReader::readEdge(std::uint32_t edge, EdgeRecord& out, const EdgeLocation*) {
    const RoadGraphHeader& h = data_.header();
    const Location at = location(edge);
    os::BitReader bits = readerAt(streams_.stream(GraphStreamSet::Edges), h.edgeRecords, at.bitPosition);
    const bool composite = at.composite != 0;

    out = EdgeRecord{};
    out.edgeId = edge;
    std::uint32_t flags = 0;
    if (takeBit(bits)) flags |= EdgeRecord::kForward;
    if (takeBit(bits)) flags |= EdgeRecord::kBackward;
    if (composite) flags |= EdgeRecord::kOlderComposite;
    if (takeBit(bits)) flags |= EdgeRecord::kReversed;

    if (!composite || takeBit(bits)) out.detailPosition = take(bits, h.edgeOffsetWidth);
    out.nodeB = take(bits, h.nodeIdBits);
    const std::uint32_t length = takeIndexCoded(bits, data_.indexTableA()) & EdgeRecord::kLengthMask;
    flags |= length;
    const std::uint32_t coordinateBits = h.coordinateBits & 31u;

    if (composite) {
        out.cost = static_cast<std::int32_t>(takeIndexCoded(bits, data_.indexTableB()));
        const std::uint32_t middle = take(bits, h.nodeIdBits);
        const std::uint32_t firstOffset = decode(data_, RoadGraphData::OldLayout, bits) & 0xFFFFu;
        const std::uint32_t secondOffset = decode(data_, RoadGraphData::OldLayout, bits) & 0xFFFFu;
        out.partOffsets = firstOffset | secondOffset << 16;
        out.accessMask = at.classData[0];
        out.nodeA = h.nodeCount;
        // Long edges are drawn at a coarser precision: their shape deltas
        // would not fit at the graph's own.
        const auto units = static_cast<std::uint64_t>(std::floor(length / kMetresPerUnit + 0.5));
        const std::uint32_t coarse = 34u - bitLength(units / 4);
        out.nodeWord = (middle & kMaxNodeId) | std::min(coordinateBits, coarse) << kCoordinateBitsShift;
        out.slots[0] = static_cast<std::uint8_t>(slot(data_, bits));
        out.slots[1] = static_cast<std::uint8_t>(slot(data_, bits));
        out.flags = flags;
        bool startsAtB = false;
        if (h.storedFlag74) {
            startsAtB = takeBit(bits);
        } else {
            startsAtB = edgeStartNode(out) == out.nodeB;
        }
        if (startsAtB) flags |= 1u << 30;
    } else {
        out.cost = static_cast<std::int32_t>(length);
        out.nodeA = take(bits, h.nodeIdBits);
        out.accessMask = at.classData[0];
        std::copy(at.classData.begin() + 1, at.classData.end(), out.classWords.begin());
        out.nodeWord = (h.nodeCount & kMaxNodeId) | coordinateBits << kCoordinateBitsShift;
        out.slots[0] = static_cast<std::uint8_t>(slot(data_, bits));
        out.slots[1] = static_cast<std::uint8_t>(slot(data_, bits));
    }
    if (h.hasViaTables && takeBit(bits)) flags |= EdgeRecord::kConditional;
    out.flags = flags;
    return out;
}

std::uint32_t LegacyGraphRecordReader::edgeStartNode(const EdgeRecord& edge) {
    if (!edge.isOlderComposite()) return edge.nodeA;
    NestingGuard nesting(nestingDepth);
    NodeRecord middle;
    readNode(edge.nodeWord & kMaxNodeId, middle);
    const std::uint32_t part = middle.firstOutgoing + (edge.partOffsets & 0xFFFFu);
    if (part < middle.firstOutgoing) throwMapFormat();
    EdgeRecord first;
    return section_.readEdge(part, first).nodeB;
}

bool LegacyGraphRecordReader::splitCompositeEdge(const EdgeReference& edge, EdgeReference& first,
                                                 EdgeReference& second) {
    if (location(edge.edge).composite == 0) return false;
    EdgeRecord record;
    readEdge(edge.edge, record, nullptr);
    NodeRecord middle;
    readNode(record.nodeWord & kMaxNodeId, middle);
    std::uint32_t firstId = middle.firstOutgoing + (record.partOffsets & 0xFFFFu);
    std::uint32_t secondId = middle.firstOutgoing + (record.partOffsets >> 16);
    if (firstId < middle.firstOutgoing || secondId < middle.firstOutgoing) throwMapFormat();
    if (edge.direction == 0) std::swap(firstId, secondId);
    first = EdgeReference{0, firstId};
    second = EdgeReference{1, secondId};
    return true;
}

std::uint64_t LegacyGraphRecordReader::readEdgeDetails(std::uint64_t position, EdgeDetails& out,
                                                       std::uint32_t partMask) {
    const RoadGraphHeader& h = data_.header();
    if (position > 0xFFFFFFFFu) throwMapFormat();
    os::BitReader bits = readerAt(streams_.stream(GraphStreamSet::Details), h.edgeDetails, position * 8);
    const std::uint64_t start = (h.edgeDetails + position) * 8;
    auto end = [&] {
        const std::uint64_t at =
            static_cast<std::uint64_t>((bits.basePosition + bits.wordOffset) * 8) + bits.bitPosition - start;
        return position + (at + 7) / 8;
    };

    out.clear();

    skipShape(data_, bits);
    const std::uint32_t textIdWidth = context_.textIdWidth();
    if (takeBit(bits)) out.nameA = static_cast<std::int32_t>(take(bits, textIdWidth));
    if (takeBit(bits)) out.nameB = static_cast<std::int32_t>(take(bits, textIdWidth));
    if (out.nameB == -1 && (partMask & 0x10u) != 0) return end();

    out.attribute = static_cast<std::uint8_t>(decode(data_, RoadGraphData::Attribute, bits));
    std::uint32_t packed = (optionalValue(data_, RoadGraphData::Junction, bits) & 0x1Fu) << 5;
    packed |= (optionalValue(data_, RoadGraphData::Junction, bits) & 0x1Fu) << 10;
    packed |= (optionalValue(data_, RoadGraphData::RestrictionKind, bits) & 0xFu) << 1;

    const std::uint32_t count = decode(data_, RoadGraphData::NameCount, bits);
    if (std::uint64_t{count} * std::max<std::uint32_t>(h.edgeIdBits, 1) > bitsLeft(bits)) throwMapFormat();
    out.edges.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) out.edges.push_back(take(bits, h.edgeIdBits));

    if (takeBit(bits)) packed |= 1;
    out.packed = static_cast<std::uint16_t>(packed);
    out.flags = take(bits, h.flagFieldWidth) & 0x3FFFFFFFu;

    if ((partMask & 2u) != 0) {
        out.nameAText = section_.localText(out.nameA);
        out.nameBText = section_.localText(out.nameB);
    }
    if (h.extraEdgeLists) {
        const bool keep = (partMask & 3u) != 0;
        if (graphbits::readExtraEdgeList(bits, textIdWidth, keep ? &out.extra : nullptr))
            out.flags |= 1u << 30;
    }
    const std::uint64_t after = end();

    if (!out.edges.empty()) {
        EdgeRecord first;
        out.classWords = section_.readEdge(out.edges.front(), first).classWords;
    }
    out.secondAttribute = out.attribute;
    out.secondClassValue = out.classValue;
    return after;
}

std::uint32_t LegacyGraphRecordReader::edgeSummaries(std::uint32_t first, std::uint32_t end,
                                                     std::vector<EdgeSummary>& out) {
    const RoadGraphHeader& h = data_.header();
    if (first > end || end > h.edgeCount) throwMapFormat();
    // The entries must be in the file before room is made for them: the
    // edge count is only a word of the header.
    const std::uint64_t entryBits = std::uint64_t{h.restrictionValueWidth} + h.classIndexWidth + 4;
    if (h.edgeIndexTable * 8 + end * entryBits > streams_.stream(GraphStreamSet::EdgeIndex).size() * 8)
        throwMapFormat();
    out.reserve(out.size() + (end - first));
    for (std::uint32_t id = first; id < end; ++id) {
        const Location at = location(id);
        EdgeSummary summary;
        summary.accessMask = at.classData[0];
        std::copy(at.classData.begin() + 1, at.classData.end(), summary.classWords.begin());
        out.push_back(summary);
    }
    return static_cast<std::uint32_t>(out.size());
}

std::uint32_t LegacyGraphRecordReader::edgeShape3D(const EdgeRecord& edge, std::vector<os::Point3>& out,
                                                   const os::Point& reference) {
    std::vector<os::Point> flat;
    const std::uint32_t count = edgeShape(edge, flat, reference);
    out.reserve(out.size() + flat.size());
    for (const os::Point& p : flat) out.push_back(os::Point3{p.x, p.y, 0});
    return count;
}

std::uint32_t LegacyGraphRecordReader::edgeShape(const EdgeRecord& edge, std::vector<os::Point>& out,
                                                 const os::Point& reference) {
    const RoadGraphHeader& h = data_.header();
    if (edge.detailPosition > 0xFFFFFFFFu) throwMapFormat();
    os::BitReader bits =
        readerAt(streams_.stream(GraphStreamSet::Details), h.edgeDetails, edge.detailPosition * 8);
    return graphbits::readShape(data_, bits, edge.coordinateBits(), reference, out);
}

void LegacyGraphRecordReader::edgeInfo(const EdgeRecord& edge, EdgeInfo& out) {
    if (edge.isOlderComposite()) {
        out = EdgeInfo{};
        if (edge.detailPosition != 0) {
            const RoadGraphHeader& h = data_.header();
            if (edge.detailPosition > 0xFFFFFFFFu) throwMapFormat();
            os::BitReader bits =
                readerAt(streams_.stream(GraphStreamSet::Details), h.edgeDetails, edge.detailPosition * 8);
            skipShape(data_, bits);
            out.classValue = static_cast<std::uint8_t>(decode(data_, RoadGraphData::Attribute, bits));
            return;
        }
        // No stored value: the speed over the whole edge from its parts'
        // lengths and speeds.
        ClassValueBudget budget;
        NestingGuard nesting(nestingDepth);
        EdgeReference parts[2];
        if (!splitCompositeEdge(EdgeReference{1, edge.edgeId}, parts[0], parts[1])) return;
        double length = 0;
        double time = 0;
        for (const EdgeReference& part : parts) {
            EdgeRecord record;
            section_.readEdge(part.edge, record);
            EdgeInfo info;
            section_.edgeInfo(record, info);
            const double partLength = record.length();
            const double speed = info.classValue == 0 ? 1.0 : info.classValue;
            length += partLength;
            time += partLength * 3.6 / speed;
        }
        const double value = length / std::max(time, 1.0) * 3.6 + 0.5;
        out.classValue = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value));
        return;
    }

    EdgeDetails details;
    readEdgeDetails(edgeDetailPosition(edge), details, 3);
    out.classValue = classValue(data_, edge.classWords[0]);
    graphbits::edgeInfoOfDetails(edge, details, out);
}

std::int32_t LegacyGraphRecordReader::edgeCost(std::uint32_t, std::uint32_t, std::uint32_t) { return -1; }

void LegacyGraphRecordReader::enableEdgeIndexCache() {
    if (locationCache_) return;
    constexpr std::uint32_t entries = kLocationCacheBytes / sizeof(Location);
    auto cache = std::make_unique<SectionBlockCache>(entries, kLocationCacheBytes);
    // The small cache profile gives memory back first.
    const std::uint32_t profile = context_.cacheProfile();
    const std::int32_t releaseMode = profile == 0 ? 1 : profile == 1 ? 2 : 0;
    SectionBlockCache* raw = cache.get();
    // The cache exists before it is registered: from then on a release on
    // another thread may reach it.
    locationCache_ = std::move(cache);
    registration_ =
        os::MemoryPressure::instance().add([raw](std::uint32_t bytes) { return raw->releaseMemory(bytes); },
                                           releaseMode);
}

std::uint32_t LegacyGraphRecordReader::releaseEdgeIndexCache(std::uint32_t bytes) {
    if (!locationCache_) return 0;
    // Under the registration's lock, as the registry's own release runs.
    os::CacheWork work(*os::MemoryPressure::holderOf(registration_));
    return locationCache_->releaseMemory(bytes);
}

std::uint32_t LegacyGraphRecordReader::compositeParts(const EdgeRecord&, std::vector<std::uint32_t>&) {
    return 0;
}

void LegacyGraphRecordReader::edgeLocation(std::uint32_t, EdgeLocation&) {}

}  // namespace map
