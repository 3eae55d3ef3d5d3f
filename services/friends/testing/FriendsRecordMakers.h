// The records the friends packet readers hand to the managers, built for
// manager tests.  Each maker fills only what its name says; the record's
// other parts keep the defaults of an absent part, so a test adds exactly
// the parts it is about with the modifiers below.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/system/Geo.h"
#include "base/text/String.h"
#include "services/friends/service/FriendsUsers.h"
#include "services/friends/service/UserProfile.h"

namespace services::testing {

// A device record that carries its listed mark only.
inline DeviceRecord listedDevice(std::uint64_t id, std::int32_t listed = 1) {
    DeviceRecord record;
    record.id = id;
    record.hasListed = 1;
    record.listed = listed;
    return record;
}

// A device record that carries its listed mark and the server's name (an
// empty name is still a name the record carries).
inline DeviceRecord namedDevice(std::uint64_t id, const os::String& name, std::int32_t listed = 1) {
    DeviceRecord record = listedDevice(id, listed);
    record.hasServerName = 1;
    record.serverName = name;
    return record;
}

inline std::vector<DeviceRecord> listedDevices(const std::vector<std::uint64_t>& ids) {
    std::vector<DeviceRecord> records;
    for (std::uint64_t id : ids) records.push_back(listedDevice(id));
    return records;
}

// A user whose profile part holds the nickname, without a device part.
inline UserRecord userRecord(std::int32_t id, const os::String& nickname) {
    UserRecord record;
    record.id = id;
    record.hasProfile = 1;
    record.profile = {
        ProfileChange{static_cast<std::int32_t>(kNicknameField), ProfileValue{nickname, 0, -1}, 1}};
    return record;
}

// The same with a device part that adds these devices to the ones known.
inline UserRecord userRecord(std::int32_t id, const os::String& nickname, std::vector<DeviceRecord> devices) {
    UserRecord record = userRecord(id, nickname);
    record.hasDevices = 1;
    record.devices = std::move(devices);
    return record;
}

// The same with a device part whose devices replace the whole device list.
inline UserRecord userReplacingDevices(std::int32_t id, const os::String& nickname,
                                       std::vector<DeviceRecord> devices) {
    UserRecord record = userRecord(id, nickname, std::move(devices));
    record.replaceDevices = 1;
    return record;
}

// A text field appended to the record's profile part.
inline UserRecord withProfileText(UserRecord record, std::int32_t index, const os::String& text) {
    record.profile.push_back(ProfileChange{index, ProfileValue{text, 0, -1}, 1});
    return record;
}

inline UserRecord withAvatarUrl(UserRecord record, const os::String& url) {
    return withProfileText(std::move(record), static_cast<std::int32_t>(kAvatarUrlField), url);
}

inline UserRecord withPrivacy(UserRecord record, std::int32_t privacy) {
    record.hasPrivacy = 1;
    record.privacy = privacy;
    return record;
}

// A position report of a plain kind (flag clear).
inline PositionReport positionReport(std::uint64_t id, const os::Point& point, std::uint32_t time,
                                     std::int16_t speed = -1) {
    PositionReport report;
    report.deviceId = id;
    report.point = point;
    report.time = static_cast<std::int32_t>(time);
    report.speed = speed;
    return report;
}

inline PositionReport flagged(PositionReport report) {
    report.flag = 1;
    return report;
}

}  // namespace services::testing
