// Line objects that the road drawing does not queue are drawn at once, in
// the two pens of their type's line style: screen polylines in the top-down
// view, a band laid on the ground in a tilted one.  The skin is installed as
// the render context's styled polyline drawer with its object factory, so
// that every frame drawn with one of the program's skins has it.
#include <cstdint>

#include "graphics/raster/core/Painter.h"
#include "render/context/DrawingSeams.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/MapPolyline.h"
#include "render/draw/PolylineStyle.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinStyleTable.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

constexpr std::int32_t kStyledTopDownTilt = 90;
constexpr graphics::Color kStyledNoOutline = 0xFF000000u;

bool styledPenSolid(const ResolvedPen& pen) { return pen.style == kPenSolid; }

// Both pens solid and an inner line: drawn as one double line.
bool styledDoubleLine(const LineStyleBand& band) {
    return band.pen2.width > 0 && styledPenSolid(band.pen1) && styledPenSolid(band.pen2);
}

// The frame's point buffer with room for twice the map points (the
// clipped copy may add points where the line leaves and enters the view);
// null when it cannot grow.
os::Point* styledPointRoom(MapRenderContext& ctx, std::uint32_t count, std::uint32_t& capacity) {
    if (count > 0x7FFFFFFFu) return nullptr;
    os::Vector<os::Point>& buffer = ctx.points();
    if (buffer.size() < 2 * count && !buffer.resize(2 * count)) return nullptr;
    capacity = buffer.size();
    return buffer.data();
}

// Pen 1, then pen 2 when it has a width, each in its own dash style; the
// points are 24.8 pixels.
void strokeStyledPens(graphics::Painter& painter, const os::Point* points, std::uint32_t n,
                      const LineStyleBand& band) {
    painter.strokePolylinePen(points, n, band.pen1);
    if (band.pen2.width > 0) painter.strokePolylinePen(points, n, band.pen2);
}

// The skin of the frame draws the context's styled lines.
class SkinPolylineDrawer final : public StyledPolylineDrawer {
public:
    void drawPolylineStyled(MapRenderContext& ctx, const os::Point* points, std::uint32_t count,
                            std::uint16_t type, std::uint16_t subtype) override {
        if (Skin* skin = ctx.skin()) skin->drawPolylineStyled(ctx, points, count, type, subtype);
    }
};

SkinPolylineDrawer gSkinPolylineDrawer;
StyledPolylineDrawer* gDrawerBefore = nullptr;

}  // namespace

void Skin::drawPolylineStyled(MapRenderContext& ctx, const os::Point* points, std::uint32_t count,
                              std::uint16_t type, std::uint16_t subtype) {
    if (points == nullptr || count < 2) return;
    const LineStyleBand* band = lineBandForView(ctx.view(), styleKey(type, subtype));
    if (band == nullptr || band->pen1.width == 0) return;
    if (ctx.view().tiltInUse == kStyledTopDownTilt)
        drawPolylineFlat(ctx, points, count, *band);
    else
        drawPolylineGround(ctx, points, count, *band);
}

void Skin::drawPolylineFlat(MapRenderContext& ctx, const os::Point* points, std::uint32_t count,
                            const LineStyleBand& band) {
    graphics::Painter* painter = ctx.painter();
    if (painter == nullptr || points == nullptr || count < 2) return;
    std::uint32_t capacity = 0;
    os::Point* screen = styledPointRoom(ctx, count, capacity);
    if (screen == nullptr) return;
    const MapViewport& view = ctx.view();
    if (styledDoubleLine(band)) {
        const std::uint32_t n = view.mapPointsToScreenClipped(points, count, screen, capacity, false);
        if (n < 2) return;
        // The outer line in pen 1, the inner one over it in pen 2.
        painter->drawPolylineWidth(screen, n, band.pen1.color, band.pen1.width);
        painter->drawPolylineWidth(screen, n, band.pen2.color, band.pen2.width);
        return;
    }
    const std::uint32_t n = view.mapPointsToQ8Clipped(points, count, screen, capacity, false);
    if (n < 2) return;
    if (band.pen2.width == 0 && styledPenSolid(band.pen1))
        painter->strokePolylineFixedPx(screen, n, band.pen1.color, band.pen1.width);
    else
        strokeStyledPens(*painter, screen, n, band);
}

void Skin::drawPolylineGround(MapRenderContext& ctx, const os::Point* points, std::uint32_t count,
                              const LineStyleBand& band) {
    graphics::Painter* painter = ctx.painter();
    if (painter == nullptr || points == nullptr || count < 2) return;
    const MapViewport& view = ctx.view();
    const bool doubleLine = styledDoubleLine(band);
    if (doubleLine || (band.pen2.width == 0 && styledPenSolid(band.pen1))) {
        PolylineStyle style;
        style.width = band.pen1.width;
        style.color = band.pen1.color;
        style.outlineWidth = doubleLine ? band.pen2.width : 0;
        style.outlineColor = doubleLine ? band.pen2.color : kStyledNoOutline;
        style.startCap = PolylineStyle::kCapRound;
        style.endCap = PolylineStyle::kCapRound;
        MapPolyline::drawUnprojected(view, *painter, points, count, style);
        return;
    }
    std::uint32_t capacity = 0;
    os::Point* screen = styledPointRoom(ctx, count, capacity);
    if (screen == nullptr) return;
    const std::uint32_t n = view.mapPointsToQ8Clipped(points, count, screen, capacity, false);
    if (n < 2) return;
    strokeStyledPens(*painter, screen, n, band);
}

void SkinObjectFactory::installPolylineDrawer() {
    if (StyledPolylineDrawer::installed() == &gSkinPolylineDrawer) return;
    gDrawerBefore = StyledPolylineDrawer::installed();
    StyledPolylineDrawer::install(&gSkinPolylineDrawer);
}

void SkinObjectFactory::uninstallPolylineDrawer() {
    if (StyledPolylineDrawer::installed() == &gSkinPolylineDrawer)
        StyledPolylineDrawer::install(gDrawerBefore);
    gDrawerBefore = nullptr;
}

}  // namespace render
