// Road names as the tile keeps them: a name holding road numbers becomes a
// road-number label, placed in the tile's first stage on the road itself,
// at the free spot nearest the middle of a segment and away from the same
// numbers in the neighbouring tiles, and drawn as a row of coloured shields
// with the prefix and suffix beside them; any other name becomes a street
// label, written along the road by the street stage.
#include <cstdlib>

#include "render/context/MapRenderContext.h"
#include "render/labels/GridWalks.h"
#include "render/labels/LabelTile.h"
#include "render/labels/RoadNameParts.h"
#include "render/labels/RoadNumberLayout.h"
#include "render/labels/ScreenLabelSet.h"
#include "render/labels/StreetChains.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

constexpr std::int32_t kRoadNumberCellKind = 4;
// Road numbers and their prefix and suffix are written in PointLabelFont.
constexpr std::int32_t kRoadNumberFont = LabelTile::kUserPointFont;
// The text is centred vertically in its item.
constexpr std::int32_t kAlignMiddle = 0x104;
// At most this many road-number spots of the neighbours are kept away from.
constexpr std::int32_t kMaxExclusions = 8;
// How far, in pixels at scale factor 1, a road number keeps from the same
// number in a neighbouring tile.
constexpr std::int32_t kNeighbourClearance = 100;

bool invisible(const LabelTextLook& look) { return (look.colour >> 24) == 0 && (look.shadow >> 24) == 0; }

std::uint16_t widthOf(const os::Point& size) {
    return static_cast<std::uint16_t>(size.x < 0 ? 0 : size.x > 0xFFFF ? 0xFFFF : size.x);
}

std::int32_t clampTo(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return v;
}

// Linear interpolation of a along the run from a0 to a1, where the values
// are v0 and v1; the product is taken in 64 bits.
std::int32_t interpolate(std::int32_t a, std::int32_t a0, std::int32_t a1, std::int32_t v0, std::int32_t v1) {
    const std::int64_t span = std::int64_t{a1} - a0;
    if (span == 0) return v0;
    return static_cast<std::int32_t>(v0 + (std::int64_t{v1} - v0) * (std::int64_t{a} - a0) / span);
}

}  // namespace

void LabelTile::addRoadLabel(std::int16_t type, std::uint16_t priority, const os::String& name,
                             std::int32_t key, StreetChainSet* chains, const LabelTextLook* style) {
    if (roadNumbersDone_ || streetsDone_ || name.isEmpty() || !chains) return;
    LabelDrawTarget& target = owner_->drawTarget();
    const std::int32_t font = style ? style->font : 0;
    // A style given must show and name a font the skin has.
    if (style && (invisible(*style) || target.lineHeight(font) <= 0)) return;
    for (const RoadNumberLabel* r : roadNumbers_)
        if (r->key == key) return;
    // The chain set is the street name's: one street offered by two maps of
    // a set (their roads at the same level, under keys of their own) would
    // place its name twice over the same pieces.
    for (const StreetLabel* s : streets_)
        if (s->key == key || s->chains == chains) return;

    RoadNameParts parts;
    splitRoadName(name, parts);
    LabelRecordPools& pools = owner_->recordPools();

    if (parts.kind == RoadNameParts::Kind::RoadNumbers) {
        RoadNumberLabel* label = pools.roadNumbers.take();
        if (!label) return;
        label->prefix = parts.prefix;
        label->suffix = parts.suffix;
        const os::Point prefixSize = target.measureText(parts.prefix, kRoadNumberFont);
        const os::Point suffixSize = target.measureText(parts.suffix, kRoadNumberFont);
        label->prefixWidth = widthOf(prefixSize);
        label->suffixWidth = widthOf(suffixSize);
        std::int32_t height = prefixSize.y > suffixSize.y ? prefixSize.y : suffixSize.y;
        label->numberCount = parts.numberCount < 2 ? parts.numberCount : 2;
        for (std::int32_t i = 0; i < label->numberCount; ++i) {
            label->numbers[i] = parts.numbers[i];
            label->shieldKinds[i] = parts.shieldKinds[i];
            const os::Point size = target.measureText(parts.numbers[i], kRoadNumberFont);
            label->numberWidths[i] = widthOf(size);
            if (size.y > height) height = size.y;
            // The shields stand a cell taller than their text.
            if (i == 0) height += 2 * halfCellHeight_;
        }
        label->height = static_cast<std::uint16_t>(height);
        label->key = key;
        if (style) label->style = *style;
        label->chains = chains;
        if (!roadNumbers_.pushBack(label)) pools.roadNumbers.giveBack(label);
        return;
    }
    if (parts.kind != RoadNameParts::Kind::Street) return;

    StreetLabel* label = pools.streets.take();
    if (!label) return;
    label->type = type;
    label->priority = priority;
    label->key = key;
    label->chains = chains;
    if (style) label->style = *style;
    label->hasStyle = style != nullptr;
    label->setVariant(StreetLabel::kNoVariant);
    label->setHidden(false);
    label->pathStart = StreetLabel::kUnplaced;
    label->pathCount = StreetLabel::kUnplaced;
    label->main = parts.main;
    label->prefix = parts.prefix;
    label->suffix = parts.suffix;
    os::Point size = target.measureText(parts.main, font);
    if (!parts.prefix.isEmpty() || !parts.suffix.isEmpty()) {
        label->mainWidth = widthOf(size);
        size = target.measureText(parts.prefix.concat(parts.main).concat(parts.suffix), font);
    } else {
        label->mainWidth = 0;
    }
    label->fullWidth = widthOf(size);
    label->height = static_cast<std::uint16_t>(size.y < 0 ? 0 : size.y);
    if (!streets_.pushBack(label)) pools.streets.giveBack(label);
}

bool LabelTile::placeRoadNumbers(MapRenderContext&) {
    if (roadNumbersDone_) return true;
    const std::int32_t clearance = kNeighbourClearance * owner_->scaleFactor();
    const std::int32_t cellW = cellWidth_ > 0 ? cellWidth_ : 1;
    const std::int32_t cellH = cellHeight_ > 0 ? cellHeight_ : 1;
    const os::Rect tile(0, 0, pixelWidth_, pixelHeight_);
    for (std::uint32_t index = 0; index < roadNumbers_.size(); ++index) {
        RoadNumberLabel& label = *roadNumbers_[index];

        // The spots of the same road's numbers in the neighbours that have
        // placed theirs, in this tile's cells.
        os::Rect exclusions[kMaxExclusions];
        std::int32_t count = 0;
        for (std::int32_t e = 0; e < 9 && count < kMaxExclusions; ++e) {
            const LabelTile* other = neighbours_[e].tile;
            if (e == 4 || !other || !other->roadNumbersDone_) continue;
            const RoadNumberLabel* same = nullptr;
            for (const RoadNumberLabel* r : other->roadNumbers_)
                if (r->key == label.key) {
                    same = r;
                    break;
                }
            if (!same || (same->flags & RoadNumberLabel::kPlaced) == 0) continue;
            const std::int32_t dx = e % 3 - 1;
            const std::int32_t dy = e / 3 - 1;
            // East and south of this tile its own size is the offset; west and
            // north the neighbour's.
            const std::int32_t x = same->x + (dx > 0 ? pixelWidth_ : dx < 0 ? -other->pixelWidth_ : 0);
            const std::int32_t y = same->y + (dy > 0 ? pixelHeight_ : dy < 0 ? -other->pixelHeight_ : 0);
            const os::Rect around(x - clearance, y - clearance, x + clearance, y + clearance);
            if (!around.overlapsPixels(tile)) continue;
            exclusions[count++] =
                os::Rect(around.x0 / cellW, around.y0 / cellH, around.x1 / cellW, around.y1 / cellH);
        }

        label.flags = static_cast<std::uint8_t>(label.flags &
                                                ~(RoadNumberLabel::kPlaced | RoadNumberLabel::kAffixesShown));
        const bool hasAffixes = !label.prefix.isEmpty() || !label.suffix.isEmpty();
        // From the widest layout: the prefix and suffix go before any number.
        for (std::int32_t step = hasAffixes ? -1 : 0;; ++step) {
            const bool affixes = step < 0;
            const std::int32_t shown = label.numberCount - (step < 0 ? 0 : step);
            if (shown < 1) break;
            const RoadNumberExtents ext = roadNumberExtents(label, shown, affixes, halfCellWidth_);
            if (findRoadNumberSpot(ext.left, ext.right, static_cast<std::int32_t>(index), exclusions,
                                   count)) {
                label.shownCount = static_cast<std::uint8_t>(shown);
                label.leftExtent = ext.left;
                label.rightExtent = ext.right;
                label.flags |= RoadNumberLabel::kPlaced;
                if (affixes) label.flags |= RoadNumberLabel::kAffixesShown;
                break;
            }
        }
    }
    roadNumbersDone_ = true;
    return true;
}

bool LabelTile::findRoadNumberSpot(std::int32_t left, std::int32_t right, std::int32_t index,
                                   const os::Rect* exclusions, std::int32_t count) {
    if (index < 0 || static_cast<std::uint32_t>(index) >= roadNumbers_.size()) return false;
    RoadNumberLabel& label = *roadNumbers_[index];
    if (!label.chains) return false;
    const std::int32_t cellW = cellWidth_ > 0 ? cellWidth_ : 1;
    const std::int32_t cellH = cellHeight_ > 0 ? cellHeight_ : 1;
    const std::int32_t halfHeight = label.height / 2;
    const CellExtents extents{left / cellW, right / cellW, halfHeight / cellH};
    // The search moves the rectangle it meets to the front of its own copy.
    os::Rect excluded[kMaxExclusions];
    const std::uint32_t excludedCount = count < 0 ? 0 : count > kMaxExclusions ? kMaxExclusions : count;
    for (std::uint32_t i = 0; i < excludedCount; ++i) excluded[i] = exclusions[i];
    auto test = [&](const os::Rect& box) {
        return testAndMarkCells(box.x0, box.y0, box.x1, box.y1, index, kRoadNumberCellKind);
    };
    auto search = [&](const os::Point& start, const os::Point& target, os::Point& found) {
        return searchAlongSegment(fineColumns_, fineRows_, start, target, extents, excluded, excludedCount,
                                  test, found);
    };

    const StreetChainSet& chains = *label.chains;
    for (std::uint32_t p = 0; p < chains.pieceCount(); ++p) {
        const StreetPolyline& line = chains.piece(p);
        const bool heights = line.hasHeights() && line.heights.size() >= line.count();
        for (std::uint32_t k = 0; k + 1 < line.count(); ++k) {
            const std::int32_t h0 = heights ? line.heights[k] : 0;
            const std::int32_t h1 = heights ? line.heights[k + 1] : 0;
            const PathPoint a = mapToPixelZ(PathPoint{line.points[k].x, line.points[k].y, h0 * 65536});
            const PathPoint b =
                mapToPixelZ(PathPoint{line.points[k + 1].x, line.points[k + 1].y, h1 * 65536});
            os::Point p0{a.x, a.y};
            os::Point p1{b.x, b.y};
            const bool inside0 = p0.x >= 0 && p0.x < pixelWidth_ && p0.y >= 0 && p0.y < pixelHeight_;
            const bool inside1 = p1.x >= 0 && p1.x < pixelWidth_ && p1.y >= 0 && p1.y < pixelHeight_;
            if (!inside0 || !inside1) {
                const SegmentClip clip = clipSegmentToRect(p0, p1, pixelWidth_, pixelHeight_);
                if (!clip.hit) continue;
                if (clip.twoPoints) {
                    p0 = clip.firstClip;
                    p1 = clip.secondClip;
                } else if (!inside0 && !inside1) {
                    // Only a corner touched.
                    p0 = p1 = clip.firstClip;
                } else if (!inside0) {
                    p0 = clip.firstClip;
                } else {
                    p1 = clip.firstClip;
                }
            }
            if (p0 == p1) continue;
            const os::Point mid{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
            os::Point cell;
            const os::Point start{mid.x / cellW, mid.y / cellH};
            if (!search(start, os::Point{p0.x / cellW, p0.y / cellH}, cell) &&
                !search(start, os::Point{p1.x / cellW, p1.y / cellH}, cell))
                continue;

            label.y = clampTo(cell.y * cellH + cellH / 2, halfHeight, pixelHeight_ - halfHeight - 1);
            label.x = clampTo(cell.x * cellW + cellW / 2, left, pixelWidth_ - right - 1);
            if (a.z == b.z) {
                label.z = a.z;
            } else if (std::abs(p1.y - p0.y) < std::abs(p1.x - p0.x)) {
                // Along the original segment, of which the clipped one is a
                // part: the same line, the same heights.
                label.z = interpolate(label.x, a.x, b.x, a.z, b.z);
            } else {
                label.z = interpolate(label.y, a.y, b.y, a.z, b.z);
            }
            return true;
        }
    }
    return false;
}

void LabelTile::drawRoadNumbers(MapRenderContext& frame, ScreenLabelSet& screenSet) {
    const MapViewport& view = frame.view();
    LabelDrawTarget& target = owner_->drawTarget();
    const std::int32_t halfCell = halfCellWidth_;
    for (RoadNumberLabel* label : roadNumbers_) {
        if ((label->flags & RoadNumberLabel::kPlaced) == 0) continue;
        const os::Point at = pixelToScreen3(label->x, label->y, label->z, view);
        const std::int32_t halfHeight = (label->height / 2) << 16;
        const os::Rect box(at.x - (label->leftExtent << 16), at.y - halfHeight,
                           at.x + (label->rightExtent << 16), at.y + halfHeight);
        if (!box.overlapsPixels(owner_->screenRect16()) || owner_->overlapsExcluded(box)) continue;
        const bool placed =
            screenSet.placeRect(box, (label->flags & RoadNumberLabel::kHidden) != 0,
                                ScreenLabelSet::kTestRects | ScreenLabelSet::kTestStreetShapes |
                                    ScreenLabelSet::kTestObstacles,
                                nullptr);
        label->flags = static_cast<std::uint8_t>(placed ? label->flags & ~RoadNumberLabel::kHidden
                                                        : label->flags | RoadNumberLabel::kHidden);
        if (!placed) continue;

        RoadNumberItem items[kMaxRoadNumberItems];
        const std::uint32_t n = roadNumberItems(*label, halfCell, items);
        for (std::uint32_t i = 0; i < n; ++i) {
            const RoadNumberItem& item = items[i];
            const std::int32_t x0 = box.x0 + (item.offset << 16);
            const os::Rect itemBox(x0, box.y0, x0 + (item.width << 16), box.y1);
            const os::Rect textBox(x0 + (halfCell << 16), box.y0, itemBox.x1, box.y1);
            LabelTextLook look;
            look.font = kRoadNumberFont;
            if (!item.shield) {
                look.colour = label->style.colour;
                look.shadow = label->style.shadow;
                target.drawText(*item.text, look, textBox, kAlignMiddle);
                continue;
            }
            const ShieldColourWords words = shieldColourWords(item.shieldKind);
            target.fillBox(itemBox, owner_->mapStyleWord(words.fill), kShieldFrameColour);
            look.colour = owner_->mapStyleWord(words.text);
            look.shadow = 0;
            target.drawText(*item.text, look, textBox, kAlignMiddle);
        }
    }
}

}  // namespace render
