#include "screens/friends/FriendsMapAccess.h"

#include <algorithm>
#include <memory>

#include "base/files/File.h"
#include "screens/friends/groups/GroupsUi.h"
#include "screens/friends/people/FriendMarkers.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/mapscreen/MapWindow.h"
#include "services/friends/avatars/AvatarImages.h"
#include "services/friends/avatars/AvatarStore.h"
#include "services/friends/service/FriendsOnMap.h"
#include "services/friends/service/FriendsService.h"
#include "services/friends/service/FriendsUsers.h"
#include "services/friends/service/FriendshipRequestsManager.h"
#include "services/friends/service/GroupsManager.h"
#include "services/friends/service/UserDirectory.h"
#include "services/friends/service/UserLookup.h"

namespace screens {

namespace {

std::uint64_t deviceIdOf(std::int32_t idA, std::int32_t idB) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(idB)) << 32) |
           static_cast<std::uint32_t>(idA);
}

// The balloons show avatars at the small size.
constexpr std::int32_t kAvatarSizeClass = 0;

template <class Listener>
void addOnce(std::vector<Listener*>& listeners, Listener* listener) {
    if (listener != nullptr && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

template <class Listener>
void removeFrom(std::vector<Listener*>& listeners, Listener* listener) {
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

}  // namespace

FriendsMapAccess::FriendsMapAccess(services::FriendsService& service, services::FriendsOnMap& onMap,
                                   services::AvatarStore* avatars)
    : service_(service),
      onMap_(onMap),
      avatars_(avatars),
      markers_(std::make_unique<people::FriendMarkers>(service, onMap)) {
    // After the friends on the map, which listens first: its copies are
    // fresh when the map screen is told.
    if (services::FriendsListManager* friends = service_.friendsList()) friends->addListener(&friendsSide_);
    if (services::DevicesAroundDirectory* around = service_.devicesAround())
        around->addListener(&aroundSide_);
    if (services::OwnAccountManager* own = service_.ownAccount()) own->addListener(&ownSide_);
    FriendsAccess::install(this);
    ControlFriends::install(this);
    NoticeServices::install(this);
}

FriendsMapAccess::~FriendsMapAccess() {
    if (&FriendsAccess::current() == this) FriendsAccess::install(nullptr);
    if (&ControlFriends::current() == this) ControlFriends::install(nullptr);
    if (&NoticeServices::current() == this) NoticeServices::install(nullptr);
    if (services::OwnAccountManager* own = service_.ownAccount()) own->removeListener(&ownSide_);
    if (services::DevicesAroundDirectory* around = service_.devicesAround())
        around->removeListener(&aroundSide_);
    if (services::FriendsListManager* friends = service_.friendsList())
        friends->removeListener(&friendsSide_);
}

FriendMarkers* FriendsMapAccess::markers() { return markers_.get(); }

void FriendsMapAccess::showUserInfo(const os::String& nickName, std::int32_t userId) {
    if (friends_ != nullptr) friends_->showUserInfo(nickName, userId);
}

void FriendsMapAccess::showGroupInfo(std::int32_t groupId) {
    GroupsUi* groups = friends_ != nullptr ? friends_->groups() : nullptr;
    if (groups != nullptr) groups->showGroupInfo(groupId);
}

void FriendsMapAccess::showPointWithMessage(std::int32_t x, std::int32_t y, const os::String& name,
                                            std::int32_t info1, std::int32_t info2) {
    const std::uint64_t deviceId = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(info2)) << 32) |
                                   static_cast<std::uint32_t>(info1);
    MapWindow::showPointWithMessage(deviceId, name, os::Point{x, y});
}

bool FriendsMapAccess::friendAt(const os::Point& screen, std::int32_t& idA, std::int32_t& idB) const {
    return markers_->friendAt(screen, idA, idB);
}

std::unique_ptr<ControlFriendMarkers> FriendsMapAccess::createMarkers() {
    return std::make_unique<people::FriendMarkers>(service_, onMap_);
}

std::int32_t FriendsMapAccess::pendingFriendshipRequests() const {
    std::int32_t count = 0;
    if (services::FriendsListManager* friends = service_.friendsList()) count += friends->newFriendsCount();
    if (services::FriendshipRequestsManager* requests = service_.requests())
        count += requests->unansweredCount();
    return count;
}

std::int32_t FriendsMapAccess::pendingGroupCount() const {
    services::GroupsManager* groups = service_.groups();
    return groups != nullptr ? groups->groupsToDefine() + groups->invitations() : 0;
}

bool FriendsMapAccess::entryOf(std::uint64_t deviceId, FriendEntry& out, std::int32_t* kind) const {
    services::UserDirectory* directory = service_.userDirectory();
    if (directory == nullptr) return false;
    const std::shared_ptr<services::UserLookup> lookup = directory->createLookup();
    std::int32_t source = -1;
    const services::Device* device = lookup->findDevice(static_cast<std::uint32_t>(deviceId),
                                                        static_cast<std::uint32_t>(deviceId >> 32), &source);
    if (device == nullptr) return false;
    out = FriendEntry();
    out.idA = static_cast<std::int32_t>(device->idLow());
    out.idB = static_cast<std::int32_t>(device->idHigh());
    out.state = device->online();
    out.caption = device->displayName();
    if (const services::User* owner = device->owner()) {
        out.hasProfile = true;
        out.userId = static_cast<std::int32_t>(owner->id());
        out.name = owner->displayName();
        out.hasAvatar = owner->avatarKey() != 0;
        out.avatarId = static_cast<std::int32_t>(owner->avatarKey());
    }
    // The map's copies, so that the balloon stands where the marker does.
    os::Point point;
    os::DateTime time;
    if (onMap_.getPoint(deviceId, point)) {
        out.hasPosition = true;
        out.position = point;
        if (onMap_.getTime(deviceId, time)) out.positionTime = time.toUnixTime();
    }
    if (kind != nullptr)
        *kind = source == services::UserLookup::kOwnSource ? FriendsAccess::kDeviceEntry
                                                           : FriendsAccess::kFriendEntry;
    return true;
}

bool FriendsMapAccess::findOnMap(std::int32_t idA, std::int32_t idB, FriendEntry& out,
                                 std::int32_t& kind) const {
    return entryOf(deviceIdOf(idA, idB), out, &kind);
}

bool FriendsMapAccess::findDevice(std::int32_t idA, std::int32_t idB, FriendEntry& out) const {
    return entryOf(deviceIdOf(idA, idB), out, nullptr);
}

void FriendsMapAccess::addFriendsListener(FriendsListener* listener) { addOnce(friendsListeners_, listener); }
void FriendsMapAccess::removeFriendsListener(FriendsListener* listener) {
    removeFrom(friendsListeners_, listener);
}
void FriendsMapAccess::addDevicesListener(DevicesListener* listener) { addOnce(devicesListeners_, listener); }
void FriendsMapAccess::removeDevicesListener(DevicesListener* listener) {
    removeFrom(devicesListeners_, listener);
}

void FriendsMapAccess::addPositionsListener(FriendPositionsListener* listener) {
    addOnce(positionsListeners_, listener);
}
void FriendsMapAccess::removePositionsListener(FriendPositionsListener* listener) {
    removeFrom(positionsListeners_, listener);
}

void FriendsMapAccess::requestAvatar(std::int32_t avatarId) {
    if (avatars_ == nullptr || avatarId == 0) return;
    const auto key = static_cast<std::uint32_t>(avatarId);
    // A picture not on file yet is fetched; it shows once it is there.
    avatars_->avatarPath(key, avatars_->avatarPixelSize(kAvatarSizeClass));
}

bool FriendsMapAccess::avatarImage(std::int32_t avatarId, graphics::ImageSpec& out) const {
    if (avatars_ == nullptr || avatarId == 0) return false;
    const auto key = static_cast<std::uint32_t>(avatarId);
    const std::uint16_t size = avatars_->avatarPixelSize(kAvatarSizeClass);
    // A file whose download the store has not yet seen end is not shown:
    // the store would not hand it to the image cache either.
    const os::Path path = avatars_->filePath(key, size);
    if (avatars_->markOf(path) == 1 || !os::File::isFile(path)) return false;
    services::requestAvatarImage(out, key, kAvatarSizeClass, *avatars_);
    return true;
}

bool FriendsMapAccess::positionOf(std::int32_t idA, std::int32_t idB, os::Point& out) const {
    return onMap_.getPoint(deviceIdOf(idA, idB), out);
}

os::String FriendsMapAccess::friendText(std::int32_t idA, std::int32_t idB) const {
    FriendEntry entry;
    if (!entryOf(deviceIdOf(idA, idB), entry, nullptr)) return os::String();
    return entry.hasProfile ? entry.name : entry.caption;
}

bool FriendsMapAccess::friendPosition(std::int32_t userId, FriendDevicePosition& out) {
    out = FriendDevicePosition();
    services::UserDirectory* directory = service_.userDirectory();
    if (directory == nullptr) return false;
    std::uint64_t newest = services::kNoDevice;
    {
        const std::shared_ptr<services::UserLookup> lookup = directory->createLookup();
        if (const services::User* user = lookup->findUser(static_cast<std::uint32_t>(userId)))
            newest = user->newestDevice();
    }
    os::Point point;
    if (newest == services::kNoDevice || !onMap_.getPoint(newest, point)) return false;
    out.valid = true;
    out.x = point.x;
    out.y = point.y;
    out.info1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(newest));
    out.info2 = static_cast<std::int32_t>(static_cast<std::uint32_t>(newest >> 32));
    return true;
}

bool FriendsMapAccess::nextFriendshipEvent(FriendshipEvent& out) {
    services::FriendshipRequestsManager* requests = service_.requests();
    services::FriendshipRequest record;
    if (requests == nullptr || !requests->takeNotification(record)) return false;
    out.kind = record.direction;
    out.answer = record.status;
    out.userId = record.userId;
    out.nickName = record.name;
    return true;
}

void FriendsMapAccess::dropFriendshipNotices() {
    if (services::FriendshipRequestsManager* requests = service_.requests()) requests->clearNotifications();
}

std::unique_ptr<GroupEvent> FriendsMapAccess::nextGroupEvent() {
    services::GroupsManager* groups = service_.groups();
    if (groups == nullptr) return nullptr;
    const std::unique_ptr<services::Group> group = groups->popNotice();
    if (!group) return nullptr;
    auto event = std::make_unique<GroupEvent>();
    event->groupId = group->id();
    // Membership 0 is a group joined, 1 an invitation; any other shows
    // nothing.
    event->kind = group->membership();
    event->inviterId = group->inviter();
    event->groupName = group->name();
    return event;
}

void FriendsMapAccess::dropGroupNotices() {
    if (services::GroupsManager* groups = service_.groups()) groups->clearNotices();
}

os::String FriendsMapAccess::knownUserNick(std::int32_t userId) {
    services::UserDirectory* directory = service_.userDirectory();
    if (directory == nullptr) return os::String();
    const std::shared_ptr<services::UserLookup> lookup = directory->createLookup();
    const services::User* user = lookup->findUser(static_cast<std::uint32_t>(userId));
    return user != nullptr ? user->displayName() : os::String();
}

void FriendsMapAccess::tellFriendsChanged() {
    const std::vector<FriendsListener*> listeners = friendsListeners_;
    for (FriendsListener* listener : listeners) listener->onFriendChanged(-1, -1);
}

void FriendsMapAccess::tellFriendsMoved() {
    const std::vector<FriendsListener*> listeners = friendsListeners_;
    for (FriendsListener* listener : listeners) listener->onFriendMoved(-1, -1);
}

void FriendsMapAccess::tellDevicesMoved() {
    const std::vector<DevicesListener*> listeners = devicesListeners_;
    for (DevicesListener* listener : listeners) listener->onDeviceMoved(-1, -1);
}

void FriendsMapAccess::tellPositionsChanged() {
    const std::vector<FriendPositionsListener*> listeners = positionsListeners_;
    for (FriendPositionsListener* listener : listeners) listener->onPositionsChanged();
}

void FriendsMapAccess::FriendsSide::onChanged() {
    owner_.tellFriendsChanged();
    owner_.tellPositionsChanged();
}

void FriendsMapAccess::FriendsSide::onPositionsChanged() {
    owner_.tellFriendsMoved();
    owner_.tellPositionsChanged();
}

void FriendsMapAccess::AroundSide::onChanged() {
    owner_.tellFriendsMoved();
    owner_.tellPositionsChanged();
}

void FriendsMapAccess::OwnSide::onChanged() {
    owner_.tellDevicesMoved();
    owner_.tellPositionsChanged();
}

}  // namespace screens
