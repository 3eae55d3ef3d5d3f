// One frame of a render context on a 240 x 136 surface: the calibrated view
// at half size (anchor mode 2, scale 3.0 in metres, centred on 37.6 E
// 55.75 N, top-down) with a skin built in code, for the tests that check
// what the map decoding's hand-overs draw.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/memory/RefObject.h"
#include "graphics/raster/core/Painter.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"

namespace render::testing {

class SkinnedFrame {
public:
    static constexpr os::Point kSize{240, 136};
    static constexpr FrameScreen kScreen{240, 136, 0};

    // The calibrated view at half size.
    static MapViewport halfView();

    explicit SkinnedFrame(SkinDataBuilder& data);
    ~SkinnedFrame();
    SkinnedFrame(const SkinnedFrame&) = delete;
    SkinnedFrame& operator=(const SkinnedFrame&) = delete;

    // Begins the frame and its drawing, and paints the background.
    void open(MapDrawState* state = nullptr, const MapViewport& view = halfView());
    void close();

    // The map point under a screen pixel, and the map points under the
    // corners of a screen rectangle, clockwise from the top left.
    os::Point mapPoint(std::int32_t x, std::int32_t y) const;
    std::vector<os::Point> box(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) const;
    // The colour at a pixel, opaque.
    std::uint32_t pixel(std::int32_t x, std::int32_t y) const;

    FontPackage package;
    os::RefPtr<Skin> skin;
    graphics::Painter painter;
    FixedUnits units;
    MapRenderContext ctx{kScreen, nullptr, &units, nullptr, false};

private:
    bool open_ = false;
};

}  // namespace render::testing
