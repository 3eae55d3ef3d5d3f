// The people and devices the friends service knows, and the records the
// server describes them with.  A device's owner and a user's device list
// point at objects that the managers own; nothing here owns another object.
#pragma once

#include <cstdint>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "services/friends/service/UserProfile.h"

namespace services {

class User;

// Both halves of a 64-bit id set: no device.
inline constexpr std::uint64_t kNoDevice = ~std::uint64_t{0};

// Location privacy, the same for friends and groups.
inline constexpr std::int32_t kLocationHidden = 0;
inline constexpr std::int32_t kLocationExact = 1;
inline constexpr std::int32_t kLocationUndefined = 2;
inline constexpr std::int32_t kLocationRough = 3;

// Who answers the avatar key of a URL; the avatar store does, and keeps the
// URL so that it can fetch the picture.
class AvatarUrlRegistry {
public:
    virtual ~AvatarUrlRegistry() = default;
    virtual std::uint32_t registerAvatarUrl(const os::String& url) = 0;
};

// The avatar key of a URL: the CRC-32 of its characters as UTF-16
// little-endian bytes; 0 for the empty URL.
std::uint32_t avatarKeyOfUrl(const os::String& url);

// One entry of a position section as the server sends it.
struct PositionReport {
    std::uint64_t deviceId = 0;
    os::Point point;
    std::int32_t time = 0;    // seconds since 1970
    std::uint8_t flag = 0;    // set: position kind 1, clear: kind 2
    std::int16_t speed = -1;  // -1 when not reported
};

// A device as the server describes it; the present marks say which of the
// three values the record carries.
struct DeviceRecord {
    std::uint64_t id = 0;
    std::uint8_t hasListed = 0;
    std::uint8_t hasServerName = 0;
    std::uint8_t hasCustomName = 0;
    std::int32_t listed = 0;
    os::String serverName;
    os::String customName;
};

// A user as the server describes it (login reply, friend list, device
// owners).  The present marks say which parts the record carries; the
// device part is the records, the removals and whether the records replace
// the whole device list.
struct UserRecord {
    std::int32_t id = 0;
    std::uint8_t hasAlias = 0;
    std::uint8_t hasPrivacy = 0;
    std::uint8_t hasProfile = 0;
    std::uint8_t hasDevices = 0;
    os::String alias;
    std::int32_t privacy = kLocationUndefined;
    std::uint8_t replaceProfile = 0;
    std::vector<ProfileChange> profile;
    std::uint8_t replaceDevices = 0;
    std::vector<DeviceRecord> devices;
    std::vector<std::uint64_t> removedDevices;
};

// Position kinds.
inline constexpr std::int32_t kNoPosition = 0;
inline constexpr std::int32_t kFlaggedPosition = 1;
inline constexpr std::int32_t kPlainPosition = 2;

// The last reported position of a device.
struct DevicePosition {
    std::uint64_t deviceId = 0;
    std::uint8_t hasSpeed = 0;
    std::int16_t speed = -1;
    os::Point point;
    std::int32_t kind = kNoPosition;
    os::DateTime time;  // UTC; cleared when none

    void setPosition(const os::Point& at, std::uint32_t seconds, bool flag, bool withSpeed,
                     std::int16_t reportedSpeed);
    void clear();
    // Faster than 9 with its time at most 90 seconds before now (or after).
    bool isMoving(const os::DateTime& now) const;
    bool isMoving() const;
};

class Device {
public:
    explicit Device(std::uint64_t id, User* owner = nullptr);
    // Online 0, no names, listed 0, then what the record carries.
    Device(User* owner, const DeviceRecord& record);
    virtual ~Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The custom name when it is not empty, else the server name.
    virtual os::String displayName() const;
    virtual std::uint8_t online() const { return online_; }

    std::uint64_t id() const { return id_; }
    std::uint32_t idLow() const { return static_cast<std::uint32_t>(id_); }
    std::uint32_t idHigh() const { return static_cast<std::uint32_t>(id_ >> 32); }
    User* owner() const { return owner_; }
    void setOwner(User* owner) { owner_ = owner; }
    DevicePosition& position() { return position_; }
    const DevicePosition& position() const { return position_; }
    const os::String& serverName() const { return serverName_; }
    const os::String& customName() const { return customName_; }
    std::int32_t listed() const { return listed_; }

    void setOnline(bool online) { online_ = online ? 1 : 0; }
    void setCustomName(const os::String& name) { customName_ = name; }
    // Copies the listed value and the names that the record carries.
    void update(const DeviceRecord& record);

private:
    std::uint64_t id_;
    User* owner_;
    DevicePosition position_;
    std::uint8_t online_ = 0;
    os::String serverName_;
    os::String customName_;
    std::int32_t listed_ = 0;
};

// A device seen around: no names and never online.
class AnonymousDevice : public Device {
public:
    using Device::Device;
    os::String displayName() const override { return os::String(); }
    std::uint8_t online() const override { return 0; }
};

// A plain user (seen through devices around): the nickname, and 0 for the
// friend-only queries.
class User {
public:
    explicit User(std::uint32_t id);
    virtual ~User() = default;
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    virtual os::String displayName() const;
    virtual std::uint8_t online() const { return 0; }
    virtual std::int32_t newFriendFlag() const { return 0; }
    virtual std::int32_t privacy() const { return 0; }

    std::uint32_t id() const { return id_; }
    std::uint32_t avatarKey() const { return avatarKey_; }
    UserProfile& profile() { return profile_; }
    const UserProfile& profile() const { return profile_; }
    const std::vector<Device*>& devices() const { return devices_; }
    // The device with the newest position, kept up to date by the device
    // list operations and recomputeNewestDevice; kNoDevice when none.
    std::uint64_t newestDevice() const { return newestDevice_; }

    // Each of these recomputes the newest device.
    void addDevice(Device* device);
    void removeDevice(Device* device);
    void clearDevices();
    void recomputeNewestDevice() { newestDevice_ = newestPositionDevice(); }
    // In list order, the device whose valid time is strictly later than
    // every earlier candidate's; kNoDevice when no time is valid.
    std::uint64_t newestPositionDevice() const;

    // The avatar key of the URL in field 3, registered with avatars when
    // given; 0 when the URL is empty.
    void refreshAvatar(AvatarUrlRegistry* avatars = nullptr);
    void applyChanges(bool replace, const std::vector<ProfileChange>& changes,
                      AvatarUrlRegistry* avatars = nullptr);

private:
    std::uint32_t id_;
    std::uint32_t avatarKey_ = 0;
    UserProfile profile_;
    std::vector<Device*> devices_;
    std::uint64_t newestDevice_ = kNoDevice;
};

// A friend, and the own user of the own account.
class FriendUser : public User {
public:
    explicit FriendUser(std::uint32_t id) : User(id) {}
    // No alias, privacy 2, not new; then the alias, the privacy and the
    // profile (without replace) that the record carries.
    explicit FriendUser(const UserRecord& record, AvatarUrlRegistry* avatars = nullptr);

    // The alias when it is not empty, else the nickname.
    os::String displayName() const override;
    std::uint8_t online() const override { return online_; }
    std::int32_t newFriendFlag() const override { return newFriend_; }
    std::int32_t privacy() const override { return privacy_; }

    const os::String& alias() const { return alias_; }
    void setAlias(const os::String& alias) { alias_ = alias; }
    void setOnline(bool online) { online_ = online ? 1 : 0; }
    void setPrivacy(std::int32_t privacy) { privacy_ = privacy; }
    void setNewFriendFlag(std::int32_t flag) { newFriend_ = flag; }

    // The alias, the privacy and the profile (with the record's replace
    // flag) that the record carries.
    void update(const UserRecord& record, AvatarUrlRegistry* avatars = nullptr);

private:
    os::String alias_;
    std::uint8_t online_ = 0;
    std::int32_t privacy_ = kLocationUndefined;
    std::int32_t newFriend_ = 0;
};

}  // namespace services
