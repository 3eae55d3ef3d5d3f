// The render context's drawing entry points: area fills and erasing, line
// objects in their skin style, line obstacles and labels handed to the label
// layout, and which object types the frame draws at all.
#include <cstdint>

#include "base/system/Clock.h"
#include "graphics/raster/core/Painter.h"
#include "render/context/DrawingSeams.h"
#include "render/context/MapRenderContext.h"
#include "render/context/RenderCounters.h"
#include "render/draw/ObjectTypeClasses.h"
#include "render/draw/Skin.h"

namespace render {

namespace {

// The tilt of a view seen straight from above. isTypeHidden treats any other value as a tilted
// view.
constexpr std::int32_t kTopDown = 90;

// The painter's antialias flags off for a scope, then as they were.
class AntialiasOff {
public:
    explicit AntialiasOff(graphics::Painter& painter) : painter_(painter) {
        // The flags are read before they are cleared, because the destructor hands back exactly
        // these two values. In the other order it would restore zeros and leave antialiasing off
        // for later drawing.
        painter_.getAntialias(on_, param_);
        painter_.setAntialias(0, 0);
    }
    ~AntialiasOff() { painter_.setAntialias(on_, param_); }
    // A copy would write the saved flags back a second time, at the end of its own scope, so there
    // is one owner for each saved state.
    AntialiasOff(const AntialiasOff&) = delete;
    AntialiasOff& operator=(const AntialiasOff&) = delete;

private:
    graphics::Painter& painter_;
    std::uint8_t on_ = 0;
    std::uint8_t param_ = 0;
};

// A painter mode (and, with caps, the caps switch) for a scope, then 0.
class ModeScope {
public:
    // The end of the scope sets the mode to 0 and not to what it was before, so these scopes must
    // not be nested: after the inner one ends, the rest of the outer one would draw in mode 0. The
    // caps switch is likewise turned off, not restored.
    ModeScope(graphics::Painter& painter, std::int32_t mode, bool caps) : painter_(painter), caps_(caps) {
        painter_.setMode(mode);
        if (caps_) painter_.setMaskActive(1);
    }
    ~ModeScope() {
        if (caps_) painter_.setMaskActive(0);
        painter_.setMode(0);
    }
    ModeScope(const ModeScope&) = delete;
    ModeScope& operator=(const ModeScope&) = delete;

private:
    graphics::Painter& painter_;
    bool caps_;
};

// The types a moving map leaves out while frames are slowest.
bool hiddenWhileMoving(std::uint16_t type) {
    switch (type) {
    case 6:
    case 7:
    case 10:
    case 22:
    case 26:
    case 27:
    case 28:
    case 29:
    case 61:
    case 62:
    case 63:
    case 64:
    case 65:
    case 66:
    case 69:
    case 70:
    case 72:
        return true;
    default:
        return false;
    }
}

}  // namespace

void MapRenderContext::fillPolygon(const os::Point* points, std::uint32_t count, std::uint32_t colour) {
    if (count < 3 || points == nullptr || painter_ == nullptr) return;
    if (points_.size() < 2 * count) points_.reserve(2 * count);
    // One pixel of the target is a cell of 32 screen pixels at the display
    // scale: the coverage raster of the atlas.
    const std::int32_t divisor = 32 * displayScale();
    // At a display scale of 2 the divisor is 64, at 1 it is 32. n counts points while points_
    // holds x and y as separate values, which is why the sizes above are doubled.
    const std::uint32_t n = view_.projectPolygonScaled(points, count, points_, true, divisor, divisor);
    // Two points or fewer enclose no area. The return comes before the painter is touched and
    // before the counter moves.
    if (n <= 2) return;
    AntialiasOff plain(*painter_);
    painter_->fillPixelPolygon(points_.data(), n, colour);
    RenderCounters::add(RenderCounters::kPolygonsRendered);
}

// Erasing is a fill in the background colour, at full screen resolution and not in the coarse
// cells of fillPolygon. Both write the projected outline to the shared points_, so neither may
// rely on its contents after the other has run. An erased area also counts as a rendered polygon.
void MapRenderContext::eraseArea(const os::Point* points, std::uint32_t count) {
    if (count < 3 || points == nullptr || painter_ == nullptr) return;
    const std::uint32_t n = view_.projectPolylinePublic(points, count, points_, true, nullptr);
    if (n < 3) return;
    AntialiasOff plain(*painter_);
    // Declared after the antialias scope and so undone before it: the mode is 0 again when the
    // antialias flags come back.
    ModeScope unmask(*painter_, graphics::DrawModeUnmask, false);
    painter_->fillPixelPolygon(points_.data(), n, backgroundColour());
    RenderCounters::add(RenderCounters::kPolygonsRendered);
}

void MapRenderContext::addLineObstacle(const os::Point3* points, std::uint32_t count, std::int32_t width) {
    if (count < 2 || points == nullptr || !labels_) return;
    // The projection below gets a raw pointer and a size and cannot grow the array itself, so the
    // room is made here: 5 points need 10 values. If the array cannot grow, the obstacle is
    // dropped.
    if (points_.size() < 2 * count && !points_.resize(2 * count)) return;
    const std::uint32_t n =
        view_.projPoints3ToScreenClippedPublic(points, count, points_.data(), points_.size(), false);
    // Clipping can leave fewer points than came in, and a single one is no line to keep labels
    // away from.
    if (n > 1) labels_->addLineObstacle(points_.data(), n, width, 0);
}

void MapRenderContext::drawSkinPolyline(std::uint16_t type, std::uint16_t subtype, const os::Point* points,
                                        std::uint32_t count) {
    if (count < 2 || points == nullptr || painter_ == nullptr) return;
    // The drawer is installed from outside this class. Without one nothing is drawn, and the line
    // is not counted.
    StyledPolylineDrawer* drawer = StyledPolylineDrawer::installed();
    if (drawer == nullptr) return;
    {
        // Draw-once with caps: the segments of one line do not darken where
        // they overlap.
        ModeScope once(*painter_, graphics::DrawModeOnce, true);
        drawer->drawPolylineStyled(*this, points, count, type, subtype);
    }
    RenderCounters::add(RenderCounters::kPolylinesRendered);
}

// Each test can only hide a type, and the first that applies decides. At tilt 60 type 35 is hidden
// at once; at 90 it goes on to the later tests. The skin lookup comes last, behind the null check
// it needs.
bool MapRenderContext::isTypeHidden(std::uint16_t type, std::uint8_t sub) const {
    if (view_.tiltInUse != kTopDown && type >= 32 && type <= 37) return true;
    if (simplifiedTypes_ != 0 && isSimplifiedType(type)) return true;
    if (interactive_ != 0 && quality_.level() == 0 && hiddenWhileMoving(type)) return true;
    if (!skin_) return true;
    const LineStyleBand* band = skin_->objectStyle(view_, type, sub);
    // A style whose first pen has no width hides the type just as a missing style does.
    return band == nullptr || band->pen1.width == 0;
}

// --- Labels -----------------------------------------------------------------------

void MapRenderContext::queueAreaLabel(std::uint16_t type, const os::String& text, std::int32_t nameId,
                                      const os::Point* points, std::uint32_t count, bool flag) {
    if (text.isEmpty() || count == 0 || points == nullptr || !labels_ || !skin_) return;
    // The style is only a gate here and is not passed on. A type without one is neither queued nor
    // counted, so the counter tells how many labels went to the layout, not how many found a
    // place.
    if (skin_->polygonLabelStyle(view_, type) == nullptr) return;
    RenderCounters::add(RenderCounters::kLabelsInPolygonsRendered);
    labels_->queueAreaLabel(*this, type, text, nameId, points, count, flag);
}

void MapRenderContext::queueAreaLabelAt(const os::Point3& at, const os::String& text, std::uint16_t type) {
    if (text.isEmpty() || !labels_ || !skin_) return;
    if (skin_->polygonLabelStyle(view_, type) == nullptr) return;
    RenderCounters::add(RenderCounters::kLabelsInPolygonsRendered);
    labels_->queueAreaPointLabel(*this, type, text, at);
}

namespace {

std::int32_t lineLabelPriority(std::uint16_t type, const os::String& text) {
    // A reserved name gets 0 whatever its road type; any other text gets the rank of its type.
    return ReservedLabelNames::reserves(text) ? 0 : roadTypeRank(type);
}

}  // namespace

void MapRenderContext::queueLineLabel(std::uint16_t type, std::int32_t roadClass, const os::String& text,
                                      std::int32_t nameId, const os::Point* points, std::uint32_t count,
                                      std::int32_t wordA, std::int32_t wordB) {
    if (count < 2 || points == nullptr || text.isEmpty() || !labels_ || !skin_) return;
    // The lookup takes the road class unsigned, so -1 would be looked up as 4294967295. The layout
    // call below still receives the signed value.
    if (skin_->lineLabelStyle(view_, type, static_cast<std::uint32_t>(roadClass)) == nullptr) return;
    RenderCounters::add(RenderCounters::kLabelsInPolylinesRendered);
    labels_->queueLineLabel(*this, type, roadClass, text, nameId, points, count,
                            lineLabelPriority(type, text), wordA, wordB);
}

void MapRenderContext::queueLineLabel3D(std::uint16_t type, std::int32_t roadClass, const os::String& text,
                                        std::int32_t nameId, const os::Point3* points, std::uint32_t count,
                                        std::int32_t wordA, std::int32_t wordB) {
    // The same guards, style gate, counter and priority as in queueLineLabel; only the points
    // differ, as they keep their heights. A change to one belongs in the other too.
    if (count < 2 || points == nullptr || text.isEmpty() || !labels_ || !skin_) return;
    if (skin_->lineLabelStyle(view_, type, static_cast<std::uint32_t>(roadClass)) == nullptr) return;
    RenderCounters::add(RenderCounters::kLabelsInPolylinesRendered);
    labels_->queueLineLabel3D(*this, type, roadClass, text, nameId, points, count,
                              lineLabelPriority(type, text), wordA, wordB);
}

void MapRenderContext::drawPointLabel(const map::PointLabelRequest& label) {
    if (!labels_ || !skin_) return;
    // Unlike the area and line labels, the style found here is handed on with the label. It
    // depends on the style name in the request as well as on the type.
    const LabelStyle* style = skin_->pointLabelStyle(label.typeCode, label.styleName, view_);
    if (style == nullptr) return;
    RenderCounters::add(RenderCounters::kLabelsInPointsRendered);
    labels_->queuePointLabel(*this, TypeRankTable::instance().rankOf(label.typeCode), *style, label);
}

void MapRenderContext::drawLabels() {
    std::int32_t ms = 0;
    {
        // The inner block ends the timer before ms is read below. The counter is then assigned,
        // not added to, so it holds the time of the latest call.
        os::ScopedTimer timer(ms);
        // Emptied even when there is no layout, so that pinLabel cannot match a rectangle left
        // from an earlier call.
        placedLabelRects_.resize(0);
        if (labels_) labels_->draw(*this);
    }
    RenderCounters::at(RenderCounters::kLabelsIconsRenderingTime) = static_cast<std::uint32_t>(ms);
}

void MapRenderContext::pinLabel(PinnedLabel& out, std::uint16_t type, const os::String& text,
                                const os::Point& point, const void* object, std::uint8_t flagA,
                                std::uint8_t flagB) {
    out.point = point;
    out.rect = os::Rect();
    // The rectangle is found by exact equality of the anchor point, and the first match wins.
    // Without a match the label keeps the point it was given and a default rectangle, and is still
    // pinned.
    for (const PlacedLabel& placed : placedLabelRects_)
        if (placed.point == point) {
            out.point = placed.point;
            out.rect = placed.rect;
            break;
        }
    out.type = type;
    out.text = text;
    out.object = object;
    out.flagA = flagA;
    out.flagB = flagB;
    if (labels_) labels_->addPinned(out);
}

void MapRenderContext::setPendingLabel(std::uint16_t type, const os::String& text, const os::Point& point,
                                       const void* object, std::uint8_t flagA, std::uint8_t flagB) {
    pinLabel(pendingLabel_, type, text, point, object, flagA, flagB);
}

void MapRenderContext::clearPendingLabel() {
    // The label is removed while pendingLabel_ still holds its values. Resetting it first would
    // ask the layout to remove a blank label.
    if (labels_) labels_->removePinned(pendingLabel_);
    pendingLabel_ = PinnedLabel();
}

}  // namespace render
