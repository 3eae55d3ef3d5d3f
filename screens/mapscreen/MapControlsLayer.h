// The widget over the map that owns every control drawn on it: the status
// buttons, the zoom, 3D and events buttons, the gauges, the info bars, the
// route gauges and the panel that arranges them, the menu button, the cursor
// card's two buttons and the status balloon.  It makes them in a fixed order,
// picks the route panel for the screen's shape and the route state, turns
// their clicks into the map window's commands, passes the services' notices
// to the right button, and makes everything again when the skin changes.
//
// Built by the map window under its root layout; application thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "app/core/AppListener.h"
#include "app/fixdispatch/FixListener.h"
#include "screens/mapscreen/MapControls.h"
#include "ui/core/Widget.h"

namespace render {
class MapRenderContext;
class MapViewport;
}  // namespace render

namespace screens {

class MapWarningsDisplay;
class MapWindow;

class MapControlsLayer final : public ui::Widget, public app::FixListener, public app::AppListener {
public:
    // Panel variants; 0 while no panel is made.
    static constexpr std::int32_t kNoPanel = 0;
    static constexpr std::int32_t kPortrait = 1;
    static constexpr std::int32_t kPortraitRoute = 2;
    static constexpr std::int32_t kLandscape = 3;
    static constexpr std::int32_t kLandscapeRoute = 4;
    static constexpr std::int32_t kLandscapeRouteFreeMap = 5;
    // Route states of a route being calculated.
    static constexpr std::int32_t kCalculatingFirst = 4;
    static constexpr std::int32_t kCalculatingLast = 5;
    // The longest a balloon of the layer stays, seconds.
    static constexpr std::int32_t kMaxBalloonTime = 120;
    static constexpr std::int32_t kStatusButtonCount = 13;
    static constexpr const char16_t* kTrafficPenaltyFormat = u"Time left %ls, time in traffic %ls";
    static constexpr const char16_t* kSendTooOftenText = u"You can't send info to server too often.";

    MapControlsLayer(ui::Widget* parent, MapWindow& window, render::MapViewport& view,
                     render::MapRenderContext& context);
    // Unsubscribes, then deletes the controls in reverse order, the panel and
    // the warnings display.
    ~MapControlsLayer() override;

    // Makes every control again, in slot order; each replaces (and deletes)
    // the one before it.
    void createControls();
    // Takes every control from its parent, in slot order.
    void detachControls();
    // Makes the route panel again when its variant changed, brings the cursor
    // card's buttons up to date, and lays the layer out when needed; true
    // when it did.
    bool updateRoutePanel();
    // Subscribes to the fixes (the current fix is sent at once), then lays
    // the layer out.
    void subscribe();
    // Moves the keyboard focus to the menu button while the cursor card is
    // hidden, to the cursor button while it is shown, unless the focused
    // widget takes keys of its own.
    void moveFocus();

    void handleEvent(ui::UIEvent& event) override;
    // Gives the lanes gauge the route manager's lanes.
    void onFix(const app::GpsFix& fix) override;
    // The same outside a fix, and the gauge is drawn again even when its
    // pictures stayed.
    void refreshLanes();
    void onSkinChanged() override { onAppEvent(); }
    // Makes every control and the panel again, then has the window refresh
    // its controls, which makes the panel of the present state.
    void onAppEvent();

    // --- Notices of the services, from the map window's UI commands ---------------------
    // Each offers the command to its button first and does nothing more when
    // the button takes it; a button the panel did not place is left alone.
    void updaterStateChanged(std::int32_t command, std::intptr_t value);
    void friendsBalloon(std::int32_t command, std::intptr_t value);
    void friendsFlag(std::int32_t command, std::intptr_t value);
    void chatMessageBalloon(std::int32_t command, std::intptr_t value);
    void cloudBalloon(std::int32_t command, std::intptr_t value, const os::String& text);
    void newsArrived(std::int32_t command, std::intptr_t value);
    void showNewsList(std::int32_t command, std::intptr_t value);
    // The notices the map window raises itself, at the button when the panel
    // placed it: the news balloon, and the updater's two notices.
    void newsNotice(const NewsEvent& event);
    void updatesAvailable();
    void installationComplete();
    // The traffic balloon of the jams button (UI command 32).
    void updateRouteInfoBar();
    // The jams button's balloon that reports UI command 33.
    void reportSendTooOften();

    // --- The status balloon of long operations -----------------------------------------
    void beginStatus(const os::String& text, const os::String& title, const os::StatusFlagsRef& flags);
    void setStatusValue(std::int32_t value, const os::StatusFlagsRef& flags);
    void setStatusText(const os::String& text);
    void endStatus();

    // --- Route panel support -----------------------------------------------------------
    // The waypoint button's state byte: 1 "Save WP", 0 "Remove WP".
    void setWaypointState(std::uint8_t state);
    // The panel's screen anchor for the map view; -1 without a panel.
    std::int32_t routePanelAnchor() const;
    // Puts the thirteen status buttons into the group, in the status strip's
    // order.
    void addStatusButtons(ui::Widget& group);
    // Three times the longer of HideMenuTime and HideButtonsTime, at most
    // kMaxBalloonTime.
    static std::int32_t statusBalloonTime();

    // --- State -------------------------------------------------------------------------
    ui::Widget* control(MapControlKind kind) const { return controls_[index(kind)].get(); }
    // The control's face for the layer; null for a control without one.
    MapControl* controlFace(MapControlKind kind) const;
    RoutePanel* routePanel() const { return panel_.get(); }
    std::int32_t panelVariant() const { return panelVariant_; }
    // The control sits in the panel the layer shows.
    bool isPlaced(MapControlKind kind) const;
    MapWindow& window() const { return window_; }
    render::MapViewport& view() const { return *view_; }
    render::MapRenderContext& renderContext() const { return *context_; }
    MapWarningsDisplay& warningsDisplay() const { return *warnings_; }

private:
    static constexpr std::size_t index(MapControlKind kind) { return static_cast<std::size_t>(kind); }
    std::unique_ptr<ui::Widget> makeControl(const MapControlSlot& slot);
    void setControl(MapControlKind kind, std::unique_ptr<ui::Widget> widget);
    // The control's face when it is placed; null otherwise.
    MapControl* placed(MapControlKind kind) const;
    // The control's face when it is placed and does not take the command
    // itself; null otherwise.
    MapControl* offer(MapControlKind kind, std::int32_t command, std::intptr_t value) const;
    bool routeMode() const;
    std::int32_t wantedVariant() const;
    void rebuildPanel(std::int32_t variant);
    void clickedBy(ui::Widget* sender);
    void chosenObject(const ChosenObjectCommand& command);
    bool hasLanes() const;
    // Relays the panel when the gauge gained or lost its lanes.
    void takeLanes();

    render::MapViewport* view_;
    render::MapRenderContext* context_;
    MapWindow& window_;
    std::unique_ptr<MapWarningsDisplay> warnings_;
    std::int32_t panelVariant_ = kNoPanel;
    std::unique_ptr<RoutePanel> panel_;
    std::array<std::unique_ptr<ui::Widget>, kMapControlCount> controls_;
};

}  // namespace screens
