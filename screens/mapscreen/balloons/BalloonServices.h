// What the map balloons read of the services they tell about: the friends
// and the devices the friends service puts on the map, the dispatch
// vehicles, the user road events, and the skin's looks of map objects.
// Each of these services comes with a later module; until it installs an
// object of its own, the plain one answers "nothing there" (no friend, no
// vehicle, no road event), so no balloon of that kind is made.  The skin's
// plain answers give every object a balloon with the unknown-object icon.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "screens/mapscreen/services/Installed.h"

namespace graphics {
class Canvas;
}

namespace render {
class MapRenderContext;
class MapViewport;
}  // namespace render

namespace screens {

class CursorCard;

// --- Friends ------------------------------------------------------------------------------------

// One entry of the friends on the map (a friend, or one of the user's own
// devices), as a snapshot of the friends service gives it.
struct FriendEntry {
    std::int32_t idA = -1;
    std::int32_t idB = -1;
    // An entry without a profile is not shown.
    bool hasProfile = false;
    std::int32_t userId = 0;
    os::String name;
    os::String caption;
    bool hasAvatar = false;
    std::int32_t avatarId = 0;
    // 1: online.
    std::int32_t state = 0;
    bool hasPosition = false;
    os::Point position{0, 0};
    // When the position was taken, seconds since 1970 (UTC).
    std::int64_t positionTime = 0;
};

// The friends' markers of a map view, which draw one friend highlighted.
class FriendMarkers {
public:
    virtual ~FriendMarkers() = default;
    virtual void highlight(std::int32_t idA, std::int32_t idB) = 0;
    virtual void clearHighlight() = 0;
};

// The friends notifier's calls.
class FriendsListener {
public:
    virtual ~FriendsListener() = default;
    virtual void onFriendChanged(std::int32_t idA, std::int32_t idB) = 0;
    virtual void onFriendMoved(std::int32_t idA, std::int32_t idB) = 0;
};

// The devices holder's call.
class DevicesListener {
public:
    virtual ~DevicesListener() = default;
    virtual void onDeviceMoved(std::int32_t idA, std::int32_t idB) = 0;
};

class FriendsAccess : public Installed<FriendsAccess> {
public:
    // The lookup's kinds.
    static constexpr std::int32_t kFriendEntry = 0;
    static constexpr std::int32_t kDeviceEntry = 1;

    virtual ~FriendsAccess() = default;

    // The entry (idA, idB) of the friends on the map now, and whether it is
    // one of the user's own devices (kDeviceEntry).
    virtual bool findOnMap(std::int32_t /*idA*/, std::int32_t /*idB*/, FriendEntry& /*out*/,
                           std::int32_t& /*kind*/) const {
        return false;
    }
    // The entry (idA, idB) of the devices now.
    virtual bool findDevice(std::int32_t /*idA*/, std::int32_t /*idB*/, FriendEntry& /*out*/) const {
        return false;
    }
    // The friend drawn at a screen point of the main map.
    virtual bool friendAt(const os::Point& /*screen*/, std::int32_t& /*idA*/, std::int32_t& /*idB*/) const {
        return false;
    }
    // The main map's friend markers; null while the service draws none.
    virtual FriendMarkers* markers() { return nullptr; }
    virtual void addFriendsListener(FriendsListener*) {}
    virtual void removeFriendsListener(FriendsListener*) {}
    virtual void addDevicesListener(DevicesListener*) {}
    virtual void removeDevicesListener(DevicesListener*) {}
    // Asks for an avatar picture; it arrives in the image cache later.
    virtual void requestAvatar(std::int32_t /*avatarId*/) {}
    // The avatar's picture once the image cache holds it.
    virtual bool avatarImage(std::int32_t /*avatarId*/, graphics::ImageSpec& /*out*/) const { return false; }
    virtual void showProfile(std::int32_t /*idA*/, std::int32_t /*idB*/) {}
    virtual void showMarkers(std::int32_t /*idA*/, std::int32_t /*idB*/) {}
    // Seconds since 1970 (UTC), the clock the position times count in.
    virtual std::int64_t nowSeconds() const;
};

// --- Dispatch vehicles ----------------------------------------------------------------------------

struct DispatchVehicle {
    os::String id;
    os::String name;
    os::Point position{0, 0};
};

class DispatchAccess : public Installed<DispatchAccess> {
public:
    virtual ~DispatchAccess() = default;
    virtual bool findVehicle(const os::String& /*id*/, DispatchVehicle& /*out*/) const { return false; }
    // The vehicle drawn within tolerance (map units) of a map point.
    virtual bool vehicleAt(const os::Point& /*mapPoint*/, float /*tolerance*/, os::String& /*id*/) const {
        return false;
    }
    // The vehicles at a map point, as a list of their details.
    virtual void showVehiclesAt(const os::Point& /*mapPoint*/) {}
};

// --- Road events ------------------------------------------------------------------------------------

// A user road event as its summary record carries it.
struct RoadEventSummary {
    std::int32_t type = 0;
    // Bit 0 the right lane, bit 1 the middle lane, bit 2 the left lane.
    std::uint8_t lanes = 0;
    // A message-only event takes no votes: it has no buttons.
    std::uint8_t messageOnly = 0;
    os::String comment;
    // Seconds since 1970 (UTC).
    std::int64_t created = 0;
    os::Point position{0, 0};
};

class RoadEventAccess : public Installed<RoadEventAccess> {
public:
    virtual ~RoadEventAccess() = default;
    // The road event the cursor card has found at its point.
    virtual bool cardEvent(const CursorCard& /*card*/, RoadEventSummary& /*out*/) const { return false; }
    // A road event of the card's list drawn near a screen point: the card
    // takes it as its event.
    virtual bool pickAt(const CursorCard& /*card*/, const os::Point& /*screen*/) { return false; }
    virtual bool isAt(const RoadEventSummary& event, const os::Point& point) const {
        return event.position == point;
    }
    virtual os::String typeName(std::int32_t /*type*/) const { return os::String(); }
    // A vote for (1) or against (0) the event; false when no vote is taken now.
    virtual bool vote(const RoadEventSummary& /*event*/, std::int32_t /*value*/) { return false; }
    // The event's details as a list.
    virtual void showDetails(const RoadEventSummary& /*event*/) {}
    virtual std::int64_t nowSeconds() const;
    // The road events of the frame drawn over the map (while the user wants
    // them); the events a later pickAt finds are the ones drawn here.
    virtual void drawEvents(render::MapRenderContext& /*ctx*/, const CursorCard& /*card*/) {}
    // The events button at the cursor point: the event there, or a new one
    // to report.
    virtual void openAt(const os::Point& /*point*/) {}
};

// --- The skin's looks of map objects ---------------------------------------------------------------

// The highlight of a selected object: none when both numbers are negative.
struct SelectionStyle {
    std::int32_t first = 0;
    std::int32_t second = 0;
    bool present() const { return first >= 0 || second >= 0; }
};

struct ObjectStyle {
    std::int32_t icon = 0;
    std::int32_t style = -1;
    os::Point box{0, 0};
    std::uint32_t flags = 0;
};

class MapObjectLooks : public Installed<MapObjectLooks> {
public:
    static constexpr std::int32_t kNoStyle = -1;

    virtual ~MapObjectLooks() = default;
    // How the map highlights the selected object; halfHeight is half the
    // drawing area's height.
    virtual SelectionStyle selectionStyle(std::uint16_t /*type*/, const os::String& /*name*/,
                                          std::uint8_t /*rating*/, std::int32_t /*halfHeight*/) const {
        return SelectionStyle{};
    }
    virtual ObjectStyle objectStyle(std::uint16_t /*type*/, const os::String& /*name*/) const {
        return ObjectStyle{};
    }
    virtual std::int32_t noStyle() const { return kNoStyle; }
    // The picture of a style number.
    virtual graphics::ImageSpec styleImage(std::int32_t /*style*/) const {
        return graphics::ImageSpec::noImage();
    }
    // The skin's point icon number of a type (the default point style's when
    // the type has none).
    virtual std::int32_t pointIconOf(std::uint16_t /*type*/) const { return 0; }
    // The picture of a waypoint symbol.
    virtual graphics::ImageSpec waypointSymbol(std::int32_t /*code*/) const {
        return graphics::ImageSpec::noImage();
    }
    // The map symbol of a line type drawn into rect as the view draws it.
    virtual void drawSymbol(graphics::Canvas& /*canvas*/, const os::Rect& /*rect*/, std::uint16_t /*type*/,
                            const render::MapViewport& /*view*/) const {}
    // The skin's icon of that number drawn into rect.
    virtual void drawPointIcon(graphics::Canvas& canvas, const os::Rect& rect, std::int32_t icon) const;
};

}  // namespace screens
