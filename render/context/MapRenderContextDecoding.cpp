// What the decoding of a map's drawing data asks of the frame: the walk's
// drawing parameters and the draw state's options.
#include <algorithm>

#include "map/formats/MapDrawParams.h"
#include "render/context/MapDrawState.h"
#include "render/context/MapRenderContext.h"

namespace render {

void MapRenderContext::prepareDrawParams(map::MapDrawParams& params) {
    params.level = static_cast<std::uint8_t>(view_.currentLevelZoom());
    params.frustum = &perspective_.frustum;
    params.heightUnit = perspective_.objectHeightUnit;
    const std::int32_t scale = displayScale();
    params.iconMargin = 2 * scale;
    const std::int32_t margin = view_.pixelsToMapX(scale);
    // In a label pass the layout's area, else the frame's clip.
    const os::Rect r = clipRect();
    params.clipRect = r;
    params.searchRect = r;
    params.searchRect.inflate(margin, margin);
}

std::uint32_t MapRenderContext::drawStateFlags() const { return drawState_ ? drawState_->flags() : 0; }

bool MapRenderContext::hideObject(std::uint32_t address) {
    const std::uint32_t* begin = hiddenObjects_.data();
    const std::uint32_t n = hiddenObjects_.size();
    const auto at = static_cast<std::uint32_t>(std::lower_bound(begin, begin + n, address) - begin);
    if (at != n && hiddenObjects_[at] == address) return true;
    if (!hiddenObjects_.pushBack(address)) return false;
    // Move it down to its place.
    std::uint32_t* data = hiddenObjects_.data();
    std::rotate(data + at, data + n, data + n + 1);
    return true;
}

bool MapRenderContext::isObjectHidden(std::uint32_t address) const {
    const std::uint32_t* end = hiddenObjects_.data() + hiddenObjects_.size();
    return std::binary_search(hiddenObjects_.data(), end, address);
}

}  // namespace render
