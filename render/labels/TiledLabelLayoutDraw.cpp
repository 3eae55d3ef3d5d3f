// The label draw pass: icons of points first, ordered by type rank and by
// their places in the last frame, then their texts, then the labels of each
// visible tile, then the icon images, and the pinned labels on top.
#include <algorithm>

#include "graphics/raster/core/Painter.h"
#include "render/context/MapRenderContext.h"
#include "render/context/RenderCounters.h"
#include "render/draw/Skin.h"
#include "render/labels/LabelDrawTarget.h"
#include "render/labels/ScreenLabelSet.h"
#include "render/labels/TiledLabelLayout.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

// Tests of the collision sets: the boxes placed before, the street names'
// outlines, and the obstacle lines (the route).
constexpr std::uint32_t kTestRects = 1;
constexpr std::uint32_t kTestStreets = 2;
constexpr std::uint32_t kTestObstacles = 4;
// Icons keep clear of the boxes and names placed before them; their texts
// also of the obstacle lines.
constexpr std::uint32_t kIconTests = kTestRects | kTestStreets;
constexpr std::uint32_t kIconTextTests = kTestRects | kTestStreets | kTestObstacles;

// The painter draws plainly (mode 0) while labels are drawn, and gets its
// mode back afterwards.
class PlainMode {
public:
    // A context without a frame painter is allowed: both ends then do nothing. With one, the old
    // mode is kept here and put back on whichever return leaves the drawing method.
    explicit PlainMode(MapRenderContext& ctx) : painter_(ctx.framePainter()) {
        if (painter_ == nullptr) return;
        saved_ = painter_->mode;
        painter_->setMode(0);
    }
    ~PlainMode() {
        if (painter_ != nullptr) painter_->setMode(saved_);
    }
    // A copy would put the mode back a second time, possibly after someone else has changed it.
    PlainMode(const PlainMode&) = delete;
    PlainMode& operator=(const PlainMode&) = delete;

private:
    graphics::Painter* painter_;
    std::int32_t saved_ = 0;
};

// The cast wraps a negative index to the top of the range: -1 becomes 65535 and so sorts behind
// the small indices given out in placeIcons.
std::uint16_t placedOrder(const MapLabel& label) { return static_cast<std::uint16_t>(label.drawIndex); }

bool showsIcon(const MapLabel& label) { return label.hasIcon[0] != 0 && label.hasIcon[1] != 0; }

// Adds half a pixel, then shifts down: 0x18000 (1.5) gives 2 and -0x8000 (-0.5) gives 0. The sum
// is 64 bits wide so that a value near INT32_MAX does not overflow.
std::int32_t roundToPixel(std::int32_t v16) {
    return static_cast<std::int32_t>((std::int64_t{v16} + 0x8000) >> 16);
}

os::Rect toPixels(const os::Rect& r16) {
    return os::Rect(roundToPixel(r16.x0), roundToPixel(r16.y0), roundToPixel(r16.x1), roundToPixel(r16.y1));
}

os::Rect times65536(const os::Rect& r) {
    // Pixels from 32768 up do not fit in 16.16, so they stop at the limit instead of wrapping:
    // 40000 becomes INT32_MAX, not a negative number.
    auto up = [](std::int32_t v) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::int64_t{v} * 65536, INT32_MIN, INT32_MAX));
    };
    return os::Rect(up(r.x0), up(r.y0), up(r.x1), up(r.y1));
}

// The map rectangle under a 16.16 screen rectangle of a top-down view.
os::Rect mapRectUnder(const MapViewport& view, const os::Rect& r16) {
    os::Point a{0, 0};
    os::Point b{0, 0};
    view.screenToMap(r16.x0 >> 16, r16.y0 >> 16, a);
    view.screenToMap(r16.x1 >> 16, r16.y1 >> 16, b);
    os::Rect r;
    r.extendByPoint(a);
    r.extendByPoint(b);
    return r;
}

}  // namespace

// The smaller priority wins, then a highlighted label, then the place held in the last frame. That
// third key keeps an icon that won its spot from losing it to an equal neighbour in the next
// frame. Labels placed last time have distinct indices, so the position tests below matter for
// those that share an index, such as new ones.
bool iconOrderBefore(const MapLabel& a, const MapLabel& b) {
    if (a.priority != b.priority) return a.priority < b.priority;
    if ((a.highlighted != 0) != (b.highlighted != 0)) return a.highlighted != 0;
    if (placedOrder(a) != placedOrder(b)) return placedOrder(a) < placedOrder(b);
    // Screen y grows downwards, so the label lower on the screen goes first. A difference of up to
    // two pixels (0x20000 in 16.16) does not count as lower; pixelY and then pixelX decide
    // instead.
    const std::int64_t dy = std::int64_t{a.screenY} - b.screenY;
    if (dy > 0x20000 || dy < -0x20000) return dy > 0;
    if (a.pixelY != b.pixelY) return a.pixelY > b.pixelY;
    return a.pixelX > b.pixelX;
}

bool TiledLabelLayout::viewIsTransformed(const MapViewport& view) {
    return view.tiltInUse != view.topDownTilt() || view.rotation != 0 || view.isGlobe();
}

void TiledLabelLayout::setCursorRect(const os::Rect& pixels) { cursorRect_ = pixels; }

// Sets the screen size and the rectangles that the later steps test against, so it has to run
// before placement and before layoutPinned, which reads screenWidth_ and screenHeight_.
void TiledLabelLayout::prepareDraw(MapRenderContext& ctx) {
    const MapViewport& view = ctx.view();
    screenWidth_ = ctx.screen().width;
    screenHeight_ = ctx.screen().height;
    // In a tilted view the rows above the sky line are cut off the screen rectangle, so a point's
    // text lying wholly in the sky is dropped in drawIconTexts. A sky line above the screen is
    // negative and counts as row 0.
    const std::int32_t horizon = view.tiltInUse == view.topDownTilt() ? 0 : std::max(view.skyLine(), 0);
    screenRect_ = os::Rect(0, horizon, screenWidth_, screenHeight_);
    screenRect16_ = times65536(screenRect_);
    // An empty exclusion means that no cursor rectangle is set; overlapsExcluded then lets
    // everything through.
    exclusion_ = cursorRect_.isEmpty() ? os::Rect(0, 0, 0, 0) : times65536(cursorRect_);
}

// Must run before drawTiles in a frame: that step passes over tiles whose drawn_ is set, and the
// flag is cleared here. relayoutNeeded ends as 1 when at least one tile's runStages returned true.
void TiledLabelLayout::updateVisibility(MapRenderContext& ctx) {
    os::CacheWork lock(*holder_);
    context_ = &ctx;
    relayoutNeeded = 0;
    if (currentLevel_ < 0) return;
    for (LabelTile* tile : levels_[currentLevel_]) {
        tile->drawn_ = false;
        tile->layoutFlagA_ = ctx.isRectVisible(tile->keyRect_, true) ? 1 : 0;
    }
    for (LabelTile* tile : levels_[currentLevel_])
        if (isFinished(*tile) && isVisible(*tile) && tile->runStages(ctx)) relayoutNeeded = 1;
}

// Looks a screen pixel up in a mask that may be smaller than the screen: with maskScale 4, pixel
// 1023 reads mask column 255. maskColour marks the free ground, so a pixel of any other colour
// counts as masked. With no mask, or beyond its edges, nothing is masked.
bool TiledLabelLayout::isMasked(std::int32_t screenX, std::int32_t screenY) const {
    if (maskPainter == nullptr) return false;
    const std::int32_t scale = maskScale > 0 ? maskScale : 1;
    const std::int32_t x = screenX / scale;
    const std::int32_t y = screenY / scale;
    if (x < 0 || y < 0 || x >= maskPainter->width() || y >= maskPainter->height()) return false;
    graphics::Color c = 0;
    maskPainter->getPixel(c, x, y);
    return c != maskColour;
}

bool TiledLabelLayout::overlapsExcluded(const os::Rect& rect16) const {
    return !exclusion_.isEmpty() && exclusion_.overlaps(rect16);
}

LabelDrawTarget& TiledLabelLayout::drawTarget() { return *target_; }

// A stable merge sort over a scratch list that keeps its storage, so that a
// frame sorts its icons without asking the heap.
void TiledLabelLayout::sortIcons() {
    const std::uint32_t n = icons_.size();
    if (n < 2) return;
    const auto before = [](const IconRef& a, const IconRef& b) {
        return iconOrderBefore(*a.label, *b.label);
    };
    // If the scratch list cannot grow, an insertion sort does the work in place. It is slower on
    // long lists but needs no memory and gives a stable order too.
    if (iconSort_.size() < n && !iconSort_.resize(n)) {
        for (std::uint32_t i = 1; i < n; ++i)
            for (std::uint32_t j = i; j > 0 && before(icons_[j], icons_[j - 1]); --j)
                std::swap(icons_[j], icons_[j - 1]);
        return;
    }
    IconRef* from = icons_.data();
    IconRef* to = iconSort_.data();
    // Sorted runs of 1, 2, 4 and so on are merged from one list into the other, and the two swap
    // roles after each pass.
    for (std::uint32_t width = 1; width < n; width *= 2) {
        for (std::uint32_t lo = 0; lo < n; lo += 2 * width) {
            // Both ends are cut at n, as the last runs may be short or missing. With n = 5 and
            // width 2, the pass at lo = 4 has mid = hi = 5, so the single leftover entry is just
            // copied.
            const std::uint32_t mid = std::min(lo + width, n);
            const std::uint32_t hi = std::min(lo + 2 * width, n);
            // The right run gives its entry only when that is strictly before the left one, so
            // equal entries keep the order in which the tiles delivered them.
            std::uint32_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) to[k++] = before(from[j], from[i]) ? from[j++] : from[i++];
            while (i < mid) to[k++] = from[i++];
            while (j < hi) to[k++] = from[j++];
        }
        std::swap(from, to);
    }
    // After an odd number of passes the result lies in the scratch list. Five icons take three
    // passes (widths 1, 2 and 4) and need this copy; four take two and do not.
    if (from != icons_.data()) std::copy(from, from + n, icons_.data());
}

// Gathers the labels of the visible tiles, sorts them and gives out the space in that order, so an
// earlier icon keeps a later one off its spot. It also sets visibleNow_, on which drawTiles
// relies.
void TiledLabelLayout::placeIcons(MapRenderContext& ctx) {
    const bool topDown = ctx.view().isPlainTopDown();
    icons_.resize(0);
    for (LabelTile* tile : levels_[currentLevel_]) {
        tile->visibleNow_ = false;
        if (isFinished(*tile)) {
            const os::Rect box = topDown ? tile->labelBounds() : tile->keyRect_;
            tile->visibleNow_ = ctx.isRectVisible(box, true);
        }
        if (!tile->visibleNow_) {
            // A tile out of view gives up its places of the last frame, so its labels do not claim
            // an old rank when the tile returns.
            tile->clearDrawIndices();
            continue;
        }
        tile->refreshSkin(ctx);
        iconScratch_.resize(0);
        tile->collectVisible(ctx, iconScratch_);
        // The tile is kept beside its label because drawIconTexts goes back to it to bring a stale
        // screen box up to date.
        for (MapLabel* label : iconScratch_) (void)icons_.pushBack(IconRef{label, tile});
    }
    // The sort has to come before the loop below, which overwrites the indices of the last frame
    // that iconOrderBefore compares.
    sortIcons();
    std::int16_t n = 0;
    for (IconRef& ref : icons_) {
        MapLabel& label = *ref.label;
        label.drawIndex = MapLabel::kNotListed;
        // A label without an icon takes no room in the icon set and always gets an index; its text
        // is tested later, in drawIconTexts.
        if (!showsIcon(label)) {
            label.iconHidden = false;
            label.drawIndex = n++;
            continue;
        }
        // An icon that finds no room stays kNotListed and uses up no index: if the second of three
        // collides, the indices are 0, kNotListed and 1. drawIconTexts skips the unlisted one, so
        // no text appears without its icon.
        const bool placed = iconSet_->placeRect(label.screenBox, false, kIconTests, &label);
        label.iconHidden = !placed;
        if (placed) label.drawIndex = n++;
    }
}

// The order of the steps matters. Icons are placed before the pinned labels are laid out, since
// layoutPinned hides the placed icons it covers. Both come before any text, so that texts know
// which icons are left. Images are drawn after the tiles' labels and so lie over them, and the
// pinned labels come last.
void TiledLabelLayout::draw(MapRenderContext& ctx) {
    PlainMode plain(ctx);
    os::CacheWork lock(*holder_);
    takeFrame(ctx);
    if (currentLevel_ < 0 || target_ == nullptr) return;
    context_ = &ctx;
    prepareDraw(ctx);
    updateVisibility(ctx);
    // Both collision sets must work in the same mode as the view they are filled for, so it is
    // chosen once and given to each.
    const std::int32_t mode = viewIsTransformed(ctx.view()) ? 2 : 0;
    lineSet_->reset(mode);
    iconSet_->reset(mode);
    os::Stopwatch watch(true);
    placeIcons(ctx);
    layoutPinned(ctx);
    // The texts of the visible pinned labels are drawn last, but their rectangles are handed to
    // the line set now, before the icon texts and tile labels ask it for room.
    exclusions_.resize(0);
    for (const PinnedEntry& p : pinned_)
        if (p.visible != 0 && !p.textRect.isEmpty()) (void)exclusions_.pushBack(p.textRect);
    (void)lineSet_->setExclusions(exclusions_.data(), exclusions_.size());
    // The watch is stopped here and started again after the tiles, so the time for icon texts and
    // tile labels is not counted as point time.
    RenderCounters::add(RenderCounters::kPoiTime, watch.stop());
    drawIconTexts(ctx);
    drawTiles(ctx);
    watch.start();
    drawIconImages(ctx);
    drawPinnedTexts(ctx);
    drawPinnedImages(ctx);
    // The list serves one frame only. Left filled, it would make drawPending skip its own layout
    // of the pinned labels.
    icons_.resize(0);
    RenderCounters::add(RenderCounters::kPoiTime, watch.stop());
}

void TiledLabelLayout::drawTiles(MapRenderContext& ctx) {
    for (LabelTile* tile : levels_[currentLevel_]) {
        if (!tile->visibleNow_ || tile->drawn_) continue;
        tile->draw(ctx, *lineSet_, false);
        // A neighbour outside the view can still have labels that reach into it. Where the slot is
        // marked as carried, such a neighbour is drawn along with this tile; one whose label
        // bounds are visible is left to the outer loop. The drawn_ test passes over a neighbour
        // already marked, as two visible tiles may share one.
        for (const TileNeighbour& slot : tile->neighbours_) {
            LabelTile* n = slot.tile;
            if (slot.carried == 0 || n == nullptr || n == tile || n->drawn_) continue;
            if (ctx.isRectVisible(n->labelBounds(), true)) continue;
            n->draw(ctx, *lineSet_, true);
        }
    }
}

void TiledLabelLayout::drawIconTexts(MapRenderContext& ctx) {
    const MapViewport& view = ctx.view();
    const bool topDown = view.tiltInUse == view.topDownTilt();
    // Only the low byte of logPixel is used as the gap in pixels between icon and text; without a
    // skin the gap is one pixel.
    const std::int32_t gap = ctx.skin() ? (ctx.skin()->logPixel() & 0xFF) : 1;
    for (IconRef& ref : icons_) {
        MapLabel& label = *ref.label;
        // An icon a pinned label covers is hidden with its text: the pinned
        // label writes the object's name itself.
        if (label.drawIndex == MapLabel::kNotListed || label.iconHidden) continue;
        // The box may date from an earlier view, and the text is placed from it, so it is renewed
        // before the first use below.
        if ((label.flags & MapLabel::kStale) != 0 && (label.flags & MapLabel::kContested) == 0)
            ref.tile->updateScreenBox(ctx, label, false, true);
        if (!label.showsText() || label.text.isEmpty()) continue;
        // 0 is below, 1 above and 2 beside the anchor. If both flags are set, below wins.
        const std::int32_t side = (label.flags & MapLabel::kTextBelow)   ? 0
                                  : (label.flags & MapLabel::kTextAbove) ? 1
                                                                         : 2;
        const std::int32_t w = std::int32_t{label.textWidth} << 16;
        // The height field holds other bits besides the height, so it is masked before it becomes
        // a 16.16 length.
        const std::int32_t h = std::int32_t{label.textHeight & MapLabel::kTextHeightMask} << 16;
        os::Rect rect;
        if (!showsIcon(label)) {
            const std::int32_t ax = label.screenX;
            const std::int32_t ay = label.screenY;
            const std::int32_t dy = side == 0 ? h / 2 : side == 1 ? -h / 2 : 0;
            const bool left = (label.flags & MapLabel::kTextLeft) != 0;
            rect = os::Rect(left ? ax - w : ax, ay + dy, left ? ax : ax + w, ay + dy + h);
        } else {
            rect =
                LabelTile::textRect(label.screenBox, os::Point{label.screenX, label.screenY}, os::Point{w, h},
                                    gap << 16, side, (label.flags & MapLabel::kTextLeft) ? 1 : 0);
        }
        // A text that leaves the loop here or at the visibility test keeps the textHidden value it
        // had; only a real attempt to place it changes that.
        if (!rect.overlaps(screenRect16_) || overlapsExcluded(rect)) continue;
        bool shown = ctx.isPointVisible(os::Point{label.mapX, label.mapY}, true);
        // In a top-down view a text may show although its own point does not. It is kept if there
        // is no dual clip, or if the map area beneath the text itself is visible.
        if (!shown && topDown) shown = !ctx.dualClip() || ctx.isRectVisible(mapRectUnder(view, rect), true);
        if (!shown) continue;
        const bool placed = lineSet_->placeRect(rect, label.textHidden, kIconTextTests, nullptr);
        label.textHidden = !placed;
        if (placed) target_->drawText(label.text, label.style, rect, 0);
    }
}

void TiledLabelLayout::appendPlaced(MapRenderContext& ctx, const os::Point& point, const os::Rect& rect16,
                                    std::uint16_t type, std::uint8_t level) {
    PlacedLabel placed;
    placed.point = point;
    placed.rect = toPixels(rect16);
    placed.type = type;
    placed.flag = level;
    (void)ctx.placedLabels().pushBack(placed);
    // The counter goes up even when the list could not take the entry, so it counts drawn points
    // rather than list entries.
    RenderCounters::add(RenderCounters::kPointsRendered);
}

void TiledLabelLayout::drawIconImages(MapRenderContext& ctx) {
    for (IconRef& ref : icons_) {
        MapLabel& label = *ref.label;
        // iconHidden may come from placeIcons, for want of room, or from layoutPinned, because a
        // pinned label covers the icon.
        if (label.iconHidden || !showsIcon(label)) continue;
        // The image is fetched at the first draw and kept on the label. If none came, the next
        // frame asks again.
        if (!label.iconImage) label.iconImage = target_->iconImage(label.iconSpec);
        // The target takes positions in 1/256 pixel, so 16.16 values are shifted by 8: 10.5 pixels
        // is 0xA8000 and becomes 2688.
        if (label.iconImage)
            target_->drawImage(*label.iconImage, os::Point{label.screenBox.x0 >> 8, label.screenBox.y0 >> 8});
        appendPlaced(ctx, os::Point{label.mapX, label.mapY}, label.screenBox, label.type, label.level);
    }
}

// The pinned labels stay, but are laid out again for the context of the last drawing. As the icon
// list is emptied first, no icon can push them to their alternative image. Before the first
// drawing there is no context and only the list is cleared.
void TiledLabelLayout::reset() {
    os::CacheWork lock(*holder_);
    icons_.resize(0);
    if (context_ != nullptr) layoutPinned(*context_);
}

// Draws the pinned labels alone, without touching tiles or icons. After a completed draw the icon
// list is empty, so they are laid out afresh for the current view.
void TiledLabelLayout::drawPending(MapRenderContext& ctx) {
    PlainMode plain(ctx);
    os::CacheWork lock(*holder_);
    takeFrame(ctx);
    context_ = &ctx;
    if (target_ == nullptr) return;
    prepareDraw(ctx);
    if (icons_.isEmpty()) layoutPinned(ctx);
    drawPinnedTexts(ctx);
    drawPinnedImages(ctx);
}

void TiledLabelLayout::drawTextLabels(MapRenderContext& ctx) {
    PlainMode plain(ctx);
    os::CacheWork lock(*holder_);
    takeFrame(ctx);
    if (currentLevel_ < 0 || target_ == nullptr) return;
    context_ = &ctx;
    // The user points start from a reset line set, in the mode that fits the view, rather than go
    // on with the state left by draw.
    lineSet_->reset(viewIsTransformed(ctx.view()) ? 2 : 0);
    for (LabelTile* tile : levels_[currentLevel_])
        if (isFinished(*tile)) tile->drawUserPoints(ctx, *lineSet_);
}

// Answers for the view of the last drawing and adds map positions to the caller's list without
// clearing it. Before the first drawing it adds nothing.
void TiledLabelLayout::collectIconPoints(os::Vector<os::Point>& out) const {
    os::CacheWork lock(*holder_);
    if (currentLevel_ < 0 || context_ == nullptr) return;
    for (LabelTile* tile : levels_[currentLevel_]) {
        if (!context_->isRectVisible(tile->labelBounds(), true)) continue;
        for (const MapLabel* label : tile->labels())
            if (label->alive() && label->kind == MapLabel::kPoint &&
                context_->isPointVisible(os::Point{label->mapX, label->mapY}, true))
                (void)out.pushBack(os::Point{label->mapX, label->mapY});
    }
}

void TiledLabelLayout::collectWeatherPlaces(os::Vector<WeatherPlace>& out) const {
    os::CacheWork lock(*holder_);
    if (currentLevel_ < 0 || context_ == nullptr) return;
    // Kept from frame to frame: a frame of a view seen before takes no
    // memory.
    os::Vector<SettlementEntry>& settlements = settlementScratch_;
    // The scratch list is changed inside a const method; the lock taken above keeps two callers
    // from filling it at once.
    settlements.resize(0);
    for (LabelTile* tile : levels_[currentLevel_]) {
        if (!isFinished(*tile) || !context_->isRectVisible(tile->labelBounds(), true)) continue;
        tile->collectSettlements(*context_, settlements);
    }
    for (const SettlementEntry& e : settlements)
        if (!out.pushBack(WeatherPlace{e.mapX, e.mapY, e.position, e.typeClass})) return;
}

// Obstacles go into the line set only. Point texts are tested against them through kIconTextTests,
// while icons use the other set and may lie on the route. Fewer than two points make no line and
// are ignored.
void TiledLabelLayout::addLineObstacle(const os::Point* points, std::uint32_t count, std::int32_t width,
                                       std::int32_t flags) {
    if (points == nullptr || count < 2) return;
    os::CacheWork lock(*holder_);
    (void)lineSet_->addObstacle(points, static_cast<std::int32_t>(count), width, flags != 0);
}

// --- Pinned labels ---------------------------------------------------------------------

void TiledLabelLayout::layoutPinned(MapRenderContext& ctx) {
    const MapViewport& view = ctx.view();
    const bool topDown = view.tiltInUse == view.topDownTilt();
    const os::Rect screen(0, 0, screenWidth_ << 16, screenHeight_ << 16);
    for (PinnedEntry& p : pinned_) {
        // Entries start hidden, so one that leaves the loop early stays out of the drawing, of the
        // exclusions and of pinnedAt.
        p.visible = 0;
        p.alternative = 0;
        if (!topDown && !ctx.isPointVisible(p.point, true)) continue;
        pinnedImageRect(ctx, p);
        if (!toPixels(p.imageRect).overlaps(os::Rect(0, 0, screenWidth_, screenHeight_))) continue;
        // Each shown icon under the pinned image is hidden. If it is the pinned object's own icon
        // (same map point, same text) and neither contested nor stale, the image stays as it is.
        // Any other covered icon switches the entry to its alternative image, once, and the icons
        // after it are compared with the new rectangle. An icon already hidden by one pinned label
        // has no effect on the next.
        bool self = false;
        for (IconRef& ref : icons_) {
            MapLabel& label = *ref.label;
            if (label.iconHidden || !showsIcon(label) || !label.screenBox.overlaps(p.imageRect)) continue;
            label.iconHidden = true;
            const bool isSelf =
                !self && label.mapX == p.point.x && label.mapY == p.point.y && label.text == p.text;
            if (isSelf) {
                self = true;
                if ((label.flags & (MapLabel::kContested | MapLabel::kStale)) == 0) continue;
            }
            if (p.alternative == 0) {
                p.alternative = 1;
                pinnedImageRect(ctx, p);
            }
        }
        // From here on the entry is shown with its image even if no text can be made; an empty
        // textRect stands for no text.
        p.visible = 1;
        p.textRect = os::Rect(0, 0, 0, 0);
        if (p.text.isEmpty() || ctx.skin() == nullptr || target_ == nullptr) continue;
        const LabelStyle* style =
            ctx.skin()->pointLabelStyle(static_cast<std::uint16_t>(p.type), p.keyText, view);
        if (style == nullptr) continue;
        const os::Point size = target_->measureText(p.text, style->font);
        const std::int32_t gap = ctx.skin()->logPixel() & 0xFF;
        const std::int64_t x0 = std::int64_t{p.imageRect.x1} + std::int64_t{gap} * 65536;
        const std::int64_t th = std::int64_t{size.y} << 16;
        // Centres the text on the image's height: an image from 100 to 140 and a text 20 high give
        // a top of (100 + 140 - 20) / 2 = 110. The sums are 64 bits wide, since two 16.16 values
        // can exceed 32 bits.
        const std::int64_t y0 = (std::int64_t{p.imageRect.y0} + p.imageRect.y1 - th) / 2;
        const os::Rect text(static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                            static_cast<std::int32_t>(x0 + (std::int64_t{size.x} << 16)),
                            static_cast<std::int32_t>(y0 + th));
        if (text.overlaps(screen)) p.textRect = text;
    }
}

// Chooses the icon for the entry's present screen row and alternative flag, then derives its
// rectangle. It must be called again whenever alternative changes.
void TiledLabelLayout::pinnedImageRect(MapRenderContext& ctx, PinnedEntry& p) {
    os::Point at{0, 0};
    ctx.view().mapToScreenQ16(p.point.x, p.point.y, at);
    LabelIconSpec icon = kNoLabelIcon;
    bool centered = false;
    labelIcon(ctx, static_cast<std::uint16_t>(p.type), p.keyText, p.flagByte, at.y >> 16, p.alternative != 0,
              icon, centered);
    // The image is asked for again only if the chosen icon differs from the one held or no image
    // is held, so an unchanged entry costs no lookup.
    if (!p.image || !sameIcon(icon, p.imageSpec)) {
        p.imageSpec = icon;
        p.image =
            hasIcon(icon) && target_ != nullptr ? target_->iconImage(icon) : os::RefPtr<graphics::Bitmap>();
    }
    p.iconCentered = centered;
    if (p.image) {
        p.imageRect = LabelTile::iconBox(os::Point{p.image->width(), p.image->height()}, at, centered);
        return;
    }
    // Without an image the label keeps the rectangle it was pinned with,
    // or the point of its anchor.
    if (p.imageRect.isEmpty()) p.imageRect = os::Rect(at.x, at.y, at.x, at.y);
}

void TiledLabelLayout::drawPinnedTexts(MapRenderContext& ctx) {
    const os::Rect screen(0, 0, screenWidth_ << 16, screenHeight_ << 16);
    for (const PinnedEntry& p : pinned_) {
        if (p.visible == 0 || p.textRect.isEmpty() || !p.textRect.overlaps(screen) || ctx.skin() == nullptr)
            continue;
        // The style is looked up at each draw instead of being stored, because it depends on the
        // view.
        const LabelStyle* style =
            ctx.skin()->pointLabelStyle(static_cast<std::uint16_t>(p.type), p.keyText, ctx.view());
        if (style == nullptr) continue;
        LabelTextLook look;
        look.font = style->font;
        look.colour = style->color;
        look.shadow = style->haloColor;
        target_->drawText(p.text, look, p.textRect, 8);
    }
}

void TiledLabelLayout::drawPinnedImages(MapRenderContext& ctx) {
    for (const PinnedEntry& p : pinned_) {
        if (p.visible == 0 || !p.image) continue;
        target_->drawImage(*p.image, os::Point{p.imageRect.x0 >> 8, p.imageRect.y0 >> 8});
        appendPlaced(ctx, p.point, p.imageRect, static_cast<std::uint16_t>(p.type), p.level);
    }
}

// Returns the first match, or -1. An entry pinned at level 12 is found from level 12 or 15, but
// not from 10.
std::int32_t TiledLabelLayout::findPinned(std::uint16_t type, const os::String& text, const os::Point& point,
                                          std::uint8_t level, std::uint8_t flagByte) const {
    for (std::uint32_t i = 0; i < pinned_.size(); ++i) {
        const PinnedEntry& p = pinned_[i];
        if (static_cast<std::uint16_t>(p.type) == type && p.level <= level &&
            p.catchArea.containsPoint(point) && p.text == text && p.flagByte == flagByte)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Point, level and catch area change together, because the area is derived from the other two and
// the lookups rely on it. The index must be valid; it is not checked.
void TiledLabelLayout::setPinnedAnchor(std::int32_t index, const os::Point& point, std::uint8_t level) {
    PinnedEntry& p = pinned_[static_cast<std::uint32_t>(index)];
    p.point = point;
    p.level = level;
    p.catchArea = pinnedCatchArea(point, level);
}

// Reuses an existing slot. Its old image and text rectangle are left in place and renewed by the
// next layoutPinned. An empty pixelRect leaves the entry invisible until then.
void TiledLabelLayout::setPinned(std::int32_t index, std::uint16_t type, const os::String& keyText,
                                 const os::Point& point, std::uint8_t level, const os::Rect& pixelRect,
                                 const os::String& text, std::uint8_t flagByte) {
    PinnedEntry& p = pinned_[static_cast<std::uint32_t>(index)];
    p.text = text;
    p.type = static_cast<std::int16_t>(type);
    p.keyText = keyText;
    p.flagByte = flagByte;
    p.pinnedFlags = 0;
    p.imageRect = times65536(pixelRect);
    p.visible = pixelRect.x0 < pixelRect.x1 ? 1 : 0;
    setPinnedAnchor(index, point, level);
}

std::int32_t TiledLabelLayout::addPinnedEntry(std::uint16_t type, const os::String& text,
                                              const os::Point& point, std::uint8_t level,
                                              const os::Rect& pixelRect, const os::String& keyText,
                                              std::uint8_t flagByte) {
    if (!pinned_.pushBack(PinnedEntry{})) return -1;
    const auto index = static_cast<std::int32_t>(pinned_.size() - 1);
    setPinned(index, type, keyText, point, level, pixelRect, text, flagByte);
    return index;
}

void TiledLabelLayout::refreshPinned(std::uint16_t type, const os::String& text, const os::Point& point,
                                     std::uint8_t level, std::uint8_t flagByte) {
    // Here the area lies around the new point and is tested for the stored one, the reverse of
    // findPinned. All matches are renewed, not just the first, and flagByte is overwritten rather
    // than compared.
    const os::Rect area = pinnedCatchArea(point, level);
    for (std::uint32_t i = 0; i < pinned_.size(); ++i) {
        const PinnedEntry& p = pinned_[i];
        if (static_cast<std::uint16_t>(p.type) != type || !(p.text == text) || !area.containsPoint(p.point))
            continue;
        setPinned(static_cast<std::int32_t>(i), type, os::String(), point, level, os::Rect(0, 0, 0, 0), text,
                  flagByte);
    }
}

bool TiledLabelLayout::removePinnedAt(std::int32_t index) {
    if (index < 0 || static_cast<std::uint32_t>(index) >= pinned_.size()) return false;
    // The later entries move down one place, which keeps their order for searching and drawing.
    // Indices above the removed one are no longer valid afterwards.
    for (std::uint32_t i = static_cast<std::uint32_t>(index) + 1; i < pinned_.size(); ++i)
        pinned_[i - 1] = pinned_[i];
    pinned_.popBack();
    return true;
}

void TiledLabelLayout::addPinned(PinnedLabel& label) {
    os::CacheWork lock(*holder_);
    // The level is stored in a byte, so it is capped at 255. Before the first drawing there is no
    // view to ask and 0 is used.
    const std::uint8_t level =
        context_ ? static_cast<std::uint8_t>(std::min<std::uint32_t>(context_->view().scaleLevel(), 255)) : 0;
    if (addPinnedEntry(label.type, label.text, label.point, level, label.rect, os::String(), label.flagA) >=
        0)
        label.pinned = true;
}

void TiledLabelLayout::removePinned(const PinnedLabel& label) {
    os::CacheWork lock(*holder_);
    for (std::uint32_t i = 0; i < pinned_.size(); ++i) {
        const PinnedEntry& p = pinned_[i];
        if (static_cast<std::uint16_t>(p.type) == label.type && p.text == label.text &&
            p.catchArea.containsPoint(label.point) && p.flagByte == label.flagA) {
            removePinnedAt(static_cast<std::int32_t>(i));
            // Only the first match is removed, and the loop ends at once because the entries
            // behind it have moved.
            return;
        }
    }
}

// The result is in whole pixels and comes from the last layout. out is left untouched when the
// label is not pinned, not found or not visible.
bool TiledLabelLayout::pinnedScreenRect(const PinnedLabel& label, os::Rect& out) const {
    os::CacheWork lock(*holder_);
    if (!label.pinned) return false;
    for (const PinnedEntry& p : pinned_) {
        if (static_cast<std::uint16_t>(p.type) != label.type || !(p.text == label.text) ||
            !p.catchArea.containsPoint(label.point) || p.flagByte != label.flagA)
            continue;
        if (p.visible == 0) return false;
        out = toPixels(p.imageRect);
        return true;
    }
    return false;
}

// The first visible entry in list order whose image touches the square wins. The outputs are
// written only on a hit, and flag receives the entry's level.
bool TiledLabelLayout::pinnedAt(const os::Rect& square, std::uint16_t& type, os::Point& point,
                                std::uint8_t& flag) const {
    os::CacheWork lock(*holder_);
    for (const PinnedEntry& p : pinned_) {
        if (p.visible == 0 || !toPixels(p.imageRect).overlaps(square)) continue;
        type = static_cast<std::uint16_t>(p.type);
        point = p.point;
        flag = p.level;
        return true;
    }
    return false;
}

}  // namespace render
