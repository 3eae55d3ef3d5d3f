// Names of areas.  A polygon handed over with its outline becomes an area
// label, placed at the area center of the largest of its pieces where the
// text fits; a polygon handed over as one point becomes a centered label,
// set above that point and kept apart from the other centered labels by a
// clearance, in the tile and again on the screen.
#include <utility>

#include "base/text/Locale.h"
#include "render/context/MapRenderContext.h"
#include "render/labels/AreaLabelGeometry.h"
#include "render/labels/AreaPolygonStore.h"
#include "render/labels/LabelTile.h"
#include "render/labels/ScreenLabelSet.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

constexpr std::int32_t kAreaCellKind = 5;
constexpr std::int32_t kCenteredCellKind = 6;
// A text set on its baseline at a point: the bottom flag with the point as
// an empty box, and no clipping to that box.
constexpr std::int32_t kAlignBaseline = 0x108;

bool invisible(const LabelTextLook& look) { return (look.colour >> 24) == 0 && (look.shadow >> 24) == 0; }

os::Rect grown(const os::Rect& r, std::int32_t dx, std::int32_t dy) {
    return {r.x0 - dx, r.y0 - dy, r.x1 + dx, r.y1 + dy};
}

// Strict: rectangles that only touch do not overlap.
bool overlapsAny(const os::Vector<os::Rect>& rects, const os::Rect& box) {
    for (const os::Rect& r : rects)
        if (r.overlapsPixels(box)) return true;
    return false;
}

// A measured size kept in a narrower field saturates instead of wrapping.
std::uint16_t sizeField(std::int32_t v, std::int32_t max) {
    return static_cast<std::uint16_t>(v < 0 ? 0 : v > max ? max : v);
}

bool topDownUnrotated(const MapViewport& view) {
    return view.tiltInUse == view.topDownTilt() && view.rotation == 0;
}

}  // namespace

// ---- area labels --------------------------------------------------------------------------

void LabelTile::addAreaLabel(std::uint16_t type, const os::String& text, std::int32_t key,
                             const os::Point* points, std::uint32_t count, bool isParallelogram,
                             const LabelTextLook* style) {
    if (areasDone_ || text.isEmpty() || count < 3 || !points || !style || invisible(*style)) return;
    os::Point corners[4];
    if (isParallelogram) {
        corners[0] = points[0];
        corners[1] = points[1];
        corners[2] = points[2];
        corners[3] = parallelogramCorner(points[0], points[1], points[2]);
        points = corners;
        count = 4;
    }
    // Only the first piece of an area makes its label; later pieces join its
    // outline.
    if (!areaShapes_->addPiece(points, count, key, text)) return;
    if (labels_.size() >= kMaxLabels) return;

    LabelRecordPool<MapLabel>& pool = owner_->recordPools().mapLabels;
    MapLabel* label = pool.take();
    if (!label) return;
    const os::Point size = owner_->drawTarget().measureText(text, style->font);
    label->kind = MapLabel::kArea;
    label->type = type;
    label->priority = MapLabel::kNoPriority;
    label->text = text;
    label->textStyle = key;
    label->pixelX = -1;
    label->pixelY = -1;
    label->style = *style;
    label->textWidth = sizeField(size.x, 0xFFFF);
    label->textHeight = sizeField(size.y, MapLabel::kTextHeightMask);
    label->flags = MapLabel::kAlive;
    if (!labels_.pushBack(label)) pool.giveBack(label);
}

void LabelTile::placeAreaLabels() {
    if (areasDone_) return;
    areaShapes_->mergePieces();
    for (std::uint32_t i = 0; i < labels_.size(); ++i) {
        MapLabel& label = *labels_[i];
        if (label.kind != MapLabel::kArea || !label.alive()) continue;
        os::Point spot;
        if (findAreaSpot(static_cast<std::int32_t>(i), spot)) {
            label.pixelX = static_cast<std::int16_t>(spot.x);
            label.pixelY = static_cast<std::int16_t>(spot.y);
            const os::Point at = pixelToMap(spot.x, spot.y);
            label.mapX = at.x;
            label.mapY = at.y;
        } else {
            label.setFlag(MapLabel::kAlive, false);
        }
    }
    areasDone_ = true;
}

namespace {

// The tile as the area spot search sees it: a box is taken when it lies in
// the tile and its cells are free, for the label of the index.
class TileAreaSpots : public AreaSpotTarget {
public:
    TileAreaSpots(LabelTile& tile, std::int32_t index) : tile_(tile), index_(index) {}
    os::Point toTilePixel(const os::Point& mapPoint) override {
        return tile_.mapToPixel(mapPoint.x, mapPoint.y);
    }
    bool claim(const os::Rect& box) override {
        return tile_.fitsInTile(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0) &&
               tile_.markRect(box, index_, kAreaCellKind);
    }

private:
    LabelTile& tile_;
    std::int32_t index_;
};

}  // namespace

bool LabelTile::findAreaSpot(std::int32_t index, os::Point& outPixel) {
    if (index < 0 || static_cast<std::uint32_t>(index) >= labels_.size()) return false;
    const MapLabel& label = *labels_[index];
    os::Vector<AreaRing*> rings;
    if (!areaShapes_->ringsOf(label.textStyle, rings)) return false;
    TileAreaSpots spots(*this, index);
    return chooseAreaSpot(rings, label.textWidth, label.textHeight & MapLabel::kTextHeightMask, spots,
                          outPixel);
}

void LabelTile::drawAreaLabels(MapRenderContext& frame, ScreenLabelSet& screenSet) {
    const MapViewport& view = frame.view();
    LabelDrawTarget& target = owner_->drawTarget();
    const bool globe = view.isGlobe();
    for (MapLabel* label : labels_) {
        if (label->kind != MapLabel::kArea || !label->alive()) continue;
        if (globe && !frame.isPointVisible(pixelToMap(label->pixelX, label->pixelY), true)) continue;
        const os::Point at = pixelToScreen(label->pixelX, label->pixelY, view);
        const std::int32_t halfW = (label->textWidth / 2) << 16;
        const std::int32_t halfH = ((label->textHeight & MapLabel::kTextHeightMask) / 2) << 16;
        const os::Rect box(at.x - halfW, at.y - halfH, at.x + halfW, at.y + halfH);
        if (!box.overlapsPixels(owner_->screenRect16()) || owner_->overlapsExcluded(box)) continue;
        const bool placed =
            screenSet.placeRect(box, label->textHidden,
                                ScreenLabelSet::kTestRects | ScreenLabelSet::kTestStreetShapes, nullptr);
        label->textHidden = !placed;
        if (placed) target.drawText(label->text, label->style, box, 0);
    }
}

// ---- centered labels ----------------------------------------------------------------------

void LabelTile::addCenteredLabel(const os::Point3& point, const os::String& text,
                                 const LabelTextLook* style) {
    if (centeredDone_ || !style) return;
    LabelRecordPool<CenteredLabel>& pool = owner_->recordPools().centered;
    CenteredLabel* label = pool.take();
    if (!label) return;
    label->text = text;
    label->mapX = point.x;
    label->mapY = point.y;
    label->z = point.z;
    label->style = *style;
    if (!centered_.pushBack(label)) pool.giveBack(label);
}

void LabelTile::placeCenteredLabels(MapRenderContext&) {
    if (centeredDone_) return;
    centeredDone_ = true;
    centeredPlaced_.resize(0);
    centeredRects_.resize(0);
    LabelDrawTarget& target = owner_->drawTarget();
    LabelRecordPool<CenteredLabel>& pool = owner_->recordPools().centered;
    // From the last to the first: of two labels too close, the later one
    // stays.
    for (std::uint32_t i = centered_.size(); i-- > 0;) {
        CenteredLabel* label = centered_[i];
        if (!label) continue;
        const os::Point size = target.measureText(label->text, label->style.font);
        const os::Point p = mapToPixel(label->mapX, label->mapY);
        const os::Rect box = centeredTileBox(p, size.x, size.y);
        bool placed = fitsInTile(box.x0, box.y0, size.x, size.y) && !overlapsAny(centeredRects_, box) &&
                      markRect(box, 0, kCenteredCellKind);
        if (placed) {
            CenteredEntry entry;
            entry.label = label;
            entry.width = sizeField(size.x, 0xFFFF);
            entry.height = sizeField(size.y, 0x7FFF);
            placed = centeredPlaced_.pushBack(entry);
            // Without room for its clearance the label would crowd the next
            // one; then it is not placed either.
            if (placed && !centeredRects_.pushBack(grown(box, spacingX_, spacingY_))) {
                centeredPlaced_.popBack();
                placed = false;
            }
        }
        if (!placed) {
            pool.giveBack(label);
            centered_[i] = nullptr;
        }
    }
    centeredPlacedCount_ = static_cast<std::int32_t>(centeredPlaced_.size());
    if (!centeredSpare_.resize(centeredPlaced_.size())) centeredSpare_.resize(0);
}

void LabelTile::drawCenteredLabels(MapRenderContext& frame, ScreenLabelSet& screenSet) {
    if (!centeredDone_ || centeredPlaced_.isEmpty()) return;
    centeredRects_.resize(0);
    const std::uint32_t n = centeredPlaced_.size();
    // The spare list takes every entry, the drawn ones from its front and the
    // others from its back; without room for them the order stays as it is.
    if (centeredSpare_.size() != n && !centeredSpare_.resize(n)) return;
    const MapViewport& view = frame.view();
    LabelDrawTarget& target = owner_->drawTarget();
    const bool rightToLeft = os::Locale::instance().isRightToLeft();
    const bool globe = view.isGlobe();
    const bool untested = topDownUnrotated(view);
    const std::uint32_t d = centeredPlacedCount_ < 0 ? 0 : static_cast<std::uint32_t>(centeredPlacedCount_);
    std::uint32_t front = 0;
    std::uint32_t back = n;
    for (std::uint32_t i = 0; i < n; ++i) {
        // Those drawn last time first, in their order; then the rest.
        CenteredEntry& entry = centeredPlaced_[centeredServePosition(i, n, d)];
        const CenteredLabel& label = *entry.label;
        bool drawn = false;
        os::Rect box;
        if (!globe || frame.isPointVisible(os::Point{label.mapX, label.mapY}, true)) {
            std::int32_t descender = 0;
            std::int32_t capHeight = 0;
            target.textMetrics(label.style.font, descender, capHeight);
            os::Point s;
            view.mapToScreen(label.mapX, label.mapY, false, s);
            const std::int32_t w = entry.width;
            const std::int32_t h = entry.height;
            box = centeredScreenBox(s, w, h, descender);
            if (box.overlapsPixels(owner_->screenRect())) {
                if (untested) {
                    drawn = true;
                } else if (!overlapsAny(centeredRects_, box)) {
                    drawn = screenSet.placePixelRect(box, entry.hidden,
                                                     ScreenLabelSet::kTestRects |
                                                         ScreenLabelSet::kTestStreetShapes |
                                                         ScreenLabelSet::kTestObstacles,
                                                     nullptr);
                    entry.hidden = !drawn;
                }
            }
            if (drawn) {
                const os::Point o = centeredTextOrigin(s, w, h, descender, capHeight, rightToLeft);
                const os::Rect at(o.x << 16, o.y << 16, o.x << 16, o.y << 16);
                target.drawText(label.text, label.style, at, kAlignBaseline);
                centeredRects_.pushBack(grown(box, spacingX_, spacingY_));
            }
        }
        if (drawn)
            centeredSpare_[front++] = entry;
        else
            centeredSpare_[--back] = entry;
    }
    centeredPlacedCount_ = static_cast<std::int32_t>(front);
    std::swap(centeredPlaced_, centeredSpare_);
}

}  // namespace render
