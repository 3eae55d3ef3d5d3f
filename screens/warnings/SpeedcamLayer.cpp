/*
 * Draws the speed camera signs on a map frame. draw wraps the render context in a view, and
 * drawFrame works through that view alone, so it needs no real map window. The frame is drawn in
 * two passes: first the items that are not active, then the active ones with their direction
 * arrows and the far ends of their zones. The first pass takes its items from the warnings model
 * or, in developer mode, from the database records around the visible area. Those are cached for
 * an area larger than the frame, and both passes end in drawItem.
 */
#include "screens/warnings/SpeedcamLayer.h"

#include <algorithm>
#include <set>
#include <utility>

#include "app/modules/DevCommandModule.h"
#include "base/threads/EventHandlers.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/route/RouteMarkers.h"
#include "screens/warnings/WarningIcons.h"
#include "settings/Settings.h"
#include "warnings/database/SpeedcamRecords.h"
#include "warnings/engine/WarningSource.h"
#include "warnings/engine/WarningsListModel.h"
#include "warnings/objects/SpeedcamWarning.h"
#include "warnings/types/SpeedcamTypes.h"

namespace screens {

namespace img = graphics::img;
using warnings::SpeedcamAlertRecord;
using warnings::WarningList;
using warnings::WarningObject;

namespace {

// Single precision, as the arrow has always been turned with.
constexpr float kLayerPi = 3.14159274f;
constexpr float kLayerHalfPi = 1.57079637f;

using LayerPosition = std::pair<std::int32_t, std::int32_t>;

// Items count as the same sign when their map coordinates are exactly equal. The pair gives the
// ordering that the set in drawFrame needs.
LayerPosition positionOf(const WarningObject& warning) {
    return {warning.position().x, warning.position().y};
}

// A frame of the map window.
class ContextLayerView final : public SpeedcamLayerView {
public:
    // Keeps references into the frame, so it must not outlive it; draw creates one on the stack
    // for each call. Without a skin the icon size passed on is 0.
    ContextLayerView(render::MapRenderContext& ctx, graphics::Painter& painter)
        : ctx_(ctx),
          canvas_(&painter),
          markers_(painter, ctx.view(), ctx.skin() != nullptr ? ctx.skin()->mapIconSize().x : 0,
                   ctx.screen().height) {}

    std::int32_t scaleLevel() const override { return static_cast<std::int32_t>(ctx_.view().level); }
    os::Rect clipRect() const override { return ctx_.frameClipRect(); }
    bool isPointVisible(const os::Point& point) const override { return ctx_.isPointVisible(point, false); }
    // The result is in 256ths of a pixel, unlike the row for iconSizeAtRow, which is in whole
    // pixels. drawItem converts between the two.
    os::Point toScreen(const os::Point& point) const override {
        os::Point screen;
        ctx_.view().mapToScreenPoint(point, screen);
        return screen;
    }
    std::int32_t iconSizeAtRow(std::int32_t row) const override { return markers_.iconSizeAtRow(row); }
    float rotation() const override { return static_cast<float>(ctx_.view().rotation); }
    float tilt() const override { return static_cast<float>(ctx_.view().tiltInUse); }
    graphics::Canvas& canvas() override { return canvas_; }

private:
    render::MapRenderContext& ctx_;
    graphics::PainterCanvas canvas_;
    FrameMarkerCanvas markers_;
};

// Sorts by position first, which puts records at one spot next to each other, then by the first
// controller's heading. A record without controllers counts as heading 0. As drawFrame draws the
// first record of each spot, this order decides which one is seen.
bool recordBefore(const warnings::WarnRecord& a, const warnings::WarnRecord& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    const std::int32_t ha = a.controllers.empty() ? 0 : a.controllers.front().heading;
    const std::int32_t hb = b.controllers.empty() ? 0 : b.controllers.front().heading;
    return ha < hb;
}

}  // namespace

warnings::SpeedcamAlertRecord SpeedcamLayer::databaseRecord(const warnings::WarnRecord& record) {
    return warnings::SpeedcamWarning::fillRecord(record, 0, 0);
}

SpeedcamLayer::SpeedcamLayer(warnings::WarningsListModel& model, warnings::SpeedcamRecords* files,
                             os::EventDispatcher* typeEvents, const WarningSkin& skin, RecordFiller filler)
    : model_(model),
      files_(files),
      skin_(skin),
      filler_(filler),
      connections_(std::make_unique<os::EventConnections>(this)) {
    // Both event sources are optional. Without files the cached list simply stays empty.
    if (files_ != nullptr) connections_->add(files_->events(), &SpeedcamLayer::onFilesChanged);
    if (typeEvents != nullptr) connections_->add(*typeEvents, &SpeedcamLayer::onTypesChanged);
}

// Disconnects before the other members are destroyed, so no event can reach a layer that is half
// gone.
SpeedcamLayer::~SpeedcamLayer() { connections_.reset(); }

// Read anew for each frame, so a changed zoom setting applies from the next drawing on.
std::int32_t SpeedcamLayer::scaleLimit() {
    settings::Settings& s = settings::Settings::instance();
    return s.AutoZoom.get() ? static_cast<std::int32_t>(s.AutoZoomMax.get()) : kPlainScaleLimit;
}

float SpeedcamLayer::arrowRotation(std::int32_t heading, float rotation) {
    // % keeps the sign of its left side, so heading 0 gives -90 and becomes 270. With the half pi
    // added below that is a full turn, which points the same way as no turn. Heading 90 gives 0
    // and ends at a quarter turn. The map's rotation is then taken off.
    std::int32_t degrees = (heading - 90) % 360;
    if (degrees < 0) degrees += 360;
    return static_cast<float>(degrees) * kLayerPi / 180.0f + kLayerHalfPi - rotation * kLayerPi / 180.0f;
}

void SpeedcamLayer::resetCache() {
    cache_.clear();
    // The rectangle has to go together with the records. If it stayed, cachedRecords would take
    // the emptied list as the answer for that area.
    cacheRect_ = os::Rect();
}

const std::vector<warnings::WarnRecord>& SpeedcamLayer::cachedRecords(const os::Rect& clip) {
    // Moving by less than a frame, or zooming in, stays inside the cached area and needs no query.
    // An empty clip is never answered from the cache. The returned reference shows new contents
    // after the next query or reset.
    if (!clip.isEmpty() && cacheRect_.containsRect(clip)) return cache_;
    const std::int32_t w = clip.width();
    const std::int32_t h = clip.height();
    // One frame size is added on each side: a clip from (100, 50) to (200, 100) is cached as (0,
    // 0) to (300, 150).
    cacheRect_ = os::Rect(clip.x0 - w, clip.y0 - h, clip.x1 + w, clip.y1 + h);
    cache_.clear();
    if (files_ != nullptr) files_->queryRect(cacheRect_, cache_);
    // drawFrame finds repeats by comparing neighbours, which works only on a sorted list.
    std::sort(cache_.begin(), cache_.end(), recordBefore);
    return cache_;
}

void SpeedcamLayer::draw(render::MapRenderContext& ctx) {
    graphics::Painter* painter = ctx.framePainter();
    if (painter == nullptr) return;
    ContextLayerView view(ctx, *painter);
    drawFrame(view);
}

void SpeedcamLayer::drawFrame(SpeedcamLayerView& view) {
    if (view.scaleLevel() > scaleLimit()) return;
    WarningList first, second;
    model_.allWarnings(first);
    model_.activeWarnings(second);

    // The active items and the far ends of their zones are drawn last.
    std::set<LayerPosition> onTop;
    // Collected before anything is drawn, so the first pass can leave these positions to the
    // second and no sign is painted twice there.
    for (const os::RefPtr<WarningObject>& item : second) {
        onTop.insert(positionOf(*item));
        if (const os::RefPtr<WarningObject> linked = item->linkedObject()) onTop.insert(positionOf(*linked));
    }

    // Developer mode replaces the model's list in the first pass. If one of the three conditions
    // fails, the normal list is drawn instead.
    if (app::DevCommandFlags::showSpeedcams() && view.scaleLevel() <= kDeveloperScaleLimit &&
        filler_ != nullptr) {
        const std::vector<warnings::WarnRecord>& records = cachedRecords(view.clipRect());
        for (std::size_t i = 0; i < records.size(); ++i) {
            const warnings::WarnRecord& record = records[i];
            if (i > 0 && records[i - 1].x == record.x && records[i - 1].y == record.y) continue;
            if (onTop.count({record.x, record.y}) != 0) continue;
            drawItem(view, filler_(record), false);
        }
    } else {
        const WarningObject* previous = nullptr;
        for (const os::RefPtr<WarningObject>& item : first) {
            const SpeedcamAlertRecord* record = item->alertRecord();
            if (record == nullptr) continue;
            const bool repeat = previous != nullptr && positionOf(*previous) == positionOf(*item);
            // Set before the skip below, so a run of several items at one position is recognised
            // to its end. Items without an alert record do not interrupt such a run.
            previous = item.get();
            if (repeat || onTop.count(positionOf(*item)) != 0) continue;
            drawItem(view, *record, false);
        }
    }

    // The stable sort keeps the model's order for items at equal distance, so overlapping signs do
    // not swap places as long as that order stays the same.
    std::stable_sort(second.begin(), second.end(),
                     [](const os::RefPtr<WarningObject>& a, const os::RefPtr<WarningObject>& b) {
                         return warnings::compareWarningsByDistance(*a, *b) < 0;
                     });
    const WarningObject* previous = nullptr;
    for (const os::RefPtr<WarningObject>& item : second) {
        const SpeedcamAlertRecord* record = item->alertRecord();
        if (record == nullptr) continue;
        const bool repeat = previous != nullptr && positionOf(*previous) == positionOf(*item);
        previous = item.get();
        if (repeat) continue;
        drawItem(view, *record, true);
        const os::RefPtr<WarningObject> linked = item->linkedObject();
        // A linked object at the same position would cover the sign just drawn, arrow included.
        if (!linked || positionOf(*linked) == positionOf(*item)) continue;
        if (const SpeedcamAlertRecord* end = linked->alertRecord()) drawItem(view, *end, false);
    }
}

void SpeedcamLayer::drawItem(SpeedcamLayerView& view, const SpeedcamAlertRecord& record, bool withDirection) {
    const os::Point position{record.x, record.y};
    if (!view.isPointVisible(position)) return;
    const os::Point screen = view.toScreen(position);
    // The row of the point, halves away from zero.
    const std::int32_t row = (screen.y + (screen.y >= 0 ? 128 : -128)) / 256;
    const std::int32_t size = static_cast<std::uint16_t>(view.iconSizeAtRow(row));
    WarningIcons::drawAt(view.canvas(), screen, WarningIcons::mapIcon(record, size, skin_), skin_);
    // The arrow needs an active item, a camera type and a direction mode other than 0. For the
    // rest the sign alone is complete.
    if (!withDirection || !warnings::SpeedcamTypes::isCameraType(record.type) || record.directionMode == 0)
        return;
    // Three times the sign's size, so 32 gives 96. When the row yields size 0, the camera image's
    // natural width is used instead.
    const std::int32_t arrowSize =
        3 * (size > 0 ? size : WarningIcons::naturalSize(img::kWarnCam, skin_).width);
    // Measured from the top-down view, in radians: a tilt of 90 gives 0, and 30 gives 60 degrees
    // or about 1.05.
    const float tilt = (90.0f - view.tilt()) * kLayerPi / 180.0f;
    // The size is limited before it is narrowed to 16 bits. A value of 90000 would otherwise wrap
    // round to 24464.
    const graphics::ImageSpec arrow =
        graphics::ImageSpec::vectorImage(-1, static_cast<std::int16_t>(img::kCamDirectionVgpb.named.id),
                                         static_cast<std::uint16_t>(std::clamp(arrowSize, 1, 0xFFFF)), 1, 0,
                                         0, arrowRotation(record.heading, view.rotation()), tilt);
    // Drawn after the sign and at the same point, so the arrow lies over it.
    WarningIcons::drawAt(view.canvas(), screen, arrow, skin_);
}

}  // namespace screens
