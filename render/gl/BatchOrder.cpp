#include "render/gl/BatchOrder.h"

namespace render {

namespace {

std::uint32_t orderStyleKind(std::uint16_t s) { return s & 3u; }
std::uint32_t orderStyleCode(std::uint16_t s) { return (s >> 2) & 0x1Fu; }

}  // namespace

bool isRouteLikeStyle(std::uint16_t style) {
    if (orderStyleKind(style) != 3) return false;
    const std::uint32_t index = (style >> 7) & 0xFu;
    return index == 7 || index == 9;
}

std::uint32_t styleLayer(std::uint16_t style) { return orderStyleKind(style) == 3 ? (style >> 11) & 7u : 0; }

// compareDrawOrder puts kind 0 before everything, kind-1 styles of index up
// to 100 before kinds 2 and 3 and the others after them, kinds 2 and 3 by
// code, then kind, then their own fields.  Packed into bands of a 64-bit
// number, most significant first: group, code, kind, then the fields.
std::uint64_t styleOrderRank(std::uint16_t style) {
    const std::uint32_t kind = orderStyleKind(style);
    if (kind == 0) return 0;
    if (kind == 1) {
        const std::uint64_t index = style >> 2;
        return (std::uint64_t{index <= 100 ? 1u : 3u} << 56) | index;
    }
    std::uint64_t fields = 0;
    if (kind == 3) {
        // Level, index, then the flag.
        fields = (std::uint64_t{(style >> 11) & 7u} << 8) | (std::uint64_t{(style >> 7) & 0xFu} << 1) |
                 ((style >> 14) & 1u);
    } else {
        fields = (style >> 7) & 0x3Fu;
    }
    return (std::uint64_t{2} << 56) | (std::uint64_t{orderStyleCode(style)} << 40) |
           (std::uint64_t{kind} << 32) | fields;
}

bool batchOrderLess(const BatchOrderKey& a, const BatchOrderKey& b) {
    const std::uint64_t ra = styleOrderRank(a.style);
    const std::uint64_t rb = styleOrderRank(b.style);
    if (ra != rb) return ra < rb;
    if (a.style != b.style) return a.style < b.style;
    if (a.transparent != b.transparent) return !a.transparent;
    if (!isRouteLikeStyle(a.style) && a.type != b.type) return a.type > b.type;
    if (a.origin.x != b.origin.x) return a.origin.x < b.origin.x;
    if (a.origin.y != b.origin.y) return a.origin.y < b.origin.y;
    if (a.origin.z != b.origin.z) return a.origin.z < b.origin.z;
    return a.index < b.index;
}

}  // namespace render
