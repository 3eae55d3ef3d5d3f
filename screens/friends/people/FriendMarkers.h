// The friends' devices on a map: one box per place, standing on the
// device's point, with the user's avatar and name; devices whose boxes
// would overlap share one box (a group frame), the frame's colour tells
// online from offline, and a badge tells how old the position is.  The map
// owns one per view: it rebuilds the boxes when the view or the friends'
// data changed and draws them in every frame, asks which devices lie under
// a tap, and highlights the device whose balloon it shows (that box is left
// to the balloon).
//
// Application thread only.  A rebuild reads the friends service through
// one lookup, released before it ends; drawing reads only the copies.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "screens/mapscreen/mapcontrol/MapControlServices.h"

namespace render {
class MapViewport;
}

namespace services {
class Device;
class FriendsOnMap;
class FriendsService;
class User;
}  // namespace services

namespace screens::people {

// How old a position is, in seconds since it was taken: 0 under ten
// minutes (and a time in the future), 1 under an hour, 2 under a day, 3
// older.
std::int32_t friendMarkerAgeClass(std::int64_t ageSeconds);

class FriendMarkers final : public ControlFriendMarkers {
public:
    // The skin font of the names.
    static constexpr std::int32_t kNameFont = 7;
    static constexpr std::uint64_t kNoDevice = ~std::uint64_t{0};

    struct Marker {
        // Ascending, as unsigned numbers.
        std::vector<std::uint64_t> deviceIds;
        // The rest is the first device's.
        bool online = false;
        std::uint64_t firstDevice = 0;
        os::String name;
        bool hasAvatar = false;
        std::uint32_t avatarKey = 0;
        os::Point point{0, 0};
        // On the screen, as drawn last.
        os::Rect box{0, 0, 0, 0};
        os::DateTime time;
    };

    // service and onMap outlive the markers.
    FriendMarkers(services::FriendsService& service, services::FriendsOnMap& onMap);
    ~FriendMarkers() override;
    FriendMarkers(const FriendMarkers&) = delete;
    FriendMarkers& operator=(const FriendMarkers&) = delete;

    // The markers of the frame's view, moved by offset; rebuilt first when
    // asked (or never built).
    void draw(graphics::Canvas& canvas, render::MapRenderContext& ctx, const os::Point& offset, bool rebuild);
    // Groups the devices visible on a screen of that size in the view
    // afresh; asks the server for the owners of devices nobody knows yet.
    void rebuild(const render::MapViewport& view, const os::Point& screenSize);
    // Forgets the markers and the highlight.
    void clear() override;

    // The marker drawn on top at a screen point: its first device, or all of
    // its devices.  False where there is none, or before the first draw.
    bool getCoordinates(const os::Point& screen, std::uint64_t& deviceId) const;
    bool devicesAt(const os::Point& screen, std::vector<std::uint64_t>& deviceIds) const;

    void setHighlight(std::uint64_t deviceId);
    void clearHighlight() override;
    bool isHighlighted(std::uint64_t deviceId) const;

    // The box of the first marker that holds the device.
    static bool markerBoxOf(const std::vector<Marker>& markers, std::uint64_t deviceId, os::Rect& box);
    // Whether a device of the friends service may stand on the map: it has
    // a position and passes "FriendsHideOffline"; and how many of a user's
    // devices do.
    static bool isDeviceShown(const services::Device& device);
    static std::int32_t shownDeviceCount(const services::User& user);

    const std::vector<Marker>& markers() const { return markers_; }
    bool valid() const { return lastView_ != nullptr; }
    // The size of every box.
    os::Point markerSize() const { return os::Point{markerWidth_, markerHeight_}; }

    // --- ControlFriendMarkers: (idA, idB) is a device id, low half first ---
    void highlight(std::int32_t idA, std::int32_t idB) override;
    void draw(graphics::Canvas& canvas, render::MapRenderContext& ctx, bool quickOff) override;
    bool friendAt(const os::Point& screen, std::int32_t& idA, std::int32_t& idB) const override;
    void friendsAt(const os::Point& screen, std::vector<FriendEntry>& out) const override;

private:
    const Marker* markerAt(const os::Point& screen) const;
    bool isHighlightedMarker(const Marker& marker) const;
    void measure();
    os::Rect boxAt(const os::Point& screen) const;
    void drawMarker(graphics::Canvas& canvas, const render::MapViewport& view, const os::Point& offset,
                    Marker& marker, std::int64_t age, std::int32_t count, bool highlighted);

    services::FriendsService& service_;
    services::FriendsOnMap& onMap_;
    std::vector<Marker> markers_;
    // Set by the last build or draw: the markers are valid.
    std::unique_ptr<render::MapViewport> lastView_;
    std::int32_t markerWidth_ = 0;
    std::int32_t markerHeight_ = 0;
    bool highlighted_ = false;
    std::uint64_t highlightedDevice_ = kNoDevice;
    // A new highlight groups the markers anew at the next draw.
    bool regroup_ = false;
};

}  // namespace screens::people
