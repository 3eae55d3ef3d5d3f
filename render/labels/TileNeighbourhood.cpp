// Street names that run over the edge of their tile: before a name is
// committed, the cells of its path in the eight tiles around are checked
// and then claimed, so that no other label is placed over the name there,
// and the neighbours learn to draw the part that crosses into them.
#include <algorithm>

#include "render/context/MapRenderContext.h"
#include "render/labels/GridWalks.h"
#include "render/labels/LabelGrid.h"
#include "render/labels/TiledLabelLayout.h"

namespace render {

namespace {

// Rounds towards minus infinity, where plain division rounds towards zero. With d = 8, v = -1
// gives cell -1 and v = 7 gives cell 0; plain division would put both in cell 0 and lose the
// border between two tiles. The divisor must be positive, which setUp ensures by holding the cell
// sizes at 1 or more.
std::int32_t floorDiv(std::int32_t v, std::int32_t d) {
    const std::int32_t q = v / d;
    return (v % d != 0 && v < 0) ? q - 1 : q;
}

StreetLabel* streetWithKey(LabelTile& tile, std::int32_t key) {
    for (StreetLabel* s : tile.streets_)
        if (s->key == key) return s;
    return nullptr;
}

// The cells must be free of point labels, street names and labels of the
// west and east neighbours; the tile must not have placed this street.
class FreeCellCheck final : public TileNeighbourhood::CellVisitor {
public:
    explicit FreeCellCheck(std::int32_t key) : key_(key) {}
    // Called for every cell of the walk, not once per tile, so the search by key is repeated. A
    // record without a path yet does not refuse the tile; one that has a path does, as the name
    // would then stand twice.
    bool enterTile(TileNeighbourhood::Record&, LabelTile& tile) override {
        const StreetLabel* s = streetWithKey(tile, key_);
        return s == nullptr || s->pathStart == StreetLabel::kUnplaced;
    }
    bool visitCell(std::uint16_t& cell) override {
        const CellKind kind = cellKind(cell);
        return kind != CellKind::Point && kind != CellKind::Street && kind != CellKind::Neighbour;
    }

private:
    std::int32_t key_;
};

// Marks the cells as under a street name, and gives the neighbour a record
// of the street that keeps it from placing the name a second time.
class CellClaim final : public TileNeighbourhood::CellVisitor {
public:
    explicit CellClaim(std::int32_t key) : key_(key) {}
    // Only remembers the tile for the visitCell call that follows; it never refuses, because the
    // check pass has already decided.
    bool enterTile(TileNeighbourhood::Record& record, LabelTile& tile) override {
        record_ = &record;
        tile_ = &tile;
        return true;
    }
    // The street's record is made at the first cell claimed in a tile, and later cells find it
    // again by key. If no record can be had, the cell is claimed all the same.
    bool visitCell(std::uint16_t& cell) override {
        if (tile_ != nullptr) {
            StreetLabel* s = streetWithKey(*tile_, key_);
            if (s == nullptr) {
                s = tile_->newStreetLabel();
                if (s != nullptr) {
                    s->key = key_;
                    s->priority = 0;
                    s->setHidden(true);
                }
            }
            if (s != nullptr) s->hasStyle = false;
        }
        // The side bit of the old value is kept; the rest of the cell is overwritten, whatever it
        // held before.
        cell = static_cast<std::uint16_t>((cell & kCellSideBit) | 0x2FFF);
        return true;
    }

private:
    std::int32_t key_;
    TileNeighbourhood::Record* record_ = nullptr;
    LabelTile* tile_ = nullptr;
};

}  // namespace

// Must run before each reservation: the nine records cache tile pointers and their state for one
// path only. The middle of the tile is kept because adding whole sides to it always lands in the
// middle of a neighbouring square.
void TileNeighbourhood::setUp(const LabelTile& tile, std::int32_t side) {
    const os::Rect& b = tile.keyRect_;
    // Summed in 64 bits, since two coordinates near 2^30 already add up to the limit of 32 bits.
    originX_ = static_cast<std::int32_t>((std::int64_t{b.x0} + b.x1) / 2);
    originY_ = static_cast<std::int32_t>((std::int64_t{b.y0} + b.y1) / 2);
    side_ = side;
    const LabelGrid& grid = tile.fineGrid();
    // A 1 x 1 grid advances by no cell: one is the least a tile advances.
    cellCols_ = std::max(grid.columns() - 1, 1);
    cellRows_ = std::max(grid.rows() - 1, 1);
    cellWidth_ = std::max(tile.cellWidth(), 1);
    cellHeight_ = std::max(tile.cellHeight(), 1);
    current_ = nullptr;
    status_ = kChecking;
    for (Record& r : records_) r = Record{};
}

// Bit i stands for record i, counted row by row, so the east neighbour (dx 1, dy 0) is bit 5. Bit
// 4, the tile itself, stays clear during a walk because visitCell returns before looking that
// record up.
std::uint16_t TileNeighbourhood::touchedMask() const {
    std::uint16_t mask = 0;
    for (std::int32_t i = 0; i < 9; ++i)
        if (records_[i].loaded != 0) mask = static_cast<std::uint16_t>(mask | (1u << i));
    return mask;
}

// Looks a neighbour up once per reservation and answers from the record afterwards. current_ is
// moved before any test, so after a failure it names the neighbour that caused it.
bool TileNeighbourhood::cellAt(std::int32_t dx, std::int32_t dy, Record*& out) {
    current_ = &records_[(dy + 1) * 3 + (dx + 1)];
    out = current_;
    if (current_->loaded != 0) return true;
    const std::int64_t x = std::int64_t{originX_} + std::int64_t{dx} * side_;
    // Cell rows count against the map's y axis: the row of tiles below (dy = 1) has the smaller y.
    const std::int64_t y = std::int64_t{originY_} - std::int64_t{dy} * side_;
    if (x < -std::int64_t{TiledLabelLayout::kWorldX} || x > TiledLabelLayout::kWorldX ||
        y < -std::int64_t{TiledLabelLayout::kWorldY} || y > TiledLabelLayout::kWorldY)
        return false;
    // The middle can lie in the world while the square sticks out of it, so the whole square is
    // tested too. Names are not carried across the world's edge.
    const os::Rect square =
        tileSquareAt(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), layout_.tileShift());
    if (square.x0 < -TiledLabelLayout::kWorldX || square.x1 > TiledLabelLayout::kWorldX ||
        square.y0 < -TiledLabelLayout::kWorldY || square.y1 > TiledLabelLayout::kWorldY)
        return false;
    current_->x = static_cast<std::int32_t>(x);
    current_->y = static_cast<std::int32_t>(y);
    current_->tile = layout_.tileAt(os::Point{current_->x, current_->y});
    // Set even when no tile was found: a missing tile is remembered as missing, and its bit shows
    // in touchedMask.
    current_->loaded = 1;
    LabelTile* t = current_->tile;
    current_->usable = t != nullptr && TiledLabelLayout::isDecoded(*t) && !TiledLabelLayout::isFinished(*t) &&
                               !TiledLabelLayout::isVisible(*t)
                           ? 1
                           : 0;
    return true;
}

bool TileNeighbourhood::visitCell(std::int32_t cellX, std::int32_t cellY, CellVisitor& visitor) {
    // Neighbouring grids share a border column, so a tile advances by columns - 1. With 17
    // columns, cell 16 gives (16 + 16) / 16 = 2, remainder 0: column 0 of the east neighbour. Cell
    // -1 gives 15 / 16 = 0, remainder 15: column 15 of the west one.
    const std::int64_t sx = std::int64_t{cellX} + cellCols_;
    const std::int64_t sy = std::int64_t{cellY} + cellRows_;
    const std::int64_t qx = sx / cellCols_;
    const std::int64_t rx = sx % cellCols_;
    const std::int64_t qy = sy / cellRows_;
    const std::int64_t ry = sy % cellRows_;
    // Cells of the tile itself are passed over as good; this walk neither checks nor marks them.
    if (qx == 1 && qy == 1) return true;
    if (qx - 1 > 1 || qx - 1 < -1 || qy - 1 > 1 || qy - 1 < -1) {
        status_ = kBlocked;
        return false;
    }
    Record* record = nullptr;
    if (!cellAt(static_cast<std::int32_t>(qx - 1), static_cast<std::int32_t>(qy - 1), record)) {
        status_ = kBlocked;
        return false;
    }
    LabelTile* tile = record->tile;
    // A missing or unfinished tile gets a status of its own instead of kBlocked, because
    // reserveLinePath treats those two as a reason to wait and not as a refusal.
    if (tile == nullptr) {
        status_ = kNoTile;
        return false;
    }
    if (record->usable == 0 && !TiledLabelLayout::isFinished(*tile)) {
        status_ = kNotFinished;
        return false;
    }
    if (!visitor.enterTile(*record, *tile)) {
        status_ = kBlocked;
        return false;
    }
    LabelGrid& grid = tile->fineGrid();
    // The remainder was taken with the advance of the starting tile; a neighbour whose grid has
    // fewer columns or rows takes the cell in its last one.
    const auto column = static_cast<std::int32_t>(std::min<std::int64_t>(rx, grid.columns() - 1));
    const auto row = static_cast<std::int32_t>(std::min<std::int64_t>(ry, grid.rows() - 1));
    if (visitor.visitCell(grid.cell(column, row))) return true;
    status_ = kBlocked;
    return false;
}

bool TileNeighbourhood::walkSegment(const PathPoint& p0, const PathPoint& p1, std::int32_t bandWidth,
                                    CellVisitor& visitor) {
    const std::int32_t cx0 = floorDiv(p0.x, cellWidth_);
    const std::int32_t cy0 = floorDiv(p0.y, cellHeight_);
    const std::int32_t cx1 = floorDiv(p1.x, cellWidth_);
    const std::int32_t cy1 = floorDiv(p1.y, cellHeight_);
    // A segment within one cell has no direction to walk, so just that cell is visited, whatever
    // the band's width.
    if (cx0 == cx1 && cy0 == cy1) return visitCell(cx0, cy0, visitor);
    ThickLineWalk walk;
    // The band is turned into whole cells by the cell height, rounding down: a band of 10 over
    // cells 4 high is 2 cells thick.
    if (!walk.init(cx0, cy0, cx1, cy1, bandWidth / cellHeight_)) {
        status_ = kBlocked;
        return false;
    }
    do {
        const std::int64_t x = walk.cellX();
        const std::int64_t y = walk.cellY();
        if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) {
            status_ = kBlocked;
            return false;
        }
        if (!visitCell(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), visitor)) return false;
    } while (walk.next());
    return true;
}

// Works in two passes over the same segments: the first only checks, the second claims. A path
// refused halfway therefore leaves no mark in any neighbour. With suspended set, false means that
// the name may be tried again once the neighbour is there.
bool TiledLabelLayout::reserveLinePath(LabelTile& from, std::int32_t key, std::int32_t halfHeight,
                                       const PathPoint* points, std::uint32_t count, bool& suspended) {
    suspended = false;
    if (points == nullptr || count < 2 || currentLevel_ < 0) return false;
    TileNeighbourhood& n = neighbourhood_;
    n.setUp(from, tileSide());
    const std::int32_t band =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(2 * std::int64_t{halfHeight}, 0, INT32_MAX));
    FreeCellCheck check(key);
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        if (points[i] == points[i + 1]) continue;
        if (n.walkSegment(points[i], points[i + 1], band, check)) continue;
        if (n.status() == TileNeighbourhood::kNoTile || n.status() == TileNeighbourhood::kNotFinished) {
            suspended = true;
            // Only a tile in view asks for the neighbour it waits for; the square put on the
            // pending list is picked up by a later computeDecodeArea.
            if (context_ != nullptr && n.current() != nullptr && context_->isRectVisible(from.keyRect_, true))
                addPending(tileSquareAt(n.current()->x, n.current()->y, tileShift_));
        }
        return false;
    }
    PathPiece piece;
    piece.first = static_cast<std::int32_t>(from.carriedPoints_.size());
    piece.key = key;
    piece.halfWidth = halfHeight;
    // Taken after the check pass, when each neighbour the path reaches has been looked up.
    piece.neighbourMask = n.touchedMask();
    // The last point at which the call can fail; nothing has been claimed so far.
    if (!from.carriedPoints_.pushBack(os::Point{points[0].x, points[0].y})) return false;
    CellClaim claim(key);
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        if (points[i] == points[i + 1]) continue;
        (void)from.carriedPoints_.pushBack(os::Point{points[i + 1].x, points[i + 1].y});
        (void)n.walkSegment(points[i], points[i + 1], band, claim);
    }
    // Both ends are inclusive indices into carriedPoints_: a piece of three points stored from
    // index 10 has first 10 and last 12.
    piece.last = static_cast<std::int32_t>(from.carriedPoints_.size()) - 1;
    (void)from.pathPieces_.pushBack(piece);
    const std::int64_t side = tileSide();
    for (std::int32_t i = 0; i < 9; ++i) {
        if ((piece.neighbourMask & (1u << i)) == 0) continue;
        const std::int32_t row = i / 3;
        const std::int32_t column = i % 3;
        const std::int64_t x = std::int64_t{n.originX()} + side * (column - 1);
        const std::int64_t y = std::int64_t{n.originY()} - side * (row - 1);
        if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) continue;
        LabelTile* neighbour = tileAt(os::Point{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
        // The neighbour sees this tile at the mirrored index: for the east neighbour, i = 5, this
        // tile is its number 3, the west one.
        if (neighbour != nullptr) neighbour->neighbours_[8 - i].carried = 1;
    }
    return true;
}

}  // namespace render
