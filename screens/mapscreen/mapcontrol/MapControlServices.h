// What a map control and the map point dialogs ask of the modules built
// after the map screen: the friends drawn on a small map and the friends
// screens, the dispatch vehicles, the online points of interest, the
// application's background work, the nearby-object search and the details
// screen of found places.  Each plain object answers "nothing there" and
// does nothing, until the module that provides the service installs its own;
// tests install recording fakes.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "screens/mapscreen/balloons/BalloonServices.h"
#include "screens/mapscreen/services/Installed.h"

namespace graphics {
class Canvas;
}

namespace map {
class ObjectTypeSet;
}

namespace render {
class MapRenderContext;
}

namespace screens {

class ObjectCard;
class SearchAreas;

// An object a search hands along with a found place: the point dialog's map
// draws it over its labels.  The search owns it.
class LabelObject {
public:
    virtual ~LabelObject() = default;
    virtual void draw(render::MapRenderContext& ctx) = 0;
};

// --- Friends --------------------------------------------------------------------------------------

// The friends drawn on one map control; nothing highlighted at first.
class ControlFriendMarkers : public FriendMarkers {
public:
    void highlight(std::int32_t, std::int32_t) override {}
    void clearHighlight() override {}
    // Draws the friends of the service into the frame; quickOff is set while
    // the frame is drawn in full.
    virtual void draw(graphics::Canvas&, render::MapRenderContext&, bool /*quickOff*/) {}
    // Forgets what the last draw placed.
    virtual void clear() {}
    // The friend drawn at a screen point of this map.
    virtual bool friendAt(const os::Point& /*screen*/, std::int32_t& /*idA*/, std::int32_t& /*idB*/) const {
        return false;
    }
    // Every friend whose marker lies at the screen point.
    virtual void friendsAt(const os::Point& /*screen*/, std::vector<FriendEntry>& /*out*/) const {}
};

// The friends service's positions notifier: the positions on the map changed.
class FriendPositionsListener {
public:
    virtual ~FriendPositionsListener() = default;
    virtual void onPositionsChanged() = 0;
};

class ControlFriends : public Installed<ControlFriends> {
public:
    virtual ~ControlFriends() = default;
    // The markers of a new map control.
    virtual std::unique_ptr<ControlFriendMarkers> createMarkers() {
        return std::make_unique<ControlFriendMarkers>();
    }
    // Where the friends on the map put the friend (idA, idB).
    virtual bool positionOf(std::int32_t /*idA*/, std::int32_t /*idB*/, os::Point& /*out*/) const {
        return false;
    }
    // The text the card label shows of the friend.
    virtual os::String friendText(std::int32_t /*idA*/, std::int32_t /*idB*/) const { return os::String(); }
    virtual void showUserInfo(const os::String& /*name*/, std::int32_t /*userId*/) {}
    // One entry shows its profile, several a chooser.
    virtual void showFriendsAt(const std::vector<FriendEntry>& /*friends*/) {}
    virtual void addPositionsListener(FriendPositionsListener*) {}
    virtual void removePositionsListener(FriendPositionsListener*) {}
};

// --- Dispatch -------------------------------------------------------------------------------------

class DispatchListener {
public:
    virtual ~DispatchListener() = default;
    // The vehicles' data changed.
    virtual void onVehiclesChanged() = 0;
};

class ControlDispatch : public Installed<ControlDispatch> {
public:
    virtual ~ControlDispatch() = default;
    // The vehicles drawn into the frame.
    virtual void drawLayer(graphics::Canvas&, render::MapRenderContext&) {}
    // The vehicles drawn at a screen point of the frame drawn last; whether
    // there are any.
    virtual bool vehiclesAt(const os::Point& /*screen*/, std::vector<DispatchVehicle>& /*out*/) const {
        return false;
    }
    virtual void addListener(DispatchListener*) {}
    virtual void removeListener(DispatchListener*) {}
};

// --- Online points of interest --------------------------------------------------------------------

class OnlinePoiListener {
public:
    virtual ~OnlinePoiListener() = default;
    // One point changed; rect is where it lies, map units.
    virtual void onPoiChanged(const os::Rect& rect) = 0;
    // The points were all replaced.
    virtual void onPoisReset() = 0;
    // The categories shown changed.
    virtual void onCategoriesChanged() = 0;
};

class ControlOnlinePois : public Installed<ControlOnlinePois> {
public:
    virtual ~ControlOnlinePois() = default;
    virtual void addListener(OnlinePoiListener*) {}
    virtual void removeListener(OnlinePoiListener*) {}
};

// --- The application's background work ---------------------------------------------------------

class BackgroundWork : public Installed<BackgroundWork> {
public:
    virtual ~BackgroundWork() = default;
    // The background module has work in progress.
    virtual bool busy() const { return false; }
    // The top window's busy count, raised and lowered (never below 0), each
    // followed by a redraw request.
    virtual void beginBusy();
    virtual void endBusy();
    std::int32_t busyCount() const { return busyCount_; }

private:
    std::int32_t busyCount_ = 0;
};

// --- Search and details -----------------------------------------------------------------------------

// What a nearby-object search looks for: the set when there is one, else the
// kind and type with the subtype (-1: any subtype).
struct NearbyTypes {
    const map::ObjectTypeSet* set = nullptr;
    std::int32_t kind = 0;
    std::int32_t type = -1;
    std::int32_t subtype = -1;
};

class PlaceSearch : public Installed<PlaceSearch> {
public:
    // What the details screen answers.
    static constexpr std::int32_t kNothing = 0;
    static constexpr std::int32_t kChosen = 1;
    static constexpr std::int32_t kSecondAction = 2;

    virtual ~PlaceSearch() = default;
    // Up to maximum objects within radius metres of center, as cards.
    virtual void findNearbyObjects(const os::Point& /*center*/, float /*radiusMetres*/,
                                   const ObjectCard& /*reference*/, const SearchAreas* /*areas*/,
                                   const NearbyTypes& /*types*/, std::uint32_t /*maximum*/,
                                   std::vector<ObjectCard>& /*out*/) {}
    // Whether the details screen is there to open: until it is, the object
    // balloons offer no arrow that would lead to it.
    virtual bool offersDetails() const { return false; }
    // The details screen over the cards; kChosen sets index.
    virtual std::int32_t showDetails(const std::vector<ObjectCard>& /*cards*/, const os::Point& /*position*/,
                                     std::int32_t& /*index*/) {
        return kNothing;
    }
};

}  // namespace screens
