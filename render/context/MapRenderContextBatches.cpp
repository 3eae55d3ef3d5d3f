// The frame's area polygons: projected into shared point and ring-count
// storage, gathered per draw-order key, and filled key by key with the fills
// of equal value drawn together, so that the painter's fill batch is flushed
// only where the value changes.
#include <cstdint>

#include "base/system/Clock.h"
#include "graphics/display/gl/GLFunctionTable.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLSceneHost.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/raster/core/Painter.h"
#include "render/context/MapRenderContext.h"
#include "render/context/RenderCounters.h"
#include "render/context/StripBuilder.h"
#include "render/draw/GLMapRenderer.h"
#include "render/draw/Skin.h"

namespace render {

namespace {

constexpr std::int32_t kTopDown = 90;
constexpr std::uint32_t kBatchReserve = 30;
constexpr std::uint32_t kPolygonOffsetFill = 0x8037;
// Polygon offset factor -1.0 (16.16) and units -250: the outlines win the
// depth test against the walls they lie on.
constexpr std::int32_t kOutlineOffsetFactor = static_cast<std::int32_t>(0xFFFF0000u);
constexpr std::int32_t kOutlineOffsetUnits = -250;

// Cuts the shared storage back to where it was, however the scope ends.
class StorageMark {
public:
    StorageMark(os::Vector<os::Point>& points, os::Vector<std::uint16_t>& counts)
        : points_(points), counts_(counts), pointCount_(points.size()), countCount_(counts.size()) {}
    ~StorageMark() {
        points_.resize(pointCount_);
        counts_.resize(countCount_);
    }
    StorageMark(const StorageMark&) = delete;
    StorageMark& operator=(const StorageMark&) = delete;

    std::uint32_t pointCount() const { return pointCount_; }
    std::uint32_t countCount() const { return countCount_; }

private:
    os::Vector<os::Point>& points_;
    os::Vector<std::uint16_t>& counts_;
    std::uint32_t pointCount_;
    std::uint32_t countCount_;
};

}  // namespace

bool MapRenderContext::appendRings(const os::Point* points, const std::uint16_t* rings,
                                   os::Vector<os::Point>& pointsOut, os::Vector<std::uint16_t>& countsOut) {
    if (points == nullptr || rings == nullptr) return false;
    std::uint64_t sum = 0;
    std::uint32_t ringCount = 0;
    for (const std::uint16_t* r = rings; *r != 0; ++r) {
        sum += *r;
        ++ringCount;
    }
    if (sum < 3 || ringCount == 0) return false;
    const std::uint32_t firstCount = countsOut.size();
    // Room made ahead where it can be had; the projection grows the vector
    // itself when it needs more.
    if (pointsOut.size() + 2 * sum <= 0x7FFFFFFF)
        pointsOut.reserve(static_cast<std::uint32_t>(pointsOut.size() + 2 * sum));
    countsOut.reserve(countsOut.size() + ringCount + 1);
    const os::Point* in = points;
    for (const std::uint16_t* r = rings; *r != 0; ++r) {
        const std::uint32_t base = pointsOut.size();
        const std::uint32_t n =
            view_.projectPolylineQ8Public(in, *r, ScreenPointBuffer{&pointsOut, base}, true, nullptr);
        // A ring that clipping grew past what a ring length can hold is
        // left out like one that shrank below a polygon.
        if (n < 3 || n > 0xFFFF || !countsOut.pushBack(static_cast<std::uint16_t>(n))) pointsOut.resize(base);
        in += *r;
    }
    // Only this call's rings count: a call that added none appends nothing,
    // whatever earlier polygons left in the vectors.
    if (countsOut.size() == firstCount) return false;
    if (!countsOut.pushBack(0)) {
        countsOut.resize(firstCount);
        return false;
    }
    return true;
}

void MapRenderContext::fillRingsNow(std::uint16_t value, const os::Point* points,
                                    const std::uint16_t* rings) {
    if (painter_ == nullptr || !skin_) return;
    StorageMark mark(batchPoints_, batchCounts_);
    if (!appendRings(points, rings, batchPoints_, batchCounts_)) return;
    const PolygonFill fill = skin_->polygonFill(view_, value);
    painter_->fillContoursStyled(batchPoints_.data() + mark.pointCount(),
                                 batchCounts_.data() + mark.countCount(), fill);
    RenderCounters::add(RenderCounters::kPolygonsRendered);
}

void MapRenderContext::drawPolygonBatches() {
    if (labelMode_ != 0) return;
    graphics::Painter* painter = painter_;
    Skin* skin = skin_.get();
    if (painter != nullptr && skin != nullptr) {
        const bool tilted = view_.tiltInUse != kTopDown;
        if (fullDetail()) {
            if (!tilted) {
                for (PolygonBatchTree::Node* n = polygonBatches_.first(); n != nullptr;
                     n = PolygonBatchTree::next(n))
                    for (const PolygonBatchItem& item : n->items) {
                        const Color c = skin->polygonOutlineColor(view_, item.value);
                        if ((c >> 24) != 0)
                            painter->drawContourOutlines(batchPoints_.data() + item.firstPoint,
                                                         batchCounts_.data() + item.firstCount, c);
                    }
            } else {
                drawTiltedPolygons3D();
                const std::int32_t width = displayScale() * 512;
                for (PolygonBatchTree::Node* n = polygonBatches_.first(); n != nullptr;
                     n = PolygonBatchTree::next(n))
                    for (const PolygonBatchItem& item : n->items) {
                        const Color c = skin->polygonWideOutlineColor(view_, item.value);
                        if ((c >> 24) != 0)
                            painter->drawContourOutlinesWide(batchPoints_.data() + item.firstPoint,
                                                             batchCounts_.data() + item.firstCount, width, c);
                    }
            }
        }

        const auto drawItem = [&](PolygonBatchItem& item) {
            const PolygonFill fill = skin->polygonFill(view_, item.value);
            painter->batchContours(batchPoints_.data() + item.firstPoint,
                                   batchCounts_.data() + item.firstCount, fill);
            item.drawn = 1;
            RenderCounters::add(RenderCounters::kPolygonsRendered);
        };
        for (PolygonBatchTree::Node* n = polygonBatches_.first(); n != nullptr;
             n = PolygonBatchTree::next(n)) {
            os::Vector<PolygonBatchItem>& items = n->items;
            if (items.isEmpty()) continue;
            painter->rasterizerFor();
            std::uint16_t current = items[0].value;
            for (std::uint32_t i = 0; i < items.size(); ++i) {
                if (items[i].drawn != 0) continue;
                if (items[i].value != current) {
                    // The rest of the current value joins its batch before
                    // the batch is drawn.
                    for (std::uint32_t k = i + 1; k < items.size(); ++k)
                        if (items[k].drawn == 0 && items[k].value == current) drawItem(items[k]);
                    painter->flushBatch();
                    painter->rasterizerFor();
                }
                drawItem(items[i]);
                current = items[i].value;
            }
            painter->flushBatch();
        }
    }

    // Each tilted area once, flat, with its whole ring list: filled ring by
    // ring, its holes would come out solid.
    for (const TiltedPolygon& t : tiltedPolygons_) fillRingsNow(t.value, t.points, t.rings);
    tiltedPolygons_.resize(0);
}

void MapRenderContext::resetPolygonBatches() {
    polygonBatches_.clear();
    batchPoints_.resize(0);
    batchCounts_.resize(0);
    batchPoints_.reserve(kBatchReserve);
    batchCounts_.reserve(kBatchReserve);
}

void MapRenderContext::flushPolygonBatches() {
    drawPolygonBatches();
    resetPolygonBatches();
}

void MapRenderContext::addPolygon(std::uint16_t value, std::uint8_t floors, const os::Point* points,
                                  const std::uint16_t* rings, const std::uint16_t* roofTriangles,
                                  const os::Rect& bounds, map::PackedStyle16 key) {
    if (view_.tiltInUse == kTopDown || floors == 0) {
        addPolygonToBatch(value, points, rings, key);
        return;
    }
    TiltedPolygon t;
    t.value = value;
    t.floors = floors;
    t.points = points;
    t.roofTriangles = roofTriangles;
    t.rings = rings;
    // The sums of far-apart coordinates need more than 32 bits.
    const os::Point middle{static_cast<std::int32_t>((std::int64_t{bounds.x0} + bounds.x1) / 2),
                           static_cast<std::int32_t>((std::int64_t{bounds.y0} + bounds.y1) / 2)};
    t.depthKey = viewDepthKey(view_, middle);
    tiltedPolygons_.pushBack(t);
}

bool MapRenderContext::addPolygonToBatch(std::uint16_t value, const os::Point* points,
                                         const std::uint16_t* rings, map::PackedStyle16 key) {
    const std::uint32_t firstPoint = batchPoints_.size();
    const std::uint32_t firstCount = batchCounts_.size();
    if (!appendRings(points, rings, batchPoints_, batchCounts_)) return false;
    // Kind-3 keys batch by their code alone.
    if (key.kind() == 3) key.set((key.value() >> 2) & 0x1F, 0, 0, 2);
    PolygonBatchTree::Node* node = polygonBatches_.findOrInsert(key.value());
    if (node != nullptr && node->items.isEmpty()) node->items.reserve(kBatchReserve);
    PolygonBatchItem item;
    item.firstPoint = static_cast<std::int32_t>(firstPoint);
    item.firstCount = static_cast<std::int32_t>(firstCount);
    item.value = value;
    if (node == nullptr || !node->items.pushBack(item)) {
        batchPoints_.resize(firstPoint);
        batchCounts_.resize(firstCount);
        return false;
    }
    RenderCounters::add(RenderCounters::kPolygonsRendered);
    return true;
}

// --- Outlines of 3D buildings ----------------------------------------------------------------------

void MapRenderContext::drawBuildingOutlines() {
    if (!meshStrips_ || !meshStrips_->hasPoints()) return;
    graphics::GLSceneContext* scene = graphics::GLSceneContext::current();
    graphics::GLState* state = scene != nullptr ? scene->glState() : nullptr;
    if (state == nullptr || !state->entryPointsComplete()) return;
    const graphics::GLFunctionTable& gl = state->functions();
    perspective_.loadGLMatrices(gl);
    const std::uint32_t start = os::getTickCount();
    if (skin_) {
        const std::int32_t width = skin_->generalInt(Skin::kOutlineWidth);
        if (width != 0) gl.glLineWidthx(width);
    }
    gl.glPolygonOffsetx(kOutlineOffsetFactor, kOutlineOffsetUnits);
    gl.glEnable(kPolygonOffsetFill);
    meshStrips_->draw(gl);
    meshStrips_->clear();
    gl.glPolygonOffsetx(0, 0);
    gl.glDisable(kPolygonOffsetFill);
    RenderCounters::add(RenderCounters::k3DBuildingsOutlineTime, os::getTickCount() - start);
}

void MapRenderContext::drawBuildingOutlinesToSurface() {
    if (RenderCounters::at(RenderCounters::k3DRenderingTrianglesCount) == 0 || painter_ == nullptr) return;
    graphics::GLSceneContext* scene = graphics::GLSceneContext::current();
    graphics::GLSceneHost* host = scene != nullptr ? scene->host() : nullptr;
    // Binding anew here would end the GL context and lose what the frame
    // drew into it; binding to the frame's own painter would read the GL
    // frame back over the page.  The scene stays as the window bound it.
    if (host == nullptr || !host->isBound() || host->painter() == painter_ ||
        host->width() != painter_->width() || host->height() != painter_->height())
        return;
    drawBuildingOutlines();
    host->compose(*painter_);
}

void MapRenderContext::clearGLSceneOnce() {
    if (RenderCounters::at(RenderCounters::k3DRenderingTrianglesCount) != 0) return;
    GLMapRenderer* renderer = GLMapRenderer::instance();
    if (renderer == nullptr) return;
    // The renderer takes red, green and blue in memory order.
    const Color key = graphics::GLSceneHost::kKeyColour;
    renderer->clear(graphics::color::red(key) | (graphics::color::green(key) << 8) |
                        (graphics::color::blue(key) << 16),
                    true);
}

}  // namespace render
