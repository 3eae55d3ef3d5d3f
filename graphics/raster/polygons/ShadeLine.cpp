// The shade line: a one-pixel antialiased 24.8 line drawn into the painter's
// 4-bit level map instead of the pixels.  It is clipped and walked exactly as
// the shadow polyline is, but each touched pixel keeps the larger of its level
// and the new one (weight >> 4), so shapes that overlap shade a pixel once,
// as strongly as the strongest of them; applyLevelMap later turns the levels
// into darkening.
#include <cstdint>

#include "graphics/raster/blits/FixedLineWalk.h"
#include "graphics/raster/core/Painter.h"

namespace graphics {

namespace {

struct RaisePlot {
    Painter& painter;
    void operator()(std::int32_t x, std::int32_t y, std::uint32_t w) {
        painter.raiseLevel(x, y, static_cast<std::uint8_t>(w));
    }
};

}  // namespace

void Painter::shadePolyline(const Point* points, std::uint32_t count, const Rect& fixedClip, bool closed) {
    // The levels go to the map whatever the surface holds; raiseLevel also
    // ignores pixels beyond a map sized for another surface.
    if (!points || levelMap.isEmpty()) return;
    fixedline::WalkClip walkClip;
    if (!fixedline::makeWalkClip(fixedClip, target->width, target->height, walkClip)) return;
    RaisePlot plot{*this};
    fixedline::walkPolyline(plot, walkClip, points, count, closed);
}

void Painter::shadeLine(const Point& from, const Point& to) {
    levelMapDirty = 1;
    const Point points[2] = {from, to};
    PainterCall call{PainterCall::CoverLine, points, 2};
    call.a = 1;
    observe(call);
    shadePolyline(points, 2, clipFixed, false);
}

}  // namespace graphics
