// The devices the map draws as friend markers and the friends screens list
// beside them: the last position and time of every device with a known
// position, from the friends' devices, the devices around and the user's
// own devices, and the order in which the devices are shown.  It keeps
// copies, so that drawing asks no manager and takes no lock.
//
// Application thread only: construction, the managers' events (their
// notifiers deliver there) and the map screen's questions.  A refresh holds
// one manager's lock at a time, through its cursor.
#pragma once

#include <cstdint>
#include <vector>

#include "base/collections/HashMap.h"
#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"
#include "services/friends/service/DevicesAroundDirectory.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/OwnAccountManager.h"

namespace services {

class UserDirectory;
class UserSourceCursor;

// Where a device was last seen, and when.
struct MapPositionEntry {
    std::uint32_t idLow = 0;
    std::uint32_t idHigh = 0;
    os::Point point;
    os::DateTime time;  // UTC

    std::uint64_t id() const { return (static_cast<std::uint64_t>(idHigh) << 32) | idLow; }
};

class FriendsOnMap {
public:
    // Listens to the three sources until destroyed and copies the friends'
    // and the devices around's positions at once; the own positions and the
    // shown devices wait for their sources' first change.  Nothing is owned;
    // all of it outlives the object.
    FriendsOnMap(FriendsListManager& friends, DevicesAroundDirectory& around, OwnAccountManager& own,
                 UserDirectory& directory);
    ~FriendsOnMap();
    FriendsOnMap(const FriendsOnMap&) = delete;
    FriendsOnMap& operator=(const FriendsOnMap&) = delete;

    // The friends' positions answer first, then the devices around's, then
    // the own devices'; null when none knows the device.
    const MapPositionEntry* findEntry(std::uint64_t deviceId) const;
    bool getPoint(std::uint64_t deviceId, os::Point& out) const;
    bool getTime(std::uint64_t deviceId, os::DateTime& out) const;
    // The shown devices in their order, then every device around; replaces
    // what ids held.
    void getDeviceKeys(std::vector<std::uint64_t>& ids);

private:
    using PositionMap = os::HashMap<os::PairKey, MapPositionEntry>;

    class FriendsSide final : public FriendsListListener {
    public:
        explicit FriendsSide(FriendsOnMap& owner) : owner_(owner) {}
        void onChanged() override;
        void onPositionsChanged() override;

    private:
        FriendsOnMap& owner_;
    };
    class AroundSide final : public DevicesAroundListener {
    public:
        explicit AroundSide(FriendsOnMap& owner) : owner_(owner) {}
        void onChanged() override;
        void onOwnersKnown() override {}

    private:
        FriendsOnMap& owner_;
    };
    class OwnSide final : public OwnAccountListener {
    public:
        explicit OwnSide(FriendsOnMap& owner) : owner_(owner) {}
        void onChanged() override;
        void onOnlineChanged() override {}
        void onProfileChanged() override {}

    private:
        FriendsOnMap& owner_;
    };

    static void refresh(PositionMap& positions, UserSourceCursor& cursor);
    void refreshFriends();
    void refreshAround();
    void refreshOwn();
    void rebuildShown();

    FriendsSide friendsSide_{*this};
    AroundSide aroundSide_{*this};
    OwnSide ownSide_{*this};
    FriendsListManager& friends_;
    DevicesAroundDirectory& around_;
    OwnAccountManager& own_;
    UserDirectory& directory_;
    PositionMap friendsPositions_{16};
    PositionMap aroundPositions_{16};
    PositionMap ownPositions_{16};
    std::vector<std::uint64_t> shown_;
};

}  // namespace services
