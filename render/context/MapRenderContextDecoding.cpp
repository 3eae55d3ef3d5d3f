// What the decoding of a map's drawing data asks of the frame and hands to
// it: the walk's drawing parameters, the draw state's options and key, the
// object filter, the fills of areas and group meshes, lines, the road point
// pool and road queue, and the hidden group objects.
#include <algorithm>
#include <utility>

#include "map/decode/RoadLines.h"
#include "map/formats/MapDrawParams.h"
#include "render/context/MapDrawState.h"
#include "render/context/MapObjectFilter.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinStores.h"

namespace render {

void MapRenderContext::prepareDrawParams(map::MapDrawParams& params) {
    // The zoom level is narrowed to 8 bits here, so params.level holds only its low byte.
    params.level = static_cast<std::uint8_t>(view_.currentLevelZoom());
    params.frustum = &perspective_.frustum;
    params.heightUnit = heightUnit();
    const std::int32_t scale = displayScale();
    params.iconMargin = 2 * scale;
    const std::int32_t margin = view_.pixelsToMapX(scale);
    // In a label pass the layout's area, else the frame's clip.
    const os::Rect r = clipRect();
    params.clipRect = r;
    params.searchRect = r;
    // Only the search rectangle grows, by displayScale() pixels turned into map units; clipRect
    // keeps the exact bounds.
    params.searchRect.inflate(margin, margin);
}

// A frame without a draw state reads as 0, the same answer as a state with no flag set.
std::uint32_t MapRenderContext::drawStateFlags() const { return drawState_ ? drawState_->flags() : 0; }
map::DrawnObjectRegistry* MapRenderContext::drawnObjects() {
    return drawState_ ? drawState_->drawnObjects() : nullptr;
}
map::MapMeshStore* MapRenderContext::meshStore() { return drawState_ ? drawState_->meshStore() : nullptr; }

void MapRenderContext::objectFilterRecord(std::uint32_t offset) {
    if (objectFilter_) objectFilter_->addObject(offset);
}

os::Point3 MapRenderContext::viewDirection() const {
    const FixedVec3& f = perspective_.axisForward;
    return os::Point3{f.x, f.y, f.z};
}

// Returns false and leaves key as the caller had it when the frame has no draw state; otherwise
// key gets the low 16 bits of the state's key.
bool MapRenderContext::drawOrderKey(std::uint16_t& key) const {
    if (!drawState_) return false;
    key = static_cast<std::uint16_t>(drawState_->currentKey());
    return true;
}

// The caller's key is used as given; unlike fillMesh, neither the style variant nor the draw state
// is consulted.
void MapRenderContext::addRaisedArea(std::uint16_t type, std::uint8_t floors, const os::Point* points,
                                     const std::uint16_t* rings, const std::uint16_t* roofTriangles,
                                     const os::Rect& bounds, std::uint16_t key) {
    addPolygon(type, floors, points, rings, roofTriangles, bounds, map::PackedStyle16(key));
}

void MapRenderContext::drawLine(std::uint16_t type, std::uint8_t zRow, const os::Point* points,
                                std::uint32_t count, bool) {
    drawSkinPolyline(type, zRow, points, count);
}

// The width comes from the band's first pen; 0 stands both for a missing skin and for a type
// without a style in this view and row.
std::int32_t MapRenderContext::lineStyleWidth(std::uint16_t type, std::uint8_t zRow) const {
    if (!skin_) return 0;
    const LineStyleBand* band = skin_->objectStyle(view_, type, zRow);
    return band == nullptr ? 0 : band->pen1.width;
}

os::Point MapRenderContext::toLocalPlane(const os::Point& p) const {
    if (!view_.isGlobe()) return p;
    return view_.flatOffset(p);
}

os::Point MapRenderContext::fromLocalPlane(const os::Point& p) const {
    if (!view_.isGlobe()) return p;
    // Undoes flatOffset's scaling of x by the cosine, a fraction of 0x8000: with latCos 0x4000 an
    // offset of 100 becomes 200. A cosine of 0 counts as 0x8000, which keeps the division defined.
    // The sums are taken in 64 bits and wrap to 32.
    const std::int32_t cosine = view_.latCos == 0 ? 0x8000 : view_.latCos;
    const std::int64_t dx = std::int64_t{p.x} * 0x8000 / cosine;
    return os::Point{static_cast<std::int32_t>(static_cast<std::uint32_t>(view_.center.x + dx)),
                     static_cast<std::int32_t>(
                         static_cast<std::uint32_t>(std::int64_t{view_.center.y} + p.y))};
}

// Takes a mesh in one of two forms: triangles by index, or consecutive rings whose lengths are in
// parts. Indices win when there are at least three; otherwise parts is used. Both forms end as a
// ring list closed by a 0 length and go into a batch, not straight to the screen.
void MapRenderContext::fillMesh(std::uint16_t type, const os::Point* points, std::uint32_t count,
                                const std::uint16_t* indices, std::uint32_t indexCount,
                                const std::uint16_t* parts) {
    if (points == nullptr || count < 3) return;
    // A group object's own style while the readers have switched to one,
    // else the draw state's key of the tree walk.
    map::PackedStyle16 key(styleVariant_);
    if (key.kind() == 0 && drawState_)
        key = map::PackedStyle16(static_cast<std::uint16_t>(drawState_->currentKey()));
    meshRings_.resize(0);
    meshRingCounts_.resize(0);
    if (indices != nullptr && indexCount >= 3) {
        // One or two indices left over after the last full triangle are ignored.
        const std::uint32_t triangles = indexCount / 3;
        // Ring lists count in 16 bits.
        if (triangles > 0xFFFFu || !meshRings_.reserve(3 * triangles) ||
            !meshRingCounts_.reserve(triangles + 1))
            return;
        for (std::uint32_t t = 0; t < triangles; ++t) {
            const std::uint16_t* v = indices + 3 * t;
            // One bad index drops its whole triangle, since a ring of fewer than three points
            // could not be filled.
            if (v[0] >= count || v[1] >= count || v[2] >= count) continue;
            for (int k = 0; k < 3; ++k) meshRings_.pushBack(points[v[k]]);
            meshRingCounts_.pushBack(3);
        }
        if (meshRingCounts_.isEmpty()) return;
        meshRingCounts_.pushBack(0);
        addPolygonToBatch(type, meshRings_.data(), meshRingCounts_.data(), key);
        return;
    }
    if (parts == nullptr) return;
    std::uint32_t used = 0;
    // Stops at the closing 0 or at the first ring longer than the points left, so used never
    // exceeds count and the subtraction cannot wrap. With count 4 and parts 4, 4, 0 the first ring
    // is kept and the second, 4 against 0 left, ends the list.
    for (const std::uint16_t* part = parts; *part != 0 && *part <= count - used; ++part) {
        if (!meshRingCounts_.pushBack(*part)) return;
        used += *part;
    }
    if (meshRingCounts_.isEmpty() || !meshRingCounts_.pushBack(0)) return;
    addPolygonToBatch(type, points, meshRingCounts_.data(), key);
}

// Keeps the list sorted and free of duplicates, which isObjectHidden's binary search relies on.
// Hiding an address twice succeeds without a second entry; false means the list could not grow.
bool MapRenderContext::hideObject(std::uint32_t address) {
    const std::uint32_t* begin = hiddenObjects_.data();
    const std::uint32_t n = hiddenObjects_.size();
    const auto at = static_cast<std::uint32_t>(std::lower_bound(begin, begin + n, address) - begin);
    if (at != n && hiddenObjects_[at] == address) return true;
    if (!hiddenObjects_.pushBack(address)) return false;
    // Move it down to its place.
    std::uint32_t* data = hiddenObjects_.data();
    // The data pointer is fetched again because the push may have moved the storage. Adding 0x1000
    // to 0x40, 0x8000040 gives at = 1, and the rotation turns 0x40, 0x8000040, 0x1000 into 0x40,
    // 0x1000, 0x8000040.
    std::rotate(data + at, data + n, data + n + 1);
    return true;
}

bool MapRenderContext::isObjectHidden(std::uint32_t address) const {
    const std::uint32_t* end = hiddenObjects_.data() + hiddenObjects_.size();
    return std::binary_search(hiddenObjects_.data(), end, address);
}

}  // namespace render
