/*
 * Lays out and draws the labels of one map square, converting between map units, tile pixels, grid
 * cells and 16.16 screen positions. A view must first go through prepare(), which fixes the scale
 * and sizes both grids; runStages() then places the label kinds in a fixed order, and draw() does
 * nothing until all four stages are done. The stages compete through the grid cells, whose index
 * leads back to a label that may have died since. Neighbouring tiles are linked so that a street
 * name running over an edge holds cells on both sides. Label records belong to the owner's pools
 * and go back there on reset() and on destruction.
 */
#include "render/labels/LabelTile.h"

#include <algorithm>
#include <cstdlib>

#include "base/geometry/FixedTrig.h"
#include "base/system/IntMath.h"
#include "render/context/MapRenderContext.h"
#include "render/labels/AreaPolygonStore.h"
#include "render/labels/GridWalks.h"
#include "render/labels/LabelGrid.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

// Saturates to the 32-bit range, so a far coordinate ends at the limit instead of wrapping to the
// other side of the map.
std::int32_t clampInt(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

std::int32_t sign(std::int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// (length x cosLat x num / den) >> 15.  The product is taken in 128 bits so
// that a far point or an extreme scale saturates instead of overflowing.
std::int32_t scaledX(std::int64_t length, std::int32_t cosLat, std::int32_t num, std::int32_t den) {
    // For example length 1000, cosLat 0x4000 (one half in Q15) and scale 1/2 give 8192000, which
    // shifted by 15 is 250. The caller must keep den nonzero, which prepare() does for the tile's
    // scale.
    const __int128 v = static_cast<__int128>(length) * cosLat * num / den;
    const __int128 shifted = v >> 15;
    if (shifted > INT32_MAX) return INT32_MAX;
    if (shifted < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(shifted);
}

}  // namespace

// The run finder receives the tile while it is still being built: the owner and both grids exist,
// but the members declared after runFinder_ do not yet, so makePathRunFinder() must not read
// those.
LabelTile::LabelTile(LabelTileOwner& owner, bool confined)
    : owner_(&owner),
      fineGrid_(std::make_unique<LabelGrid>()),
      coarseGrid_(std::make_unique<LabelGrid>()),
      runFinder_(makePathRunFinder(*this)),
      confined_(confined),
      areaShapes_(std::make_unique<AreaPolygonStore>()),
      streetRegistry_(owner.streetRegistry()) {
    fineGrid_->setOwner(this);
    coarseGrid_->setOwner(this);
    const std::int32_t scale = owner.scaleFactor();
    // 30 pixels at the base resolution, 60 at scale factor 2. The factor is read only here;
    // refreshSkin() rereads the colours alone.
    spacingX_ = 30 * scale;
    spacingY_ = 30 * scale;
    userPointStyle_.font = kUserPointFont;
    userPointStyle_.colour = owner.mapStyleWord(kTextColourWord);
    userPointStyle_.shadow = owner.mapStyleWord(kOutlineColourWord);
}

// The records return to the owner's pools, so the owner and its pools must outlive the tile.
LabelTile::~LabelTile() { releaseRecords(); }

bool LabelTile::prepare(const MapViewport& view, const os::Rect& mapRect) {
    labelBounds_ = os::Rect();
    mapRect_ = mapRect;
    view.scaleRatio(scaleNum_, scaleDen_);
    // A damaged scale must not divide by zero below.
    if (scaleNum_ == 0) scaleNum_ = 1;
    // Both halves of the ratio need the guard: mapToPixel() divides by scaleDen_ and pixelToMap()
    // by scaleNum_.
    if (scaleDen_ == 0) scaleDen_ = 1;
    // Widened before taking the absolute value, because that of INT32_MIN does not fit in 32 bits.
    const std::int64_t y0 = std::llabs(static_cast<std::int64_t>(mapRect.y0));
    const std::int64_t y1 = std::llabs(static_cast<std::int64_t>(mapRect.y1));
    // One cosine serves the whole tile. It is taken at the edge with the smaller absolute y, so
    // for a square on one side of the equator pixelWidth_ is measured along its wider edge.
    cosLat_ = os::fixedCos(clampInt(std::min(y0, y1)));

    pixelHeight_ = std::max(os::mulDiv(mapRect.height(), scaleNum_, scaleDen_), 0);
    pixelWidth_ = std::max(scaledX(mapRect.width(), cosLat_, scaleNum_, scaleDen_), 0);

    // A skin whose small font is under two pixels high still gets cells of
    // one pixel.
    const std::int32_t cell = std::max(owner_->drawTarget().lineHeight(kTinyFont) / 2, 1);
    cellWidth_ = cell;
    cellHeight_ = cell;
    // Rounds down, so a one-pixel cell has a half size of 0.
    halfCellWidth_ = cell / 2;
    halfCellHeight_ = cell / 2;
    // The extra cell takes in the rest of the division and the far edge itself: 100 pixels in
    // cells of 6 give 17 columns, and pixel 100 falls in column 16. It also keeps a tile of zero
    // size at one cell.
    fineColumns_ = pixelWidth_ / cellWidth_ + 1;
    fineRows_ = pixelHeight_ / cellHeight_ + 1;
    coarseCellWidth_ = kCoarseFactor * cellWidth_;
    coarseCellHeight_ = kCoarseFactor * cellHeight_;
    coarseColumns_ = pixelWidth_ / coarseCellWidth_ + 1;
    coarseRows_ = pixelHeight_ / coarseCellHeight_ + 1;
    bool ok = fineGrid_->resize(fineColumns_, fineRows_);
    if (ok) fineGrid_->clear();
    // resize() stands before ok so that the coarse grid is sized for this view even when the fine
    // one failed. If either fails, both are released below, so the tile never keeps just one grid.
    ok = coarseGrid_->resize(coarseColumns_, coarseRows_) && ok;
    if (ok) coarseGrid_->clear();

    roadNumbersDone_ = false;
    streetsDone_ = false;
    areasDone_ = false;
    centeredDone_ = false;
    // Suspension state, placed paths and neighbour links belong to the previous layout. Links have
    // to be made again with linkNeighbour() after this.
    streetsSuspended_ = false;
    suspendedStreet_ = 0;
    placedPaths_.resize(0);
    for (TileNeighbour& n : neighbours_) n = TileNeighbour{};
    centeredPlacedCount_ = 0;
    if (!ok) {
        fineGrid_->release();
        coarseGrid_->release();
    }
    return ok;
}

// Map y grows upwards and pixel y downwards, hence the subtraction: a point on mapRect_.y0 lands
// on pixelHeight_, one on mapRect_.y1 on 0. Points outside the square are allowed and give pixels
// outside the tile.
os::Point LabelTile::mapToPixel(std::int32_t x, std::int32_t y) const {
    const std::int64_t dx = static_cast<std::int64_t>(x) - mapRect_.x0;
    const std::int32_t dy = static_cast<std::int32_t>(static_cast<std::int64_t>(y) - mapRect_.y0);
    const std::int64_t py = static_cast<std::int64_t>(pixelHeight_) - os::mulDiv(dy, scaleNum_, scaleDen_);
    return os::Point{scaledX(dx, cosLat_, scaleNum_, scaleDen_), clampInt(py)};
}

PathPoint LabelTile::mapToPixelZ(const PathPoint& mapPoint) const {
    const os::Point p = mapToPixel(mapPoint.x, mapPoint.y);
    return PathPoint{p.x, p.y, mapPoint.z};
}

os::Point LabelTile::pixelToMap(std::int32_t px, std::int32_t py) const {
    // Inverse of mapToPixel() up to rounding: the scale is undone first, then the cosine. With
    // scale 1/2 and cosLat 0x4000, pixel 250 becomes 500 and then 1000 map units from the west
    // edge. A zero cosine is replaced by 1 to keep the division defined.
    const std::int32_t cosLat = cosLat_ == 0 ? 1 : cosLat_;
    const std::int64_t x = static_cast<std::int64_t>(mapRect_.x0) +
                           os::mulDiv(os::mulDiv(px, scaleDen_, scaleNum_), 0x8000, cosLat);
    const std::int32_t dy = clampInt(static_cast<std::int64_t>(pixelHeight_) - py);
    const std::int64_t y = static_cast<std::int64_t>(mapRect_.y0) + os::mulDiv(dy, scaleDen_, scaleNum_);
    return os::Point{clampInt(x), clampInt(y)};
}

os::Point LabelTile::pixelToScreen(std::int32_t px, std::int32_t py, const MapViewport& view) const {
    const os::Point m = pixelToMap(px, py);
    // Starts at the origin so the result is defined even if the projection writes nothing.
    os::Point out{0, 0};
    view.mapToScreenQ16(m.x, m.y, out);
    return out;
}

os::Point LabelTile::pixelToScreen3(std::int32_t px, std::int32_t py, std::int32_t z,
                                    const MapViewport& view) const {
    const os::Point m = pixelToMap(px, py);
    os::Point out{0, 0};
    view.mapToScreen3(m.x, m.y, z, true, out);
    return out;
}

// Sums are taken in 64 bits so that a large x plus width cannot wrap and pass. Touching the far
// edge still fits: in a tile 100 wide, x 90 takes width 10 but not 11.
bool LabelTile::fitsInTile(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) const {
    return x >= 0 && y >= 0 && static_cast<std::int64_t>(x) + width <= pixelWidth_ &&
           static_cast<std::int64_t>(y) + height <= pixelHeight_;
}

bool LabelTile::cellMasked(const MapViewport& view, std::int32_t column, std::int32_t row,
                           bool coarse) const {
    // Asked first to spare the projection when there is no mask.
    if (!owner_->hasScreenMask()) return false;
    const std::int32_t w = coarse ? coarseCellWidth_ : cellWidth_;
    const std::int32_t h = coarse ? coarseCellHeight_ : cellHeight_;
    const os::Point s = pixelToScreen(column * w + w / 2, row * h + h / 2, view);
    // The projection answers in 16.16 and the mask is asked in whole pixels.
    return owner_->isMasked(s.x >> 16, s.y >> 16);
}

// Null for kinds that name no MapLabel, for an index past the list, and for a neighbour that is no
// longer linked. The index is checked each time because a cell can outlast the list it points
// into.
MapLabel* LabelTile::cellOwner(std::uint16_t cell) const {
    const std::uint16_t index = cellIndex(cell);
    switch (cellKind(cell)) {
    case CellKind::Point:
    case CellKind::Area:
        return index < labels_.size() ? labels_[index] : nullptr;
    case CellKind::Neighbour: {
        // The side bit tells which neighbour sent the label: set means entry 5, the east tile,
        // clear means entry 3, the west one.
        const LabelTile* n = neighbours_[cellSide(cell) ? 5 : 3].tile;
        return n && index < n->labels_.size() ? n->labels_[index] : nullptr;
    }
    default:
        return nullptr;
    }
}

bool LabelTile::cellBlocks(std::uint16_t cell) const {
    const CellKind kind = cellKind(cell);
    if (kind == CellKind::Free) return false;
    if (kind == CellKind::Point || kind == CellKind::Neighbour) {
        // A label that died (or whose neighbour tile went away) leaves its
        // cells to whoever comes next.
        const MapLabel* owner = cellOwner(cell);
        return owner && owner->alive();
    }
    // The other kinds have no liveness test here: street, road-number, area and centered cells
    // stay taken until they are overwritten or the grid is cleared.
    return true;
}

bool LabelTile::testAndMarkCells(std::int32_t column0, std::int32_t row0, std::int32_t column1,
                                 std::int32_t row1, std::int32_t index, std::int32_t kind) {
    LabelGrid& grid = *fineGrid_;
    // An inverted range is refused before clamping, which could otherwise turn it into a valid
    // single cell.
    if (grid.isEmpty() || column1 < column0 || row1 < row0) return false;
    const std::int32_t lastColumn = grid.columns() - 1;
    const std::int32_t lastRow = grid.rows() - 1;
    // A range wholly outside the grid is not refused but pulled onto the border cells, so callers
    // that care must check the position beforehand.
    const std::int32_t c0 = std::clamp(column0, 0, lastColumn);
    const std::int32_t c1 = std::clamp(column1, 0, lastColumn);
    const std::int32_t r0 = std::clamp(row0, 0, lastRow);
    const std::int32_t r1 = std::clamp(row1, 0, lastRow);
    const std::int32_t margin =
        kind == static_cast<std::int32_t>(CellKind::RoadNumber) ? roadNumberMargin_ : 0;
    // The margin widens only the test, not the marking. A road number on column 10 with margin 6
    // needs columns 4 to 16 unblocked but then takes column 10 alone.
    const std::int32_t tc0 = std::max(c0 - margin, 0);
    const std::int32_t tc1 = std::min(c1 + margin, lastColumn);
    const std::int32_t tr0 = std::max(r0 - margin, 0);
    const std::int32_t tr1 = std::min(r1 + margin, lastRow);
    // The whole area is tested before any cell is written, so a refusal leaves the grid as it was.
    for (std::int32_t r = tr0; r <= tr1; ++r) {
        for (std::int32_t c = tc0; c <= tc1; ++c) {
            if (cellBlocks(grid.cell(c, r))) return false;
        }
    }
    const auto cellKindValue = static_cast<CellKind>(kind & 7);
    const auto cellIndexValue = static_cast<std::uint16_t>(index);
    for (std::int32_t r = r0; r <= r1; ++r) {
        for (std::int32_t c = c0; c <= c1; ++c) {
            GridCell& cell = grid.cell(c, r);
            // Cells of dead labels are overwritten here, and remarkCell() keeps their side bit.
            cell = remarkCell(cell, cellKindValue, cellIndexValue);
        }
    }
    return true;
}

bool LabelTile::markRect(const os::Rect& pixelRect, std::int32_t index, std::int32_t kind) {
    // Both corners are inclusive: with cells of 5 pixels, x from 7 to 15 takes columns 1 to 3.
    return testAndMarkCells(pixelRect.x0 / cellWidth_, pixelRect.y0 / cellHeight_, pixelRect.x1 / cellWidth_,
                            pixelRect.y1 / cellHeight_, index, kind);
}

// Each stage sees the cells taken by the ones before it, so the order is also the precedence.
// Finished stages are skipped on a later call.
bool LabelTile::runStages(MapRenderContext& frame) {
    if (!roadNumbersDone_) {
        placeRoadNumbers(frame);
        roadNumbersDone_ = true;
    }
    if (!streetsDone_) {
        // The done flag stays clear on suspension: the next call comes straight back to the
        // streets, and area and centered labels wait until the street names have their cells.
        if (placeStreetNames(frame)) return true;
        streetsDone_ = true;
    }
    if (!areasDone_) {
        placeAreaLabels();
        areasDone_ = true;
    }
    if (!centeredDone_) {
        placeCenteredLabels(frame);
        centeredDone_ = true;
    }
    return false;
}

void LabelTile::draw(MapRenderContext& frame, ScreenLabelSet& screenSet, bool streetsOnly) {
    // A tile whose street stage is still suspended draws nothing at all, not even its finished
    // road numbers.
    if (!roadNumbersDone_ || !streetsDone_ || !areasDone_ || !centeredDone_) return;
    if (!owner_->drawTarget().ready()) return;
    drawn_ = true;
    if (streetsOnly) {
        drawStreetNames(frame, screenSet);
        return;
    }
    drawRoadNumbers(frame, screenSet);
    drawStreetNames(frame, screenSet);
    drawAreaLabels(frame, screenSet);
    drawCenteredLabels(frame, screenSet);
}

void LabelTile::linkNeighbour(LabelTile& other) {
    // dx is 1 when this tile lies east of other, dy is 1 when it lies south. Only the signs are
    // kept, so the caller must pass an adjacent tile; one with the same corner is ignored.
    const std::int32_t dx = sign(static_cast<std::int64_t>(mapRect_.x0) - other.mapRect_.x0);
    const std::int32_t dy = sign(static_cast<std::int64_t>(other.mapRect_.y0) - mapRect_.y0);
    if (dx == 0 && dy == 0) return;
    // The two entries mirror each other. If this tile is directly east of other, dx is 1 and dy 0:
    // other becomes entry 3 here, and this tile becomes entry 5 there.
    const std::int32_t mine = 4 - dx - 3 * dy;
    const std::int32_t theirs = 4 + dx + 3 * dy;
    neighbours_[mine].tile = &other;
    other.neighbours_[theirs].tile = this;

    const std::uint32_t bit = 1u << theirs;
    // The offset from other's pixels to this tile's. East of a 200-pixel-wide tile, its x 210
    // becomes 10 here. This relies on both tiles being prepared at the same scale.
    const std::int32_t moveX = dx * other.pixelWidth_;
    const std::int32_t moveY = dy * other.pixelHeight_;
    const std::int32_t pointCount = static_cast<std::int32_t>(other.carriedPoints_.size());
    // Carried street paths become street cells nobody owns; the side bit
    // stays.
    auto marker = [](std::int32_t, std::int32_t, GridCell& cell) {
        cell = remarkCell(cell, CellKind::Street, kNoCellOwner);
        return true;
    };
    // Only other's paths are carried over; this tile's own paths reach other when the call is made
    // the other way round.
    for (const PathPiece& piece : other.pathPieces_) {
        if ((piece.neighbourMask & bit) == 0) continue;
        StreetLabel* label = nullptr;
        for (StreetLabel* s : streets_) {
            if (s && s->key == piece.key) {
                label = s;
                break;
            }
        }
        if (!label) {
            // A record is made just to remember the key, so later pieces of the same street find
            // it in the search above. Once in streets_ it is returned by releaseRecords(); if the
            // list cannot grow it must go back to the pool at once. Without a record the cells are
            // still marked.
            label = owner_->recordPools().streets.take();
            if (label && !streets_.pushBack(label)) {
                owner_->recordPools().streets.giveBack(label);
                label = nullptr;
            }
            if (label) {
                label->key = piece.key;
                label->priority = 0;
                label->setHidden(true);
            }
        }
        // The name already runs across the edge: this tile must not repeat
        // it beside its neighbour's.
        if (label) label->hasStyle = false;
        neighbours_[mine].carried = 1;

        // Piece indices are limited to the points that exist, since the loop reads both i and i +
        // 1.
        const std::int32_t first = std::max(piece.first, 0);
        const std::int32_t last = std::min(piece.last, pointCount - 1);
        // The full width of the name in cells: half width 7 with cells 5 high gives 14 / 5 = 2. At
        // least one cell is marked for thin names.
        const std::int32_t thickness =
            std::max(static_cast<std::int32_t>(2 * static_cast<std::int64_t>(piece.halfWidth) / cellHeight_),
                     1);
        for (std::int32_t i = first; i < last; ++i) {
            const os::Point a = other.carriedPoints_[static_cast<std::uint32_t>(i)];
            const os::Point b = other.carriedPoints_[static_cast<std::uint32_t>(i + 1)];
            walkGridCells(*fineGrid_, (a.x - moveX) / cellWidth_, (a.y - moveY) / cellHeight_,
                          (b.x - moveX) / cellWidth_, (b.y - moveY) / cellHeight_, thickness, marker);
        }
    }
}

os::Rect LabelTile::labelBounds() {
    // The cached box is returned without looking at the labels again; prepare() and reset() clear
    // it.
    if (!labelBounds_.isNull()) return labelBounds_;
    os::Rect bounds = mapRect_;
    os::Rect pixels;
    for (const MapLabel* label : labels_) {
        if (!label || label->kind != MapLabel::kPoint || !label->alive()) continue;
        pixels.extendByPoint(os::Point{label->pixelX - label->radius, label->pixelY - label->radius});
        pixels.extendByPoint(os::Point{label->pixelX + label->radius, label->pixelY + label->radius});
    }
    // Converted once for all labels. A label at x 5 with radius 20 reaches pixel -15 and so
    // extends the box west of the square. Without live point labels the box is the square itself.
    if (!pixels.isNull()) {
        bounds.extendByPoint(pixelToMap(pixels.x0, pixels.y0));
        bounds.extendByPoint(pixelToMap(pixels.x1, pixels.y1));
    }
    labelBounds_ = bounds;
    return labelBounds_;
}

// The derived lists must be emptied with the records: streetOrder_ holds indices into streets_,
// and the centered entries hold pointers to records that have just been destroyed.
void LabelTile::releaseRecords() {
    LabelRecordPools& pools = owner_->recordPools();
    for (MapLabel* label : labels_) pools.mapLabels.giveBack(label);
    for (RoadNumberLabel* label : roadNumbers_) pools.roadNumbers.giveBack(label);
    for (StreetLabel* label : streets_) pools.streets.giveBack(label);
    for (CenteredLabel* label : centered_) pools.centered.giveBack(label);
    labels_.resize(0);
    roadNumbers_.resize(0);
    streets_.resize(0);
    streetOrder_.resize(0);
    centered_.resize(0);
    centeredPlaced_.resize(0);
    centeredSpare_.resize(0);
    centeredRects_.resize(0);
    centeredPlacedCount_ = 0;
}

// Leaves the grids empty, so testAndMarkCells() refuses everything until prepare() runs again.
// Carried points are freed in either case, while the path pieces and area shapes are told apart by
// releaseStorage.
std::uint32_t LabelTile::reset(bool releaseStorage) {
    std::uint32_t released = fineGrid_->release() + coarseGrid_->release();
    fineColumns_ = fineRows_ = coarseColumns_ = coarseRows_ = 0;
    releaseRecords();
    pathPieces_.resize(0);
    // Capacities are counted before the storage is freed, as they could not be read afterwards.
    released += carriedPoints_.capacity() * static_cast<std::uint32_t>(sizeof(os::Point));
    carriedPoints_.clearAndFree();
    if (releaseStorage) {
        // 20 is the size of a PathPiece, five 32-bit fields; byteSize() uses the same figure, so
        // both must follow a change to that struct.
        released += pathPieces_.capacity() * 20u;
        pathPieces_.clearAndFree();
    }
    released += areaShapes_->clear(releaseStorage);
    labelBounds_ = os::Rect();
    drawn_ = false;
    return released;
}

// Counts the tile's own grids, paths and shapes. Label records are left out because the pools
// count them.
std::uint32_t LabelTile::byteSize() const {
    const std::uint32_t carried =
        (carriedPoints_.capacity() * static_cast<std::uint32_t>(sizeof(os::Point))) & ~7u;
    return fineGrid_->byteSize() + coarseGrid_->byteSize() + carried + pathPieces_.capacity() * 20u +
           areaShapes_->memoryUsed();
}

// The style holds copies of the skin words, so a new skin shows only after this call. The font is
// a constant and needs no reread.
void LabelTile::refreshSkin(MapRenderContext&) {
    userPointStyle_.colour = owner_->mapStyleWord(kTextColourWord);
    userPointStyle_.shadow = owner_->mapStyleWord(kOutlineColourWord);
}

}  // namespace render
