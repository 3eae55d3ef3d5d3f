// The reader of one spatial index of a classic vector map: a quad tree over
// the whole globe whose nodes name ranges of record ids.  The tree starts
// with a grid of level-11 cells; every node below is reached through its
// parent, read lazily straight from the index's bit stream.  Indexes of
// versions 1 and 2 also say which object type groups each subtree holds, so
// that a query for some types can leave whole subtrees out.
//
// A query is started once (rectangle, visible area or nearest first) and
// then consumed node by node and record by record, so callers can stop
// early; forEachRecord enumerates a rectangle through a callback over a
// cache of decoded nodes that survives between calls.  The index gives its
// caches back to the memory-pressure registry when asked.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/collections/BitSet.h"
#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/memory/MemoryPressure.h"
#include "base/streams/BitReader.h"

namespace os {
class InputStream;
class StreamSource;
}  // namespace os

namespace map {

class MapRenderContextSeam;
class ObjectTypeSet;
class SearchCallback;

// One node of the tree in memory.  Query lists hold copies of nodes; the
// node cache of forEachRecord holds nodes linked from their parents' child
// entries.  Nodes are recycled rather than freed, so that their sets and
// vectors keep their storage from one query to the next.
struct SpatialIndexNode {
    struct Child {
        os::Rect rect;
        // Bit offset of the child's body from the start of the node data;
        // the child exists when it is above 0.
        std::int64_t position = 0;
        // Bit i is set when entry i of the node's group list lies in this child.
        os::BitSet groups;
        // The decoded child in the node cache, or none.
        SpatialIndexNode* cached = nullptr;
    };

    std::uint8_t level = 0;
    os::Rect rect;
    std::uint32_t first = 0;
    std::uint32_t count = 0xFFFFFFFFu;
    std::int64_t key = 0;
    // The child entry of another cached node that points at this one.
    Child* owner = nullptr;
    Child children[4];
    os::BitSet groupSet;
    // Low 14 bits: a group number; top 2 bits: the primary child's number
    // among the existing children, minus 1.
    os::Vector<std::uint16_t> groupList;
    os::Vector<std::uint32_t> recordIds;
    bool idsRead = false;
    // The group count its sets and list have room for.
    std::uint32_t roomFor = 0;
    // Which cache list holds the node.
    enum : std::uint8_t { kNone, kIdle, kInUse };
    std::uint8_t cacheList = kNone;

    // List links (query lists, the free chain, the cache lists).
    SpatialIndexNode* prev = nullptr;
    SpatialIndexNode* next = nullptr;
    // Arrival in the priority queue.
    std::uint64_t sequence = 0;

    // Makes the node as a freshly read one would be, keeping its storage.
    void reset();
    // Copies the tree data of another node (not its cache links, not its
    // record ids) into this one, reusing this node's storage.
    void assignFrom(const SpatialIndexNode& other);
    // Bytes held by the node and its storage.
    std::uint32_t footprint() const;
};

class SpatialIndex {
public:
    // Query modes.
    static constexpr int kRect = 0;
    static constexpr int kVisible = 1;
    static constexpr int kNearest = 2;
    // Most nodes the cache of forEachRecord keeps.
    static constexpr std::uint32_t kCacheNodes = 8192;
    // Added to the running key when a nearest query has nothing left: the
    // square of about 914 km in map units.
    static constexpr std::int64_t kDryKeyStep = 2399420400539778LL;

    SpatialIndex();
    ~SpatialIndex();
    SpatialIndex(const SpatialIndex&) = delete;
    SpatialIndex& operator=(const SpatialIndex&) = delete;

    // Keeps the source (borrowed; it must outlive the index or the next
    // close), opens the index's own stream at offset (length 0 reaches to
    // the end of the source) and reads the header.  An offset of 0 or past
    // the end of the source leaves the index closed.  A damaged header gives
    // MapFormatException and leaves the index closed.
    void open(os::StreamSource* source, std::uint32_t offset, std::uint32_t length, bool hasVersionByte,
              std::uint8_t defaultVariant);
    // Forgets the source and deletes the stream.
    void close();

    bool isOpen() const { return stream_ != nullptr; }
    os::StreamSource* source() const { return source_; }
    os::InputStream* stream() const { return stream_.get(); }
    std::uint32_t offset() const { return offset_; }
    bool hasVersionByte() const { return hasVersionByte_; }
    std::uint8_t gridVariant() const { return gridVariant_; }
    std::uint8_t version() const { return version_; }
    bool hasGroups() const { return hasGroups_; }
    std::uint16_t groupCount() const { return groupCount_; }
    std::uint16_t typeTableLength() const { return typeTableLength_; }
    std::uint32_t recordIdWidth() const { return recordIdWidth_; }
    std::uint32_t recordIndexWidth() const { return recordIndexWidth_; }
    std::uint32_t childPositionWidth() const { return childPositionWidth_; }
    int deepestLevel() const { return deepest_; }
    std::uint32_t typeTablePosition() const { return typeTablePosition_; }
    std::uint32_t nodeDataPosition() const { return nodeDataPosition_; }
    std::uint32_t recordsPosition() const { return recordsPosition_; }

    // Record ids in the records area.
    std::uint32_t recordCount() const;

    // Reads the level-11 cells; the queries call it whenever the list is empty.
    void loadTopCells();
    std::uint32_t topCellCount() const { return topCells_.size(); }
    const SpatialIndexNode& topCell(std::uint32_t i) const { return *topCells_[i]; }
    // Reads the body of the node at a bit position of the node data; the
    // caller has set the node's level, rectangle and, below the top, its
    // group list.
    void readNodeAt(std::int64_t position, SpatialIndexNode& node);
    void readNodeBody(os::BitReader& reader, SpatialIndexNode& node);
    // Fills groupSet (sized by the caller to group count + 1 bits) with the
    // type groups that hold types of the set; null admits every type.
    void wantedGroups(ObjectTypeSet* typeSet, os::BitSet& groupSet);

    // Starts a rectangle query, or refines the running one when the new
    // rectangle lies inside its rectangle at no lower level.
    void queryRect(const os::Rect& rect, int level, const os::BitSet* filter);
    // Starts a visible-area query: nodes the context shows, by type group.
    void queryVisible(MapRenderContextSeam& context, int level, const os::BitSet* filter,
                      ObjectTypeSet* typeSet);
    // Starts a nearest-first query around a point.
    void queryNearest(const os::Point& point, const os::BitSet* filter, ObjectTypeSet* typeSet);
    // Selects the next node of the running query; false when there is none.
    bool nextNode();
    // The next record id of the query that passes the record filter.  With
    // stayInNode the selected node is not left (except in a visible-area
    // query with queued nodes, where one more node is selected).
    bool nextRecord(std::uint32_t& id, bool stayInNode);
    // Drops the rest of the selected node's records; returns how many.
    std::uint32_t skipNode();
    void finish();
    bool isFinished();
    // Enumerates the records of the nodes of the rectangle at level through
    // the callback; returns the smallest squared distance from rect to a top
    // cell that holds a wanted group (0 when one overlaps; all ones when
    // none does).  groupSetCache is filled on first use; callers keep it.
    std::uint64_t forEachRecord(const os::Rect& rect, int level, ObjectTypeSet* typeSet,
                                os::BitSet& groupSetCache, const os::BitSet* filter, std::int32_t value,
                                std::uint8_t flags, void* context, SearchCallback& callback);

    int currentLevel() const { return currentLevel_; }
    const os::Rect& currentRect() const { return currentRect_; }
    float radius() const { return radius_; }
    int mode() const { return mode_; }
    std::int64_t runningKey() const { return runningKey_; }

    // The registered release: frees caches and recycled nodes.
    std::uint32_t releaseMemory(std::uint32_t amount);

    // Nodes held by the cache of forEachRecord, and the bytes they take.
    std::uint32_t cachedNodeCount() const { return idle_.count + inUse_.count; }
    std::uint64_t cacheBytes() const;
    // Node bodies read from the stream since the index was made.
    std::uint64_t nodeReads() const { return nodeReads_; }

private:
    // Reads bit fields through a window of the stream: a query's nodes lie
    // close together in the node data (a subtree is stored in one piece) and
    // its record ids in runs, so most starts land in the window already read
    // and cost no stream call.  Bits are taken low bit first from
    // little-endian bytes, as the bit reader takes them from its words.
    class Bits {
    public:
        // Starts at an absolute bit position of the stream.  The stream's
        // bytes never change while the index is open, so a window of the
        // same stream stays valid; read refills it where a field leaves it.
        void start(os::InputStream& stream, std::uint64_t bit) {
            const bool inWindow = stream_ == &stream && bit >= base_ * 8 && bit < (base_ + kChunk) * 8;
            stream_ = &stream;
            bit_ = bit;
            if (!inWindow) fill();
        }
        // At most 32 bits.
        std::uint32_t read(std::uint32_t n) {
            if (n == 0) return 0;
            std::uint64_t at = bit_ - base_ * 8;
            if (at + n > kChunk * 8ull) {
                fill();
                at = bit_ - base_ * 8;
            }
            const std::uint8_t* b = buffer_ + at / 8;
            const std::uint64_t word =
                static_cast<std::uint64_t>(b[0]) | static_cast<std::uint64_t>(b[1]) << 8 |
                static_cast<std::uint64_t>(b[2]) << 16 | static_cast<std::uint64_t>(b[3]) << 24 |
                static_cast<std::uint64_t>(b[4]) << 32;
            bit_ += n;
            return static_cast<std::uint32_t>((word >> (at % 8)) & ((1ull << n) - 1));
        }
        std::uint64_t position() const { return bit_; }
        // Drops the window: the next start reads the stream again.
        void forget() { stream_ = nullptr; }

    private:
        static constexpr std::uint32_t kChunk = 128;
        void fill();
        os::InputStream* stream_ = nullptr;
        std::uint64_t base_ = 0;   // the stream byte of buffer_[0]
        std::uint32_t bytes_ = 0;  // bytes of the buffer read from the stream
        std::uint64_t bit_ = 0;
        std::uint8_t buffer_[kChunk + 8] = {};
    };

    struct NodeList {
        SpatialIndexNode* head = nullptr;
        SpatialIndexNode* tail = nullptr;
        std::uint32_t count = 0;
        void pushFront(SpatialIndexNode* n);
        void pushBack(SpatialIndexNode* n);
        void unlink(SpatialIndexNode* n);
        SpatialIndexNode* popFront();
    };

    void readHeader(bool hasVersionByte, std::uint8_t defaultVariant);
    void clearHeader();
    void closeLocked();
    std::uint32_t cellsInBand(std::uint32_t band) const;
    void needBits(const os::BitReader& reader, std::uint64_t bits) const;
    void needBits(const Bits& reader, std::uint64_t bits) const;
    template <class Reader>
    void decodeBody(Reader& reader, SpatialIndexNode& node);
    std::uint32_t readFirstIndexAt(std::int64_t position);
    void countRead();
    void startBudget();
    std::uint64_t nodeDataBits() const;
    void emptyWanted();

    SpatialIndexNode* takeNode();
    void prepareNode(SpatialIndexNode& n) const;
    void freeNode(SpatialIndexNode* n);
    static SpatialIndexNode* allocateNode();
    static void deleteNode(SpatialIndexNode* n);
    void freeList(NodeList& list);
    std::uint32_t destroyList(NodeList& list);
    void clearQueue();
    std::uint32_t destroyQueue();
    void queueInsert(SpatialIndexNode* n);
    static bool queuedBefore(const SpatialIndexNode* a, const SpatialIndexNode* b);
    SpatialIndexNode* queueTake();
    SpatialIndexNode* queuePopSmallest();

    bool nodePasses(const os::Rect& rect) const;
    std::int64_t nearestKey(const os::Rect& rect) const;
    void setTargetLevel(int level);
    void resetQuery();
    void startQuery();
    void expandChildren(const SpatialIndexNode& node, NodeList& list);
    void selectNode(const SpatialIndexNode& node);
    void deliver(SpatialIndexNode* n);
    bool nextNodeLocked();
    void setRunningKey(std::int64_t key);
    void recordRange(std::uint32_t first, std::uint32_t count, std::uint64_t& begin,
                     std::uint64_t& end) const;
    void setRange(std::uint64_t begin, std::uint64_t end);
    bool nodeDone() const;
    // Reads the records of [at, end) until one passes the record filter and
    // stores where it stopped.
    bool readRun(std::uint32_t& id, std::uint64_t at, std::uint64_t end);

    SpatialIndexNode* cacheNode();
    void releaseCached(SpatialIndexNode* n);
    void expandCached(SpatialIndexNode& node);
    void readRecordIds(SpatialIndexNode& n);

    // Open state and header.
    os::StreamSource* source_ = nullptr;
    std::unique_ptr<os::InputStream> stream_;
    std::unique_ptr<os::InputStream> recordsStream_;
    std::uint64_t streamBits_ = 0;
    std::uint32_t offset_ = 0;
    bool hasVersionByte_ = false;
    std::uint8_t gridVariant_ = 0;
    std::uint8_t version_ = 0;
    std::uint16_t topCellCount_ = 0;
    std::uint32_t recordsPosition_ = 0;
    std::uint32_t recordsSize_ = 0;
    std::uint32_t childPositionWidth_ = 0;
    std::uint32_t recordIdWidth_ = 0;
    std::uint32_t recordIndexWidth_ = 0;
    int deepest_ = 0;
    bool hasGroups_ = false;
    std::uint16_t groupCount_ = 0;
    std::uint16_t typeTableLength_ = 0;
    std::uint32_t typeTablePosition_ = 0;
    std::uint32_t nodeDataPosition_ = 0;
    os::Vector<std::uint32_t> typeTable_;  // code << 16 | group
    os::Vector<SpatialIndexNode*> topCells_;

    // Query state.
    os::MemoryPressure::Handle holder_ = nullptr;
    // The record range of the selected node.  nextRecord reads the rest of
    // it without the holder's mutex, and a release reads both to see whether
    // the query has finished, so they are atomic; everything else writes
    // them with the mutex held.
    std::atomic<std::uint64_t> current_{0};
    std::atomic<std::uint64_t> end_{0};
    NodeList pending_;
    NodeList delivered_;
    NodeList spare_;
    os::Vector<SpatialIndexNode*> queue_;
    std::uint64_t queueSequence_ = 0;
    os::Rect queryRect_;
    MapRenderContextSeam* context_ = nullptr;
    int targetLevel_ = 32;
    int currentLevel_ = 0;
    os::Rect currentRect_;
    int mode_ = kRect;
    os::Point point_{0, 0};
    std::int64_t runningKey_ = 0;
    float radius_ = 0.0f;
    const os::BitSet* filter_ = nullptr;
    std::uint32_t hitsRatio_ = 0;
    os::BitSet wanted_;
    NodeList idle_;
    NodeList inUse_;
    os::Vector<SpatialIndexNode*> stack_;

    // The record reader stays where the last record was read, so that a run
    // of records costs one stream read per buffer.
    Bits recordBits_;
    std::uint64_t recordReaderAt_ = ~0ull;
    Bits nodeBits_;

    // A damaged file may point many parents at one node: the reads of one
    // query are bounded by what a tree of the node data's size can need.
    std::uint64_t readBudget_ = 0;
    std::uint64_t nodeReads_ = 0;
};

}  // namespace map
