/*
 * Reads a routing tile: a header, a bit-packed area of nodes with their edges, and the lists that
 * link a point or key to nodes. The header is read at construction and fixes the field widths that
 * later reads depend on. Node and edge ids from the file are bit offsets into the node area, so a
 * record is reached without an index. Nodes and edges added at run time live in maps beside the
 * file data and are looked up first. Reads that would leave the stream or node area are refused
 * with a map format exception where a bound is checked.
 */
#include "map/sections/RoutingTileData.h"

#include <algorithm>
#include <climits>

#include "base/geometry/MapUnits.h"
#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/IntMath.h"
#include "map/MapExceptions.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/sections/AttributeDictionary.h"
#include "map/sections/RoutingProfileSection.h"

namespace map {

namespace {

constexpr std::uint32_t kTileMagic = 0x52545259u;  // "YRTR"
// How far around the entries found near a point links are looked for.
constexpr float kNearMetres = 5000.0f;
constexpr float kAloneMetres = 10000.0f;

// One slot shared by all tiles. It is null until setFactory is called, and linksAtPoint then finds
// nothing.
TileSpatialIndex::Factory& installedFactory() {
    static TileSpatialIndex::Factory factory = nullptr;
    return factory;
}

// The shift rounds down, not toward zero: with a shift of 4, -1 falls in cell -1 and 15 in cell 0.
std::int32_t toGrid(std::int32_t v, std::uint32_t shift) { return v >> shift; }

// Grid cells near the ends of the coordinate range stay inside it.
std::int32_t clampCell(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

TileSpatialIndex::~TileSpatialIndex() = default;
void TileSpatialIndex::setFactory(Factory factory) { installedFactory() = factory; }
TileSpatialIndex::Factory TileSpatialIndex::factory() { return installedFactory(); }

// The tile works on its own clone of the source, which it also needs later to open the dictionary
// and the spatial index.
RoutingTile::RoutingTile(os::StreamSource& source, std::uint64_t tileOffset)
    : source_(source.clone()), tileOffset_(tileOffset) {
    if (source_ == nullptr) throwMapFormat();
    stream_.reset(source_->openStream(tileOffset, 0));
    if (stream_ == nullptr) throwMapFormat();
    // Must be set before readHeader, since need() measures each request against it.
    streamBits_ = stream_->size() * 8;
    profile_.initForKind(0);
    nodeInfo_.reserve(16);
    addedNodes_.reserve(16);
    addedEdges_.reserve(16);
    readHeader();
}

RoutingTile::~RoutingTile() = default;

std::unique_ptr<RoutingTile> RoutingTile::open(os::StreamSource& source, std::uint64_t tileOffset) {
    return std::make_unique<RoutingTile>(source, tileOffset);
}

void RoutingTile::need(std::uint64_t bit, std::uint64_t count) const {
    // Subtracting after the first test avoids the overflow that bit + count could have.
    if (bit > streamBits_ || count > streamBits_ - bit) throwMapFormat();
}

os::BitReader RoutingTile::readerAt(std::uint64_t bit) {
    need(bit, 0);
    // The reader starts at a four-byte word plus a bit within it: bit 100 becomes byte 12, bit 4.
    return os::BitReader::BitReaderAt(*stream_, static_cast<std::uint32_t>(bit / 32 * 4),
                                      static_cast<std::uint32_t>(bit % 32));
}

void RoutingTile::readHeader() {
    need(0, 32 * 8);
    os::BitReader bits = readerAt(0);
    if (bits.read(32) != kTileMagic) throwMapFormat();
    version_ = bits.read(32);
    if (version_ < 3 || version_ > 5) throwMapFormat();
    // The fields are packed without tags, so they must be read in exactly this order, and those
    // that depend on the version must be skipped when absent.
    for (std::uint32_t& v : stored_) v = bits.read(32);
    nodeAreaEnd_ = bits.read(32);
    firstInner_ = bits.read(32);
    lastEdge_ = bits.read(32);
    keyIndexLimit_ = version_ >= 4 ? bits.read(32) : 0;
    const std::uint32_t classCount = bits.read(32);
    // Each class takes a word of the tile.
    need(0, (static_cast<std::uint64_t>(classCount) + 12) * 32);
    classes_.resize(classCount);
    accessMasks_.resize(classCount);
    for (std::uint32_t i = 0; i < classCount; ++i) {
        classes_[i].words[0] = bits.read(32);
        // Bits 8 and 9 are set for every class, whatever its word holds.
        accessMasks_[i] = classes_[i].accessMask() | 0x300u;
    }
    linkArea_ = bits.read(32);
    indexPosition_ = bits.read(32);
    if (version_ == 5) dictionaryPosition_ = bits.read(32);
    linkValueWidth_ = version_ == 5 ? bits.read(8) : 0;
    lengthWidth_ = bits.read(8);
    costWidth_ = bits.read(8);
    keyWidth_ = bits.read(8);
    // linksAtPoint shifts by 31 - gridBits_, so a value above 31 would wrap the unsigned shift;
    // the check below refuses it.
    gridBits_ = bits.read(8);
    if (lengthWidth_ > 32 || keyWidth_ > 32) throwMapFormat();
    // Wider fields could not be read in one piece.
    if (linkValueWidth_ > 32 || costWidth_ > 32 || gridBits_ > 31) throwMapFormat();
    profile_.read(bits);
    // The node area starts at the very bit where the profile ended, with no alignment, so the
    // start is taken from the reader's position.
    nodeAreaBit_ = static_cast<std::uint64_t>(bits.basePosition + bits.wordOffset) * 8 + bits.bitPosition;
    // nodeAreaEnd_ is a length in bits, as ids are bit offsets.
    need(nodeAreaBit_, nodeAreaEnd_);

    nodeIdWidth_ = os::bitLength(nodeAreaEnd_);
    classIndexWidth_ = os::bitLength(classCount);
    keyIndexWidth_ = os::bitLength(keyIndexLimit_);
    // Added nodes are numbered past the node area and added edges past the last stored edge, so
    // neither can take the id of a stored one.
    nextNode_ = nodeAreaEnd_ + 1;
    nextEdge_ = lastEdge_ + 1;
    if (version_ == 5) {
        dictionary_ = std::make_unique<AttributeDictionary>(*source_, tileOffset_ + dictionaryPosition_);
    }
}

// Costs of stored edges are worked out on each read, so a new mask applies from the next read on.
// Added edges keep the cost they were given.
void RoutingTile::setCostParameters(const app::RouteOptions& params) { costMask_ = params.featureMask(); }
void RoutingTile::setCostMask(std::uint32_t featureMask) { costMask_ = featureMask; }

// firstEdgeBit receives the absolute position just behind the key and, with a dictionary, the
// value code. That is where the node's edge list begins.
TileNodeRecord RoutingTile::readNode(std::uint32_t nodeId, std::uint64_t& firstEdgeBit) {
    if (nodeId >= nodeAreaEnd_) throwMapFormat();
    const std::uint64_t at = nodeAreaBit_ + nodeId;
    os::BitReader bits = readerAt(at);
    TileNodeRecord node;
    node.id = nodeId;
    node.key = bits.read(keyWidth_);
    std::uint64_t used = keyWidth_;
    if (dictionary_ != nullptr) {
        node.value = dictionary_->readCode(bits);
        used += dictionary_->codeWidth();
    }
    firstEdgeBit = at + used;
    return node;
}

// The reader must already stand at bit; the parameter only serves to derive the id. Fields are
// consumed in storage order, leaving the reader behind the edge.
void RoutingTile::readEdgeAt(os::BitReader& bits, std::uint64_t bit, RawTileEdge& edge) {
    edge = RawTileEdge{};
    edge.id = static_cast<std::uint32_t>(bit - nodeAreaBit_);
    edge.target = bits.read(nodeIdWidth_);
    edge.length = bits.read(lengthWidth_);
    edge.costValue = bits.read(costWidth_);
    const std::uint32_t cls = bits.read(classIndexWidth_);
    // The index width can also encode numbers beyond the last class, so the value is checked
    // before it is used.
    if (cls >= classes_.size()) throwMapFormat();
    edge.accessMask = accessMasks_[cls];
    edge.classWords = classes_[cls].words;
    if (dictionary_ != nullptr) {
        edge.values[0] = static_cast<std::uint8_t>(dictionary_->readSlot(bits));
        edge.values[1] = static_cast<std::uint8_t>(dictionary_->readSlot(bits));
    }
}

// Each edge is preceded by a 0 bit and a 1 bit ends the list. An edge whose marker is at offset 40
// therefore has id 41. The result is the offset just behind the end marker, which linksAtKey uses
// as the id of the next node.
std::uint32_t RoutingTile::readEdgeList(std::uint64_t bit, std::vector<RawTileEdge>& out) {
    const std::uint64_t end = nodeAreaBit_ + nodeAreaEnd_;
    os::BitReader bits = readerAt(bit);
    std::uint64_t at = bit;
    const std::uint64_t fixed =
        static_cast<std::uint64_t>(nodeIdWidth_) + lengthWidth_ + costWidth_ + classIndexWidth_;
    // Every edge lies inside the node area, so the list ends within it.
    while (true) {
        if (at >= end) throwMapFormat();
        if (bits.read(1) != 0) return static_cast<std::uint32_t>(at + 1 - nodeAreaBit_);
        ++at;
        if (fixed > end - at) throwMapFormat();
        RawTileEdge edge;
        readEdgeAt(bits, at, edge);
        // The dictionary slots are not part of fixed, so the new position comes from the reader
        // and is checked again.
        at = static_cast<std::uint64_t>(bits.basePosition + bits.wordOffset) * 8 + bits.bitPosition;
        if (at > end) throwMapFormat();
        out.push_back(edge);
    }
}

std::uint32_t RoutingTile::nodeEdges(std::uint32_t nodeId, std::vector<RawTileEdge>& out) {
    std::uint64_t first = 0;
    readNode(nodeId, first);
    return readEdgeList(first, out);
}

std::int32_t RoutingTile::costOf(const RawTileEdge& raw) const {
    // With the shortest bit set the length itself is the cost, capped so that the cast cannot turn
    // negative.
    if ((costMask_ & kShortestBit) != 0)
        return static_cast<std::int32_t>(std::min<std::uint32_t>(raw.length, INT32_MAX));
    const RoutingProfileState state(costMask_, profile_);
    return state.edgeCost(raw.costValue, raw.accessMask, raw.classWords);
}

TileEdge RoutingTile::edge(std::uint32_t edgeId) {
    // Added edges come first because their ids can still be below nodeAreaEnd_ and would otherwise
    // fail the lastEdge_ test.
    const auto added = addedEdges_.find(edgeId);
    if (added != addedEdges_.end()) return added->second;
    TileEdge result;
    result.tile = this;
    if (edgeId > lastEdge_ || edgeId >= nodeAreaEnd_) {
        // Neither in the file nor added: passable at the least cost.
        result.cost = 1;
        return result;
    }
    const std::uint64_t at = nodeAreaBit_ + edgeId;
    os::BitReader bits = readerAt(at);
    readEdgeAt(bits, at, result.raw);
    result.cost = costOf(result.raw);
    return result;
}

void RoutingTile::setAddedEdge(std::uint32_t edgeId, std::uint32_t length, std::int32_t cost) {
    const auto added = addedEdges_.find(edgeId);
    // Ids of stored edges, or unknown ones, are ignored.
    if (added == addedEdges_.end()) return;
    added->second.raw.length = length;
    added->second.cost = cost;
}

// Stored nodes are decoded once and then served from the cache. An id that is neither added nor
// inside the node area gets the shared empty record.
const TileNodeInfo& RoutingTile::nodeInfo(std::uint32_t nodeId) {
    static const TileNodeInfo empty;
    const auto added = addedNodes_.find(nodeId);
    if (added != addedNodes_.end()) return added->second;
    if (nodeId >= nodeAreaEnd_) return empty;
    const auto cached = nodeInfo_.find(nodeId);
    if (cached != nodeInfo_.end()) return cached->second;
    std::uint64_t first = 0;
    const TileNodeRecord node = readNode(nodeId, first);
    TileNodeInfo info;
    info.id = nodeId;
    // Bit 0 marks ids from firstInner_ on and the dictionary value sits above it: value 5 on such
    // a node gives 1 | 10 = 11.
    info.flags = (nodeId >= firstInner_ ? 1u : 0u) | (node.value << 1);
    return nodeInfo_.emplace(nodeId, std::move(info)).first->second;
}

std::uint32_t RoutingTile::addEdge(std::uint32_t target, std::uint32_t length, std::int32_t cost) {
    const std::uint32_t id = nextEdge_++;
    TileEdge e;
    e.tile = this;
    e.raw.id = id;
    e.raw.target = target;
    e.raw.length = length;
    e.cost = cost;
    addedEdges_[id] = e;
    return id;
}

std::uint32_t RoutingTile::addNode(const std::vector<TileEdge>& edges) {
    const std::uint32_t id = nextNode_++;
    TileNodeInfo info;
    info.id = id;
    // Only the ids are kept. edgesOfNode resolves them again, so a later setAddedEdge is seen
    // through the node.
    for (const TileEdge& e : edges) info.edges.push_back(e.raw.id);
    addedNodes_[id] = std::move(info);
    return id;
}

void RoutingTile::edgesOfNode(std::uint32_t nodeId, std::vector<TileEdge>& out) {
    const auto added = addedNodes_.find(nodeId);
    if (added != addedNodes_.end()) {
        for (const std::uint32_t id : added->second.edges) out.push_back(edge(id));
        return;
    }
    // work_ is a member reused between calls, so it is cleared here; out is only appended to.
    work_.clear();
    nodeEdges(nodeId, work_);
    for (const RawTileEdge& raw : work_) {
        TileEdge e;
        e.tile = this;
        e.raw = raw;
        e.cost = costOf(raw);
        out.push_back(e);
    }
}

// Entries are a 0 bit and a node id, and a 1 bit ends the list. The result says whether at least
// one link was appended.
bool RoutingTile::appendNodeList(std::uint64_t listBit, std::vector<TileLink>& out) {
    os::BitReader bits = readerAt(listBit);
    std::uint64_t at = listBit;
    bool any = false;
    while (true) {
        need(at, 1);
        if (bits.read(1) != 0) return any;
        need(at + 1, nodeIdWidth_);
        out.push_back(TileLink{bits.read(nodeIdWidth_), -1});
        at += 1 + nodeIdWidth_;
        any = true;
    }
}

bool RoutingTile::appendKeyList(std::uint64_t listBit, bool direction, std::vector<TileLink>& out) {
    os::BitReader bits = readerAt(listBit);
    std::uint64_t at = listBit;
    const std::uint64_t entry = 1 + static_cast<std::uint64_t>(nodeIdWidth_) + linkValueWidth_ + 2;
    bool any = false;
    while (true) {
        need(at, 1);
        if (bits.read(1) != 0) return any;
        need(at, entry);
        at += entry;
        // All four fields are read before the direction is tested, so a skipped entry still moves
        // the reader to the next marker.
        const std::uint32_t node = bits.read(nodeIdWidth_);
        const std::uint32_t value = bits.read(linkValueWidth_);
        const std::uint32_t withFlag = bits.read(1);
        const std::uint32_t withoutFlag = bits.read(1);
        if ((direction ? withFlag : withoutFlag) == 0) continue;
        TileLink link{node, -1};
        // The stored value is kept for version 5 nodes below firstInner_; other links carry -1.
        if (version_ == 5 && node < firstInner_) link.value = static_cast<std::int32_t>(value);
        out.push_back(link);
        any = true;
    }
}

// Bit 2 allows direction true and bit 1 direction false; bit 0 says whether the upper bits are a
// list offset or a node id. Word 45 (binary 101101) means the list at linkArea_ + 5 for direction
// true, and nothing for false.
bool RoutingTile::expandLinkWord(std::uint32_t word, bool direction, std::vector<TileLink>& out) {
    if ((word & (direction ? 4u : 2u)) == 0) return false;
    if ((word & 1u) != 0) return appendNodeList(static_cast<std::uint64_t>(linkArea_) + (word >> 3), out);
    out.push_back(TileLink{word >> 3, -1});
    return true;
}

bool RoutingTile::linksAt(const os::Point& pointOrKey, bool direction, std::vector<TileLink>& out) {
    if (version_ == 3) return linksAtPoint(pointOrKey, direction, out);
    // From version 4 on the x coordinate carries the key and y is ignored.
    return linksAtKey(static_cast<std::uint32_t>(pointOrKey.x), direction, out);
}

bool RoutingTile::linksAtPoint(const os::Point& point, bool direction, std::vector<TileLink>& out) {
    const TileSpatialIndex::Factory factory = TileSpatialIndex::factory();
    if (factory == nullptr || version_ != 3) return false;
    // Here indexPosition_ counts bytes from the start of the tile, whereas linksAtKey takes it as
    // a bit position.
    if (indexPosition_ > stream_->size()) throwMapFormat();
    std::unique_ptr<os::InputStream> window(source_->openStream(tileOffset_ + indexPosition_, 0));
    if (window == nullptr) throwMapFormat();
    std::unique_ptr<TileSpatialIndex> index = factory(*window);
    if (index == nullptr) return false;

    const std::uint32_t shift = 31 - gridBits_;
    const std::int32_t cx = toGrid(point.x, shift);
    const std::int32_t cy = toGrid(point.y, shift);
    std::vector<TileSpatialIndex::Entry> entries;
    // The first query covers the point's cell and its neighbours. The sums are made in 64 bits
    // because a step of one could overflow at the ends of the range.
    const os::Rect cells(clampCell(std::int64_t{cx} - 1), clampCell(std::int64_t{cy} - 1),
                         clampCell(std::int64_t{cx} + 1), clampCell(std::int64_t{cy} + 1));
    index->query(cells, entries);
    os::Rect box;
    for (const TileSpatialIndex::Entry& e : entries) {
        box.x0 = std::min(box.x0, e.box.x0);
        box.y0 = std::min(box.y0, e.box.y0);
        box.x1 = std::max(box.x1, e.box.x1);
        box.y1 = std::max(box.y1, e.box.y1);
    }
    if (!entries.empty()) {
        const std::int32_t h = os::geo::metresToUnits(kNearMetres);
        // The reach in x grows as the cosine shrinks: a fixedCos of 0x4000 doubles it.
        const std::int32_t hx = os::mulDiv(h, 0x8000, os::fixedCos(point.y));
        const std::int32_t gx = toGrid(hx, shift);
        const std::int32_t gy = toGrid(h, shift);
        box = os::Rect(clampCell(std::int64_t{box.x0} - gx), clampCell(std::int64_t{box.y0} - gy),
                       clampCell(std::int64_t{box.x1} + gx), clampCell(std::int64_t{box.y1} + gy));
    } else {
        os::Rect around;
        around.setAround(point, kAloneMetres);
        box = os::Rect(toGrid(around.x0, shift), toGrid(around.y0, shift), toGrid(around.x1, shift),
                       toGrid(around.y1, shift));
    }
    entries.clear();
    index->query(box, entries);
    bool any = false;
    // expandLinkWord stands first so that it runs for every entry; with any in front, the first
    // hit would suppress the rest.
    for (const TileSpatialIndex::Entry& e : entries) any = expandLinkWord(e.linkWord, direction, out) || any;
    return any;
}

bool RoutingTile::linksAtKey(std::uint32_t key, bool direction, std::vector<TileLink>& out) {
    if (version_ == 3) return false;
    const std::uint64_t table = indexPosition_;
    need(table, 32);
    os::BitReader head = readerAt(table);
    const std::uint32_t count = head.read(32);
    const std::uint64_t recordBits = static_cast<std::uint64_t>(keyWidth_) + keyIndexWidth_;
    // Dividing the remaining bits bounds count without a product that could overflow, and the zero
    // test guards the division.
    if (recordBits == 0 || count > (streamBits_ - table - 32) / recordBits) throwMapFormat();

    const auto keyAt = [&](std::uint32_t i) {
        os::BitReader bits = readerAt(table + 32 + i * recordBits);
        return bits.read(keyWidth_);
    };
    // The list index of record i when key lies in its range.
    const auto match = [&](std::uint32_t i, std::uint32_t& index) {
        os::BitReader bits = readerAt(table + 32 + i * recordBits);
        if (bits.read(keyWidth_) > key) return false;
        index = bits.read(keyIndexWidth_);
        if (index == keyIndexLimit_ || i + 1 >= count) return true;
        return key < bits.read(keyWidth_);
    };

    bool found = false;
    std::uint32_t index = 0;
    if (count > 0) {
        std::uint32_t lo = 0;
        std::uint32_t hi = count - 1;
        if (match(lo, index)) {
            found = true;
        } else if (match(hi, index)) {
            found = true;
        } else {
            // The search relies on ascending keys. With keys 10, 20, 30, 40 and key 25 both ends
            // fail, mid is 1, and 20 <= 25 < 30 is a match.
            while (!found && hi - lo > 1) {
                const std::uint32_t mid = lo + (hi - lo) / 2;
                if (keyAt(mid) <= key) {
                    found = match(mid, index);
                    lo = mid;
                } else {
                    hi = mid;
                }
            }
        }
    }
    if (found) return appendKeyList(static_cast<std::uint64_t>(linkArea_) + index, direction, out);

    std::vector<RawTileEdge> scratch;
    // Reached when no record covers the key, such as one below the first record. Nodes from
    // firstInner_ on are walked in storage order, decoding each edge list just to find where the
    // next node starts; direction plays no part.
    for (std::uint32_t id = firstInner_; id < nodeAreaEnd_;) {
        std::uint64_t first = 0;
        if (readNode(id, first).key == key) {
            out.push_back(TileLink{id, -1});
            return true;
        }
        scratch.clear();
        const std::uint32_t next = nodeEdges(id, scratch);
        // Each step must move forward, or the walk might not end.
        if (next <= id) throwMapFormat();
        id = next;
    }
    return false;
}

}  // namespace map
