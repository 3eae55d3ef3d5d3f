#include "map/decode/MergedOutlines.h"

#include <algorithm>
#include <vector>

#include "base/system/Exception.h"
#include "map/formats/MapRenderContextSeam.h"

namespace map {

namespace {

struct Ring {
    const os::Point* v = nullptr;
    std::uint32_t n = 0;
};

// count vertices of a ring from start on, around its end when needed.
struct Range {
    std::uint32_t start = 0;
    std::uint32_t count = 0;
};

struct Piece {
    Ring ring;
    Range range;
};

// A vertex of the range being searched, by its offset in the range.
struct IndexedVertex {
    std::int32_t x;
    std::int32_t y;
    std::uint32_t offset;

    bool operator<(const IndexedVertex& o) const {
        if (x != o.x) return x < o.x;
        if (y != o.y) return y < o.y;
        return offset < o.offset;
    }
};

// Shared by every merge of the process; they keep their room between areas.
struct Scratch {
    std::vector<os::Point> merged;
    std::vector<Piece> after;
    std::vector<IndexedVertex> index;
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

void append(std::vector<os::Point>& out, const Piece& p) {
    const std::uint32_t first = std::min(p.range.count, p.ring.n - p.range.start);
    out.insert(out.end(), p.ring.v + p.range.start, p.ring.v + p.range.start + first);
    out.insert(out.end(), p.ring.v, p.ring.v + (p.range.count - first));
}

struct Chain {
    Range before;
    Range after;
    Range kept;
};

// Where a (the current ring, searched only inside its range when ranged)
// and b share a chain of vertices, a running one way and b the other.
// False when they share none or touch in one vertex only.
bool findChain(const Piece& a, bool ranged, const Ring& b, std::vector<IndexedVertex>& index, Chain& out) {
    const std::uint32_t na = a.ring.n;
    const std::uint32_t nb = b.n;
    const Range r = a.range;
    auto at = [&](std::int64_t offset) -> const os::Point& {
        // Offsets past either end of an unranged ring go round it.
        const std::int64_t wrapped = ((offset % na) + na) % na;
        return a.ring.v[(r.start + static_cast<std::uint32_t>(wrapped)) % na];
    };

    // The first vertex of b, from its start on, that equals a vertex of the
    // range; of several equal ones the one nearest the range's end.
    index.clear();
    for (std::uint32_t o = 0; o < r.count; ++o) {
        const os::Point& p = at(o);
        index.push_back({p.x, p.y, o});
    }
    std::sort(index.begin(), index.end());
    std::uint32_t m = 0;
    std::uint32_t bm = 0;
    bool found = false;
    for (; bm < nb && !found; ++bm) {
        const IndexedVertex key{b.v[bm].x, b.v[bm].y, 0xFFFFFFFFu};
        auto it = std::upper_bound(index.begin(), index.end(), key);
        if (it != index.begin() && (it - 1)->x == key.x && (it - 1)->y == key.y) {
            m = (it - 1)->offset;
            found = true;
        }
    }
    if (!found) return false;
    --bm;

    // a backward with b forward, then a forward with b backward.  Neither
    // walk goes past the range, and together they never pass a full turn of
    // either ring: parts that coincide entirely would walk round for ever.
    std::uint32_t k1 = 0;
    const std::uint32_t limit1 = std::min(ranged ? m : na - 1, nb - 1);
    while (k1 < limit1 && at(std::int64_t{m} - k1 - 1) == b.v[(bm + k1 + 1) % nb]) ++k1;
    std::uint32_t k2 = 0;
    const std::uint32_t limit2 = std::min(ranged ? r.count - 1 - m : na - 1 - k1, nb - 1 - k1);
    while (k2 < limit2 && at(std::int64_t{m} + k2 + 1) == b.v[(bm + nb - (k2 + 1) % nb) % nb]) ++k2;

    const std::uint32_t b1 = (bm + k1) % nb;
    const std::uint32_t b2 = (bm + nb - k2 % nb) % nb;
    if (b1 == b2) return false;

    if (ranged) {
        out.before = Range{r.start, m - k1};
        out.after = Range{(r.start + m + k2 + 1) % na, r.count - (m + k2) - 1};
    } else {
        out.before = Range{(r.start + m + k2 + 1) % na, na - (k1 + k2 + 1)};
        out.after = Range{};
    }
    // b from one end of the chain round its outer side to the other: the
    // chain's end vertices stay, its inner ones go.
    out.kept = Range{b1, (b2 + nb - b1) % nb + 1};
    return true;
}

}  // namespace

void handOverMergedOutlines(MapRenderContextSeam& ctx, std::uint16_t type, const os::String& text,
                            std::int32_t value, const os::Point* points, std::uint32_t pointCount,
                            const std::uint16_t* lengths) {
    std::uint64_t total = 0;
    for (const std::uint16_t* l = lengths; *l != 0; ++l) {
        total += *l;
        if (total > pointCount) throw os::IOException(u"IO Exception", -1);
    }

    Scratch& s = scratch();
    while (*lengths != 0) {
        Piece current{Ring{points, *lengths}, Range{0, *lengths}};
        bool ranged = false;
        points += *lengths;
        ++lengths;
        s.merged.clear();
        s.after.clear();
        // Each part merged in takes the place of the current one; what is
        // left of the earlier parts after their chains closes the ring.
        for (;;) {
            if (*lengths == 0) {
                append(s.merged, current);
                break;
            }
            const Ring next{points, *lengths};
            Chain chain;
            if (!findChain(current, ranged, next, s.index, chain)) {
                append(s.merged, current);
                break;
            }
            if (chain.before.count != 0) append(s.merged, Piece{current.ring, chain.before});
            if (chain.after.count != 0) s.after.push_back(Piece{current.ring, chain.after});
            points += *lengths;
            ++lengths;
            current = Piece{next, chain.kept};
            ranged = true;
        }
        for (auto it = s.after.rbegin(); it != s.after.rend(); ++it) append(s.merged, *it);
        ctx.addAreaLabel(type, text, value, s.merged.data(), static_cast<std::uint32_t>(s.merged.size()));
    }
}

}  // namespace map
