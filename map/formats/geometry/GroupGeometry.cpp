/*
 * Decodes outlines, triangle lists, thick segments and trailer records from a bit stream, and also
 * measures or skips them. Most points are coded as differences, so each part builds on state in
 * the context: the shift and base, the cell's running point, the part anchor and the edge pair
 * that one part hands to the next. Parts must therefore be taken in stream order. A skipping or
 * measuring function has to use up the same bits as its decoding twin, because the next item is
 * read from where it stops. Missing coders, counts out of range and lack of room all end in
 * throwTinsDataError.
 */
#include "map/formats/geometry/GroupGeometry.h"

#include <algorithm>
#include <cstring>

#include "map/formats/decoding/DataLimits.h"

namespace map {

namespace {

using u16 = std::uint16_t;
using u32 = std::uint32_t;

// Coordinates come from the data, so any sum can occur. Adding as unsigned makes an overflow wrap,
// where a signed one would be undefined: 2147483647 + 1 gives -2147483648.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<u32>(a) + static_cast<u32>(b));
}

std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<u32>(a) - static_cast<u32>(b));
}

// Coders are checked at their first use, not up front, so a part that never needs a certain coder
// decodes without it. Null and not loaded are treated alike.
const TripleCoder& present(const TripleCoder* code) {
    if (code == nullptr || !code->isLoaded()) throwTinsDataError();
    return *code;
}

const Int16Coder& present(const Int16Coder* code) {
    if (code == nullptr || !code->isLoaded()) throwTinsDataError();
    return *code;
}

const PrefixCodeTable& present(const PrefixCodeTable* code) {
    if (code == nullptr || !code->isLoaded()) throwTinsDataError();
    return *code;
}

// The coder yields a signed number; the cast reads the same 16 bits as 0 to 65535, so -1 becomes
// 65535 and a count is never negative.
u16 readCount(const Int16Coder* code, os::BitReader& bits) { return static_cast<u16>(readValue(code, bits)); }

bool readFlag(os::BitReader& bits) { return bits.read(1) != 0; }

// The total runs on over all calls with the same context. It limits the work even where the codes
// of points take no bits and the length of the data sets no bound. A null context turns the limit
// off.
void countPoints(MapDecodeContext* ctx, u32 n) {
    if (ctx == nullptr) return;
    ctx->pointsRead += n;
    if (ctx->pointsRead > MapDecodeContext::kMaxObjectPoints) throwTinsDataError();
}

// Points in the buffer are two or three int32 wide.
struct PointStore {
    std::int32_t* base;
    u32 stride;

    // With a stride of two the height reads as 0, so callers can treat both widths alike.
    os::Point3 get(u32 i) const {
        const std::int32_t* p = base + i * stride;
        return {p[0], p[1], stride == 3 ? p[2] : 0};
    }
    void set(u32 i, const os::Point3& v) const {
        std::int32_t* p = base + i * stride;
        p[0] = v.x;
        p[1] = v.y;
        if (stride == 3) p[2] = v.z;
    }
    // Source and target may overlap when insertRefinements shifts a run by a few points, hence
    // memmove and not memcpy.
    void move(u32 to, u32 from, u32 count) const {
        std::memmove(base + to * stride, base + from * stride, sizeof(std::int32_t) * stride * count);
    }
};

PointStore storeOf(const MapDecodeContext& ctx, bool heights) {
    if (ctx.points == nullptr) throwTinsDataError();
    return {ctx.points, heights ? 3u : 2u};
}

// The sum is taken in 64 bits, so a large slot cannot wrap around and pass the test.
void requireRoom(const MapDecodeContext& ctx, u32 slot, u32 count) {
    if (static_cast<std::uint64_t>(slot) + count > ctx.capacity) throwTinsDataError();
}

// Only x and y are coded in coarse units; the height is stored in full and must not be shifted.
os::Point3 shifted(const os::Point3& v, u32 shift) {
    return {shiftCoordinate(v.x, shift), shiftCoordinate(v.y, shift), v.z};
}

// The first point of a part by the rules of its decoder family.
os::Point3 readFirst(MapDecodeContext& ctx, const GeometryCoders& coders, os::BitReader& bits, bool absolute,
                     bool heights, FirstPoint rule) {
    // An absolute point is an offset from the context's base, so setOrigin must have run first.
    // The height is decoded even when it is not wanted, since its bits have to be used up.
    if (absolute) {
        const os::Point3 v = readPoint(coders.firstAbsolute, bits);
        os::Point3 p{wrapAdd(ctx.baseX, shiftCoordinate(v.x, ctx.shift)),
                     wrapAdd(ctx.baseY, shiftCoordinate(v.y, ctx.shift)), heights ? v.z : 0};
        // An absolute point becomes the reference for later relative ones. Under the Anchored rule
        // its height is kept too, under the other rule the stored height is 0.
        if (ctx.cell != nullptr)
            ctx.cell->setRunningPoint(rule == FirstPoint::Anchored ? p : os::Point3{p.x, p.y, 0});
        if (rule == FirstPoint::Anchored) ctx.partAnchor = p;
        return p;
    }
    os::Point3 p = shifted(readPoint(coders.firstRelative, bits), ctx.shift);
    if (!heights) p.z = 0;
    const os::Point3 running = ctx.cell != nullptr ? ctx.cell->runningPoint() : os::Point3{};
    // The first part, or any part under CellRelative, starts from the running point; later
    // anchored parts start from the anchor of the first. With the running point at (100, 50), a
    // shift of 1 and coded (3, -2), the result is (106, 46). A relative point does not move the
    // running point.
    if (rule == FirstPoint::CellRelative || ctx.partIndex == 0) {
        p = {wrapAdd(p.x, running.x), wrapAdd(p.y, running.y), heights ? wrapAdd(p.z, running.z) : 0};
        if (rule == FirstPoint::Anchored) ctx.partAnchor = p;
    } else {
        p = {wrapAdd(p.x, ctx.partAnchor.x), wrapAdd(p.y, ctx.partAnchor.y),
             heights ? wrapAdd(p.z, ctx.partAnchor.z) : 0};
    }
    return p;
}

os::Point3 nextDelta(const MapDecodeContext& ctx, const GeometryCoders& coders, os::BitReader& bits,
                     const os::Point3& prev, bool heights) {
    const os::Point3 d = readPoint(coders.delta, bits);
    return {wrapAdd(prev.x, shiftCoordinate(d.x, ctx.shift)),
            wrapAdd(prev.y, shiftCoordinate(d.y, ctx.shift)), heights ? wrapAdd(prev.z, d.z) : 0};
}

void fillObjectBox(MapDecodeContext& ctx, const PointStore& store, u32 slot, u32 count, bool heights) {
    // The test on ctx.pos guards the index into the cell's boxes. Only a box still unknown is
    // filled, so the first part that reaches it decides its extent.
    if (ctx.standalone || ctx.cell == nullptr || ctx.pos >= SectionDrawState::kMaxObjects) return;
    ObjectBox& box = ctx.cell->boxes[ctx.pos];
    if (!box.isUnknown()) return;
    for (u32 i = 0; i < count; ++i) {
        const os::Point3 p = store.get(slot + i);
        if (heights)
            extendBox3(box, p);
        else
            extendBox(box, p.xy());
    }
}

// -1 stands for no edge. Otherwise the number is that of the edge's first vertex, and count - 1
// names the edge that closes the ring.
void checkEdge(std::int16_t edge, u32 count) {
    if (edge != -1 && (edge < 0 || static_cast<u32>(edge) >= count)) throwTinsDataError();
}

// Skips the triangles of one refinement of L new points.
void skipRefinementTriangles(const GeometryCoders& coders, os::BitReader& bits, u16 count) {
    // Mirrors the bits appendRefinements reads. A set first flag ends the data. Otherwise a second
    // flag and one value follow, and unless the flag is set, the differences: one rewritten and L
    // new triangles have 3L + 3 corners, the first given by the value, so 3L + 2 remain. For L = 2
    // that is 8.
    if (readFlag(bits)) return;
    const bool split = readFlag(bits);
    skipValue(coders.refinementSplit, bits);
    if (split) return;
    for (u32 i = 0; i < 3u * count + 2; ++i) skipValue(coders.indexDelta, bits);
}

}  // namespace

// A flat point counts as height 0, so the box's height range is widened to take in 0.
ObjectBox& extendBox(ObjectBox& box, os::Point p) {
    box.x0 = std::min(box.x0, p.x);
    box.y0 = std::min(box.y0, p.y);
    box.z0 = std::min(box.z0, 0);
    box.x1 = std::max(box.x1, p.x);
    box.y1 = std::max(box.y1, p.y);
    box.z1 = std::max(box.z1, 0);
    return box;
}

ObjectBox& extendBox3(ObjectBox& box, const os::Point3& p) {
    box.x0 = std::min(box.x0, p.x);
    box.y0 = std::min(box.y0, p.y);
    box.z0 = std::min(box.z0, p.z);
    box.x1 = std::max(box.x1, p.x);
    box.y1 = std::max(box.y1, p.y);
    box.z1 = std::max(box.z1, p.z);
    return box;
}

ObjectBox& uniteBoxes(ObjectBox& box, const ObjectBox& other) {
    box.x0 = std::min(box.x0, other.x0);
    box.y0 = std::min(box.y0, other.y0);
    box.z0 = std::min(box.z0, other.z0);
    box.x1 = std::max(box.x1, other.x1);
    box.y1 = std::max(box.y1, other.y1);
    box.z1 = std::max(box.z1, other.z1);
    return box;
}

// Precision is the number of high bits kept; the base is the origin with the lower bits cleared.
// Precision 28 gives shift 4, and an origin of 1000 becomes 62, then 992. Precision 0 gives shift
// 32, which shiftCoordinate turns into 0, while the right shift is held at 31 because 32 would be
// undefined.
void MapDecodeContext::setOrigin(std::int32_t originX, std::int32_t originY, std::uint32_t precision) {
    shift = static_cast<std::uint8_t>(precision >= 32 ? 0 : 32 - precision);
    const u32 s = std::min<u32>(shift, 31);
    baseX = shiftCoordinate(originX >> s, shift);
    baseY = shiftCoordinate(originY >> s, shift);
}

// k is fixed point with 16 fraction bits. Y gets its square and X the reciprocal of that: k =
// 131072 (2.0) gives Y 262144 (4.0) and X 16384 (0.25). A k below 256 in size squares to 0, and X
// then falls back to 1.0 to avoid a division by zero.
void MapDecodeContext::setScaleFactor(std::int32_t k) {
    const std::int64_t square = (static_cast<std::int64_t>(k) * k) >> 16;
    offsetFactorY = static_cast<std::int32_t>(square);
    offsetFactorX = square == 0 ? 65536 : static_cast<std::int32_t>((std::int64_t{1} << 32) / square);
}

os::Point3 readPoint(const TripleCoder* code, os::BitReader& bits) {
    const auto v = present(code).decode(bits);
    return {v[0], v[1], v[2]};
}

// The length of a prefix code shows only while decoding it, so skipping costs a full decode.
void skipPoint(const TripleCoder* code, os::BitReader& bits) { (void)readPoint(code, bits); }

// Reads two codes only, unlike readPoint. It fits where the stream holds no third one; elsewhere
// the reader would be left in the middle of a point.
void readPoint2(const TripleCoder* code, os::BitReader& bits, os::Point& out) {
    const TripleCoder& c = present(code);
    out.x = static_cast<std::int32_t>(c.table(0).decode(bits) + static_cast<u32>(c.base(0)));
    out.y = static_cast<std::int32_t>(c.table(1).decode(bits) + static_cast<u32>(c.base(1)));
}

std::int16_t readValue(const Int16Coder* code, os::BitReader& bits) { return present(code).decode(bits); }

void skipValue(const Int16Coder* code, os::BitReader& bits) { (void)present(code).table().decode(bits); }

void skipValueUnlessEmpty(const Int16Coder* code, os::BitReader& bits) {
    // A code of one value has a lone leaf for its root: no bits to read.
    if (present(code).table().nodeCount() <= 1) return;
    skipValue(code, bits);
}

// Shifting a 32-bit value by 32 or more is undefined, so that case is given as 0. The unsigned
// cast allows negative values: -3 with a shift of 4 gives -48.
std::int32_t shiftCoordinate(std::int32_t v, std::uint32_t shift) {
    return shift >= 32 ? 0 : static_cast<std::int32_t>(static_cast<u32>(v) << shift);
}

// Writes one part to the buffer from request.slot on and returns its vertex count, which includes
// the shared pair and so can be two more than the coded count. All room is checked before the
// first write.
std::uint16_t decodePart(MapDecodeContext& ctx, const GeometryCoders& coders, os::BitReader& bits,
                         const PartRequest& request) {
    const PointStore store = storeOf(ctx, request.heights);
    const u16 n = request.count != 0 ? request.count : readCount(coders.pointCount, bits);
    if (n == 0) throwTinsDataError();
    countPoints(&ctx, n);
    const bool shared = ctx.insertAt != -1;
    // k is the place of edgeS1 in the finished ring, with edgeS0 after it, so this part runs along
    // the edge against the direction of the part that saved it. For n = 4, k = 2 gives p0 p1 S1 S0
    // p2 p3. For k = 5 = n + 1 the pair straddles the end: S0 p0 p1 p2 p3 S1.
    const u32 k = static_cast<u16>(ctx.insertAt);
    if (shared && k > static_cast<u32>(n) + 1) throwTinsDataError();
    const u32 vertices = n + (shared ? 2u : 0u);
    if (vertices > 0xFFFF) throwTinsDataError();
    requireRoom(ctx, request.slot, vertices);

    // Where decoded point j goes once the shared pair is in its place.
    u32 at = request.slot;
    if (shared) {
        if (k == 0) {
            store.set(at++, ctx.edgeS1);
            store.set(at++, ctx.edgeS0);
        } else if (k == static_cast<u32>(n) + 1) {
            store.set(at++, ctx.edgeS0);
        }
    }
    os::Point3 prev = readFirst(ctx, coders, bits, request.absolute, request.heights, request.firstPoint);
    store.set(at++, prev);
    // The loop goes one step past the last point so that a pair with k == n is still written
    // before the break.
    for (u32 j = 1; j <= n; ++j) {
        if (shared && k == j && k <= n) {
            store.set(at++, ctx.edgeS1);
            store.set(at++, ctx.edgeS0);
        }
        if (j == n) break;
        prev = nextDelta(ctx, coders, bits, prev, request.heights);
        store.set(at++, prev);
    }
    if (shared && k == static_cast<u32>(n) + 1) store.set(at++, ctx.edgeS1);

    // The edge for the next part is saved only now, after this part has used the old pair. Its
    // number counts the finished vertices, the shared pair included, and the vertex after the last
    // one is the first.
    checkEdge(ctx.nextEdge, vertices);
    if (ctx.nextEdge != -1) {
        const u32 e = static_cast<u32>(ctx.nextEdge);
        ctx.edgeS0 = store.get(request.slot + e);
        ctx.edgeS1 = store.get(request.slot + (e + 1 == vertices ? 0 : e + 1));
    }
    if (request.fillBox) fillObjectBox(ctx, store, request.slot, vertices, request.heights);
    return static_cast<u16>(vertices);
}

void fillObjectBox(MapDecodeContext& ctx, std::uint32_t slot, std::uint32_t count, bool heights) {
    requireRoom(ctx, slot, count);
    fillObjectBox(ctx, storeOf(ctx, heights), slot, count, heights);
}

// An absolute point has to be worked out even when skipped, because later relative points start
// from the running point it sets.
void skipFirstPoint(MapDecodeContext& ctx, const GeometryCoders& coders, os::BitReader& bits, bool absolute) {
    if (!absolute) {
        skipPoint(coders.firstRelative, bits);
        return;
    }
    const os::Point3 v = readPoint(coders.firstAbsolute, bits);
    if (ctx.cell != nullptr)
        ctx.cell->setRunningPoint({wrapAdd(ctx.baseX, shiftCoordinate(v.x, ctx.shift)),
                                   wrapAdd(ctx.baseY, shiftCoordinate(v.y, ctx.shift)), v.z});
}

// A ring of v vertices takes v - 2 triangles, so 3v - 6 entries: 12 for v = 6. Numbers written
// start at first. If given, edgeTable gets for a ring edge i to i + 1 the position in out of a
// triangle that has this edge; appendRefinements needs it to find the triangle to split.
std::uint32_t readTriangulation(const GeometryCoders& coders, os::BitReader& bits, std::uint16_t v,
                                std::uint16_t first, std::uint16_t* out, std::uint32_t room,
                                std::uint32_t* edgeTable) {
    if (v < 3) throwTinsDataError();
    const u32 total = 3u * v - 6;
    if (total > room) throwTinsDataError();
    // Direction counts: for v = 5 the pair (4, 0) is a ring edge, (0, 4) is not. A number below
    // first wraps to a large one and fails the test against v.
    auto isRingEdge = [&](u16 a, u16 b) {
        const u32 ra = static_cast<u16>(a - first);
        const u32 rb = static_cast<u16>(b - first);
        return ra < v && (rb == ra + 1 || (ra == v - 1u && rb == 0));
    };
    auto record = [&](u16 a, u16 b, u32 position) {
        if (edgeTable != nullptr && isRingEdge(a, b)) edgeTable[static_cast<u16>(a - first)] = position;
    };
    // A set flag means a fan around the last vertex, with no further bits. For v = 5 it is (0,1,4)
    // (1,2,4) (2,3,4). Edges 0 to 2 lie at 0, 3 and 6, edge 3 also in the last triangle at 3 * 5 -
    // 9 = 6, and the closing edge in the first at 0.
    if (readFlag(bits)) {
        for (u32 i = 0; i + 2 < v; ++i) {
            out[3 * i] = static_cast<u16>(first + i);
            out[3 * i + 1] = static_cast<u16>(first + i + 1);
            out[3 * i + 2] = static_cast<u16>(first + v - 1);
        }
        if (edgeTable != nullptr) {
            for (u32 i = 0; i + 2 < v; ++i) edgeTable[i] = 3 * i;
            edgeTable[v - 2] = 3u * v - 9;
            edgeTable[v - 1] = 0;
        }
        return total;
    }
    u32 filled = 0;
    // Each number is coded as a difference from the one before, and this running value carries
    // over from strip to strip.
    u16 last = first;
    // Strips of one or two numbers only move the running index; more of them
    // than the list has entries is damage (and would never end when their
    // codes take no bits).
    u32 shortStrips = 0;
    while (filled < total) {
        const u16 length = readCount(coders.stripLength, bits);
        if (length != 0 && length <= 2 && ++shortStrips > total) throwTinsDataError();
        if (length == 0) {
            for (; filled < total; ++filled) {
                last = static_cast<u16>(last + readValue(coders.indexDelta, bits));
                out[filled] = last;
                // At the second corner of a triangle (filled is 1, 4, 7) filled - 1 is the
                // triangle's start. In the plain list only this first edge is looked up.
                if (filled % 3 == 1) record(out[filled - 1], out[filled], filled - 1);
            }
            break;
        }
        // Both numbers are read even for a strip of length 1; skipTriangulation relies on the same
        // rule.
        u16 a = static_cast<u16>(last + readValue(coders.indexDelta, bits));
        u16 b = static_cast<u16>(a + readValue(coders.indexDelta, bits));
        last = b;
        for (u32 j = 2; j < length; ++j) {
            // The strip length comes from the data, so room is tested before each triangle is
            // written.
            if (filled + 3 > total) throwTinsDataError();
            const u16 c = static_cast<u16>(b + readValue(coders.indexDelta, bits));
            // Neighbours in a strip turn in opposite directions. Swapping the first two corners on
            // odd steps gives all triangles the same turn: strip 0 1 2 3 becomes (0,1,2) and
            // (2,1,3).
            const u16 t0 = j % 2 == 0 ? a : b;
            const u16 t1 = j % 2 == 0 ? b : a;
            out[filled] = t0;
            out[filled + 1] = t1;
            out[filled + 2] = c;
            record(t0, t1, filled);
            record(t1, c, filled);
            record(c, t0, filled);
            filled += 3;
            a = b;
            b = c;
            last = c;
        }
    }
    // Every vertex number must name a vertex of the part: the drawing reads
    // the vertices they name.
    for (u32 i = 0; i < total; ++i)
        if (static_cast<u16>(out[i] - first) >= v) throwTinsDataError();
    return total;
}

std::uint32_t readTriangulation(MapDecodeContext& ctx, const GeometryCoders& coders, os::BitReader& bits,
                                std::uint16_t v, bool withEdgeTable) {
    if (v < 3) throwTinsDataError();
    const u32 total = 3u * v - 6;
    if (!ctx.indices.resizeNoInit(total)) throwTinsDataError();
    u32* table = nullptr;
    if (withEdgeTable) {
        if (!ctx.edgeTable.resizeNoInit(v)) throwTinsDataError();
        // resizeNoInit leaves old memory in place. With zeros, a ring edge that no triangle
        // records refers to the first triangle and not to a random position.
        std::fill(ctx.edgeTable.data(), ctx.edgeTable.data() + v, 0u);
        table = ctx.edgeTable.data();
    }
    return readTriangulation(coders, bits, v, 0, ctx.indices.data(), total, table);
}

// Follows readTriangulation code by code without keeping vertex numbers, so a change to the bits
// read in one has to be made in the other.
void skipTriangulation(const GeometryCoders& coders, os::BitReader& bits, std::uint16_t v) {
    if (v < 3) throwTinsDataError();
    if (readFlag(bits)) return;
    u16 left = static_cast<u16>(3u * v - 6);
    u32 shortStrips = 0;
    while (left != 0) {
        const u16 length = readCount(coders.stripLength, bits);
        if (length != 0 && length <= 2 && ++shortStrips > 3u * v) throwTinsDataError();
        if (length == 0) {
            for (u32 i = 0; i < left; ++i) skipValueUnlessEmpty(coders.indexDelta, bits);
            return;
        }
        // The first two numbers of a strip complete no triangle; each further one does and uses up
        // three entries.
        skipValue(coders.indexDelta, bits);
        skipValue(coders.indexDelta, bits);
        for (u32 j = 2; j < length; ++j) {
            skipValue(coders.indexDelta, bits);
            // A strip that runs past the list is damage.
            if (left < 3) throwTinsDataError();
            left = static_cast<u16>(left - 3);
        }
    }
}

namespace {

// The four corners of a thick segment from p0, p1 and the coded width.
std::array<os::Point3, 4> thickCorners(const MapDecodeContext& ctx, const os::Point3& p0,
                                       const os::Point3& p1, std::int16_t w) {
    // The scaled width is cut to 16 bits and taken as unsigned, so it lies in 0 to 65535: 3 with a
    // shift of 4 gives 48. From a shift of 16 on no bit would be left.
    const std::int32_t a = ctx.shift < 16 ? static_cast<u16>(static_cast<u32>(w) << ctx.shift) : 0;
    const std::int32_t dx = wrapSub(p1.x, p0.x);
    const std::int32_t dy = wrapSub(p1.y, p0.y);
    // Widened to 64 bits, since the negative of the smallest 32-bit value does not fit in 32.
    auto magnitude = [](std::int32_t v) { return v < 0 ? -static_cast<std::int64_t>(v) : v; };
    std::int32_t ox = 0;
    std::int32_t oy = 0;
    // The offset stands across the segment: the shorter axis gets the full width, the longer one
    // the width times the slope. For dx = 100, dy = 50, a = 10 and a factor of 1.0 it is (5, -10).
    // No root is taken, so a slanted segment comes out somewhat wider than a.
    if (magnitude(dx) > magnitude(dy)) {
        oy = dx >= 0 ? -a : a;
        // dx cannot be 0 here, being larger in size than dy. If it is -1, dy is 0 and so is the
        // product, so the quotient cannot overflow.
        const std::int32_t q = static_cast<std::int32_t>(
            static_cast<std::int32_t>(static_cast<u32>(a) * static_cast<u32>(dy)) / dx);
        const std::int32_t qq = dy >= 0 ? (q < 0 ? -q : q) : (q < 0 ? q : -q);
        ox = static_cast<std::int32_t>((static_cast<std::int64_t>(qq) * ctx.offsetFactorX) >> 16);
    } else if (dy != 0) {
        ox = dy >= 0 ? a : -a;
        const std::int32_t q = static_cast<std::int32_t>(
            static_cast<std::int32_t>(static_cast<u32>(a) * static_cast<u32>(dx)) / dy);
        const std::int32_t qq = dx >= 0 ? (q < 0 ? q : -q) : (q < 0 ? -q : q);
        oy = static_cast<std::int32_t>((static_cast<std::int64_t>(qq) * ctx.offsetFactorY) >> 16);
    } else {
        // Coinciding points: no direction, a rectangle of width a along x.
        ox = a;
    }
    // p0 and p1 form one long side, not the centre line. The corners run around the shape, which
    // the triangles 0 1 2 and 0 2 3 in decodeThickSegment depend on.
    return {p0, p1, os::Point3{wrapAdd(p1.x, ox), wrapAdd(p1.y, oy), p1.z},
            os::Point3{wrapAdd(p0.x, ox), wrapAdd(p0.y, oy), p0.z}};
}

}  // namespace

void decodeThickSegment(MapDecodeContext& ctx, const GeometryCoders& coders, os::BitReader& bits,
                        bool absolute, bool heights, std::uint32_t slot) {
    const PointStore store = storeOf(ctx, heights);
    requireRoom(ctx, slot, 4);
    const os::Point3 p0 = readFirst(ctx, coders, bits, absolute, heights, FirstPoint::Anchored);
    const os::Point3 p1 = nextDelta(ctx, coders, bits, p0, heights);
    const std::int16_t w = readValue(coders.width, bits);
    const auto corners = thickCorners(ctx, p0, p1, w);
    for (u32 i = 0; i < 4; ++i) store.set(slot + i, corners[i]);
    if (!ctx.indices.resizeNoInit(6)) throwTinsDataError();
    // The numbers count from the segment's own first corner, not from the start of the point
    // buffer.
    const u16 triangles[6] = {0, 1, 2, 0, 2, 3};
    std::copy(triangles, triangles + 6, ctx.indices.data());
    fillObjectBox(ctx, store, slot, 4, heights);
}

// Averages in coarse units and shifts back, so the result stays on the coded grid. With a shift of
// 4, 16 and 48 give 32, while 16 and 32 give 16, as the half is dropped towards zero.
os::Point refinementMidpoint(os::Point p, os::Point q, std::uint32_t shift) {
    if (shift >= 32) return {0, 0};
    const u32 s = std::min<u32>(shift, 31);
    auto mid = [&](std::int32_t a, std::int32_t b) {
        const std::int64_t sum = static_cast<std::int64_t>(a >> s) + (b >> s);
        return shiftCoordinate(static_cast<std::int32_t>(sum / 2), shift);
    };
    return {mid(p.x, q.x), mid(p.y, q.y)};
}

namespace {

// Each new point is an offset from the midpoint of the edge, not from the point before it, and its
// height is taken as coded, without adding one.
os::Point3 refinementPoint(const MapDecodeContext& ctx, const GeometryCoders& coders, os::BitReader& bits,
                           os::Point mid, bool heights) {
    const os::Point3 d = readPoint(coders.delta, bits);
    return {wrapAdd(mid.x, shiftCoordinate(d.x, ctx.shift)), wrapAdd(mid.y, shiftCoordinate(d.y, ctx.shift)),
            heights ? d.z : 0};
}

}  // namespace

// Puts new points between ring vertices and returns the new count. Edges must come in falling
// order, so each vertex moves to the tail at most once. Example: n = 4 with one point x on edge 2,
// then y on edge 0. The tail grows from x v3 to y v1 v2 x v3, and behind v0 the ring becomes v0 y
// v1 v2 x v3.
std::uint16_t insertRefinements(MapDecodeContext& ctx, const GeometryCoders& coders, os::BitReader& bits,
                                std::uint32_t slot, std::uint16_t n, std::uint16_t refinements, bool heights,
                                bool triangulated) {
    if (refinements == 0) return n;
    const PointStore store = storeOf(ctx, heights);
    requireRoom(ctx, slot, n);
    // The front run is [slot, slot + g); the tail grows down from the end.
    u32 g = n;
    u32 tail = ctx.capacity;
    u32 previous = n;
    for (u32 r = 0; r < refinements; ++r) {
        const u32 b = static_cast<u16>(readValue(coders.refinementEdge, bits));
        const u16 count = readCount(coders.refinementCount, bits);
        if (b >= previous) throwTinsDataError();
        countPoints(&ctx, count);
        previous = b;
        const u32 moved = g - b - 1;
        // Needs no test of its own: tail is at least slot + g, so after this it is still at least
        // slot + b + 1, the start of the run being moved.
        tail -= moved;
        store.move(tail, slot + b + 1, moved);
        g = b + 1;
        // The vertex after b now heads the tail. Nothing is moved only when the first refinement
        // names the last vertex; its edge closes the ring, so the other end is the vertex at slot.
        const os::Point3 q = moved != 0 ? store.get(tail) : store.get(slot);
        const os::Point mid = refinementMidpoint(store.get(slot + b).xy(), q.xy(), ctx.shift);
        if (tail < slot + g + count) throwTinsDataError();
        tail -= count;
        for (u32 i = 0; i < count; ++i) store.set(tail + i, refinementPoint(ctx, coders, bits, mid, heights));
        // The triangles are coded between the points of one refinement and the next, so they have
        // to be read past even though only the outline is kept.
        if (triangulated) skipRefinementTriangles(coders, bits, count);
    }
    const u32 tailCount = ctx.capacity - tail;
    // Closes the gap between the front run and the tail, so the part is one run from slot on.
    store.move(slot + g, tail, tailCount);
    const u32 total = g + tailCount;
    if (total > 0xFFFF) throwTinsDataError();
    return static_cast<u16>(total);
}

// Unlike insertRefinements, leaves the ring in place and puts new points behind it, changing the
// triangles to match. ctx.edgeTable must come from the triangulation of this part, and its
// positions must count from the start of indices. first is the vertex number of the point at slot.
void appendRefinements(MapDecodeContext& ctx, const GeometryCoders& coders, os::BitReader& bits,
                       std::uint32_t slot, std::uint16_t n, std::uint16_t first, std::uint16_t refinements,
                       bool heights, std::uint16_t* indices, std::uint32_t room, std::uint32_t& indexCount,
                       std::uint16_t& vertexCount) {
    if (refinements == 0) return;
    const PointStore store = storeOf(ctx, heights);
    if (ctx.edgeTable.size() < n || n < 3) throwTinsDataError();
    u32 previous = n;
    for (u32 r = 0; r < refinements; ++r) {
        const u32 b = static_cast<u16>(readValue(coders.refinementEdge, bits));
        const u16 count = readCount(coders.refinementCount, bits);
        if (b >= previous) throwTinsDataError();
        countPoints(&ctx, count);
        previous = b;
        const u32 qRel = b + 1 == n ? 0 : b + 1;
        const os::Point mid =
            refinementMidpoint(store.get(slot + b).xy(), store.get(slot + qRel).xy(), ctx.shift);
        // The new points go behind every vertex of the run so far.
        const u32 g = static_cast<u32>(vertexCount) - first;
        requireRoom(ctx, slot + g, count);
        if (static_cast<u32>(vertexCount) + count > 0xFFFF) throwTinsDataError();
        for (u32 i = 0; i < count; ++i)
            store.set(slot + g + i, refinementPoint(ctx, coders, bits, mid, heights));
        // L new points add L triangles. This one test covers the writes below, as emit makes none.
        if (indexCount + 3u * count > room) throwTinsDataError();

        const u16 bv = static_cast<u16>(first + b);
        const u16 qv = static_cast<u16>(first + qRel);
        const u16 gv = vertexCount;
        const u32 t = ctx.edgeTable[b];
        if (t + 3 > indexCount) throwTinsDataError();
        u16* tri = indices + t;
        // h is the corner opposite the refined edge. If all three corners are b or q, the last one
        // stands in.
        u16 h = tri[2];
        for (u32 i = 0; i < 3; ++i)
            if (tri[i] != bv && tri[i] != qv) {
                h = tri[i];
                break;
            }
        // Shrinks the old triangle so that it ends at a new point instead of q. Where q is not
        // among the corners, the last corner is replaced.
        auto replaceQ = [&](u16 with) {
            for (u32 i = 0; i < 3; ++i)
                if (tri[i] == qv) {
                    tri[i] = with;
                    return;
                }
            tri[2] = with;
        };
        u32 at = indexCount;
        auto emit = [&](u16 a, u16 b2, u16 c) {
            indices[at] = a;
            indices[at + 1] = b2;
            indices[at + 2] = c;
            at += 3;
        };
        // Numbers the refined edge from end to end: 0 is b, 1 to count are the new points, count +
        // 1 is q.
        auto chain = [&](u32 k) -> u16 {
            return k == 0 ? bv : k == count + 1u ? qv : static_cast<u16>(gv + k - 1);
        };
        // Set flag: all pieces of the edge are joined to h. For two points, (b,q,h) becomes
        // (b,g,h), and (g,g+1,h) and (g+1,q,h) are added.
        if (readFlag(bits)) {
            if (count != 0) {
                replaceQ(gv);
                for (u32 i = 0; i + 1 < count; ++i)
                    emit(static_cast<u16>(gv + i), static_cast<u16>(gv + i + 1), h);
                emit(static_cast<u16>(gv + count - 1), qv, h);
            }
        } else {
            const bool split = readFlag(bits);
            // Read ahead of the branch because both forms carry it: as a place on the chain if
            // split is set, otherwise as the first corner of the explicit list.
            const u16 k = readCount(coders.refinementSplit, bits);
            if (split) {
                if (k > count + 1u) throwTinsDataError();
                // All new triangles meet in s. For three points and k = 2, s is g+1: the old
                // triangle becomes (b,g+1,h), and (b,g,s), (g+2,q,s) and (q,h,s) are added. With s
                // at b or q the two loops already give count triangles, so the last one is left
                // out.
                const u16 s = chain(k);
                if (k >= 1 && k <= count) replaceQ(s);
                for (u32 j = 1; j + 1 <= k; ++j) emit(chain(j - 1), chain(j), s);
                for (u32 j = count; j >= static_cast<u32>(k) + 1 && j >= 1; --j)
                    emit(chain(j), chain(j + 1), s);
                if ((at - indexCount) / 3 < count) emit(qv, h, s);
            } else {
                // Explicit form: the old triangle is overwritten first, then the new ones follow,
                // each corner as a difference from the one before.
                u16 e = static_cast<u16>(first + k);
                tri[0] = e;
                e = static_cast<u16>(e + readValue(coders.indexDelta, bits));
                tri[1] = e;
                e = static_cast<u16>(e + readValue(coders.indexDelta, bits));
                tri[2] = e;
                for (u32 i = 0; i < 3u * count; ++i) {
                    e = static_cast<u16>(e + readValue(coders.indexDelta, bits));
                    indices[at++] = e;
                }
            }
        }
        const u32 end = static_cast<u32>(vertexCount) + count;
        // Only the triangle at t and the new ones have changed, so only their numbers are tested,
        // against the vertex count with the new points included.
        for (u32 i = t; i < t + 3; ++i)
            if (indices[i] < first || indices[i] >= end) throwTinsDataError();
        for (u32 i = indexCount; i < at; ++i)
            if (indices[i] < first || indices[i] >= end) throwTinsDataError();
        // The counts move on only after the tests. After a throw they still have their old values,
        // though the triangle at t may already be rewritten.
        indexCount = at;
        vertexCount = static_cast<u16>(end);
    }
}

// Takes the bits in the same order as insertRefinements: edge, count, points, triangles. The edge
// number is not tested, as nothing is indexed with it. ctx may be null, and then only the limit of
// 65535 points applies.
void skipRefinements(const GeometryCoders& coders, os::BitReader& bits, std::uint16_t refinements,
                     bool triangulated, MapDecodeContext* ctx) {
    // A refined part keeps 16-bit vertex numbers, which bounds its points.
    u32 points = 0;
    for (u32 r = 0; r < refinements; ++r) {
        skipValue(coders.refinementEdge, bits);
        const u16 count = readCount(coders.refinementCount, bits);
        points += count;
        if (points > 0xFFFF) throwTinsDataError();
        countPoints(ctx, count);
        for (u32 i = 0; i < count; ++i) skipPoint(coders.delta, bits);
        if (triangulated) skipRefinementTriangles(coders, bits, count);
    }
}

namespace {

// Walks a part's vertices one by one without a buffer, the shared pair in
// its place.
class PointStream {
public:
    // Reads no bits; the first call of next() does. The shared pair is taken from ctx as it goes,
    // so ctx.edgeS0 and ctx.edgeS1 must not change before the stream has ended.
    PointStream(MapDecodeContext& ctx, const GeometryCoders& coders, os::BitReader& bits, u16 n,
                bool absolute)
        : ctx_(ctx), coders_(coders), bits_(bits), absolute_(absolute) {
        count_ = n + (ctx.insertAt != -1 ? 2u : 0u);
        k_ = static_cast<u16>(ctx.insertAt);
        if (ctx.insertAt != -1 && k_ > static_cast<u32>(n) + 1) throwTinsDataError();
    }
    u32 count() const { return count_; }

    // False at the end.
    bool next(os::Point3& out) {
        if (index_ >= count_) return false;
        const u32 i = index_++;
        if (ctx_.insertAt != -1) {
            // The same order as in decodePart: edgeS1 at k, edgeS0 after it, or at 0 when k is the
            // last place. These vertices take no bits.
            if (i == k_) {
                out = ctx_.edgeS1;
                return true;
            }
            if (i == (k_ + 1 == count_ ? 0 : k_ + 1)) {
                out = ctx_.edgeS0;
                return true;
            }
        }
        // Tests the decoded points and not index_, since shared vertices may come before the first
        // coded one.
        if (read_ == 0)
            previous_ = readFirst(ctx_, coders_, bits_, absolute_, true, FirstPoint::Anchored);
        else
            previous_ = nextDelta(ctx_, coders_, bits_, previous_, true);
        ++read_;
        out = previous_;
        return true;
    }

private:
    MapDecodeContext& ctx_;
    const GeometryCoders& coders_;
    os::BitReader& bits_;
    bool absolute_;
    u32 count_ = 0;
    u32 k_ = 0;
    u32 index_ = 0;
    u32 read_ = 0;
    os::Point3 previous_;
};

}  // namespace

// Works out a part's centre of area, or just skips the part, and in both cases ends behind its
// triangles and refinements. anchor is written only when measuring a part that is not outlineOnly.
void measurePart(MapDecodeContext& ctx, const GeometryCoders& coders, os::BitReader& bits,
                 const MeasureRequest& request, os::Point3& anchor) {
    const u16 n = request.count != 0 ? request.count : readCount(coders.pointCount, bits);
    if (n == 0) throwTinsDataError();
    countPoints(&ctx, n);
    u32 vertices = n;
    if (request.measure && !request.outlineOnly) {
        PointStream stream(ctx, coders, bits, n, request.absolute);
        vertices = stream.count();
        checkEdge(ctx.nextEdge, vertices);
        // Without an edge, e matches no index. e1 then becomes 0 and s1 is set, but it is not used
        // below. The ends are kept in locals because the stream still hands out the old pair.
        const u32 e = ctx.nextEdge == -1 ? 0xFFFFFFFFu : static_cast<u32>(ctx.nextEdge);
        const u32 e1 = e + 1 == vertices ? 0 : e + 1;
        os::Point3 s0, s1, first, p;
        std::int64_t area = 0, sx = 0, sy = 0;
        std::int32_t pdx = 0, pdy = 0;
        for (u32 i = 0; stream.next(p); ++i) {
            if (i == e) s0 = p;
            if (i == e1) s1 = p;
            if (i == 0) {
                first = p;
                continue;
            }
            const std::int32_t dx = wrapSub(p.x, first.x);
            const std::int32_t dy = wrapSub(p.y, first.y);
            if (i >= 2) {
                // c is twice the signed area of the triangle first, previous, p. Offsets are taken
                // from the first point, so the sum of the other two corners is three times the
                // triangle's centre. For the square (0,0) (6,0) (6,6) (0,6), c is 36 twice, sx and
                // sy reach 648, and 648 / (3 * 72) gives (3, 3).
                const std::int64_t c =
                    static_cast<std::int64_t>(dy) * pdx - static_cast<std::int64_t>(dx) * pdy;
                area = static_cast<std::int64_t>(static_cast<std::uint64_t>(area) +
                                                 static_cast<std::uint64_t>(c));
                const std::int64_t ex = wrapAdd(dx, pdx);
                const std::int64_t ey = wrapAdd(dy, pdy);
                sx =
                    static_cast<std::int64_t>(static_cast<std::uint64_t>(sx) +
                                              static_cast<std::uint64_t>(ex) * static_cast<std::uint64_t>(c));
                sy =
                    static_cast<std::int64_t>(static_cast<std::uint64_t>(sy) +
                                              static_cast<std::uint64_t>(ey) * static_cast<std::uint64_t>(c));
            }
            pdx = dx;
            pdy = dy;
        }
        if (ctx.nextEdge != -1) {
            ctx.edgeS0 = s0;
            ctx.edgeS1 = s1;
        }
        // One or two points, or points on one line, have no area to divide by; the first point
        // serves as the anchor.
        if (area == 0) {
            anchor = {first.x, first.y, 0};
        } else {
            // Three times the area: no overflow check, as with the sums.
            const std::int64_t a3 = static_cast<std::int64_t>(static_cast<std::uint64_t>(area) * 3u);
            auto quotient = [](std::int64_t num, std::int64_t den) -> std::int32_t {
                if (den == 0) return 0;
                // Dividing the smallest 64-bit value by -1 would overflow, so this case negates as
                // unsigned.
                if (den == -1) return static_cast<std::int32_t>(0u - static_cast<std::uint64_t>(num));
                return static_cast<std::int32_t>(num / den);
            };
            anchor = {wrapAdd(first.x, quotient(sx, a3)), wrapAdd(first.y, quotient(sy, a3)), 0};
        }
    } else {
        // The shared pair takes no bits here but counts as vertices, because the triangulation
        // that follows is coded for the whole ring. The saved edge is left as it was.
        skipFirstPoint(ctx, coders, bits, request.absolute);
        for (u32 i = 1; i < n; ++i) skipPoint(coders.delta, bits);
        if (ctx.insertAt != -1) vertices += 2;
    }
    if (!request.outlineOnly) skipTriangulation(coders, bits, static_cast<u16>(vertices));
    // rings counts the base part too, so 0 and 1 both mean no refinements.
    if (request.rings > 1)
        skipRefinements(coders, bits, static_cast<u16>(request.rings - 1), !request.outlineOnly, &ctx);
}

// Returns the centre of the box around the four corners, or a zero point when compute is false.
// Both ways use up a first point, a difference and a width.
os::Point3 thickSegmentAnchor(MapDecodeContext& ctx, const GeometryCoders& coders, os::BitReader& bits,
                              bool absolute, bool compute) {
    if (!compute) {
        skipFirstPoint(ctx, coders, bits, absolute);
        skipPoint(coders.delta, bits);
        skipValue(coders.width, bits);
        return {};
    }
    os::Point3 p0;
    if (absolute) {
        const os::Point3 v = readPoint(coders.firstAbsolute, bits);
        p0 = {wrapAdd(ctx.baseX, shiftCoordinate(v.x, ctx.shift)),
              wrapAdd(ctx.baseY, shiftCoordinate(v.y, ctx.shift)), v.z};
        if (ctx.cell != nullptr) ctx.cell->setRunningPoint(p0);
    } else {
        const os::Point3 v = shifted(readPoint(coders.firstRelative, bits), ctx.shift);
        const os::Point3 r = ctx.cell != nullptr ? ctx.cell->runningPoint() : os::Point3{};
        p0 = {wrapAdd(v.x, r.x), wrapAdd(v.y, r.y), wrapAdd(v.z, r.z)};
    }
    const os::Point3 p1 = nextDelta(ctx, coders, bits, p0, true);
    const auto corners = thickCorners(ctx, p0, p1, readValue(coders.width, bits));
    std::int32_t x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const auto& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    // For p0 (0, 0), p1 (100, 0) and a width of 10, y runs from -10 to 0 and the result is (50,
    // -5).
    return {wrapAdd(x0, x1) / 2, wrapAdd(y0, y1) / 2, 0};
}

// Widened before the multiplication, since from 512 MB on a bit count no longer fits in 32 bits.
std::uint64_t bitPosition(const os::BitReader& bits) {
    return static_cast<std::uint64_t>(bits.basePosition + bits.wordOffset) * 8 + bits.bitPosition;
}

// Notes where the text and the entries lie without decoding them, so that they can be read later
// from those places. Positions are a byte and a bit within it: bit 83 is byte 10, bit 3.
void readTrailerRecord(const GeometryCoders& coders, os::BitReader& bits, const TrailerBase& base,
                       TrailerRecord& out) {
    out = TrailerRecord{};
    out.hasBox = readFlag(bits);
    if (out.hasBox) {
        // With a base present the first corner is not in the stream, so reading it here would
        // shift everything after it.
        if (base.present) {
            out.box[0] = base.x0;
            out.box[1] = base.y0;
        } else {
            out.box[0] = static_cast<std::int32_t>(present(coders.trailer[0]).decode(bits));
            out.box[1] = static_cast<std::int32_t>(present(coders.trailer[1]).decode(bits));
        }
        out.box[2] = static_cast<std::int32_t>(present(coders.trailer[2]).decode(bits));
        out.box[3] = static_cast<std::int32_t>(present(coders.trailer[3]).decode(bits));
    }
    const std::uint64_t at = bitPosition(bits);
    out.textByte = static_cast<u32>(at / 8);
    out.textBit = static_cast<u32>(at % 8);
    out.textBits = present(coders.trailer[4]).decode(bits);
    // The entry count stands behind the text, so the text has to be stepped over first.
    bits.skip(out.textBits);
    out.entryCount = present(coders.trailer[5]).decode(bits);
    // Each entry takes at least its flag bit.
    if (out.entryCount > bitsLeft(bits)) throwTinsDataError();
    const std::uint64_t entries = bitPosition(bits);
    out.entriesByte = static_cast<u32>(entries / 8);
    out.entriesBit = static_cast<u32>(entries % 8);
}

// The width is stored one higher than the bits it stands for: 33 means 32 bits, 34 is refused, and
// 0 and 1 both mean none. The reader must stand at the first entry.
void skipTrailerEntries(const GeometryCoders& coders, os::BitReader& bits, std::uint32_t count) {
    const u32 width = coders.trailerValueWidth == 0 ? 0 : coders.trailerValueWidth - 1u;
    if (width > 32) throwTinsDataError();
    for (u32 i = 0; i < count; ++i) {
        // The flag covers only the value; the point follows in either case.
        if (readFlag(bits)) bits.read(width);
        skipPoint(coders.delta, bits);
    }
}

}  // namespace map
