/*
 * Keeps map labels in square tiles, one list of tiles per scale level, so that squares laid out in
 * one frame can serve later ones. beginFrame sets the level, evicts tiles and refreshes the rest;
 * computeDecodeArea picks the squares still to be done; between beginCollect and endCollect the
 * queue calls hand each label to the tile or tiles it belongs to, and endCollect marks the squares
 * as laid out. Until a frame has set a level, the queue calls do nothing. Tiles, pending squares
 * and the decode lists are shared state, guarded by the mutex of the memory-pressure entry.
 * Evicted tiles are reset and reused.
 */
#include "render/labels/TiledLabelLayout.h"

#include <algorithm>
#include <bit>
#include <new>

#include "base/memory/Memory.h"
#include "map/formats/MapRenderContextSeam.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinStores.h"
#include "render/labels/GridWalks.h"
#include "render/labels/LabelGrid.h"
#include "render/labels/PainterLabelTarget.h"
#include "render/labels/ScreenLabelSet.h"
#include "render/labels/StreetChains.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

// The memory-pressure registry's entry of a layout: its mutex is the
// layout's lock, and a release asks the layout to give its tiles back.
class LayoutHolder final : public os::CacheBase {
public:
    explicit LayoutHolder(TiledLabelLayout& layout) : os::CacheBase(1), layout_(layout) {}
    std::uint32_t release(std::uint32_t bytes) override { return layout_.releaseMemory(bytes); }

private:
    TiledLabelLayout& layout_;
};

// Keeps the low 32 bits, so a coordinate running off one end of the range comes back at the other:
// 2^31 becomes -2^31.
std::int32_t wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// A coordinate beyond +-2^30 lies across the 180-degree meridian: moved by
// half the 32-bit range it comes back into the world.
std::int32_t intoWorld(std::int32_t c) {
    // For example 0x50000000 plus 0x80000000 is 0xD0000000, which reads as -0x30000000: a quarter
    // of 2^30 past the eastern edge becomes the same distance inside the western one.
    if (c < -TiledLabelLayout::kWorldX || c > TiledLabelLayout::kWorldX)
        return wrap32(std::int64_t{c} + 0x80000000LL);
    return c;
}

// Stops at the ends of the range where wrap32 would go round; used for boxes, whose corners must
// not change places.
std::int32_t clampToInt(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The widest walk a visit makes in one direction; the clip rectangle of a
// view spans a few tiles, so this only stops damaged rectangles.
constexpr std::int64_t kMaxTilesAcross = 4096;

LabelTextLook lookOf(const LabelStyle& style) {
    LabelTextLook look;
    look.font = style.font;
    look.colour = style.color;
    look.shadow = style.haloColor;
    return look;
}

}  // namespace

// --- Tile arithmetic ----------------------------------------------------------------

os::Rect tileSquareAt(std::int32_t x, std::int32_t y, std::int32_t shift) {
    // Masking the unsigned bits rounds downwards for negative coordinates as well. With shift 4, x
    // = -5 gives the square -16..-1 and x = 5 gives 0..15. Both corners are inclusive, so a
    // neighbouring square starts at x1 + 1.
    const std::uint32_t side = std::uint32_t{1} << shift;
    const std::uint32_t mask = ~(side - 1);
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    return os::Rect(static_cast<std::int32_t>(ux & mask), static_cast<std::int32_t>(uy & mask),
                    static_cast<std::int32_t>(ux | (side - 1)), static_cast<std::int32_t>(uy | (side - 1)));
}

std::int32_t tileShiftFor(const MapViewport& view, std::int32_t screenWidth, std::int32_t screenHeight,
                          bool glMode) {
    const auto level = static_cast<std::int32_t>(view.scaleLevel());
    std::int32_t shift;
    if (view.isGlobe() || ProjectionMode::isMercator()) {
        // Each step of 2 in the shift makes the side four times longer or shorter. The far-level
        // cut is not reached for Mercator in GL mode, which takes the first branch.
        shift = 40 - MapViewport::levelZoom(level);
        if (ProjectionMode::isMercator() && glMode)
            shift += 2;
        else if (MapViewport::isFarLevel(static_cast<std::uint32_t>(level)))
            shift -= 2;
    } else {
        const std::int32_t d = view.pixelsToMap(std::max(screenWidth, screenHeight), 0);
        // The position of the highest set bit, so the side is the largest power of two not above
        // the map length of the longer screen side: d = 5000 gives 12, a side of 4096.
        shift = d > 0 ? 31 - std::countl_zero(static_cast<std::uint32_t>(d)) : 0;
        if (level == 0 || level == 1) shift += 2;
    }
    // Keeps 1 << shift within a positive 32-bit number and a tile at least 2 units wide.
    return std::clamp(shift, 1, 30);
}

// Joins squares into as few rectangles as its two passes find, first along each row, then
// downwards. The input must be sorted by y0 and then x0, without duplicates. Rectangles in tiles
// are grown in place, so a caller that still needs the single squares must copy them first;
// results are appended to out.
void mergeTileRuns(os::Vector<TileRun>& tiles, os::Vector<os::Rect>& out) {
    const std::uint32_t n = tiles.size();
    std::int32_t group = -1;
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        TileRun& t = tiles[i];
        t.merged = false;
        if (i == 0 || t.rect.y0 != tiles[i - 1].rect.y0) {
            ++group;
            t.group = group;
            kept = i;
            continue;
        }
        t.group = group;
        TileRun& k = tiles[kept];
        // Corners are inclusive, so touching squares differ by one: 0..15 and 16..31 become 0..31.
        // A gap in the row starts a new run at this square.
        if (static_cast<std::int64_t>(t.rect.x0) == std::int64_t{k.rect.x1} + 1) {
            k.rect.x1 = t.rect.x1;
            t.merged = true;
        } else {
            kept = i;
        }
    }
    // Downwards: a run with the extent of a run above it, right below it,
    // grows that run (which may itself have grown from the rows above).
    for (std::uint32_t i = 0; i < n; ++i) {
        TileRun& t = tiles[i];
        if (t.merged) continue;
        // Runs above are finished growing when a lower row is reached, so three rows of the same
        // extent collapse into the topmost run. Only an exact match of both x ends counts; a wider
        // or narrower run stays on its own.
        for (std::uint32_t j = 0; j < i; ++j) {
            TileRun& above = tiles[j];
            if (above.merged || above.group >= t.group) continue;
            if (above.rect.x0 == t.rect.x0 && above.rect.x1 == t.rect.x1 &&
                static_cast<std::int64_t>(t.rect.y0) == std::int64_t{above.rect.y1} + 1) {
                above.rect.y1 = t.rect.y1;
                t.merged = true;
                break;
            }
        }
    }
    for (std::uint32_t i = 0; i < n; ++i)
        if (!tiles[i].merged) out.pushBack(tiles[i].rect);
}

os::Rect pinnedCatchArea(const os::Point& point, std::int32_t level) {
    // Half the side of the area: 2^30 up to level 2, then halved with each level, so level 5 gives
    // 2^27. The shift is cut off at 31 because shifting an int by 32 or more is undefined.
    const std::int32_t h = level < 3 ? 0x40000000 : (level - 2 >= 31 ? 0 : (0x40000000 >> (level - 2)));
    return os::Rect(clampToInt(std::int64_t{point.x} - h), clampToInt(std::int64_t{point.y} - h),
                    clampToInt(std::int64_t{point.x} + h), clampToInt(std::int64_t{point.y} + h));
}

// --- Construction -----------------------------------------------------------------------

TiledLabelLayout::TiledLabelLayout() : TiledLabelLayout(os::Memory::availableBytes()) {}

// A byte budget of 0 is not a limit of zero bytes: evict reads it as a device short of memory and
// keeps tiles of the viewed level only.
TiledLabelLayout::TiledLabelLayout(std::size_t availableBytes, LabelDrawTarget* target)
    : levelCount_(
          std::min<std::int32_t>(static_cast<std::int32_t>(MapViewport::maxScaleLevel()) + 1, kLevelCount)),
      byteBudget_(availableBytes >= kBudgetThreshold ? kByteBudget : 0),
      lineSet_(std::make_unique<ScreenLabelSet>()),
      iconSet_(std::make_unique<ScreenLabelSet>()),
      neighbourhood_(*this) {
    setDrawTarget(target);
    ownStreets_ = std::make_unique<StreetRegistry>();
    streets_ = ownStreets_.get();
    (void)levelOrder_.reserve(static_cast<std::uint32_t>(levelCount_));
    // A box that collided with a later one gets its look recomputed.
    auto stale = [](MapLabel* label) {
        if (label) label->setFlag(MapLabel::kStale, true);
    };
    lineSet_->markStale = stale;
    iconSet_->markStale = stale;
    // Registered last, since from here on a release may call back into the layout, which needs its
    // members in place.
    holder_ = new LayoutHolder(*this);
    registration_ = os::MemoryPressure::instance().addHolder(holder_);
}

TiledLabelLayout::~TiledLabelLayout() {
    // The collection lock holds the registration's mutex: let go of it
    // before the registration (and its mutex) goes.
    collectLock_.reset();
    os::MemoryPressure::instance().remove(registration_);
    // The pointer is only cleared, not deleted, and nothing may lock through it any more. The
    // tiles go after this, when no release can reach the layout.
    holder_ = nullptr;
    icons_.resize(0);
    destroyTiles();
}

// Null selects a target owned by the layout, made once and kept over repeated calls. A target
// passed in is not owned: it must outlive its use here, and takeFrame does not hand it the frame's
// painter and skin.
void TiledLabelLayout::setDrawTarget(LabelDrawTarget* target) {
    if (target == nullptr) {
        if (!ownTarget_) ownTarget_ = std::make_unique<PainterLabelTarget>();
        target_ = ownTarget_.get();
        return;
    }
    ownTarget_.reset();
    target_ = target;
}

void TiledLabelLayout::takeFrame(MapRenderContext& ctx) {
    if (ownTarget_) ownTarget_->setFrame(ctx.framePainter(), ctx.skin());
}

// Deletes tiles instead of recycling them, and empties the lists so that no level keeps a pointer
// to a deleted tile.
void TiledLabelLayout::destroyTiles() {
    for (std::int32_t level = 0; level < kLevelCount; ++level) {
        for (LabelTile* tile : levels_[level]) delete tile;
        levels_[level].resize(0);
    }
    for (LabelTile* tile : recycled_) delete tile;
    recycled_.resize(0);
}

// --- Lookups ----------------------------------------------------------------------------

const os::Vector<LabelTile*>& TiledLabelLayout::tilesOfLevel(std::int32_t level) const {
    // One empty list shared by all calls, so that a level out of range can still be answered with
    // a reference.
    static const os::Vector<LabelTile*> none;
    if (level < 0 || level >= kLevelCount) return none;
    return levels_[level];
}

std::int32_t TiledLabelLayout::tileMs(std::int32_t level) const {
    return level < 0 || level >= kLevelCount ? 0 : tileMs_[level];
}

// Searches the current level only, and never creates. Comparing the low corner is enough, since
// squares of one side on one grid differ in it.
LabelTile* TiledLabelLayout::tileAt(const os::Point& p) const {
    if (currentLevel_ < 0) return nullptr;
    const os::Rect square = tileSquareAt(p.x, p.y, tileShift_);
    for (LabelTile* tile : levels_[currentLevel_])
        if (tile->keyRect_.x0 == square.x0 && tile->keyRect_.y0 == square.y0) return tile;
    return nullptr;
}

bool TiledLabelLayout::hasTile(std::int32_t x0, std::int32_t y0, bool finishedOnly) const {
    if (currentLevel_ < 0) return false;
    for (LabelTile* tile : levels_[currentLevel_])
        if (tile->keyRect_.x0 == x0 && tile->keyRect_.y0 == y0) return !finishedOnly || isFinished(*tile);
    return false;
}

bool TiledLabelLayout::squareVisible(const os::Rect& square) const {
    return context_ != nullptr && context_->isRectVisible(square, false);
}

// --- Tiles: making, linking, evicting ---------------------------------------------------

LabelTile* TiledLabelLayout::allocTile() {
    // Recycled tiles were reset when they were given back, but they keep the settings of their old
    // level; createTile has to set those anew.
    if (!recycled_.isEmpty()) {
        LabelTile* tile = recycled_.back();
        recycled_.popBack();
        return tile;
    }
    return new (std::nothrow) LabelTile(*this, currentLevel_ != 0);
}

LabelTile* TiledLabelLayout::createTile(const os::Rect& square) {
    if (currentLevel_ < 0 || context_ == nullptr) return nullptr;
    os::Vector<LabelTile*>& list = levels_[currentLevel_];
    // Room in the list is made before the tile exists, so adding it at the end needs no growth and
    // a linked tile cannot be left out of the list. A full list of 4 asks for 12.
    if (list.size() == list.capacity() && !list.reserve(list.size() * 2 + 4)) return nullptr;
    LabelTile* tile = allocTile();
    if (tile == nullptr) return nullptr;
    // Repeated although a new tile gets it from its constructor: a recycled one may come from
    // another level.
    tile->confined_ = currentLevel_ != 0;
    tile->streetRegistry_ = streets_;
    (void)tile->prepare(context_->view(), square);
    // Must be set before linkNeighbours, which finds the tiles around by comparing these squares.
    tile->keyRect_ = square;
    tile->level_ = currentLevel_;
    tile->laidOut_ = false;
    tile->closed_ = false;
    tile->visibleNow_ = false;
    tile->layoutFlagA_ = 0;
    tile->layoutFlagB_ = 0;
    tile->drawn_ = false;
    // Old links would point at tiles around the square that a recycled tile stood for earlier.
    for (TileNeighbour& n : tile->neighbours_) n = TileNeighbour{};
    linkNeighbours(*tile);
    (void)list.pushBack(tile);
    return tile;
}

LabelTile* TiledLabelLayout::findOrCreateTile(const os::Rect& square) {
    if (currentLevel_ < 0) return nullptr;
    for (LabelTile* tile : levels_[currentLevel_])
        if (tile->keyRect_.x0 == square.x0 && tile->keyRect_.y0 == square.y0) return tile;
    return createTile(square);
}

void TiledLabelLayout::linkNeighbours(LabelTile& tile) {
    const std::int64_t side = tileSide();
    const os::Rect& sq = tile.keyRect_;
    // The square is grown by one side and one unit each way, and a tile must lie wholly inside.
    // With side 16 and tile 0..15 the range is -17..32: -16..-1 and 16..31 fit, 32..47 does not.
    const std::int64_t gx0 = sq.x0 - side - 1;
    const std::int64_t gy0 = sq.y0 - side - 1;
    const std::int64_t gx1 = std::int64_t{sq.x1} + side + 1;
    const std::int64_t gy1 = std::int64_t{sq.y1} + side + 1;
    for (LabelTile* other : levels_[currentLevel_]) {
        if (other == &tile) continue;
        const os::Rect& r = other->keyRect_;
        if (r.x0 >= gx0 && r.x1 <= gx1 && r.y0 >= gy0 && r.y1 <= gy1) tile.linkNeighbour(*other);
    }
}

void TiledLabelLayout::unlinkTile(LabelTile& tile) {
    for (std::int32_t i = 0; i < 9; ++i) {
        LabelTile* n = tile.neighbours_[i].tile;
        if (n == nullptr || n == &tile) continue;
        // Index 8 - i is the same link seen from the other tile. It is cleared only if it really
        // leads back here, so a link to another tile survives.
        if (n->neighbours_[8 - i].tile == &tile) n->neighbours_[8 - i] = TileNeighbour{};
        tile.neighbours_[i] = TileNeighbour{};
    }
}

std::uint32_t TiledLabelLayout::evictTile(std::int32_t level, std::uint32_t index) {
    os::Vector<LabelTile*>& list = levels_[level];
    LabelTile* tile = list[index];
    // Closes the gap and keeps the order of the rest. Indices behind this one move down by one, so
    // a loop that evicts must run from the end.
    for (std::uint32_t i = index + 1; i < list.size(); ++i) list[i - 1] = list[i];
    list.popBack();
    unlinkTile(*tile);
    // An evicted square also leaves the pending list, so nothing goes on waiting for it.
    removePending(tile->keyRect_);
    const std::uint32_t freed = tile->reset(false);
    // If the recycling list cannot grow, the tile is deleted instead of being lost.
    if (!recycled_.pushBack(tile)) delete tile;
    return freed;
}

std::uint32_t TiledLabelLayout::evictLevel(MapRenderContext& ctx, std::int32_t level, std::int32_t margin) {
    std::uint32_t freed = 0;
    os::Vector<LabelTile*>& list = levels_[level];
    for (std::uint32_t i = list.size(); i-- > 0;) {
        // Margin 0 drops the whole level, visible tiles included. Any other margin keeps a tile if
        // its square, grown by that many of its own widths and heights on each side, is in view.
        bool drop = margin == 0;
        if (!drop) {
            os::Rect grown = list[i]->keyRect_;
            grown.inflate(margin * grown.width(), margin * grown.height());
            drop = !ctx.isRectVisible(grown, true);
        }
        if (drop) freed += evictTile(level, i);
    }
    return freed;
}

// Moves the level to the front of the order, most recently used first: touching 7 in 5, 3, 7 gives
// 7, 5, 3. If a new level cannot be added, the order stays as it was.
void TiledLabelLayout::touchLevel(std::int32_t level) {
    std::uint32_t at = levelOrder_.size();
    for (std::uint32_t i = 0; i < levelOrder_.size(); ++i)
        if (levelOrder_[i] == level) at = i;
    if (at == levelOrder_.size()) {
        if (!levelOrder_.pushBack(level)) return;
    }
    for (std::uint32_t i = at; i > 0; --i) levelOrder_[i] = levelOrder_[i - 1];
    levelOrder_[0] = level;
}

void TiledLabelLayout::evict(MapRenderContext& ctx) {
    const std::int32_t viewLevel = static_cast<std::int32_t>(ctx.view().scaleLevel());
    // Without a budget, other levels are emptied at each frame and the viewed one keeps a border
    // of one tile around the view.
    if (byteBudget_ == 0) {
        for (std::int32_t level = 0; level < kLevelCount; ++level)
            if (!levels_[level].isEmpty()) evictLevel(ctx, level, level == viewLevel ? 1 : 0);
        return;
    }
    if (viewLevel >= 0 && viewLevel < kLevelCount) touchLevel(viewLevel);
    // Tiles far outside the view go on every level, even when memory is well within the budget.
    for (std::int32_t level = 0; level < kLevelCount; ++level)
        if (!levels_[level].isEmpty()) evictLevel(ctx, level, 4);
    const std::uint32_t used = usedBytes();
    if (used <= byteBudget_) return;
    std::int64_t excess = std::int64_t{used} - byteBudget_;
    // Over budget, the kept border shrinks step by step, and in each step the level used longest
    // ago gives first. The loop ends as soon as enough bytes are freed.
    for (std::int32_t margin : {2, 1, 0}) {
        for (std::uint32_t i = levelOrder_.size(); i-- > 0 && excess > 0;) {
            const std::int32_t level = levelOrder_[i];
            if (levels_[level].isEmpty()) continue;
            // The viewed level is never emptied as a whole, so usage may stay above the budget
            // when its tiles alone exceed it.
            if (margin == 0 && level == viewLevel) continue;
            excess -= evictLevel(ctx, level, margin);
        }
        if (excess <= 0) return;
    }
}

// Counts the tiles in the levels and the storage of their lists; recycled tiles are not part of
// the sum. The total is held at the 32-bit maximum so that a large one cannot wrap to a small one.
std::uint32_t TiledLabelLayout::usedBytes() const {
    std::uint64_t total = 0;
    for (std::int32_t level = 0; level < kLevelCount; ++level) {
        for (const LabelTile* tile : levels_[level]) total += tile->byteSize();
        total += std::uint64_t{levels_[level].capacity()} * sizeof(LabelTile*);
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, UINT32_MAX));
}

void TiledLabelLayout::addPending(const os::Rect& square) {
    for (const os::Rect& r : pendingTiles_)
        if (r == square) return;
    (void)pendingTiles_.pushBack(square);
}

// Squares to keep are moved forward over the removed ones, in one pass and in their old order.
void TiledLabelLayout::removePending(const os::Rect& square) {
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < pendingTiles_.size(); ++i)
        if (!(pendingTiles_[i] == square)) pendingTiles_[kept++] = pendingTiles_[i];
    pendingTiles_.resize(kept);
}

// --- The frame ----------------------------------------------------------------------------

void TiledLabelLayout::beginFrame(MapRenderContext& ctx) {
    os::CacheWork lock(*holder_);
    lockedBeginFrame(ctx);
}

void TiledLabelLayout::lockedBeginFrame(MapRenderContext& ctx) {
    context_ = &ctx;
    takeFrame(ctx);
    const auto level = static_cast<std::int32_t>(ctx.view().scaleLevel());
    // Shift and level change together, because every lookup combines the tiles of the level with
    // squares cut by this shift. A level outside the range leaves the previous pair in use.
    if (level != currentLevel_ && level >= 0 && level < levelCount_) {
        tileShift_ = tileShiftFor(ctx.view(), ctx.screen().width, ctx.screen().height, ctx.glMode());
        currentLevel_ = level;
    }
    // Comes before the look at the street chains, as evicting may take away the last tile that
    // refers to them.
    trim(ctx);
    if (streets_ != nullptr) {
        // The street chains live while tiles refer to them.
        bool anyTile = false;
        for (std::int32_t level = 0; level < kLevelCount && !anyTile; ++level)
            anyTile = !levels_[level].isEmpty();
        if (!anyTile) streets_->clear();
        streets_->prepare(ctx.view(), scaleFactor());
    }
    if (currentLevel_ < 0) return;
    for (LabelTile* tile : levels_[currentLevel_]) tile->refreshSkin(ctx);
}

void TiledLabelLayout::trim(MapRenderContext& ctx) {
    evict(ctx);
    const std::int32_t side = tileSide();
    std::uint32_t kept = pendingTiles_.size();
    // A dropped square changes places with the last kept one. Going from the end, the square
    // swapped in has already been tested, so none is missed; the order of the list is not kept.
    // Squares within one side of the view stay.
    for (std::uint32_t i = pendingTiles_.size(); i-- > 0;) {
        os::Rect grown = pendingTiles_[i];
        grown.inflate(side, side);
        if (ctx.isRectVisible(grown, true)) continue;
        --kept;
        std::swap(pendingTiles_[i], pendingTiles_[kept]);
    }
    pendingTiles_.resize(kept);
}

bool TiledLabelLayout::hasDirtyTiles() const {
    os::CacheWork lock(*holder_);
    if (currentLevel_ < 0) return false;
    for (const LabelTile* tile : levels_[currentLevel_])
        if (isDirty(*tile)) return true;
    return false;
}

void TiledLabelLayout::dirtyTileRects(os::Vector<os::Rect>& out) const {
    os::CacheWork lock(*holder_);
    if (currentLevel_ < 0) return;
    for (const LabelTile* tile : levels_[currentLevel_])
        if (isDirty(*tile)) (void)out.pushBack(tile->keyRect_);
}

void TiledLabelLayout::markDirty(const os::Vector<os::Rect>& rects) {
    os::CacheWork lock(*holder_);
    if (currentLevel_ < 0) return;
    for (LabelTile* tile : levels_[currentLevel_]) {
        // Tiles not yet decoded are left alone, as are those already dirty. The mark set here is
        // taken off by endCollect.
        if (!isDecoded(*tile) || isDirty(*tile)) continue;
        for (const os::Rect& r : rects)
            if (tile->keyRect_.overlaps(r)) {
                tile->layoutFlagB_ = 1;
                break;
            }
    }
}

void TiledLabelLayout::detach() {
    {
        os::CacheWork lock(*holder_);
        // Keeps the tiles for reuse. The level of -1 set below turns queue calls and lookups away
        // until the next beginFrame, which then also works out the tile shift again.
        clear(false);
        context_ = nullptr;
        currentLevel_ = -1;
    }
}

// --- The area a label pass decodes --------------------------------------------------------

os::Rect TiledLabelLayout::clipTileRect(MapRenderContext& ctx) const {
    const os::Rect& clip = ctx.frameClipRect();
    // Each edge is moved on its own, so a view across the meridian ends up with x1 below x0:
    // 0x3F000000..0x41000000 becomes 0x3F000000..-0x3F000000. visitTiles reads that order as a
    // wrapped range.
    const os::Rect moved(intoWorld(clip.x0), intoWorld(clip.y0), intoWorld(clip.x1), intoWorld(clip.y1));
    const os::Rect a = tileSquareAt(moved.x0, moved.y0, tileShift_);
    const os::Rect b = tileSquareAt(moved.x1, moved.y1, tileShift_);
    return os::Rect(a.x0, a.y0, b.x1, b.y1);
}

// Calls visit for each visible square of the range, or for each pending square in it, until visit
// returns false. The range is expected to start on a tile corner, as clipTileRect delivers it.
template <class Visit>
void TiledLabelLayout::visitTiles(MapRenderContext& ctx, const os::Rect& given, bool usePending,
                                  Visit&& visit, const os::Rect* bounds) const {
    // Decided on the range as given; growing it by a side for the pending squares could turn a
    // small wrapped gap around.
    const bool wraps = given.x1 < given.x0;
    const std::int64_t side = tileSide();
    std::int64_t x0 = given.x0, y0 = given.y0, x1 = given.x1, y1 = given.y1;
    if (usePending) {
        x0 -= side;
        y0 -= side;
        x1 += side;
        y1 += side;
    }
    // One walk over [from, to] in x; false when a visit ended it.
    auto walk = [&](std::int64_t from, std::int64_t to) {
        if (usePending) {
            for (const os::Rect& r : pendingTiles_)
                if (r.x0 >= from && r.x1 <= to && r.y0 >= y0 && r.y1 <= y1)
                    if (!visit(r)) return false;
            return true;
        }
        // Nothing is visited then, but the answer is still true, so the second half of a wrapped
        // range gets its turn.
        if ((to - from) / side > kMaxTilesAcross || (y1 - y0) / side > kMaxTilesAcross) return true;
        // Counted in 64 bits: the step past the last tile may leave the 32-bit range, and a
        // wrapped counter would never pass the end.
        for (std::int64_t y = y0; y <= y1; y += side)
            for (std::int64_t x = from; x <= to; x += side) {
                const os::Rect square =
                    os::Rect(wrap32(x), wrap32(y), wrap32(x + side - 1), wrap32(y + side - 1));
                if (!ctx.isRectVisible(square, true)) continue;
                if (!visit(square)) return false;
            }
        return true;
    };
    if (!wraps) {
        (void)walk(x0, x1);
        return;
    }
    // A wrapped range is walked in two halves, from x0 to the eastern edge and from the western
    // edge to x1.
    if (!walk(x0, kWorldX)) return;
    // Once the first half has put a square into bounds, the second is left out, because one box
    // around both would reach across the whole world. hasMissingTiles passes an empty box that
    // nothing fills, and so sees both halves.
    if (bounds != nullptr && !bounds->isNull()) return;
    (void)walk(-std::int64_t{kWorldX}, x1);
}

bool TiledLabelLayout::hasMissingTiles() const {
    os::CacheWork lock(*holder_);
    if (!pendingTiles_.isEmpty()) return true;
    if (currentLevel_ < 0 || context_ == nullptr) return false;
    bool missing = false;
    os::Rect none;
    visitTiles(
        *context_, clipTileRect(*context_), false,
        [&](const os::Rect& square) {
            // True goes on to the next square; the first one without a finished tile ends the
            // walk, as one is enough for the answer.
            if (hasTile(square.x0, square.y0, true)) return true;
            missing = true;
            return false;
        },
        &none);
    return missing;
}

// Returns 0 when there is no level or no time for a single tile, otherwise 1, also when no square
// is left to decode. The squares chosen go to decodeTiles_, where endCollect finds them.
std::int32_t TiledLabelLayout::computeDecodeArea(MapRenderContext& ctx, bool limitByTime, bool force) {
    os::CacheWork lock(*holder_);
    if (currentLevel_ < 0) return 0;
    context_ = &ctx;
    std::uint32_t limit = 0xFFFFFFFFu;
    if (limitByTime && tileMs_[currentLevel_] != 0) {
        // tileMs_ holds milliseconds per tile times 65536, so the budget is scaled alike: 30 ms
        // left at 10 ms a tile gives a limit of 3. Until a level has been measured there is no
        // limit.
        const std::uint64_t l = (std::uint64_t{ctx.remainingBudgetMs()} * 65536u) /
                                static_cast<std::uint32_t>(tileMs_[currentLevel_]);
        // Held one below 0xFFFFFFFF, the value that means no limit.
        limit = static_cast<std::uint32_t>(std::min<std::uint64_t>(l, 0xFFFFFFFEu));
        if (limit == 0) {
            // With force set, one tile is still decoded when time has run out, so that labels make
            // progress.
            if (!force) return 0;
            limit = 1;
        }
    }
    // With a time limit, single squares are listed up to that number; without one, or in GL mode,
    // one box of at most three by three tiles is gathered.
    const bool listPath = limit != 0xFFFFFFFFu && !ctx.glMode();
    const std::int64_t side = tileSide();
    // Corners are inclusive, hence the 1: with side 16, three tiles reach from 0 to 47, a
    // difference of 47.
    const std::int64_t maxSpan = 3 * side - 1;
    os::Rect bounds;
    std::uint32_t found = 0;
    budgetTiles_.resize(0);
    auto collect = [&](const os::Rect& square) {
        if (hasTile(square.x0, square.y0, true)) return true;
        if (listPath) {
            TileRun run;
            run.rect = square;
            if (budgetTiles_.pushBack(run)) ++found;
            bounds.extendByRect(square);
            return found < limit;
        }
        os::Rect grown = bounds;
        grown.extendByRect(square);
        // A square that would stretch the box too far is skipped but does not end the walk, as a
        // later one may still fit. Only a full box of three by three ends it.
        if (std::int64_t{grown.x1} - grown.x0 > maxSpan || std::int64_t{grown.y1} - grown.y0 > maxSpan)
            return true;
        bounds = grown;
        ++found;
        return !(std::int64_t{bounds.x1} - bounds.x0 == maxSpan &&
                 std::int64_t{bounds.y1} - bounds.y0 == maxSpan);
    };
    const os::Rect clip = clipTileRect(ctx);
    visitTiles(ctx, clip, false, collect, &bounds);
    if (found == 0) {
        // Pending squares get their turn only when the view itself lacks nothing. The mode tells
        // endCollect not to close the tiles of such a pass.
        pendingMode = 1;
        visitTiles(ctx, clip, true, collect, &bounds);
    }
    if (found == 0) return 1;
    decodeArea_ = os::Rect();
    const bool mercator = ProjectionMode::isMercator();
    auto capWidth = [&] {
        if (!mercator && std::int64_t{decodeArea_.x1} - decodeArea_.x0 > kMaxDecodeWidth)
            decodeArea_.x1 = wrap32(std::int64_t{decodeArea_.x0} + kMaxDecodeWidth);
    };
    if (listPath) {
        buildDecodeRuns();
    } else {
        decodeTiles_.resize(0);
        decodeArea_ = bounds;
        // The cap comes before the squares are listed, so the list stays within the narrowed area.
        // The box may take in finished tiles between missing ones; they are listed as well.
        capWidth();
        for (std::int64_t x = decodeArea_.x0; x <= decodeArea_.x1; x += side)
            for (std::int64_t y = decodeArea_.y0; y <= decodeArea_.y1; y += side)
                (void)decodeTiles_.pushBack(
                    os::Rect(wrap32(x), wrap32(y), wrap32(x + side - 1), wrap32(y + side - 1)));
    }
    if (ctx.glMode()) {
        // In GL mode the area grows by one tile on each side that stays inside the world. The list
        // of squares is already made, so this border is decoded for its neighbours without being
        // marked as laid out.
        if (std::int64_t{decodeArea_.x0} - side > -std::int64_t{kWorldX})
            decodeArea_.x0 = wrap32(decodeArea_.x0 - side);
        if (std::int64_t{decodeArea_.x1} + side < kWorldX) decodeArea_.x1 = wrap32(decodeArea_.x1 + side);
        if (std::int64_t{decodeArea_.y0} - side > -std::int64_t{kWorldY})
            decodeArea_.y0 = wrap32(decodeArea_.y0 - side);
        if (std::int64_t{decodeArea_.y1} + side < kWorldY) decodeArea_.y1 = wrap32(decodeArea_.y1 + side);
        capWidth();
    }
    return 1;
}

void TiledLabelLayout::buildDecodeRuns() {
    decodeRuns_.resize(0);
    decodeTiles_.resize(0);
    cachedRuns_.resize(0);
    decodeArea_ = os::Rect();
    if (budgetTiles_.isEmpty()) return;
    // Row by row, then from left to right: dropping duplicates, merging runs and the binary search
    // below all depend on this order.
    std::sort(budgetTiles_.begin(), budgetTiles_.end(), [](const TileRun& a, const TileRun& b) {
        return a.rect.y0 != b.rect.y0 ? a.rect.y0 < b.rect.y0 : a.rect.x0 < b.rect.x0;
    });
    std::uint32_t unique = 0;
    for (std::uint32_t i = 0; i < budgetTiles_.size(); ++i)
        if (unique == 0 || !(budgetTiles_[unique - 1].rect == budgetTiles_[i].rect))
            budgetTiles_[unique++] = budgetTiles_[i];
    budgetTiles_.resize(unique);
    // The single squares are copied out before mergeTileRuns grows the rectangles in place.
    for (const TileRun& t : budgetTiles_) {
        (void)decodeTiles_.pushBack(t.rect);
        decodeArea_.extendByRect(t.rect);
    }
    mergeTileRuns(budgetTiles_, decodeRuns_);
    // The list is now reused for the opposite: the squares inside the area's box that are not to
    // be decoded. The loops visit them in the order that merging needs.
    budgetTiles_.resize(0);
    const std::int64_t side = tileSide();
    for (std::int64_t y = decodeArea_.y0; y <= decodeArea_.y1; y += side)
        for (std::int64_t x = decodeArea_.x0; x <= decodeArea_.x1; x += side) {
            const os::Rect square(wrap32(x), wrap32(y), wrap32(x + side - 1), wrap32(y + side - 1));
            // The comparison must match the sort above, or the search would miss squares that are
            // in the list.
            const bool missing = std::binary_search(decodeTiles_.begin(), decodeTiles_.end(), square,
                                                    [](const os::Rect& a, const os::Rect& b) {
                                                        return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0;
                                                    });
            if (missing) continue;
            TileRun run;
            run.rect = square;
            (void)budgetTiles_.pushBack(run);
        }
    if (!budgetTiles_.isEmpty()) mergeTileRuns(budgetTiles_, cachedRuns_);
}

// --- Label-mode answers ----------------------------------------------------------------------

bool TiledLabelLayout::areaOverlaps(const os::Rect& r) const {
    if (!r.overlaps(decodeArea_)) return false;
    // With no run or a single one the box is exact; only several runs can leave holes in it that
    // have to be tested.
    if (decodeRuns_.size() <= 1) return true;
    for (const os::Rect& run : decodeRuns_)
        if (r.overlaps(run)) return true;
    return false;
}

bool TiledLabelLayout::areaHoldsPoint(const os::Point& p) const {
    if (!decodeArea_.containsPoint(p)) return false;
    if (decodeRuns_.size() <= 1) return true;
    for (const os::Rect& run : decodeRuns_)
        if (run.containsPoint(p)) return true;
    return false;
}

// Answers 0 for a rectangle outside the area, 1 for one wholly inside and 2 for one partly inside.
// With several runs, one that lies in the box but touches a square not being decoded counts as
// partly inside.
std::int32_t TiledLabelLayout::areaClassify(const os::Rect& r) const {
    if (!r.overlaps(decodeArea_)) return 0;
    if (decodeRuns_.size() <= 1) return decodeArea_.containsRect(r) ? 1 : 2;
    bool any = false;
    for (const os::Rect& run : decodeRuns_)
        if (r.overlaps(run)) any = true;
    if (!any) return 0;
    if (!decodeArea_.containsRect(r)) return 2;
    for (const os::Rect& run : cachedRuns_)
        if (r.overlaps(run)) return 2;
    return 1;
}

// --- The collection pass -----------------------------------------------------------------------

void TiledLabelLayout::beginCollect() {
    decodeWatch_.start();
    // A pass begun but not ended gives its lock back first. The new lock is held until endCollect
    // while the queue calls lock again on their own, so the lock has to be one that nests.
    collectLock_.reset();
    collectLock_.emplace(*holder_);
}

void TiledLabelLayout::endCollect(bool dirtyOnly) {
    if (currentLevel_ < 0) {
        collectLock_.reset();
        return;
    }
    {
        os::CacheWork lock(*holder_);
        // A pass over dirty tiles only takes their marks off; the decode lists and the time per
        // tile stay as they are.
        if (dirtyOnly) {
            for (LabelTile* tile : levels_[currentLevel_]) tile->layoutFlagB_ = 0;
        } else {
            for (const os::Rect& square : decodeTiles_) {
                // A square that received no label gets its tile here, so that it does not count as
                // missing again in the next frame.
                LabelTile* tile = findOrCreateTile(square);
                // Done before the test for null: a square whose tile could not be made does not
                // stay pending either.
                removePending(square);
                if (tile == nullptr) continue;
                tile->laidOut_ = true;
                tile->layoutFlagB_ = 0;
                // Squares decoded from the pending list are laid out but not closed by this pass.
                if (pendingMode == 0) tile->closed_ = true;
            }
            if (!decodeTiles_.isEmpty()) {
                // The time of the whole pass is shared evenly: 40 ms for 4 squares gives 10 *
                // 65536. The list is known not to be empty, so the division holds.
                const std::int64_t perTile = (std::int64_t{decodeWatch_.elapsed()} * 65536) /
                                             static_cast<std::int64_t>(decodeTiles_.size());
                std::int32_t& ms = tileMs_[currentLevel_];
                // A running mean of about 0.6 of the old value and 0.4 of the new one: 10 ms
                // before and 20 ms now give about 14 ms. The first measurement is taken as it is.
                const std::int64_t mixed =
                    ms == 0 ? perTile : ((std::int64_t{ms} * 0x999A) >> 16) + ((perTile * 0x6666) >> 16);
                ms = clampToInt(mixed);
            }
            pendingMode = 0;
            decodeRuns_.resize(0);
            decodeTiles_.resize(0);
            cachedRuns_.resize(0);
        }
    }
    // Given back last, after the inner lock has ended, so the tiles stay locked through the whole
    // update.
    collectLock_.reset();
}

// --- Queueing ------------------------------------------------------------------------------------

void TiledLabelLayout::queuePointLabel(MapRenderContext& ctx, std::uint16_t typeRank, const LabelStyle& style,
                                       const map::PointLabelRequest& label) {
    os::CacheWork lock(*holder_);
    if (currentLevel_ < 0) return;
    context_ = &ctx;
    const auto level = static_cast<std::uint8_t>(std::min<std::uint32_t>(ctx.view().scaleLevel(), 255));
    const std::int32_t pinnedIndex = findPinned(label.typeCode, label.labelText, label.point, level, 255);
    // A pinned entry that matches this label has its anchor moved to the label's point, even if
    // the tile then turns the label away.
    if (pinnedIndex >= 0) setPinnedAnchor(pinnedIndex, label.point, level);
    LabelTile* tile = findOrCreateTile(tileSquareAt(label.point.x, label.point.y, tileShift_));
    // Point labels are refused as soon as the tile is decoded, while the other queue calls go by
    // isFinished.
    if (tile == nullptr || isDecoded(*tile)) return;
    PointLabelObject object;
    object.iconName = label.styleName;
    object.name = label.labelText;
    object.point = label.point;
    object.textStyle = style.font;
    object.type = label.typeCode;
    object.level = level;
    object.showName = label.showText;
    const LabelTextLook look = lookOf(style);
    tile->layoutPointLabel(ctx, typeRank, &look, object);
}

void TiledLabelLayout::queueAreaLabel(MapRenderContext& ctx, std::uint16_t type, const os::String& text,
                                      std::int32_t nameId, const os::Point* points, std::uint32_t count,
                                      bool flag) {
    os::CacheWork lock(*holder_);
    if (currentLevel_ < 0 || points == nullptr || count == 0) return;
    context_ = &ctx;
    os::Rect bounds;
    bounds.extendPoints(points, count);
    // The middle of the bounding box picks one tile, so an area reaching over several tiles is
    // offered only once. The sum is taken in 64 bits to avoid overflow.
    const auto mx = static_cast<std::int32_t>((std::int64_t{bounds.x0} + bounds.x1) / 2);
    const auto my = static_cast<std::int32_t>((std::int64_t{bounds.y0} + bounds.y1) / 2);
    const os::Rect square = tileSquareAt(mx, my, tileShift_);
    // Tested before the lookup, so no tile is made for a square out of view.
    if (!ctx.isRectVisible(square, false)) return;
    LabelTile* tile = findOrCreateTile(square);
    if (tile == nullptr || isFinished(*tile)) return;
    Skin* skin = ctx.skin();
    const LabelStyle* style = skin ? skin->polygonLabelStyle(ctx.view(), type) : nullptr;
    // Without a skin or a style for this type the label is dropped, though its tile may have been
    // made by now.
    if (style == nullptr) return;
    const LabelTextLook look = lookOf(*style);
    tile->addAreaLabel(type, text, nameId, points, count, flag, &look);
}

void TiledLabelLayout::queueAreaPointLabel(MapRenderContext& ctx, std::uint16_t type, const os::String& text,
                                           const os::Point3& at) {
    os::CacheWork lock(*holder_);
    if (currentLevel_ < 0) return;
    context_ = &ctx;
    // The tile follows from the given point alone, and unlike in queueAreaLabel there is no
    // visibility test.
    LabelTile* tile = findOrCreateTile(tileSquareAt(at.x, at.y, tileShift_));
    if (tile == nullptr || isFinished(*tile)) return;
    Skin* skin = ctx.skin();
    const LabelStyle* style = skin ? skin->polygonLabelStyle(ctx.view(), type) : nullptr;
    if (style == nullptr) return;
    const LabelTextLook look = lookOf(*style);
    tile->addCenteredLabel(at, text, &look);
}

// Has no frame of its own and uses the context of the last call that set one; without it
// createTile makes no tile and the text is dropped.
void TiledLabelLayout::queueTextLabel(const os::Point& p, const os::String& text) {
    os::CacheWork lock(*holder_);
    if (currentLevel_ < 0) return;
    LabelTile* tile = findOrCreateTile(tileSquareAt(p.x, p.y, tileShift_));
    if (tile == nullptr || isFinished(*tile)) return;
    tile->layoutUserPoint(p, text);
}

// False means that this kind of line carries no name at the current view; look is then left
// untouched.
bool TiledLabelLayout::lineLook(MapRenderContext& ctx, std::int32_t type, std::int32_t roadClass,
                                LabelTextLook& look) const {
    if (currentLevel_ < 0) return false;
    Skin* skin = ctx.skin();
    const LabelStyle* style = skin ? skin->lineLabelStyle(ctx.view(), static_cast<std::uint32_t>(type),
                                                          static_cast<std::uint32_t>(roadClass))
                                   : nullptr;
    if (style == nullptr) return false;
    look = lookOf(*style);
    return true;
}

namespace {

PathPoint pathPointOf(const os::Point& p) { return PathPoint{p.x, p.y, 0}; }
PathPoint pathPointOf(const os::Point3& p) { return PathPoint{p.x, p.y, p.z}; }

// The two overloads let queueLine be written once: the point type picks the registry call, and
// only points with a z bring heights along.
StreetChainSet* addStreetPiece(StreetRegistry& streets, const os::Point* points, std::uint32_t count,
                               std::int32_t nameId, const os::String& text, std::int32_t wordA,
                               std::int32_t wordB) {
    return streets.addPiece(points, count, nameId, text, wordA, wordB);
}

StreetChainSet* addStreetPiece(StreetRegistry& streets, const os::Point3* points, std::uint32_t count,
                               std::int32_t nameId, const os::String& text, std::int32_t wordA,
                               std::int32_t wordB) {
    return streets.addPieceWithHeights(points, count, nameId, text, wordA, wordB);
}

}  // namespace

template <class LinePoint>
void TiledLabelLayout::queueLine(MapRenderContext& ctx, std::uint16_t type, std::int32_t roadClass,
                                 const os::String& text, std::int32_t nameId, const LinePoint* points,
                                 std::uint32_t count, std::int32_t priority, std::int32_t wordA,
                                 std::int32_t wordB) {
    if (points == nullptr || count < 2) return;
    os::CacheWork lock(*holder_);
    LabelTextLook look;
    // Comes before the registry is touched, so lines without a label style add no street chain.
    if (!lineLook(ctx, type, roadClass, look)) return;
    // The buffer only grows and is shared by all calls, which the lock above makes possible. If it
    // cannot grow, the line is dropped.
    if (lineScratch_.size() < count && !lineScratch_.resize(count)) return;
    for (std::uint32_t i = 0; i < count; ++i) lineScratch_[i] = pathPointOf(points[i]);
    StreetChainSet* chains =
        streets_ ? addStreetPiece(*streets_, points, count, nameId, text, wordA, wordB) : nullptr;
    offerLine(ctx, type, text, nameId, lineScratch_.data(), count, priority, look, chains);
}

void TiledLabelLayout::queueLineLabel(MapRenderContext& ctx, std::uint16_t type, std::int32_t roadClass,
                                      const os::String& text, std::int32_t nameId, const os::Point* points,
                                      std::uint32_t count, std::int32_t priority, std::int32_t wordA,
                                      std::int32_t wordB) {
    queueLine(ctx, type, roadClass, text, nameId, points, count, priority, wordA, wordB);
}

void TiledLabelLayout::queueLineLabel3D(MapRenderContext& ctx, std::uint16_t type, std::int32_t roadClass,
                                        const os::String& text, std::int32_t nameId, const os::Point3* points,
                                        std::uint32_t count, std::int32_t priority, std::int32_t wordA,
                                        std::int32_t wordB) {
    queueLine(ctx, type, roadClass, text, nameId, points, count, priority, wordA, wordB);
}

void TiledLabelLayout::offerLine(MapRenderContext& ctx, std::int32_t type, const os::String& text,
                                 std::int32_t nameId, const PathPoint* points, std::uint32_t count,
                                 std::int32_t priority, const LabelTextLook& look, StreetChainSet* chains) {
    if (currentLevel_ < 0 || count < 2) return;
    context_ = &ctx;
    const auto rank = static_cast<std::uint16_t>(std::clamp(priority, 0, 0xFFFF));
    // Remembered across segments, so a run of short segments inside one tile offers the line once.
    // A line that leaves a tile and comes back offers it again.
    os::Rect last;
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        TileLineWalker walker;
        walker.init(os::Point{points[i].x, points[i].y}, os::Point{points[i + 1].x, points[i + 1].y},
                    tileShift_);
        // A bound of 16384 squares per segment; the walk normally ends below, when the walker is
        // done or stays on the same square.
        for (std::int32_t guard = 0; guard < 4 * static_cast<std::int32_t>(kMaxTilesAcross); ++guard) {
            const os::Rect square = walker.current;
            if (!(square == last)) {
                last = square;
                if (ctx.isRectVisible(square, false)) {
                    LabelTile* tile = findOrCreateTile(square);
                    if (tile != nullptr && !isFinished(*tile))
                        tile->addRoadLabel(static_cast<std::int16_t>(type), rank, text, nameId, chains,
                                           &look);
                }
            }
            walker.next();
            if (walker.done || walker.current == square) break;
        }
    }
}

// Offers a label that sticks out at the west (-1) or east (1) side to the tile there, making that
// tile if needed. False when the level or context is not set, the neighbour is out of view or
// cannot be made, or it refuses the label.
bool TiledLabelLayout::queueNeighbourLabel(LabelTile& from, const MapViewport& view, const os::Rect& outside,
                                           std::int32_t direction, std::int32_t index,
                                           const MapLabel& newcomer, bool coarse) {
    if (currentLevel_ < 0 || context_ == nullptr || (direction != -1 && direction != 1)) return false;
    const os::Rect& b = from.keyRect_;
    const std::int64_t side = tileSide();
    const std::int64_t mx = (std::int64_t{b.x0} + b.x1) / 2 + direction * side;
    const std::int64_t my = (std::int64_t{b.y0} + b.y1) / 2;
    if (mx < INT32_MIN || mx > INT32_MAX) return false;
    const os::Rect square =
        tileSquareAt(static_cast<std::int32_t>(mx), static_cast<std::int32_t>(my), tileShift_);
    if (!context_->isRectVisible(square, true)) return false;
    LabelTile* tile = findOrCreateTile(square);
    if (tile == nullptr) return false;
    // The box changes to the neighbour's pixel origin: with a tile 256 pixels wide, 250..270
    // becomes -6..14 in the east neighbour and 506..526 in the west one.
    const std::int64_t shift = -std::int64_t{direction} * from.pixelWidth();
    const os::Rect moved(clampToInt(outside.x0 + shift), outside.y0, clampToInt(outside.x1 + shift),
                         outside.y1);
    return tile->acceptFromNeighbour(view, moved, direction, index, newcomer, coarse);
}

// --- Memory ------------------------------------------------------------------------------------

std::uint32_t TiledLabelLayout::clear(bool releaseAll) {
    std::uint64_t freed = 0;
    icons_.resize(0);
    for (std::int32_t level = 0; level < kLevelCount; ++level) {
        os::Vector<LabelTile*>& list = levels_[level];
        for (LabelTile* tile : list) {
            // Links are cut without looking at the other side, as every tile of every level loses
            // its own in the same loop.
            for (TileNeighbour& n : tile->neighbours_) n = TileNeighbour{};
            freed += tile->reset(releaseAll);
            if (!recycled_.pushBack(tile)) delete tile;
        }
        if (releaseAll) {
            freed += std::uint64_t{list.capacity()} * sizeof(LabelTile*);
            list.clearAndFree();
        } else {
            list.resize(0);
        }
    }
    if (releaseAll) {
        freed += std::uint64_t{pendingTiles_.capacity()} * sizeof(os::Rect);
        pendingTiles_.clearAndFree();
        freed += pools_.releaseChunks();
    } else {
        pendingTiles_.resize(0);
    }
    // The chains live only as long as tiles refer to them, and no level holds a tile any more.
    if (streets_ != nullptr) {
        freed += streets_->byteSize();
        streets_->clear();
    }
    relayoutNeeded = 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(freed, UINT32_MAX));
}

std::uint32_t TiledLabelLayout::releaseMemory(std::uint32_t wanted) {
    // Measured first, because destroyTiles empties the lists that the sum is made from. No lock is
    // taken in this method; it belongs to whoever calls release.
    const std::uint32_t used = usedBytes();
    icons_.resize(0);
    for (std::int32_t level = 0; level < kLevelCount; ++level)
        for (LabelTile* tile : levels_[level])
            for (TileNeighbour& n : tile->neighbours_) n = TileNeighbour{};
    destroyTiles();
    // If the tiles alone covered the demand, the pending squares, street chains and pools are
    // kept; otherwise they go as well.
    if (wanted < used) return used;
    std::uint64_t total = std::uint64_t{used} + clear(true) + pools_.releaseChunks();
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, UINT32_MAX));
}

// --- What the tiles read of the skin ---------------------------------------------------------

std::int32_t TiledLabelLayout::scaleFactor() const {
    Skin* skin = context_ ? context_->skin() : nullptr;
    // Only the low byte counts, and the result is never below 1: 0x0203 gives 3, while 0x0200 or
    // no skin gives 1.
    const std::int32_t f = skin ? (skin->logPixel() & 0xFF) : 1;
    return f > 0 ? f : 1;
}

std::uint32_t TiledLabelLayout::mapStyleWord(std::int32_t word) const {
    Skin* skin = context_ ? context_->skin() : nullptr;
    return skin ? skin->mapStyleWord(word) : 0;
}

os::Point TiledLabelLayout::userPointMarkerSize() const {
    Skin* skin = context_ ? context_->skin() : nullptr;
    return skin ? skin->textEffectOffset2() : os::Point{0, 0};
}

void TiledLabelLayout::pointIcon(const MapViewport& view, std::uint16_t type, const os::String& iconName,
                                 std::uint8_t, LabelIconSpec& out, bool& centered) {
    // Both results are set first, so a caller finds no icon and no centring when there is no skin.
    out = kNoLabelIcon;
    centered = false;
    Skin* skin = context_ ? context_->skin() : nullptr;
    if (skin == nullptr) return;
    std::uint8_t flag = 0;
    skin->pointIcon(type, iconName, Skin::kNoStars, view, false, out, flag);
    centered = flag != 0;
}

void TiledLabelLayout::labelIcon(MapRenderContext& frame, std::uint16_t type, const os::String& iconName,
                                 std::uint8_t variant, std::int32_t screenRow, bool alternate,
                                 LabelIconSpec& out, bool& centered) {
    // Works like pointIcon, but takes skin, view and screen height from the frame passed in and
    // not from the stored context.
    out = kNoLabelIcon;
    centered = false;
    Skin* skin = frame.skin();
    if (skin == nullptr) return;
    std::uint8_t flag = 0;
    skin->labelIcon(type, iconName, variant, frame.view(), frame.screen().height, screenRow, alternate, out,
                    flag);
    centered = flag != 0;
}

std::uint16_t TiledLabelLayout::iconSizeClass(MapRenderContext& frame, std::int32_t screenRow) {
    Skin* skin = frame.skin();
    // Without a skin the scale level itself serves as the class.
    if (skin == nullptr) return static_cast<std::uint16_t>(frame.view().scaleLevel());
    return skin->iconSizeClass(frame.view(), frame.screen().height, screenRow);
}

// Both must match: the same text and an anchor inside the box. A pinned label of the same name
// elsewhere does not count.
bool TiledLabelLayout::hasOwnLabelIn(const os::String& text, const os::Rect& nameBox) const {
    for (const PinnedEntry& p : pinned_)
        if (p.text == text && nameBox.containsPoint(p.point)) return true;
    return false;
}

}  // namespace render
