// The map screen's installed overlays: its balloons.  What a tap picks on
// the map (a road event, a friend, a dispatch vehicle, an object's icon)
// gets its balloon in the window's overlay layer, the balloon follows the
// drawn view, and its buttons reach the services behind it.  Of the overlay
// pass it draws the warning objects with the markers and the weather icons
// at the frame's places, whose missing forecasts it asks for after the
// frame.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "screens/mapscreen/MapOverlays.h"
#include "screens/mapscreen/balloons/OverlayManager.h"
#include "screens/mapscreen/balloons/OverlayPanel.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/mapscreen/overlays/MapOverlayHolder.h"

namespace ui {
class Widget;
}

namespace screens {

class MapWindow;

class MapScreenOverlays : public MapOverlays {
public:
    // The picked thing's kind of a balloon kind.
    static PickKind pickKindOf(std::int32_t balloonKind);

    explicit MapScreenOverlays(MapWindow& window);
    ~MapScreenOverlays() override;

    // --- The overlay pass ----------------------------------------------------------------
    void drawMarkers(render::MapRenderContext& ctx) override;
    // The friends' markers while the friends service is on; otherwise what
    // they placed is forgotten.
    void drawFriends(render::MapRenderContext& ctx, bool serviceEnabled) override;
    void drawPostPass(render::MapRenderContext& ctx) override;
    void drawRoadEvents(render::MapRenderContext& ctx, const CursorCard& card) override;

    // --- Popups ----------------------------------------------------------------------
    bool popupOpen() const override;
    PickKind openPopupKind() const override;
    void hidePopups() override;
    void restylePopups() override;
    void showPopup(PickKind kind, const CursorCard& card) override;
    bool showPopupUnderCard(const CursorCard& card, bool friendsEnabled) override;
    void followView(const render::MapViewport& view) override;

    // --- The popups' buttons ------------------------------------------------------------
    bool voteOnPopupEvent(std::int32_t value) override;
    void showPopupItems() override;
    void showFriendProfile() override;
    void showFriendMarkers() override;
    bool popupObjectPoint(os::Point& out) const override;
    void showVehiclesAtPopup() override;
    const ObjectCard* popupObject() const override;
    bool popupFriend(std::int32_t& idA, std::int32_t& idB) const override;
    bool popupVehicle(os::String& id) const override;

    // --- Picking under a tap -----------------------------------------------------------
    bool pickRoadEvent(const CursorCard& card, os::Point screen) override;
    bool pickFriend(os::Point screen) override;
    bool pickVehicle(os::Point mapPoint, float tolerance) override;
    bool popupTakesTap(os::Point screen) override;
    bool pickObject(CursorCard& card, os::Point mapPoint, float tolerance, os::Point& first) override;

    // --- The main window's balloons ------------------------------------------------------
    // A point object of the map, standing on its drawn selection; other
    // cards get none.
    bool showObjectBalloon(const ObjectCard& card);
    // Only while the friends service is on.
    bool showFriendBalloon(std::int32_t idA, std::int32_t idB);
    bool showVehicleBalloon(const os::String& id);

    OverlayManager& manager() { return manager_; }
    MapOverlayHolder& overlayHolder() { return holder_; }

private:
    // The main window takes a balloon only when it lies wholly on the screen.
    class WindowBalloons final : public OverlayManager {
    public:
        WindowBalloons(MapWindow& window, const BalloonArea& area, render::MapRenderContext& frame)
            : OverlayManager(area, frame), window_(&window) {}
        bool accept(OverlayPanel& panel) override { return panel.fits(); }
        void redrawMap() override;

    private:
        MapWindow* window_;
    };

    // Puts a new balloon into the overlay layer; whether there is one.
    bool adopt(OverlayPanel* panel);
    void syncArea();

    MapWindow* window_;
    BalloonArea area_;
    WindowBalloons manager_;
    MapOverlayHolder holder_;
    // What the last picks found.
    std::int32_t friendA_ = -1;
    std::int32_t friendB_ = -1;
    os::String vehicle_;
    ObjectCard object_;
};

}  // namespace screens
