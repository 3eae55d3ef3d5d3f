/*
 * Turns a tree of boxes into the index's bit stream, and builds such a tree from plain items.
 * Writing takes two passes: gather walks the tree for the distinct ids and the largest field
 * widths, then layoutNode produces the bits, repeated with a wider skip field until the largest
 * skip fits. Widths carries the first pass into the second, so widths given in the description
 * must replace the gathered ones in between. layoutRoadIndex only fills in entries and leaves
 * widths and skips to the writer.
 */
#include "mapwriter/RoadSpatialIndexWriter.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "mapwriter/BitSink.h"

namespace map::writer {

namespace {

// Bits one at a time, so that laid-out nodes can be joined at any bit.
struct Bits {
    std::vector<std::uint8_t> bits;
    // Bits of value above n are dropped, so a field given too narrow a width keeps just its low
    // bits.
    void put(std::uint64_t value, std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; ++i) bits.push_back(static_cast<std::uint8_t>((value >> i) & 1));
    }
    void append(const Bits& o) { bits.insert(bits.end(), o.bits.begin(), o.bits.end()); }
    std::uint64_t size() const { return bits.size(); }
};

// Unsigned subtraction wraps modulo 2^32, so distances beyond the signed range come out right:
// from -(1 << 30) to 1 << 30 is 1 << 31. A value below the origin becomes a large offset.
std::uint32_t offsetFrom(std::int32_t origin, std::int32_t value) {
    return static_cast<std::uint32_t>(value) - static_cast<std::uint32_t>(origin);
}

std::uint32_t span(std::int32_t a, std::int32_t b) {
    return static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a);
}

// childX and childY are the sizes of the fields that hold a child's coordinate widths, not those
// widths themselves. A child whose x offsets reach 7 has x width 3, which needs a childX of 2.
struct Widths {
    std::uint32_t id = 0;
    std::uint32_t count = 0;
    std::uint32_t childX = 0;
    std::uint32_t childY = 0;
    std::uint32_t skip = 0;
    bool itemBoxes = false;
};

// The widths a child node's fields take: the largest offsets of its entries
// from its origin.
std::pair<std::uint32_t, std::uint32_t> nodeWidths(const RoadIndexEntry& e) {
    std::uint32_t wx = 0, wy = 0;
    for (const RoadIndexEntry& c : e.children) {
        wx = std::max({wx, static_cast<std::uint32_t>(bitWidth(offsetFrom(e.box[0], c.box[0]))),
                       static_cast<std::uint32_t>(bitWidth(offsetFrom(e.box[0], c.box[2])))});
        wy = std::max({wy, static_cast<std::uint32_t>(bitWidth(offsetFrom(e.box[1], c.box[1]))),
                       static_cast<std::uint32_t>(bitWidth(offsetFrom(e.box[1], c.box[3])))});
    }
    // gather and layoutNode both take the widths from here, so the stored width fields and the
    // child's entries agree even when a width is given.
    return {e.childXWidth.value_or(wx), e.childYWidth.value_or(wy)};
}

void gather(const std::vector<RoadIndexEntry>& entries, std::set<std::uint32_t>& ids, Widths& w) {
    for (const RoadIndexEntry& e : entries) {
        if (e.item) {
            // A set, because an id listed in several entries counts once in the item count.
            ids.insert(e.ids.begin(), e.ids.end());
            for (std::uint32_t id : e.ids) w.id = std::max(w.id, static_cast<std::uint32_t>(bitWidth(id)));
            w.count = std::max(w.count, static_cast<std::uint32_t>(bitWidth(e.count.value_or(e.ids.size()))));
        } else {
            const auto [wx, wy] = nodeWidths(e);
            // The bit length of a width, one level up from the offsets measured in nodeWidths.
            w.childX = std::max(w.childX, static_cast<std::uint32_t>(bitWidth(wx)));
            w.childY = std::max(w.childY, static_cast<std::uint32_t>(bitWidth(wy)));
            gather(e.children, ids, w);
        }
    }
}

// A node and, behind its entries, its children's nodes in entry order.
// childBits collects the children's start positions relative to the
// node's first bit; maxSkip the largest skip the layout needed.
Bits layoutNode(const std::vector<RoadIndexEntry>& entries, std::int32_t ox, std::int32_t oy,
                std::uint32_t wx, std::uint32_t wy, const Widths& w, std::vector<std::uint64_t>& childBits,
                std::uint64_t& maxSkip) {
    std::vector<Bits> blobs;
    std::vector<std::vector<std::uint64_t>> blobChildren;
    for (const RoadIndexEntry& e : entries) {
        // Children are laid out before this node's entries, as the skips depend on how long each
        // child's bits are. blobs holds child entries only, so it is indexed apart from entries.
        if (e.item) continue;
        const auto [cx, cy] = nodeWidths(e);
        std::vector<std::uint64_t> inner;
        blobs.push_back(layoutNode(e.children, e.box[0], e.box[1], cx, cy, w, inner, maxSkip));
        blobChildren.push_back(std::move(inner));
    }
    Bits node;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> skipFields;  // end of field, skip
    std::size_t blob = 0;
    std::uint64_t behind = 0;
    // The entries' total size does not depend on the skips' values.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const RoadIndexEntry& e = entries[i];
        node.put(offsetFrom(ox, e.box[0]), wx);
        node.put(offsetFrom(ox, e.box[2]), wx);
        node.put(offsetFrom(oy, e.box[1]), wy);
        node.put(offsetFrom(oy, e.box[3]), wy);
        node.put(e.item ? 1 : 0, 1);
        // Clearing lastBit on the final entry leaves the node without an end mark; on earlier
        // entries it has no effect.
        node.put(i + 1 == entries.size() && e.lastBit ? 1 : 0, 1);
        if (e.item) {
            node.put(e.count.value_or(e.ids.size()), w.count);
            // Taken from the entry's own box, so a reader can work the widths out again and they
            // need not be stored.
            const std::uint32_t bx = static_cast<std::uint32_t>(bitWidth(span(e.box[0], e.box[2])));
            const std::uint32_t by = static_cast<std::uint32_t>(bitWidth(span(e.box[1], e.box[3])));
            for (std::uint32_t id : e.ids) node.put(id, w.id);
            if (w.itemBoxes) {
                if (e.idBoxes.size() < e.ids.size()) throw std::invalid_argument("an id without its box");
                for (std::size_t k = 0; k < e.ids.size(); ++k) {
                    const IndexBox& b = e.idBoxes[k];
                    node.put(offsetFrom(e.box[0], b[0]), bx);
                    node.put(offsetFrom(e.box[0], b[2]), bx);
                    node.put(offsetFrom(e.box[1], b[1]), by);
                    node.put(offsetFrom(e.box[1], b[3]), by);
                }
            }
        } else {
            const auto [cx, cy] = nodeWidths(e);
            node.put(cx, w.childX);
            node.put(cy, w.childY);
            // Skips count from the end of their field, so that position is kept, along with the
            // bits of the children that go before this one. The field itself is zero until the
            // entries' end is known.
            skipFields.push_back({node.size() + w.skip, behind});
            node.put(0, w.skip);
            behind += blobs[blob++].size();
        }
    }
    // Fill in the skips now that the entries' end is known.
    blob = 0;
    for (std::size_t i = 0, f = 0; i < entries.size(); ++i) {
        const RoadIndexEntry& e = entries[i];
        if (e.item) continue;
        const auto [fieldEnd, before] = skipFields[f++];
        // Take two children of 15 bits each and parent entries of 142 bits with an 8-bit skip. The
        // entries end at 284, so the children start at 284 and 299, and the skips are 284 - 142 =
        // 142 and 299 - 284 = 15.
        const std::uint64_t start = node.size() + before;
        const std::uint64_t skip = e.skip.value_or(start - fieldEnd);
        // A given skip changes just the stored value. The width search and childBits go by where
        // the child really lies.
        maxSkip = std::max(maxSkip, start - fieldEnd);
        for (std::uint32_t b = 0; b < w.skip; ++b)
            node.bits[fieldEnd - w.skip + b] = static_cast<std::uint8_t>((skip >> b) & 1);
        childBits.push_back(start);
        // Positions inside the child are relative to its first bit; adding start makes them
        // relative to this node, and each level up does the same.
        for (std::uint64_t c : blobChildren[blob]) childBits.push_back(start + c);
        ++blob;
    }
    for (const Bits& b : blobs) node.append(b);
    return node;
}

}  // namespace

WrittenRoadIndex writeRoadSpatialIndex(const RoadIndexDescription& d) {
    std::set<std::uint32_t> ids;
    Widths w;
    gather(d.root, ids, w);
    // Without the tag there is no format word: the reader takes format 0.
    const std::uint32_t format = d.tag ? d.format : 0;
    // Item boxes need a format above 0, so an untagged index leaves them out even when the
    // description asks for them.
    w.itemBoxes = format > 0 && d.itemBoxes;
    w.id = d.idWidth.value_or(w.id);
    w.count = d.countWidth.value_or(w.count);
    w.childX = d.childXWidthBits.value_or(w.childX);
    w.childY = d.childYWidthBits.value_or(w.childY);
    const std::uint32_t itemCount = d.itemCount.value_or(static_cast<std::uint32_t>(ids.size()));

    std::vector<std::uint8_t> head;
    if (d.tag) {
        head = {'Y', 'R', 'R', 'T'};
        for (int i = 0; i < 4; ++i) head.push_back(static_cast<std::uint8_t>(d.format >> (8 * i)));
    }
    BitSink s;
    s.put(itemCount, 32);
    WrittenRoadIndex out;
    // With an item count of zero the stream ends after the count: no widths, no tree, and rootBit
    // stays 0.
    if (itemCount != 0) {
        for (std::uint32_t width : {w.id, w.count, w.childX, w.childY}) s.put(width, 8);
        // The skip width: the smallest that holds every skip the layout
        // needs with it (wider fields only move children further).
        Bits tree;
        std::vector<std::uint64_t> childBits;
        // Widening the field lengthens the entries and so can raise the largest skip, which is why
        // each width gets a fresh layout. With entries of 134 bits plus the skip, widths 0 to 7
        // need 8 bits, and at 8 the skip of 142 fits. A given width is used as it is after one
        // pass.
        for (w.skip = d.skipWidth.value_or(0);; ++w.skip) {
            childBits.clear();
            std::uint64_t maxSkip = 0;
            tree = layoutNode(d.root, kRoadIndexOriginX, kRoadIndexOriginY, 32, 32, w, childBits, maxSkip);
            if (d.skipWidth || bitWidth(maxSkip) <= static_cast<int>(w.skip)) break;
        }
        s.put(w.skip, 8);
        if (format > 0) s.putBit(d.itemBoxes);
        out.rootBit = head.size() * 8 + s.bitCount();
        for (std::uint64_t c : childBits) out.childBits.push_back(out.rootBit + c);
        for (std::uint8_t b : tree.bits) s.put(b, 1);
    }
    out.skipWidth = w.skip;
    out.bytes = head;
    out.bytes.insert(out.bytes.end(), s.bytes().begin(), s.bytes().end());
    // Whole words, as the bit readers take them.
    while (out.bytes.size() % 4 != 0) out.bytes.push_back(0);
    return out;
}

namespace {

IndexBox unite(const IndexBox& a, const IndexBox& b) {
    return {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]), std::max(a[3], b[3])};
}

IndexBox boundsOf(const std::vector<RoadIndexItem>& items) {
    // Needs at least one item; the callers pass no empty list.
    IndexBox b = items.front().box;
    for (const RoadIndexItem& i : items) b = unite(b, i.box);
    return b;
}

RoadIndexEntry itemEntry(const std::vector<RoadIndexItem>& items, bool itemBoxes) {
    RoadIndexEntry e;
    e.box = boundsOf(items);
    for (const RoadIndexItem& i : items) {
        e.ids.push_back(i.id);
        if (itemBoxes) e.idBoxes.push_back(i.box);
    }
    return e;
}

void layoutInto(const std::vector<RoadIndexItem>& items, std::uint32_t leafItems, bool itemBoxes,
                std::uint32_t depth, std::vector<RoadIndexEntry>& out) {
    const IndexBox b = boundsOf(items);
    // Summed in 64 bits, since two 32-bit coordinates can overflow.
    const std::int64_t mx = (std::int64_t{b[0]} + b[2]) / 2;
    const std::int64_t my = (std::int64_t{b[1]} + b[3]) / 2;
    // Bounds that are a single point cannot be split, and the depth limit ends the recursion for
    // items that hardly separate. Such an entry may hold more than leafItems ids.
    if (items.size() <= leafItems || depth >= 24 || (b[0] == b[2] && b[1] == b[3])) {
        out.push_back(itemEntry(items, itemBoxes));
        return;
    }
    std::array<std::vector<RoadIndexItem>, 4> quarters;
    for (const RoadIndexItem& i : items) {
        // A box that ends on the middle belongs to the low side, one that starts beyond it to the
        // high side, and -1 marks a straddler. With bounds 0 to 100 the middle is 50: 0 to 10
        // gives 0, 90 to 100 gives 1, 40 to 60 gives -1.
        const int qx = i.box[2] <= mx ? 0 : i.box[0] > mx ? 1 : -1;
        const int qy = i.box[3] <= my ? 0 : i.box[1] > my ? 1 : -1;
        if (qx < 0 || qy < 0)
            out.push_back(itemEntry({i}, itemBoxes));
        else
            quarters[static_cast<std::size_t>(qy * 2 + qx)].push_back(i);
    }
    for (const std::vector<RoadIndexItem>& q : quarters) {
        if (q.empty()) continue;
        // All items can land in one quarter because the middle is rounded towards zero: x from -1
        // to 0 has its middle at 0, so both ends count as low. Recursing would then repeat the
        // same split down to the depth limit.
        if (q.size() <= leafItems || q.size() == items.size()) {
            // Small enough, or nothing split: no node of its own.
            out.push_back(itemEntry(q, itemBoxes));
            continue;
        }
        RoadIndexEntry child;
        child.item = false;
        // The tight bounds of the items, not the geometric quarter. They are the origin of the
        // child's entries, so its offsets are never negative and stay short.
        child.box = boundsOf(q);
        layoutInto(q, leafItems, itemBoxes, depth + 1, child.children);
        out.push_back(std::move(child));
    }
}

}  // namespace

RoadIndexDescription layoutRoadIndex(const std::vector<RoadIndexItem>& items, std::uint32_t leafItems,
                                     bool itemBoxes) {
    RoadIndexDescription d;
    d.itemBoxes = itemBoxes;
    // No items leave the root empty, as boundsOf needs a first one. A leafItems of 0 is raised to
    // 1.
    if (!items.empty()) layoutInto(items, std::max<std::uint32_t>(leafItems, 1), itemBoxes, 0, d.root);
    return d;
}

}  // namespace map::writer
