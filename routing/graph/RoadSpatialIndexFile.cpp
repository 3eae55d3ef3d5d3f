/*
 * Reads a bit-packed tree of boxes and answers area queries and step-by-step nearest searches from
 * it. Both go through readNode, which walks a node's entries, hands out the ids of boxes the query
 * takes and descends into taken children. For a point query it also puts the boxes not taken into
 * a binary heap keyed by distance. nearestStart fills that heap from the root and nearestNext
 * empties it nearest first, so nearestStart must come before it. The heap and the read budget live
 * in the index between those calls, and queryArea sets the budget anew, so one index serves one
 * search at a time.
 */
#include "routing/graph/RoadSpatialIndexFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/system/Geo.h"
#include "map/MapExceptions.h"

namespace routing {

namespace {

// A power of two, so the float holds it exactly.
constexpr float kNoKey = 4294967296.0f;
constexpr std::uint32_t kTag = 0x54525259u;  // "YRRT" read as a little-endian word

[[noreturn]] void damaged() { throw map::MapFormatException(u"Map format exception"); }

// 5 gives 3 and 0 gives 0: a box without extent along an axis needs no bits for offsets on it.
std::uint32_t bitLength(std::uint32_t x) { return static_cast<std::uint32_t>(std::bit_width(x)); }

// Added as unsigned because offsets use all 32 bits and a signed sum could overflow: origin -2^31
// with offset 0x80000010 wraps to 16.
std::int32_t plus(std::int32_t origin, std::uint32_t offset) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(origin) + offset);
}

// A reader at an absolute bit position of the stream.
os::BitReader readerAt(os::InputStream& stream, std::uint64_t bit) {
    // Bit 99 becomes byte 12, bit 3.
    return os::BitReader::BitReaderAt(stream, static_cast<std::uint32_t>(bit / 8),
                                      static_cast<std::uint32_t>(bit % 8));
}

// The absolute bit position a reader stands at.
std::uint64_t positionOf(const os::BitReader& r) {
    return static_cast<std::uint64_t>(r.basePosition + r.wordOffset) * 8 + r.bitPosition;
}

}  // namespace

// Fixed pages of records, so that a record stays where it is while the
// queue grows.
template <class T, std::uint32_t N>
class SpatialIndex::Pages {
public:
    std::uint32_t size() const { return size_; }
    // With N = 128, record 300 is slot 44 of page 2.
    T& operator[](std::uint32_t i) { return (*pages_[i / N])[i % N]; }
    const T& operator[](std::uint32_t i) const { return (*pages_[i / N])[i % N]; }
    std::uint32_t push(const T& value) {
        // A page is added only when the existing ones are full. After clear() the old pages are
        // still there and are filled again from the start.
        if (size_ / N == pages_.size()) pages_.push_back(std::make_unique<std::array<T, N>>());
        (*this)[size_] = value;
        return size_++;
    }
    // Needs a non-empty container: size_ is unsigned and would wrap. The record itself stays in
    // its page until it is overwritten.
    void pop() { --size_; }
    // Keeps the pages for the next search.
    void clear() { size_ = 0; }

private:
    std::vector<std::unique_ptr<std::array<T, N>>> pages_;
    std::uint32_t size_ = 0;
};

// --- the query ---

SpatialQuery::SpatialQuery() : mode_(kRectangle) {}

SpatialQuery::SpatialQuery(const os::Rect& rect) : mode_(kRectangle), rect_(rect) {}

SpatialQuery::SpatialQuery(const os::Point& point, std::int32_t cosine)
    : mode_(kPoint), cosine_(cosine), point_(point) {}

SpatialQuery::~SpatialQuery() = default;

bool SpatialQuery::accepts(const os::Rect& box) const {
    if (mode_ == kRectangle)
        return box.x0 <= rect_.x1 && rect_.x0 <= box.x1 && box.y0 <= rect_.y1 && rect_.y0 <= box.y1;
    if (mode_ == kPoint)
        return box.x0 <= point_.x && point_.x <= box.x1 && box.y0 <= point_.y && point_.y <= box.y1;
    // mode_ is protected, so a derived query can set a mode of its own; it then has to override
    // this method to take anything.
    return false;
}

float SpatialQuery::distance(const os::Rect& box) const {
    if (mode_ != kPoint) return 0;
    // The point clamped into the box; a damaged box (x1 < x0) clamps to x0.
    const os::Point nearest{std::max(box.x0, std::min(point_.x, box.x1)),
                            std::max(box.y0, std::min(point_.y, box.y1))};
    // The cosine belongs to the query point and not to the box, so one search measures all its
    // boxes alike and their keys can be compared.
    return os::geo::distanceWithCos(point_, nearest, cosine_);
}

// The four notices do nothing here; a derived query overrides those it wants.
void SpatialQuery::onEntry(const os::Rect&) {}

void SpatialQuery::onItemEntry(const os::Rect&) {}

void SpatialQuery::onChildStart(const os::Rect&) {}

void SpatialQuery::onChildEnd() {}

// --- the index ---

SpatialIndex::SpatialIndex(os::InputStream& stream)
    : candidates_(std::make_unique<Pages<Candidate, 128>>()),
      heap_(std::make_unique<Pages<HeapEntry, 512>>()) {
    const std::uint64_t size = stream.size();
    endBit_ = size * 8;
    stream.seek(0, os::kSeekBegin);
    std::uint64_t start = 0;
    // The tag is optional. Without it format_ stays 0 and the header begins at byte 0, so the seek
    // below goes back over the four bytes just read.
    if (size >= 4 && stream.readUInt32() == kTag) {
        if (size < 8) damaged();
        format_ = stream.readUInt32();
        start = 8;
    }
    stream.seek(static_cast<std::int64_t>(start), os::kSeekBegin);
    need(start * 8, 32);
    os::BitReader bits(stream, 0);
    itemCount_ = bits.read(32);
    // An index without items ends after its count. The widths and rootOffset_ then stay 0, and the
    // queries return before they would use them.
    if (itemCount_ != 0) {
        // Five widths of 8 bits, and one flag bit that exists only in formats above 0.
        need(start * 8 + 32, 40 + (format_ > 0 ? 1 : 0));
        // The order of the fields in the stream, which differs from the order of the members.
        std::array<std::uint8_t*, 5> widths{&idWidth_, &countWidth_, &childXWidth_, &childYWidth_,
                                            &skipWidth_};
        for (std::uint8_t* w : widths) {
            *w = static_cast<std::uint8_t>(bits.read(8));
            // Fields are read in one piece of at most 32 bits.
            if (*w > 32) damaged();
        }
        if (format_ > 0) itemBoxes_ = bits.read(1) != 0;
        // The root follows the header without alignment: at bit 72 without a tag, at bit 64 + 32 +
        // 40 + 1 = 137 with a tag and a format above 0.
        rootOffset_ = positionOf(bits);
    }
    resetQueue();
}

SpatialIndex::~SpatialIndex() = default;

void SpatialIndex::need(std::uint64_t at, std::uint64_t bits) const {
    // Compared by subtraction because at + bits could overflow; the first test keeps the
    // subtraction from wrapping. With endBit_ 100 and at 90, 10 bits pass and 11 throw.
    if (at > endBit_ || bits > endBit_ - at) damaged();
}

void SpatialIndex::spend(std::uint64_t amount) {
    if (amount > budget_) damaged();
    budget_ -= amount;
}

SpatialIndex::Descriptor SpatialIndex::root() const {
    Descriptor d;
    d.bitOffset = rootOffset_;
    // The root has no entry of its own to describe it. Its entries count their offsets from the
    // lower corner of this box, in fields of the full 32 bits.
    d.box = os::Rect(os::geo::degreesToUnits(-180.0), os::geo::degreesToUnits(-90.0),
                     os::geo::degreesToUnits(180.0), os::geo::degreesToUnits(90.0));
    d.wx = 32;
    d.wy = 32;
    return d;
}

std::uint32_t SpatialIndex::queryArea(os::InputStream& stream, SpatialQuery& query,
                                      std::vector<std::uint32_t>& out) {
    if (itemCount_ == 0) return 0;
    // The size in bits is a sufficient allowance, since an entry costs 2 and an id 1.
    budget_ = endBit_;
    return readNode(stream, query, root(), out);
}

std::uint32_t SpatialIndex::nearestStart(os::InputStream& stream, const os::Point& point, std::int32_t cosine,
                                         std::vector<std::uint32_t>& out) {
    if (itemCount_ == 0) return 0;
    // Kept because nearestNext builds its query again from them for each node it opens.
    point_ = point;
    cosine_ = cosine;
    resetQueue();
    // Set once here and not in nearestNext, so that all batches of a search draw on the same
    // budget.
    budget_ = endBit_;
    SpatialQuery query(point, cosine);
    return readNode(stream, query, root(), out);
}

std::uint32_t SpatialIndex::nearestNext(os::InputStream& stream, float limit,
                                        std::vector<std::uint32_t>& out) {
    // Slot 0 holds the placeholder, so a size of 1 means an empty queue.
    while (heap_->size() > 1) {
        // A limit of 0 or less ends nothing. When the limit does stop the search, the box stays in
        // the queue and a later call with a larger limit can go on from it.
        if (limit > 0 && topKey() >= limit) return 0;
        const Candidate best = (*candidates_)[popCandidate()];
        if (best.flag == 1) {
            // The offset is that of the count field, which readNode has already checked; the ids
            // behind it are checked here. Item boxes, if present, are not read.
            os::BitReader bits = readerAt(stream, best.node.bitOffset);
            const std::uint32_t count = bits.read(countWidth_);
            need(best.node.bitOffset + countWidth_, std::uint64_t{count} * idWidth_);
            spend(count);
            for (std::uint32_t i = 0; i < count; ++i) out.push_back(bits.read(idWidth_));
            return count;
        }
        SpatialQuery query(point_, cosine_);
        readNode(stream, query, best.node, out);
        // Looks at the whole list, so out should come in empty: ids left in it would end the call
        // after the first child node. A return of 0 alone does not mean the search is over; the
        // caller has to look at out and the queue as well.
        if (!out.empty()) return 0;
    }
    return 0;
}

float SpatialIndex::topKey() const { return heap_->size() > 1 ? (*heap_)[1].key : kNoKey; }

void SpatialIndex::resetQueue() {
    candidates_->clear();
    heap_->clear();
    // Index 0 is taken in both containers. Heap slots thus start at 1, with the children of slot i
    // at 2i and 2i + 1, and a heapPosition of 0 means not in the heap.
    Candidate none;
    none.key = kNoKey;
    candidates_->push(none);
    heap_->push(HeapEntry{0, 0});
}

// Queues a box by its key alone and returns its index, through which readNode fills in the node
// and the flag once it has read them.
std::uint32_t SpatialIndex::pushCandidate(float key) {
    Candidate c;
    c.key = key;
    const std::uint32_t index = candidates_->push(c);
    Pages<HeapEntry, 512>& heap = *heap_;
    std::uint32_t at = heap.push(HeapEntry{index, key});
    // Up while the parent's key is not greater: among equal keys the newest
    // entry comes first.
    while (at > 1 && heap[at / 2].key >= key) {
        // Parents move down and the new entry is written once at the end. Pushing 4 onto keys 5, 9
        // starts at slot 3, moves 5 there and leaves 4 in slot 1.
        heap[at] = heap[at / 2];
        (*candidates_)[heap[at].candidate].heapPosition = at;
        at /= 2;
    }
    heap[at] = HeapEntry{index, key};
    (*candidates_)[index].heapPosition = at;
    return index;
}

// Needs a waiting entry. The last entry is taken off the end and sinks from the top: keys 2, 5, 3,
// 8 give up 2, then 3 moves up and 8 settles in slot 3, leaving 3, 5, 8. The taken record stays in
// candidates_, so its index remains valid until the queue is reset.
std::uint32_t SpatialIndex::popCandidate() {
    Pages<HeapEntry, 512>& heap = *heap_;
    const std::uint32_t taken = heap[1].candidate;
    (*candidates_)[taken].heapPosition = 0;
    const HeapEntry last = heap[heap.size() - 1];
    heap.pop();
    const std::uint32_t n = heap.size();
    if (n > 1) {
        std::uint32_t at = 1;
        for (;;) {
            std::uint32_t child = 2 * at;
            if (child >= n) break;
            // Picks the smaller child, the right one when both are equal; the bound check covers a
            // slot with a left child only.
            if (child + 1 < n && heap[child].key >= heap[child + 1].key) ++child;
            if (last.key <= heap[child].key) break;
            heap[at] = heap[child];
            (*candidates_)[heap[at].candidate].heapPosition = at;
            at = child;
        }
        heap[at] = last;
        (*candidates_)[last.candidate].heapPosition = at;
    }
    return taken;
}

std::uint32_t SpatialIndex::readNode(os::InputStream& stream, SpatialQuery& query, const Descriptor& node,
                                     std::vector<std::uint32_t>& out) {
    const bool pointQuery = query.mode() == SpatialQuery::kPoint;
    os::BitReader bits = readerAt(stream, node.bitOffset);
    // Follows the reader by hand, so that each group of fields can be checked against the end of
    // the index before it is read.
    std::uint64_t at = node.bitOffset;
    const std::uint32_t wx = node.wx;
    const std::uint32_t wy = node.wy;
    for (bool last = false; !last;) {
        // Every entry takes at least its two flag bits; a well-formed tree
        // reads each entry once per search.
        spend(2);
        need(at, 2 * (wx + wy) + 2);
        os::Rect box;
        box.x0 = plus(node.box.x0, bits.read(wx));
        box.x1 = plus(node.box.x0, bits.read(wx));
        box.y0 = plus(node.box.y0, bits.read(wy));
        box.y1 = plus(node.box.y0, bits.read(wy));
        const bool item = bits.read(1) != 0;
        last = bits.read(1) != 0;
        at += 2 * (wx + wy) + 2;
        const bool taken = query.accepts(box);
        std::uint32_t pushed = 0;
        // The key is known before the rest of the entry, so the candidate is queued now and
        // completed below. An area query drops such a box instead.
        if (!taken && pointQuery) pushed = pushCandidate(query.distance(box));
        if (item) {
            need(at, countWidth_);
            // Remembered so that nearestNext can come back and read the count and ids of an entry
            // passed over now.
            const std::uint64_t countField = at;
            const std::uint32_t count = bits.read(countWidth_);
            at += countWidth_;
            // Item boxes are stored as offsets inside the entry's box, with fields just wide
            // enough for its extent: x from 100 to 105 needs 3 bits. The unsigned difference also
            // holds for extents above 2^31 - 1.
            const std::uint32_t bx =
                itemBoxes_
                    ? bitLength(static_cast<std::uint32_t>(box.x1) - static_cast<std::uint32_t>(box.x0))
                    : 0;
            const std::uint32_t by =
                itemBoxes_
                    ? bitLength(static_cast<std::uint32_t>(box.y1) - static_cast<std::uint32_t>(box.y0))
                    : 0;
            // With ids of 10 bits, bx = 3 and by = 2, an id and its box take 10 + 2 * 5 = 20 bits.
            const std::uint64_t perId = idWidth_ + (itemBoxes_ ? 2 * (bx + by) : 0);
            need(at, std::uint64_t{count} * perId);
            if (taken) {
                // The check above does not bound the count when idWidth_ is 0, since such ids take
                // no bits; the budget does.
                spend(count);
                query.onItemEntry(box);
                if (!itemBoxes_) {
                    query.onEntry(box);
                    for (std::uint32_t i = 0; i < count; ++i) out.push_back(bits.read(idWidth_));
                } else {
                    // The ids come first, then one box for each.
                    ids_.clear();
                    for (std::uint32_t i = 0; i < count; ++i) ids_.push_back(bits.read(idWidth_));
                    for (const std::uint32_t id : ids_) {
                        os::Rect itemBox;
                        itemBox.x0 = plus(box.x0, bits.read(bx));
                        itemBox.x1 = plus(box.x0, bits.read(bx));
                        itemBox.y0 = plus(box.y0, bits.read(by));
                        itemBox.y1 = plus(box.y0, bits.read(by));
                        query.onEntry(itemBox);
                        if (query.accepts(itemBox)) out.push_back(id);
                    }
                }
                at += std::uint64_t{count} * perId;
            } else {
                const std::uint64_t skipped = std::uint64_t{count} * perId;
                // The reader skips at most 2^32 - 1 bits at a time.
                for (std::uint64_t left = skipped; left > 0;) {
                    const std::uint32_t step =
                        static_cast<std::uint32_t>(std::min<std::uint64_t>(left, 0xFFFFFFFFu));
                    bits.skip(step);
                    left -= step;
                }
                at += skipped;
                if (pointQuery) {
                    Candidate& c = (*candidates_)[pushed];
                    c.flag = 1;
                    c.node.bitOffset = countField;
                    c.node.box = box;
                }
            }
        } else {
            need(at, std::uint64_t{childXWidth_} + childYWidth_ + skipWidth_);
            Descriptor child;
            // Capped before narrowing: a value of 256 would otherwise become 0 and pass the width
            // check below.
            child.wx = static_cast<std::uint8_t>(std::min<std::uint32_t>(bits.read(childXWidth_), 255));
            child.wy = static_cast<std::uint8_t>(std::min<std::uint32_t>(bits.read(childYWidth_), 255));
            const std::uint32_t skip = bits.read(skipWidth_);
            at += std::uint64_t{childXWidth_} + childYWidth_ + skipWidth_;
            // The skip counts from the end of this entry: fields ending at bit 200 with a skip of
            // 40 put the child at bit 240.
            child.bitOffset = at + skip;
            child.box = box;
            child.depth = node.depth + 1;
            // A child's box lies inside its entry, so it never needs wider
            // fields than its parent; together with the depth limit this
            // keeps a damaged tree from recursing without end.  A child
            // starts behind its entry (the skip counts forward) and inside
            // the index.
            if (child.wx > wx || child.wy > wy || child.depth > kMaxDepth || child.bitOffset >= endBit_)
                damaged();
            if (taken) {
                // The child's readers move the same stream, so its position is put back before
                // this node's reader goes on. Reading the child here, before the next entry, is
                // what gives the ids their node order.
                const std::int64_t kept = stream.tell();
                query.onChildStart(box);
                readNode(stream, query, child, out);
                query.onChildEnd();
                stream.seek(kept, os::kSeekBegin);
            } else if (pointQuery) {
                // The child is not read now; nearestNext opens it if its box becomes the nearest
                // waiting.
                Candidate& c = (*candidates_)[pushed];
                c.flag = 0;
                c.node = child;
            }
        }
    }
    return static_cast<std::uint32_t>(out.size());
}

}  // namespace routing
