// What the map screen draws over the map and picks under a tap besides the
// map itself: the markers, the dispatch vehicles, the
// friends, the waypoints in 2D and 3D, the weather, the road events, the
// cursor card's picture and the popups over the map (road events, friends,
// vehicles, objects).  The map window calls these in the order of its frame
// and of its tap; the modules that own them (the map screen's cards and
// balloons, friends, dispatch, waypoints, weather, road events) fill them in
// one installed object.  While none is installed nothing is drawn and a tap
// finds only the point itself.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace graphics {
class Painter;
}

namespace render {
class MapRenderContext;
class MapViewport;
}  // namespace render

namespace screens {

class CursorCard;
class ObjectCard;

class MapOverlays {
public:
    // What a tap picked, first match wins in this order.
    enum class PickKind : std::int32_t { kNone = 0, kEvent, kFriend, kVehicle, kObject };

    virtual ~MapOverlays() = default;

    // --- The overlay pass of a frame (after the map and its roads) ---------------------
    // The overlay drawing state starts with the frame's context.
    virtual void beginOverlays(render::MapRenderContext&) {}
    // The map screen's markers; at most once a frame.
    virtual void drawMarkers(render::MapRenderContext&) {}
    virtual void drawDispatchVehicles(render::MapRenderContext&) {}
    // With the friends service off only the friend markers are cleared.
    virtual void drawFriends(render::MapRenderContext&, bool /*serviceEnabled*/) {}
    // The waypoints of the tilted view, into the window's two spare buffers
    // (the screen's size each).
    virtual void drawWaypoints3D(render::MapRenderContext&, graphics::Painter& /*first*/,
                                 graphics::Painter& /*second*/) {}
    // The weather on the map.
    virtual void drawPostPass(render::MapRenderContext&) {}
    virtual void drawWaypoints(render::MapRenderContext&) {}
    virtual void drawRoadEvents(render::MapRenderContext&, const CursorCard&) {}
    virtual void drawWaypointLabels(render::MapRenderContext&) {}

    // --- After the frame ---------------------------------------------------------------
    // The cursor card over the map, in the view of the last frame: its
    // marker on the point.
    virtual void drawCursorCard(graphics::Painter& painter, const render::MapViewport& view,
                                const CursorCard& card);
    // The popups follow the drawn view.
    virtual void followView(const render::MapViewport&) {}

    // --- Popups ------------------------------------------------------------------------
    virtual bool popupOpen() const { return false; }
    // What the open popup shows; kNone while none is open.
    virtual PickKind openPopupKind() const { return PickKind::kNone; }
    virtual void hidePopups() {}
    // The popups take the styles of a new skin.
    virtual void restylePopups() {}
    // The popup of what a tap picked (or that the card now shows), added to
    // the overlay layer.
    virtual void showPopup(PickKind, const CursorCard&) {}
    // The friend or else the object under the card, when one lies there:
    // whether a popup is shown for it.
    virtual bool showPopupUnderCard(const CursorCard&, bool /*friendsEnabled*/) { return false; }

    // --- The popups' buttons ------------------------------------------------------------
    // A vote on the road event of the open popup (1 for, 0 against): false
    // when the road events service takes no votes now.
    virtual bool voteOnPopupEvent(std::int32_t /*value*/) { return false; }
    // The list of what the open popup holds.
    virtual void showPopupItems() {}
    // The profile, or the markers, of the friend of the open popup.
    virtual void showFriendProfile() {}
    virtual void showFriendMarkers() {}
    // Where the object of the open popup lies; false without one.
    virtual bool popupObjectPoint(os::Point& /*out*/) const { return false; }
    // The dispatch vehicles at the open popup's point, as a list of details.
    virtual void showVehiclesAtPopup() {}
    // What the open popup shows: its object, its friend, its vehicle; null or
    // false while a popup of another kind (or none) is open.
    virtual const ObjectCard* popupObject() const { return nullptr; }
    virtual bool popupFriend(std::int32_t& /*idA*/, std::int32_t& /*idB*/) const { return false; }
    virtual bool popupVehicle(os::String& /*id*/) const { return false; }

    // --- Picking under a tap -----------------------------------------------------------
    // The card works out what lies around its point before the picks.
    virtual void computeCardInfo(CursorCard&) {}
    // A road event of the card's event list near the screen point.
    virtual bool pickRoadEvent(const CursorCard&, os::Point /*screen*/) { return false; }
    virtual bool pickFriend(os::Point /*screen*/) { return false; }
    virtual bool pickVehicle(os::Point /*mapPoint*/, float /*tolerance*/) { return false; }
    // An overlay popup under the point takes the tap itself.
    virtual bool popupTakesTap(os::Point /*screen*/) { return false; }
    // An object under the point: its first point; the card describes it from
    // then on.
    virtual bool pickObject(CursorCard&, os::Point /*mapPoint*/, float /*tolerance*/, os::Point& /*first*/) {
        return false;
    }

    // The installed overlays, else the plain ones (never null).
    static MapOverlays& current();
    static void install(MapOverlays* overlays);
};

}  // namespace screens
