/*
 * Runs one frame of a render context over a painter it owns, so that a test can draw and then read
 * pixels back. The constructor makes the skin from the builder's data; open begins the context on
 * the painter, and drawing through ctx lands where pixel reads.
 */
#include "render/testing/SkinnedFrame.h"

#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace render::testing {

MapViewport SkinnedFrame::halfView() {
    MapViewport view;
    const FixedUnits metric;
    view.setScreenRect(kSize, 2);
    view.setScale(kSize, metric, nullptr, 3.0f);
    view.setCenter(nullptr, degrees(37.6, 55.75));
    return view;
}

SkinnedFrame::SkinnedFrame(SkinDataBuilder& data) : painter(graphics::Argb32, kSize.x, kSize.y) {
    skin = os::RefPtr<Skin>::adopt(new Skin(package, data.data()));
}

SkinnedFrame::~SkinnedFrame() { close(); }

void SkinnedFrame::open(MapDrawState* state, const MapViewport& view) {
    ctx.begin(&painter, os::Rect(0, 0, kSize.x, kSize.y), view, skin, kScreen, state, false, false);
    ctx.beginDraw();
    // From here close has a frame to end; it clears the flag again, so the destructor does nothing
    // after an explicit close.
    open_ = true;
    painter.fillRect(os::Rect(0, 0, kSize.x, kSize.y), ctx.backgroundColour());
}

void SkinnedFrame::close() {
    if (open_) ctx.endFrame();
    open_ = false;
}

os::Point SkinnedFrame::mapPoint(std::int32_t x, std::int32_t y) const {
    os::Point m;
    // Uses the view the context holds, so the answer follows the view given to open.
    ctx.view().screenToMap(x, y, m);
    return m;
}

std::vector<os::Point> SkinnedFrame::box(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                         std::int32_t y1) const {
    return {mapPoint(x0, y0), mapPoint(x1, y0), mapPoint(x1, y1), mapPoint(x0, y1)};
}

std::uint32_t SkinnedFrame::pixel(std::int32_t x, std::int32_t y) const {
    // The alpha byte is forced to full: 0x00123456 reads as 0xFF123456, and tests can compare
    // without regard to stored alpha.
    return graphics::testing::nativeAt(painter, x, y) | 0xFF000000u;
}

}  // namespace render::testing
