// The five route gauge panels: full-screen trees of grids and boxes into
// which the map controls layer's controls are put for one screen shape and
// route state, with the spacers whose sizes each update recomputes so that
// the controls of neighbouring columns line up.  A panel only arranges what
// sits in the layer's slots (many are spare controls); it tells them apart by
// slot, never by their classes.
//
// Application thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "base/collections/Vector.h"
#include "screens/mapscreen/MapControls.h"
#include "ui/layouts/BoxLayout.h"

namespace screens {

class StatusBar;
class StatusBarBox;

// A column (row) of gauges that shows as many of its droppable items as fit,
// in order, with a separator picture between neighbours that are shown.
template <class Box, bool kVertical>
class FitBox : public Box {
public:
    explicit FitBox(ui::Widget* parent);
    // Appends the widget, after a separator when the box has children.
    void addWithSeparator(ui::Widget* widget);
    void layout() override;

    const os::Vector<ui::Widget*>& items() const { return items_; }
    const os::Vector<ui::Widget*>& separators() const { return separators_; }

private:
    os::Vector<ui::Widget*> items_;
    os::Vector<ui::Widget*> separators_;
};

using FitVBox = FitBox<ui::VBox, true>;
using FitHBox = FitBox<ui::HBox, false>;

// The base of the five panels: the status bars, the spacers and the update rules
// every variant shares.
class RouteGaugePanel : public RoutePanel {
public:
    static constexpr std::int32_t kSpacerCount = 9;

    explicit RouteGaugePanel(MapControlsLayer& layer);

    virtual std::int32_t variant() const = 0;
    bool update() override;
    std::int32_t screenAnchor() const override;

    StatusBar* statusBar() const { return statusBar_; }
    StatusBarBox* statusBarBox() const { return statusBarBox_; }
    // Spacer n, 1 to kSpacerCount as each variant names them; null where the
    // variant has none.
    ui::Widget* spacer(std::int32_t n) const { return spacers_[static_cast<std::size_t>(n)]; }
    // The status gap under the status bar (variants 3 to 5), the separator
    // beside the cursor button, and the fitting box of route gauges (variants
    // 2, 4 and 5); null where the variant has none.
    ui::Widget* statusGap() const { return statusGap_; }
    ui::Widget* cursorSeparator() const { return cursorSeparator_; }
    ui::Widget* routeGauges() const { return routeGauges_; }

    // The natural width of the 3D button's picture less its picture's left
    // inset: the width of the panel's right column.  0 when it cannot be had.
    std::int32_t routeGaugeColumnWidth() const;

protected:
    // What the update rules read of the map window, once per update.
    struct Conditions {
        bool buttonsHidden = false;
        bool cardShown = false;
        bool rotating = false;
        bool freeMap = false;
        // cardShown and not buttonsHidden and not rotating.
        bool cursor = false;
        // cardShown and not buttonsHidden.
        bool cursorIgnoringRotation = false;
        // GPS is on and LockOnRoad is set.
        bool lockedOnRoad = false;
    };

    ui::Widget* control(MapControlKind kind) const;
    // A spacer that takes no taps, kept as spacer n.
    ui::Widget* makeSpacer(std::int32_t n, std::int32_t layoutFlags);
    // The layer's thirteen status buttons (spare controls where a service
    // has none) into the status bar; the box gets none.
    void fillStatusBar();
    // The cursor button's separator picture, kept.
    ui::Widget* makeCursorSeparator();

    // Each marks the update changed when it changed anything.
    void hide(MapControlKind kind, bool hidden) { hideWidget(control(kind), hidden); }
    void hideWidget(ui::Widget* widget, bool hidden);
    void setWidth(ui::Widget* widget, std::int32_t width);
    void setHeight(ui::Widget* widget, std::int32_t height);
    void setSizeOf(ui::Widget* widget, const ui::Size& size);
    // The status gap shown with height g, hidden when hidden is set.
    void setStatusGap(std::int32_t g, bool hidden);
    // The maneuver gauge shown in the form the settings ask for.
    void showManeuverGauge();
    // The warnings display shows or hides its two gauges (all of them with
    // hideAll); a gauge shown or hidden there changes the layout too.
    void updateWarnings(bool hideAll);

    // The variant's own rules, after the shared ones.
    virtual void updateVariant(const Conditions& c) = 0;
    // Whether the layout has the lanes gauge and the bottom information bar.
    virtual bool hasLanesGauge() const { return true; }
    virtual bool hasBottomBar() const { return true; }
    // The anchor of the variant, -1 for none.
    virtual std::int32_t anchorX() const { return -1; }

    // x's height, 0 while hidden; H, W regardless.
    static std::int32_t h(const ui::Widget* widget);
    static std::int32_t H(const ui::Widget* widget);
    static std::int32_t W(const ui::Widget* widget);

    StatusBar* statusBar_;
    StatusBarBox* statusBarBox_;
    std::array<ui::Widget*, kSpacerCount + 1> spacers_{};
    ui::Widget* statusGap_ = nullptr;
    ui::Widget* cursorSeparator_ = nullptr;
    ui::Widget* routeGauges_ = nullptr;
    bool changed_ = false;
};

// The command of the route popup that a tap on a route gauge opens: 4154
// for the time to the destination, 4155 for the distance, 4156 for the
// arrival time; -1 for any other control.
std::int32_t routeGaugeCommand(MapControlKind kind);
// A tap on a route gauge: the window's route popup with the gauge's command.
// False (and nothing opens) for a control that is not a route gauge.
bool routeGaugeTapped(MapWindow& window, MapControlKind kind);

// The panel of variant 1 to 5 (MapControlFactory::makeRoutePanel); null for
// any other number.
std::unique_ptr<RoutePanel> makeRouteGaugePanel(std::int32_t variant, MapControlsLayer& layer);

}  // namespace screens
