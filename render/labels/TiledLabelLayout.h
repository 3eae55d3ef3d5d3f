// The label layout of a map window: a cache that keeps, per scale level, the
// labels of square map tiles, so that labels stay where they were while the
// user pans and only new ground has to be decoded for them.  A label pass
// decodes the map a second time in label mode and hands every labelled
// object to the queueing operations below; the draw pass places and draws
// the cached labels of the visible tiles every frame.
//
// Tiles: at a level a tile is the square of side 1 << tileShift whose
// corners are multiples of the side.  Map y grows to the north.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/memory/MemoryPressure.h"
#include "base/memory/RefObject.h"
#include "base/system/Clock.h"
#include "base/text/String.h"
#include "render/context/LabelLayout.h"
#include "render/labels/LabelRecords.h"
#include "render/labels/LabelTile.h"

namespace graphics {
class Bitmap;
}

namespace os {
class UnitPreferences;
}

namespace render {

class LabelDrawTarget;
class MapViewport;
class PainterLabelTarget;
class ScreenLabelSet;
class StreetRegistry;

// --- Tile arithmetic ----------------------------------------------------------------

// The square of side 1 << shift that holds the point (inclusive bounds).
os::Rect tileSquareAt(std::int32_t x, std::int32_t y, std::int32_t shift);

// log2 of the tile side at the view's level: in a globe view or the Mercator
// projection 40 - levelZoom (+2 for Mercator in GL mode, else -2 at far
// levels); otherwise floor(log2) of the map length of the larger screen
// side, +2 at levels 0 and 1.  Kept within 1..30 so that a side fits.
std::int32_t tileShiftFor(const MapViewport& view, std::int32_t screenWidth, std::int32_t screenHeight,
                          bool glMode);

// A tile of a time-limited pass, while its missing tiles are merged.
struct TileRun {
    os::Rect rect;
    std::int32_t group = 0;
    bool merged = false;
};

// Tiles sorted by (y0, x0) merged into rectangles: neighbours of one row
// join, then a run of the next row with the same x extent joins the run
// above it.  The unmerged rectangles are appended to out.
void mergeTileRuns(os::Vector<TileRun>& tiles, os::Vector<os::Rect>& out);

// The icons of a frame in placement order: lower rank, highlighted, placed
// earlier in the last frame, lower on the screen (by more than two pixels),
// then the larger tile-pixel y and x.  Unplaced labels (-1) count as 0xFFFF.
bool iconOrderBefore(const MapLabel& a, const MapLabel& b);

// A pinned label: the object the user picked, drawn on top with its image
// and name.
struct PinnedEntry {
    os::String text;
    std::int16_t type = -1;
    os::String keyText;
    os::Point point{0, 0};
    os::Rect catchArea{0, 0, 0, 0};
    std::uint8_t level = 0;
    std::uint8_t flagByte = 255;
    std::uint8_t visible = 0;
    std::uint8_t pinnedFlags = 0;
    // The alternative look, chosen when icons of the frame stand under it.
    std::uint8_t alternative = 0;
    LabelIconSpec imageSpec = kNoLabelIcon;
    bool iconCentered = false;
    // 16.16 screen units.
    os::Rect imageRect{0, 0, 0, 0};
    os::Rect textRect{0, 0, 0, 0};
    os::RefPtr<graphics::Bitmap> image;
};

// The square of half side h around a pinned point: 2^30 below level 3,
// else 2^30 >> (level - 2).
os::Rect pinnedCatchArea(const os::Point& point, std::int32_t level);

// The cells of a street name's path in the eight tiles around its own: a
// check that they are free and a claim that marks them.
class TileNeighbourhood {
public:
    // Reasons of the last failure.
    static constexpr std::uint8_t kBlocked = 1;
    static constexpr std::uint8_t kNoTile = 2;
    static constexpr std::uint8_t kNotFinished = 3;
    static constexpr std::uint8_t kChecking = 4;

    struct Record {
        LabelTile* tile = nullptr;
        std::int32_t lineRecord = -1;
        std::uint8_t loaded = 0;
        std::uint8_t lookedUp = 0;
        std::uint8_t usable = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
    };

    class CellVisitor {
    public:
        virtual ~CellVisitor() = default;
        virtual bool enterTile(Record& record, LabelTile& tile) = 0;
        virtual bool visitCell(std::uint16_t& cell) = 0;
    };

    explicit TileNeighbourhood(class TiledLabelLayout& layout) : layout_(layout) {}

    void setUp(const LabelTile& tile, std::int32_t side);
    bool walkSegment(const PathPoint& p0, const PathPoint& p1, std::int32_t bandWidth, CellVisitor& visitor);
    bool visitCell(std::int32_t cellX, std::int32_t cellY, CellVisitor& visitor);
    bool cellAt(std::int32_t dx, std::int32_t dy, Record*& out);
    // Bit i for every record that was loaded.
    std::uint16_t touchedMask() const;

    std::uint8_t status() const { return status_; }
    void setStatus(std::uint8_t s) { status_ = s; }
    Record* current() const { return current_; }
    const Record& record(std::int32_t i) const { return records_[i]; }
    std::int32_t side() const { return side_; }
    std::int32_t originX() const { return originX_; }
    std::int32_t originY() const { return originY_; }

private:
    TiledLabelLayout& layout_;
    std::int32_t originX_ = 0;
    std::int32_t originY_ = 0;
    std::int32_t side_ = 1;
    std::int32_t cellCols_ = 1;
    std::int32_t cellRows_ = 1;
    std::int32_t cellWidth_ = 1;
    std::int32_t cellHeight_ = 1;
    Record* current_ = nullptr;
    Record records_[9];
    std::uint8_t status_ = kChecking;
};

class TiledLabelLayout final : public LabelLayout, public LabelTileOwner {
public:
    // 10 MB of tiles, when at least 50 MB were free at construction.
    static constexpr std::uint32_t kByteBudget = 0xA00000;
    static constexpr std::size_t kBudgetThreshold = 0x3200000;
    static constexpr std::int32_t kLevelCount = 32;
    // The limits of the world in map units.
    static constexpr std::int32_t kWorldX = 0x40000000;
    static constexpr std::int32_t kWorldY = 0x20000000;
    // The widest decode area outside the Mercator projection.
    static constexpr std::int32_t kMaxDecodeWidth = 0x3FFFFFFF;
    // The free margin a text hidden in the last frame needs to come back.
    static constexpr std::int32_t kHiddenMargin = 0xA0000;

    // availableBytes decides the budget (tests pass their own); the target
    // is where labels are measured and drawn (not owned).  Without one the
    // layout draws on the frame's painter with the frame's skin.
    explicit TiledLabelLayout(std::size_t availableBytes, LabelDrawTarget* target = nullptr);
    TiledLabelLayout();
    ~TiledLabelLayout() override;
    TiledLabelLayout(const TiledLabelLayout&) = delete;
    TiledLabelLayout& operator=(const TiledLabelLayout&) = delete;

    void setDrawTarget(LabelDrawTarget* target);

    // --- LabelLayout ---
    os::Rect decodeArea() const override { return decodeArea_; }
    bool areaHoldsPoint(const os::Point& p) const override;
    bool areaOverlaps(const os::Rect& r) const override;
    std::int32_t areaClassify(const os::Rect& r) const override;
    void beginCollect() override;
    void endCollect(bool dirtyOnly) override;
    bool hasMissingTiles() const override;
    bool hasDirtyTiles() const override;
    void dirtyTileRects(os::Vector<os::Rect>& out) const override;
    void markDirty(const os::Vector<os::Rect>& rects) override;
    std::int32_t computeDecodeArea(MapRenderContext& ctx, bool limitByTime, bool force) override;
    void beginFrame(MapRenderContext& ctx) override;
    void updateVisibility(MapRenderContext& ctx) override;
    void reset() override;
    void drawPending(MapRenderContext& ctx) override;
    void drawTextLabels(MapRenderContext& ctx) override;
    void draw(MapRenderContext& ctx) override;
    void queueTextLabel(const os::Point& p, const os::String& text) override;
    void collectIconPoints(os::Vector<os::Point>& out) const override;
    void collectWeatherPlaces(os::Vector<WeatherPlace>& out) const override;
    void detach() override;
    void addLineObstacle(const os::Point* points, std::uint32_t count, std::int32_t width,
                         std::int32_t flags) override;
    void queueAreaLabel(MapRenderContext& ctx, std::uint16_t type, const os::String& text,
                        std::int32_t nameId, const os::Point* points, std::uint32_t count,
                        bool flag) override;
    void queueAreaPointLabel(MapRenderContext& ctx, std::uint16_t type, const os::String& text,
                             const os::Point3& at) override;
    void queueLineLabel(MapRenderContext& ctx, std::uint16_t type, std::int32_t roadClass,
                        const os::String& text, std::int32_t nameId, const os::Point* points,
                        std::uint32_t count, std::int32_t priority, std::int32_t wordA,
                        std::int32_t wordB) override;
    void queueLineLabel3D(MapRenderContext& ctx, std::uint16_t type, std::int32_t roadClass,
                          const os::String& text, std::int32_t nameId, const os::Point3* points,
                          std::uint32_t count, std::int32_t priority, std::int32_t wordA,
                          std::int32_t wordB) override;
    void queuePointLabel(MapRenderContext& ctx, std::uint16_t typeRank, const LabelStyle& style,
                         const map::PointLabelRequest& label) override;
    bool pinnedScreenRect(const PinnedLabel& label, os::Rect& out) const override;
    void addPinned(PinnedLabel& label) override;
    void removePinned(const PinnedLabel& label) override;
    bool pinnedAt(const os::Rect& square, std::uint16_t& type, os::Point& point,
                  std::uint8_t& flag) const override;

    // --- LabelTileOwner ---
    LabelRecordPools& recordPools() override { return pools_; }
    StreetRegistry* streetRegistry() override { return streets_; }
    LabelDrawTarget& drawTarget() override;
    const os::Rect& screenRect() const override { return screenRect_; }
    const os::Rect& screenRect16() const override { return screenRect16_; }
    bool hasScreenMask() const override { return maskPainter != nullptr; }
    bool isMasked(std::int32_t screenX, std::int32_t screenY) const override;
    bool overlapsExcluded(const os::Rect& rect16) const override;
    bool queueNeighbourLabel(LabelTile& from, const MapViewport& view, const os::Rect& outside,
                             std::int32_t direction, std::int32_t index, const MapLabel& newcomer,
                             bool coarse) override;
    bool reserveLinePath(LabelTile& from, std::int32_t key, std::int32_t halfHeight, const PathPoint* points,
                         std::uint32_t count, bool& suspended) override;
    std::int32_t scaleFactor() const override;
    std::uint32_t mapStyleWord(std::int32_t word) const override;
    os::Point userPointMarkerSize() const override;
    void pointIcon(const MapViewport& view, std::uint16_t type, const os::String& iconName,
                   std::uint8_t variant, LabelIconSpec& out, bool& centered) override;
    void labelIcon(MapRenderContext& frame, std::uint16_t type, const os::String& iconName,
                   std::uint8_t variant, std::int32_t screenRow, bool alternate, LabelIconSpec& out,
                   bool& centered) override;
    std::uint16_t iconSizeClass(MapRenderContext& frame, std::int32_t screenRow) override;
    bool hasOwnLabelIn(const os::String& text, const os::Rect& nameBox) const override;

    // --- The cache ---
    std::int32_t currentLevel() const { return currentLevel_; }
    std::int32_t tileShift() const { return tileShift_; }
    std::int32_t tileSide() const { return std::int32_t{1} << tileShift_; }
    bool hasBudget() const { return byteBudget_ != 0; }
    // The tile that holds the point at the current level, or null.
    LabelTile* tileAt(const os::Point& p) const;
    bool hasTile(std::int32_t x0, std::int32_t y0, bool finishedOnly) const;
    // A tile for the square at the current level: a spare one or a new one,
    // prepared and linked to its neighbours.  Null when memory ran out.
    LabelTile* createTile(const os::Rect& square);
    LabelTile* findOrCreateTile(const os::Rect& square);
    const os::Vector<LabelTile*>& tilesOfLevel(std::int32_t level) const;
    std::uint32_t spareTileCount() const { return recycled_.size(); }
    void addPending(const os::Rect& square);
    void removePending(const os::Rect& square);
    const os::Vector<os::Rect>& pendingTiles() const { return pendingTiles_; }
    const os::Vector<os::Rect>& decodeRuns() const { return decodeRuns_; }
    const os::Vector<os::Rect>& decodeTiles() const { return decodeTiles_; }
    const os::Vector<os::Rect>& cachedRuns() const { return cachedRuns_; }
    // Milliseconds per tile of the level's label passes, 16.16.
    std::int32_t tileMs(std::int32_t level) const;
    // Tile content plus the level lists.
    std::uint32_t usedBytes() const;
    // Every tile to spare, content released; with releaseAll the storage of
    // the lists and pools too.  The bytes freed.
    std::uint32_t clear(bool releaseAll);
    // The memory-pressure release: deletes every tile; when wanted is less
    // than what was in use that is the answer, else everything is released.
    std::uint32_t releaseMemory(std::uint32_t wanted);
    // True when the view is tilted, rotated or a globe: collisions are then
    // settled on the screen.
    static bool viewIsTransformed(const MapViewport& view);
    // The layout's stand-in for its state bytes, as the tile keeps them.
    static bool isFinished(const LabelTile& tile) { return tile.closed_; }
    static bool isDecoded(const LabelTile& tile) { return tile.laidOut_; }
    static bool isDirty(const LabelTile& tile) { return tile.layoutFlagB_ != 0; }
    static bool isVisible(const LabelTile& tile) { return tile.layoutFlagA_ != 0; }
    TileNeighbourhood& neighbourhood() { return neighbourhood_; }
    os::CacheBase& holder() const { return *holder_; }

    // --- The draw pass ---
    ScreenLabelSet& lineSet() { return *lineSet_; }
    ScreenLabelSet& iconSet() { return *iconSet_; }
    const os::Rect& exclusion() const { return exclusion_; }
    // The draw pass's terms: the screen in pixels and 16.16 below the
    // horizon, the exclusion rectangle of the position cursor.
    void prepareDraw(MapRenderContext& ctx);
    // Every entry of the icon list not hidden whose box meets a pinned
    // label's image is hidden; pinned labels get their image and text boxes.
    void layoutPinned(MapRenderContext& ctx);
    void drawIconTexts(MapRenderContext& ctx);
    void drawPinnedTexts(MapRenderContext& ctx);
    void drawPinnedImages(MapRenderContext& ctx);
    // An entry of the frame's icon list and the tile it belongs to.
    struct IconRef {
        MapLabel* label;
        LabelTile* tile;
    };
    const os::Vector<IconRef>& icons() const { return icons_; }
    // The pixel rectangle the position cursor took in this frame: labels
    // keep out of it.  Empty: none.
    void setCursorRect(const os::Rect& pixels);

    // --- Pinned labels ---
    std::int32_t addPinnedEntry(std::uint16_t type, const os::String& text, const os::Point& point,
                                std::uint8_t level, const os::Rect& pixelRect, const os::String& keyText,
                                std::uint8_t flagByte);
    std::int32_t findPinned(std::uint16_t type, const os::String& text, const os::Point& point,
                            std::uint8_t level, std::uint8_t flagByte) const;
    void setPinned(std::int32_t index, std::uint16_t type, const os::String& keyText, const os::Point& point,
                   std::uint8_t level, const os::Rect& pixelRect, const os::String& text,
                   std::uint8_t flagByte);
    void setPinnedAnchor(std::int32_t index, const os::Point& point, std::uint8_t level);
    void refreshPinned(std::uint16_t type, const os::String& text, const os::Point& point, std::uint8_t level,
                       std::uint8_t flagByte);
    bool removePinnedAt(std::int32_t index);
    const os::Vector<PinnedEntry>& pinned() const { return pinned_; }

private:
    struct LevelUse;
    void lockedBeginFrame(MapRenderContext& ctx);
    // The frame's painter and skin into the layout's own target.
    void takeFrame(MapRenderContext& ctx);
    void trim(MapRenderContext& ctx);
    void evict(MapRenderContext& ctx);
    std::uint32_t evictLevel(MapRenderContext& ctx, std::int32_t level, std::int32_t margin);
    std::uint32_t evictTile(std::int32_t level, std::uint32_t index);
    void unlinkTile(LabelTile& tile);
    void touchLevel(std::int32_t level);
    LabelTile* allocTile();
    void linkNeighbours(LabelTile& tile);
    void destroyTiles();
    os::Rect clipTileRect(MapRenderContext& ctx) const;
    template <class Visit>
    void visitTiles(MapRenderContext& ctx, const os::Rect& rect, bool usePending, Visit&& visit,
                    const os::Rect* bounds) const;
    void buildDecodeRuns();
    bool squareVisible(const os::Rect& square) const;
    // The skin's label look of a line type; false without one or a level.
    bool lineLook(MapRenderContext& ctx, std::int32_t type, std::int32_t roadClass,
                  LabelTextLook& look) const;
    // A line label in 2D or 3D points: registered with its street's chains
    // and offered to the tiles it crosses.
    template <class LinePoint>
    void queueLine(MapRenderContext& ctx, std::uint16_t type, std::int32_t roadClass, const os::String& text,
                   std::int32_t nameId, const LinePoint* points, std::uint32_t count, std::int32_t priority,
                   std::int32_t wordA, std::int32_t wordB);
    // The line offered to every visible tile it crosses, once per tile.
    void offerLine(MapRenderContext& ctx, std::int32_t type, const os::String& text, std::int32_t nameId,
                   const PathPoint* points, std::uint32_t count, std::int32_t priority,
                   const LabelTextLook& look, StreetChainSet* chains);
    void placeIcons(MapRenderContext& ctx);
    void sortIcons();
    void pinnedImageRect(MapRenderContext& ctx, PinnedEntry& p);
    void drawTiles(MapRenderContext& ctx);
    void drawIconImages(MapRenderContext& ctx);
    void appendPlaced(MapRenderContext& ctx, const os::Point& point, const os::Rect& rect16,
                      std::uint16_t type, std::uint8_t level);

    std::int32_t levelCount_;
    os::Vector<LabelTile*> levels_[kLevelCount];
    os::Vector<LabelTile*> recycled_;
    std::uint32_t byteBudget_ = 0;
    // Most recently touched level first.
    os::Vector<std::int32_t> levelOrder_;
    std::int32_t tileShift_ = 20;
    MapRenderContext* context_ = nullptr;
    std::int32_t currentLevel_ = -1;
    std::unique_ptr<ScreenLabelSet> lineSet_;
    std::unique_ptr<ScreenLabelSet> iconSet_;
    TileNeighbourhood neighbourhood_;
    os::CacheBase* holder_ = nullptr;
    os::MemoryPressure::Handle registration_ = nullptr;
    std::optional<os::CacheWork> collectLock_;
    LabelRecordPools pools_;
    std::unique_ptr<StreetRegistry> ownStreets_;
    StreetRegistry* streets_ = nullptr;
    LabelDrawTarget* target_ = nullptr;
    std::unique_ptr<PainterLabelTarget> ownTarget_;
    os::Vector<IconRef> icons_;
    os::Vector<IconRef> iconSort_;
    os::Vector<MapLabel*> iconScratch_;
    mutable os::Vector<SettlementEntry> settlementScratch_;
    Path lineScratch_;
    os::Rect cursorRect_{0, 0, 0, 0};
    os::Vector<PinnedEntry> pinned_;
    os::Vector<os::Rect> pendingTiles_;
    os::Vector<TileRun> budgetTiles_;
    os::Rect decodeArea_;
    os::Vector<os::Rect> decodeRuns_;
    os::Vector<os::Rect> decodeTiles_;
    os::Vector<os::Rect> cachedRuns_;
    std::int32_t tileMs_[kLevelCount] = {};
    os::Stopwatch decodeWatch_{true};
    // Draw-time terms.
    std::int32_t screenWidth_ = 0;
    std::int32_t screenHeight_ = 0;
    os::Rect screenRect_{0, 0, 0, 0};
    os::Rect screenRect16_{0, 0, 0, 0};
    os::Rect exclusion_{0, 0, 0, 0};
    os::Vector<os::Rect> exclusions_;
};

}  // namespace render
