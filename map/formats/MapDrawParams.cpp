/*
 * Tests boxes and points against an inclusive map rectangle, and readies a walk's parameters for
 * an optional render context.
 */
#include "map/formats/MapDrawParams.h"

#include <algorithm>

#include "map/formats/MapRenderContextSeam.h"

namespace map {

MapRegion::~MapRegion() = default;

RectRegion RectRegion::aroundPoint(const os::Point& point, std::int32_t halfWidth) {
    // Saturating, so that a point near the edge of the plane does not wrap
    // its square to the other side.
    const auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(
            std::min<std::int64_t>(std::max<std::int64_t>(v, INT32_MIN), INT32_MAX));
    };
    // Summed in 64 bits: x = 2147483647 with half width 10 stays at 2147483647 instead of
    // overflowing.
    return RectRegion(
        os::Rect(clamp(std::int64_t{point.x} - halfWidth), clamp(std::int64_t{point.y} - halfWidth),
                 clamp(std::int64_t{point.x} + halfWidth), clamp(std::int64_t{point.y} + halfWidth)));
}

std::int32_t RectRegion::testBox(const ObjectBox& box) const {
    // Inverted boxes must be caught first: x from 5 to -5 against 0 to 10 would otherwise count as
    // outside.
    if (box.x0 > box.x1 || box.y0 > box.y1) return kPartly;
    if (box.x1 < rect_.x0 || box.x0 > rect_.x1 || box.y1 < rect_.y0 || box.y0 > rect_.y1) return kOutside;
    if (box.x0 >= rect_.x0 && box.x1 <= rect_.x1 && box.y0 >= rect_.y0 && box.y1 <= rect_.y1) return kInside;
    return kPartly;
}

bool RectRegion::testPoint(const os::Point& p) const {
    return p.x >= rect_.x0 && p.x <= rect_.x1 && p.y >= rect_.y0 && p.y <= rect_.y1;
}

void MapDrawParams::init(MapDrawParams& params, MapRenderContextSeam* ctx) {
    params.ctx = ctx;
    // Cleared before the context runs, so a reused record drops its old region without overwriting
    // the context's choice.
    params.frustum = nullptr;
    if (ctx != nullptr) ctx->prepareDrawParams(params);
}

}  // namespace map
