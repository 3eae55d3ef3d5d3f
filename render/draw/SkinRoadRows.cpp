/*
 * Draws the road rows of a map frame from the mesh, the lowest row first, so that what is drawn
 * later lies over what is deeper. The skin's entry points hold the mesh's lock, build a
 * short-lived pass object over the context, the mesh and the painter, run its passes and empty the
 * mesh when they end. Overlay junction pieces, the cursor hook and the probe are stored beforehand
 * in a state object kept by the skin, and the passes read them from there. The tilted view runs
 * the full sequence of passes with walls and footprint; the top-down view draws only plain lines
 * and their arrows. Road textures are built on demand and cached in the same state.
 */
#include "render/draw/SkinRoadRows.h"

#include <climits>
#include <memory>
#include <vector>

#include "graphics/raster/core/ColorShade.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "render/context/MapRenderContext.h"
#include "render/context/RoadMesh.h"
#include "render/draw/ChevronStrip.h"
#include "render/draw/ManeuverArrow.h"
#include "render/draw/MapPolyline.h"
#include "render/draw/OneWayArrows.h"
#include "render/draw/Skin.h"
#include "render/view/MapViewport.h"
#include "render/view/PolylineStore.h"

namespace render {

namespace {

constexpr std::int32_t kRoadRowCount = RoadMesh::kRowCount;
// Rows below this index lie underground and rows above it are raised, so row minus this index
// serves as the signed depth for shading.
constexpr std::int32_t kRoadGroundRow = RoadMesh::kGroundRow;
// The maneuver arrow of the route is a line of this exact 16-bit type.
constexpr std::uint16_t kManeuverLineType = 304;
// Pen style that draws nothing.
constexpr std::int16_t kRowPenNone = 5;
// Ribs stand this many map units apart along an underground segment.
constexpr std::int32_t kWallRibSpacing = 1024;
// A level of height.
constexpr std::int32_t kWallLevel = 512;
// Texture columns: one per bit of the dash pattern; rows per road type.
constexpr std::int32_t kTextureColumns = 16;
constexpr std::int32_t kTextureRowsPerType = 8;

// Only the low 12 bits count, so flags in the top four do not change the class. The excluded range
// 256 to 329 holds the minor roads, the overlay roads and the maneuver line, each of which has a
// pass of its own.
bool rowIsOtherLine(std::uint16_t type) {
    const std::uint32_t t = type & 0xFFFu;
    return t < 256 || t > 329;
}

// Works on the low 12 bits too: 4356 (4096 + 260) is a minor road just as 260 is.
bool rowIsMinorRoad(std::uint16_t type) {
    const std::uint32_t t = type & 0xFFFu;
    return t >= 256 && t <= 271;
}

// Unlike the two tests above, this one compares all 16 bits, so a type with a top bit set is no
// overlay road.
bool rowIsOverlayRoad(std::uint16_t type) { return type >= 272 && type <= 287; }

bool rowArrowsVisible(const RoadPiece& piece) { return graphics::color::alpha(piece.style.arrowColor) != 0; }

std::uint32_t rowArrowHalfWidth(const PolylineStyle& style) {
    // A width of zero or less gives 0 instead of wrapping round to a huge unsigned number; a width
    // of 7 gives 3.
    return style.width > 0 ? static_cast<std::uint32_t>(style.width / 2) : 0u;
}

// Draw-once (mode 1) for the length of a scope, plain drawing after it.
class OnceModeScope {
public:
    explicit OnceModeScope(graphics::Painter& painter) : painter_(painter) {
        painter_.setMode(graphics::DrawModeOnce);
    }
    // The mode in force before the scope is not restored: after it the painter is in normal mode
    // whatever it was in. Use RowModeScope where the earlier mode has to come back.
    ~OnceModeScope() { painter_.setMode(graphics::DrawModeNormal); }
    OnceModeScope(const OnceModeScope&) = delete;
    OnceModeScope& operator=(const OnceModeScope&) = delete;

private:
    graphics::Painter& painter_;
};

// The painter's mode for the length of a scope, the saved one after it.
class RowModeScope {
public:
    // The current mode is read in the initializer list, before the body overwrites it.
    RowModeScope(graphics::Painter& painter, std::int32_t mode) : painter_(painter), saved_(painter.mode) {
        painter_.setMode(mode);
    }
    ~RowModeScope() { painter_.setMode(saved_); }
    RowModeScope(const RowModeScope&) = delete;
    RowModeScope& operator=(const RowModeScope&) = delete;

private:
    graphics::Painter& painter_;
    std::int32_t saved_;
};

// The rows are emptied however the drawing ends.
class RowsResetOnExit {
public:
    explicit RowsResetOnExit(RoadMesh& mesh) : mesh_(mesh) {}
    ~RowsResetOnExit() { mesh_.reset(); }
    RowsResetOnExit(const RowsResetOnExit&) = delete;
    RowsResetOnExit& operator=(const RowsResetOnExit&) = delete;

private:
    RoadMesh& mesh_;
};

// The texture of one or two road types: columns along the road (one per bit
// of the dash pattern), for each type kTextureRowsPerType rows across it:
// the first edge colour, the body colour, the second edge colour.  Where the
// pattern's bit is clear the edges take the body colour, so the edges are
// dashed.
std::unique_ptr<graphics::Painter> makeRoadTextureImage(const graphics::Color* colours, std::int32_t types,
                                                        std::uint16_t pattern) {
    // Two types give an image of 16 by 16: rows 0 to 7 for the first type, rows 8 to 15 for the
    // second.
    auto image =
        std::make_unique<graphics::Painter>(graphics::Argb32, kTextureColumns, kTextureRowsPerType * types);
    // Both callers return null on this without storing an entry, so the next request tries to
    // build the image again.
    if (!image->isValid()) return nullptr;
    for (std::int32_t t = 0; t < types; ++t) {
        // The colours come in threes, one triple per type, so the array must hold 3 * types of
        // them.
        const graphics::Color edgeA = colours[3 * t];
        const graphics::Color body = colours[3 * t + 1];
        const graphics::Color edgeB = colours[3 * t + 2];
        const std::int32_t top = t * kTextureRowsPerType;
        for (std::int32_t x = 0; x < kTextureColumns; ++x) {
            // The lowest bit of the pattern belongs to column 0. With a pattern of 1 only column 0
            // would show edge colours, in rows 0 and 7 of each type; the other 15 columns would be
            // body colour throughout.
            const bool dash = ((pattern >> x) & 1u) != 0;
            for (std::int32_t y = 0; y < kTextureRowsPerType; ++y) {
                graphics::Color c = body;
                if (dash && y == 0) c = edgeA;
                if (dash && y == kTextureRowsPerType - 1) c = edgeB;
                image->fillRect(os::Rect(x, top + y, x + 1, top + y + 1), c);
            }
        }
    }
    return image;
}

}  // namespace

// A cached texture with the key it is looked up by. Single road textures match on band and first;
// stripe textures match on second and flip as well.
struct RoadTextureEntry {
    std::int32_t band = -1;
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::uint8_t flip = 0;
    // The image lives on the heap, so the pointers handed out stay good when the vector holding
    // the entries grows and moves them.
    std::unique_ptr<graphics::Painter> image;
};

// What the skin keeps between calls for the row drawing: the overlays, hook and probe that are set
// from outside, and the caches and buffers that the passes reuse.
struct SkinRoadRowState {
    os::Vector<OverlaySegment> overlayLists[RoadMesh::kRowCount];
    // Not owned. The hook must stay alive until it is replaced or clearOverlays drops it.
    CursorHook* cursorHook = nullptr;
    std::int32_t cursorHeight = 0;
    // Left lies beyond right here, which marks the rectangle as holding nothing; clearOverlays
    // puts the same value back.
    os::Rect cursorRect{1, 0, 0, 0};
    os::Point probePoint{0, 0};
    // Not owned, and null when nobody asks. It is written on each tilted drawing until setProbe
    // changes it, and clearOverlays leaves it set, so the target must last that long.
    std::uint8_t* probeResult = nullptr;
    // Made on first use, kept for the skin's life.
    std::vector<RoadTextureEntry> roadTextures;
    std::vector<RoadTextureEntry> stripeTextures;
    // Projected points of the passes (kept between frames).
    os::Vector<os::Point> screenPoints;
};

// The deletion has to stand where the state type is complete; elsewhere it can stay a forward
// declaration.
void Skin::RoadRowStateDeleter::operator()(SkinRoadRowState* state) const { delete state; }

// The state is created by the first call that needs it. The const reader cursorRect cannot create
// it and checks the pointer itself.
SkinRoadRowState& Skin::roadRowState() {
    if (!roadRows_) roadRows_.reset(new SkinRoadRowState);
    return *roadRows_;
}

namespace {

// One drawing of the rows: what every pass reads.
class RoadRowPasses {
public:
    RoadRowPasses(Skin& skin, SkinRoadRowState& state, MapRenderContext& ctx, RoadMesh& mesh,
                  graphics::Painter& painter)
        : skin_(skin),
          state_(state),
          ctx_(ctx),
          mesh_(mesh),
          painter_(painter),
          view_(ctx.view()),
          perspective_(ctx.view().tiltInUse != MapViewport::topDownTilt()),
          zooming_(ctx.view().isBetweenLevels()) {}

    void drawPerspective(std::uint32_t phase);
    void drawTopDown();
    void overlayPass(std::int32_t row);
    void maneuverPassB(std::int32_t row);

private:
    const os::Point3* pointsOf(std::int32_t row, std::uint32_t index) const {
        return mesh_.piecePoints(row, static_cast<std::int32_t>(index));
    }
    // The test on the count also keeps a negative number from reaching the unsigned cast.
    void drawPiece(const os::Point3* points, std::int32_t count, const PolylineStyle& style) {
        if (count >= 2)
            MapPolyline::drawWithHeight(view_, painter_, points, static_cast<std::uint32_t>(count), style);
    }
    void drawArrows(const os::Point3* points, std::int32_t count, const PolylineStyle& style,
                    std::int32_t factor) {
        if (count < 2) return;
        OneWayArrows::drawWithHeight(view_, painter_, points, static_cast<std::uint32_t>(count),
                                     style.arrowColor, style.arrowOutlineColor, rowArrowHalfWidth(style),
                                     factor);
    }
    // The hook runs after the passes of rows a and b, so the cursor covers those rows and is
    // covered by whatever is drawn above them.
    void callHook(std::int32_t hookRow, std::int32_t a, std::int32_t b) {
        if (state_.cursorHook != nullptr && (hookRow == a || hookRow == b))
            state_.cursorHook->drawCursor(painter_, ctx_, state_.cursorRect);
    }

    void rowsPass(std::int32_t row);
    void arrowsPass2D(std::int32_t row);
    void minorRoadPass(std::int32_t row, std::uint32_t phase);
    void minorRoadArrows(std::int32_t row, std::uint32_t index, std::uint32_t phase);
    void overlayPassOnce(std::int32_t row, std::int32_t pass);
    void drawOverlaySegment(const OverlaySegment& segment, std::int32_t pass);
    // Projects a run of the frame's point pools (height pool when heightIndex
    // is not -1); the number of screen points, 0 for a run outside the pools.
    std::uint32_t projectRun(std::int32_t flatIndex, std::int32_t heightIndex, std::int32_t count);
    void fillShape(std::uint32_t count, std::int32_t sourceCount, const graphics::Painter* texture,
                   graphics::Color colour);
    void maneuverPassA(std::int32_t row);
    void footprintPass();
    void wallsPass();
    void drawWallsOf(const RoadPiece& piece, const os::Point3* points, std::int32_t row);

    // The pass object holds references only and must not outlive the call that built it. Tilt and
    // zoom state are read once in the constructor, so all passes of a drawing agree on them.
    Skin& skin_;
    SkinRoadRowState& state_;
    MapRenderContext& ctx_;
    RoadMesh& mesh_;
    graphics::Painter& painter_;
    const MapViewport& view_;
    bool perspective_;
    bool zooming_;
};

// --- Rows, arrows and minor roads ----------------------------------------------------------

void RoadRowPasses::rowsPass(std::int32_t row) {
    const os::Vector<RoadPiece>& pieces = mesh_.row(row);
    bool cleared = false;
    for (std::uint32_t i = 0; i < pieces.size(); ++i) {
        const RoadPiece& piece = pieces[i];
        if (!rowIsOtherLine(piece.type)) continue;
        const os::Point3* points = pointsOf(row, i);
        // Coverage is cleared at the first matching line and not again, so the lines of a row
        // share it and a row without such lines clears nothing. In the top-down view this pass
        // clears nothing at all.
        if (perspective_ && !cleared) {
            ctx_.clearCoverage();
            cleared = true;
        }
        // Top-down arrows are left to arrowsPass2D, and between zoom levels no arrows are drawn.
        const bool arrows = perspective_ && !zooming_ && piece.flag != 0 && rowArrowsVisible(piece);
        if (row < kRoadGroundRow) {
            // Below the ground: darker the deeper.
            PolylineStyle style = piece.style;
            // The shade value is negative here, for example -2 for a row two below the ground.
            // Only the line colour of the copied style changes; the arrows keep their own colours.
            style.color = graphics::color::shade(style.color, row - kRoadGroundRow);
            if (perspective_) {
                drawPiece(points, piece.pointCount, style);
                if (arrows) drawArrows(points, piece.pointCount, style, 0);
            } else {
                OnceModeScope once(painter_);
                drawPiece(points, piece.pointCount, style);
            }
        } else if (perspective_ && row != kRoadGroundRow) {
            drawPiece(points, piece.pointCount, piece.style);
            // These arrows follow their own line at once, so a later line of the same row can pass
            // over them.
            if (arrows) drawArrows(points, piece.pointCount, piece.style, 0);
        } else {
            // Reached by the ground row in either view and, in the top-down view, also by the rows
            // above it.
            OnceModeScope once(painter_);
            drawPiece(points, piece.pointCount, piece.style);
        }
    }
    // The ground's arrows lie over all its lines.
    if (row == kRoadGroundRow && perspective_ && !zooming_) {
        for (std::uint32_t i = 0; i < pieces.size(); ++i) {
            const RoadPiece& piece = pieces[i];
            if (rowIsOtherLine(piece.type) && piece.flag != 0 && rowArrowsVisible(piece))
                drawArrows(pointsOf(row, i), piece.pointCount, piece.style, 0);
        }
    }
}

// Called after the whole of rowsPass for the row, so the arrows lie over all lines of their own
// row while the rows above can still cover them.
void RoadRowPasses::arrowsPass2D(std::int32_t row) {
    if (zooming_) return;
    const os::Vector<RoadPiece>& pieces = mesh_.row(row);
    for (std::uint32_t i = 0; i < pieces.size(); ++i) {
        const RoadPiece& piece = pieces[i];
        if (rowIsOtherLine(piece.type) && piece.flag != 0 && rowArrowsVisible(piece))
            drawArrows(pointsOf(row, i), piece.pointCount, piece.style, 0);
    }
}

// Either draws the arrows of a minor road now or files the piece for a chain. Filing needs a phase
// other than 0 and a type with a nonzero period.
void RoadRowPasses::minorRoadArrows(std::int32_t row, std::uint32_t index, std::uint32_t phase) {
    const RoadPiece& piece = mesh_.row(row)[index];
    if (phase == 0 || roadTypeScales(piece.type & 0xFFFu).period == 0) {
        drawArrows(pointsOf(row, index), piece.pointCount, piece.style, 1);
        return;
    }
    // Drawn later as a joined chevron chain: the chain finds the piece by
    // its ends.
    RoadFrameState& roads = ctx_.roadState();
    // The index the piece will have in roadLines. It is taken before the append at the end, and
    // nothing may be appended in between or the end maps would point at another piece.
    const std::int32_t at = static_cast<std::int32_t>(roads.roadLines.size());
    // The point (0, 0) stands for a missing end. A piece from (10, 20) to (0, 0) is therefore
    // entered in the start map only.
    const os::Point none{0, 0};
    const bool hasStart = !(piece.start == none);
    const bool hasEnd = !(piece.end == none);
    if (hasStart && hasEnd) {
        // A piece with both ends is entered in both maps or in neither: if another piece already
        // holds one of the points, that one keeps it. The piece still goes into roadLines below.
        if (!roads.segmentStartIndex.contains(piece.start) && !roads.segmentEndIndex.contains(piece.end)) {
            (void)roads.segmentStartIndex.insert(piece.start, at);
            (void)roads.segmentEndIndex.insert(piece.end, at);
        }
    } else if (hasStart) {
        (void)roads.segmentStartIndex.insert(piece.start, at);
    } else if (hasEnd) {
        (void)roads.segmentEndIndex.insert(piece.end, at);
    }
    (void)roads.roadLines.pushBack(RoadPieceRef{row, static_cast<std::int32_t>(index)});
}

// Draws the minor roads of a row and then its chevron chains. Arrows follow each road directly
// except on the tilted ground row, where they wait until all roads are down.
void RoadRowPasses::minorRoadPass(std::int32_t row, std::uint32_t phase) {
    const os::Vector<RoadPiece>& pieces = mesh_.row(row);
    const bool ground = row == kRoadGroundRow && perspective_;
    const bool once = row == kRoadGroundRow || !perspective_;
    bool cleared = false;
    for (std::uint32_t i = 0; i < pieces.size(); ++i) {
        const RoadPiece& piece = pieces[i];
        if (!rowIsMinorRoad(piece.type)) continue;
        if (once) {
            // Minor roads start from fresh coverage instead of what the other lines of the row
            // left behind.
            if (!cleared) {
                ctx_.clearCoverage();
                cleared = true;
            }
            OnceModeScope mode(painter_);
            drawPiece(pointsOf(row, i), piece.pointCount, piece.style);
        } else {
            drawPiece(pointsOf(row, i), piece.pointCount, piece.style);
        }
        if (!ground && !zooming_ && piece.flag != 0 && rowArrowsVisible(piece))
            minorRoadArrows(row, i, phase);
    }
    if (ground && !zooming_) {
        for (std::uint32_t i = 0; i < pieces.size(); ++i) {
            const RoadPiece& piece = pieces[i];
            if (rowIsMinorRoad(piece.type) && piece.flag != 0 && rowArrowsVisible(piece))
                minorRoadArrows(row, i, phase);
        }
    }
    // Must come after the loops, since pieces anywhere in the row can join by their ends, and
    // before the mesh is emptied, since the filed entries are row and index pairs into it.
    ctx_.drawChevronChains(phase);
}

// --- Overlay roads and junction pieces ------------------------------------------------------

std::uint32_t RoadRowPasses::projectRun(std::int32_t flatIndex, std::int32_t heightIndex,
                                        std::int32_t count) {
    if (count <= 0) return 0;
    const std::uint32_t n = static_cast<std::uint32_t>(count);
    os::Vector<os::Point>& out = state_.screenPoints;
    // Clipping may add a point an edge.
    if (out.size() < 2 * n + 4 && !out.resize(2 * n + 4)) return 0;
    if (heightIndex != -1) {
        // The bound is written as a subtraction, after checking that the pool holds n points, so
        // that index plus count cannot overflow. With 100 points in the pool and a run of 10, the
        // last valid index is 90.
        if (heightIndex < 0 || PointBuffer::size() < n ||
            static_cast<std::uint32_t>(heightIndex) > PointBuffer::size() - n)
            return 0;
        return view_.projPoints3ToQ8ClippedPublic(PointBuffer::data() + heightIndex, n, out.data(),
                                                  out.size(), true);
    }
    if (flatIndex < 0 || FlatPointBuffer::size() < n ||
        static_cast<std::uint32_t>(flatIndex) > FlatPointBuffer::size() - n)
        return 0;
    return view_.projPointsToQ8ClippedPublic(FlatPointBuffer::data() + flatIndex, n, out.data(), out.size(),
                                             true);
}

void RoadRowPasses::fillShape(std::uint32_t count, std::int32_t sourceCount, const graphics::Painter* texture,
                              graphics::Color colour) {
    const os::Point* points = state_.screenPoints.data();
    // The texture's corners sit on the shape's ends: the shapes of 5, 7 and
    // 9 points carry them on their last two and first two points; any other
    // shape is drawn as its first four points.  A shape the clipping changed
    // has no corners left and is filled plainly.
    std::uint32_t n = count;
    // These corners serve a shape drawn as four points. For 5 points they become 3, 4, 0, 1 and
    // for 7 points 5, 6, 0, 1.
    std::int32_t corners[4] = {2, 3, 0, 1};
    std::uint16_t mask = 10;
    // Equal counts are taken as the sign that clipping left the shape alone. A shape of 5 points
    // that comes back as 6 keeps all 6 and is filled with the plain colour.
    const bool intact = count == static_cast<std::uint32_t>(sourceCount);
    if (intact && (count == 5 || count == 7 || count == 9)) {
        const std::int32_t c = static_cast<std::int32_t>(count);
        corners[0] = c - 2;
        corners[1] = c - 1;
        mask = count == 5 ? 22 : (count == 7 ? 94 : 382);
    } else if (intact && count >= 4) {
        n = 4;
    }
    if (n < 3) return;
    // A triangle has no four corners for the texture: it is filled plainly.
    if (texture != nullptr && intact && n >= 4)
        painter_.fillTexturedPolygon(points, static_cast<std::int32_t>(n), texture, corners, mask);
    else
        painter_.fillPolygon(points, static_cast<std::int32_t>(n), colour);
}

// Pass 0 draws the outline and, where a texture exists, the textured fill; pass 1 draws the fill
// again, textured or plain. An untextured fill thus appears only in pass 1, over the outlines of
// the whole row.
void RoadRowPasses::drawOverlaySegment(const OverlaySegment& segment, std::int32_t pass) {
    const LineStyleBand* band = skin_.overlayStyle(segment.firstType, segment.subtype);
    if (band == nullptr) return;
    // The band's colours are read before the texture lookup, which may
    // choose other bands.
    const graphics::Color outline = band->color2;
    const graphics::Color fill = band->color1;
    const bool drawsOutline = band->style2 != kRowPenNone;
    if (pass == 0 && drawsOutline && segment.outlineCount >= 3) {
        // The outline is projected and filled before the fill below is projected, because both use
        // the same buffer.
        const std::uint32_t n = projectRun(segment.outlineFlat, segment.outlineHeight, segment.outlineCount);
        if (n >= 3) painter_.fillPolygon(state_.screenPoints.data(), static_cast<std::int32_t>(n), outline);
    }
    const graphics::Painter* texture =
        skin_.stripeTexture(segment.firstType, segment.secondType, segment.flip != 0);
    if ((texture != nullptr || pass == 1) && segment.fillCount >= 3) {
        const std::uint32_t n = projectRun(segment.fillFlat, segment.fillHeight, segment.fillCount);
        if (n >= 3) fillShape(n, segment.fillCount, texture, fill);
    }
}

// Merges the overlay roads of a row with the junction pieces by sequence number, so that a
// junction piece falls between the roads it belongs to. Only the heads of the two lists are
// compared, so the order is right only if each list already runs in ascending junctionSeq.
void RoadRowPasses::overlayPassOnce(std::int32_t row, std::int32_t pass) {
    const os::Vector<RoadPiece>& pieces = mesh_.row(row);
    // The junction pieces of a level lie in its even list; they are drawn
    // with the level's row and again with the row above it.
    const os::Vector<OverlaySegment>* segments = nullptr;
    if (row == kRoadGroundRow)
        segments = &state_.overlayLists[kRoadGroundRow];
    else if (row % 2 == 1)
        segments = &state_.overlayLists[row - 1];
    std::uint32_t s = 0;
    std::uint32_t p = 0;
    // Moves to the next junction piece of overlay type and tells whether there is one; a null list
    // counts as used up.
    auto nextSegment = [&]() {
        while (segments != nullptr && s < segments->size() && !rowIsOverlayRoad((*segments)[s].firstType))
            ++s;
        return segments != nullptr && s < segments->size();
    };
    auto nextPiece = [&]() {
        while (p < pieces.size() && !rowIsOverlayRoad(pieces[p].type)) ++p;
        return p < pieces.size();
    };
    // With roads numbered 1 and 4 and junction pieces numbered 2 and 4 the order is road 1, piece
    // 2, road 4, piece 4.
    for (;;) {
        const bool haveSegment = nextSegment();
        const bool havePiece = nextPiece();
        if (!haveSegment && !havePiece) break;
        // The smaller sequence first; at equal ones the road.
        if (havePiece && (!haveSegment || pieces[p].junctionSeq <= (*segments)[s].junctionSeq)) {
            const RoadPiece& piece = pieces[p];
            const os::Point3* points = pointsOf(row, p);
            if (piece.pointCount >= 2) {
                const std::uint32_t n = static_cast<std::uint32_t>(piece.pointCount);
                MapPolyline::drawTexturedBandPasses(view_, painter_, points, n, piece.style, pass == 1);
                if (pass == 1) {
                    // Only in the second pass, so that a road is not entered as an obstacle twice
                    // in one drawing.
                    if (!ctx_.interactive()) ctx_.addLineObstacle(points, n, piece.style.width);
                    if (!zooming_ && rowArrowsVisible(piece))
                        drawArrows(points, piece.pointCount, piece.style, 0);
                }
            }
            // The step is outside the point count test: a road with fewer than two points draws
            // nothing but still has to be passed, or the loop would not end.
            ++p;
        } else {
            drawOverlaySegment((*segments)[s], pass);
            ++s;
        }
    }
}

// Both passes run over the entire row in turn, so the outlines of all roads and junction pieces
// are down before the last fills cover them where they meet. The painter's earlier mode returns
// afterwards.
void RoadRowPasses::overlayPass(std::int32_t row) {
    RowModeScope plain(painter_, graphics::DrawModeNormal);
    overlayPassOnce(row, 0);
    overlayPassOnce(row, 1);
}

// --- Maneuver arrow and footprint -----------------------------------------------------------

void RoadRowPasses::maneuverPassA(std::int32_t row) {
    const os::Vector<RoadPiece>& pieces = mesh_.row(row);
    for (std::uint32_t i = 0; i < pieces.size(); ++i) {
        const RoadPiece& piece = pieces[i];
        if (piece.type != kManeuverLineType || piece.pointCount < 2) continue;
        PolylineStyle style = piece.style;
        style.heightOffset = 1;
        ManeuverArrow::drawInRow(view_, painter_, pointsOf(row, i),
                                 static_cast<std::uint32_t>(piece.pointCount), style, row == kRoadGroundRow);
    }
}

void RoadRowPasses::maneuverPassB(std::int32_t row) {
    const os::Vector<RoadPiece>& pieces = mesh_.row(row);
    for (std::uint32_t i = 0; i < pieces.size(); ++i) {
        const RoadPiece& piece = pieces[i];
        if (piece.type != kManeuverLineType || piece.pointCount < 2) continue;
        ManeuverArrow::draw(view_, painter_, pointsOf(row, i), static_cast<std::uint32_t>(piece.pointCount),
                            piece.style);
    }
}

// Collects the lines of all rows above the ground in the level map and applies it to the picture.
// It must run after the ground's passes and before the raised rows are drawn, so that the raised
// rows are not affected by it.
void RoadRowPasses::footprintPass() {
    // The footprint layer is the painter's 4-bit level map.
    painter_.resizeLevelMap();
    for (std::int32_t row = kRoadGroundRow + 1; row < kRoadRowCount; ++row) {
        const os::Vector<RoadPiece>& pieces = mesh_.row(row);
        for (std::uint32_t i = 0; i < pieces.size(); ++i) {
            const RoadPiece& piece = pieces[i];
            if (!rowIsOtherLine(piece.type) || piece.pointCount < 2) continue;
            PolylineFootprint::drawInRow(view_, painter_, pointsOf(row, i),
                                         static_cast<std::uint32_t>(piece.pointCount), piece.style);
        }
    }
    // Read after the raised lines are entered but before the ground's arrow, so the answer is
    // about the lines alone. It is given as 0 or 1.
    if (state_.probeResult != nullptr) *state_.probeResult = painter_.levelAt(state_.probePoint) ? 1 : 0;
    // The ground's first arrow pass belongs here, before the level map is applied; drawPerspective
    // leaves it out of the later rows for this reason.
    maneuverPassA(kRoadGroundRow);
    painter_.applyLevelMap();
}

// --- Walls under the ground ------------------------------------------------------------------

namespace {

// The top of a wall: a level up from a point a level or more deep, else the
// ground.
std::int32_t wallTop(std::int32_t z) { return z <= -kWallLevel ? z + kWallLevel : 0; }

// The first factor is widened before multiplying, so the products are formed in 64 bits. The sign
// tells which way a bend turns: (10, 0) followed by (0, 10) gives +100.
std::int64_t wallCross(const os::Point& a, const os::Point& b) {
    return std::int64_t{a.x} * b.y - std::int64_t{a.y} * b.x;
}

os::Point wallAdd(const os::Point& a, const os::Point& b) { return os::Point{a.x + b.x, a.y + b.y}; }
os::Point wallSub(const os::Point& a, const os::Point& b) { return os::Point{a.x - b.x, a.y - b.y}; }

// The offsets of a segment's two edges from its centre line, and its length.
struct WallEdges {
    os::Point side1{0, 0};
    os::Point side2{0, 0};
    std::int32_t length = 0;
};

// For an offset of (0, 100) a two-sided wall gets edges at (0, 50) and (0, -50). A one-sided wall
// keeps the centre line as its first edge and puts the second at (0, -100).
WallEdges wallEdgesOf(const os::Point& direction, std::int32_t width, bool oneSided) {
    os::Point o{0, 0};
    WallEdges e;
    e.length = os::geom::perpendicular(o, width, direction);
    if (oneSided) {
        e.side1 = os::Point{0, 0};
        e.side2 = os::Point{-o.x, -o.y};
    } else {
        const os::Point h{o.x / 2, o.y / 2};
        e.side1 = h;
        e.side2 = os::Point{-h.x, -h.y};
    }
    return e;
}

// Where the previous segment's edge (from s along dp) meets the next
// segment's edge through q along dn; onEdge tells that it lies on the
// previous segment's edge.
os::Point wallIntersection(const os::Point& s, const os::Point& q, const os::Point& dp, const os::Point& dn,
                           std::int64_t e, bool& onEdge) {
    // The crossing lies at the fraction h / e of dp, so e, the cross product of dp and dn, must
    // not be 0. With s (0, 10), dp (100, 0), q (90, 0) and dn (0, 100), e is 10000 and h is 9000,
    // which gives the point (90, 10).
    const std::int64_t h = wallCross(wallSub(q, s), dn);
    // Tests that h / e lies between 0 and 1 without dividing; for a negative e the comparisons
    // turn round.
    onEdge = (e > 0) ? (h >= 0 && h <= e) : (h <= 0 && h >= e);
    // Far off the edge the product outgrows 64 bits; the point is then
    // held to the coordinate range.
    auto along = [&](std::int32_t base, std::int32_t d) {
        const __int128 v = static_cast<__int128>(base) + static_cast<__int128>(d) * h / e;
        return static_cast<std::int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
    };
    return os::Point{along(s.x, dp.x), along(s.y, dp.y)};
}

// Walls are worked in 32-bit coordinates: segments and widths up to this
// many units keep every difference and cross product in range.
constexpr std::int64_t kWallSpan = std::int64_t{1} << 29;

// Checks everything drawWallsOf later computes in 32 bits. Each coordinate keeps a margin of one
// span from the limits, so that an offset can be added to it.
bool wallsFit(const os::Point3* points, std::int32_t n, std::int32_t width) {
    if (width > kWallSpan || width < -kWallSpan) return false;
    for (std::int32_t i = 0; i < n; ++i) {
        if (points[i].x > INT32_MAX - kWallSpan || points[i].x < INT32_MIN + kWallSpan ||
            points[i].y > INT32_MAX - kWallSpan || points[i].y < INT32_MIN + kWallSpan ||
            points[i].z < INT32_MIN + 2 * kWallLevel)
            return false;
        if (i == 0) continue;
        // Taken in 64 bits because two points that each pass the test above can still be too far
        // apart: -1500000000 and 1500000000 differ by more than 32 bits can hold.
        const std::int64_t dx = std::int64_t{points[i].x} - points[i - 1].x;
        const std::int64_t dy = std::int64_t{points[i].y} - points[i - 1].y;
        if (dx > kWallSpan || dx < -kWallSpan || dy > kWallSpan || dy < -kWallSpan) return false;
    }
    return true;
}

}  // namespace

// Walks an underground line segment by segment and draws the top edges of its two walls, a
// cross-section at each point below the ground and ribs in between. start1 and start2 carry the
// two edges from one segment to the next.
void RoadRowPasses::drawWallsOf(const RoadPiece& piece, const os::Point3* points, std::int32_t row) {
    const std::int32_t n = piece.pointCount;
    if (n < 2) return;
    const PolylineStyle& style = piece.style;
    // For a dashed line the width field holds a marker and not a size, so the outline width is
    // used. Lines one pixel wide get no walls.
    const std::int32_t pixels = style.width == PolylineStyle::kDashed ? style.outlineWidth : style.width;
    if (pixels == 1) return;
    const std::int32_t width = view_.pixelsToMap(pixels, 0);
    // Pieces beyond the range the wall geometry is worked in get none.
    if (!wallsFit(points, n, width)) return;
    const bool oneSided = style.oneSided != 0;
    // Walls take the line's colour a step darker than its row.
    const graphics::Color colour = graphics::color::shade(style.color, row - kRoadGroundRow - 1);

    auto screen = [&](const os::Point& p, std::int32_t z) {
        os::Point out{0, 0};
        view_.projectedPoint3ToScreenQ8(os::Point3{p.x, p.y, z}, out);
        return out;
    };
    // Draws the section between two edge points from the depth z up to the wall top. At a level or
    // more deep it is a filled quad, for example from -700 to -188; nearer the surface it is only
    // the two uprights, for example from -300 to 0.
    auto crossSection = [&](const os::Point& a, const os::Point& b, std::int32_t z) {
        const std::int32_t top = wallTop(z);
        const os::Point quad[4] = {screen(a, z), screen(a, top), screen(b, top), screen(b, z)};
        if (z <= -kWallLevel) {
            painter_.fillPolygon(quad, 4, colour);
        } else {
            painter_.drawSegment(quad[0], quad[1], colour);
            painter_.drawSegment(quad[2], quad[3], colour);
        }
    };
    // A line at wall-top heights, clipped; false when it does not come out
    // as two points.
    auto topLine = [&](const os::Point& a, std::int32_t za, const os::Point& b, std::int32_t zb) {
        const os::Point3 line[2] = {os::Point3{a.x, a.y, za}, os::Point3{b.x, b.y, zb}};
        // Clipping may yield more than two points, so there is room for four.
        os::Point out[4];
        if (view_.projPoints3ToQ8ClippedPublic(line, 2, out, 4, false) != 2) return false;
        painter_.drawSegment(out[0], out[1], colour);
        return true;
    };
    // Steps back from the end points a and b towards the segment's start, interpolating the depth.
    // A length of 3000 gives 2 ribs that cut it into 3 parts, so the real distance is 1000; with
    // depths 0 at the start and -600 at the end they stand at -400 and -200.
    auto ribs = [&](const os::Point& a, const os::Point& b, const os::Point& d, std::int32_t length,
                    std::int32_t zs, std::int32_t ze) {
        if (length <= kWallRibSpacing) return;
        const std::int32_t count = length / kWallRibSpacing;
        const std::int64_t parts = std::int64_t{count} + 1;
        for (std::int32_t k = 1; k <= count; ++k) {
            const os::Point step{static_cast<std::int32_t>(std::int64_t{k} * d.x / parts),
                                 static_cast<std::int32_t>(std::int64_t{k} * d.y / parts)};
            const std::int32_t z =
                static_cast<std::int32_t>(ze - std::int64_t{k} * (std::int64_t{ze} - zs) / parts);
            crossSection(wallSub(a, step), wallSub(b, step), z);
        }
    };

    const os::Point p0{points[0].x, points[0].y};
    os::Point dp = wallSub(os::Point{points[1].x, points[1].y}, p0);
    WallEdges ep = wallEdgesOf(dp, width, oneSided);
    // The start edge points of the segment being walked.
    os::Point start1 = wallAdd(p0, ep.side1);
    os::Point start2 = wallAdd(p0, ep.side2);
    if (points[0].z < 0) crossSection(start1, start2, points[0].z);

    // Handles each inner point: finds where the edges of the two segments join, then draws the
    // segment that ends there. The last segment has no following one and is finished after the
    // loop.
    for (std::int32_t i = 1; i <= n - 2; ++i) {
        const os::Point pi{points[i].x, points[i].y};
        const os::Point dn = wallSub(os::Point{points[i + 1].x, points[i + 1].y}, pi);
        const WallEdges en = wallEdgesOf(dn, width, oneSided);
        const std::int64_t e = wallCross(dp, dn);
        // Without a usable crossing the joins stay at the plain ends of the previous segment's
        // edges. That also covers e equal to 0, where the segments are parallel.
        os::Point join1 = wallAdd(pi, ep.side1);
        os::Point join2 = wallAdd(pi, ep.side2);
        if (e != 0) {
            bool onEdge = false;
            if (oneSided) {
                const os::Point x = wallIntersection(start2, wallAdd(pi, en.side2), dp, dn, e, onEdge);
                // The first edge is the centre line and needs no join. The second takes the
                // crossing even beyond its end when e is positive, where it is the outer side of
                // the bend; on the inner side it must lie on the edge.
                if (e > 0 || onEdge) join2 = x;
            } else if (e > 0) {
                // A positive e puts the first edge on the inner side of the bend and a negative
                // one the second. Only the inner edges are cut back to their crossing; after a
                // very short segment that point can miss the edge, and the plain end is kept.
                const os::Point x = wallIntersection(start1, wallAdd(pi, en.side1), dp, dn, e, onEdge);
                if (onEdge) join1 = x;
            } else {
                const os::Point x = wallIntersection(start2, wallAdd(pi, en.side2), dp, dn, e, onEdge);
                if (onEdge) join2 = x;
            }
        }
        const std::int32_t zPrev = points[i - 1].z;
        const std::int32_t zi = points[i].z;
        // A segment with both ends at or above the ground has no walls, but the edge points are
        // still carried on below.
        if (zPrev < 0 || zi < 0) {
            // If either top edge does not come out whole, the cross-section and the ribs of this
            // segment are skipped; a failing first edge also stops the second from being drawn.
            if (topLine(start1, wallTop(zPrev), join1, wallTop(zi)) &&
                topLine(join2, wallTop(zi), start2, wallTop(zPrev))) {
                if (zi < 0) {
                    crossSection(join1, join2, zi);
                    if (!oneSided && e != 0) {
                        // The outer side of the bend, from the join to the next edge.
                        if (e > 0)
                            topLine(join2, wallTop(zi), wallAdd(pi, en.side2), wallTop(zi));
                        else
                            topLine(join1, wallTop(zi), wallAdd(pi, en.side1), wallTop(zi));
                    }
                }
                ribs(join1, join2, dp, ep.length, zPrev, zi);
            }
        }
        // The next segment begins at these joins and not at its own edge offsets, so the walls run
        // on without a break.
        start1 = join1;
        start2 = join2;
        dp = dn;
        ep = en;
    }

    const os::Point last{points[n - 1].x, points[n - 1].y};
    const std::int32_t zs = points[n - 2].z;
    const std::int32_t ze = points[n - 1].z;
    // The last segment follows the same rule as the inner ones: no walls unless one end is below
    // the ground.
    if (zs >= 0 && ze >= 0) return;
    const os::Point end1 = wallAdd(last, ep.side1);
    const os::Point end2 = wallAdd(last, ep.side2);
    if (!topLine(start1, wallTop(zs), end1, wallTop(ze)) || !topLine(end2, wallTop(ze), start2, wallTop(zs)))
        return;
    if (ze < 0) crossSection(end1, end2, ze);
    ribs(end1, end2, dp, ep.length, zs, ze);
}

// Runs after the lines of all underground rows and before the ground row, so the walls stand over
// the sunken roads and the ground's own lines cover them.
void RoadRowPasses::wallsPass() {
    for (std::int32_t row = 0; row < kRoadGroundRow; ++row) {
        const os::Vector<RoadPiece>& pieces = mesh_.row(row);
        for (std::uint32_t i = 0; i < pieces.size(); ++i)
            if (rowIsOtherLine(pieces[i].type)) drawWallsOf(pieces[i], pointsOf(row, i), row);
    }
}

// --- The order of the passes -----------------------------------------------------------------

void RoadRowPasses::drawPerspective(std::uint32_t phase) {
    // Limited first so that adding 256, half of a 512 level, cannot overflow.
    const std::int32_t cursor = state_.cursorHeight > INT32_MAX - 256 ? INT32_MAX - 256 : state_.cursorHeight;
    const std::int32_t hookRow = kRoadGroundRow + heightHalfRow(cursor + 256);
    for (std::int32_t row = 0; row < kRoadGroundRow; ++row) {
        rowsPass(row);
        minorRoadPass(row, phase);
        overlayPass(row);
        // The two rows of a level are finished together once the odd one is drawn. Both first
        // arrow passes come before both second ones, so no first pass covers a second pass of the
        // same level.
        if (row % 2 == 1) {
            maneuverPassA(row - 1);
            maneuverPassA(row);
            maneuverPassB(row - 1);
            maneuverPassB(row);
            callHook(hookRow, row - 1, row);
        }
    }
    wallsPass();
    rowsPass(kRoadGroundRow);
    minorRoadPass(kRoadGroundRow, phase);
    overlayPass(kRoadGroundRow);
    // The ground is offered to the hook by itself, before the footprint is applied.
    callHook(hookRow, kRoadGroundRow, kRoadGroundRow);
    footprintPass();
    for (std::int32_t row = kRoadGroundRow + 1; row < kRoadRowCount; ++row) {
        rowsPass(row);
        minorRoadPass(row, phase);
        overlayPass(row);
        if (row % 2 == 1) {
            // The ground's arrow went with the footprint.
            if (row - 1 != kRoadGroundRow) maneuverPassA(row - 1);
            maneuverPassA(row);
            maneuverPassB(row - 1);
            maneuverPassB(row);
            callHook(hookRow, row - 1, row);
        }
    }
}

void RoadRowPasses::drawTopDown() {
    // At coarse levels nothing is drawn, yet the caller still empties the rows.
    if (MapViewport::isCoarseLevel(view_.level)) return;
    for (std::int32_t row = 0; row < kRoadRowCount; ++row) {
        rowsPass(row);
        arrowsPass2D(row);
    }
}

}  // namespace

// --- The skin's operations ---------------------------------------------------------------------

void Skin::drawRoadRows(MapRenderContext& ctx, std::uint32_t phase) {
    RoadMesh* mesh = ctx.roadMesh();
    if (mesh == nullptr) return;
    RoadMesh::Lock hold(*mesh);
    // Declared after the lock and so destroyed before it: the rows are emptied while the lock is
    // still held. This happens even when there is no painter, so pieces do not pile up into the
    // next frame.
    RowsResetOnExit reset(*mesh);
    graphics::Painter* painter = ctx.framePainter();
    if (painter == nullptr) return;
    RoadRowPasses passes(*this, roadRowState(), ctx, *mesh, *painter);
    if (ctx.view().tiltInUse != MapViewport::topDownTilt())
        passes.drawPerspective(phase);
    else
        passes.drawTopDown();
}

// Set this after clearOverlays, which removes the hook and sets the height back to 0.
void Skin::setCursorHook(std::int32_t height, CursorHook* hook) {
    SkinRoadRowState& state = roadRowState();
    state.cursorHook = hook;
    state.cursorHeight = height;
}

// Empties the overlay lists and forgets the cursor. The texture caches and the probe are not
// touched.
void Skin::clearOverlays() {
    SkinRoadRowState& state = roadRowState();
    for (os::Vector<OverlaySegment>& list : state.overlayLists) list.resize(0);
    state.cursorRect = os::Rect{1, 0, 0, 0};
    state.cursorHook = nullptr;
    state.cursorHeight = 0;
}

// Returns false when the type is no overlay road, when the height falls outside the rows or when
// the list cannot grow; in each case the segment is not stored.
bool Skin::addOverlay(std::int32_t height, const OverlaySegment& segment) {
    if (!rowIsOverlayRoad(segment.firstType)) return false;
    const std::int32_t row = kRoadGroundRow + heightHalfRow(height);
    // Heights outside the rows have no list; a list that cannot grow drops
    // the segment.
    if (row < 0 || row >= kRoadRowCount) return false;
    return roadRowState().overlayLists[row].pushBack(segment);
}

// Draws only the ground row's overlay roads and second arrow pass, but empties every row of the
// mesh on leaving. The mesh has to be filled again before another drawing can show anything from
// it.
void Skin::drawGroundRowOverlays(MapRenderContext& ctx) {
    RoadMesh* mesh = ctx.roadMesh();
    if (mesh == nullptr) return;
    RoadMesh::Lock hold(*mesh);
    RowsResetOnExit reset(*mesh);
    graphics::Painter* painter = ctx.framePainter();
    if (painter == nullptr) return;
    RoadRowPasses passes(*this, roadRowState(), ctx, *mesh, *painter);
    passes.overlayPass(kRoadGroundRow);
    passes.maneuverPassB(kRoadGroundRow);
}

void Skin::setProbe(const os::Point& pixel, std::uint8_t* result) {
    SkinRoadRowState& state = roadRowState();
    state.probePoint = pixel;
    state.probeResult = result;
}

// Before any state exists the reference is to a fixed rectangle with left beyond right; afterwards
// it is to the live field, whose value changes with later calls.
const os::Rect& Skin::cursorRect() const {
    static const os::Rect none{1, 0, 0, 0};
    return roadRows_ ? roadRows_->cursorRect : none;
}

// Returns null when the type has no band, when the band's first pen draws nothing, or when either
// edge colour is fully transparent. The cache keeps ownership of the image.
const graphics::Painter* Skin::roadTexture(std::uint16_t type) {
    std::int32_t bandNumber = -1;
    const LineStyleBand* band = lineStyleNoView(type, 0, bandNumber);
    if (band == nullptr || band->style1 == kRowPenNone || graphics::color::alpha(band->tripleColor2) == 0 ||
        graphics::color::alpha(band->tripleColor3) == 0)
        return nullptr;
    SkinRoadRowState& state = roadRowState();
    for (const RoadTextureEntry& entry : state.roadTextures)
        if (entry.band == bandNumber && entry.first == type) return entry.image.get();
    graphics::Color colours[3] = {band->tripleColor3, band->color1, band->tripleColor2};
    // This type takes fixed greys in place of the band's colours, but its band still has to pass
    // the tests above.
    if (type == 274) {
        colours[0] = 0xFF808080u;
        colours[1] = 0xFFC0C0C0u;
        colours[2] = 0xFF808080u;
    }
    RoadTextureEntry entry;
    entry.band = bandNumber;
    entry.first = type;
    entry.image = makeRoadTextureImage(colours, 1, textureDashPattern);
    if (!entry.image) return nullptr;
    state.roadTextures.push_back(std::move(entry));
    return state.roadTextures.back().image.get();
}

// The texture for a shape that lies between two road types, the first type in the upper half of
// the image and the second in the lower. Null means the caller has to fill plainly.
const graphics::Painter* Skin::stripeTexture(std::uint16_t first, std::uint16_t second, bool flip) {
    std::int32_t firstBand = -1;
    const LineStyleBand* b1 = lineStyleNoView(first, 0, firstBand);
    if (b1 == nullptr || b1->style1 == kRowPenNone || b1->style2 == kRowPenNone) return nullptr;
    // The second lookup may rewrite the slot the first band came from.
    const LineStyleBand one = *b1;
    std::int32_t secondBand = -1;
    const LineStyleBand* b2 = lineStyleNoView(second, 0, secondBand);
    if (b2 == nullptr) return nullptr;
    const LineStyleBand two = *b2;
    if (graphics::color::alpha(one.tripleColor2) == 0 || graphics::color::alpha(one.tripleColor3) == 0 ||
        graphics::color::alpha(two.tripleColor2) == 0 || graphics::color::alpha(two.tripleColor3) == 0)
        return nullptr;
    SkinRoadRowState& state = roadRowState();
    const std::uint8_t flipped = flip ? 1 : 0;
    for (const RoadTextureEntry& entry : state.stripeTextures)
        if (entry.band == firstBand && entry.first == first && entry.second == second &&
            entry.flip == flipped)
            return entry.image.get();
    graphics::Color colours[6] = {one.tripleColor3, one.color1, one.tripleColor2,
                                  two.tripleColor3, two.color1, two.tripleColor2};
    std::uint16_t pattern = textureDashPattern;
    // Flipping swaps the two edge colours within each type and inverts the dash pattern, so dashes
    // fall where the gaps were: a pattern of 0x00FF would become 0xFF00.
    if (flip) {
        colours[0] = one.tripleColor2;
        colours[2] = one.tripleColor3;
        colours[3] = two.tripleColor2;
        colours[5] = two.tripleColor3;
        pattern = static_cast<std::uint16_t>(0xFFFFu - textureDashPattern);
    }
    RoadTextureEntry entry;
    entry.band = firstBand;
    entry.first = first;
    entry.second = second;
    entry.flip = flipped;
    entry.image = makeRoadTextureImage(colours, 2, pattern);
    if (!entry.image) return nullptr;
    state.stripeTextures.push_back(std::move(entry));
    return state.stripeTextures.back().image.get();
}

}  // namespace render
