/*
 * Keeps decoded map objects in rows that share one array of points and one of index blocks, so
 * that an object already decoded can be found again by its key. Leaf rows and group rows lie in
 * the same array but hang in separate hash tables, whose slots hold row numbers and whose
 * collisions chain through the rows. A pass starts with beginLevel, which may empty or compact the
 * cache; lookups and appends follow. A new row is appended first and then completed, shrunk or
 * dropped while it is still the newest. Rows and points share one byte budget. Growth, compaction
 * and clearing can move the arrays, so pointers handed out earlier do not outlast them.
 */
#include "map/cache/DecodedObjectCache.h"

#include <algorithm>
#include <cstring>

#include "map/formats/MapRenderContextSeam.h"

namespace map {

namespace {

constexpr std::uint64_t kBudget = DecodedObjectCache::kBudgetBytes;
constexpr std::uint64_t kRowBytes = sizeof(DecodedObjectRow);
constexpr std::uint64_t kPointBytes = sizeof(os::Point);
// Slot counts must be powers of two, because a key picks its slot with key & (size - 1).
constexpr std::uint32_t kFirstSlots = 4096;
constexpr std::uint32_t kSlotTarget = 6000;
// Index blocks are addressed by a 32-bit signed byte offset.
constexpr std::uint32_t kMaxBlockEntries = 0x3FFFFFFF;

// Halving n instead of doubling p keeps the test from overflowing. For 6000 the loop stops at
// 4096, since 4096 > 3000; for 0 it returns 1, so a table never gets zero slots.
std::uint32_t powerOfTwoAtMost(std::uint32_t n) {
    std::uint32_t p = 1;
    while (p <= n / 2) p *= 2;
    return p;
}

// Bits of value outside the mask are dropped, and the flags or class held above it survive.
void setLowBits(std::uint32_t& word, std::uint32_t value) {
    word = (word & ~DecodedObjectRow::kLowBits) | (value & DecodedObjectRow::kLowBits);
}

void setTopNibble(std::uint32_t& word, std::uint32_t value) {
    word = (word & DecodedObjectRow::kLowBits) | ((value & 0xFu) << 28);
}

void setBit(std::uint32_t& word, std::uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

// A table of another size is replaced only once the new one is allocated, so a failure leaves the
// old slots as they were.
bool fillEmpty(os::Vector<std::uint32_t>& slots, std::uint32_t count) {
    if (slots.size() != count) {
        os::Vector<std::uint32_t> fresh;
        if (!fresh.resizeNoInit(count)) return false;
        slots = std::move(fresh);
    }
    std::fill(slots.begin(), slots.end(), DecodedObjectCache::kEmpty);
    return true;
}

}  // namespace

DecodedObjectCache::DecodedObjectCache() = default;

// Tables that exist are left alone and rows are not dropped, so a call with rows in the cache does
// not lose them.
bool DecodedObjectCache::init() {
    level_ = 0;
    checked_ = os::Rect();
    if (leafSlots_.isEmpty() && !fillEmpty(leafSlots_, kFirstSlots)) return false;
    if (groupSlots_.isEmpty() && !fillEmpty(groupSlots_, kFirstSlots)) return false;
    return true;
}

// Counts capacity, not size, because reserved memory is what the budget limits. Index blocks and
// hash slots are not part of it.
std::uint32_t DecodedObjectCache::budgetBytesHeld() const {
    return static_cast<std::uint32_t>(rows_.capacity() * kRowBytes + points_.capacity() * kPointBytes);
}

// The slots must be emptied together with the rows: they hold row numbers, which would otherwise
// lead to rows that are gone or belong to other keys.
void DecodedObjectCache::clearAll() {
    rows_.resizeNoInit(0);
    points_.resizeNoInit(0);
    blocks_.resizeNoInit(0);
    std::fill(leafSlots_.begin(), leafSlots_.end(), kEmpty);
    std::fill(groupSlots_.begin(), groupSlots_.end(), kEmpty);
}

// Call it before taking row numbers or pointers for a pass: the compaction it may start renumbers
// rows and moves points and blocks.
void DecodedObjectCache::beginLevel(const MapRenderContextSeam& context, std::int32_t level) {
    if (rows_.isEmpty()) {
        level_ = level;
        return;
    }
    // Rows are valid for one level only, as the keys do not carry the level.
    if (level != level_) {
        clearAll();
        level_ = level;
        checked_ = os::Rect();
        return;
    }
    // The label pass and the two-rectangle clip see other parts of the map
    // than the frame: what they leave out is still in view.
    if (context.labelMode() || context.dualClip()) return;
    os::Rect clip = context.clipRect();
    // An unchanged clip would give the same answer for the rows checked before, so the walk over
    // all rows is saved.
    if (clip == checked_) return;
    checked_ = clip;
    std::uint32_t visible = 0;
    for (DecodedObjectRow& r : rows_) {
        bool inView = context.isRectVisible(r.bounds);
        // The flag is set afresh from visibility here, whatever earlier lookups left in it;
        // compact relies on it to tell which rows stay.
        setBit(r.pointsAndFlags, DecodedObjectRow::kUsed, inView);
        visible += inView ? 1 : 0;
    }
    // Compacts only when fewer than half the rows are in view: with 100 rows, 49 visible ones
    // trigger it and 50 do not. The 64-bit factor keeps the doubling from wrapping.
    if (visible * 2ull < rows_.size()) compact(visible);
}

// Sizes both tables for the rows that stay. Up to 6000 rows, and some way beyond, give 4096 slots;
// 10000 give 8192. Rounding down still leaves fewer than two rows per slot on average. If the
// second table fails, the first is already empty, so the caller must clear the cache.
bool DecodedObjectCache::rebuildSlots(std::uint32_t visibleLeaves, std::uint32_t visibleGroups) {
    std::uint32_t leaves = powerOfTwoAtMost(std::max(kSlotTarget, visibleLeaves));
    std::uint32_t groups = powerOfTwoAtMost(std::max(kSlotTarget, visibleGroups));
    if (!fillEmpty(leafSlots_, leaves)) return false;
    return fillEmpty(groupSlots_, groups);
}

// Moves the rows marked used to the front, with their points and blocks, and links them into fresh
// tables. The argument must equal the number of marked rows, since the group count is taken as the
// remainder.
void DecodedObjectCache::compact(std::uint32_t visible) {
    std::uint32_t visibleLeaves = 0;
    for (const DecodedObjectRow& r : rows_) {
        if (r.used() && (r.pointsAndFlags & DecodedObjectRow::kGroupRow) == 0) ++visibleLeaves;
    }
    if (!rebuildSlots(visibleLeaves, visible - visibleLeaves)) {
        // Without hash tables no row can be found again: start afresh.
        clearAll();
        return;
    }

    // Blocks are normally laid down in row order and move down in place;
    // should a row have taken its block out of order, they go through a copy.
    bool inOrder = true;
    // Starts below zero so that a first block at offset 0 counts as in order.
    std::int32_t lastBlock = -1;
    for (const DecodedObjectRow& r : rows_) {
        if (!r.used() || r.indexBlock < 0) continue;
        // Moving down in place works only if no block is written over one still to be read. If row
        // 0 had its block at entry 10 and row 1 at entry 0, moving row 0's block first would
        // destroy row 1's.
        if (r.indexBlock <= lastBlock) inOrder = false;
        lastBlock = r.indexBlock;
    }
    os::Vector<std::uint16_t> copy;
    const std::uint16_t* blockSource = blocks_.data();
    if (!inOrder) {
        if (!copy.append(blocks_.data(), blocks_.size())) {
            // The tables were emptied above, so the rows can no longer be found and must go as
            // well.
            clearAll();
            return;
        }
        blockSource = copy.data();
    }

    std::uint32_t rowOut = 0;
    std::uint32_t pointOut = 0;
    std::uint32_t blockOut = 0;
    for (std::uint32_t i = 0; i < rows_.size(); ++i) {
        // Works on a copy of the row, whose offsets and link are changed before it is stored at
        // its new, never higher, place.
        DecodedObjectRow r = rows_[i];
        if (!r.used()) continue;
        std::uint32_t first = r.firstPoint();
        if (first != pointOut && r.pointSlots) {
            // Points are appended in row order, so the target never lies beyond the source; the
            // two ranges may overlap, hence memmove.
            std::memmove(points_.data() + pointOut, points_.data() + first, r.pointSlots * kPointBytes);
        }
        setLowBits(r.pointsAndFlags, pointOut);
        pointOut += r.pointSlots;
        if (r.indexBlock >= 0) {
            std::uint32_t at = static_cast<std::uint32_t>(r.indexBlock) / 2;
            // One entry for the byte count plus the data rounded up to whole entries: 5 bytes take
            // 1 + 3 = 4 entries.
            std::uint32_t entries = 1 + (blockSource[at] + 1u) / 2;
            std::memmove(blocks_.data() + blockOut, blockSource + at, entries * sizeof(std::uint16_t));
            r.indexBlock = static_cast<std::int32_t>(blockOut * 2);
            blockOut += entries;
        }
        os::Vector<std::uint32_t>& slots =
            (r.pointsAndFlags & DecodedObjectRow::kGroupRow) ? groupSlots_ : leafSlots_;
        std::uint32_t& head = slots[r.key & (slots.size() - 1)];
        // Links each row in front of its chain, keeping the height bits. As rows are visited in
        // ascending order, the newest ends up at the head, which dropLastRow depends on.
        r.chainAndHeight = (r.chainAndHeight & ~DecodedObjectRow::kChainMask) | head;
        head = rowOut;
        rows_[rowOut++] = r;
    }
    rows_.resizeNoInit(rowOut);
    points_.resizeNoInit(pointOut);
    blocks_.resizeNoInit(blockOut);
    // Gives the freed capacity back, since the budget counts capacity.
    rows_.shrinkToFit();
    points_.shrinkToFit();
    blocks_.shrinkToFit();
}

// --- growth under the budget --------------------------------------------------

bool DecodedObjectCache::growRows(std::uint32_t need, std::uint32_t pointFloor) {
    // Makes room for need rows while at least pointFloor points still fit in the budget. It may
    // take unused capacity from the points to do so.
    if (rows_.capacity() >= need) return true;
    if (budgetBytesHeld() > kBudget) return false;
    std::uint64_t count = rows_.size();
    std::uint64_t used = count * kRowBytes + points_.size() * kPointBytes;
    // The number of further rows that fit if rows and points go on sharing the budget in their
    // present proportion. With half the budget used, share equals count.
    std::uint64_t share = used == 0 ? kBudget : (used >= kBudget ? 0 : (kBudget - used) * count / used);
    std::uint64_t want;
    // The fixed step meets the half-again step at 1432 rows, where both add 716. Once the budget
    // tightens, share limits the step: 3000 rows filling three quarters of it have a share of 1000
    // and grow to 4000, not 4500.
    if (count < 1432) {
        want = count + 716;
    } else if (share >= count / 2) {
        want = count + count / 2;
    } else {
        want = count + std::max<std::uint64_t>(share, need - count);
    }
    std::uint64_t floor = std::max<std::uint64_t>(pointFloor, points_.size());
    if (floor * kPointBytes > kBudget) return false;
    std::uint64_t most = (kBudget - floor * kPointBytes) / kRowBytes;
    if (need > most) return false;
    // The test above guarantees need <= most, which clamp requires.
    want = std::clamp<std::uint64_t>(want, need, most);
    if (!rows_.setCapacity(static_cast<std::uint32_t>(want))) return false;
    std::uint64_t room = (kBudget - want * kRowBytes) / kPointBytes;
    // As want is at most most, room is never below floor: only spare point capacity is cut, never
    // points in use or about to be added.
    if (points_.capacity() > room) points_.setCapacity(static_cast<std::uint32_t>(room));
    return true;
}

// The counterpart of growRows, with the roles of rows and points exchanged. One object can need
// many points at once, so need may lie far above the current count.
bool DecodedObjectCache::growPoints(std::uint32_t need, std::uint32_t rowFloor) {
    if (points_.capacity() >= need) return true;
    if (budgetBytesHeld() > kBudget) return false;
    std::uint64_t count = points_.size();
    std::uint64_t used = rows_.size() * kRowBytes + count * kPointBytes;
    std::uint64_t share = used == 0 ? kBudget : (used >= kBudget ? 0 : (kBudget - used) * count / used);
    std::uint64_t want;
    if (count <= 715) {
        want = count + 716;
    } else if (share >= count) {
        want = 2 * count;
    } else {
        want = count + std::max<std::uint64_t>(share, need - count);
    }
    std::uint64_t floor = std::max<std::uint64_t>(rowFloor, rows_.size());
    if (floor * kRowBytes > kBudget) return false;
    std::uint64_t most = (kBudget - floor * kRowBytes) / kPointBytes;
    if (need > most) return false;
    want = std::clamp<std::uint64_t>(want, need, most);
    if (!points_.setCapacity(static_cast<std::uint32_t>(want))) return false;
    std::uint64_t room = (kBudget - want * kPointBytes) / kRowBytes;
    if (rows_.capacity() > room) rows_.setCapacity(static_cast<std::uint32_t>(room));
    return true;
}

bool DecodedObjectCache::reserve(std::uint32_t pointCount) {
    std::uint64_t rowsNeeded = rows_.size() + 1ull;
    std::uint64_t pointsNeeded = points_.size() + static_cast<std::uint64_t>(pointCount);
    // Decide before growing, so that a refused request leaves the cache as
    // it was.
    if (rowsNeeded * kRowBytes + pointsNeeded * kPointBytes > kBudget) return false;
    auto rows = static_cast<std::uint32_t>(rowsNeeded);
    auto points = static_cast<std::uint32_t>(pointsNeeded);
    // Each call gets the other's need as its floor, so making room for points cannot take back the
    // row just reserved.
    return growRows(rows, points) && growPoints(points, rows);
}

// --- rows -------------------------------------------------------------------

std::uint32_t DecodedObjectCache::lookup(const os::Vector<std::uint32_t>& slots, std::uint32_t key,
                                         bool groupRow) const {
    // Chains run from newest to oldest, so of several rows with the same key the newest is found.
    if (slots.isEmpty()) return kEmpty;
    std::uint32_t n = slots[key & (slots.size() - 1)];
    // A chain is never longer than the row array; the bound only guards
    // against a link gone wrong.
    for (std::uint32_t steps = 0; n != kEmpty && n < rows_.size() && steps <= rows_.size(); ++steps) {
        const DecodedObjectRow& r = rows_[n];
        if (r.key == key && ((r.pointsAndFlags & DecodedObjectRow::kGroupRow) != 0) == groupRow) return n;
        n = r.next();
    }
    return kEmpty;
}

// Adds a row with zeroed points at the end of both arrays. All refusals come before the row is
// stored or linked, so a failed call leaves no half-made row. The slot limit comes from the 16-bit
// pointSlots field. The used flag is left to the callers.
std::int32_t DecodedObjectCache::appendRow(std::uint32_t key, std::uint32_t slots, bool groupRow) {
    if (slots > 0xFFFF) return kNoRow;
    if ((leafSlots_.isEmpty() || groupSlots_.isEmpty()) && !init()) return kNoRow;
    if (!reserve(slots)) return kNoRow;
    std::uint32_t n = rows_.size();
    if (n >= kEmpty) return kNoRow;
    os::Vector<std::uint32_t>& table = groupRow ? groupSlots_ : leafSlots_;
    std::uint32_t& head = table[key & (table.size() - 1)];
    DecodedObjectRow r;
    r.key = key;
    r.chainAndHeight = head;
    r.pointsAndFlags = points_.size() | (groupRow ? DecodedObjectRow::kGroupRow : 0u);
    r.pointSlots = static_cast<std::uint16_t>(slots);
    // Both were reserved above: neither can fail.
    rows_.pushBack(r);
    std::uint32_t first = points_.size();
    points_.resizeNoInit(first + slots);
    std::fill(points_.begin() + first, points_.end(), os::Point{0, 0});
    // Linked last; the old head was saved as this row's link above.
    head = n;
    return static_cast<std::int32_t>(n);
}

bool DecodedObjectCache::find(std::uint32_t offset, CachedLeaf& out) {
    std::uint32_t n = lookup(leafSlots_, offset, false);
    if (n == kEmpty) return false;
    DecodedObjectRow& r = rows_[n];
    r.pointsAndFlags |= DecodedObjectRow::kUsed;
    out.row = static_cast<std::int32_t>(n);
    out.points = points_.data() + r.firstPoint();
    out.pointCount = r.pointSlots;
    out.typeCode = r.typeCode;
    out.geometryClass = r.geometryClass();
    out.flag = r.flag();
    out.secondFlag = r.secondFlag();
    // Leaf rows keep the geometry length in the bits where group rows keep the label offset.
    out.geometryLength = r.labelOffset();
    out.bounds = r.bounds;
    out.nameId = r.nameIndex;
    out.height = r.height();
    out.drawOrder = r.style;
    // Points at the block's byte count, with the data one entry further on, whereas allocBlock
    // returns the data itself. Offsets are in bytes, entries are two bytes wide.
    out.indexBlock = r.indexBlock >= 0 ? blocks_.data() + r.indexBlock / 2 : nullptr;
    return true;
}

// The caller writes the points through the returned pointer and must do so before another row is
// added, which may move the array. fillRow supplies the remaining fields.
bool DecodedObjectCache::addRow(std::uint32_t offset, std::uint32_t pointCount, os::Point*& points) {
    std::int32_t n = appendRow(offset, pointCount, false);
    if (n == kNoRow) return false;
    DecodedObjectRow& r = rows_.back();
    r.pointsAndFlags |= DecodedObjectRow::kUsed;
    r.bounds = os::Rect();
    points = points_.data() + r.firstPoint();
    return true;
}

// Acts on the newest row, so it must run before any other append. Only four bits of the class are
// kept, and the height goes above the chain link, which must be preserved for lookups to work.
void DecodedObjectCache::fillRow(std::uint16_t code, std::uint8_t geometryClass, bool flag, bool secondFlag,
                                 std::uint32_t geometryLength, const os::Rect& bounds, std::int32_t nameId,
                                 std::uint8_t height, std::uint16_t drawOrder) {
    if (rows_.isEmpty()) return;
    DecodedObjectRow& r = rows_.back();
    r.typeCode = code;
    r.labelAndClass = 0;
    setLowBits(r.labelAndClass, geometryLength);
    setTopNibble(r.labelAndClass, geometryClass);
    setBit(r.pointsAndFlags, DecodedObjectRow::kFlag, flag);
    setBit(r.pointsAndFlags, DecodedObjectRow::kSecondFlag, secondFlag);
    r.bounds = bounds;
    r.nameIndex = nameId;
    r.chainAndHeight = (r.chainAndHeight & DecodedObjectRow::kChainMask) | (std::uint32_t{height} << 24);
    r.style = drawOrder;
}

void DecodedObjectCache::dropLastRow() {
    if (rows_.isEmpty()) return;
    const DecodedObjectRow& r = rows_.back();
    os::Vector<std::uint32_t>& table =
        (r.pointsAndFlags & DecodedObjectRow::kGroupRow) ? groupSlots_ : leafSlots_;
    // The newest row heads its chain.
    std::uint32_t& head = table[r.key & (table.size() - 1)];
    // Hands the slot back to the next older row of the chain, so an older row with the same key
    // becomes findable again.
    if (head == rows_.size() - 1) head = r.next();
    if (r.firstPoint() + r.pointSlots == points_.size()) points_.resizeNoInit(r.firstPoint());
    if (r.indexBlock >= 0) {
        std::uint32_t at = static_cast<std::uint32_t>(r.indexBlock) / 2;
        // Space is reclaimed only if the block is the last one; otherwise it stays unused until
        // compact, which copies only the blocks of kept rows.
        if (at + 1 + (blocks_[at] + 1u) / 2 == blocks_.size()) blocks_.resizeNoInit(at);
    }
    rows_.popBack();
}

// Takes the number of slots to give up, not the number to keep: 10 slots and n = 3 leave 7. A
// larger n is cut to what the row has.
void DecodedObjectCache::shrinkLastRow(std::uint32_t n) {
    if (rows_.isEmpty()) return;
    DecodedObjectRow& r = rows_.back();
    n = std::min<std::uint32_t>(n, r.pointSlots);
    bool atEnd = r.firstPoint() + r.pointSlots == points_.size();
    r.pointSlots = static_cast<std::uint16_t>(r.pointSlots - n);
    if (atEnd) points_.resizeNoInit(points_.size() - n);
}

// Gives a row a zeroed block: a 16-bit byte count, then the data. For 5 bytes at entry 100 it
// takes entries 100 to 103, stores offset 200 in the row and returns entry 101. Blocks should go
// to rows in row order, or compact needs a copy. The pointer holds until the block array next
// grows or is compacted.
std::uint16_t* DecodedObjectCache::allocBlock(std::int32_t row, std::uint32_t byteCount) {
    if (row < 0 || static_cast<std::uint32_t>(row) >= rows_.size() || byteCount > 0xFFFF) return nullptr;
    std::uint32_t entries = 1 + (byteCount + 1) / 2;
    std::uint32_t at = blocks_.size();
    if (at > kMaxBlockEntries - entries) return nullptr;
    std::uint32_t need = at + entries;
    if (blocks_.capacity() < need) {
        std::uint64_t grown = std::max<std::uint64_t>(std::uint64_t{need}, blocks_.capacity() * 3ull / 2);
        // The cap cannot fall below need, because the check above already kept need within it.
        grown = std::min<std::uint64_t>(std::max<std::uint64_t>(grown, 256), kMaxBlockEntries);
        if (!blocks_.reserve(static_cast<std::uint32_t>(grown))) return nullptr;
    }
    blocks_.resizeNoInit(need);
    blocks_[at] = static_cast<std::uint16_t>(byteCount);
    std::fill(blocks_.begin() + at + 1, blocks_.end(), std::uint16_t{0});
    rows_[static_cast<std::uint32_t>(row)].indexBlock = static_cast<std::int32_t>(at * 2);
    return blocks_.data() + at + 1;
}

// Only ever shortens. Whether the block is the last one must be worked out from the old count,
// before it is overwritten.
void DecodedObjectCache::shrinkBlock(std::int32_t row, std::uint32_t byteCount) {
    if (row < 0 || static_cast<std::uint32_t>(row) >= rows_.size()) return;
    std::int32_t offset = rows_[static_cast<std::uint32_t>(row)].indexBlock;
    if (offset < 0) return;
    std::uint32_t at = static_cast<std::uint32_t>(offset) / 2;
    if (byteCount >= blocks_[at]) return;
    bool atEnd = at + 1 + (blocks_[at] + 1u) / 2 == blocks_.size();
    blocks_[at] = static_cast<std::uint16_t>(byteCount);
    if (atEnd) blocks_.resizeNoInit(at + 1 + (byteCount + 1) / 2);
}

// --- group section objects ----------------------------------------------------

const std::uint16_t* DecodedObjectCache::blockData(const DecodedObjectRow& r, std::uint32_t& entries) const {
    entries = 0;
    if (r.indexBlock < 0) return nullptr;
    std::uint32_t at = static_cast<std::uint32_t>(r.indexBlock) / 2;
    // An odd last byte is not counted: 5 bytes give 2 entries. A block of 0 or 1 bytes gives a
    // pointer but no entries, so callers check both.
    entries = blocks_[at] / 2u;
    return blocks_.data() + at + 1;
}

void DecodedObjectCache::readCommon(const DecodedObjectRow& r, DecodedObject& object) const {
    object.typeCode = r.typeCode;
    object.oneWay = r.flag();
    object.box = r.bounds;
    object.labelOffset = r.labelOffset();
    object.nameIndex = r.nameIndex;
    object.height = r.height();
    object.style = r.style;
    object.points = const_cast<os::Point*>(points_.data()) + r.firstPoint();
    // Cleared so that a reused object does not keep lists from an earlier row.
    object.vertexList = nullptr;
    object.partList = nullptr;
}

void DecodedObjectCache::readRow(std::int32_t row, DecodedObject& object) const {
    const DecodedObjectRow& r = rows_[static_cast<std::uint32_t>(row)];
    readCommon(r, object);
    // The slot after the points holds the label anchor.
    object.pointCount = r.pointSlots ? r.pointSlots - 1u : 0u;
    object.geometryClass = r.geometryClass();
    std::uint32_t entries = 0;
    const std::uint16_t* data = blockData(r, entries);
    if (!data || entries == 0) return;
    if (r.height() != 0) {
        // With a height, the block starts with a vertex list led by its own count, and the part
        // list takes what is left. With 7 entries and data[0] = 4, the vertex list fills 5 and the
        // part list starts at data + 5. A count that overruns the block leaves both lists null.
        std::uint32_t listed = 1u + data[0];
        if (listed > entries) return;
        object.vertexList = data;
        if (listed < entries) object.partList = data + listed;
    } else {
        object.partList = data;
    }
}

void DecodedObjectCache::readRowForDraw(std::int32_t row, DecodedObject& object) const {
    const DecodedObjectRow& r = rows_[static_cast<std::uint32_t>(row)];
    if (r.height() != kLineRowHeight) {
        readRow(row, object);
        return;
    }
    readCommon(r, object);
    object.pointCount = r.pointSlots;
    // For rows of this height the draw methods store zRow in the four bits that otherwise hold the
    // geometry class, so such rows must be read back through the draw methods too.
    object.zRow = r.geometryClass();
}

std::int32_t DecodedObjectCache::find(std::uint32_t key, DecodedObject& object) {
    std::uint32_t n = lookup(groupSlots_, key, true);
    if (n == kEmpty) return kNoRow;
    rows_[n].pointsAndFlags |= DecodedObjectRow::kUsed;
    readRow(static_cast<std::int32_t>(n), object);
    object.row = static_cast<std::int32_t>(n);
    return object.row;
}

std::int32_t DecodedObjectCache::findForDraw(std::uint32_t key, DecodedObject& object) {
    std::uint32_t n = lookup(groupSlots_, key, true);
    if (n == kEmpty) return kNoRow;
    DecodedObjectRow& r = rows_[n];
    r.pointsAndFlags |= DecodedObjectRow::kUsed;
    readRowForDraw(static_cast<std::int32_t>(n), object);
    if (r.height() != kLineRowHeight) object.numberFlag = r.secondFlag();
    object.row = static_cast<std::int32_t>(n);
    return object.row;
}

// Unlike find, this does not mark the row as used.
bool DecodedObjectCache::get(std::int32_t row, DecodedObject& object) {
    if (row < 0 || static_cast<std::uint32_t>(row) >= rows_.size()) return false;
    readRow(row, object);
    object.row = row;
    return true;
}

// Reserves the row and points object.points at its slots for the caller to fill. The box, label
// offset and name are not stored yet; updateRow adds them. The row can already be found by its
// key, and dropLastRow can remove it while it is the newest.
std::int32_t DecodedObjectCache::insert(std::uint32_t key, DecodedObject& object, bool extra) {
    std::uint32_t slots = object.pointCount + (extra ? 1u : 0u);
    std::int32_t n = appendRow(key, slots, true);
    if (n == kNoRow) return kNoRow;
    DecodedObjectRow& r = rows_.back();
    setTopNibble(r.labelAndClass, object.geometryClass);
    r.chainAndHeight =
        (r.chainAndHeight & DecodedObjectRow::kChainMask) | (std::uint32_t{object.height} << 24);
    r.bounds = os::Rect{0, 0, 0, 0};
    setBit(r.pointsAndFlags, DecodedObjectRow::kFlag, object.oneWay);
    r.typeCode = object.typeCode;
    r.style = object.style;
    object.points = points_.data() + r.firstPoint();
    return n;
}

std::int32_t DecodedObjectCache::insertForDraw(std::uint32_t key, DecodedObject& object, bool extra) {
    std::int32_t n = insert(key, object, extra);
    if (n == kNoRow) return kNoRow;
    DecodedObjectRow& r = rows_.back();
    setTopNibble(r.labelAndClass, object.height == kLineRowHeight ? object.zRow : object.geometryClass);
    return n;
}

// Replaces only the low bits of labelAndClass, so the class written by insert stays.
void DecodedObjectCache::updateRow(std::int32_t row, const DecodedObject& object) {
    if (row < 0 || static_cast<std::uint32_t>(row) >= rows_.size()) return;
    DecodedObjectRow& r = rows_[static_cast<std::uint32_t>(row)];
    r.bounds = object.box;
    setLowBits(r.labelAndClass, object.labelOffset);
    r.nameIndex = object.nameIndex;
    r.pointsAndFlags |= DecodedObjectRow::kUsed;
}

void DecodedObjectCache::updateRowForDraw(std::int32_t row, const DecodedObject& object) {
    if (row < 0 || static_cast<std::uint32_t>(row) >= rows_.size()) return;
    DecodedObjectRow& r = rows_[static_cast<std::uint32_t>(row)];
    r.bounds = object.box;
    r.nameIndex = object.nameIndex;
    r.pointsAndFlags |= DecodedObjectRow::kUsed;
    // The branch follows the object's height, not the row's, so the object must still carry the
    // height it was inserted with. Otherwise the wrong half of labelAndClass and the wrong flag
    // are written.
    if (object.height == kLineRowHeight) {
        setTopNibble(r.labelAndClass, object.zRow);
        setBit(r.pointsAndFlags, DecodedObjectRow::kFlag, object.oneWay);
    } else {
        setLowBits(r.labelAndClass, object.labelOffset);
        setBit(r.pointsAndFlags, DecodedObjectRow::kSecondFlag, object.numberFlag);
    }
}

}  // namespace map
