// The one balloon of a map view: it makes the balloon of a tapped map
// object, friend, road event or dispatch vehicle, replaces or hides it, keeps
// it at its map position as the view moves, and keeps a friend's balloon up
// to date from the friends service.  The host adds the balloon it gets back
// to its holder widget and draws it; the manager owns it.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "screens/mapscreen/balloons/BalloonServices.h"

namespace render {
class MapRenderContext;
class MapViewport;
}  // namespace render

namespace screens {

class CursorCard;
class ObjectCard;
class OverlayPanel;
struct BalloonArea;

class OverlayManager : public FriendsListener, public DevicesListener {
public:
    // The host's drawing area and the render context of its map, which
    // draws the selected object and knows the icons of the last frame, live
    // as long as the manager.
    OverlayManager(const BalloonArea& area, render::MapRenderContext& frame);
    ~OverlayManager() override;
    OverlayManager(const OverlayManager&) = delete;
    OverlayManager& operator=(const OverlayManager&) = delete;

    // Whether the host takes the balloon; a refused one is deleted at once.
    virtual bool accept(OverlayPanel& panel);
    // The map is drawn again with the selection or highlight changed; the
    // plain manager asks the application for an update.
    virtual void redrawMap();

    // Deletes the balloon, clears the selection and the highlighted friend;
    // true when it asked for a map redraw (something was highlighted).
    bool hide();
    // The caller has hidden the previous balloon.
    void show(OverlayPanel* panel);

    // Each hides the balloon first, then makes one of its kind: the new
    // balloon, or null when there is none to show.
    OverlayPanel* showObject(const ObjectCard& card, bool fixed);
    OverlayPanel* showFriend(FriendMarkers* markers, std::int32_t idA, std::int32_t idB);
    OverlayPanel* showRoadEvent(const CursorCard& card);
    OverlayPanel* showVehicle(const os::String& id);

    // The balloon is a map object's that stays at the object's position.
    bool isFixedObjectBalloon() const;
    void reposition(const render::MapViewport& view);
    void onActivate();
    // The point lies on the selected object as the map drew it last.
    bool hitsSelection(const os::Point& screen) const;
    // The card of the clickable icon the map drew at the point.
    bool findCardAt(const os::Point& screen, ObjectCard& card) const;

    OverlayPanel* current() const { return current_.get(); }
    render::MapRenderContext& renderContext() { return *frame_; }

    // --- The friends service's notifications ---------------------------------------
    void onFriendChanged(std::int32_t idA, std::int32_t idB) override;
    void onFriendMoved(std::int32_t idA, std::int32_t idB) override;
    void onDeviceMoved(std::int32_t idA, std::int32_t idB) override;

private:
    // The current balloon when it is a friend's: device entries or not.
    class FriendPanel* friendBalloon(bool device) const;
    // The current friend's balloon with its friend's entry, while the
    // friend is on the map with a position; else the balloon closes.
    class FriendPanel* friendStillOnMap(FriendEntry& entry);
    void closeGone();

    const BalloonArea* area_;
    render::MapRenderContext* frame_;
    std::unique_ptr<OverlayPanel> current_;
    FriendMarkers* markers_ = nullptr;
};

}  // namespace screens
