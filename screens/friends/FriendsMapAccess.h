// What the map screen reads of the friends service: the friends and the
// user's own devices on the map with their names, positions and avatars,
// the notices its balloons show, and the counts its friends button and
// menu show.  It answers from the friends on the map's copies and from a
// lookup over the managers taken for each question and released before it
// returns, so no manager's lock outlives a call.
//
// Application thread only (the managers' events are delivered there).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "screens/mapscreen/balloons/BalloonServices.h"
#include "screens/mapscreen/balloons/ServiceNotices.h"
#include "screens/mapscreen/mapcontrol/MapControlServices.h"
#include "services/friends/service/DevicesAroundDirectory.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/OwnAccountManager.h"

namespace services {
class AvatarStore;
class FriendsOnMap;
class FriendsService;
class Device;
}  // namespace services

namespace screens {

namespace people {
class FriendMarkers;
}  // namespace people
class FriendsUi;

class FriendsMapAccess final : public FriendsAccess, public ControlFriends, public NoticeServices {
public:
    // Installed as the map screen's friends, control friends and notices
    // until destroyed.  service and onMap outlive it; avatars may be null
    // (no pictures).
    FriendsMapAccess(services::FriendsService& service, services::FriendsOnMap& onMap,
                     services::AvatarStore* avatars);
    ~FriendsMapAccess() override;
    FriendsMapAccess(const FriendsMapAccess&) = delete;
    FriendsMapAccess& operator=(const FriendsMapAccess&) = delete;

    // The friends button's and menu's counts: new friends and unanswered
    // requests; groups to define and invitations.
    std::int32_t pendingFriendshipRequests() const;
    std::int32_t pendingGroupCount() const;

    // --- FriendsAccess: (idA, idB) is a device id, low half first ---
    bool findOnMap(std::int32_t idA, std::int32_t idB, FriendEntry& out, std::int32_t& kind) const override;
    bool findDevice(std::int32_t idA, std::int32_t idB, FriendEntry& out) const override;
    void addFriendsListener(FriendsListener* listener) override;
    void removeFriendsListener(FriendsListener* listener) override;
    void addDevicesListener(DevicesListener* listener) override;
    void removeDevicesListener(DevicesListener* listener) override;
    void requestAvatar(std::int32_t avatarId) override;
    bool avatarImage(std::int32_t avatarId, graphics::ImageSpec& out) const override;
    // The main map's markers, and the friend whose marker is at a point of it.
    FriendMarkers* markers() override;
    bool friendAt(const os::Point& screen, std::int32_t& idA, std::int32_t& idB) const override;

    // --- ControlFriends ---
    std::unique_ptr<ControlFriendMarkers> createMarkers() override;
    bool positionOf(std::int32_t idA, std::int32_t idB, os::Point& out) const override;
    os::String friendText(std::int32_t idA, std::int32_t idB) const override;
    void addPositionsListener(FriendPositionsListener* listener) override;
    void removePositionsListener(FriendPositionsListener* listener) override;

    // --- NoticeServices: the friends' part ---
    bool friendPosition(std::int32_t userId, FriendDevicePosition& out) override;
    bool nextFriendshipEvent(FriendshipEvent& out) override;
    void dropFriendshipNotices() override;
    std::unique_ptr<GroupEvent> nextGroupEvent() override;
    void dropGroupNotices() override;
    os::String knownUserNick(std::int32_t userId) override;
    // The balloons' ways into the friends screens, once they are given.
    void showUserInfo(const os::String& nickName, std::int32_t userId) override;
    void showGroupInfo(std::int32_t groupId) override;
    // A friend's device (info1 its id's low half, info2 its high half) on
    // the map with its card.
    void showPointWithMessage(std::int32_t x, std::int32_t y, const os::String& name, std::int32_t info1,
                              std::int32_t info2) override;

    // The friends screens the balloons open; null (nothing opens) until
    // they exist.  They outlive this object or are taken back first.
    void setScreens(FriendsUi* friends) { friends_ = friends; }

private:
    class FriendsSide final : public services::FriendsListListener {
    public:
        explicit FriendsSide(FriendsMapAccess& owner) : owner_(owner) {}
        void onChanged() override;
        void onPositionsChanged() override;

    private:
        FriendsMapAccess& owner_;
    };
    class AroundSide final : public services::DevicesAroundListener {
    public:
        explicit AroundSide(FriendsMapAccess& owner) : owner_(owner) {}
        void onChanged() override;
        void onOwnersKnown() override {}

    private:
        FriendsMapAccess& owner_;
    };
    class OwnSide final : public services::OwnAccountListener {
    public:
        explicit OwnSide(FriendsMapAccess& owner) : owner_(owner) {}
        void onChanged() override;
        void onOnlineChanged() override {}
        void onProfileChanged() override {}

    private:
        FriendsMapAccess& owner_;
    };

    // The entry of a device the lookup knows; its position from the copies
    // of the friends on the map.  kind receives kDeviceEntry for an own
    // device.
    bool entryOf(std::uint64_t deviceId, FriendEntry& out, std::int32_t* kind) const;
    void tellFriendsChanged();
    void tellFriendsMoved();
    void tellDevicesMoved();
    void tellPositionsChanged();

    services::FriendsService& service_;
    services::FriendsOnMap& onMap_;
    services::AvatarStore* avatars_;
    FriendsSide friendsSide_{*this};
    AroundSide aroundSide_{*this};
    OwnSide ownSide_{*this};
    std::vector<FriendsListener*> friendsListeners_;
    std::vector<DevicesListener*> devicesListeners_;
    std::vector<FriendPositionsListener*> positionsListeners_;
    std::unique_ptr<people::FriendMarkers> markers_;
    FriendsUi* friends_ = nullptr;
};

}  // namespace screens
