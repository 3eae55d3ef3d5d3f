/*
 * Reads the header and the decoding tables of a map's road graph and shares one parsed graph among
 * the maps of the same identity. Loading has two stages: the constructor reads the header, the
 * routing profiles, the attribute dictionary and one table, and ensureTables adds the remaining
 * tables when they are first asked for. A stage that fails clears what it built and passes the
 * exception on. The registry counts the uses of each graph under one lock, and the last release
 * hands the graph back for deletion. Apart from this, GraphStreamSet holds a counted set of open
 * streams on its own clone of a source.
 */
#include "map/sections/RoadGraphData.h"

#include <algorithm>
#include <bit>
#include <new>

#include "base/streams/BitReader.h"
#include "base/streams/DataReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/formats/MapFileHeaders.h"
#include "map/formats/decoding/DataLimits.h"

namespace map {
namespace {

constexpr std::uint32_t kGraphMagic = 0x46525259u;  // "YRRF"
constexpr std::uint32_t kFirstGraphVersion = 25;
constexpr std::uint32_t kLastGraphVersion = 31;
// Greatest field widths accepted from the file. A wider value is refused as damage as soon as it
// is read; for width B this happens before it serves as a shift count.
constexpr std::uint32_t kMaxGraphWidthB = 16;
constexpr std::uint32_t kMaxGraphWidthC = 26;
constexpr std::uint32_t kMaxGraphStoredWidth = 26;
constexpr std::uint32_t kMaxGraphEdgeOffsetWidth = 32;
// Node and edge ids share the 26-bit local part of an element id.
constexpr std::uint32_t kMaxGraphNodeIdBits = 26;
constexpr std::uint32_t kMaxGraphRestrictionKind = 15;

// Bits needed to write v itself: 0 gives 0, 7 gives 3 and 8 gives 4. Passing a count therefore
// leaves room for the count as a value, while count - 1 measures just the indices.
std::uint32_t graphBitLength(std::uint64_t v) { return static_cast<std::uint32_t>(std::bit_width(v)); }

// The header and the tables come from the file: every field is checked
// against what is left, since the bit reader reads on past the end.
std::uint32_t takeGraphBits(os::BitReader& bits, std::uint32_t n) {
    if (bitsLeft(bits) < n) throwMapFormat();
    return bits.read(n);
}

bool takeGraphBit(os::BitReader& bits) { return takeGraphBits(bits, 1) != 0; }

// A bit reader at a bit position of the stream; positions outside it are
// damage.
os::BitReader graphReaderAt(os::InputStream& stream, std::uint64_t bitPosition) {
    // Bit 8195 is byte 1024, bit 3. The reader takes a 32-bit byte position, so a larger one is
    // refused before the cast could cut it. The exact end of the stream passes, and a checked read
    // from there then fails.
    const std::uint64_t byte = bitPosition / 8;
    if (byte > stream.size() || byte > 0xFFFFFFFFu) throwMapFormat();
    return os::BitReader::BitReaderAt(stream, static_cast<std::uint32_t>(byte),
                                      static_cast<std::uint32_t>(bitPosition % 8));
}

}  // namespace

MapIdentity MapIdentity::fromMap(const MapFileHeader& header) {
    return {header.identity(), header.releaseYear(), header.releaseMonth(), header.releaseDay()};
}

// ---- RoadGraphData ----

RoadGraphData::RoadGraphData(os::InputStream& headerStream, os::StreamSource& source,
                             std::uint64_t sectionOffset, bool graphFlag)
    : sectionOffset_(sectionOffset), graphFlag_(graphFlag) {
    // The destructor does not run for an object whose constructor throws, so the partial state is
    // cleared here.
    try {
        readHeader(headerStream, source);
    } catch (...) {
        clear();
        throw;
    }
}

RoadGraphData::~RoadGraphData() { clear(); }

// The header gives places as distances back from the start of the section: with the section at
// 5000, a distance of 1200 means byte 3800.
std::uint64_t RoadGraphData::position(std::uint32_t backDistance) const {
    // A table in front of the start of the file is damage, not a wrap.
    if (backDistance > sectionOffset_) throwMapFormat();
    return sectionOffset_ - backDistance;
}

// Distance 0 marks an absent table and stays 0, which is what loadTables tests for; position would
// turn it into the section's own offset.
std::uint64_t RoadGraphData::optionalPosition(std::uint32_t backDistance) const {
    return backDistance == 0 ? 0 : position(backDistance);
}

// The header carries no tags, so the order of the reads is the layout. Each optional part must be
// consumed exactly when its flag or version says it is there, or everything behind it is misread.
void RoadGraphData::readHeader(os::InputStream& headerStream, os::StreamSource& source) {
    RoadGraphHeader& h = header_;
    os::BitReader bits = os::BitReader::BitReaderAt(headerStream, 0, 0);
    auto word = [&bits] { return takeGraphBits(bits, 32); };
    auto at = [&](std::uint64_t& field) { field = position(word()); };

    if (word() != kGraphMagic) throwMapFormat();
    h.version = word();
    if (h.version < kFirstGraphVersion || h.version > kLastGraphVersion) throwMapFormat();
    // Values that are not kept are still read, because they hold the place of the fields behind
    // them. Leaving this one out would shift the rest by 32 bits.
    word();
    h.nodeCount = word();
    h.edgeCount = word();
    h.incomingShortfall = word();
    for (int i = 0; i < 4; ++i) word();
    for (auto& v : h.minimum) v = static_cast<std::int32_t>(word());
    for (auto& v : h.maximum) v = static_cast<std::int32_t>(word());
    h.classDescriptorCount = word();
    h.borderNodeCount = word();
    h.language = static_cast<std::uint16_t>(word());
    h.profileKeyCount = word();
    h.profileCount = word();
    at(h.edgeIndexTable);
    at(h.textAreaEnd);
    at(h.borderNodeList);
    at(h.adjacencyTable);
    at(h.classDescriptorTable);
    at(h.firstTable);
    at(h.textArea);
    at(h.xDeltaTable);
    at(h.yDeltaTable);
    at(h.nodeRecords);
    at(h.edgeRecords);
    word();  // the ninth value of the block
    word();
    at(h.edgeDetails);
    word();
    word();
    at(h.roadSpatialIndex);
    word();

    h.costWidth = takeGraphBits(bits, 8);
    h.edgeFieldWidthA = takeGraphBits(bits, 8);
    h.edgeFieldWidthB = takeGraphBits(bits, 8);
    if (h.edgeFieldWidthB > kMaxGraphWidthB) throwMapFormat();
    // Width 3 gives mask 7 and width 0 gives mask 0.
    h.edgeFieldMaskB = (1u << h.edgeFieldWidthB) - 1;
    h.edgeFieldWidthC = takeGraphBits(bits, 8);
    if (h.edgeFieldWidthC > kMaxGraphWidthC) throwMapFormat();
    h.classIndexWidth = takeGraphBits(bits, 8);
    h.edgeFieldWidthD = takeGraphBits(bits, 8);
    takeGraphBits(bits, 16);
    h.storedByte47 = static_cast<std::uint8_t>(takeGraphBits(bits, 8));
    takeGraphBits(bits, 8);
    h.tableEncoding = takeGraphBits(bits, 8);
    h.coordinateBits = takeGraphBits(bits, 8);
    h.storedByte51 = static_cast<std::uint8_t>(takeGraphBits(bits, 8));
    word();
    word();
    h.edgeOffsetWidth = takeGraphBits(bits, 8);
    if (h.edgeOffsetWidth > kMaxGraphEdgeOffsetWidth) throwMapFormat();
    at(h.attributeTable);

    h.hasJunctions = takeGraphBit(bits);
    if (h.hasJunctions) {
        h.junctionKeyExtraWidth = takeGraphBits(bits, 8);
        at(h.junctionPayloads);
        at(h.junctionKeys);
        at(h.junctionTable);
        h.junctionCount = word();
    }
    h.hasRestrictionKinds = takeGraphBit(bits);
    if (h.hasRestrictionKinds) at(h.restrictionKindTable);

    // Every profile starts as kind 31; profile 0 is then read and the others
    // takeGraphBits the graph's version as their kind until a block replaces them.
    profiles_ = std::make_unique<RoutingProfiles>();
    for (RoutingProfile& p : *profiles_) p.initForKind(31);
    (*profiles_)[0].read(bits);
    for (std::size_t i = 1; i < profiles_->size(); ++i)
        (*profiles_)[i].setDefaults(static_cast<std::int32_t>(h.version));

    h.optionalTable = optionalPosition(word());
    if (takeGraphBit(bits)) h.optionalValue = word();
    h.storedWidth = takeGraphBits(bits, 8);
    if (h.storedWidth > kMaxGraphStoredWidth) throwMapFormat();
    h.restrictionValueWidth = takeGraphBits(bits, 8);
    at(h.oldLayoutTable);
    at(h.shapePointCountTable);
    at(h.nameCountTable);
    h.maskA = word();
    h.maskB = word();
    h.flagFieldWidth = takeGraphBits(bits, 8);
    h.furtherTable = optionalPosition(word());
    h.nodeLinkDirectory = optionalPosition(word());
    h.extraEdgeLists = takeGraphBit(bits);
    at(h.attributeDictionary);
    h.profileOverride = takeGraphBit(bits);
    // Applied after profile 0 was read, since the flag stands further on in the header, and so it
    // replaces the value from the file.
    if (h.profileOverride) (*profiles_)[0].parameterE = 1;
    h.storedFlag74 = takeGraphBit(bits);

    // Older files have no bits at all for the blocks behind a version test, not even a clear flag,
    // so the version must be tested before the flag is taken.
    if (h.version >= 26) {
        h.hasViaTables = takeGraphBit(bits);
        if (h.hasViaTables)
            for (auto& t : h.viaTables) at(t);
    }
    if (h.version >= 27) {
        h.laneFieldCount = takeGraphBits(bits, 8);
        h.storedBytes76[0] = static_cast<std::uint8_t>(takeGraphBits(bits, 8));
        h.storedBytes76[1] = static_cast<std::uint8_t>(takeGraphBits(bits, 8));
        h.matrixRowWidth = takeGraphBits(bits, 8);
        h.matrixRowCount = word();
        h.classMaskCount = word();
        at(h.flagMatrix);
        at(h.classMaskBlock);
        h.laneIndexBlock = optionalPosition(word());
        at(h.edgeOffsetTable);
        at(h.nodeCoordinateTable);
        at(h.viaNodeLists);
        at(h.classMaskTable);
    }
    // Profile blocks can stand at three places: here, behind the descriptor table below and near
    // the end of the header. All are read into the same profiles, one over the other.
    if (takeGraphBit(bits)) readProfileBlock(bits, *profiles_);
    if (takeGraphBit(bits)) {
        h.descriptorLevel = takeGraphBits(bits, 8);
        // Replaces the position read further up, and the class entry part below may replace it
        // again. The last one read counts, so the descriptors cannot be loaded before the header
        // is complete.
        at(h.classDescriptorTable);
        readProfileBlock(bits, *profiles_);
    }
    h.hasConditions = takeGraphBit(bits);
    if (h.hasConditions) {
        at(h.conditionRules);
        at(h.conditionTable);
    }
    if (takeGraphBit(bits)) at(h.conditionRecordList);
    h.hasClassEntries = takeGraphBit(bits);
    if (h.hasClassEntries) {
        at(h.classEntries);
        at(h.classDescriptorTable);
    }
    // From version 29 a full word replaces the 8-bit row width read above, and the unit comes from
    // the file. Versions 27 and 28 have a fixed unit of 4.
    if (h.version >= 29) {
        h.matrixRowWidth = word();
        h.matrixUnit = takeGraphBits(bits, 8);
    } else if (h.version >= 27) {
        h.matrixUnit = 4;
    }
    h.newerClassEntryLayout = takeGraphBit(bits);
    if (h.version >= 30) {
        at(h.laneTables[0]);
        at(h.laneTables[1]);
        h.maskC = word();
    }
    if (h.version >= 31) {
        h.storedBits85[0] = takeGraphBit(bits);
        h.storedBits85[1] = takeGraphBit(bits);
    }
    if (takeGraphBit(bits)) readProfileBlock(bits, *profiles_);

    buildIndexTable(h.maskA, indexTableA_);
    buildIndexTable(h.maskB, indexTableB_);
    buildIndexTable(h.maskC, indexTableC_);

    // Made before computeWidths, which adds the dictionary's code width to the size of a node
    // record and would count it as 0 without one.
    dictionary_ = std::make_unique<AttributeDictionary>(source, h.attributeDictionary);
    computeWidths();

    std::unique_ptr<os::InputStream> map(source.openStream(0, 0));
    if (!map) throwMapFormat();
    // The only table of the first stage. clearTables spares it, so a failed second stage leaves
    // the header's part of the graph usable.
    loadTable(*map, First, h.firstTable);
}

// Derives field widths from the counts and ranges of the header, so it has to run after the last
// field that a later block can replace.
void RoadGraphData::computeWidths() {
    RoadGraphHeader& h = header_;
    h.nodeIdBits = graphBitLength(h.nodeCount);
    if (h.nodeIdBits > kMaxGraphNodeIdBits) throwMapFormat();
    h.edgeIdBits = graphBitLength(h.edgeCount);
    // Subtracted unsigned, so that a wide range cannot overflow a signed value. From -100 to 155
    // the difference is 255, which takes 8 bits.
    auto span = [&h](int axis) {
        return graphBitLength(static_cast<std::uint32_t>(h.maximum[axis]) -
                              static_cast<std::uint32_t>(h.minimum[axis]));
    };
    h.xBits = span(0);
    h.yBits = span(1);
    h.zBits = span(2);
    h.profileIndexBits = graphBitLength(h.profileCount);
    h.matrixRowWidthBits = graphBitLength(h.matrixRowWidth);
    h.rowCountBits = graphBitLength(h.matrixRowCount);
    h.classMaskBits = h.version == 27 || h.version == 28 ? graphBitLength(h.classMaskCount) : 0;
    h.laneFieldBits = h.laneFieldCount * h.matrixUnit;
    const std::uint32_t codeWidth = dictionary_ ? dictionary_->codeWidth() : 0;
    // Up to version 26 a node record holds its own coordinates, two edge ids and a dictionary
    // code. With spans of 20, 19 and 10 bits, 17-bit edge ids and 5-bit codes it takes 88 bits.
    // Later records have no coordinate bits and carry mask and lane fields instead.
    if (h.version <= 26)
        h.nodeRecordBits = h.zBits + 2 * h.edgeIdBits + h.yBits + h.xBits + codeWidth;
    else
        h.nodeRecordBits = codeWidth + 2 * (h.classMaskBits + h.edgeIdBits) + h.laneFieldBits;
    h.edgeRecordBits = 2 * h.edgeFieldWidthB + 3 * h.nodeIdBits + h.edgeFieldWidthD + h.classIndexWidth +
                       h.edgeFieldWidthC + h.edgeFieldWidthA + 34;
}

void RoadGraphData::readTable(os::InputStream& stream, std::uint64_t offset, PrefixCodeTable& table) const {
    if (offset >= stream.size() || offset > 0xFFFFFFFFu) throwMapFormat();
    os::BitReader bits = os::BitReader::BitReaderAt(stream, static_cast<std::uint32_t>(offset), 0);
    bool read = false;
    // A stream that fails inside the table and a table that read turns down both end as the same
    // format exception, so callers see one kind of damage.
    try {
        read = table.read(bits, static_cast<int>(header_.tableEncoding));
    } catch (const os::IOException&) {
        throwMapFormat();
    }
    if (!read) throwMapFormat();
}

void RoadGraphData::loadTable(os::InputStream& stream, Table which, std::uint64_t offset) {
    // Read aside and moved in at the end, so a slot never holds a half-read table.
    auto table = std::make_unique<PrefixCodeTable>();
    readTable(stream, offset, *table);
    tables_[which] = std::move(table);
}

// Does its work once; later calls return at once. It takes no lock itself: the registry's acquire
// and loadDetails call it under theirs, and a new caller has to do the same.
void RoadGraphData::ensureTables(os::StreamSource& source) {
    if (loaded_) return;
    try {
        loadTables(source);
    } catch (...) {
        // Other maps may already hold this graph for its header: only what
        // this stage built goes, and the next load tries again.
        clearTables();
        throw;
    }
    // Set last, so that a load that threw is not taken for a finished one.
    loaded_ = true;
}

void RoadGraphData::loadTables(os::StreamSource& source) {
    const RoadGraphHeader& h = header_;
    std::unique_ptr<os::InputStream> map(source.openStream(0, 0));
    if (!map) throwMapFormat();

    loadTable(*map, XDelta, h.xDeltaTable);
    loadTable(*map, YDelta, h.yDeltaTable);
    if (h.version <= 26) loadTable(*map, OldLayout, h.oldLayoutTable);
    loadTable(*map, ShapePointCount, h.shapePointCountTable);
    loadTable(*map, NameCount, h.nameCountTable);

    readClassDescriptors(*map);

    loadTable(*map, Attribute, h.attributeTable);
    if (h.hasJunctions) loadTable(*map, Junction, h.junctionTable);
    if (h.hasRestrictionKinds) {
        loadTable(*map, RestrictionKind, h.restrictionKindTable);
        // Kinds are limited once for the whole table, through its largest value, instead of at
        // each decoded record.
        if (tables_[RestrictionKind]->largestValue() > kMaxGraphRestrictionKind) throwMapFormat();
    }
    if (h.hasViaTables) {
        loadTable(*map, Via1, h.viaTables[0]);
        loadTable(*map, Via2, h.viaTables[1]);
        loadTable(*map, Via3, h.viaTables[2]);
    }

    readProfileKeys(*map);
    if (h.nodeLinkDirectory != 0) {
        std::unique_ptr<os::InputStream> links(source.openStream(0, 0));
        if (!links) throwMapFormat();
        readNodeLinks(*links);
    }
    if (h.version >= 27) {
        std::unique_ptr<os::InputStream> masks(source.openStream(0, 0));
        if (!masks) throwMapFormat();
        readClassMasks(*masks);
    }
    if (h.laneIndexBlock != 0) {
        std::unique_ptr<os::InputStream> lanes(source.openStream(0, 0));
        if (!lanes) throwMapFormat();
        readLaneIndex(*lanes);
    }
    // Conditions come before class entries, because an entry may carry an extra value coded with
    // the condition table. In the other order an entry of the newer layout with such a value would
    // be refused as damage. The via tables above are needed for the same step.
    if (h.hasConditions) readConditions(*map);
    if (h.hasClassEntries) readClassEntries(*map);
    if (h.version >= 30) {
        loadTable(*map, Lane1, h.laneTables[0]);
        loadTable(*map, Lane2, h.laneTables[1]);
    }
}

void RoadGraphData::readClassDescriptors(os::InputStream& stream) {
    const RoadGraphHeader& h = header_;
    const std::uint64_t size = stream.size();
    // The smallest descriptor takes four bytes: a count the table cannot
    // hold is damage, found before anything is allocated.
    if (h.classDescriptorTable > size ||
        std::uint64_t{h.classDescriptorCount} * 4 > size - h.classDescriptorTable)
        throwMapFormat();
    stream.seek(static_cast<std::int64_t>(h.classDescriptorTable), os::kSeekBegin);
    classDescriptors_.resize(h.classDescriptorCount);
    // Both lists run in step: mask i is taken from descriptor i, right after that is read.
    accessMasks_.resize(h.classDescriptorCount);
    for (std::uint32_t i = 0; i < h.classDescriptorCount; ++i) {
        // Descriptors follow one another without an index, so each read has to leave the stream at
        // the start of the next.
        classDescriptors_[i].read(stream, h.descriptorLevel);
        accessMasks_[i] = classDescriptors_[i].accessMask();
    }
}

void RoadGraphData::readProfileKeys(os::InputStream& stream) {
    const RoadGraphHeader& h = header_;
    if (h.profileKeyCount == 0) return;
    // Behind the border node ids and the border cost matrix.  The products
    // are taken in 128 bits: any count the file may hold must not wrap.
    const unsigned __int128 border = h.borderNodeCount;
    // With 10 border nodes, 12-bit costs, 2 profiles, 17-bit node ids and the list at byte 1000,
    // this is 2400 + 170 + 8000 = 10570 bits, that is byte 1321, bit 2.
    const unsigned __int128 skip =
        border * border * h.costWidth * h.profileCount + border * h.nodeIdBits + h.borderNodeList * 8u;
    // Compared while still in 128 bits; after this test the cast to 64 bits loses nothing.
    if (skip > static_cast<unsigned __int128>(stream.size()) * 8) throwMapFormat();
    os::BitReader bits = graphReaderAt(stream, static_cast<std::uint64_t>(skip));
    const std::uint64_t pairBits = 32 + h.profileIndexBits;
    // Room for all pairs is tested at once, which is why the loop can use the unchecked read.
    if (std::uint64_t{h.profileKeyCount} * pairBits > bitsLeft(bits)) throwMapFormat();
    for (std::uint32_t i = 0; i < h.profileKeyCount; ++i) {
        const std::uint32_t key = bits.read(32);
        const std::uint32_t index = bits.read(h.profileIndexBits);
        if (!profileKeys_.insert(key, index)) throw std::bad_alloc();
    }
}

void RoadGraphData::readNodeLinks(os::InputStream& stream) {
    const std::uint64_t at = header_.nodeLinkDirectory + 5;
    // Width, a byte passed over, three 32-bit values.
    if (at + 14 > stream.size()) throwMapFormat();
    os::DataReader reader = os::DataReader::DataReaderAt(stream, static_cast<std::int64_t>(at));
    nodeLinks_.width = reader.readU8();
    reader.readU8();
    const auto directory = static_cast<std::int64_t>(header_.nodeLinkDirectory);
    // These distances are signed and count from the directory itself, not back from the section as
    // in the header: a directory at 4000 with a stored -200 gives 3800.
    nodeLinks_.indexPosition = directory + reader.readS32();
    nodeLinks_.listPosition = directory + reader.readS32();
    nodeLinks_.totalLinks = reader.readS32();
}

void RoadGraphData::readClassMasks(os::InputStream& stream) {
    RoadGraphHeader& h = header_;
    os::BitReader bits = graphReaderAt(stream, h.classMaskBlock * 8);
    // From version 29 the block states its own count and width: first the 32-bit masks, then count
    // * width values of five bits. Three masks of width 4 take 96 + 60 bits.
    if (h.version >= 29) {
        const std::uint32_t count = takeGraphBits(bits, 32);
        const std::uint32_t width = takeGraphBits(bits, 32);
        if (std::uint64_t{count} * 32 + std::uint64_t{count} * width * 5 > bitsLeft(bits)) throwMapFormat();
        classMasks_.resize(count);
        for (auto& m : classMasks_) m = bits.read(32);
        classMaskValues_.resize(std::size_t{count} * width);
        for (auto& v : classMaskValues_) v = static_cast<std::uint8_t>(bits.read(5));
        h.classMaskBits = graphBitLength(width);
    } else {
        // Older blocks have no counts of their own and rely on the header. A unit of 4 with 5 lane
        // fields gives masks of 24 bits.
        const std::uint64_t width = std::uint64_t{h.matrixUnit} * (h.laneFieldCount + 1);
        // A value wider than a word cannot be a mask.
        if (width > 32 && h.classMaskCount != 0) throwMapFormat();
        if (std::uint64_t{h.classMaskCount} * width > bitsLeft(bits)) throwMapFormat();
        classMasks_.resize(h.classMaskCount);
        for (auto& m : classMasks_) m = bits.read(static_cast<std::uint32_t>(width));
    }
    loadTable(stream, ClassMask, h.classMaskTable);
}

// The block starts with the number of entries and a mask word for the index table; the entries
// follow as plain 32-bit words.
void RoadGraphData::readLaneIndex(os::InputStream& stream) {
    os::BitReader bits = graphReaderAt(stream, header_.laneIndexBlock * 8);
    const std::uint32_t count = takeGraphBits(bits, 32);
    buildIndexTable(takeGraphBits(bits, 32), laneIndexTable_);
    if (std::uint64_t{count} * 32 > bitsLeft(bits)) throwMapFormat();
    laneIndex_.resize(count);
    for (auto& v : laneIndex_) v = bits.read(32);
    // Measures the count, not the last index: 8 entries give 4 bits.
    laneIndexBits_ = graphBitLength(count);
}

void RoadGraphData::readConditions(os::InputStream& stream) {
    // Has to match what one rule's read consumes, since the test below stands in for checks inside
    // the loop. Three rules need 150 bits.
    constexpr std::uint64_t kRuleBits = 50;
    os::BitReader bits = graphReaderAt(stream, header_.conditionRules * 8);
    const std::uint32_t count = takeGraphBits(bits, 32);
    if (std::uint64_t{count} * kRuleBits > bitsLeft(bits)) throwMapFormat();
    conditionRules_.resize(count);
    for (auto& rule : conditionRules_) rule.read(bits);
    loadTable(stream, Condition, header_.conditionTable);
}

// Decodes one entry in either of two layouts. The order of the decode calls is the order of the
// codes in the file and must not change. The three via tables must be loaded; a map that has class
// entries without them counts as damaged.
ClassEntry RoadGraphData::readClassEntry(os::BitReader& bits, bool withExtras) const {
    const PrefixCodeTable* via1 = tables_[Via1].get();
    const PrefixCodeTable* via2 = tables_[Via2].get();
    const PrefixCodeTable* via3 = tables_[Via3].get();
    if (!via1 || !via2 || !via3) throwMapFormat();
    const PrefixCodeTable* condition = tables_[Condition].get();
    ClassEntry e;
    // The newer layout stores every field under its own code, with the first and third table used
    // twice.
    if (header_.newerClassEntryLayout) {
        e.kind = via1->decode(bits);
        e.value = via2->decode(bits);
        e.b = via3->decode(bits);
        e.a = via1->decode(bits);
        e.c = via3->decode(bits);
        if (takeGraphBit(bits)) {
            if (!condition) throwMapFormat();
            e.extra = condition->decode(bits);
        }
        return e;
    }
    // In the older layout one code stands for the kind and its detail. All three codes are read
    // before the first is looked at, because they are present even where the third goes unused, as
    // for codes 7 to 12.
    const std::uint32_t code = via1->decode(bits);
    e.value = via2->decode(bits);
    const std::uint32_t v = via3->decode(bits);
    // Code 3 with a third value of 9 gives kind 2, a = 4 and c = 9.
    if (code <= 5) {
        e.kind = 2;
        e.a = code + 1;
        e.c = v;
    } else if (code == 6) {
        e.kind = 1;
        e.b = v;
    } else if (code <= 10) {
        e.kind = 3;
        e.a = code;
    } else if (code == 11) {
        e.kind = 2;
    } else if (code == 12) {
        e.kind = 3;
    } else if (code <= 16) {
        // Codes 13 to 16 become kinds 6 to 9. A code above 16 matches no branch and leaves kind,
        // a, b and c at their initial values.
        e.kind = code - 7;
        e.b = v;
    }
    // The flag is taken first, so its bit is consumed whatever the other conditions say. Behind
    // them, the short circuit could leave it unread.
    if (takeGraphBit(bits) && withExtras && header_.hasConditions && condition)
        e.extra = condition->decode(bits);
    return e;
}

// Reads the groups one after another into a single flat list; a group is then just a word that
// names its range in that list.
void RoadGraphData::readClassEntries(os::InputStream& stream) {
    os::BitReader bits = graphReaderAt(stream, header_.classEntries * 8);
    const std::uint32_t groups = takeGraphBits(bits, 32);
    const std::uint32_t records = takeGraphBits(bits, 32);
    // Each group ends with a clear bit and each record takes its own bit:
    // counts beyond the bits left are damage.
    if (std::uint64_t{groups} + records > bitsLeft(bits)) throwMapFormat();
    classEntryGroups_.resize(groups);
    try {
        for (auto& group : classEntryGroups_) {
            const auto first = static_cast<std::uint32_t>(classEntries_.size());
            // The group word holds its first record in 16 bits and its
            // count in 8.
            if (first > 0xFFFF) throwMapFormat();
            std::uint32_t count = 0;
            std::uint32_t kinds = 0;
            // A set bit announces a further record and a clear bit ends the group, so an empty
            // group is a single clear bit.
            while (takeGraphBit(bits)) {
                // Tested before the record is decoded: the groups together may not exceed the
                // stated total, and one group may not exceed the 255 that fit its count field.
                if (classEntries_.size() == records || count == 0xFF) throwMapFormat();
                const ClassEntry e = readClassEntry(bits, true);
                kinds |= e.value;
                classEntries_.push_back(e);
                ++count;
            }
            // The low byte joins the value fields of the group's entries. First record 5, two
            // entries with values 1 and 4: 0x02000505.
            group = (first << 8) | (count << 24) | (kinds & 0xFF);
        }
    } catch (const os::IOException&) {
        // Codes that no table covers are damage of the block.
        throwMapFormat();
    }
    // The largest index is measured here, so 8 groups need 3 bits and a single group none. Zero
    // groups are handled apart, as groups - 1 would wrap and give 32 bits.
    classEntryIndexBits_ = groups == 0 ? 0 : graphBitLength(groups - 1);
}

// Undoes both stages: what the header stage built goes here, the rest through clearTables.
void RoadGraphData::clear() {
    dictionary_.reset();
    profiles_.reset();
    tables_[First].reset();
    indexTableA_.fill(0);
    indexTableB_.fill(0);
    indexTableC_.fill(0);
    clearTables();
}

// Takes the graph back to the state after its header was read. loaded_ is cleared too, so the next
// ensureTables reads everything again.
void RoadGraphData::clearTables() {
    for (std::uint32_t t = 0; t < TableCount; ++t)
        if (t != First) tables_[t].reset();
    classDescriptors_ = {};
    accessMasks_ = {};
    profileKeys_.clear(true);
    classMasks_ = {};
    classMaskValues_ = {};
    laneIndex_ = {};
    conditionRules_ = {};
    classEntryGroups_ = {};
    classEntries_ = {};
    laneIndexTable_.fill(0);
    nodeLinks_ = {};
    laneIndexBits_ = 0;
    classEntryIndexBits_ = 0;
    loaded_ = false;
}

// The registry returns the graph only when its last use is gone, and has let go of its lock by
// then, so the delete runs outside it. The caller must not touch the graph after this call.
void RoadGraphData::release() {
    if (RoadGraphData* gone = SharedSectionRegistry::instance().release(this)) delete gone;
}

// ---- SharedSectionRegistry ----

namespace {

// Created by a static initialiser, gone at exit after the registry: it
// guards the registry's creation as well as every operation.
os::Mutex& registryLock() {
    static os::Mutex lock;
    return lock;
}
[[maybe_unused]] const os::Mutex& registryLockMadeEarly = registryLock();

}  // namespace

SharedSectionReleaser::~SharedSectionReleaser() = default;

SharedSectionRegistry& SharedSectionRegistry::instance() {
    // Held just while the registry is fetched or created. It is free again when instance returns,
    // so the operation called on the result can take it.
    os::MutexLock guard(registryLock());
    static SharedSectionRegistry registry;
    return registry;
}

// Holders only point at their graphs, so graphs whose uses never came down to zero are deleted
// here.
SharedSectionRegistry::~SharedSectionRegistry() {
    os::HashMap<MapIdentity, Holder>::Iterator it(holders_);
    while (Holder* h = it.next()) delete h->data;
}

// Each successful call adds one use that needs one release. For a known identity the header
// stream, offset and flag are ignored and the existing graph is shared. The lock stays held while
// the file is read, so two threads cannot parse the same graph twice, but other callers wait that
// long.
RoadGraphData* SharedSectionRegistry::acquire(const MapIdentity& identity, os::InputStream& headerStream,
                                              os::StreamSource& source, std::uint64_t sectionOffset,
                                              bool graphFlag, bool loadDetails) {
    os::MutexLock guard(registryLock());
    RoadGraphData* data = nullptr;
    if (Holder* h = holders_.find(identity)) {
        ++h->uses;
        data = h->data;
    } else {
        auto made = std::make_unique<RoadGraphData>(headerStream, source, sectionOffset, graphFlag);
        made->setKey(identity);
        // made still owns the graph here, so a failed insert frees it. The key is set beforehand
        // because release finds the holder through it.
        if (!holders_.insert(identity, Holder{made.get(), 1})) throw std::bad_alloc();
        data = made.release();
    }
    if (loadDetails) {
        try {
            data->ensureTables(source);
        } catch (...) {
            // The caller gets no graph, so it holds no use of it.
            Holder* h = holders_.find(identity);
            // If another map holds the graph too, 2 uses go back to 1 and it stays with its
            // header. If this was the only use, the entry is erased and the graph deleted.
            if (--h->uses == 0) {
                holders_.erase(identity);
                delete data;
            }
            throw;
        }
    }
    return data;
}

// Loads the second stage for a graph the caller already holds, without adding a use. The graph is
// looked up by key, which also gives access to it as non-const; false means that no graph is
// registered under that key.
bool SharedSectionRegistry::loadDetails(const RoadGraphData& data, os::StreamSource& source) {
    os::MutexLock guard(registryLock());
    Holder* h = holders_.find(data.key());
    if (!h) return false;
    h->data->ensureTables(source);
    return true;
}

RoadGraphData* SharedSectionRegistry::release(RoadGraphData* data) {
    if (data == nullptr) return nullptr;
    os::MutexLock guard(registryLock());
    Holder* h = holders_.find(data->key());
    // The decrement stands last, so a graph that merely has the same key as the registered one
    // does not lower its count. With 2 uses the first release returns null and the second returns
    // the graph.
    if (!h || h->data != data || --h->uses != 0) return nullptr;
    // Erased under the same lock as the final decrement, so no acquire can find a graph that is
    // about to be deleted.
    holders_.erase(data->key());
    return data;
}

// An identity without a graph counts as 0. Other threads may change the number as soon as the lock
// is released.
std::uint32_t SharedSectionRegistry::useCount(const MapIdentity& identity) {
    os::MutexLock guard(registryLock());
    const Holder* h = holders_.find(identity);
    return h ? h->uses : 0;
}

// ---- GraphStreamSet ----

GraphStreamSet::GraphStreamSet(os::StreamSource& provider) : provider_(provider.clone()) {
    // The set works on its own clone, so its streams are opened from a source that it owns.
    if (!provider_) throwMapFormat();
    // All streams are opened up front; if one cannot be opened the whole construction fails, so a
    // finished set has no empty slot.
    for (auto& s : streams_) {
        s.reset(provider_->openStream(0, 0));
        if (!s) throwMapFormat();
    }
}

GraphStreamSet::~GraphStreamSet() {
    // Closes the streams while the provider that opened them still exists, whatever the order of
    // the members.
    for (auto& s : streams_) s.reset();
}

// Gives up one reference. The last one deletes the set, so it must have been created with new and
// must not be used by that caller afterwards.
void GraphStreamSet::release() {
    if (--refCount_ == 0) delete this;
}

}  // namespace map
