// Point, icon and user-point labels of a tile: laid out as they arrive,
// icons on the coarse grid and texts on the fine one, and handed to the
// layout for drawing every frame.
#include <algorithm>

#include "graphics/raster/core/Painter.h"
#include "render/context/MapRenderContext.h"
#include "render/labels/LabelGrid.h"
#include "render/labels/LabelTile.h"
#include "render/labels/ScreenLabelSet.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

// The vertical modes that textRect takes. Labels store the kText bits instead, and verticalModeOf
// turns those back into a mode.
constexpr std::int32_t kBelow = 0;
constexpr std::int32_t kAbove = 1;
constexpr std::int32_t kBeside = 2;

// The alpha is the top byte. A look counts as transparent when text and shadow both have none, so
// a shadow alone still makes a label worth placing.
bool transparent(const LabelTextLook& look) { return (look.colour >> 24) == 0 && (look.shadow >> 24) == 0; }

// Saturates instead of wrapping: 300 becomes 255, where a bare cast would give 44.
std::uint8_t toByte(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Saturates as well, so a far-off pixel position of 40000 becomes 32767 and does not turn
// negative.
std::int16_t toShort(std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

// The vertical mode of a text of height h whose icon (or marker) centre is
// at y = c: below at the tile's top edge, above at its bottom edge, else
// beside.
std::int32_t verticalModeFor(std::int32_t c, std::int32_t h, std::int32_t pixelHeight, std::uint8_t& bits) {
    // With a tile 256 high and a text of 20, c = 5 gives 5 - 10 < 0 and so below, while c = 246
    // gives 256, one past the last row, and so above. The top edge is tested first, so it wins
    // where both would apply.
    if (c - h / 2 < 0) {
        bits = MapLabel::kTextBelow;
        return kBelow;
    }
    if (c + h / 2 >= pixelHeight) {
        bits = MapLabel::kTextAbove;
        return kAbove;
    }
    bits = 0;
    return kBeside;
}

// Reads back the mode chosen at layout. Neither bit set means beside, which is why verticalModeFor
// returns zero bits for it.
std::int32_t verticalModeOf(std::uint8_t flags) {
    if (flags & MapLabel::kTextBelow) return kBelow;
    if (flags & MapLabel::kTextAbove) return kAbove;
    return kBeside;
}

// A missing image has size 0 x 0, which the label code reads as an icon not yet measured.
os::Point imageSize(const os::RefPtr<graphics::Bitmap>& image) {
    return image ? os::Point{image->width(), image->height()} : os::Point{0, 0};
}

// Accepts 0x100 to 0x1100 in steps of 0x100, that is, high bytes 1 to 17 with a zero low byte:
// 0x500 passes, 0x501 and 0x1200 do not. The 0xFFFF given to user points fails too.
bool isSettlementType(std::uint16_t type) { return type >= 0x100 && (type & 0xFF) == 0 && (type >> 8) <= 17; }

}  // namespace

// Works in whole pixels or in 16.16 as long as all the arguments share one unit: layout passes
// pixels, drawUserPoints passes 16.16. Side 0 puts the text to the right and 1 to the left. Above
// or below the icon the text starts or ends at the anchor's x and leaves no sideways gap.
os::Rect LabelTile::textRect(const os::Rect& iconBox, const os::Point& anchor, const os::Point& size,
                             std::int32_t gap, std::int32_t verticalMode, std::int32_t side) {
    const std::int32_t w = size.x;
    const std::int32_t h = size.y;
    std::int32_t top;
    std::int32_t left;
    if (verticalMode == kBelow) {
        top = iconBox.y1 + gap;
    } else if (verticalMode == kAbove) {
        top = iconBox.y0 - h - gap;
    } else {
        // Centres the text on the icon: a box from 40 to 60 and a height of 12 give a top of 44.
        // The sum is taken in 64 bits because two 16.16 coordinates can exceed 32.
        top = static_cast<std::int32_t>((static_cast<std::int64_t>(iconBox.y0) + iconBox.y1 - h) / 2);
    }
    if (verticalMode == kBeside) {
        left = side == 0 ? iconBox.x1 + gap : iconBox.x0 - w - gap;
    } else {
        left = side == 0 ? anchor.x : anchor.x - w;
    }
    return os::Rect{left, top, left + w, top + h};
}

// A square around the point whose half side is 2^30 up to level 2 and halves with each level after
// that, so 2^29 at level 3. The sums are made in 64 bits and clamped, so a box at the end of the
// coordinate range is cut off there and does not wrap round.
os::Rect LabelTile::nameBox(std::int32_t mapX, std::int32_t mapY, std::uint8_t level) {
    const std::int64_t half = level >= 3 ? (std::int64_t{1} << 30) >> (level - 2) : (std::int64_t{1} << 30);
    auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return os::Rect{clamp(mapX - half), clamp(mapY - half), clamp(mapX + half), clamp(mapY + half)};
}

// Two labels are namesakes when their texts are equal and one lies in the other's name box. The
// box is that of the lower level, the larger of the two, so the levels give the same answer
// whichever label comes first.
bool LabelTile::isNearNamesake(const MapLabel& a, const MapLabel& b) {
    if (a.text != b.text) return false;
    const MapLabel& wide = a.level <= b.level ? a : b;
    const MapLabel& other = a.level <= b.level ? b : a;
    return nameBox(wide.mapX, wide.mapY, wide.level).containsPoint(os::Point{other.mapX, other.mapY});
}

// The size is in pixels, the point and the result in 16.16. Halves are taken from the size rounded
// down to even, so an icon 25 wide reaches 12 to each side. If not centred, the icon stands with
// its bottom on the point.
os::Rect LabelTile::iconBox(const os::Point& size, const os::Point& point, bool centered) {
    const std::int32_t halfWidth = ((size.x & ~1) / 2) << 16;
    const std::int32_t bottom = centered ? point.y + (((size.y & ~1) / 2) << 16) : point.y;
    return os::Rect{point.x - halfWidth, bottom - (size.y << 16), point.x + halfWidth, bottom};
}

// Places one arriving point label: the icon is tested on the coarse grid first, then the text on
// the fine one. A refused icon drops the whole label, while a refused text costs only the text.
// Objects outside the tile's map rectangle or without a visible style are skipped before anything
// is changed.
void LabelTile::layoutPointLabel(MapRenderContext& frame, std::uint16_t priority, const LabelTextLook* style,
                                 const PointLabelObject& object) {
    if (!style || transparent(*style) || !mapRect_.containsPoint(object.point)) return;
    // Retires the first live, unclaimed label that the object's matcher accepts, and no more than
    // one. Its cells keep its index, but the grid tests pass over owners that are not alive, so
    // the newcomer can take the place.
    if (object.duplicates) {
        for (MapLabel* label : labels_) {
            if (!label->alive() || label->claimed) continue;
            if (object.duplicates->matches(label->text, os::Point{label->mapX, label->mapY}, label->type)) {
                label->setFlag(MapLabel::kAlive, false);
                break;
            }
        }
    }

    const MapViewport& view = frame.view();
    LabelDrawTarget& target = owner_->drawTarget();
    const os::Point anchor = mapToPixel(object.point.x, object.point.y);
    LabelIconSpec icon = kNoLabelIcon;
    bool centered = false;
    owner_->pointIcon(view, object.type, object.iconName, object.iconVariant, icon, centered);
    const os::Point size = hasIcon(icon) ? imageSize(target.iconImage(icon)) : os::Point{0, 0};
    const std::int32_t w = size.x;
    const std::int32_t h = size.y;
    os::Rect box{anchor.x - w / 2, anchor.y - h / 2, anchor.x + w / 2, anchor.y + h / 2};
    if (!centered) {
        // The icon stands on its point: with a height of 20 and an anchor at y 100, standY is 90
        // and the box runs from 80 to 100.
        const std::int32_t standY = anchor.y - h / 2;
        box.y0 = standY - h / 2;
        box.y1 = standY + h / 2;
    }

    const bool showText = object.name.length() > 0 && style->font >= 0 &&
                          target.lineHeight(style->font) > 0 && object.showName != 0;
    if (!showText && !hasIcon(icon)) return;
    if (labels_.size() >= kMaxLabels) return;

    LabelRecordPool<MapLabel>& pool = owner_->recordPools().mapLabels;
    // From here on each way out must either push the record onto labels_ or give it back to the
    // pool.
    MapLabel* label = pool.take();
    if (!label) return;
    // The index the label will have once pushed. The grid cells are marked with it beforehand, so
    // nothing else may be added to labels_ until the pushBack below. Cells hold it in 16 bits.
    const auto index = static_cast<std::int32_t>(labels_.size());
    // These fields must be set before the grid tests, which hand the unfinished label to
    // compareLabels, isNearNamesake and the neighbouring tile as the newcomer.
    label->kind = MapLabel::kPoint;
    label->type = object.type;
    label->priority = priority;
    label->text = object.name;
    label->mapX = object.point.x;
    label->mapY = object.point.y;
    label->level = object.level;
    label->insists = object.insists;
    label->flags = MapLabel::kAlive;

    bool contested = object.contested != 0;
    // An icon without a size takes no cells and skips the test. Otherwise the label counts as
    // contested if the object says so or if it pushed another label out.
    if (w > 0 && h > 0) {
        bool displaced = false;
        if (!testAndMarkIcon(view, box, index, *label, displaced)) {
            pool.giveBack(label);
            return;
        }
        contested = contested || displaced;
    }

    std::uint8_t position = 0;
    bool textPlaced = false;
    os::Rect text;
    os::Point textSize{0, 0};
    if (showText) {
        textSize = target.measureText(object.name, style->font);
        std::uint8_t verticalBits = 0;
        // The middle of the icon box is used and not the anchor, since a standing icon lies half
        // its height above its point.
        const std::int32_t mode =
            verticalModeFor((box.y0 + box.y1) / 2, textSize.y, pixelHeight_, verticalBits);
        const std::int32_t gap = owner_->scaleFactor();
        text = textRect(box, anchor, textSize, gap, mode, 0);
        if (testAndMarkText(view, index, text, *label)) {
            textPlaced = true;
            position = static_cast<std::uint8_t>(verticalBits | MapLabel::kTextRight);
        } else {
            // The right side has been refused, so the left is tried, but only if it stays within
            // the tile's left edge. The right side may run over the edge, in which case
            // testAndMarkText asks the neighbour.
            text = textRect(box, anchor, textSize, gap, mode, 1);
            if (text.x0 >= 0 && testAndMarkText(view, index, text, *label)) {
                textPlaced = true;
                position = static_cast<std::uint8_t>(verticalBits | MapLabel::kTextLeft);
            }
        }
    }

    // A textStyle of -1 marks a label without text. The grid code writes the same value when a
    // later label takes the text's cells.
    label->textStyle = textPlaced ? object.textStyle : -1;
    label->pixelX = toShort(anchor.x);
    label->pixelY = toShort(anchor.y);
    label->style = *style;
    label->textWidth = static_cast<std::uint16_t>(std::clamp(textSize.x, 0, 0xFFFF));
    label->textHeight =
        static_cast<std::uint16_t>(std::clamp(textSize.y, 0, 0xFFFF) & MapLabel::kTextHeightMask);
    label->claimed = false;
    label->textHidden = false;
    label->iconHidden = false;
    label->iconVariant = object.iconVariant;
    label->iconName = object.iconName;
    label->highlighted = object.highlighted;
    label->hasIcon[0] = label->hasIcon[1] = hasIcon(icon) ? 1 : 0;
    label->flags =
        static_cast<std::uint8_t>(MapLabel::kAlive | (contested ? MapLabel::kContested : 0) | position);
    // With a size of zero the icon counts as unmeasured, so the first updateScreenBox fetches it.
    label->iconWidth = 0;
    label->iconHeight = 0;
    label->iconSpec = kNoLabelIcon;
    label->iconImage = nullptr;
    label->iconKey = MapLabel::kUnknownSizeClass;
    label->drawIndex = MapLabel::kNotListed;
    // The radius is the farthest reach from the anchor along either axis. With the anchor at x
    // 100, an icon from 92 to 108 and a text from 110 to 170, it is 70. collectVisible uses it as
    // the half side of the label's pixel box.
    std::int32_t radius = std::max(w / 2, h / 2);
    if (textPlaced) {
        os::Rect all = text;
        all.x0 = std::min(all.x0, box.x0);
        all.y0 = std::min(all.y0, box.y0);
        all.x1 = std::max(all.x1, box.x1);
        all.y1 = std::max(all.y1, box.y1);
        radius = std::max({anchor.y - all.y0, all.x1 - anchor.x, anchor.x - all.x0, all.y1 - anchor.y});
    }
    label->radius = toShort(radius);
    if (!labels_.pushBack(label)) {
        // The cells marked under the index stay, owned by nobody alive.
        pool.giveBack(label);
    }
}

// User points do not go through the icon grid or the label comparison: they need room for their
// text alone, first on the right and then on the left, and wholly between the tile's side edges.
// If neither side can be marked, no label is made.
void LabelTile::layoutUserPoint(const os::Point& mapPoint, const os::String& text) {
    if (text.length() == 0 || labels_.size() >= kMaxLabels) return;
    LabelDrawTarget& target = owner_->drawTarget();
    const os::Point size = target.measureText(text, userPointStyle_.font);
    const os::Point anchor = mapToPixel(mapPoint.x, mapPoint.y);
    const os::Point marker = owner_->userPointMarkerSize();
    const os::Rect box{anchor.x - marker.x / 2, anchor.y - marker.y / 2, anchor.x + marker.x / 2,
                       anchor.y + marker.y / 2};
    std::uint8_t verticalBits = 0;
    const std::int32_t mode = verticalModeFor(anchor.y, size.y, pixelHeight_, verticalBits);
    const std::int32_t gap = owner_->scaleFactor();
    const auto index = static_cast<std::int32_t>(labels_.size());
    std::uint8_t side = 0;
    const os::Rect right = textRect(box, anchor, size, gap, mode, 0);
    if (right.x1 < pixelWidth_ && markRect(right, index, static_cast<std::int32_t>(CellKind::Point))) {
        side = MapLabel::kTextRight;
    } else {
        const os::Rect left = textRect(box, anchor, size, gap, mode, 1);
        if (left.x0 >= 0 && markRect(left, index, static_cast<std::int32_t>(CellKind::Point))) {
            side = MapLabel::kTextLeft;
        }
    }
    if (side == 0) return;

    LabelRecordPool<MapLabel>& pool = owner_->recordPools().mapLabels;
    MapLabel* label = pool.take();
    if (!label) return;
    label->kind = MapLabel::kUserPoint;
    // The kind keeps user points out of collectVisible, and this type keeps them out of
    // collectSettlements. drawUserPoints draws them.
    label->type = 0xFFFF;
    label->priority = MapLabel::kNoPriority;
    label->text = text;
    label->textStyle = 0;
    label->pixelX = toShort(anchor.x);
    label->pixelY = toShort(anchor.y);
    label->mapX = mapPoint.x;
    label->mapY = mapPoint.y;
    label->style = userPointStyle_;
    label->textWidth = static_cast<std::uint16_t>(std::clamp(size.x, 0, 0xFFFF));
    label->textHeight = static_cast<std::uint16_t>(std::clamp(size.y, 0, 0xFFFF) & MapLabel::kTextHeightMask);
    label->flags = static_cast<std::uint8_t>(MapLabel::kAlive | verticalBits | side);
    if (!labels_.pushBack(label)) pool.giveBack(label);
}

// Tests all cells first, then asks the neighbour, and marks last, so a refusal at either step
// leaves this grid as it was. The pixel ranges include both ends, unlike those of testAndMarkIcon.
bool LabelTile::testAndMarkText(const MapViewport& view, std::int32_t index, const os::Rect& rect,
                                const MapLabel& newcomer) {
    LabelGrid& grid = *fineGrid_;
    if (grid.isEmpty()) return false;
    std::int32_t direction = 0;
    os::Rect outside;
    // The part beyond a side edge, still in this tile's pixels: in a tile 256 wide, a text from
    // 240 to 280 leaves 256 to 280 for the right neighbour. A text that crosses both edges is sent
    // to the left one. A confined tile refuses such texts.
    if (rect.x0 < 0) {
        direction = -1;
        outside = os::Rect{rect.x0, rect.y0, -1, rect.y1};
    } else if (rect.x1 >= pixelWidth_) {
        direction = 1;
        outside = os::Rect{pixelWidth_, rect.y0, rect.x1, rect.y1};
    }
    if (direction != 0 && confined_) return false;

    const std::int32_t x0 = std::max(rect.x0, 0);
    const std::int32_t x1 = std::min(rect.x1, pixelWidth_ - 1);
    const std::int32_t lastRow = grid.rows() - 1;
    const std::int32_t c0 = x0 / cellWidth_;
    // If no part of the text lies inside the tile, the range is made empty and both loops below do
    // nothing.
    const std::int32_t c1 = x1 < x0 ? c0 - 1 : std::min(x1 / cellWidth_, grid.columns() - 1);
    // Rows are clamped, so a text that reaches past the top or bottom is tested against the
    // nearest row and is not refused for it.
    const std::int32_t r0 = std::clamp(rect.y0 / cellHeight_, 0, lastRow);
    const std::int32_t r1 = std::clamp(rect.y1 / cellHeight_, 0, lastRow);
    for (std::int32_t c = c0; c <= c1; ++c) {
        for (std::int32_t r = r0; r <= r1; ++r) {
            if (cellMasked(view, c, r, false)) return false;
            const GridCell cell = grid.cell(c, r);
            const CellKind kind = cellKind(cell);
            if (kind == CellKind::Free) continue;
            // Cells of other kinds block a text outright. A point label's cell blocks it only
            // while its owner is alive and compareLabels does not let the newcomer win.
            if (kind != CellKind::Point && kind != CellKind::Neighbour) return false;
            const MapLabel* owner = cellOwner(cell);
            if (owner && owner->alive() && !compareLabels(*owner, newcomer)) return false;
        }
    }
    if (direction != 0 &&
        !owner_->queueNeighbourLabel(*this, view, outside, direction, index, newcomer, false)) {
        return false;
    }
    for (std::int32_t c = c0; c <= c1; ++c) {
        for (std::int32_t r = r0; r <= r1; ++r) {
            GridCell& cell = grid.cell(c, r);
            // The loser gives up its text but stays alive, so its icon is still drawn.
            if (MapLabel* owner = cellOwner(cell)) owner->textStyle = -1;
            cell = remarkCell(cell, CellKind::Point, static_cast<std::uint16_t>(index));
        }
    }
    return true;
}

// Has the same test, ask, mark order as testAndMarkText, with two differences: cells of other
// kinds do not block an icon, and a label that loses an icon cell is no longer alive. displaced
// tells the caller that at least one live label was pushed out.
bool LabelTile::testAndMarkIcon(const MapViewport& view, const os::Rect& rect, std::int32_t index,
                                const MapLabel& newcomer, bool& displaced) {
    displaced = false;
    LabelGrid& grid = *coarseGrid_;
    if (grid.isEmpty()) return false;
    std::int32_t direction = 0;
    os::Rect outside;
    const std::int32_t y0 = std::max(rect.y0, 0);
    const std::int32_t y1 = std::min(rect.y1, pixelHeight_ - 1);
    if (rect.x0 < 0) {
        direction = -1;
        outside = os::Rect{rect.x0, y0, -1, y1};
    } else if (rect.x1 >= pixelWidth_) {
        direction = 1;
        outside = os::Rect{pixelWidth_, y0, rect.x1, y1};
    }

    // Half-open ranges: an icon that ends on a cell's first pixel does not
    // take that cell.
    const std::int32_t c0 = std::min(std::max(rect.x0, 0) / coarseCellWidth_, grid.columns());
    // With cells 16 wide, an icon from 16 to 32 gives (32 - 1) / 16 + 1 = 2, so column 1 alone.
    // One that ends at 33 takes column 2 as well.
    const std::int32_t c1 =
        std::clamp((std::min(rect.x1, pixelWidth_ - 1) - 1) / coarseCellWidth_ + 1, 0, grid.columns());
    const std::int32_t r0 = std::min(y0 / coarseCellHeight_, grid.rows());
    const std::int32_t r1 = std::clamp((y1 - 1) / coarseCellHeight_ + 1, 0, grid.rows());
    for (std::int32_t c = c0; c < c1; ++c) {
        for (std::int32_t r = r0; r < r1; ++r) {
            if (cellMasked(view, c, r, true)) return false;
            const GridCell cell = grid.cell(c, r);
            const CellKind kind = cellKind(cell);
            if (kind != CellKind::Point && kind != CellKind::Neighbour) continue;
            MapLabel* owner = cellOwner(cell);
            if (owner && owner->alive() && !compareLabels(*owner, newcomer)) {
                // The owner keeps its place but is marked as contested, which changes what
                // refreshIcon asks for.
                owner->setFlag(MapLabel::kContested, true);
                return false;
            }
        }
    }
    // A confined tile still accepts an icon that crosses its edge and just does not tell the
    // neighbour, whereas it refuses such a text.
    if (direction != 0 && !confined_ &&
        !owner_->queueNeighbourLabel(*this, view, outside, direction, index, newcomer, true)) {
        return false;
    }
    for (std::int32_t c = c0; c < c1; ++c) {
        for (std::int32_t r = r0; r < r1; ++r) {
            GridCell& cell = grid.cell(c, r);
            const CellKind kind = cellKind(cell);
            if (kind == CellKind::Point || kind == CellKind::Neighbour) {
                if (MapLabel* owner = cellOwner(cell); owner && owner->alive()) {
                    // Clearing the flag at the owner's first cell keeps its further cells from
                    // being counted again. A namesake nearby that gives way to an insisting
                    // newcomer does not count as displaced.
                    owner->setFlag(MapLabel::kAlive, false);
                    if (!(newcomer.insists && isNearNamesake(newcomer, *owner))) displaced = true;
                }
            }
            cell = remarkCell(cell, CellKind::Point, static_cast<std::uint16_t>(index));
        }
    }
    return true;
}

// The receiving end of a label that crosses a side edge. The rectangle is in the sender's pixels,
// and direction points from the sender to this tile. As in the local tests, all cells are checked
// before the first is marked.
bool LabelTile::acceptFromNeighbour(const MapViewport& view, const os::Rect& pixelRect,
                                    std::int32_t direction, std::int32_t index, const MapLabel& newcomer,
                                    bool coarse) {
    LabelGrid& grid = coarse ? *coarseGrid_ : *fineGrid_;
    if (grid.isEmpty()) return false;
    // Tiles of one row share their width: the sender's pixels move by it.
    const std::int32_t shift = direction * pixelWidth_;
    const std::int32_t cw = coarse ? coarseCellWidth_ : cellWidth_;
    const std::int32_t ch = coarse ? coarseCellHeight_ : cellHeight_;
    const std::int32_t lastColumn = grid.columns() - 1;
    const std::int32_t lastRow = grid.rows() - 1;
    const std::int32_t x0 = pixelRect.x0 - shift;
    const std::int32_t x1 = pixelRect.x1 - shift;
    if (x1 < x0 || pixelRect.y1 < pixelRect.y0) return false;
    const std::int32_t c0 = std::clamp(x0 / cw, 0, lastColumn);
    const std::int32_t c1 = std::clamp(x1 / cw, 0, lastColumn);
    const std::int32_t r0 = std::clamp(pixelRect.y0 / ch, 0, lastRow);
    const std::int32_t r1 = std::clamp(pixelRect.y1 / ch, 0, lastRow);
    for (std::int32_t c = c0; c <= c1; ++c) {
        for (std::int32_t r = r0; r <= r1; ++r) {
            if (cellMasked(view, c, r, coarse)) return false;
            const GridCell cell = grid.cell(c, r);
            const CellKind kind = cellKind(cell);
            if (kind == CellKind::Free) continue;
            if (kind != CellKind::Point && kind != CellKind::Neighbour) {
                // Other kinds of cells block texts but not icons, the same rule as within one
                // tile.
                if (!coarse) return false;
                continue;
            }
            const MapLabel* owner = cellOwner(cell);
            if (owner && owner->alive() && !compareLabels(*owner, newcomer)) return false;
        }
    }
    for (std::int32_t c = c0; c <= c1; ++c) {
        for (std::int32_t r = r0; r <= r1; ++r) {
            GridCell& cell = grid.cell(c, r);
            // A local label that loses here gives up text and life together, whichever grid is
            // concerned. In testAndMarkText it would lose just its text.
            if (MapLabel* owner = cellOwner(cell)) {
                owner->textStyle = -1;
                owner->setFlag(MapLabel::kAlive, false);
            }
            // The last argument records the side the label came from: it is true when the sender
            // lies to the right.
            cell = makeCell(CellKind::Neighbour, static_cast<std::uint16_t>(index), direction == -1);
        }
    }
    return true;
}

void LabelTile::collectVisible(MapRenderContext& frame, os::Vector<MapLabel*>& out) {
    const MapViewport& view = frame.view();
    const bool plain = view.isPlainTopDown();
    for (MapLabel* label : labels_) {
        if (label->kind != MapLabel::kPoint || !label->alive()) continue;
        // Has to come before the visibility test, which reads the icon size and screen box set
        // here.
        updateScreenBox(frame, *label, false, label->stale());
        bool visible;
        if (plain) {
            const bool sizeKnown = label->iconWidth != 0 && label->iconHeight != 0;
            // Until the icon has been measured its screen box means nothing;
            // the pixel box stands in for it.
            visible = sizeKnown && label->screenBox.overlaps(owner_->screenRect16());
            // Also reached when a measured icon lies off the screen: the radius takes in the text,
            // so a label whose text still reaches the screen stays listed.
            if (!visible) {
                const os::Point s = pixelToScreen(label->pixelX, label->pixelY, view);
                const std::int32_t sx = s.x >> 16;
                const std::int32_t sy = s.y >> 16;
                const os::Rect box{sx - label->radius, sy - label->radius, sx + label->radius,
                                   sy + label->radius};
                visible = box.overlaps(owner_->screenRect());
            }
        } else {
            visible = frame.isPointVisible(os::Point{label->mapX, label->mapY}, true);
        }
        // The stale mark is cleared only once the label is listed. A label that is hidden, or for
        // which the list had no room, keeps it and has its icon refreshed again on the next call.
        if (visible && out.pushBack(label)) {
            label->setFlag(MapLabel::kStale, false);
        } else {
            label->drawIndex = MapLabel::kNotListed;
        }
    }
}

// Moves the label to its place in the current view and fetches the icon again only when needed: on
// request, while its size is unknown, when its size class changes, or when the contested icon is
// forced on a label that is not contested.
void LabelTile::updateScreenBox(MapRenderContext& frame, MapLabel& label, bool forceIcon, bool refresh) {
    const MapViewport& view = frame.view();
    os::Point s{0, 0};
    view.mapToScreenQ16(label.mapX, label.mapY, s);
    label.screenX = s.x;
    label.screenY = s.y;
    // The size class depends on the screen row only in a tilted view. Seen from straight above the
    // key stays constant, so moving the map does not cause a refresh.
    const std::uint16_t sizeClass = view.tilt() != graphics::MapViewportSeam::topDownTilt()
                                        ? owner_->iconSizeClass(frame, s.y >> 16)
                                        : MapLabel::kUnknownSizeClass;
    const bool sizeKnown = label.iconWidth != 0 && label.iconHeight != 0;
    if (refresh || !sizeKnown || sizeClass != label.iconKey || (forceIcon && !label.contested())) {
        // A refresh takes precedence over forceIcon and picks the icon by the label's own
        // contested state.
        refreshIcon(label, frame, refresh ? false : forceIcon);
        label.iconKey = sizeClass;
    }
    // Without a size the former screenBox is left as it is, so callers must check the size before
    // they use it.
    if (label.iconWidth != 0 && label.iconHeight != 0) {
        const std::int32_t halfWidth = (label.iconWidth / 2) << 16;
        const std::int32_t bottom = label.iconCentered() ? s.y + ((label.iconHeight / 2) << 16) : s.y;
        label.screenBox =
            os::Rect{s.x - halfWidth, bottom - (label.iconHeight << 16), s.x + halfWidth, bottom};
    }
}

// Needs screenY, which updateScreenBox sets just before. The image is fetched only when the spec
// differs from the stored one. If there is no icon, the size stays zero and updateScreenBox asks
// again on each call.
void LabelTile::refreshIcon(MapLabel& label, MapRenderContext& frame, bool force) {
    LabelIconSpec icon = kNoLabelIcon;
    bool centered = false;
    owner_->labelIcon(frame, label.type, label.iconName, label.iconVariant, label.screenY >> 16,
                      label.contested() || force, icon, centered);
    if (!sameIcon(icon, label.iconSpec)) {
        label.iconSpec = icon;
        label.iconImage = nullptr;
        if (hasIcon(icon)) label.iconImage = owner_->drawTarget().iconImage(icon);
        const os::Point size = imageSize(label.iconImage);
        label.iconWidth = toByte(size.x);
        label.iconHeight = toByte(size.y);
    }
    // Set outside the comparison because the centring can change while the icon stays the same.
    label.setFlag(MapLabel::kIconCentered, centered);
}

// Draws straight from the labels, without a list. Marker, gap and text size are all brought to
// 16.16 so that textRect can be used as at layout, with the side and vertical mode chosen then.
void LabelTile::drawUserPoints(MapRenderContext& frame, ScreenLabelSet& screenSet) {
    LabelDrawTarget& target = owner_->drawTarget();
    if (!target.ready()) return;
    const MapViewport& view = frame.view();
    const os::Point marker = owner_->userPointMarkerSize();
    const std::int32_t gap = owner_->scaleFactor() << 16;
    for (MapLabel* label : labels_) {
        if (label->kind != MapLabel::kUserPoint) continue;
        const os::Point map{label->mapX, label->mapY};
        if (!frame.isPointVisible(map, true)) continue;
        os::Point s{0, 0};
        view.mapToScreenQ16(map.x, map.y, s);
        label->screenX = s.x;
        label->screenY = s.y;
        label->screenBox = os::Rect{s.x - ((marker.x / 2) << 16), s.y - ((marker.y / 2) << 16),
                                    s.x + ((marker.x / 2) << 16), s.y + ((marker.y / 2) << 16)};
        const os::Point size{label->textWidth << 16, label->textHeight << 16};
        const os::Rect box = textRect(label->screenBox, s, size, gap, verticalModeOf(label->flags),
                                      (label->flags & MapLabel::kTextLeft) ? 1 : 0);
        if (!box.overlaps(owner_->screenRect16())) continue;
        // The result of the last placing is passed in and then replaced by the new one. Labels
        // skipped further up keep their old value.
        const bool accepted =
            screenSet.placeRect(box, label->textHidden, ScreenLabelSet::kTestRects, nullptr);
        label->textHidden = !accepted;
        if (accepted) target.drawText(label->text, label->style, box, 0);
    }
}

void LabelTile::collectSettlements(MapRenderContext& frame, os::Vector<SettlementEntry>& out) {
    for (const MapLabel* label : labels_) {
        if (!label->alive() || !isSettlementType(label->type)) continue;
        if (!frame.isPointVisible(os::Point{label->mapX, label->mapY}, true)) continue;
        SettlementEntry e;
        e.mapX = label->mapX;
        e.mapY = label->mapY;
        // A settlement whose name already has an own label within its name box gets position 1.
        // Otherwise the entry carries the text position bits chosen at layout.
        e.position = owner_->hasOwnLabelIn(label->text, nameBox(label->mapX, label->mapY, label->level))
                         ? 1
                         : static_cast<std::uint8_t>(label->flags & MapLabel::kTextPositionMask);
        // isSettlementType has let through high bytes 1 to 17 only, so the class lies in that
        // range.
        e.typeClass = static_cast<std::uint8_t>(label->type >> 8);
        // When the list cannot grow the rest is left out, and the entries gathered so far remain.
        if (!out.pushBack(e)) return;
    }
}

void LabelTile::clearDrawIndices() {
    for (MapLabel* label : labels_) {
        // User points are passed over, as collectVisible does not list them.
        if (label->kind == MapLabel::kPoint) label->drawIndex = MapLabel::kNotListed;
    }
}

// Keeps no size class or stale mark as tile labels do: the spec and the image are looked up on
// each call.
void LabelTile::refreshOwnLabelIcon(OwnLabelIcon& label, MapRenderContext& frame) {
    os::Point s{0, 0};
    frame.view().mapToScreenQ16(label.mapPoint.x, label.mapPoint.y, s);
    LabelIconSpec icon = kNoLabelIcon;
    bool centered = false;
    owner_->labelIcon(frame, label.type, label.iconName, label.variant, s.y >> 16, label.alternate, icon,
                      centered);
    label.iconSpec = icon;
    label.centered = centered;
    label.image = hasIcon(icon) ? owner_->drawTarget().iconImage(icon) : nullptr;
    // Without an image the box keeps its former value, so image has to be checked before the box
    // is used.
    if (label.image) label.box = iconBox(imageSize(label.image), s, centered);
}

}  // namespace render
