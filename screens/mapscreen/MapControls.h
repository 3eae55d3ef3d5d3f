// The controls drawn over the map, as the map controls layer sees them: the
// slots it fills in a fixed order with the skin pictures each is made with,
// what it asks of a control, the spare control it puts where a control does
// not exist, the route panel that arranges them, and the factory that makes
// the real controls and panels.  The on-map buttons, gauges and panels
// install that factory; until they do, every slot holds a spare control and
// the panel is a plain container.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "base/threads/StatusFlags.h"
#include "ui/core/UIEvent.h"
#include "ui/core/Widget.h"

namespace app {
struct RouteLanes;
}

namespace screens {

struct NewsEvent;
class MapControlsLayer;
class MapWindow;

// The layer's slots, in the order it makes, keeps, detaches and deletes them.
enum class MapControlKind : std::int32_t {
    kSound = 0,
    kJams,
    kSatellites,
    kAutoPosition,
    kZoomIn,
    kZoomOut,
    kSwitch3D,
    kCompass,
    kManeuverGauge,
    kBattery,
    kFirstSpare,
    kSecondSpare,
    kChat,
    kUpdate,
    kEvents,
    kFriends,
    kCloud,
    kWeather,
    kClock,
    kNews,
    kSpacer,
    kBottomInfoBar,
    kTopInfoBar,
    kTimeToDestination,
    kDistanceToDestination,
    kArrivalTime,
    kFirstWarning,
    kSecondWarning,
    kScaleGauge,
    kSpeedGauge,
    kStatusBalloon,
    kRotateStrip,
    kLanesGauge,
    kMenuButton,
    kCursorButton,
    kWaypointButton,
    kRouteBackground,
    kLastControl,
};

inline constexpr std::int32_t kMapControlCount = static_cast<std::int32_t>(MapControlKind::kLastControl) + 1;

// How one slot is made: the skin pictures (empty names where it has fewer),
// the captions of the context buttons, the gauge kind of a route gauge, and
// the map window's cursor command a context button runs (-1 for none).
struct MapControlSlot {
    MapControlKind kind;
    const char16_t* images[3];
    const char16_t* captions[2];
    const char16_t* gauge;
    std::int32_t cursorCommand;
};

// The slots in order; entry i is the slot of kind i.
std::span<const MapControlSlot> mapControlTable();
const MapControlSlot& mapControlSlot(MapControlKind kind);

// What the layer asks of a control.  Every operation does nothing (or says
// no) unless the control has it; the controls implement this beside their
// widget.
class MapControl {
public:
    // The command a control posts on the event when it is tapped, carrying
    // itself.
    static constexpr std::int32_t kClickCommand = 17;

    virtual ~MapControl() = default;

    // The control's own action on a tap.
    virtual void onTap() {}
    // The map window's cursor command the control stands for (the menu
    // button and the two context buttons of the cursor card); -1 for none.
    virtual std::int32_t cursorCommand() const { return -1; }
    // The control's own hook for a UI command of the map window: true when it
    // took the command, and the layer then does nothing more for it.
    virtual bool onCommand(std::int32_t /*id*/, std::intptr_t /*value*/) { return false; }
    // While focused, the control takes key events of its own.
    virtual bool acceptsKeys() const { return false; }
    // The control's layout depends on something that changed.
    virtual bool needsRelayout() const { return false; }
    // The map window the control shows its balloons on, handed by the layer
    // that holds the control; the window outlives it.
    virtual void setMapWindow(MapWindow* /*window*/) {}

    // --- Buttons of the services --------------------------------------------------------
    // The button's own balloon of its service's state (friends, chat).
    virtual void showServiceBalloon() {}
    // A balloon over the button: its first line, the text under it (may be
    // empty) and how long it stays, seconds (0: the button's default).
    virtual void showBalloon(const os::String& /*title*/, const os::String& /*text*/, std::int32_t /*time*/) {
    }
    // The caption of the button's balloons and the text of its service's
    // status (the jams button).
    virtual os::String balloonTitle() const { return os::String(); }
    virtual os::String statusText() const { return os::String(); }
    // A state change of the button's service (the update button: the updater
    // states 0 to 3).
    virtual void setServiceState(std::int32_t /*state*/) {}
    // The friends button's flag.
    virtual void setFlag(bool /*on*/) {}
    // The news button: news arrived; the list of news; the balloon of news.
    virtual void newsArrived() {}
    virtual void showNewsList() {}
    virtual void showNewsNotice(const NewsEvent& /*event*/) {}
    // The update button: updates are available; a map installation ended.
    virtual void showUpdatesAvailable() {}
    virtual void showInstallationComplete() {}

    // --- The cursor card's buttons -------------------------------------------------------
    // The events button: whether the cursor card shows an object.
    virtual void setCardObject(bool /*shown*/) {}
    // The waypoint button: 1 "Save WP", 0 "Remove WP".
    virtual void setStateByte(std::uint8_t /*state*/) {}
    virtual std::uint8_t stateByte() const { return 0; }

    // --- The status balloon of long operations -------------------------------------------
    virtual void beginStatus(const os::String& /*text*/, const os::String& /*title*/,
                             const os::StatusFlagsRef& /*flags*/) {}
    virtual void setStatusValue(std::int32_t /*value*/, const os::StatusFlagsRef& /*flags*/) {}
    virtual void setStatusText(const os::String& /*text*/) {}
    virtual void endStatus() {}

    // --- What the route panels tell and ask ---------------------------------------------
    // The screen x of the middle of the free map area (the lanes gauge and
    // the bottom information bar centre on it); -1 for the screen's middle.
    virtual void setScreenAnchor(std::int32_t /*x*/) {}
    // The maneuver gauge: the extended form with the second maneuver, or
    // the compact one.
    virtual void setExtended(bool /*extended*/) {}
    // The status balloon: a long operation reports its status through it.
    virtual bool hasStatus() const { return false; }

    // --- The lanes gauge -------------------------------------------------------------------
    virtual void setLanes(const app::RouteLanes& /*lanes*/) {}
    // The gauge holds lane pictures to show.
    virtual bool hasLanes() const { return false; }
};

// The control a slot holds where no control exists (no traffic module, no
// chat service, the spare slots, and every slot while no factory is
// installed): a status button without pictures, hidden whatever it is told,
// of no size, that does nothing on a tap.
class StatusButtonPlaceholder final : public ui::Widget, public MapControl {
public:
    StatusButtonPlaceholder();
    bool setHidden(bool hidden) override;
    void setSize(const ui::Size& size) override;
};

// The container that arranges the layer's controls for one screen shape and
// route state.  It keeps the window and the layer it arranges; this plain
// one arranges nothing.
class RoutePanel : public ui::Widget {
public:
    RoutePanel(MapWindow& window, MapControlsLayer& layer);

    // Arranges the controls for the present state; true when the layer must
    // be laid out again.
    virtual bool update() { return false; }
    // The screen x of the middle of the map area the panel leaves free, the
    // map view's anchor; -1 for the screen's middle.
    virtual std::int32_t screenAnchor() const { return -1; }

    MapWindow& window() const { return window_; }
    MapControlsLayer& layer() const { return layer_; }

private:
    MapWindow& window_;
    MapControlsLayer& layer_;
};

// Makes the real controls and route panels.  A null answer leaves the slot
// to a spare control, or the panel to the plain container.
class MapControlFactory {
public:
    virtual ~MapControlFactory() = default;
    // The control of a slot, without a parent (the layer adopts it).
    virtual std::unique_ptr<ui::Widget> makeControl(const MapControlSlot& slot, MapControlsLayer& layer) = 0;
    // The route panel of variant 1 to 5: 1 and 2 portrait, 3 and 4
    // landscape, each outside and in route mode, 5 landscape in route mode
    // on a free map.  Without a parent.
    virtual std::unique_ptr<RoutePanel> makeRoutePanel(std::int32_t variant, MapControlsLayer& layer) = 0;

    // The installed factory, null while none is.  Not owned.
    static MapControlFactory* current();
    static void install(MapControlFactory* factory);
};

// A map object the user chose (from a list or a control over the map),
// posted on the event as command kId: its position and, for a shaped text,
// its points and rotation.
class ChosenObjectCommand final : public ui::Command {
public:
    static constexpr std::int32_t kId = 31;

    ChosenObjectCommand(const ui::Widget* sender, os::Point objectPosition)
        : ui::Command(kId, sender), position(objectPosition) {}

    os::Point position;
    // Empty unless the object is a shaped text.
    os::Vector<os::Point> shapePoints;
    std::int32_t rotation = 0;
};

}  // namespace screens
