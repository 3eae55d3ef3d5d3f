// The list of the points of the active route: row 0 shows the route status
// panel, every further row one point with its icon, its name (or, for a
// nameless object, the compass direction to the next point) and its distance
// along the route.  Points are loaded a page ahead of the current row, so
// long routes open at once; the list reloads when the route changes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "app/route/RouteManagerSeam.h"
#include "app/route/RouteRecords.h"
#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "ui/lists/ListAdapter.h"

namespace os {
class UnitPreferences;
}

namespace ui {
class Widget;
}  // namespace ui

namespace screens {

struct RoutePointItem {
    enum Kind : std::int32_t { kPending = 0, kPoint = 1, kLastPoint = 2, kObject = 3 };

    std::int32_t kind = kPending;
    std::int32_t objectId = 0;
    os::String objectName;
    std::int32_t objectValue = 0;
    std::int32_t heading = 0;
    std::uint8_t headingFlag = 0;
    std::uint8_t objectFlag = 0;
    os::String label;
    std::int32_t x = 0, y = 0, z = 0;
    std::int32_t routeMark = 0;
    // An object's own icon; null for none.
    const graphics::ImageSpec* icon = nullptr;

    // Kind 3 with the object's information when the point has it, else kind 1.
    static RoutePointItem fromPoint(const app::RoutePointRecord& point);
    // The given kind with only the label, position and routeMark.
    static RoutePointItem planItem(const app::RoutePointRecord& point, std::int32_t kind);
};

// Forwards the events of one list element to a widget, keeping the element
// that a press was aimed at for the moves and the release that follow.  That
// element is used only while it is still in the widget's tree, and is
// forgotten at the release.
class RowEventForwarder final : public ui::EventHook {
public:
    RowEventForwarder(std::int32_t id, ui::Widget* target) : id_(id), target_(target) {}

    bool handleEvent(ui::UIEvent&) override { return false; }
    bool onPressEvent(std::int32_t id, ui::UIEvent& event) override;
    bool onMoveEvent(std::int32_t id, ui::UIEvent& event) override;
    bool onReleaseEvent(std::int32_t id, ui::UIEvent& event) override;

private:
    bool forwardWithRemembered(std::int32_t id, ui::UIEvent& event);

    std::int32_t id_;
    ui::Widget* target_;
    ui::Widget* remembered_ = nullptr;
};

class RoutePointList final : public ui::ListAdapter, public app::RouteManagerListener {
public:
    // Makes the route status panel shown as row 0; the list owns it.
    using StatusPanelFactory = std::function<ui::Widget*()>;
    // The application installs the real panel; without one row 0 is an empty widget.
    static void setStatusPanelFactory(StatusPanelFactory factory) {
        statusPanelFactory_ = std::move(factory);
    }

    // Listens to the manager until destroyed; both must outlive the list.
    RoutePointList(app::RouteManagerSeam& manager, const os::UnitPreferences& units);
    ~RoutePointList() override;

    // 1 without a route; else the items + 1, or 2 (3 with a pending point) without items.
    std::int32_t count() override;
    // Loads the next point; non-zero when one came.
    std::int32_t loadMore() override;
    // Loads the points up to a page beyond the row.
    void setCurrent(std::int32_t row) override;
    bool moveNext() override;
    std::int32_t currentIndex() override;
    std::int32_t drawCurrentRow(graphics::Canvas& canvas, const graphics::Rect& rect,
                                bool autoHeight) override;
    std::int32_t measureRow(std::int32_t width, std::int32_t x) override;
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    // Row 1 gets the background of row 0.
    std::int32_t backgroundFor() override;

    void onRouteAdvanced(std::int32_t pointsPassed, std::int32_t legsPassed) override;
    void onRouteChanged() override;

    void reload();
    // Loads items up to that index; true when it exists afterwards.
    bool loadUpTo(std::int32_t index);

    // What a row shows (rows from 1; null and empty texts for a row without item).
    const RoutePointItem* itemAt(std::int32_t row) const;
    const graphics::ImageSpec* rowIcon(std::int32_t row) const;
    os::String rowText(std::int32_t row) const;
    os::String rowDistanceText(std::int32_t row);

    std::int32_t loadedCount() const { return static_cast<std::int32_t>(items_.size()); }
    bool hasPending() const { return hasPending_ != 0; }
    bool moreAvailable() const { return moreAvailable_ != 0; }
    ui::Widget* statusWidget() const { return statusWidget_.get(); }
    RowEventForwarder* eventForwarder() const { return eventForwarder_.get(); }

private:
    // The route point index of item n: the pending item comes before the route's points.
    std::int32_t pointIndexOf(std::int32_t item) const { return item - (hasPending_ ? 1 : 0); }
    std::int32_t iconSize() const;
    std::int32_t placeStatus(const graphics::Rect& rect);

    static inline StatusPanelFactory statusPanelFactory_ = nullptr;

    app::RouteManagerSeam& manager_;
    const os::UnitPreferences& units_;
    os::Vector<RoutePointItem> items_;
    std::uint8_t hasPending_ = 0;
    std::uint8_t moreAvailable_ = 0;
    std::int32_t rowOverride_ = -1;
    std::unique_ptr<ui::Widget> statusWidget_;
    std::unique_ptr<RowEventForwarder> eventForwarder_;
};

}  // namespace screens
