/*
 * Carries a map frame from begin to endFrame. begin takes over the painter, view, skin and draw
 * state and sets up the projection, beginDraw computes the visible area and empties the road and
 * polygon batches, and endFrame lets go of the skin and the polyline pool. Visibility questions
 * are answered from the clip rectangle and the visible quadrilateral, from two rectangles while
 * the dual clip is on, or by the label layout in label mode. Scope objects switch the context to a
 * flat view or to label mode and switch it back when they end. The label layout, draw state and
 * object filter may be absent, and the forwarders then do nothing or answer 0 or false.
 */
#include "render/context/MapRenderContext.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/geometry/MapUnits.h"
#include "base/geometry/PolygonGeometry.h"
#include "base/system/Clock.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/raster/core/Painter.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "render/context/MapDrawState.h"
#include "render/context/MapObjectFilter.h"
#include "render/context/RenderCounters.h"
#include "render/context/RoadMesh.h"
#include "render/context/StripBuilder.h"
#include "render/draw/Skin.h"
#include "render/labels/TiledLabelLayout.h"
#include "render/view/PolylineStore.h"

namespace render {

namespace {

// The skin's general value "GLFloorHeight": a building storey in centimetres.
constexpr std::uint32_t kFloorHeightEntry = 4;

// The context last begun as the main one, until its frame ends.
MapRenderContext* mainContext = nullptr;

// The middle of a rectangle, each coordinate halved toward zero as a signed
// 64-bit sum.
os::Point middleOf(const os::Rect& r) {
    // For x0 = -3 and x1 = 0 this gives -1, not -2.
    return os::Point{static_cast<std::int32_t>((std::int64_t{r.x0} + r.x1) / 2),
                     static_cast<std::int32_t>((std::int64_t{r.y0} + r.y1) / 2)};
}

// Whether a rectangle may show inside a convex quadrilateral: its middle
// inside is the cheap answer, the edge test the full one.
bool quadMayHold(const os::Point quad[4], const os::Rect& r) {
    if (os::geom::pointInConvexPolygon(quad, 4, middleOf(r))) return true;
    return os::geom::convexPolygonMayOverlapRect(quad, 4, r);
}

// The difference is taken in 64 bits and capped at 0x7FFFFFFF, so coordinates at opposite ends of
// the range still give a positive 32-bit result.
std::int32_t absDiff(std::int32_t a, std::int32_t b) {
    const std::int64_t d = std::int64_t{a} - b;
    return static_cast<std::int32_t>(std::min<std::int64_t>(d < 0 ? -d : d, 0x7FFFFFFF));
}

}  // namespace

os::Rect screenRectOf(const FrameScreen& screen) { return os::Rect(0, 0, screen.width, screen.height); }

// --- The governor ----------------------------------------------------------------------

void RenderQualityGovernor::update(std::uint32_t sampleMs) {
    // An average of 0 stands for no sample yet, so the first sample is taken whole instead of
    // being mixed with zero.
    if (averageMs_ == 0) {
        averageMs_ = sampleMs;
    } else {
        // An average of 100 and a sample of 200 give 60 + 80 = 140, so one slow frame moves the
        // average by less than half of its excess.
        const float mixed = 0.6f * static_cast<float>(averageMs_) + 0.4f * static_cast<float>(sampleMs);
        // The float of the largest average rounds up past 32 bits.
        averageMs_ = mixed >= 4294967296.0f ? 0xFFFFFFFFu : static_cast<std::uint32_t>(mixed);
    }
    // One call moves the level by at most one step and keeps it within 0 to 2. Both comparisons
    // are strict, so an average equal to a threshold changes nothing. The average is carried over
    // to the new level, whose own thresholds apply from the next call.
    const Thresholds& t = kThresholds[level_];
    if (averageMs_ > t.lowerAbove && level_ > 0) {
        --level_;
    } else if (averageMs_ < t.raiseBelow && level_ + 1 < 3) {
        ++level_;
    }
}

// --- Construction ------------------------------------------------------------------------

MapRenderContext::MapRenderContext(const FrameScreen& screen, FrameListener* listener,
                                   const os::UnitPreferences* viewParams, std::unique_ptr<FrameOwner> owner,
                                   bool glMode)
    : screen_(screen),
      anchorMode_(listener && listener->anchorsLow() ? 2 : 1),
      frameListener_(listener),
      viewParams_(viewParams),
      owner_(std::move(owner)),
      glMode_(glMode ? 1 : 0) {
    // Every map window's context keeps the labels of its frames.
    labels_ = std::make_unique<TiledLabelLayout>();
    roadMesh_ = std::make_unique<RoadMesh>();
    meshStrips_ = std::make_unique<StripBuilder>();
}

// A context destroyed in the middle of a frame still gives the polyline pool back, and it must not
// stay behind as mainContext, which the static questions read.
MapRenderContext::~MapRenderContext() {
    if (mainContext == this) mainContext = nullptr;
    if (holdsPolylinePool_) PolylineRecordPool::instance().endFrame();
}

void MapRenderContext::setRoadMesh(std::unique_ptr<RoadMesh> mesh) { roadMesh_ = std::move(mesh); }

void MapRenderContext::setMeshStrips(std::unique_ptr<StripBuilder> strips) {
    meshStrips_ = std::move(strips);
}

// --- The frame -----------------------------------------------------------------------------

void MapRenderContext::begin(graphics::Painter* painter, const os::Rect& drawRect, const MapViewport& view,
                             os::RefPtr<Skin> skin, const FrameScreen& screen, MapDrawState* drawState,
                             bool isMain, bool addElapsed) {
    objectsDrawn_ = 0;
    drawingMapSet_ = 0;
    // A restriction left over from an earlier frame has nothing to put back.
    cellMask_ = nullptr;
    maskSnapshot_.painter = nullptr;
    clipPolygons_ = nullptr;
    clipSnapshot_.painter = nullptr;
    drawPass_ = kIdlePass;
    painter_ = painter;
    painterValid_ = 1;
    // view_ still holds the previous frame's view here, so this test has to come before the new
    // view is assigned.
    if (drawState && view_.level != view.level) drawState->clearBatches();

    frameFlags_ |= kFrameOpen;
    const graphics::GLSceneContext* scene = graphics::GLSceneContext::current();
    if (scene && scene->windowSurfaceFlag()) {
        frameFlags_ |= kGLScene;
    } else {
        frameFlags_ &= ~kGLScene;
    }

    MapViewport::assign(view_, view);
    if (skin_ != skin) skin_ = skin;
    RoadMesh::setRowHeight(RoadMesh::kFrameRowHeight);
    screen_ = screen;
    if (isMain) mainContext = this;

    polylinePending_ = 0;
    const std::uint32_t now = os::getTickCount();
    frameStartTick_ = now;
    if (painter_) clearCoverage();

    drawState_ = drawState;
    // The projection reads view_, skin_ and the flags of drawState_, so all three are set by now.
    // It comes before the draw state's beginFrame, which is handed a context with its projection
    // ready.
    setUpProjection(drawRect);
    if (drawState_) drawState_->beginFrame(*this);

    // Only the copy is snapped to the level; view_ keeps the scale it was given.
    MapViewport::assign(viewCopy_, view_);
    viewCopy_.snapToLevel();

    // The last frame's point lines become spares, so that a frame in steady
    // state copies its lines into storage it already has.
    for (std::uint32_t i = 0; i < pointLists_.count(); ++i)
        if (!sparePointLists_.append(pointLists_[i])) delete pointLists_[i];
    // By now each list is either owned by the spares or deleted, so clearing must not delete it
    // again. Ownership is switched back on for the lists this frame will add.
    pointLists_.setOwnsItems(false);
    pointLists_.clear();
    pointLists_.setOwnsItems(true);
    // The flag pairs the pool's beginFrame with one endFrame, even when begin runs twice without
    // an endFrame between.
    if (!holdsPolylinePool_) {
        PolylineRecordPool::instance().beginFrame();
        holdsPolylinePool_ = true;
    }

    // drawStartTick_ still holds the tick of the previous begin, so this adds the time since then
    // and must come before the tick is replaced.
    if (addElapsed) accumulatedMs_ += now - drawStartTick_;
    junctionSeq_ = 0;
    drawStartTick_ = now;
}

// Runs after begin, which supplies view_ and screen_. The perspective is updated first because the
// visible area is computed from the same view.
void MapRenderContext::beginDraw() {
    view_.updatePerspective(screen_.size());
    computeVisibleArea(screen_);
    // The points are sized only when there are none, so a buffer from an earlier frame is kept at
    // its size.
    if (points_.isEmpty()) points_.resize(256);
    if (frameListener_) frameListener_->frameStarting();
    resetPolygonBatches();
    if (roadMesh_) roadMesh_->reset();
    roadPoints_.reset();
    // A frame that ended early (an exception while decoding) leaves nothing
    // of its roads to this one.
    roads_.deferredPolylines.resize(0);
    resetRowLists();
    roads_.queuedSegments.resize(0);
    roads_.segmentStartIndex.clear();
    roads_.segmentEndIndex.clear();
    objectsDrawn_ = 0;
    RenderCounters::resetFrame();
    simplifiedTypes_ = 0;
}

// With the skin gone, the answers that depend on it fall back until the next begin: displayScale
// gives 1, heightUnit gives 0 and pointStyle gives null.
void MapRenderContext::endFrame() {
    skin_ = nullptr;
    if (mainContext == this) mainContext = nullptr;
    frameFlags_ &= ~kFrameOpen;
    if (drawState_) drawState_->detachContext();
    if (holdsPolylinePool_) {
        holdsPolylinePool_ = false;
        PolylineRecordPool::instance().endFrame();
    }
}

bool MapRenderContext::mainExists() { return mainContext != nullptr; }

std::uint32_t MapRenderContext::mainElapsedMs() {
    return mainContext ? os::getTickCount() - mainContext->frameStartTick_ : 0;
}

// Outside interactive drawing the detail is full whatever the governor's level; during it, only
// the governor's top level counts as full.
bool MapRenderContext::fullDetail() const {
    return interactive_ == 0 || quality_.level() == RenderQualityGovernor::kFullDetail;
}

bool MapRenderContext::jamsVisible() const { return fullDetail() && showJams_ != 0; }

std::uint32_t MapRenderContext::remainingBudgetMs() const {
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32.
    const std::uint32_t elapsed = os::getTickCount() - frameStartTick_;
    // The comparison comes first because the subtraction is unsigned: past the budget it would
    // wrap to a huge remainder instead of 0.
    return elapsed >= RenderQualityGovernor::kPassBudgetMs ? 0
                                                           : RenderQualityGovernor::kPassBudgetMs - elapsed;
}

// --- Visible area and clip ----------------------------------------------------------------

void MapRenderContext::normaliseQuad(os::Point quad[4]) {
    // Wider than 64 bits: corners at the far ends of the coordinate range
    // would overflow the products.
    __int128 s = 0;
    // Adds up twice the signed area, whose sign tells the winding. The corners (0,0), (0,10),
    // (10,10), (10,0) give 200 and are kept; the same corners in reverse give -200 and are turned
    // round.
    for (int i = 0; i < 4; ++i) {
        const os::Point& a = quad[i];
        const os::Point& b = quad[(i + 1) % 4];
        s += static_cast<__int128>(std::int64_t{b.x} - a.x) * (std::int64_t{b.y} + a.y);
    }
    // A quadrilateral without area sums to 0 and is reversed too, which does no harm to its shape.
    // The two swaps below reverse the order of the corners.
    if (s > 0) return;
    std::swap(quad[0], quad[3]);
    std::swap(quad[1], quad[2]);
}

// Replaces clipRect_, screenClipRect_ and both quadrilaterals from the current view, so it has to
// run again after a change to the view or the screen size. Only the map quadrilateral gets its
// winding normalised; the screen one stays as the view delivers it.
void MapRenderContext::computeVisibleArea(const FrameScreen& screen) {
    view_.visibleMapArea(screen.size(), clipRect_, visibleQuad_, &screenClipRect_, screenQuad_, nullptr);
    MapViewport::assign(viewCopy_, view_);
    viewCopy_.snapToLevel();
    normaliseQuad(visibleQuad_);
}

void MapRenderContext::setScreen(const FrameScreen& screen) {
    // The view must take the new size before the visible area is computed from it.
    view_.setScreenRect(screen.size(), anchorMode_);
    computeVisibleArea(screen);
    screen_ = screen;
}

// In label mode the layout's area decides, and without a layout no point is visible;
// ignoreLabelMode asks about the frame's own area instead.
bool MapRenderContext::isPointVisible(const os::Point& p, bool ignoreLabelMode) const {
    if (labelMode_ && !ignoreLabelMode) return labels_ && labels_->areaHoldsPoint(p);
    // Outside the globe view the point is wrapped against the clip rectangle first, and the tests
    // below see only the wrapped copy.
    const os::Point q = view_.isGlobe() ? p : view_.wrapPointToRect(clipRect_, p);
    // Either rectangle is enough, and the visible quadrilateral is not consulted while the dual
    // clip is on.
    if (dualClip_) return dualClipRectA_.containsPoint(q) || dualClipRectB_.containsPoint(q);
    return view_.isPointVisible(clipRect_, q) && os::geom::pointInConvexPolygon(visibleQuad_, 4, q);
}

bool MapRenderContext::isRectVisible(const os::Rect& r, bool ignoreLabelMode) const {
    if (labelMode_ && !ignoreLabelMode) return labels_ && labels_->areaOverlaps(r);
    const os::Rect q = view_.isGlobe() ? r : view_.wrapRectLongitude(clipRect_, r);
    if (dualClip_) return q.overlaps(dualClipRectA_) || q.overlaps(dualClipRectB_);
    // The plain rectangle test goes first, so the costlier polygon test runs only for boxes that
    // reach the clip rectangle.
    if (!q.overlaps(clipRect_)) return false;
    return quadMayHold(visibleQuad_, q);
}

bool MapRenderContext::isRectVisibleAndLarge(const os::Rect& r, std::int32_t minPixels) const {
    if (!isRectVisible(r, false)) return false;
    // A box wider or taller than the frame's clip counts as large without being measured in
    // pixels. The comparison uses clipRect_ itself, also in label mode, where the visibility test
    // above uses the layout's area.
    if (r.width() > clipRect_.width() || r.height() > clipRect_.height()) return true;
    return view_.isRectLargeOnScreen(r, minPixels);
}

bool MapRenderContext::isScreenRectVisible(const os::Rect& r) const {
    if (dualClip_) return r.overlapsPixels(dualScreenRectA_) || r.overlapsPixels(dualScreenRectB_);
    if (!r.overlapsPixels(screenClipRect_)) return false;
    return quadMayHold(screenQuad_, r);
}

os::Rect MapRenderContext::clipRect() const {
    // In label mode callers such as MapDrawParams::init and beginFlatDraw thus work on the
    // layout's area without knowing of the mode.
    if (labelMode_) return labels_ ? labels_->decodeArea() : os::Rect();
    return clipRect_;
}

// Needs the view already in place, because the screen rectangles are projected from two opposite
// corners of each map rectangle. clipRect_ and screenClipRect_ become the bounds of both parts and
// so also cover the gap between them; the visibility tests avoid the gap by asking the two parts
// separately.
void MapRenderContext::setDualClipRects(const os::Rect& a, const os::Rect& b) {
    dualClip_ = 1;
    dualClipRectA_ = a;
    dualClipRectB_ = b;
    clipRect_ = b;
    clipRect_.extendByRect(a);
    const os::Point a0 = view_.projectPoint(os::Point{a.x0, a.y0});
    const os::Point a1 = view_.projectPoint(os::Point{a.x1, a.y1});
    const os::Point b0 = view_.projectPoint(os::Point{b.x0, b.y0});
    const os::Point b1 = view_.projectPoint(os::Point{b.x1, b.y1});
    dualScreenRectA_ = os::Rect(a0.x, a0.y, a1.x, a1.y);
    dualScreenRectB_ = os::Rect(b0.x, b0.y, b1.x, b1.y);
    screenClipRect_ = dualScreenRectA_;
    screenClipRect_.extendByRect(dualScreenRectB_);
    drawingMapSet_ = 1;
}

// Turning the clip on again rebuilds clipRect_ from the two kept rectangles, since
// computeVisibleArea may have replaced it meanwhile. Turning it off leaves clipRect_ alone until
// the visible area is next computed.
void MapRenderContext::setDualClip(bool on) {
    dualClip_ = on ? 1 : 0;
    if (!on) return;
    clipRect_ = dualClipRectB_;
    clipRect_.extendByRect(dualClipRectA_);
}

// --- Flat drawing ------------------------------------------------------------------------------

void MapRenderContext::beginFlatDraw(FrameScreen& out) {
    // The clip is read before the view is touched, because the steps below change the view and the
    // final computeVisibleArea replaces clipRect_. In label mode it is the layout's area.
    const os::Rect r = clipRect();
    savedCenter_ = view_.center;
    view_.setCenter(nullptr, middleOf(r));

    out = screen_;
    savedAnchorMode_ = anchorMode_;
    savedScale_ = view_.scale;
    // The flat picture is laid out at exactly the level's scale; the fractional scale of the
    // window is saved and comes back in endFlatDraw.
    const float levelScale = static_cast<float>(view_.level);
    if (view_.scale != levelScale) view_.setScale(screen_.size(), units(), nullptr, levelScale);

    savedRotation_ = view_.rotation;
    view_.setRotation(0);

    if (view_.isGlobe()) {
        savedTilted_ = 0;
        out.width = view_.mapToPixels(r.width(), true);
        out.height = view_.mapToPixels(r.height(), false);
    } else {
        view_.setScreenRect(out.size(), 0);
        // The tilt must be noted before set3D switches it off; afterwards the view would look flat
        // in any case.
        savedTilted_ = view_.tiltInUse != view_.topDownTilt() ? 1 : 0;
        view_.set3D(out.size(), false);
        const auto at = [this](std::int32_t x, std::int32_t y) {
            os::Point s{0, 0};
            view_.mapToScreen(x, y, false, s);
            return s;
        };
        // The projected width can differ from one y to another. A rectangle with y0 = -500 and y1
        // = 300 crosses zero and is measured along y = 0; one from 100 to 300 takes the wider of
        // its two edges.
        if ((r.y0 < 0) != (r.y1 < 0)) {
            out.width = absDiff(at(r.x1, 0).x, at(r.x0, 0).x);
        } else {
            out.width = std::max(absDiff(at(r.x1, r.y0).x, at(r.x0, r.y0).x),
                                 absDiff(at(r.x1, r.y1).x, at(r.x0, r.y1).x));
        }
        const std::int32_t cx = middleOf(r).x;
        const std::int32_t h = out.height / 2;
        // The view is centred on the rectangle, so the height must be twice the larger distance
        // from the screen's middle to an edge. With a height of 400 the middle is 200; edges at 50
        // and 380 lie 150 and 180 away, which gives 360.
        const std::int32_t centre = std::max(2 * absDiff(at(cx, r.y0).y, h), 2 * absDiff(at(cx, r.y1).y, h));
        // The ends of an edge can project further out than its middle, so the corners at r.x1 are
        // measured as well and the larger height wins.
        const std::int32_t side =
            std::max(2 * absDiff(at(r.x1, r.y1).y, h), 2 * absDiff(at(r.x1, r.y0).y, h));
        out.height = std::max(centre, side);
    }
    // The view and the visible area now follow the measured size, while screen_ keeps the window's
    // size for endFlatDraw to return to.
    view_.setScreenRect(out.size(), 0);
    computeVisibleArea(out);
}

// Puts back what beginFlatDraw saved. The saved values are single members of the context, so a
// second beginFlatDraw before this call would overwrite them: the pair cannot be nested.
void MapRenderContext::endFlatDraw() {
    view_.set3D(screen_.size(), savedTilted_ != 0);
    view_.setScreenRect(screen_.size(), savedAnchorMode_);
    view_.setCenter(nullptr, savedCenter_);
    if (view_.scale != savedScale_) view_.setScale(screen_.size(), units(), nullptr, savedScale_);
    view_.setRotation(savedRotation_);
    computeVisibleArea(screen_);
}

FlatDrawScope::FlatDrawScope(MapRenderContext& ctx, FrameScreen& screen, bool enable)
    : ctx_(ctx), enabled_(enable) {
    // A disabled scope leaves the view and the caller's screen untouched, and its destructor skips
    // endFlatDraw.
    if (!enable) return;
    ctx_.beginFlatDraw(screen);
    savedAnchorX_ = ctx_.view_.anchorOverrideX;
    ctx_.view_.clearAnchorOverride();
}

// The anchor override is put back twice: first so that endFlatDraw lays out the view with it in
// force, then again after that layout has run.
FlatDrawScope::~FlatDrawScope() {
    restoreAnchor();
    if (enabled_) ctx_.endFlatDraw();
    restoreAnchor();
}

void FlatDrawScope::restoreAnchor() {
    // Neither -1 nor kNotSaved is written back, so a view that had no override is not given one.
    if (savedAnchorX_ != -1 && savedAnchorX_ != kNotSaved) ctx_.view_.setAnchorOverride(savedAnchorX_);
}

// saved_ takes the painter in the initialiser list, before the body swaps in the current one.
// beginCollect takes the layout's lock, so the scope should last no longer than the label pass.
LabelModeScope::LabelModeScope(MapRenderContext& ctx, bool dirtyOnly)
    : ctx_(ctx), saved_(ctx.painter_), dirtyOnly_(dirtyOnly) {
    if (ctx_.labels_) ctx_.labels_->beginCollect();
    ctx_.labelMode_ = dirtyOnly ? MapRenderContext::kLabelModeDirtyOnly : MapRenderContext::kLabelModeFull;
    ctx_.painter_ = &graphics::Painter::current();
}

// Leaving sets the mode to 0 instead of to an earlier value, so these scopes are not meant to be
// nested.
LabelModeScope::~LabelModeScope() {
    if (ctx_.labels_) ctx_.labels_->endCollect(dirtyOnly_);
    ctx_.painter_ = saved_;
    ctx_.labelMode_ = 0;
}

// --- Painter, passes and overlays ---------------------------------------------------------------

void MapRenderContext::clearCoverage() {
    if (!painter_) return;
    painter_->mask1.clear();
    painter_->mask2.clear();
}

void MapRenderContext::startRoadBatch() {
    polylinePending_ = 1;
    roads_.pendingPolyline = PolylineHandle{};
    // The coverage masks are emptied only for a top-down view or a coarse level; a tilted view at
    // a finer level keeps the coverage gathered so far.
    if (painter_ && (view_.tiltInUse == view_.topDownTilt() || MapViewport::isCoarseLevel(view_.level))) {
        clearCoverage();
    }
}

void MapRenderContext::drawState3DPass() {
    if (!drawState_) return;
    // Without an active scene the batches are drawn in mode 1, with neither setupScene nor
    // endFrame around them.
    if (!drawState_->hasActiveScene()) {
        drawState_->drawBatches(1);
        return;
    }
    drawState_->setupScene();
    std::int32_t result = 0;
    // Once the scene is set up, endFrame runs exactly once, also when drawing throws; it then gets
    // 0 and the exception goes on to the caller.
    try {
        result = drawState_->drawBatches(0);
    } catch (...) {
        drawState_->endFrame(0);
        throw;
    }
    drawState_->endFrame(result);
}

// --- Label layout forwarders ---------------------------------------------------------------------

bool MapRenderContext::hasMissingTiles() const { return labels_ && labels_->hasMissingTiles(); }
bool MapRenderContext::hasDirtyTiles() const { return labels_ && labels_->hasDirtyTiles(); }

void MapRenderContext::dirtyTileRects(os::Vector<os::Rect>& out) const {
    if (labels_) labels_->dirtyTileRects(out);
}

std::int32_t MapRenderContext::prepareLabelPass(bool limitByTime, bool force) {
    return labels_ ? labels_->computeDecodeArea(*this, limitByTime, force) : 0;
}

void MapRenderContext::updateLabelVisibility() {
    if (labels_) labels_->updateVisibility(*this);
}

void MapRenderContext::finishLabels() {
    // Only the pinned labels are drawn now: the icons an earlier frame
    // placed are no longer where a tap would find them, and each such frame
    // would add its pinned images to the list again.
    placedLabelRects_.resize(0);
    // The list is emptied before this test because objectAt reads it whether or not there is a
    // layout.
    if (!labels_) return;
    labels_->reset();
    labels_->drawPending(*this);
}

void MapRenderContext::beginLabelFrame() {
    if (labels_) labels_->beginFrame(*this);
}

void MapRenderContext::drawTextLabels() {
    if (labels_) labels_->drawTextLabels(*this);
}

void MapRenderContext::queueTextLabel(const os::Point& p, const os::String& text) {
    if (labels_) labels_->queueTextLabel(p, text);
}

void MapRenderContext::collectIconPoints(os::Vector<os::Point>& out) const {
    if (labels_) labels_->collectIconPoints(out);
}

void MapRenderContext::markLabelsDirty(const os::Vector<os::Rect>& rects) {
    if (labels_) labels_->markDirty(rects);
}

std::int32_t MapRenderContext::classifyLabelArea(const os::Rect& r) const {
    return labels_ ? labels_->areaClassify(r) : 0;
}

std::uint8_t MapRenderContext::labelPendingMode() const { return labels_ ? labels_->pendingMode : 0; }
std::uint8_t MapRenderContext::labelRelayoutNeeded() const { return labels_ ? labels_->relayoutNeeded : 0; }

// The layout is given only the pointer, so the painter has to live until clearLabelMask or the
// next setLabelMask.
void MapRenderContext::setLabelMask(graphics::Painter* painter, std::uint32_t colour, std::int32_t scale) {
    if (!labels_) return;
    labels_->maskPainter = painter;
    labels_->maskColour = colour;
    labels_->maskScale = scale;
}

void MapRenderContext::clearLabelMask() {
    // Only the painter is cleared; the colour and scale stay behind, and the null pointer alone
    // says that there is no mask.
    if (labels_) labels_->maskPainter = nullptr;
}

bool MapRenderContext::pendingLabelScreenRect(os::Rect& out) const {
    return labels_ && labels_->pinnedScreenRect(pendingLabel_, out);
}

bool MapRenderContext::pinnedLabelScreenRect(const PinnedLabel& label, os::Rect& out) const {
    return labels_ && labels_->pinnedScreenRect(label, out);
}

void MapRenderContext::removePinnedLabel(const PinnedLabel& label) {
    if (labels_) labels_->removePinned(label);
}

void MapRenderContext::detachLabels() {
    if (labels_) labels_->detach();
}

// --- Draw state and object filter forwarders ------------------------------------------------------

std::uint32_t MapRenderContext::currentDrawKey() const { return drawState_ ? drawState_->currentKey() : 0; }

void MapRenderContext::selectDrawKey(std::uint32_t key) {
    if (drawState_) drawState_->selectKey(key);
}

bool MapRenderContext::filterHasObject(std::uint32_t object) const {
    return objectFilter_ && objectFilter_->hasObject(object);
}

bool MapRenderContext::filterHasKey(std::uint32_t key) const {
    return objectFilter_ && objectFilter_->hasKey(key);
}

void MapRenderContext::filterAddMap(std::int32_t map) {
    if (objectFilter_) objectFilter_->addMap(map);
}

void MapRenderContext::filterSelectMap(std::int32_t map) {
    // Without a filter filterMap_ keeps its earlier value as well.
    if (!objectFilter_) return;
    objectFilter_->selectMap(map);
    filterMap_ = static_cast<std::uint8_t>(map);
}

// The assignment destroys the previous owner, and the layout is told only after the new one is in
// place.
void MapRenderContext::setOwner(std::unique_ptr<FrameOwner> owner) {
    owner_ = std::move(owner);
    detachLabels();
}

// --- Hit tests and kept points ---------------------------------------------------------------------

bool MapRenderContext::hitsPinnedLabel(const os::Point& p) const {
    os::Rect shown;
    // The rectangle is read only once the layout has filled it. The test uses a square around the
    // tap, so a near miss still counts.
    return pendingLabelScreenRect(shown) && shown.overlapsPixels(tapSquare(p));
}

void MapRenderContext::selectObject(std::uint16_t type, const os::String& name, const os::Point& position,
                                    std::uint8_t rating) {
    // Has to come first: it resets selected_ and would otherwise drop the label set on the next
    // line.
    clearSelection();
    setPendingLabel(type, name, position, nullptr, rating, 0);
    selected_ = true;
}

// The selection shares the pending label with other uses. It is cleared only when it belongs to a
// selection, so a label pinned in another way survives the call.
bool MapRenderContext::clearSelection() {
    const bool was = selected_;
    if (was) clearPendingLabel();
    selected_ = false;
    return was;
}

bool MapRenderContext::selectionRect(os::Rect& out) const { return selected_ && pendingLabelScreenRect(out); }

void MapRenderContext::collectWeatherPlaces() {
    // Emptied even without a layout, so that places from an earlier call are not taken for current
    // ones.
    weatherPlaces_.resize(0);
    if (labels_) labels_->collectWeatherPlaces(weatherPlaces_);
}

bool MapRenderContext::objectAt(const os::Point& p, std::uint16_t& type, os::Point& point,
                                std::uint8_t& flag) const {
    const os::Rect square = tapSquare(p);
    // Icons placed by the frame win over pinned labels; the layout is asked only when the square
    // meets none of them.
    if (const PlacedLabel* placed = placedLabelAt(square)) {
        type = placed->type;
        point = placed->point;
        flag = placed->flag;
        return true;
    }
    return labels_ && labels_->pinnedAt(square, type, point, flag);
}

// Copies the points of a polyline record into a list of the context's own, which lasts until the
// next begin turns it into a spare. A bad index, a record without points or a failed allocation
// leaves the kept lists as they were.
void MapRenderContext::keepPolylinePoints(std::int32_t index) {
    PolylineRecordPool& pool = PolylineRecordPool::instance();
    if (index < 0 || static_cast<std::uint32_t>(index) >= pool.count()) return;
    const PolylineRecord& record = pool.record(index);
    if (!record.hasPoints() || record.count <= 0) return;
    const std::uint32_t n = static_cast<std::uint32_t>(record.count);
    // The record's run must lie inside its buffer.
    const os::Vector<os::Point>& flat = FlatPointBuffer::points();
    const os::Vector<os::Point3>& deep = PointBuffer::points();
    // A points2d of -1 means that the record's run lies in the 3D buffer; its points are then kept
    // without their height.
    const bool fromFlat = record.points2d != -1;
    const std::int64_t first = fromFlat ? record.points2d : record.points3d;
    const std::uint32_t size = fromFlat ? flat.size() : deep.size();
    // The sum is made in 64 bits and cannot wrap. A run starting at 90 with 20 points ends at 110
    // and is refused for a buffer of 100.
    if (first < 0 || first + n > size) return;

    std::unique_ptr<os::Vector<os::Point>> kept;
    if (const std::uint32_t spares = sparePointLists_.count(); spares != 0) {
        kept.reset(sparePointLists_[spares - 1]);
        // The last spare now belongs to kept, so the vector must not delete it while it shrinks by
        // one.
        sparePointLists_.setOwnsItems(false);
        sparePointLists_.resize(spares - 1);
        sparePointLists_.setOwnsItems(true);
    } else {
        kept = std::make_unique<os::Vector<os::Point>>();
    }
    if (!kept->resize(n)) return;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t at = static_cast<std::uint32_t>(first) + i;
        (*kept)[i] = fromFlat ? flat[at] : deep[at].xy();
    }
    // Ownership passes to pointLists_ only if the append succeeds; otherwise kept still holds the
    // list and frees it.
    if (pointLists_.append(kept.get())) kept.release();
}

std::int32_t MapRenderContext::heightUnit() const {
    if (!skin_) return 0;
    // The skin's value is in centimetres, so 300 becomes 3 metres before it is turned into map
    // units.
    return os::geo::metresToUnits(static_cast<float>(skin_->generalInt(kFloorHeightEntry)) * 0.01f);
}

void MapRenderContext::setUpProjection(const os::Rect& drawRect) {
    ProjectionInput in;
    in.view = &view_;
    in.drawRect = drawRect;
    in.context = this;
    if (skin_) {
        in.logPixel = skin_->generalInt(Skin::kLogPixel);
        in.floorHeight = skin_->generalInt(kFloorHeightEntry);
    }
    if (drawState_) in.drawStateFlags = drawState_->flags();
    perspective_.setUpProjection(in);
}

// --- Skin and map answers -------------------------------------------------------------------------------

std::int32_t MapRenderContext::displayScale() const {
    if (!skin_) return 1;
    // Only the low byte counts: 0x0102 gives 2, while 0x0100 gives 0 and falls back to 1, so
    // callers can multiply by the result without losing their sizes.
    const std::int32_t scale = skin_->logPixel() & 0xFF;
    return scale > 0 ? scale : 1;
}

// The map never looks into a point style: the pointer it holds is the
// skin's band, turned back here.
const map::PointStyle* MapRenderContext::pointStyle(std::uint16_t type, const os::String& brand) {
    // The style belongs to the skin, so the pointer should not be kept beyond the frame, whose end
    // drops the context's reference.
    if (!skin_) return nullptr;
    const PointStyleBand* band = skin_->pointStyle(type, brand, Skin::kNoStars, view_.scaleLevel(), &view_);
    return reinterpret_cast<const map::PointStyle*>(band);
}

bool MapRenderContext::fontUsable(const map::PointStyle& style) {
    // The style must be one that pointStyle handed out, because the cast takes it to be a
    // PointStyleBand.
    const auto& band = reinterpret_cast<const PointStyleBand&>(style);
    return skin_ && skin_->font(band.label.font) != nullptr;
}

// Returns the shown types and hands the named ones out through second. Both sets stay owned by the
// context, and either pointer may be null when no such selection was set.
map::ObjectTypeSet* MapRenderContext::typeSelections(map::ObjectTypeSet*& second) {
    second = namedTypes_.get();
    return shownTypes_.get();
}

void MapRenderContext::setTypeSelections(const map::ObjectTypeSet* shown, const map::ObjectTypeSet* named) {
    // The maps' queries narrow the sets they are handed; the filter keeps its own.
    const auto copy = [](std::unique_ptr<map::ObjectTypeSet>& kept, const map::ObjectTypeSet* from) {
        // A null source drops the kept set. An existing set is overwritten in place, so pointers
        // that typeSelections gave out stay valid; only the first selection allocates a new one.
        if (from == nullptr) {
            kept.reset();
        } else if (kept) {
            *kept = *from;
        } else {
            kept = std::make_unique<map::ObjectTypeSet>(*from);
        }
    };
    copy(shownTypes_, shown);
    copy(namedTypes_, named);
}

bool MapRenderContext::hasPointIcon(std::uint16_t type, const os::String& brand, std::uint8_t) {
    // A type without a point style at this scale level has no icon, so the icon itself is not
    // looked up.
    if (!skin_ || !skin_->pointStyle(type, brand, Skin::kNoStars, view_.scaleLevel(), &view_)) return false;
    IconSpec icon;
    std::uint8_t flag = 0;
    skin_->pointIcon(type, brand, Skin::kNoStars, view_, false, icon, flag);
    // One index of 0 or more is enough; the icon is missing only when both are negative.
    return icon.iconB >= 0 || icon.iconA >= 0;
}

std::uint32_t MapRenderContext::backgroundColour() const {
    std::uint32_t colour = skin_ ? skin_->polygonColor(view_, 75) : 0;
    // Clears the top byte and keeps the rest: 0xFF336699 becomes 0x00336699.
    if (transparentBackground_) colour &= 0x00FFFFFFu;
    return colour;
}

void MapRenderContext::fillSurface(std::uint32_t colour) {
    if (painter_) painter_->fillRect(os::Rect(0, 0, painter_->width(), painter_->height()), colour);
}

const os::UnitPreferences& MapRenderContext::units() const {
    // The caller's preferences are held by pointer and must outlive the context; without them the
    // map's own units apply.
    return viewParams_ ? *viewParams_ : map::MapRenderContextSeam::units();
}

os::Point MapRenderContext::screenSize() const {
    // The margin lies on both sides, so a width of 800 with a margin of 50 gives 900.
    return os::Point{screen_.width + 2 * screenMargin_, screen_.height + 2 * screenMargin_};
}

void MapRenderContext::setScreenMargin(std::int32_t pixels) {
    // The view keeps the anchor its window gave it: laid out anew in the
    // context's own anchor mode, a track-up view's low anchor went back to
    // the middle and the frame after the margin was drawn a quarter of the
    // screen above where the window maps its taps and markers.
    view_.growScreen(pixels - screenMargin_);
    screenMargin_ = pixels;
    const FrameScreen widened{screen_.width + 2 * pixels, screen_.height + 2 * pixels, screen_.extra};
    computeVisibleArea(widened);
}

void MapRenderContext::setCellRaster(graphics::Painter* raster, std::int32_t cellSize) {
    if (raster) {
        // The frame's painter is saved only on the first switch. When one raster follows another,
        // painter_ already holds a raster, and saving it would lose the frame's painter.
        if (cellSize_ == 0) savedPainter_ = painter_;
        painter_ = raster;
        // A size of 0 marks that no raster is set, so an active one gets at least 1.
        cellSize_ = cellSize > 0 ? cellSize : 1;
        return;
    }
    // A null raster with none set leaves the painter alone; otherwise painter_ would be replaced
    // by a savedPainter_ that was not saved for it.
    if (cellSize_ == 0) return;
    painter_ = savedPainter_;
    savedPainter_ = nullptr;
    cellSize_ = 0;
}

}  // namespace render
