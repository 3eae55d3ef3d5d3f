#include "services/friends/service/FriendsUsers.h"

#include <algorithm>

#include "base/system/Checksums.h"

namespace services {

std::uint32_t avatarKeyOfUrl(const os::String& url) {
    os::Crc32 crc;
    for (std::uint32_t i = 0; i < url.length(); ++i) {
        const char16_t unit = *url.charAt(i);
        crc.updateByte(static_cast<std::uint8_t>(unit & 0xFF));
        crc.updateByte(static_cast<std::uint8_t>(unit >> 8));
    }
    return url.isEmpty() ? 0 : crc.final();
}

// --- DevicePosition -------------------------------------------------------------

void DevicePosition::setPosition(const os::Point& at, std::uint32_t seconds, bool flag, bool withSpeed,
                                 std::int16_t reportedSpeed) {
    point = at;
    time = os::DateTime::fromUnixTime(seconds);
    kind = flag ? kFlaggedPosition : kPlainPosition;
    hasSpeed = withSpeed ? 1 : 0;
    speed = reportedSpeed;
}

void DevicePosition::clear() {
    hasSpeed = 0;
    speed = -1;
    point = os::Point();
    time.clear();
    kind = kNoPosition;
}

bool DevicePosition::isMoving(const os::DateTime& now) const {
    if (hasSpeed == 0 || speed <= 9) return false;
    const std::int64_t age =
        static_cast<std::int64_t>(now.toUnixTime()) - static_cast<std::int64_t>(time.toUnixTime());
    return age <= 90;
}

bool DevicePosition::isMoving() const { return isMoving(os::DateTime(true)); }

// --- Device ---------------------------------------------------------------------

Device::Device(std::uint64_t id, User* owner) : id_(id), owner_(owner) { position_.deviceId = id; }

Device::Device(User* owner, const DeviceRecord& record) : Device(record.id, owner) { update(record); }

os::String Device::displayName() const { return customName_.isEmpty() ? serverName_ : customName_; }

void Device::update(const DeviceRecord& record) {
    if (record.hasListed != 0) listed_ = record.listed;
    if (record.hasServerName != 0) serverName_ = record.serverName;
    if (record.hasCustomName != 0) customName_ = record.customName;
}

// --- User -----------------------------------------------------------------------

User::User(std::uint32_t id) : id_(id) {}

os::String User::displayName() const { return profile_.field(kNicknameField).text; }

void User::addDevice(Device* device) {
    devices_.push_back(device);
    recomputeNewestDevice();
}

void User::removeDevice(Device* device) {
    const auto found = std::find(devices_.begin(), devices_.end(), device);
    if (found == devices_.end()) return;
    devices_.erase(found);
    recomputeNewestDevice();
}

void User::clearDevices() {
    devices_.clear();
    recomputeNewestDevice();
}

std::uint64_t User::newestPositionDevice() const {
    const Device* newest = nullptr;
    for (const Device* device : devices_) {
        const os::DateTime& time = device->position().time;
        if (!time.isValid()) continue;
        if (newest == nullptr || os::DateTime::compare(time, newest->position().time) > 0) newest = device;
    }
    return newest != nullptr ? newest->id() : kNoDevice;
}

void User::refreshAvatar(AvatarUrlRegistry* avatars) {
    const os::String& url = profile_.field(kAvatarUrlField).text;
    if (url.isEmpty())
        avatarKey_ = 0;
    else
        avatarKey_ = avatars != nullptr ? avatars->registerAvatarUrl(url) : avatarKeyOfUrl(url);
}

void User::applyChanges(bool replace, const std::vector<ProfileChange>& changes, AvatarUrlRegistry* avatars) {
    profile_.applyChanges(replace, changes);
    refreshAvatar(avatars);
}

// --- FriendUser -----------------------------------------------------------------

FriendUser::FriendUser(const UserRecord& record, AvatarUrlRegistry* avatars)
    : User(static_cast<std::uint32_t>(record.id)) {
    if (record.hasAlias != 0) alias_ = record.alias;
    if (record.hasPrivacy != 0) privacy_ = record.privacy;
    if (record.hasProfile != 0) applyChanges(false, record.profile, avatars);
}

os::String FriendUser::displayName() const { return alias_.isEmpty() ? User::displayName() : alias_; }

void FriendUser::update(const UserRecord& record, AvatarUrlRegistry* avatars) {
    if (record.hasAlias != 0) alias_ = record.alias;
    if (record.hasPrivacy != 0) privacy_ = record.privacy;
    if (record.hasProfile != 0) applyChanges(record.replaceProfile != 0, record.profile, avatars);
}

}  // namespace services
