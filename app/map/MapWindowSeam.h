// What the areas below the map screen ask of the main map window, the
// window at the bottom of the window stack for the whole run.  The map
// screen (screens/) implements MapWindowSeam; the window stack owns the window,
// which registers itself with the application while it exists
// (Application::setMapWindow) and leaves when it goes.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"

namespace os {
class String;
}

namespace app {

// The main map window.  Application thread only.
class MapWindowSeam {
public:
    virtual ~MapWindowSeam() = default;

    // --- The window --------------------------------------------------------------------
    // Whether the window is there to be used; holders of a window that comes
    // and goes ask before anything else.
    virtual bool exists() = 0;
    // Whether it is the top window of the window stack.
    virtual bool isOnTop() = 0;
    // Makes it the active window, closing the windows above it.  May throw
    // os::Exception.
    virtual void showOnTop() = 0;
    virtual void showMainMenu() = 0;
    virtual void showFindMenu() = 0;
    // The main menu built anew, after a language or a profile change.
    virtual void reopenMainMenu() = 0;
    // Runs a cursor command (14, 18: route to the cursor); true on success.
    virtual bool onCursorCommand(std::int32_t command) = 0;
    // Switches KeepVisible on when it is off.
    virtual void keepVisible() = 0;
    virtual void followStep() = 0;
    virtual void clearPressedControl() = 0;

    // --- The map view ------------------------------------------------------------------
    // One scale level in or out, as the map's zoom buttons.
    virtual void zoomIn() = 0;
    virtual void zoomOut() = 0;
    // The centre of the map view, in map units.
    virtual void viewCenter(std::int32_t& x, std::int32_t& y) = 0;
    // Moves the cursor card to the position (map units).
    virtual void showObjectAt(os::Point position) = 0;
    // Shows the dispatch vehicle of that identifier on the map.
    virtual void showDispatchVehicle(const os::String& identifier) = 0;
    // Drops the drawing the map view keeps, so that the next redraw builds
    // it anew (names in another language, for one).
    virtual void flushMapView() = 0;
    // The map is drawn anew at the next screen update, which it requests:
    // what it shows changed (a filter, the skin), not the view.
    virtual void markMapDirty() = 0;
    // What the cursor card would say of a map point in the present view (a
    // pending route start without a name of its own takes it); empty when
    // there is nothing to say.
    virtual os::String describePoint(os::Point position);

    // --- The route ----------------------------------------------------------------------
    // Closes the cursor card.
    virtual void closeCursorCard();
    // Fits the whole route and the pending point into the view.
    virtual void fitRoute();
    // The lanes of the route changed: the lane display is drawn again.
    virtual void refreshLanes();

    // --- Traffic along the route ----------------------------------------------------------
    // The vehicle reached the start of a jam that costs delaySeconds over
    // lengthMetres; and the route under the jams changed.  The window shows
    // neither.
    virtual void onJamAhead(std::int32_t /*delaySeconds*/, std::uint32_t /*lengthMetres*/) {}
    virtual void onRouteChanged() {}

    // --- Changes it follows ------------------------------------------------------------
    // Another map was opened, or none is open any more.
    virtual void onMapChanged() = 0;
    // The fix history's position moved or turned: the view follows it and
    // the marker is drawn again.
    virtual void onPositionChanged() {}
    // The elevation unit, the distance unit or both changed; the user's
    // choice is read again before.
    virtual void unitsChanged(bool elevation, bool distance) = 0;
};

}  // namespace app
