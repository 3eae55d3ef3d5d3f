#include "screens/mapscreen/route/RoutePointList.h"

#include <algorithm>

#include "base/geometry/Geometry.h"
#include "base/memory/IteratorValid.h"
#include "base/system/Geo.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/Widget.h"

namespace screens {

using app::RouteIterator;
using app::RouteManagerSeam;
using app::RoutePlanPoint;
using app::RoutePointInfo;
using app::RoutePointRecord;
using graphics::Rect;

// --- RoutePointItem -----------------------------------------------------------------

RoutePointItem RoutePointItem::planItem(const RoutePointRecord& point, std::int32_t kind) {
    RoutePointItem item;
    item.kind = kind;
    item.label = point.name;
    item.x = point.x;
    item.y = point.y;
    item.z = point.z;
    item.routeMark = point.routeMark;
    return item;
}

RoutePointItem RoutePointItem::fromPoint(const RoutePointRecord& point) {
    RoutePointItem item = planItem(point, kPoint);
    if (const RoutePointInfo* info = point.info.get()) {
        item.kind = kObject;
        item.objectId = info->objectId;
        item.objectName = info->name;
        item.objectValue = info->value;
        item.objectFlag = info->flag;
        item.icon = info->icon;
        item.heading = point.heading();
        item.headingFlag = point.headingFlag();
    }
    return item;
}

// --- RowEventForwarder -----------------------------------------------------------------

namespace {
// Searched from the root down, so that a pointer to a widget that was
// destroyed meanwhile is compared but never followed.
bool inTree(const ui::Widget* root, const ui::Widget* widget) {
    if (!root) return false;
    if (root == widget) return true;
    for (std::uint32_t i = 0; i < root->childCount(); ++i)
        if (inTree(root->childAt(i), widget)) return true;
    return false;
}
}  // namespace

bool RowEventForwarder::onPressEvent(std::int32_t id, ui::UIEvent& event) {
    remembered_ = nullptr;
    if (id != id_) return false;
    if (target_) target_->handleEvent(event);
    remembered_ = event.target;
    return true;
}

bool RowEventForwarder::forwardWithRemembered(std::int32_t id, ui::UIEvent& event) {
    if (id != id_) return false;
    // The panel may have rebuilt its children since the press.
    if (remembered_ && !inTree(target_, remembered_)) remembered_ = nullptr;
    if (remembered_) event.target = remembered_;
    if (target_) target_->handleEvent(event);
    return true;
}

bool RowEventForwarder::onMoveEvent(std::int32_t id, ui::UIEvent& event) {
    return forwardWithRemembered(id, event);
}

bool RowEventForwarder::onReleaseEvent(std::int32_t id, ui::UIEvent& event) {
    const bool taken = forwardWithRemembered(id, event);
    // The press's target is kept only until its release.
    if (taken) remembered_ = nullptr;
    return taken;
}

// --- RoutePointList ----------------------------------------------------------------------

RoutePointList::RoutePointList(RouteManagerSeam& manager, const os::UnitPreferences& units)
    : ui::ListAdapter(false), manager_(manager), units_(units) {
    emptyText_ = os::tr(u"The list of points is empty.");
    reload();
    manager_.addListener(this);
    statusWidget_.reset(statusPanelFactory_ ? statusPanelFactory_() : nullptr);
    if (!statusWidget_) statusWidget_ = std::make_unique<ui::Widget>();
    eventForwarder_ = std::make_unique<RowEventForwarder>(0, statusWidget_.get());
    setEventHook(eventForwarder_.get());
}

RoutePointList::~RoutePointList() {
    setEventHook(nullptr);
    manager_.removeListener(this);
}

void RoutePointList::reload() {
    items_.resize(0);
    moreAvailable_ = os::iteratorValid(manager_.getRouteIterator3(0)) ? 1 : 0;
    RoutePlanPoint pending;
    hasPending_ = manager_.getPendingPoint(pending) ? 1 : 0;
    if (hasPending_)
        items_.pushBack(RoutePointItem::planItem(pending.toPointRecord(), RoutePointItem::kPending));
}

bool RoutePointList::loadUpTo(std::int32_t index) {
    std::int32_t loaded = loadedCount();
    if (index < loaded) return true;
    std::unique_ptr<RouteIterator> points = manager_.getRouteIterator3(pointIndexOf(loaded));
    if (!os::iteratorValid(points)) {
        moreAvailable_ = 0;
        return false;
    }
    ui::WaitCursor cursor;
    while (index >= loaded && points->isValid()) {
        const RoutePointRecord point = points->current();
        points->advance();
        const RoutePointItem item =
            point.isPlanPoint()
                ? RoutePointItem::planItem(point, points->isValid() ? RoutePointItem::kPoint
                                                                    : RoutePointItem::kLastPoint)
                : RoutePointItem::fromPoint(point);
        // An item that cannot be stored ends the walk; the rows loaded so far stay.
        if (items_.pushBack(item))
            ++loaded;
        else
            break;
    }
    moreAvailable_ = points->isValid() ? 1 : 0;
    cursor.hide();
    return index < loadedCount();
}

std::int32_t RoutePointList::count() {
    if (!manager_.hasRoute()) return 1;
    if (!items_.isEmpty()) return loadedCount() + 1;
    return hasPending_ ? 3 : 2;
}

std::int32_t RoutePointList::loadMore() {
    if (!moreAvailable_) return 0;
    const std::int32_t before = loadedCount();
    loadUpTo(before);
    return loadedCount() > before ? 1 : 0;
}

void RoutePointList::setCurrent(std::int32_t row) {
    ui::ListAdapter::setCurrent(row);
    loadUpTo(row + std::max(5, pageCount()));
}

bool RoutePointList::moveNext() {
    const bool moved = ui::ListAdapter::moveNext();
    if (currentRow_ >= 1) loadUpTo(currentRow_ - 1);
    return moved;
}

std::int32_t RoutePointList::currentIndex() { return rowOverride_ != -1 ? rowOverride_ : currentRow_; }

std::int32_t RoutePointList::backgroundFor() {
    if (currentRow_ != 1) return ui::ListAdapter::backgroundFor();
    rowOverride_ = 0;
    const std::int32_t which = ui::ListAdapter::backgroundFor();
    rowOverride_ = -1;
    return which;
}

const RoutePointItem* RoutePointList::itemAt(std::int32_t row) const {
    if (row < 1 || row > loadedCount()) return nullptr;
    return &items_[static_cast<std::uint32_t>(row - 1)];
}

const graphics::ImageSpec* RoutePointList::rowIcon(std::int32_t row) const {
    const RoutePointItem* item = itemAt(row);
    if (!item) return nullptr;
    switch (item->kind) {
    case RoutePointItem::kPending:
        return &graphics::img::kRpGreen;
    case RoutePointItem::kPoint:
        return &graphics::img::kRpYellow;
    case RoutePointItem::kLastPoint:
        return &graphics::img::kRpRed;
    default:
        return item->icon;
    }
}

os::String RoutePointList::rowText(std::int32_t row) const {
    const RoutePointItem* item = itemAt(row);
    if (!item) return os::String();
    if (!item->label.isEmpty() || item->kind != RoutePointItem::kObject) return item->label;
    const RoutePointItem* next = itemAt(row + 1);
    if (!next) return os::String();
    const float bearing = os::geo::bearing(os::Point{item->x, item->y}, os::Point{next->x, next->y});
    os::String text;
    os::Units::compassPointText(text, static_cast<std::int32_t>(os::Units::compassSector(bearing)));
    return text;
}

os::String RoutePointList::rowDistanceText(std::int32_t row) {
    const RoutePointItem* item = itemAt(row);
    if (!item) return os::String();
    float metres = 0.0f;
    if (item->kind != RoutePointItem::kPending)
        metres = (manager_.getRouteLength() - static_cast<float>(item->routeMark)) +
                 static_cast<float>(manager_.distanceOffset());
    os::String text;
    os::Units::formatDistance(text, metres, units_);
    return text;
}

std::int32_t RoutePointList::iconSize() const {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    const std::int32_t scale = skin && skin->scaleValue() ? skin->scaleValue() : 1;
    return 40 * scale;
}

std::int32_t RoutePointList::placeStatus(const Rect& rect) {
    statusWidget_->setPosition({rect.x0, rect.y0});
    statusWidget_->setSize(ui::Size{rect.width(), statusWidget_->height()});
    Rect bounds;
    statusWidget_->getBounds(bounds);
    return bounds.height();
}

std::int32_t RoutePointList::measureRow(std::int32_t width, std::int32_t x) {
    if (currentRow_ < 0) return 0;
    if (currentRow_ == 0) return placeStatus(Rect{x, 0, x + width, 0});
    return ui::ListAdapter::measureRow(width, x);
}

std::int32_t RoutePointList::drawCurrentRow(graphics::Canvas& canvas, const Rect& rect, bool autoHeight) {
    if (currentRow_ < 0) return 0;
    if (currentRow_ != 0) return ui::ListAdapter::drawCurrentRow(canvas, rect, autoHeight);
    Rect row = rect;
    // The status panel sits inside the list's row margins.
    row.y1 -= ui::Frame::verticalMargins(pictures_[kMiddle], 0);
    const std::int32_t height = placeStatus(row);
    statusWidget_->render(canvas);
    return height;
}

void RoutePointList::drawContent(graphics::Canvas* canvas, Rect& rect, bool measureOnly) {
    const RoutePointItem* item = itemAt(currentRow_);
    if (!item) {
        rect.y1 = rect.y0;
        return;
    }
    const std::int32_t icon = iconSize();
    if (measureOnly || canvas == nullptr) {
        rect.y1 = rect.y0 + icon;
        return;
    }
    Rect text = rect;
    if (const graphics::ImageSpec* image = rowIcon(currentRow_)) {
        const std::int32_t top = rect.y0 + std::max(0, (rect.height() - icon) / 2);
        ui::drawFrameBox(*canvas, Rect{rect.x0, top, rect.x0 + icon, top + icon}, *image);
    }
    text.x0 += icon;
    drawTexts(*canvas, text, rowText(currentRow_), os::String(), rowDistanceText(currentRow_));
}

void RoutePointList::onRouteAdvanced(std::int32_t, std::int32_t) {
    if (items_.isEmpty()) return;
    if (static_cast<float>(items_[0].routeMark) >= manager_.getRouteLength()) {
        reload();
        postChanged();
    }
}

void RoutePointList::onRouteChanged() {
    reload();
    postChanged();
}

}  // namespace screens
