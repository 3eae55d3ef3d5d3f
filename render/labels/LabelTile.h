// One square of the map at one display level and every label anchored in
// it.  The tile lays its labels out in its own raster, the tile pixels,
// which depends only on the view's scale: its layout survives pans and
// rotations and is redone only when the level changes.  Collisions inside
// the tile are settled on two grids of 16-bit cells (a fine one at half a
// small font's line height, and a coarse one twenty times wider for
// icons); collisions with other tiles and with the screen are settled when
// drawing, by the screen label set.
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "render/labels/LabelDrawTarget.h"
#include "render/labels/LabelRecords.h"
#include "render/labels/MapLabel.h"
#include "render/labels/PathCorners.h"

namespace graphics {
class Bitmap;
}

namespace render {

class AreaPolygonStore;
class GridCellVisitor;
class LabelGrid;
class LabelTile;
class MapRenderContext;
class MapViewport;
class PathRunFinder;
class ScreenLabelSet;
class StreetChainSet;
class StreetRegistry;

// What a tile needs of the layout that owns it: the record pools, the
// street registry, the screen rectangles and mask, the drawing target, the
// neighbour tiles, and the skin values the labels read.  The layout
// implements it; tests give a tile an owner of their own.
class LabelTileOwner {
public:
    virtual ~LabelTileOwner() = default;

    virtual LabelRecordPools& recordPools() = 0;
    virtual StreetRegistry* streetRegistry() = 0;
    virtual LabelDrawTarget& drawTarget() = 0;

    // The screen in whole pixels and in 16.16.
    virtual const os::Rect& screenRect() const = 0;
    virtual const os::Rect& screenRect16() const = 0;
    // True when the layout keeps a screen mask.
    virtual bool hasScreenMask() const = 0;
    // True when the layout has a screen mask and the screen pixel lies on a
    // masked part of it.
    virtual bool isMasked(std::int32_t screenX, std::int32_t screenY) const = 0;
    // True when the excluded screen rectangle is not empty and overlaps the
    // 16.16 rectangle.
    virtual bool overlapsExcluded(const os::Rect& rect16) const = 0;

    // A label of the tile crossing its west (direction -1) or east (+1)
    // edge: the neighbour of that side, found or made when its square is
    // visible, is asked to take the outside part (tile pixels of the
    // sender) with acceptFromNeighbour.  False when the neighbour's square
    // is not visible or it refuses.
    virtual bool queueNeighbourLabel(LabelTile& from, const MapViewport& view, const os::Rect& outside,
                                     std::int32_t direction, std::int32_t index, const MapLabel& newcomer,
                                     bool coarse) = 0;
    // Reserves the stretch of a street name that lies outside its tile (the
    // sender's pixels) in the neighbouring tiles; suspended tells that a
    // neighbour cannot answer yet and the stage must be run again later.
    virtual bool reserveLinePath(LabelTile& from, std::int32_t key, std::int32_t halfHeight,
                                 const PathPoint* points, std::uint32_t count, bool& suspended) = 0;

    // --- skin values ---
    // The first byte of the skin's scale list (1 at the base resolution).
    virtual std::int32_t scaleFactor() const = 0;
    // A word of the skin's map style record (its colour list).
    virtual std::uint32_t mapStyleWord(std::int32_t word) const = 0;
    // The size of a user point's marker box in pixels.
    virtual os::Point userPointMarkerSize() const = 0;
    // The icon of a point object in the view, and whether it is centred on
    // its anchor (else it stands on it).
    virtual void pointIcon(const MapViewport& view, std::uint16_t type, const os::String& iconName,
                           std::uint8_t variant, LabelIconSpec& out, bool& centered) = 0;
    // The icon of a label for its screen row in the frame; alternate asks
    // for the variant drawn for contested labels.
    virtual void labelIcon(MapRenderContext& frame, std::uint16_t type, const os::String& iconName,
                           std::uint8_t variant, std::int32_t screenRow, bool alternate, LabelIconSpec& out,
                           bool& centered) = 0;
    // The icon size class of a screen row in a tilted view.
    virtual std::uint16_t iconSizeClass(MapRenderContext& frame, std::int32_t screenRow) = 0;
    // Whether one of the layout's own labels has this text and its map point
    // inside the box (map units, bounds included).
    virtual bool hasOwnLabelIn(const os::String& text, const os::Rect& nameBox) const = 0;
};

// The run finder is made and destroyed where it is defined, so that the
// tile's header needs only its name.
struct PathRunFinderDelete {
    void operator()(PathRunFinder* finder) const;
};
using PathRunFinderPtr = std::unique_ptr<PathRunFinder, PathRunFinderDelete>;
PathRunFinderPtr makePathRunFinder(LabelTile& tile);

// A settlement label for the map's place list.
struct SettlementEntry {
    std::int32_t mapX = 0;
    std::int32_t mapY = 0;
    // 1 when one of the layout's own labels names the place, else the
    // label's text position bits.
    std::uint8_t position = 0;
    // type >> 8.
    std::uint8_t typeClass = 0;
};

// The icon of one of the layout's own labels (the ones it draws itself).
struct OwnLabelIcon {
    std::uint16_t type = 0;
    os::String iconName;
    os::Point mapPoint{0, 0};
    std::uint8_t variant = 0;
    // Asks the skin for the alternate icon.
    bool alternate = false;
    LabelIconSpec iconSpec = kNoLabelIcon;
    bool centered = false;
    os::RefPtr<graphics::Bitmap> image;
    // 16.16 screen units.
    os::Rect box;
};

// One of the nine entries of a tile's neighbourhood.
struct TileNeighbour {
    LabelTile* tile = nullptr;
    // Street paths of that neighbour have been carried into this tile.
    std::uint8_t carried = 0;
};

// Street names counted by priority (0 to 19).
struct StreetBucket {
    std::int32_t start = 0;
    std::int32_t count = 0;
    std::int32_t cursor = 0;
};

class LabelTile {
public:
    static constexpr std::uint32_t kMaxLabels = 4095;
    static constexpr std::int32_t kRoadNumberMargin = 6;
    static constexpr std::int32_t kCoarseFactor = 20;
    static constexpr std::int32_t kUserPointFont = 14;
    static constexpr std::int32_t kTinyFont = 1;
    static constexpr std::int32_t kStreetBucketCount = 20;
    // Words of the skin's map style record.
    static constexpr std::int32_t kTextColourWord = 2;
    static constexpr std::int32_t kOutlineColourWord = 7;

    LabelTile(LabelTileOwner& owner, bool confined);
    ~LabelTile();
    LabelTile(const LabelTile&) = delete;
    LabelTile& operator=(const LabelTile&) = delete;

    // ---- the tile (grids, conversions, stages, life) ----
    // Sets the tile up for a view: scale, size in pixels, grids, and every
    // stage open again.  False when the grids could not be had (the tile is
    // then left with empty grids and holds no labels).
    bool prepare(const MapViewport& view, const os::Rect& mapRect);

    os::Point mapToPixel(std::int32_t x, std::int32_t y) const;
    // z rides along unchanged.
    PathPoint mapToPixelZ(const PathPoint& mapPoint) const;
    os::Point pixelToMap(std::int32_t px, std::int32_t py) const;
    // The pixel carried to the screen through the view (16.16), through its
    // map point.
    os::Point pixelToScreen(std::int32_t px, std::int32_t py, const MapViewport& view) const;
    // With a height (16.16 map units of height, as the path points carry).
    os::Point pixelToScreen3(std::int32_t px, std::int32_t py, std::int32_t z, const MapViewport& view) const;

    // The pixel box lies in [0, pixelWidth] x [0, pixelHeight].
    bool fitsInTile(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) const;
    // True when the layout keeps a screen mask and the cell's centre,
    // carried to the screen, falls on a masked pixel.
    bool cellMasked(const MapViewport& view, std::int32_t column, std::int32_t row, bool coarse) const;
    // The fine cells from (column0, row0) to (column1, row1), inclusive and
    // clamped to the grid, taken for the kind and index when none of them
    // (widened by the road-number margin for kind 4) is held by a live
    // label.  Used by road numbers (4), area labels (5) and centered labels
    // (6).
    bool testAndMarkCells(std::int32_t column0, std::int32_t row0, std::int32_t column1, std::int32_t row1,
                          std::int32_t index, std::int32_t kind);
    bool markRect(const os::Rect& pixelRect, std::int32_t index, std::int32_t kind);

    // Runs the stages not yet done; true when the street stage suspended and
    // the tile must be run again.
    bool runStages(MapRenderContext& frame);
    void draw(MapRenderContext& frame, ScreenLabelSet& screenSet, bool streetsOnly);
    // Makes other the neighbour it is, and marks in this tile the street
    // paths of other that run into it.
    void linkNeighbour(LabelTile& other);
    // The tile's square grown by the reach of its live point labels.
    os::Rect labelBounds();
    // Empties the tile; the bytes released.
    std::uint32_t reset(bool releaseStorage);
    std::uint32_t byteSize() const;
    // Rereads the user-point colours from the skin.
    void refreshSkin(MapRenderContext& frame);

    // ---- point, icon and user-point labels ----
    void layoutPointLabel(MapRenderContext& frame, std::uint16_t priority, const LabelTextLook* style,
                          const PointLabelObject& object);
    void layoutUserPoint(const os::Point& mapPoint, const os::String& text);
    bool testAndMarkText(const MapViewport& view, std::int32_t index, const os::Rect& pixelRect,
                         const MapLabel& newcomer);
    bool testAndMarkIcon(const MapViewport& view, const os::Rect& pixelRect, std::int32_t index,
                         const MapLabel& newcomer, bool& displaced);
    // The outside part of a west or east neighbour's label, in the sender's
    // pixels; direction is the side the sender crossed (-1 west, +1 east).
    bool acceptFromNeighbour(const MapViewport& view, const os::Rect& pixelRect, std::int32_t direction,
                             std::int32_t index, const MapLabel& newcomer, bool coarse);
    // Where a text goes beside an icon.  verticalMode 0 below, 1 above,
    // 2 beside; side 0 right, 1 left.  Pixels or 16.16 alike.
    static os::Rect textRect(const os::Rect& iconBox, const os::Point& anchor, const os::Point& size,
                             std::int32_t gap, std::int32_t verticalMode, std::int32_t side);
    void collectVisible(MapRenderContext& frame, os::Vector<MapLabel*>& out);
    void updateScreenBox(MapRenderContext& frame, MapLabel& label, bool forceIcon, bool refresh);
    void refreshIcon(MapLabel& label, MapRenderContext& frame, bool force);
    void drawUserPoints(MapRenderContext& frame, ScreenLabelSet& screenSet);
    void collectSettlements(MapRenderContext& frame, os::Vector<SettlementEntry>& out);
    void clearDrawIndices();
    void refreshOwnLabelIcon(OwnLabelIcon& label, MapRenderContext& frame);
    // The 16.16 box of an icon of the size at the point.
    static os::Rect iconBox(const os::Point& size, const os::Point& point, bool centered);
    // Equal texts, and the one of the smaller level byte has the other's
    // anchor inside its name box.
    static bool isNearNamesake(const MapLabel& a, const MapLabel& b);
    // The square around a label's anchor within which a namesake counts as
    // the same place: half side 2^30 >> (level - 2) from level 3 on, else
    // 2^30.
    static os::Rect nameBox(std::int32_t mapX, std::int32_t mapY, std::uint8_t level);

    // ---- area and centered labels (AreaLabels.cpp) ----
    void addAreaLabel(std::uint16_t type, const os::String& text, std::int32_t key, const os::Point* points,
                      std::uint32_t count, bool isParallelogram, const LabelTextLook* style);
    void placeAreaLabels();
    bool findAreaSpot(std::int32_t index, os::Point& outPixel);
    void drawAreaLabels(MapRenderContext& frame, ScreenLabelSet& screenSet);
    void addCenteredLabel(const os::Point3& point, const os::String& text, const LabelTextLook* style);
    void placeCenteredLabels(MapRenderContext& frame);
    void drawCenteredLabels(MapRenderContext& frame, ScreenLabelSet& screenSet);

    // ---- road numbers (RoadNumbers.cpp) ----
    void addRoadLabel(std::int16_t type, std::uint16_t priority, const os::String& name, std::int32_t key,
                      StreetChainSet* chains, const LabelTextLook* style);
    // Stage 1.
    bool placeRoadNumbers(MapRenderContext& frame);
    bool findRoadNumberSpot(std::int32_t left, std::int32_t right, std::int32_t index,
                            const os::Rect* exclusions, std::int32_t count);
    void drawRoadNumbers(MapRenderContext& frame, ScreenLabelSet& screenSet);

    // ---- street names (StreetNames.cpp, StreetStage.cpp) ----
    // Stage 2; true when it stopped early and must be run again.
    bool placeStreetNames(MapRenderContext& frame);
    void drawStreetNames(MapRenderContext& frame, ScreenLabelSet& screenSet);
    void sortStreets();
    bool placeStreetLabel(std::int32_t orderIndex, const MapViewport& view);
    bool buildStreetRuns(std::int32_t index, const MapViewport& view);
    void treatCorners(Path& path);
    bool fitStreetText(std::int32_t index, std::int32_t& outRunLength, bool& outSuspended);
    void drawStreetLabel(std::int32_t index, StreetLabel& label, MapRenderContext& frame,
                         ScreenLabelSet& screenSet);
    StreetLabel* newStreetLabel();
    void markStreetSegment(const PathPoint& a, const PathPoint& b, std::int32_t labelIndex);
    void markSegment(const PathPoint& a, const PathPoint& b, std::int32_t halfWidth,
                     GridCellVisitor& visitor);
    void reserveStreetPath(const PathPoint* path, std::int32_t count, std::int32_t textLength,
                           std::int32_t labelIndex, std::int32_t startOffset);
    std::int32_t projectStreetPath(const MapViewport& view, const PathPoint* points, std::int32_t count,
                                   os::Point* out, std::int32_t& length, bool& anyOutside, bool& anyCrossing,
                                   bool fixedPoint);
    void drawStreetText(LabelDrawTarget& target, const os::Point* screenPath, std::int32_t count,
                        std::int32_t labelIndex);

    // ---- state read by the layout and the label kinds ----
    LabelTileOwner& owner() const { return *owner_; }
    const os::Rect& mapRect() const { return mapRect_; }
    std::int32_t pixelWidth() const { return pixelWidth_; }
    std::int32_t pixelHeight() const { return pixelHeight_; }
    std::int32_t cellWidth() const { return cellWidth_; }
    std::int32_t cellHeight() const { return cellHeight_; }
    std::int32_t coarseCellWidth() const { return coarseCellWidth_; }
    std::int32_t coarseCellHeight() const { return coarseCellHeight_; }
    bool confined() const { return confined_; }
    LabelGrid& fineGrid() const { return *fineGrid_; }
    LabelGrid& coarseGrid() const { return *coarseGrid_; }
    const os::Vector<MapLabel*>& labels() const { return labels_; }
    const TileNeighbour& neighbour(std::int32_t entry) const { return neighbours_[entry]; }

    // ---- fields (the label kinds' code works on them directly) ----
    LabelTileOwner* owner_;
    std::int32_t scaleNum_ = 1;
    std::int32_t scaleDen_ = 1;
    // Q15.
    std::int32_t cosLat_ = 0x8000;
    std::int32_t pixelWidth_ = 0;
    std::int32_t pixelHeight_ = 0;

    // Scratch for the street names.
    os::Vector<os::Point> screenPoints_;
    Path pathA_;
    Path pathB_;
    os::Vector<os::Point> outlineA_;
    os::Vector<os::Point> outlineB_;
    // The points of placed street names' paths that neighbours may need,
    // and the pieces that index them.
    os::Vector<os::Point> carriedPoints_;
    os::Vector<PathPiece> pathPieces_;

    std::int32_t spacingX_ = 30;
    std::int32_t spacingY_ = 30;

    // A cell's 12-bit index points in here, so at most kMaxLabels.
    os::Vector<MapLabel*> labels_;
    os::Vector<RoadNumberLabel*> roadNumbers_;
    os::Vector<StreetLabel*> streets_;
    // Indices into streets_ in placement order.
    os::Vector<std::int32_t> streetOrder_;

    std::int32_t halfCellHeight_ = 0;
    std::int32_t halfCellWidth_ = 0;
    std::int32_t roadNumberMargin_ = kRoadNumberMargin;
    std::int32_t fineColumns_ = 0;
    std::int32_t fineRows_ = 0;
    std::int32_t cellWidth_ = 1;
    std::int32_t cellHeight_ = 1;
    std::unique_ptr<LabelGrid> fineGrid_;
    std::int32_t coarseCellWidth_ = kCoarseFactor;
    std::int32_t coarseCellHeight_ = kCoarseFactor;
    std::int32_t coarseColumns_ = 0;
    std::int32_t coarseRows_ = 0;
    std::unique_ptr<LabelGrid> coarseGrid_;
    PathRunFinderPtr runFinder_;
    // The path of the street name being placed.
    Path fittedPath_;
    bool streetsSuspended_ = false;
    bool confined_ = false;
    os::Rect mapRect_;
    os::Rect labelBounds_;
    std::unique_ptr<AreaPolygonStore> areaShapes_;
    StreetRegistry* streetRegistry_ = nullptr;
    StreetBucket streetBuckets_[kStreetBucketCount];
    std::int32_t streetCount_ = 0;
    std::int32_t suspendedStreet_ = 0;
    LabelTextLook userPointStyle_;
    bool roadNumbersDone_ = false;
    bool streetsDone_ = false;
    bool areasDone_ = false;
    bool centeredDone_ = false;
    // The fitted paths of all placed street names one after the other.
    Path placedPaths_;
    // Entry 4 + dx + 3 dy: the tile dx columns east and dy rows south.
    TileNeighbour neighbours_[9];
    bool drawn_ = false;
    os::Vector<CenteredLabel*> centered_;
    os::Vector<CenteredEntry> centeredPlaced_;
    os::Vector<CenteredEntry> centeredSpare_;
    std::int32_t centeredPlacedCount_ = 0;
    os::Vector<os::Rect> centeredRects_;
    // The square as the layout indexes it, and the level.
    os::Rect keyRect_;
    std::int32_t level_ = 0;
    // Managed by the layout.
    bool laidOut_ = false;
    bool closed_ = false;
    bool visibleNow_ = false;
    std::uint8_t layoutFlagA_ = 0;
    std::uint8_t layoutFlagB_ = 0;

private:
    // Gives every record back to its pool and empties the record lists.
    void releaseRecords();
    bool cellBlocks(std::uint16_t cell) const;
    MapLabel* cellOwner(std::uint16_t cell) const;
};

}  // namespace render
