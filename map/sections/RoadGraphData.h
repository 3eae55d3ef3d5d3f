// The road graph of a routing map ("YRRF"): the header that describes the
// graph and locates its tables, the widths derived from it, and the decoding
// tables and small arrays loaded in a second stage on the first load.  One
// RoadGraphData serves every map object that opens the same map: it lives
// in SharedSectionRegistry, keyed by the map's identity (its stamp and
// release date), and is read-only once its tables are loaded.
//
// The header lies at the map's data offset H; every table position in it is
// stored as a distance d back from there, so the table starts at H - d.
// Tables are read through streams over the whole map file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/HashMap.h"
#include "base/datetime/TimeRule.h"
#include "base/memory/RefObject.h"
#include "base/threads/Mutex.h"
#include "map/formats/decoding/PrefixCodeTable.h"
#include "map/sections/AttributeDictionary.h"
#include "map/sections/RoutingProfile.h"

namespace os {
class BitReader;
class InputStream;
class StreamSource;
}  // namespace os

namespace map {

class MapFileHeader;

// Which map a shared graph belongs to: the header's identity word (its
// stamp) and its release date (number, first and second part), the same
// four parts that name a map in the atlas's routing graph.  Two maps with
// the same identity share one RoadGraphData.
struct MapIdentity {
    std::uint32_t stamp = 0;
    std::uint16_t number = 0;
    std::uint8_t firstPart = 0;
    std::uint8_t secondPart = 0;

    static MapIdentity fromMap(const MapFileHeader& header);
    bool equals(const MapIdentity& other) const { return *this == other; }
    bool operator==(const MapIdentity&) const = default;
};

}  // namespace map

namespace os {
// The registry's buckets go by the stamp.
template <>
struct HashKey<map::MapIdentity> {
    static std::uint32_t hash(const map::MapIdentity& k) { return k.stamp; }
    static bool equal(const map::MapIdentity& a, const map::MapIdentity& b) { return a == b; }
};
}  // namespace os

namespace map {

// The header fields, file positions (0 where a table is absent) and the
// widths derived from them.
struct RoadGraphHeader {
    std::uint32_t version = 0;
    std::uint32_t nodeCount = 0;
    std::uint32_t edgeCount = 0;
    // The incoming-edge list of the last node ends this far before the
    // edge count.
    std::uint32_t incomingShortfall = 0;
    std::array<std::int32_t, 3> minimum{};  // x, y, z
    std::array<std::int32_t, 3> maximum{};
    std::uint32_t classDescriptorCount = 0;
    std::uint32_t borderNodeCount = 0;
    std::uint16_t language = 0;
    std::uint32_t profileKeyCount = 0;
    std::uint32_t profileCount = 0;

    std::uint64_t edgeIndexTable = 0;
    std::uint64_t textAreaEnd = 0;
    std::uint64_t borderNodeList = 0;
    std::uint64_t adjacencyTable = 0;
    std::uint64_t classDescriptorTable = 0;
    std::uint64_t firstTable = 0;  // the decoding table of the map's texts
    std::uint64_t textArea = 0;
    std::uint64_t xDeltaTable = 0;
    std::uint64_t yDeltaTable = 0;
    std::uint64_t nodeRecords = 0;
    std::uint64_t edgeRecords = 0;
    std::uint64_t edgeDetails = 0;
    std::uint64_t roadSpatialIndex = 0;

    std::uint32_t costWidth = 0;
    std::uint32_t edgeFieldWidthA = 0;
    std::uint32_t edgeFieldWidthB = 0;
    std::uint32_t edgeFieldMaskB = 0;
    std::uint32_t edgeFieldWidthC = 0;
    std::uint32_t classIndexWidth = 0;
    std::uint32_t edgeFieldWidthD = 0;
    std::uint8_t storedByte47 = 0;
    std::uint32_t tableEncoding = 0;
    std::uint32_t coordinateBits = 0;
    std::uint8_t storedByte51 = 0;
    std::uint32_t edgeOffsetWidth = 0;
    std::uint64_t attributeTable = 0;

    bool hasJunctions = false;
    std::uint32_t junctionKeyExtraWidth = 0;
    std::uint64_t junctionPayloads = 0;
    std::uint64_t junctionKeys = 0;
    std::uint64_t junctionTable = 0;
    std::uint32_t junctionCount = 0;

    bool hasRestrictionKinds = false;
    std::uint64_t restrictionKindTable = 0;

    std::uint64_t optionalTable = 0;
    std::uint32_t optionalValue = 0;
    std::uint32_t storedWidth = 0;
    std::uint32_t restrictionValueWidth = 0;
    std::uint64_t oldLayoutTable = 0;
    std::uint64_t shapePointCountTable = 0;
    std::uint64_t nameCountTable = 0;
    std::uint32_t maskA = 0;
    std::uint32_t maskB = 0;
    std::uint32_t flagFieldWidth = 0;
    std::uint64_t furtherTable = 0;
    std::uint64_t nodeLinkDirectory = 0;
    bool extraEdgeLists = false;
    std::uint64_t attributeDictionary = 0;
    bool profileOverride = false;
    bool storedFlag74 = false;

    bool hasViaTables = false;
    std::array<std::uint64_t, 3> viaTables{};

    // Versions 27 on.
    std::uint32_t laneFieldCount = 0;
    std::array<std::uint8_t, 2> storedBytes76{};
    std::uint32_t matrixRowWidth = 0;
    std::uint32_t matrixRowCount = 0;
    std::uint32_t classMaskCount = 0;
    std::uint64_t flagMatrix = 0;
    std::uint64_t classMaskBlock = 0;
    std::uint64_t laneIndexBlock = 0;
    std::uint64_t edgeOffsetTable = 0;
    std::uint64_t nodeCoordinateTable = 0;
    std::uint64_t viaNodeLists = 0;
    std::uint64_t classMaskTable = 0;
    std::uint32_t matrixUnit = 0;

    std::uint32_t descriptorLevel = 0;
    bool hasConditions = false;
    std::uint64_t conditionRules = 0;
    std::uint64_t conditionTable = 0;
    std::uint64_t conditionRecordList = 0;
    bool hasClassEntries = false;
    std::uint64_t classEntries = 0;
    bool newerClassEntryLayout = false;

    // Versions 30 on.
    std::array<std::uint64_t, 2> laneTables{};
    std::uint32_t maskC = 0;
    // Versions 31 on.
    std::array<bool, 2> storedBits85{};

    // Derived.
    std::uint32_t nodeIdBits = 0;
    std::uint32_t edgeIdBits = 0;
    std::uint32_t xBits = 0;
    std::uint32_t yBits = 0;
    std::uint32_t zBits = 0;
    std::uint32_t profileIndexBits = 0;
    std::uint32_t matrixRowWidthBits = 0;
    std::uint32_t rowCountBits = 0;
    std::uint32_t classMaskBits = 0;
    std::uint32_t laneFieldBits = 0;
    std::uint32_t nodeRecordBits = 0;
    std::uint32_t edgeRecordBits = 0;
};

// One class entry: the rules that apply to a class of edges.
struct ClassEntry {
    std::uint32_t kind = 0;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t c = 0;
    std::uint32_t value = 0;
    std::uint32_t extra = 0;
};

// Where the node links lie (positions in the map file).
struct NodeLinkDirectory {
    std::uint8_t width = 0;
    std::int64_t indexPosition = 0;
    std::int64_t listPosition = 0;
    std::int32_t totalLinks = 0;
};

class RoadGraphData {
public:
    using IndexTable = std::array<std::uint8_t, 33>;

    // Reads the header from byte 0 of headerStream, which starts at file
    // offset sectionOffset of the map behind source.  A damaged header throws
    // MapFormatException ("Map format exception"); every exception leaves
    // nothing behind.
    RoadGraphData(os::InputStream& headerStream, os::StreamSource& source, std::uint64_t sectionOffset,
                  bool graphFlag);
    ~RoadGraphData();
    RoadGraphData(const RoadGraphData&) = delete;
    RoadGraphData& operator=(const RoadGraphData&) = delete;

    // The second stage, once: the decoding tables, class descriptors,
    // profile keys, node links, class masks, lane index, conditions and
    // class entries.  An exception frees what the stage built and passes
    // on; the header stays, and the next call tries again.
    void ensureTables(os::StreamSource& source);

    // A decoding table at byte offset of stream, in the graph's encoding;
    // anything that keeps it from being read is MapFormatException.
    void readTable(os::InputStream& stream, std::uint64_t offset, PrefixCodeTable& table) const;

    // Frees everything; safe at any point of construction or loading.
    void clear();
    // Gives one use back to the registry and frees the object when it was
    // the last.
    void release();

    bool isLoaded() const { return loaded_; }
    const RoadGraphHeader& header() const { return header_; }
    bool graphFlag() const { return graphFlag_; }
    const MapIdentity& key() const { return key_; }
    void setKey(const MapIdentity& key) { key_ = key; }

    const RoutingProfiles* profiles() const { return profiles_.get(); }
    AttributeDictionary* attributeDictionary() const { return dictionary_.get(); }
    const IndexTable& indexTableA() const { return indexTableA_; }
    const IndexTable& indexTableB() const { return indexTableB_; }
    const IndexTable& indexTableC() const { return indexTableC_; }
    const IndexTable& laneIndexTable() const { return laneIndexTable_; }

    enum Table : std::uint32_t {
        First,
        XDelta,
        YDelta,
        Attribute,
        Junction,
        RestrictionKind,
        OldLayout,
        ShapePointCount,
        NameCount,
        Via1,
        Via2,
        Via3,
        ClassMask,
        Condition,
        Lane1,
        Lane2,
        TableCount
    };
    // Null when the graph has no such table or it is not loaded.
    const PrefixCodeTable* table(Table which) const { return tables_[which].get(); }

    const std::vector<RoadClassDescriptor>& classDescriptors() const { return classDescriptors_; }
    const std::vector<std::uint32_t>& accessMasks() const { return accessMasks_; }
    // The profile index of a profile key, or null.
    const std::uint32_t* profileForKey(std::uint32_t key) const { return profileKeys_.find(key); }
    std::uint32_t profileKeyEntries() const { return profileKeys_.count(); }
    const NodeLinkDirectory& nodeLinks() const { return nodeLinks_; }
    // Versions 29 on: the masks (ascending) and rows of 5-bit values, one
    // row per unit of the width.  Versions 27 and 28: the masks alone.
    const std::vector<std::uint32_t>& classMasks() const { return classMasks_; }
    const std::vector<std::uint8_t>& classMaskValues() const { return classMaskValues_; }
    std::uint32_t classMaskColumns() const { return static_cast<std::uint32_t>(classMasks_.size()); }
    const std::vector<std::uint32_t>& laneIndex() const { return laneIndex_; }
    std::uint32_t laneIndexBits() const { return laneIndexBits_; }
    const std::vector<os::TimeRule>& conditionRules() const { return conditionRules_; }
    // Group words: bits 8-23 the first record, byte 3 the record count, the
    // low byte the or of the records' values.
    const std::vector<std::uint32_t>& classEntryGroups() const { return classEntryGroups_; }
    const std::vector<ClassEntry>& classEntries() const { return classEntries_; }
    std::uint32_t classEntryIndexBits() const { return classEntryIndexBits_; }

    // One class entry record in either layout; extras are read only when
    // asked for (and, in the older layout, when the graph has conditions).
    ClassEntry readClassEntry(os::BitReader& bits, bool withExtras) const;

private:
    void readHeader(os::InputStream& headerStream, os::StreamSource& source);
    void loadTables(os::StreamSource& source);
    void clearTables();
    std::uint64_t position(std::uint32_t backDistance) const;
    std::uint64_t optionalPosition(std::uint32_t backDistance) const;
    void computeWidths();
    void loadTable(os::InputStream& stream, Table which, std::uint64_t offset);
    void readClassDescriptors(os::InputStream& stream);
    void readProfileKeys(os::InputStream& stream);
    void readNodeLinks(os::InputStream& stream);
    void readClassMasks(os::InputStream& stream);
    void readLaneIndex(os::InputStream& stream);
    void readConditions(os::InputStream& stream);
    void readClassEntries(os::InputStream& stream);

    RoadGraphHeader header_;
    std::uint64_t sectionOffset_ = 0;
    bool graphFlag_ = false;
    bool loaded_ = false;
    MapIdentity key_;
    std::unique_ptr<RoutingProfiles> profiles_;
    std::unique_ptr<AttributeDictionary> dictionary_;
    IndexTable indexTableA_{};
    IndexTable indexTableB_{};
    IndexTable indexTableC_{};
    IndexTable laneIndexTable_{};
    std::array<std::unique_ptr<PrefixCodeTable>, TableCount> tables_;
    std::vector<RoadClassDescriptor> classDescriptors_;
    std::vector<std::uint32_t> accessMasks_;
    os::HashMap<std::uint32_t, std::uint32_t> profileKeys_;
    NodeLinkDirectory nodeLinks_;
    std::vector<std::uint32_t> classMasks_;
    std::vector<std::uint8_t> classMaskValues_;
    std::vector<std::uint32_t> laneIndex_;
    std::uint32_t laneIndexBits_ = 0;
    std::vector<os::TimeRule> conditionRules_;
    std::vector<std::uint32_t> classEntryGroups_;
    std::vector<ClassEntry> classEntries_;
    std::uint32_t classEntryIndexBits_ = 0;
};

// What a shared graph is given back to.
class SharedSectionReleaser {
public:
    // Drops one use of data: data itself when that was the last (the caller
    // destroys it), else null.
    virtual RoadGraphData* release(RoadGraphData* data) = 0;
    virtual ~SharedSectionReleaser();
};

// The process-wide table of the road graphs that the maps of one identity
// share, in a hash map by identity.  One global lock covers its creation,
// look-up, construction and the second stage, so two threads opening one
// map get one RoadGraphData and its tables are loaded once.
class SharedSectionRegistry final : public SharedSectionReleaser {
public:
    // Made on the first call; destroyed at exit with the graphs it holds.
    static SharedSectionRegistry& instance();
    ~SharedSectionRegistry() override;

    // A hit adds a use; a miss reads the header (RoadGraphData's exceptions
    // pass on, and nothing is recorded).  With loadDetails the second stage
    // runs as well, once per graph.
    RoadGraphData* acquire(const MapIdentity& identity, os::InputStream& headerStream,
                           os::StreamSource& source, std::uint64_t sectionOffset, bool graphFlag,
                           bool loadDetails);
    // Null for null.
    RoadGraphData* release(RoadGraphData* data) override;
    // Runs the second stage of the graph registered under data's identity.
    // False when the registry does not hold it.
    bool loadDetails(const RoadGraphData& data, os::StreamSource& source);

    // Uses of the graph under identity; 0 when there is none.
    std::uint32_t useCount(const MapIdentity& identity);

private:
    struct Holder {
        RoadGraphData* data = nullptr;
        std::uint32_t uses = 0;
    };

    SharedSectionRegistry() = default;

    os::HashMap<MapIdentity, Holder> holders_;
};

// One map's hold on a shared RoadGraphData, counted among the map and what
// it hands out; the last release gives the map's use back to the registry.
class RoadGraphDataRef : public os::RefObject {
public:
    // Takes over one use of data from the registry.
    explicit RoadGraphDataRef(RoadGraphData& data) : data_(data) {}
    ~RoadGraphDataRef() override { data_.release(); }
    RoadGraphDataRef(const RoadGraphDataRef&) = delete;
    RoadGraphDataRef& operator=(const RoadGraphDataRef&) = delete;

    RoadGraphData& data() const { return data_; }

private:
    RoadGraphData& data_;
};

// Eleven streams over the whole map, one per kind of table, so that a reader
// of one kind never moves the cursor of another.  Counted: the creator holds
// the first reference.
class GraphStreamSet {
public:
    enum Kind : std::uint32_t {
        Nodes,        // node records, border node list
        Edges,        // edge records, via node lists, texts
        Details,      // edge details and shape points
        Junctions,    // junction keys and payloads
        Matrix,       // flag matrix, node links
        EdgeIndex,    // edge index table
        Adjacency,    // adjacency table
        EdgeOffsets,  // per-edge offset table
        Coordinates,  // node coordinates
        Spare1,
        Spare2,
        KindCount
    };

    // Throws MapFormatException when the provider gives no stream.
    explicit GraphStreamSet(os::StreamSource& provider);

    void addRef() { ++refCount_; }
    // Frees the set with its last reference.
    void release();
    std::uint32_t refCount() const { return refCount_; }

    os::InputStream& stream(Kind kind) const { return *streams_[kind]; }
    os::StreamSource& provider() const { return *provider_; }

private:
    ~GraphStreamSet();

    std::uint32_t refCount_ = 1;
    std::unique_ptr<os::StreamSource> provider_;
    std::array<std::unique_ptr<os::InputStream>, KindCount> streams_;
};

}  // namespace map
