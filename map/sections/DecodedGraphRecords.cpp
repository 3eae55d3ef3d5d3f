/*
 * Splits an id into a page number (the high bits) and a slot (the low 10 bits), and copies records
 * in and out of pages made on demand. A node is stored whole, with a bitmap telling which slots
 * are filled; an edge is split into a packed entry and a shared tail, and joined again on reading
 * through the tail number. Nodes and edges draw on one budget, which is checked before a page or
 * tail is added. Packed entries refer into the tail table by position, so edge pages and tails are
 * released together.
 */
#include "map/sections/DecodedGraphRecords.h"

namespace map {

namespace {

// Tail number 0 is valid, so a separate bit is needed to tell an entry with tail 0 from an empty
// one.
constexpr std::uint32_t kKeptBit = 1u << 16;
// What the table of tails costs beside the tails themselves: the hash
// index's node and bucket, about.
constexpr std::size_t kTailIndexBytes = 48;

}  // namespace

DecodedGraphRecords::DecodedGraphRecords(std::size_t budget) : budget_(budget) {}

DecodedGraphRecords::~DecodedGraphRecords() = default;

std::size_t DecodedGraphRecords::budgetOf(std::uint32_t cacheProfile) {
    // A map of a million edges and half as many nodes takes about 52 MiB.
    return cacheProfile == 0 ? 0 : std::size_t{64} << 20;
}

void DecodedGraphRecords::setBudget(std::size_t bytes) {
    budget_ = bytes;
    // Nothing is trimmed: a budget below the present use empties both stores, while one at or
    // above it leaves the records as they are.
    if (memoryUsage() > budget_) {
        releaseNodes();
        releaseEdges();
    }
}

// Every field that operator== compares is mixed in, each step depending on the hash so far, so
// equal values in different fields tend to give different hashes.
std::size_t DecodedGraphRecords::TailHash::operator()(const Tail& t) const {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    const auto mix = [&h](std::uint64_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(t.partOffsets);
    mix(t.accessMask);
    for (const std::uint32_t w : t.classWords) mix(w);
    // The two slot bytes and the 16-bit word share one 32-bit value: bits 0-7, 8-15 and 16-31.
    mix(std::uint64_t{t.slots[0]} | std::uint64_t{t.slots[1]} << 8 | std::uint64_t{t.unused} << 16);
    mix(t.matrixRow);
    for (const std::uint32_t w : t.rowValues) mix(w);
    mix(t.firstPart);
    mix(t.lastPart);
    return static_cast<std::size_t>(h);
}

bool DecodedGraphRecords::node(std::uint32_t id, NodeRecord& out) const {
    // Id 5000 is on page 4 (4 * 1024 = 4096), slot 904.
    const std::uint32_t page = id >> kPageBits;
    if (page >= nodePages_.size() || !nodePages_[page]) return false;
    const NodePage& p = *nodePages_[page];
    const std::uint32_t slot = id & (kPageSize - 1);
    // Slot 70 has its mark in word 1, bit 6. Without this test an unfilled slot of an existing
    // page would pass for a record.
    if ((p.kept[slot / 64] & (1ull << (slot % 64))) == 0) return false;
    out = p.records[slot];
    return true;
}

bool DecodedGraphRecords::keepNode(std::uint32_t id, const NodeRecord& record) {
    const std::uint32_t page = id >> kPageBits;
    if (page >= nodePages_.size()) {
        // Checked before the resize, so that a far id refused for lack of budget does not grow the
        // page list. Pages skipped by the resize stay null and count as not kept.
        if (!fits(sizeof(NodePage))) return false;
        nodePages_.resize(page + 1);
    }
    if (!nodePages_[page]) {
        if (!fits(sizeof(NodePage))) return false;
        nodePages_[page] = std::make_unique<NodePage>();
        nodeBytes_ += sizeof(NodePage);
    }
    NodePage& p = *nodePages_[page];
    const std::uint32_t slot = id & (kPageSize - 1);
    std::uint64_t& word = p.kept[slot / 64];
    // Counted only when the bit is still clear; keeping an id again overwrites its record.
    if ((word & (1ull << (slot % 64))) == 0) ++nodes_;
    word |= 1ull << (slot % 64);
    p.records[slot] = record;
    return true;
}

bool DecodedGraphRecords::hasEdge(std::uint32_t id) const {
    const std::uint32_t page = id >> kPageBits;
    return page < edgePages_.size() && edgePages_[page] &&
           (edgePages_[page]->records[id & (kPageSize - 1)].tailWord & kKeptBit) != 0;
}

bool DecodedGraphRecords::edge(std::uint32_t id, EdgeRecord& out) const {
    const std::uint32_t page = id >> kPageBits;
    if (page >= edgePages_.size() || !edgePages_[page]) return false;
    const PackedEdge& e = edgePages_[page]->records[id & (kPageSize - 1)];
    if ((e.tailWord & kKeptBit) == 0) return false;
    // The number stays a valid index because tails_ only grows until releaseEdges drops it along
    // with the pages.
    const Tail& t = tails_[e.tailWord & 0xFFFFu];
    // The packed entry has no id of its own; the id asked for is given back, whatever edgeId the
    // kept record had.
    out.edgeId = id;
    out.nodeA = e.nodeA;
    out.nodeWord = e.nodeWord;
    out.partOffsets = t.partOffsets;
    out.accessMask = t.accessMask;
    out.classWords = t.classWords;
    out.slots = t.slots;
    out.unused = t.unused;
    out.matrixRow = t.matrixRow;
    out.rowValues = t.rowValues;
    out.nodeB = e.nodeB;
    out.firstPart = t.firstPart;
    out.lastPart = t.lastPart;
    out.cost = e.cost;
    out.reverseCost = e.reverseCost;
    out.flags = e.flags;
    out.detailPosition = e.detailPosition;
    return true;
}

std::int32_t DecodedGraphRecords::tailNumber(const Tail& tail) {
    // A known tail costs nothing, so it is found even when the budget or the table is full.
    const auto found = tailIndex_.find(tail);
    if (found != tailIndex_.end()) return static_cast<std::int32_t>(found->second);
    if (tails_.size() >= kMaxTails || !fits(sizeof(Tail) + kTailIndexBytes)) return -1;
    // Numbers run from 0 to 65535 in order of arrival, which makes each one the tail's index in
    // tails_ and lets it fit the low 16 bits of tailWord.
    const auto number = static_cast<std::uint32_t>(tails_.size());
    tails_.push_back(tail);
    tailIndex_.emplace(tail, number);
    edgeBytes_ += sizeof(Tail) + kTailIndexBytes;
    return static_cast<std::int32_t>(number);
}

bool DecodedGraphRecords::keepEdge(std::uint32_t id, const EdgeRecord& record) {
    // The packed entry has 32 bits for the position; 0x100000000 would be cut to 0.
    if (record.detailPosition > 0xFFFFFFFFu) return false;
    const std::uint32_t page = id >> kPageBits;
    if (page >= edgePages_.size() || !edgePages_[page]) {
        // Asked before the tail is looked up, so that an edge whose page has no room does not add
        // a tail for nothing.
        if (!fits(sizeof(EdgePage))) return false;
    }
    Tail tail;
    tail.partOffsets = record.partOffsets;
    tail.accessMask = record.accessMask;
    tail.classWords = record.classWords;
    tail.slots = record.slots;
    tail.unused = record.unused;
    tail.matrixRow = record.matrixRow;
    tail.rowValues = record.rowValues;
    tail.firstPart = record.firstPart;
    tail.lastPart = record.lastPart;
    const std::int32_t number = tailNumber(tail);
    if (number < 0) return false;
    if (page >= edgePages_.size()) edgePages_.resize(page + 1);
    if (!edgePages_[page]) {
        // Asked again because a new tail may just have used the bytes the page needed. On refusal
        // that tail stays in the table, ready for later edges.
        if (!fits(sizeof(EdgePage))) return false;
        // Value-initialised: every entry starts without its kept bit.
        edgePages_[page] = std::make_unique<EdgePage>();
        edgeBytes_ += sizeof(EdgePage);
    }
    PackedEdge& e = edgePages_[page]->records[id & (kPageSize - 1)];
    if ((e.tailWord & kKeptBit) == 0) ++edges_;
    // Replacing an edge leaves its former tail in place, since other edges may share it and no use
    // count is kept.
    e = PackedEdge{record.nodeA,
                   record.nodeWord,
                   record.nodeB,
                   record.flags,
                   record.cost,
                   record.reverseCost,
                   static_cast<std::uint32_t>(record.detailPosition),
                   kKeptBit | static_cast<std::uint32_t>(number)};
    return true;
}

std::size_t DecodedGraphRecords::releaseNodes() {
    const std::size_t freed = nodeBytes_;
    // Swapping with an empty vector gives back the list's capacity too, which clear() would hold
    // on to.
    std::vector<std::unique_ptr<NodePage>>().swap(nodePages_);
    nodeBytes_ = 0;
    nodes_ = 0;
    return freed;
}

std::size_t DecodedGraphRecords::releaseEdges() {
    const std::size_t freed = edgeBytes_;
    std::vector<std::unique_ptr<EdgePage>>().swap(edgePages_);
    std::vector<Tail>().swap(tails_);
    // The index must go with tails_: a number left in it would point past the emptied table.
    std::unordered_map<Tail, std::uint32_t, TailHash>().swap(tailIndex_);
    edgeBytes_ = 0;
    edges_ = 0;
    return freed;
}

}  // namespace map
