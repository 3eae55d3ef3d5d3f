// The index header, the top-level grid, node bodies and the choice of type
// groups.  The queries and the node cache are in SpatialIndexQueries.cpp.
#include "map/formats/SpatialIndex.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/memory/Memory.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/formats/indexes/ObjectTypeSet.h"

namespace map {

namespace {

// Cells per band of grid variant 1, from the south pole up: the cells stay
// about as wide as they are high.
constexpr std::uint8_t kVariant1Cells[32] = {3,  9,  16, 22, 27, 33, 38, 43, 47, 51, 55, 58, 60, 62, 63, 64,
                                             64, 63, 62, 60, 58, 55, 51, 47, 43, 38, 33, 27, 22, 16, 9,  3};

// Rows of the distribution code: the existing children (numbered 1 to n in
// quadrant order) that hold a group, the primary one first; 0 ends a row.
constexpr std::uint8_t kDistribution[32][4] = {{1, 0, 0, 0}, {1, 2, 0, 0}, {2, 0, 0, 0}, {2, 1, 0, 0},
                                               {1, 2, 3, 0}, {1, 3, 0, 0}, {2, 1, 3, 0}, {2, 3, 0, 0},
                                               {3, 0, 0, 0}, {3, 1, 0, 0}, {3, 1, 2, 0}, {3, 2, 0, 0},
                                               {1, 2, 3, 4}, {1, 2, 4, 0}, {1, 3, 4, 0}, {1, 4, 0, 0},
                                               {2, 1, 3, 4}, {2, 1, 4, 0}, {2, 3, 4, 0}, {2, 4, 0, 0},
                                               {3, 1, 2, 4}, {3, 1, 4, 0}, {3, 2, 4, 0}, {3, 4, 0, 0},
                                               {4, 0, 0, 0}, {4, 1, 0, 0}, {4, 1, 2, 0}, {4, 1, 2, 3},
                                               {4, 1, 3, 0}, {4, 2, 0, 0}, {4, 2, 3, 0}, {4, 3, 0, 0}};

// Existing children by child mask (a table: without a popcount instruction
// in the target, std::popcount is a library call on every node).
constexpr std::uint8_t kChildCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// Code widths by the number of existing children.
constexpr std::uint32_t kCodeWidth[5] = {0, 0, 2, 4, 5};

// Cells smaller than a map unit would follow below this depth.
constexpr std::uint32_t kMaxDepth = 26;

[[noreturn]] void damaged() { throwDamaged(u"spatial index"); }

}  // namespace

void SpatialIndexNode::reset() {
    // The sets keep their bits: a body read sizes and clears what it fills,
    // and the cache clears the group set it builds.
    level = 0;
    rect = os::Rect();
    first = 0;
    count = 0xFFFFFFFFu;
    key = 0;
    owner = nullptr;
    for (Child& c : children) {
        c.rect = os::Rect();
        c.position = 0;
        c.cached = nullptr;
    }
    groupList.resizeNoInit(0);
    recordIds.resizeNoInit(0);
    idsRead = false;
}

namespace {

// Copies bits into a set that keeps its storage when it is large enough.
void copyBits(os::BitSet& to, const os::BitSet& from) {
    to.clear();
    if (from.isNull()) {
        if (!to.isNull()) to.resize(0);
        return;
    }
    to.resize(from.size());
    to.orWith(from);
}

}  // namespace

void SpatialIndexNode::assignFrom(const SpatialIndexNode& other) {
    level = other.level;
    rect = other.rect;
    first = other.first;
    count = other.count;
    key = other.key;
    owner = nullptr;
    for (int k = 0; k < 4; ++k) {
        children[k].rect = other.children[k].rect;
        children[k].position = other.children[k].position;
        copyBits(children[k].groups, other.children[k].groups);
        children[k].cached = nullptr;
    }
    copyBits(groupSet, other.groupSet);
    if (!groupList.resizeNoInit(other.groupList.size())) throw std::bad_alloc();
    if (other.groupList.size())
        std::memcpy(groupList.data(), other.groupList.data(), other.groupList.size() * sizeof(std::uint16_t));
    recordIds.resizeNoInit(0);
    idsRead = false;
}

std::uint32_t SpatialIndexNode::footprint() const {
    std::uint64_t bytes = sizeof(SpatialIndexNode);
    for (const Child& c : children) bytes += c.groups.capacity() * 8;
    bytes += groupSet.capacity() * 8;
    bytes += groupList.capacity() * sizeof(std::uint16_t);
    bytes += recordIds.capacity() * sizeof(std::uint32_t);
    return static_cast<std::uint32_t>(bytes);
}

SpatialIndex::SpatialIndex() {
    holder_ = os::MemoryPressure::instance().add(this, &SpatialIndex::releaseMemory, 4);
}

SpatialIndex::~SpatialIndex() {
    // Unregister first: a release from another thread must not find a
    // half-destroyed index.
    os::MemoryPressure::instance().remove(holder_);
    closeLocked();
    destroyList(spare_);
}

void SpatialIndex::clearHeader() {
    version_ = 0;
    topCellCount_ = 0;
    recordsPosition_ = 0;
    recordsSize_ = 0;
    childPositionWidth_ = 0;
    recordIdWidth_ = 0;
    recordIndexWidth_ = 0;
    deepest_ = 10;
    hasGroups_ = false;
    groupCount_ = 0;
    typeTableLength_ = 0;
    typeTablePosition_ = 0;
    nodeDataPosition_ = 0;
    typeTable_.resizeNoInit(0);
    streamBits_ = 0;
}

void SpatialIndex::open(os::StreamSource* source, std::uint32_t offset, std::uint32_t length,
                        bool hasVersionByte, std::uint8_t defaultVariant) {
    close();
    os::CacheWork work(*os::MemoryPressure::holderOf(holder_));
    offset_ = offset;
    hasVersionByte_ = hasVersionByte;
    gridVariant_ = defaultVariant;
    if (!source) return;
    // The offset comes from the map header: 0 would read the map's own
    // header as an index, and a stream past the end would read nothing but
    // zeros, which a node reader cannot tell from an empty index.
    if (offset == 0 || offset >= source->size()) return;
    source_ = source;
    stream_.reset(source->openStream(offset, length));
    recordsStream_.reset(source->openStream(offset, length));
    if (!stream_ || !recordsStream_) {
        closeLocked();
        throw std::bad_alloc();
    }
    try {
        readHeader(hasVersionByte, defaultVariant);
    } catch (...) {
        closeLocked();
        throw;
    }
}

void SpatialIndex::readHeader(bool hasVersionByte, std::uint8_t defaultVariant) {
    os::InputStream& in = *stream_;
    const std::uint64_t size = in.size();
    std::uint8_t h[19] = {};
    const std::uint32_t got = in.read(h, sizeof h);
    std::uint32_t at = 0;
    auto u8 = [&]() -> std::uint32_t {
        if (at >= got) damaged();
        return h[at++];
    };
    auto u16 = [&]() -> std::uint32_t { return u8() | u8() << 8; };
    auto u32 = [&]() -> std::uint32_t { return u16() | u16() << 16; };

    version_ = hasVersionByte ? static_cast<std::uint8_t>(u8()) : 0;
    topCellCount_ = static_cast<std::uint16_t>(u16());
    const std::uint32_t recordsOffset = u32();
    recordsSize_ = u32();
    childPositionWidth_ = u8();
    recordIdWidth_ = u8();
    recordIndexWidth_ = version_ == 2 ? u8() : recordIdWidth_;
    const std::uint32_t depth = u8();
    if (version_ == 1 || version_ == 2) {
        groupCount_ = static_cast<std::uint16_t>(u16());
        typeTableLength_ = static_cast<std::uint16_t>(u16());
        hasGroups_ = groupCount_ != 0;
        gridVariant_ = 1;
    } else {
        gridVariant_ = version_ == 0 ? defaultVariant : 0;
    }
    if (childPositionWidth_ > 32 || recordIdWidth_ > 32 || recordIndexWidth_ > 32 || depth > kMaxDepth)
        damaged();
    // A group number must fit the 14 bits of a group list entry.
    if (groupCount_ > 0x3FFF) damaged();
    deepest_ = static_cast<int>(depth) + 10;

    typeTablePosition_ = at;
    nodeDataPosition_ = at + 4u * typeTableLength_;
    const std::uint64_t records = static_cast<std::uint64_t>(at) + recordsOffset;
    if (nodeDataPosition_ > size || records + (recordsSize_ + 7ull) / 8 > size) damaged();
    recordsPosition_ = static_cast<std::uint32_t>(records);
    streamBits_ = size * 8;

    if (typeTableLength_) {
        if (!typeTable_.resizeNoInit(typeTableLength_)) throw std::bad_alloc();
        in.seek(typeTablePosition_, 1);
        std::uint8_t entry[4];
        for (std::uint32_t i = 0; i < typeTableLength_; ++i) {
            if (in.read(entry, 4) != 4) damaged();
            const std::uint32_t code = entry[0] | entry[1] << 8;
            const std::uint32_t group = entry[2] | entry[3] << 8;
            if (hasGroups_ && group > groupCount_) damaged();
            typeTable_[i] = code << 16 | group;
        }
    }
    setRange(0, 0);
}

void SpatialIndex::close() {
    os::CacheWork work(*os::MemoryPressure::holderOf(holder_));
    closeLocked();
}

void SpatialIndex::closeLocked() {
    resetQuery();
    queryRect_ = os::Rect();
    // The cache before the top cells: cached nodes hang from child entries.
    destroyList(idle_);
    destroyList(inUse_);
    recordReaderAt_ = ~0ull;
    // A stream opened later may take the address of these ones.
    recordBits_.forget();
    nodeBits_.forget();
    stream_.reset();
    recordsStream_.reset();
    source_ = nullptr;
    for (SpatialIndexNode* n : topCells_) deleteNode(n);
    topCells_.resizeNoInit(0);
    clearHeader();
}

std::uint32_t SpatialIndex::recordCount() const { return recordIdWidth_ ? recordsSize_ / recordIdWidth_ : 0; }

std::uint32_t SpatialIndex::cellsInBand(std::uint32_t band) const {
    return gridVariant_ == 1 ? kVariant1Cells[band] : 64;
}

void SpatialIndex::Bits::fill() {
    base_ = bit_ / 8;
    stream_->seek(static_cast<std::int64_t>(base_), 1);
    bytes_ = stream_->read(buffer_, kChunk);
    // Past the end of the stream the bits read as 0, as with the bit reader.
    std::memset(buffer_ + bytes_, 0, sizeof buffer_ - bytes_);
}

void SpatialIndex::needBits(const Bits& r, std::uint64_t bits) const {
    if (r.position() + bits > streamBits_) damaged();
}

void SpatialIndex::needBits(const os::BitReader& r, std::uint64_t bits) const {
    const std::int64_t at = (r.basePosition + r.wordOffset) * 8 + r.bitPosition;
    if (at < 0 || static_cast<std::uint64_t>(at) + bits > streamBits_) damaged();
}

void SpatialIndex::countRead() {
    ++nodeReads_;
    if (readBudget_ == 0) damaged();
    --readBudget_;
}

void SpatialIndex::startBudget() {
    // A tree reads each node at most once per query, and every node below
    // the top takes at least the child mask of its parent.
    readBudget_ = 2 * nodeDataBits() + 4ull * topCellCount_ + 16;
}

void SpatialIndex::loadTopCells() {
    if (!stream_ || !topCells_.isEmpty() || topCellCount_ == 0) return;
    if (!topCells_.reserve(topCellCount_)) throw std::bad_alloc();
    startBudget();
    try {
        Bits& r = nodeBits_;
        r.start(*stream_, nodeDataPosition_ * 8ull);
        for (std::uint32_t i = 0; i < topCellCount_; ++i) {
            needBits(r, 11);
            const std::uint32_t column = r.read(6);
            const std::uint32_t band = r.read(5);
            const std::int64_t n = cellsInBand(band);
            if (column >= n) damaged();
            SpatialIndexNode* cell = allocateNode();
            topCells_.pushBack(cell);
            cell->level = 11;
            cell->rect.x0 =
                static_cast<std::int32_t>((static_cast<std::int64_t>(column) * 2048 / n - 1024) << 20);
            cell->rect.x1 = static_cast<std::int32_t>(
                ((static_cast<std::int64_t>(column) * 2048 + 2048) / n - 1024) << 20);
            cell->rect.y0 = static_cast<std::int32_t>((static_cast<std::int64_t>(band) - 16) << 25);
            cell->rect.y1 =
                static_cast<std::int32_t>(((static_cast<std::int64_t>(band) - 16) << 25) + (1 << 25) - 0);
            decodeBody(r, *cell);
        }
    } catch (...) {
        for (SpatialIndexNode* n : topCells_) deleteNode(n);
        topCells_.resizeNoInit(0);
        throw;
    }
    const std::uint32_t total = recordCount();
    for (std::uint32_t i = 0; i < topCells_.size(); ++i) {
        SpatialIndexNode& cell = *topCells_[i];
        cell.count = (i + 1 < topCells_.size() ? topCells_[i + 1]->first : total) - cell.first;
    }
}

std::uint64_t SpatialIndex::nodeDataBits() const {
    // The node data ends where the records begin, or else with the stream.
    const std::uint64_t end = recordsPosition_ > nodeDataPosition_ ? recordsPosition_ * 8ull : streamBits_;
    return end > nodeDataPosition_ * 8ull ? end - nodeDataPosition_ * 8ull : 0;
}

void SpatialIndex::readNodeAt(std::int64_t position, SpatialIndexNode& node) {
    if (!stream_ || position < 0 || static_cast<std::uint64_t>(position) >= nodeDataBits()) damaged();
    countRead();
    nodeBits_.start(*stream_, nodeDataPosition_ * 8ull + static_cast<std::uint64_t>(position));
    decodeBody(nodeBits_, node);
}

std::uint32_t SpatialIndex::readFirstIndexAt(std::int64_t position) {
    if (!stream_ || position < 0 || static_cast<std::uint64_t>(position) >= nodeDataBits()) damaged();
    countRead();
    nodeBits_.start(*stream_, nodeDataPosition_ * 8ull + static_cast<std::uint64_t>(position));
    needBits(nodeBits_, recordIndexWidth_);
    return nodeBits_.read(recordIndexWidth_);
}

void SpatialIndex::readNodeBody(os::BitReader& r, SpatialIndexNode& node) { decodeBody(r, node); }

template <class Reader>
void SpatialIndex::decodeBody(Reader& r, SpatialIndexNode& node) {
    needBits(r, recordIndexWidth_);
    node.first = r.read(recordIndexWidth_);
    for (SpatialIndexNode::Child& c : node.children) c.position = 0;
    if (node.level >= deepest_) return;

    needBits(r, 4);
    const std::uint32_t mask = r.read(4);
    // Only the children that exist have a position: the last node of the
    // data may end right after them.
    needBits(r, static_cast<std::uint64_t>(kChildCount[mask]) * childPositionWidth_);
    SpatialIndexNode::Child* existing[4];
    std::uint32_t n = 0;
    const std::int32_t halfW =
        static_cast<std::int32_t>((static_cast<std::int64_t>(node.rect.x1) - node.rect.x0) / 2);
    const std::int32_t halfH =
        static_cast<std::int32_t>((static_cast<std::int64_t>(node.rect.y1) - node.rect.y0) / 2);
    for (int k = 0; k < 4; ++k) {
        if (!(mask & (1u << k))) continue;
        SpatialIndexNode::Child& c = node.children[k];
        c.position = r.read(childPositionWidth_);
        const int col = k % 2, row = k / 2;
        c.rect.x0 = node.rect.x0 + col * halfW;
        c.rect.x1 = node.rect.x1 - (1 - col) * halfW;
        c.rect.y0 = node.rect.y0 + row * halfH;
        c.rect.y1 = node.rect.y1 - (1 - row) * halfH;
        existing[n++] = &c;
    }

    const bool top = node.level == 11;
    const bool groupsWanted = mode_ != kNearest || wanted_.size() != 0 || top;
    if (!hasGroups_ || !groupsWanted) return;

    if (top) {
        needBits(r, groupCount_ + 1ull);
        node.groupSet.clear();
        node.groupSet.resize(groupCount_ + 1u);
        node.groupList.resizeNoInit(0);
        for (std::uint32_t j = 0; j <= groupCount_; ++j) {
            if (!r.read(1)) continue;
            if (!node.groupList.pushBack(static_cast<std::uint16_t>(j))) throw std::bad_alloc();
            node.groupSet.set(j, true);
        }
    }
    const std::uint32_t entries = node.groupList.size();
    for (std::uint32_t m = 0; m < n; ++m) {
        existing[m]->groups.clear();
        existing[m]->groups.resize(entries);
    }
    if (n == 0) return;
    const std::uint32_t width = kCodeWidth[n];
    needBits(r, static_cast<std::uint64_t>(width) * entries);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint8_t* row = kDistribution[r.read(width)];
        if (row[0] > n) damaged();
        node.groupList[i] = static_cast<std::uint16_t>((node.groupList[i] & 0x3FFF) | (row[0] - 1) << 14);
        for (int j = 0; j < 4 && row[j]; ++j) {
            if (row[j] > n) damaged();
            existing[row[j] - 1]->groups.set(i, true);
        }
    }
}

void SpatialIndex::wantedGroups(ObjectTypeSet* typeSet, os::BitSet& groupSet) {
    if (!typeSet || typeSet->isAll()) {
        groupSet.setRange(0, groupCount_ + 1u, true);
        return;
    }
    if (!typeSet->hasKind(0)) return;
    // The kind-0 codes of the set's runs of member keys.
    struct {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
    } range;
    ObjectKey low, high;
    if (!typeSet->firstRun(low, high) || !codesOfKind(low, high, 0, range.low, range.high)) return;

    const std::uint32_t length = typeTable_.size();
    std::uint32_t t = 0;
    bool mark = false;
    auto code = [&](std::uint32_t i) { return typeTable_[i] >> 16; };
    // The next range that does not lie within [.., end); false at the end
    // or at a range of another kind.
    auto advance = [&](std::uint32_t end) {
        while (typeSet->nextRun(low, high)) {
            if (!codesOfKind(low, high, 0, range.low, range.high)) return false;
            if (range.low < end && range.high <= end) continue;
            return true;
        }
        return false;
    };
    bool exhausted = length == 0;
    while (!exhausted) {
        while (t < length && code(t) < range.low) ++t;
        if (t == length) {
            exhausted = true;
            break;
        }
        if (code(t) >= range.high) {
            // Codes of the range that the table does not list.
            mark = true;
        } else {
            std::uint32_t expected = range.low;
            while (t < length && code(t) < range.high) {
                groupSet.set(typeTable_[t] & 0xFFFF, true);
                if (code(t) != expected) mark = true;
                ++expected;
                ++t;
            }
            if (expected < range.high) mark = true;
            if (t == length) {
                exhausted = true;
                break;
            }
        }
        if (!advance(std::max(range.low + 1, range.high))) break;
    }
    if (exhausted && advance(std::max(range.low + 1, range.high))) mark = true;
    if (mark) groupSet.set(groupCount_, true);
}

SpatialIndexNode* SpatialIndex::allocateNode() {
    void* p = os::Memory::allocate(sizeof(SpatialIndexNode));
    return ::new (p) SpatialIndexNode();
}

void SpatialIndex::deleteNode(SpatialIndexNode* n) {
    n->~SpatialIndexNode();
    os::Memory::free(n);
}

}  // namespace map
