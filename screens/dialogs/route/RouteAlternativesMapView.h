// The map of "My route": the map point dialogs' movable map (drag, fling,
// pinch, the zoom keys) with a column of zoom buttons of its own, showing
// the routes of the calculated alternatives with the selected one on top,
// their border crossings under a flag, and the start marked while a
// calculation for it is pending.  A tap on it
// opens no object card: it becomes a map tap for the screen, which picks
// the nearest alternative or asks about a border crossing.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/route/RouteRecords.h"
#include "base/geometry/Geometry.h"
#include "screens/mapscreen/mapcontrol/InteractiveMapControl.h"
#include "ui/core/UIEvent.h"

namespace guidance {
class RouteBase;
}
namespace ui {
class ClickableImage;
class VBox;
}  // namespace ui

namespace screens {

// A tap on the map, as the view posts it for its dialog.
class MapTapCommand final : public ui::Command {
public:
    static constexpr std::int32_t kId = 30;

    MapTapCommand(const ui::Widget* view, const os::Point& screenPoint, const os::Point& mapPoint)
        : ui::Command(kId, view), screen(screenPoint), map(mapPoint) {}

    // Relative to the view, and in map units.
    os::Point screen;
    os::Point map;
};

// The movable map with the zoom buttons: zoom in over the scale indicator
// (hidden) over zoom out, in a column at the right.  Zoom in is disabled at
// level 0, zoom out at the viewport's coarsest level.
class ZoomButtonsMapView : public mapcontrol::InteractiveMapControl {
public:
    // The widget kind of the buttons' holder.
    static constexpr std::int32_t kHolderKind = 48;

    ZoomButtonsMapView(ui::Widget* parent, bool extras);
    ~ZoomButtonsMapView() override;

    // A click of a zoom button steps the map.
    void handleEvent(ui::UIEvent& event) override;
    void setSize(const ui::Size& size) override;
    // The buttons are built again for the new skin.
    void onSkinChanged() override;
    // Every refresh keeps the buttons' states.
    void markDirty() override;
    // The buttons' states for the level drawn, then the map.
    void paint(graphics::Canvas& canvas) override;

    // A step above 0 zooms in one level, any other step out.
    void zoomByStep(std::int32_t step);
    // To the whole level next to the rounded one, smoothly; nothing when the
    // viewport cannot go that way.
    void zoomInStep();
    void zoomOutStep();

    // The two-finger gestures of the dialog, in window pixels; each keeps
    // the buttons' states.
    void beginTwoFinger(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    void moveTwoFinger(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    void endTwoFinger(std::int32_t x, std::int32_t y);

    // The buttons' enabled states for the level.
    void updateZoomButtons(float level);

    ui::Widget* zoomOverlay() const { return overlay_; }
    ui::ClickableImage* zoomInButton() const { return zoomIn_; }
    ui::ClickableImage* zoomOutButton() const { return zoomOut_; }
    ui::Widget* scaleIndicator() const { return scale_; }

private:
    void buildOverlay();
    void placeOverlay();

    ui::Widget* overlay_ = nullptr;
    ui::VBox* column_ = nullptr;
    ui::ClickableImage* zoomIn_ = nullptr;
    ui::Widget* scale_ = nullptr;
    ui::ClickableImage* zoomOut_ = nullptr;
};

class RouteAlternativesMapView : public ZoomButtonsMapView {
public:
    explicit RouteAlternativesMapView(ui::Widget* parent);
    ~RouteAlternativesMapView() override;

    // A copy of the routes (not owned), in alternative order; the view
    // refreshes.
    void setRoutes(const std::vector<guidance::RouteBase*>& routes);
    // The start and whether it belongs to a calculation still pending.
    void setStartPoint(const app::RoutePlanPoint& point, bool pending);
    // Drawn at the next refresh.
    void setSelected(std::int32_t index);

    // A tap posts MapTapCommand and opens no card.
    void onClick(ui::UIEvent& event) override;
    // The map, then the routes over it.
    void paint(graphics::Canvas& canvas) override;

    const std::vector<guidance::RouteBase*>& routes() const { return routes_; }
    const app::RoutePlanPoint& startPoint() const { return start_; }
    bool pending() const { return pending_ != 0; }
    std::int32_t selected() const { return selected_; }

    // The route's line in the view's pixels (relative to the view).
    void routeLine(guidance::RouteBase& route, std::vector<os::Point>& out) const;

private:
    void drawRoutes(graphics::Canvas& canvas);

    std::vector<guidance::RouteBase*> routes_;
    app::RoutePlanPoint start_;
    std::uint8_t pending_ = 0;
    std::int32_t selected_ = 0;
};

}  // namespace screens
